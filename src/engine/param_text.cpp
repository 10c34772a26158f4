// Parameter values as text.
#include "engine/param_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/util.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/play_modes.h"

namespace orv {

namespace {

// The one table behind EngineParamText(). ValueText and GetGLMovieInfoString look names up in it
// at each call, so a name filled in later shows in the next text.
EngineParamTextSeam gParamText;

constexpr size_t kTextSize = 256;  // the callers' buffers: at most 255 characters

enum : int32_t {
    kParamSpeed = 1,
    kParamSize = 5,
    kParamColourFX = 11,
    kParamGeometryFX = 13,
    kParamXPos = 14,
    kParamYPos = 15,
    kParamPlayMode = 16,
    kParamMixSelect = 18,
    kParamLibrary = 28,
    kParamFile = 29,
    kParamStrobe = 34,
    kParamFX1 = 35,
    kParamFX2 = 36,
    kParamFrame = 37,
    kParamTrails = 38,
    kParamSyncID = 39,
    kParamFps = 41,
    kParamInfo = 42,
};

// These two are compared with a library in controller scale. They name no folder, so the file
// value then picks a layer or mix (254) or an input (255) instead of a file.
constexpr int32_t kLibraryUseLayer = 254;
constexpr int32_t kLibraryVideoInput = 255;

// The layer's library in controller scale (its slot value), 0 when there is no such layer.
int32_t LayerLibrary(int32_t layer) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (m == nullptr) return 0;
    return RescaleOrvIIIParamInCueInternalToController(kParamLibrary, m->parameters[kParamLibrary].value.load());
}

// An unknown layer or a number outside the slots reads as 0. The range test has to come before the
// cast, because a negative number would become a huge index.
float LayerValue(int32_t layer, int32_t parameter) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (m == nullptr || parameter < 0 || parameter >= kNumLayerParameters) return 0.0f;
    return m->parameters[static_cast<size_t>(parameter)].value.load();
}

// Built byte by byte, most significant first, so the host's byte order and the pointer's alignment
// do not matter: 00 00 02 00 gives 512.
uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Every text of this file goes through here, so the formats are checked against their arguments.
[[gnu::format(printf, 2, 3)]] void Put(char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The bound is a constant, not the real size of the buffer, so whoever passes text must own
    // 256 bytes. Longer text is cut and still ends in a terminator.
    std::vsnprintf(text, kTextSize, format, args);
    va_end(args);
}

