// The entry points the host looks up by name: the interface description, the effect table, the
// messages and the draw entry. Nothing else of the plug-in is visible outside it.
#include <cstdio>

#include "plugins/soundscope/soundscope.h"

// A namespace-scope const object normally has internal linkage. The extern "C" directly in front
// gives it external linkage, and an unmangled name that can be looked up as a plain string.
#define SOUNDSCOPE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The first character lands in the top byte, so "pg01" becomes 0x70673031. The char[5] reference
// admits only four characters plus the terminator, and the step through uint8_t keeps a negative
// char from sign-extending over the other bytes.
constexpr uint32_t FourCC(const char (&c)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(c[0])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(c[3]));
}

constexpr uint32_t kFileCode = FourCC("pg01");
constexpr uint32_t kPluginCode = FourCC("TfI1");
constexpr const char* kVersion = "0.7B";
constexpr const char* kDate = "Apr 12 2008";
constexpr const char* kMaker = "OrvaneTZ developers";
constexpr const char* kNotice = "Part of OrvaneTZ. Sound visualisations for layers.";

// The initialiser is positional, so its order must follow the fields of VISUALFX_PLUGIN_DEF. Only
// the id, the name and the two parameter labels differ between effects.
constexpr VISUALFX_PLUGIN_DEF Entry(int16_t fxId, const char* name, const char* label1, const char* label2) {
    return VISUALFX_PLUGIN_DEF{kFileCode, VISUALFX_DEF_MAGIC, 2, 1, kPluginCode, fxId, 0, name, label1, label2,
                               kVersion, kDate, kMaker, kNotice};
}

bool initialised = false;
// Borrowed from the host: the pointer is kept, not the table's contents, so the table must stay
// valid after the start message returns.
const VISUALFX_HOST_FUNCTIONS* pluginFunctionTable = nullptr;

}  // namespace

SOUNDSCOPE_EXPORT const VISUALFX_PLUGIN_INTERFACE VisualFXPlugin_Interface = {
    VISUALFX_INTERFACE_MAGIC,          VISUALFX_INTERFACE_VERSION,       sizeof(VISUALFX_PLUGIN_DEF),
    sizeof(VISUALFX_PLUGIN_DRAW_BLOCK), sizeof(VISUALFX_HOST_FUNCTIONS), sizeof(VISUALFX_PARAMETER_INFO_BLOCK)};

// Eleven effects plus the end entry make 12. A new effect needs a larger size here, its entry
// placed before the end entry, and an id that DrawerForFX also knows, or it is listed but draws
// nothing.
SOUNDSCOPE_EXPORT const VISUALFX_PLUGIN_DEF VisualFXPlugin_Definitions[12] = {
    Entry(220, "Channel Waveform", "Channel", "Thickness"),
    Entry(221, "Channel FFT 1", "Channel", "Param "),
    Entry(222, "Channel Waterfall 1", "Channel", "Param "),
    Entry(223, "Channel EQ Blobs 1", "Channel", "Param "),
    Entry(224, "Channel EQ Bands 1", "Channel", "Param "),
    Entry(225, "Channel Vectorscope 1", "Channel", "Param "),
    Entry(226, "Channel Round sound 1", "Channel", "Param "),
    Entry(227, "Channel Bands with texture", "Channel", "Resolution "),
    Entry(228, "One Channel Level", "Channel", "Param "),
    Entry(229, "All Channel Levels", "Param ", "Param "),
    Entry(230, "Channel Bands with Sine Wave", "Channel", "Thickness "),
    VISUALFX_PLUGIN_DEF{},  // the end entry: the host's scan stops at its zero magic
};

SOUNDSCOPE_EXPORT int32_t VisualFXPlugin_Messages(int32_t message, void*, void* data2) {
    if (message == VISUALFX_MESSAGE_START) {
        if (initialised) return 0;
        initialised = true;
        const uint32_t code = VisualFXPlugin_Definitions[0].pluginCode;
        // Undoes FourCC, top byte first. The array has no terminator, which is why the print below
        // limits itself with %.4s.
        const char text[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
                              static_cast<char>(code)};
        std::printf("advanced sound init  %.4s  " __DATE__ " " __TIME__ "\n", text);
        std::fflush(stdout);
        if (data2) pluginFunctionTable = static_cast<const VISUALFX_HOST_FUNCTIONS*>(data2);
        if (pluginFunctionTable) {
            // Runs before the callback is installed, because from then on the host may call
            // AdvancedSoundInput on its sound-input thread.
            soundscope::InitialiseAdvancedSoundInput();
            if (pluginFunctionTable->InstallTheExternalDefaultSoundInputProcessingProc)
                pluginFunctionTable->InstallTheExternalDefaultSoundInputProcessingProc(nullptr,
                                                                                      &soundscope::AdvancedSoundInput);
        }
        return 0;
    }
    // 8192 (parameter information): no names are given and the block is left as it came.
    return 0;
}

SOUNDSCOPE_EXPORT int32_t VisualFXPlugin_Draw(VISUALFX_PLUGIN_DRAW_BLOCK* block) {
    if (!block) return 1;
    // An id outside 220 to 230 yields a null drawer and draws nothing; the answer is 1 either way.
    if (soundscope::Drawer draw = soundscope::DrawerForFX(block->geometryFxId)) draw(block);
    return 1;
}
