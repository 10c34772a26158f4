/* A small visual-FX plug-in for the plug-in host tests. Built six ways: a good one, a bare one
 * that exports its definitions and nothing else (accepted; it draws nothing and has no dialog),
 * and four that the host must refuse before calling anything (no interface description, a
 * wrong interface version, no definitions, and the old 32-bit layout sizes). It records what
 * the host hands it so the tests can look. */
#include <stdio.h>
#include <string.h>

#include "engine/visualfx_plugin_api.h"

#define EXPORT __attribute__((visibility("default")))

#ifndef ORV_TEST_VFX_NO_INTERFACE
EXPORT const VISUALFX_PLUGIN_INTERFACE VisualFXPlugin_Interface = {
    VISUALFX_INTERFACE_MAGIC,
#ifdef ORV_TEST_VFX_WRONG_VERSION
    1,
#else
    VISUALFX_INTERFACE_VERSION,
#endif
#ifdef ORV_TEST_VFX_OLD_LAYOUT
    52, 292, 16,
#else
    sizeof(VISUALFX_PLUGIN_DEF), sizeof(VISUALFX_PLUGIN_DRAW_BLOCK), sizeof(VISUALFX_HOST_FUNCTIONS),
#endif
    sizeof(VISUALFX_PARAMETER_INFO_BLOCK)};
#endif

#if defined(ORV_TEST_VFX_DEFINITIONS_ONLY)
EXPORT const VISUALFX_PLUGIN_DEF VisualFXPlugin_Definitions[] = {
    {0x70673031u, VISUALFX_DEF_MAGIC, 2, 0, 0x42617265u, 230, 0, "Bare", NULL, NULL, "1.0", "2026", "Test maker",
     "Notice"},
    {0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL},
};
#elif !defined(ORV_TEST_VFX_NO_DEFINITIONS)
EXPORT const VISUALFX_PLUGIN_DEF VisualFXPlugin_Definitions[] = {
    {0x70673031u, VISUALFX_DEF_MAGIC, 2, 1, 0x54737431u, 220, 0, "Test Bars", "Gain", NULL, "1.0", "2026", "Test maker",
     "Notice"},
    {0x70673031u, VISUALFX_DEF_MAGIC, 2, 2, 0x54737431u, 221, 0, "Test Dots", NULL, NULL, "1.0", "2026", "Test maker",
     "Notice"},
    {0x70673031u, VISUALFX_DEF_MAGIC, 2, 0, 0x54737431u, 2, 0, "Test Unity", NULL, NULL, "1.0", "2026", "Test maker",
     "Notice"},
    {0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL},
};
#endif

static const VISUALFX_HOST_FUNCTIONS* gHost;
static VISUALFX_PLUGIN_DRAW_BLOCK gLastBlock;
static int gDraws, gStarts, gDialogs;
static void (*gDialogProbe)(void);
static int16_t gMidi[4];

#ifndef ORV_TEST_VFX_DEFINITIONS_ONLY
EXPORT int32_t VisualFXPlugin_Messages(int32_t message, void* data, void* data2) {
    if (message == VISUALFX_MESSAGE_START) {
        gHost = (const VISUALFX_HOST_FUNCTIONS*)data2;
        ++gStarts;
        return 77;
    }
    if (message == VISUALFX_MESSAGE_PARAMETER_INFO) {
        VISUALFX_PARAMETER_INFO_BLOCK* b = (VISUALFX_PARAMETER_INFO_BLOCK*)data;
        if (b->fxId == 221) strcpy(b->labels[0], "Dot size");
        snprintf(b->valueTexts[0], sizeof b->valueTexts[0], "%.1f dB", (double)b->values[0]);
        return 1;
    }
    return 0;
}

EXPORT int32_t VisualFXPlugin_Draw(VISUALFX_PLUGIN_DRAW_BLOCK* block) {
    gLastBlock = *block;
    ++gDraws;
    return 0x101; /* only the low byte counts */
}

EXPORT int32_t VisualFXPlugin_DoUserOptionsDialog(void* bundle, uint32_t code) {
    (void)bundle;
    ++gDialogs;
    if (gDialogProbe) gDialogProbe();
    return code == 0x54737431u;
}

EXPORT int32_t VisualFXPlugin_MidiInput(int16_t channel, int16_t status, int16_t data1, int16_t data2) {
    gMidi[0] = channel;
    gMidi[1] = status;
    gMidi[2] = data1;
    gMidi[3] = data2;
    return 1;
}
#endif

/* For the tests. */
EXPORT const VISUALFX_PLUGIN_DRAW_BLOCK* TestPlugin_LastBlock(int* draws) {
    *draws = gDraws;
    return &gLastBlock;
}
EXPORT const VISUALFX_HOST_FUNCTIONS* TestPlugin_Host(int* starts) {
    *starts = gStarts;
    return gHost;
}
EXPORT const int16_t* TestPlugin_Midi(void) { return gMidi; }
EXPORT int TestPlugin_Dialogs(void) { return gDialogs; }
/* Called from inside the options dialog, so a test can look at the host while it is up. */
EXPORT void TestPlugin_SetDialogProbe(void (*probe)(void)) { gDialogProbe = probe; }