// Writes the text of a value; false when the parameter keeps the caller's buffer as it was.
bool ValueText(int32_t index, int32_t parameter, float value, char* text) {
    // Two forms of one value: v is the internal value as a whole number, used for ids and codes,
    // and c is its place on the controller's scale. On a row that maps 0..1 to 0..255, a value of
    // 0.5 gives v 0 and c 127.
    const int32_t v = TruncToInt32(value);
    const int32_t c = RescaleOrvIIIParamInCueInternalToController(parameter, value);
    EngineParamTextSeam& names = EngineParamText();
    switch (parameter) {
    case kParamSpeed:
        if (LayerLibrary(index) == kLibraryVideoInput) {
            if (v == 0) Put(text, "100%%");
            else if (v == 1) Put(text, "Pause");
            else Put(text, "%d", v);
        } else {
            GetMoviePlaySpeedString(text, index, value);
        }
        return true;
    case kParamSize:
    case kParamXPos:
    case kParamYPos: Put(text, "%.4f", static_cast<double>(value)); return true;
    case kParamColourFX:
        if (const char* name = names.GetColourShaderPluginName(v)) Put(text, "%d - %s", v, name);
        else Put(text, "%d no-fx", v);
        return true;
    case kParamGeometryFX:
        // The lookup takes a 16-bit id, while the printed number is the full v.
        if (const char* name = names.GetGeometryPluginName(static_cast<int16_t>(v))) Put(text, "%d - %s", v, name);
        else Put(text, "%d no-fx", v);
        return true;
    case kParamPlayMode:
        if (const char* name = FindCurrentVideoPlayModeNameFromPlayMode(v)) Put(text, "%d-%s", v, name);
        else Put(text, "%d no-mode", v);
        return true;
    case kParamMixSelect:
        // The value passed in plays no part: the text is read from the output enables, one letter
        // per mix. A layer enabled on mixes 0 and 2 alone gives "SDSD" followed by 28 more D. The
        // terminator goes to position 32, so 33 bytes are written.
        for (int16_t mix = 0; mix < 32; ++mix)
            text[mix] = GetOrvIIILayerOutputEnableFromGUI(mix, static_cast<int16_t>(index)) ? 'S' : 'D';
        text[32] = '\0';
        return true;
    case kParamLibrary: {
        std::string name;
        // The two special values are tested first so that they are not looked up as folders.
        if (v == kLibraryUseLayer) Put(text, "254 Use Layer");
        else if (v == kLibraryVideoInput) Put(text, "255 - Video Input");
        else if (names.orvaneIIIFolderGetLibraryName(&name, static_cast<int16_t>(v))) Put(text, "%s", name.c_str());
        else Put(text, "%d no-lib", v);
        return true;
    }
    case kParamFile: {
        // The library comes from the layer's slot as it is now, so the same file value can read as
        // a layer, an input or a file name depending on what the layer has selected.
        const int32_t library = LayerLibrary(index);
        if (library == kLibraryUseLayer) {
            // A file value that names neither a layer nor a mix leaves the caller's text.
            if (v >= 0 && v < GetNumOrv3Layers()) Put(text, "Use Layer %d Image", v + 1);
            else if (v >= 60 && v <= 91) Put(text, "Use Mix %d Image", v - 59);
            return true;
        }
        if (library == kLibraryVideoInput) {
            if (v < 20) Put(text, "Video Input %d", v + 1);
            else Put(text, "Input %d", v + 1);
            return true;
        }
        std::string name;
        if (names.OrvIIIFindFileInOrvaneFolderIndexed(&name, static_cast<int16_t>(library), static_cast<int16_t>(v)))
            Put(text, "%s", name.c_str());
        else
            Put(text, "%d no-file", v);
        return true;
    }
    case kParamStrobe:
        if (v == 0) Put(text, "Strobe Off");
        else {
            // Emptied first so that the caller gets an empty text, not an old one, if the lookup
            // writes nothing.
            text[0] = '\0';
            names.GetFlickerName(text, kTextSize, v);
        }
        return true;
    case kParamFX1:
    case kParamFX2: {
        // The labels depend on the geometry FX the layer has selected, so its id is read from the
        // layer's slot and not from the value being shown.
        const int16_t fx = static_cast<int16_t>(TruncToInt32(LayerValue(index, kParamGeometryFX)));
        char label[kTextSize] = {};
        if (names.HasGeometryPluginExtendedParameterNameLabels(fx)) {
            names.GetGeometryPluginExtendedParameterNameLabels(parameter == kParamFX1 ? 5 : 6, GetGLMovie(index), label);
            Put(text, "%d - %s", v, label);
            return true;
        }
        char label1[kTextSize] = {}, label2[kTextSize] = {};
        // The call fills the labels of both parameters, and the line below keeps the one asked
        // for. Both buffers start zeroed, so a label that is not written counts as empty and its "
        // - " is left out.
        names.GetGeometryPluginParameterNameLabels(parameter == kParamFX1 ? 7 : 8, fx, LayerValue(index, kParamFX1),
                                                   LayerValue(index, kParamFX2), label1, label2);
        const char* own = parameter == kParamFX1 ? label1 : label2;
        Put(text, "%d%s%s", c, own[0] ? " - " : "", own);
        return true;
    }
    case kParamFrame: {
        const int32_t library = LayerLibrary(index);
        ONEGLMOVIE* m = GetGLMovie(index);
        // A layer image or a video input has no frame number to show, so the text is empty.
        // Otherwise a movie of 300 frames at frame 12 reads "12-300", and a single frame or a
        // missing layer gives the number alone.
        if (library == kLibraryUseLayer || library == kLibraryVideoInput) text[0] = '\0';
        else if (m != nullptr && m->frameCount.load() > 1) Put(text, "%d-%d", c, m->frameCount.load());
        else Put(text, "%d", c);
        return true;
    }
    case kParamTrails:
        if (c == 0) Put(text, "Off");
        else Put(text, "%d", c);
        return true;
    case kParamSyncID:
        if (v == 0) Put(text, "Off");
        else Put(text, "%d", c);
        return true;
    case kParamFps: Put(text, "%.1f", static_cast<double>(value)); return true;
    case kParamInfo:
        if (!GetGLMovieInfoString(index, text)) text[0] = '\0';
        return true;
    default: break;
    }
    // The label selector is the parameter number moved down by 31, so 44 to 61 become 13 to 30.
    if (parameter >= 44 && parameter <= 61) {
        char label[kTextSize] = {};
        names.GetGeometryPluginExtendedParameterNameLabels(static_cast<int16_t>(parameter - 31), GetGLMovie(index),
                                                           label);
        Put(text, "%d - %s", v, label);
        return true;
    }
    // Colour labels use their own selector range: adding 41 turns 62 to 73 into 103 to 114.
    if (parameter >= 62 && parameter <= 73) {
        char label[kTextSize] = {};
        names.GetColourPluginExtendedParameterNameLabels(static_cast<short>(parameter + 41), GetGLMovie(index), label,
                                                         0);
        Put(text, "%d - %s", c, label);
        return true;
    }
    std::string name;
    switch (parameter) {
    // The number is padded with zeros to three digits, so mode 7 starts with "007".
    case 112:
        if (names.GetMixModeString(v, &name)) Put(text, "%.3d Type - %s", v, name.c_str());
        else Put(text, "N/A");
        return true;
    case 113:
    case 114: Put(text, "%.3f", static_cast<double>(value)); return true;
    case 115:
    case 116:
    case 117:
    case 118: Put(text, "%2.1f%%", static_cast<double>(value) * 100.0); return true;
    case 119:
        if (names.GetBezierPresetName(v, &name)) Put(text, "%.3d Curve %s", v, name.c_str());
        else Put(text, "N/A");
        return true;
    case 120:
    case 121:
    case 212:
    case 213: Put(text, "%s", value != 0.0f ? "On" : "Off"); return true;
    case 196: Put(text, "%2.3f", static_cast<double>(value)); return true;
    default: Put(text, "%d", c); return true;
    }
}

}  // namespace

