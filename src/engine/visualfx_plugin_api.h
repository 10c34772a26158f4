/* The binary interface between the program and its visual-FX plug-ins (shared objects loaded
 * with dlopen). A plug-in exports, by these names:
 *
 *   VisualFXPlugin_Interface     data, VISUALFX_PLUGIN_INTERFACE: required; the host checks its
 *                                magic, version and structure sizes before it calls anything
 *   VisualFXPlugin_Definitions   data, VISUALFX_PLUGIN_DEF[]: required; ends at the first entry
 *                                whose magic is not 'kCgE'
 *   VisualFXPlugin_Messages      int32 (int32 message, void* data, void* data2): optional
 *                                4096 = start (data: bundle reference, data2: host functions)
 *                                8192 = parameter information (data: VISUALFX_PARAMETER_INFO_BLOCK)
 *   VisualFXPlugin_Draw          int32 (VISUALFX_PLUGIN_DRAW_BLOCK*): optional; low byte = result
 *   VisualFXPlugin_DoUserOptionsDialog  int32 (void* bundle, uint32 pluginCode): optional
 *   VisualFXPlugin_DoUserThreadTick     void (void): optional; kept, never called
 *   VisualFXPlugin_MidiInput     int32 (int16 channel, int16 status, int16 data1, int16 data2): optional
 *
 * This is layout version 2: the layout of version 1 with every pointer 8 bytes wide. Fields keep
 * their order; offsets are fixed by the static assertions below. Host byte order.
 * The header is plain C so that plug-ins can be written in C or C++. */
#ifndef ORV_VISUALFX_PLUGIN_API_H
#define ORV_VISUALFX_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VISUALFX_INTERFACE_MAGIC 0x76667849u /* 'vfxI' */
#define VISUALFX_INTERFACE_VERSION 2u
#define VISUALFX_DEF_MAGIC 0x6B436745u /* 'kCgE' */
#define VISUALFX_MESSAGE_START 4096
#define VISUALFX_MESSAGE_PARAMETER_INFO 8192

typedef struct VISUALFX_PLUGIN_INTERFACE {
    uint32_t magic;                /* VISUALFX_INTERFACE_MAGIC */
    uint32_t version;              /* VISUALFX_INTERFACE_VERSION */
    uint32_t definitionSize;       /* sizeof(VISUALFX_PLUGIN_DEF) */
    uint32_t drawBlockSize;        /* sizeof(VISUALFX_PLUGIN_DRAW_BLOCK) */
    uint32_t hostFunctionsSize;    /* sizeof(VISUALFX_HOST_FUNCTIONS) */
    uint32_t parameterInfoSize;    /* sizeof(VISUALFX_PARAMETER_INFO_BLOCK) */
} VISUALFX_PLUGIN_INTERFACE;

typedef struct VISUALFX_PLUGIN_DEF {
    uint32_t fileCode;      /* 'pg01'; not read */
    uint32_t magic;         /* 'kCgE' */
    uint32_t kind;          /* not read */
    uint32_t flags;         /* geometry FX flags: 1 test, 2 no image, 4 keystone, 8 shutter */
    uint32_t pluginCode;    /* handed back to the options dialog */
    int16_t fxId;           /* geometry FX id */
    int16_t reserved;
    const char* name;
    const char* label1;
    const char* label2;
    const char* versionText;
    const char* dateText;
    const char* makerText;
    const char* noticeText;
} VISUALFX_PLUGIN_DEF;

typedef struct VISUALFX_HOST_FUNCTIONS {
    int32_t (*GetArtNetUniverseInputData)(int16_t universe, const uint8_t** data);
    int32_t (*InstallTheExternalDefaultSoundInputProcessingProc)(void* context, void (*proc)(void*));
    int32_t (*GetLayerParameterValueTranslatedForPlugin)(int16_t layer, int32_t selector, float* value);
    int16_t layerCount;
    int16_t reserved[3];
} VISUALFX_HOST_FUNCTIONS;

/* What the sound-input procedure installed through slot 1 receives, once per input cycle on the
 * sound-input thread: the input streams of the default input device, each interleaved 32-bit
 * float samples (`bytes` bytes, `channels` channels a frame). The host's own record of the same
 * layout is tied to this one by static assertions where the host fills the slot. */
#define VISUALFX_MAX_SOUND_BUFFERS 40
typedef struct VISUALFX_SOUND_BUFFER {
    uint32_t channels;
    uint32_t bytes;
    const float* data;
} VISUALFX_SOUND_BUFFER;
typedef struct VISUALFX_SOUND_BUFFER_LIST {
    uint32_t count;
    VISUALFX_SOUND_BUFFER buffers[VISUALFX_MAX_SOUND_BUFFERS];
} VISUALFX_SOUND_BUFFER_LIST;

typedef struct VISUALFX_PLUGIN_DRAW_BLOCK {
    const VISUALFX_PLUGIN_DEF* definitions; /* 0 */
    int32_t layerFrameCounter;             /* 8 */
    uint32_t currentTexture;               /* 12 */
    float viewport[4];                     /* 16: x, y, width, height */
    float textureWidth, textureHeight;     /* 32, 36 */
    float drawSize, drawAbsSize;           /* 40, 44 */
    float drawAspectY, drawAspectX;        /* 48, 52 */
    float drawStrobeAlpha;                 /* 56 */
    float drawXPos, drawYPos;              /* 60, 64 */
    float zRotation, xRotation, yRotation; /* 68, 72, 76 */
    float drawTextureAspect;               /* 80 */
    float corners[8];                      /* 84: x1 y1 .. x4 y4 (parameters 19 to 26) */
    float intensity;                       /* 116 */
    int16_t colourFxId;                    /* 120 */
    int16_t reserved1;
    float colourFxParameters[3];           /* 124 */
    uint8_t reserved2[24];                 /* 136 */
    int16_t geometryFxId;                  /* 160 */
    int16_t reserved3;
    float fxParameters1to8[8];             /* 164 */
    int16_t layerIndex;                    /* 196 */
    int16_t layerCount;                    /* 198 */
    uint32_t fragmentTarget;               /* 200 */
    uint8_t reserved4[44];                 /* 204 */
    float fxParameters9to20[12];           /* 248 */
} VISUALFX_PLUGIN_DRAW_BLOCK;                /* 296 bytes */

typedef struct VISUALFX_PARAMETER_INFO_BLOCK {
    uint32_t reserved0;
    int16_t fxId;                /* 4 */
    int16_t reserved1;
    float values[20];            /* 8 */
    uint8_t reserved2[8];        /* 88 */
    char labels[26][50];         /* 96: label of FX parameter n at 96 + 50 (n - 1) */
    char valueTexts[26][50];     /* 1396 */
} VISUALFX_PARAMETER_INFO_BLOCK; /* 2696 bytes */

typedef int32_t (*VisualFXPlugin_MessagesProc)(int32_t message, void* data, void* data2);
typedef int32_t (*VisualFXPlugin_DrawProc)(VISUALFX_PLUGIN_DRAW_BLOCK* block);
typedef int32_t (*VisualFXPlugin_DoUserOptionsDialogProc)(void* bundle, uint32_t pluginCode);
typedef void (*VisualFXPlugin_DoUserThreadTickProc)(void);
typedef int32_t (*VisualFXPlugin_MidiInputProc)(int16_t channel, int16_t status, int16_t data1, int16_t data2);

#ifdef __cplusplus
#define ORV_VFX_ASSERT(c, m) static_assert(c, m)
#else
#define ORV_VFX_ASSERT(c, m) _Static_assert(c, m)
#endif
ORV_VFX_ASSERT(sizeof(void*) == 8, "layout version 2 is for 64-bit pointers");
ORV_VFX_ASSERT(sizeof(VISUALFX_PLUGIN_DEF) == 80, "definition entry");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DEF, fxId) == 20, "fxId");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DEF, name) == 24, "name");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DEF, noticeText) == 72, "noticeText");
ORV_VFX_ASSERT(sizeof(VISUALFX_HOST_FUNCTIONS) == 32, "host functions");
ORV_VFX_ASSERT(offsetof(VISUALFX_HOST_FUNCTIONS, layerCount) == 24, "layer count");
ORV_VFX_ASSERT(sizeof(VISUALFX_PLUGIN_DRAW_BLOCK) == 296, "draw block");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DRAW_BLOCK, viewport) == 16, "viewport");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DRAW_BLOCK, corners) == 84, "corners");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DRAW_BLOCK, colourFxId) == 120, "colour FX id");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DRAW_BLOCK, geometryFxId) == 160, "geometry FX id");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DRAW_BLOCK, fxParameters1to8) == 164, "fx 1 to 8");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DRAW_BLOCK, layerIndex) == 196, "layer index");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DRAW_BLOCK, fragmentTarget) == 200, "fragment target");
ORV_VFX_ASSERT(offsetof(VISUALFX_PLUGIN_DRAW_BLOCK, fxParameters9to20) == 248, "fx 9 to 20");
ORV_VFX_ASSERT(sizeof(VISUALFX_SOUND_BUFFER) == 16, "sound buffer");
ORV_VFX_ASSERT(offsetof(VISUALFX_SOUND_BUFFER_LIST, buffers) == 8, "sound buffers");
ORV_VFX_ASSERT(sizeof(VISUALFX_SOUND_BUFFER_LIST) == 8 + 16 * VISUALFX_MAX_SOUND_BUFFERS, "sound buffer list");
ORV_VFX_ASSERT(sizeof(VISUALFX_PARAMETER_INFO_BLOCK) == 2696, "parameter information");
ORV_VFX_ASSERT(offsetof(VISUALFX_PARAMETER_INFO_BLOCK, labels) == 96, "labels");
ORV_VFX_ASSERT(offsetof(VISUALFX_PARAMETER_INFO_BLOCK, valueTexts) == 1396, "value texts");
#undef ORV_VFX_ASSERT

#ifdef __cplusplus
}
#endif

#endif