EngineParamTextSeam& EngineParamText() { return gParamText; }

bool GetOrvIIIStringForController(int32_t index, int32_t parameter, float value, char* text) {
    // Testing for a row first means that even a parameter with its own case above is refused
    // without one, and the buffer stays as it was. The sign is tested before the cast to unsigned.
    if (text == nullptr || parameter < 0 || GetControllerFromParameter(static_cast<uint32_t>(parameter)) == nullptr)
        return false;
    return ValueText(index, parameter, value, text);
}

bool GetOrvIIIStringForCueEdit(int32_t index, int32_t parameter, float value, char* text) {
    return GetOrvIIIStringForController(index, parameter, value, text);
}

void GetMoviePlaySpeedString(char* text, int32_t layer, float value) {
    if (text == nullptr) return;
    const int32_t v = TruncToInt32(value);
    // 0 and 1 are codes, not rates. Other values are turned into a frame increment for this layer,
    // so an increment of 1.5 reads "150.00%".
    if (v == 0) Put(text, "100%%");
    else if (v == 1) Put(text, "Pause");
    else Put(text, "%.2f%%", static_cast<double>(GetMoviePlayspeedTimingIncrementUserDefinable(layer, v)) * 100.0);
}

bool GetGLMovieInfoString(int32_t layer, char* text) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (m == nullptr || text == nullptr) return false;
    std::string info;
    const int16_t library = static_cast<int16_t>(TruncToInt32(m->parameters[kParamLibrary].value.load()));
    const int16_t file = static_cast<int16_t>(TruncToInt32(m->parameters[kParamFile].value.load()));
    // The library's own description wins; the line built from the loaded movie below is the
    // fallback. Without a movie the function returns false and leaves the text alone, and
    // ValueText then empties it.
    if (EngineParamText().GetLibraryFileMovieInfoString(&info, library, file)) {
        Put(text, "%s", info.c_str());
        return true;
    }
    if (m->movie == nullptr) return false;
    char codec[8];
    GetDataTypeString(codec, m->codecType);
    // The spatial quality of the image description (0..1024) as a percentage.
    const long quality = static_cast<long>((static_cast<uint64_t>(GetBE32(m->imageDescription + 28)) * 100) >> 10);
    Put(text, "%.4s(%ld%%) %dx%d %ldf (%ld %ld/%ld)", codec, quality, m->movieWidth, m->movieHeight,
        static_cast<long>(m->frameCount.load()), static_cast<long>(m->movieDuration),
        static_cast<long>(m->movieTime.scale), static_cast<long>(m->frameDuration));
    return true;
}

}  // namespace orv
