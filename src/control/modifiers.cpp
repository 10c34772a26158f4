/*
 * Lets controllers drive layer parameters frame by frame. A layer whose parameter 13 selects a
 * modifier carries the settings: 35 picks a row of the modifier table, 36 a controller and 44 the
 * target layer. ApplyControllerModifiers sends MIDI controller values to the layers, feeds held
 * notes into the general controllers, then sends those to the layers, in that order. Input to a
 * general controller is scaled on arrival and kept in a shared array of atomics for the frame step
 * to read. Around this sit the key tables, settings, HUD edits and help texts.
 */
#include "control/modifiers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "control/midi_controller.h"
#include "core/prefs.h"
#include "core/util.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "layers/fx_help.h"
#include "layers/planes.h"

namespace orv {

namespace {

// ---- Tables ----------------------------------------------------------------------------------

constexpr int kModifierRows = 69;
// Two special rows, "current layer" and "all layers", plus 32 numbered layers.
constexpr int kLayerKeyRows = 34;

// The rows hold plain pointers into the strings, so the strings must neither change nor move once
// the pointers are set.
struct ModifierTable {
    std::array<std::string, kModifierRows> keys, menus;
    std::array<PREFS_ATTRIBUTE_KEY_VALUE, kModifierRows> rows{};
};

const ModifierTable& Modifiers() {
    // A function-local static is built on the first call, and the language makes other threads
    // wait until it is complete.
    static const ModifierTable table = [] {
        ModifierTable t;
        int n = 0;
        // Appends one row without a bounds check, so the calls below must add up to kModifierRows:
        // 19 single rows, 8 keystone, 2 effect selectors, 3 colours, 17 colfx and 20 visfx make
        // 69. The value is what a layer's parameter 35 refers to, scaling picks the MIDI
        // conversion in CheckMidiInputModifiers, and parameter is the layer parameter to write.
        auto add = [&](int value, const std::string& key, const std::string& menu, int scaling, int parameter) {
            t.keys[static_cast<size_t>(n)] = key;
            t.menus[static_cast<size_t>(n)] = menu;
            PREFS_ATTRIBUTE_KEY_VALUE& r = t.rows[static_cast<size_t>(n)];
            r.value = value;
            r.flags = 32;
            r.extra[0] = scaling;
            r.extra[1] = parameter;
            ++n;
        };
        // Parameter 0 makes this row do nothing, since WriteTarget refuses parameters of 0 and
        // below.
        add(0, "none", "none", 0, 0);
        add(1, "int", "Intensity", 0, 7);
        add(5, "folder", "folder", 2, 28);
        add(6, "file", "file", 2, 29);
        add(7, "inpoint", "inpoint", 3, 30);
        add(8, "outpoint", "outpoint", 3, 31);
        add(9, "play mode", "play mode", 2, 16);
        add(10, "play speed", "play speed", 0, 1);
        add(11, "volume", "volume", 0, 40);
        add(30, "scale", "scale", 1, 5);
        add(31, "aspect", "aspect", 0, 32);
        add(32, "xpos", "xpos", 1, 14);
        add(33, "ypos", "ypos", 1, 15);
        add(34, "rotate z", "rotate z", 1, 2);
        add(35, "rotate x", "rotate x", 1, 3);
        add(36, "rotate y", "rotate y", 1, 4);
        add(37, "flicker", "flicker", 2, 34);
        add(38, "trails", "trails", 0, 38);
        add(39, "movespeed", "movespeed", 0, 33);
        static const char* const kKeyKeys[8] = {"keyx1", "keyy1", "keyx2", "keyy2", "keyx3", "keyy3", "keyx4", "keyy4"};
        // The last menu text has always read "y5"; stored documents use the key, not the text.
        static const char* const kKeyMenus[8] = {"keystone x1", "keystone y1", "keystone x2", "keystone y2",
                                                 "keystone x3", "keystone y3", "keystone x4", "keystone y5"};
        // Values 50 to 57 write parameters 19 to 26 in the same order.
        for (int i = 0; i < 8; ++i) add(50 + i, kKeyKeys[i], kKeyMenus[i], 0, 19 + i);
        add(70, "col fx", "col fx", 2, 11);
        add(71, "vis fx", "vis fx", 2, 13);
        add(80, "red", "red", 0, 8);
        add(81, "green", "green", 0, 9);
        add(82, "blue", "blue", 0, 10);
        // Numbering starts at 4 and continues the values of red, green and blue: colfx4 is value
        // 83 on parameter 62, colfx20 is value 99 on parameter 78.
        for (int i = 4; i <= 20; ++i) {
            const std::string k = "colfx" + std::to_string(i);
            add(79 + i, k, k, 0, 58 + i);
        }
        for (int i = 1; i <= 20; ++i) {
            // The first three effect parameters are not in one run: visfx1 is 35, visfx2 is 36,
            // and from visfx3 the formula gives 44 up to 61. These three are the ones a modifier
            // layer uses for its own settings.
            const int parameter = i == 1 ? 35 : i == 2 ? 36 : 41 + i;
            add(119 + i, "visfx" + std::to_string(i), "vis fx" + std::to_string(i), 0, parameter);
        }
        // The pointers are taken after the last string is in place, because assigning to a string
        // can replace its buffer.
        for (int i = 0; i < kModifierRows; ++i) {
            t.rows[static_cast<size_t>(i)].keyText = t.keys[static_cast<size_t>(i)].c_str();
            t.rows[static_cast<size_t>(i)].menuText = t.menus[static_cast<size_t>(i)].c_str();
        }
        return t;
    }();
    return table;
}

struct LayerKeyTable {
    std::array<std::string, kLayerKeyRows> texts;
    std::array<PREFS_ATTRIBUTE_KEY_VALUE, kLayerKeyRows> rows{};
};

// One row more than there are controllers, for the "off" entry.
struct GCKeyTable {
    std::array<std::string, kNumGenControllers + 1> texts;
    std::array<PREFS_ATTRIBUTE_KEY_VALUE, kNumGenControllers + 1> rows{};
};

// ---- General controllers ---------------------------------------------------------------------

struct GenController {
    std::mutex nameLock;  // the name is edited on the main thread and read by the HUD and settings
    char name[256] = {};
    std::atomic<float> inputMin{0.0f}, inputMax{20000.0f}, outputMin{0.0f}, outputMax{20000.0f};
    std::atomic<float> input{0.0f}, scaled{0.0f};
    std::atomic<uint32_t> lastInputFrame{0};
    std::atomic<uint32_t> source{0};
    // The input record.
    std::atomic<float> inputValue{0.0f};
    // Kept as part of the record of the last input; the scaling works from inputValue.
    std::atomic<int32_t> inputInteger{0};
};

std::array<GenController, kNumGenControllers> theGenControllers;
// While this is 0, new input is dropped and GetOneGenControllerParamScaled returns 0, but the
// stored results stay as they were.
std::atomic<uint8_t> genControllerOnOff{0};

// Turns a public controller index into an array position. On failure n is left unwritten, so
// callers must test the result first.
bool GCIndex(uint32_t index, uint32_t* n) {
    if (index < kGenControllerFirstIndex || index >= kGenControllerFirstIndex + kNumGenControllers) return false;
    *n = index - kGenControllerFirstIndex;
    return true;
}

// ---- Note controllers ------------------------------------------------------------------------

struct NoteController {
    std::atomic<int32_t> parameter{0};
    std::atomic<int32_t> held{0};
    float value = 0.0f;      // render task only
    float lastSent = 0.0f;   // render task only
};
std::array<NoteController, 128> theMidiControllers;
std::atomic<uint8_t> midiControllerOnOff{0};

// ---- Applying --------------------------------------------------------------------------------

int IntPart(const ONEGLMOVIE* layer, int parameter) {
    return TruncToInt32(layer->parameters[static_cast<size_t>(parameter)].value.load());
}

// Writes straight into the parameter's current value: it holds only while written every frame.
// The value is held to the parameter's range like every other input: a controller's output range
// is the user's (up to +-400000 on the controllers page, anything in a settings file), and the
// effects read their parameters as bytes, counts and indexes.
void WriteTarget(int16_t layer, int target, int parameter, float v) {
    // Infinite and not-a-number values are refused before the clamp, which would let a
    // not-a-number through.
    if (parameter <= 0 || parameter >= kNumLayerParameters || !std::isfinite(v)) return;
    float low = 0.0f, high = 0.0f;
    GetOrvIIIParamInternalMinMax(0, static_cast<uint32_t>(parameter), &low, &high);
    // std::clamp requires low not to exceed high, so a descending parameter range is turned round
    // first. Equal bounds are taken as no range and skip the clamp.
    if (low > high) std::swap(low, high);
    if (low < high) v = std::clamp(v, low, high);
    const int16_t count = GetNumOrv3Layers();
    // The one place that stores, so a target beyond the layers in use or a missing layer is
    // dropped here whichever branch below chose it.
    auto put = [&](int l) {
        if (l < 0 || l >= count) return;
        ONEGLMOVIE* m = GetGLMovie(l);
        if (m != nullptr) m->parameters[static_cast<size_t>(parameter)].value.store(v);
    };
    // Target 0 is the layer that carries the modifier, 255 is the whole set, and other numbers
    // count from 1, so target 3 writes layer index 2. These codes must match the values in
    // GetMidiModifierLayerAutoInit.
    if (target == 0) put(layer);
    else if (target == 255) {
        for (int l = 0; l < count; ++l) put(l);
    } else if (target >= 1 && target <= 254) put(target - 1);
}

const PREFS_ATTRIBUTE_KEY_VALUE* ModifierRow(int value) {
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMidiModifierParameterChannelKeysAutoInit(0, &count);
    return GetAtributeKeyFromValue(rows, count, value);
}

}  // namespace

// ---- Tables ----------------------------------------------------------------------------------

const PREFS_ATTRIBUTE_KEY_VALUE* GetMidiModifierParameterChannelKeysAutoInit(unsigned long, unsigned long* count) {
    if (count) *count = kModifierRows;
    return Modifiers().rows.data();
}

// The row values are the target codes that WriteTarget understands: 0, 255 and the layer number
// counted from 1.
const PREFS_ATTRIBUTE_KEY_VALUE* GetMidiModifierLayerAutoInit(unsigned long, unsigned long* count) {
    // Built once, on first use; layers not in use then are marked inactive and stay so.
    static const LayerKeyTable table = [] {
        LayerKeyTable t;
        const int16_t inUse = GetNumOrv3Layers();
        t.texts[0] = "current layer";
        t.texts[1] = "all layers";
        t.rows[0].value = 0;
        t.rows[1].value = 255;
        for (int n = 1; n <= 32; ++n) {
            t.texts[static_cast<size_t>(n + 1)] =
                "Layer - " + std::to_string(n) + (n <= inUse ? "" : " - inactive");
            // Two special rows come first, so layer n sits at index n + 1 while its value stays n.
            t.rows[static_cast<size_t>(n + 1)].value = n;
        }
        for (int i = 0; i < kLayerKeyRows; ++i) {
            t.rows[static_cast<size_t>(i)].keyText = t.texts[static_cast<size_t>(i)].c_str();
            t.rows[static_cast<size_t>(i)].menuText = t.texts[static_cast<size_t>(i)].c_str();
        }
        return t;
    }();
    if (count) *count = kLayerKeyRows;
    return table.rows.data();
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetGCControllerParamKeysAutoInit(unsigned long, unsigned long* count) {
    static const GCKeyTable table = [] {
        GCKeyTable t;
        t.texts[0] = "off";
        t.rows[0].value = 0;
        t.rows[0].flags = 1;
        for (int r = 1; r <= kNumGenControllers; ++r) {
            t.texts[static_cast<size_t>(r)] = "gc" + std::to_string(r);
            // Values follow the controller number with a fixed offset: gc1 is 2000 and gc2 is
            // 2001.
            t.rows[static_cast<size_t>(r)].value = 1999 + r;
        }
        for (size_t i = 0; i < t.rows.size(); ++i) {
            t.rows[i].keyText = t.texts[i].c_str();
            t.rows[i].menuText = t.texts[i].c_str();
        }
        return t;
    }();
    if (count) *count = kNumGenControllers + 1;
    return table.rows.data();
}

// ---- General controllers ---------------------------------------------------------------------

void SetGeneralControllerParamFromInput(uint32_t source, uint32_t index, float value, float value2) {
    uint32_t n = 0;
    if (genControllerOnOff.load() == 0 || !GCIndex(index, &n)) return;
    GenController& g = theGenControllers[n];
    g.inputValue.store(value);
    g.inputInteger.store(TruncToInt32(value2));
    g.source.store(source);
    g.lastInputFrame.store(GetOrvaneOutputFrameCount());
    GCCalcuateScaling(n);
}

// Recomputes the result from the stored input and range. With input 0 to 20000 and output 0 to 1,
// an input of 10000 gives 0.5, and 30000 is clamped to 1.
void GCCalcuateScaling(uint32_t n) {
    if (n >= kNumGenControllers) return;
    GenController& g = theGenControllers[n];
    const float input = g.inputValue.load();
    const float inMin = g.inputMin.load(), inMax = g.inputMax.load();
    const float outMin = g.outputMin.load(), outMax = g.outputMax.load();
    // The input range is always used low to high.
    const float lo = inMax > inMin ? inMin : inMax;
    const float hi = inMax > inMin ? inMax : inMin;
    float scaled = 0.0f;
    // Handled apart because the slope would divide by hi - lo, which is 0 here.
    if (hi == lo) {
        // An empty input range has no slope: below or at it gives the low output, above the high.
        scaled = input > hi ? outMax : outMin;
    } else {
        scaled = fRescale(input, lo, hi, outMin, outMax);
    }
    // A descending output range maps onto the reversed range: the low input gives the output
    // minimum (the larger bound) and the high input the output maximum.
    if (outMax > outMin) scaled = fLimitClamp(scaled, outMin, outMax);
    else scaled = fLimitClamp(scaled, outMax, outMin);
    if (!std::isfinite(scaled)) scaled = outMin;
    // The input is published along with the result, so a display shows the number that the result
    // was computed from.
    g.input.store(input);
    g.scaled.store(scaled);
}

// A result of 0 can mean a real zero, an index out of range or controllers switched off; the
// caller cannot tell them apart.
float GetOneGenControllerParamScaled(uint32_t index) {
    uint32_t n = 0;
    if (genControllerOnOff.load() == 0 || !GCIndex(index, &n)) return 0.0f;
    return theGenControllers[n].scaled.load();
}

void SetGeneralControllersOn(bool on) { genControllerOnOff.store(on ? 1 : 0); }
bool GetGeneralControllersOn() { return genControllerOnOff.load() != 0; }

// Bounds are taken one by one, and one that is not finite leaves the old value in place. Nothing
// is rescaled here, so the previous result stands until the next input or a call to
// GCCalcuateScaling.
void SetGeneralControllerRange(uint32_t n, float inputMin, float inputMax, float outputMin, float outputMax) {
    if (n >= kNumGenControllers) return;
    GenController& g = theGenControllers[n];
    if (std::isfinite(inputMin)) g.inputMin.store(inputMin);
    if (std::isfinite(inputMax)) g.inputMax.store(inputMax);
    if (std::isfinite(outputMin)) g.outputMin.store(outputMin);
    if (std::isfinite(outputMax)) g.outputMax.store(outputMax);
}

void SetGeneralControllerName(uint32_t n, const char* name) {
    if (n >= kNumGenControllers || name == nullptr) return;
    GenController& g = theGenControllers[n];
    std::lock_guard<std::mutex> lock(g.nameLock);
    // Longer names are cut to 255 characters, and the terminator is written in either case.
    std::snprintf(g.name, sizeof g.name, "%s", name);
}

// Fills a view for display. The name is copied under its lock, the numbers are read one after
// another, so they may straddle an input that arrives meanwhile.
bool GetGeneralController(uint32_t n, GEN_CONTROLLER_VIEW* out) {
    if (n >= kNumGenControllers || out == nullptr) return false;
    GenController& g = theGenControllers[n];
    {
        std::lock_guard<std::mutex> lock(g.nameLock);
        std::memcpy(out->name, g.name, sizeof out->name);
    }
    out->inputMin = g.inputMin.load();
    out->inputMax = g.inputMax.load();
    out->outputMin = g.outputMin.load();
    out->outputMax = g.outputMax.load();
    out->input = g.input.load();
    out->scaled = g.scaled.load();
    out->lastInputFrame = g.lastInputFrame.load();
    out->source = g.source.load();
    return true;
}

// Runs over the layers in rising order, so if two of them drive the same parameter of the same
// layer, the later one's value stays.
void GeneralControlerCheckParameterModifiers() {
    if (genControllerOnOff.load() == 0) return;
    const int16_t count = GetNumOrv3Layers();
    for (int16_t l = 0; l < count; ++l) {
        ONEGLMOVIE* m = GetGLMovie(l);
        if (m == nullptr || IntPart(m, 13) != kGeometryGCModifier) continue;
        const PREFS_ATTRIBUTE_KEY_VALUE* row = ModifierRow(IntPart(m, 35));
        if (row == nullptr) continue;
        const int p = row->extra[1];
        const int c = IntPart(m, 36);
        float v = 0.0f;
        if (p > 0 && GetControllerFromParameter(static_cast<uint32_t>(p)) != nullptr)
            v = c >= 0 ? GetOneGenControllerParamScaled(static_cast<uint32_t>(c) + kGenControllerFirstIndex) : 0.0f;
        WriteTarget(l, IntPart(m, 44), p, v);
    }
}

// Draws the layer as a plain plane; the modifying itself happens in the frame step, not while
// drawing.
void DoGCControllerDraw(ONEGLMOVIE* layer) { DrawBasicOrthogonalPlane(layer); }

// Writes the text for one of the layer's three settings: 5 the parameter row, 6 the controller, 13
// the target layer. Other selectors leave text untouched, and the buffer must hold at least 64
// bytes.
int32_t GetGeneralControllerModifierExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char*) {
    if (layer == nullptr || text == nullptr) return 0;
    if (selector == 5) {
        const PREFS_ATTRIBUTE_KEY_VALUE* row = ModifierRow(IntPart(layer, 35));
        std::snprintf(text, 64, "%s", row ? row->menuText : "none");
    } else if (selector == 6) {
        const int c = IntPart(layer, 36);
        // Stored numbers start at 0 and shown ones at 1, so 0 reads "gc 1".
        if (c < kNumGenControllers) std::snprintf(text, 64, "gc %d", c + 1);
    } else if (selector == 13) {
        const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValueAutoInit(&GetMidiModifierLayerAutoInit, IntPart(layer, 44));
        std::snprintf(text, 64, "%s", row ? row->menuText : "none");
    }
    return 0;
}

// Lists the tables that the modifier itself looks up, so the help follows a change to the rows.
// count is overwritten by the second getter and must be used before that.
int32_t WriteVisFXGeneralControllerModifierHTML(unsigned long, std::FILE* file, unsigned long) {
    if (file == nullptr) return 0;
    unsigned long count = 0;
    std::fputs("<p>FX1 - parameter to modify</p>", file);
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMidiModifierParameterChannelKeysAutoInit(0, &count);
    WriteVisFXAttributesToHTML(file, rows, count);
    std::fprintf(file, "<p>FX2 - gc controller 1 to %d </p>", kNumGenControllers);
    std::fputs("<p>FX3 - layer to modify</p>", file);
    rows = GetMidiModifierLayerAutoInit(0, &count);
    WriteVisFXAttributesToHTML(file, rows, count);
    return 0;
}

void LoadGeneralControllersSettings() {
    int32_t on = 0;
    if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "generalControllers/on", 0, 4, &on))
        genControllerOnOff.store(static_cast<uint8_t>(on & 0xFF));
    for (int n = 0; n < kNumGenControllers; ++n) {
        GenController& g = theGenControllers[static_cast<size_t>(n)];
        g.inputMax.store(20000.0f);
        g.outputMax.store(20000.0f);
        // A stored range that is not a finite number keeps the default, as the page's fields do.
        float v = 0.0f;
        // Both tests must pass before v is used, because v is shared by the four reads and may
        // still hold an earlier number after a failed one.
        auto finite = [&](const char* key) { return GetFloatWithKeyIndexPreferences(kPrefsSettings, key, n, &v) && std::isfinite(v); };
        if (finite("generalControllers/inputmin")) g.inputMin.store(v);
        if (finite("generalControllers/inputmax")) g.inputMax.store(v);
        if (finite("generalControllers/outputmin")) g.outputMin.store(v);
        if (finite("generalControllers/outputmax")) g.outputMax.store(v);
        char name[256] = {};
        if (GetCStringWithKeyIndexPreferences(kPrefsSettings, "generalControllers/name", n, name, sizeof name))
            SetGeneralControllerName(static_cast<uint32_t>(n), name);
    }
}

void SaveGeneralControllersSettings() {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "generalControllers/on", 0, genControllerOnOff.load());
    for (int n = 0; n < kNumGenControllers; ++n) {
        GenController& g = theGenControllers[static_cast<size_t>(n)];
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "generalControllers/inputmin", n, g.inputMin.load());
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "generalControllers/inputmax", n, g.inputMax.load());
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "generalControllers/outputmin", n, g.outputMin.load());
        SaveFloatWithKeyIndexPreferences(kPrefsSettings, "generalControllers/outputmax", n, g.outputMax.load());
        // The name is copied out under the lock and saved afterwards, so nobody waits for the lock
        // while the preferences are written.
        char name[256];
        {
            std::lock_guard<std::mutex> lock(g.nameLock);
            std::memcpy(name, g.name, sizeof name);
        }
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "generalControllers/name", n, name);
    }
}

void HUDToggleGeneralControllers() { genControllerOnOff.store(genControllerOnOff.load() ? 0 : 1); }

// The click id picks the bound to change. Returns false, changing nothing, for an unknown id or a
// value outside -400000 to 400000. The new bound shows in the result at the next input.
bool HUDEditGeneralControllerRange(uint32_t n, long clickId, float value) {
    if (n >= kNumGenControllers || !std::isfinite(value) || value < -400000.0f || value > 400000.0f) return false;
    GenController& g = theGenControllers[n];
    switch (clickId) {
        case 17179: g.inputMin.store(value); return true;
        case 17180: g.inputMax.store(value); return true;
        case 17181: g.outputMin.store(value); return true;
        case 17182: g.outputMax.store(value); return true;
        default: return false;
    }
}

void HUDDragGeneralControllerInput(uint32_t n, float startValue, int clickY, int mouseY) {
    // Screen y grows downward, so moving up raises the value: start 10, click at 300 and mouse at
    // 250 give 60. Counting from the start value keeps repeated mouse events from adding up.
    const float value = startValue + static_cast<float>(clickY - mouseY);
    SetGeneralControllerParamFromInput(kGCSourceHUD, n + kGenControllerFirstIndex, value, value);
}

// ---- MIDI input modifiers --------------------------------------------------------------------

void CheckMidiInputModifiers(ONEMIDICONTROLLER* unit, short) {
    if (unit == nullptr) return;
    const int16_t count = GetNumOrv3Layers();
    for (int16_t l = 0; l < count; ++l) {
        ONEGLMOVIE* m = GetGLMovie(l);
        if (m == nullptr || IntPart(m, 13) != kGeometryMidiModifier) continue;
        const PREFS_ATTRIBUTE_KEY_VALUE* row = ModifierRow(IntPart(m, 35));
        if (row == nullptr) continue;
        const int p = row->extra[1];
        const ONE_CONTROLLER_DEF* def = p > 0 ? GetControllerFromParameter(static_cast<uint32_t>(p)) : nullptr;
        if (def == nullptr) continue;
        const int c = IntPart(m, 36);
        // Only controllers 0-127 have a received value.
        if (c < 0 || c > 127) continue;
        const float cc = static_cast<float>(unit->surface.modifierValues[static_cast<size_t>(c)]);
        float v = 0.0f;
        // The row's scaling code turns 0 to 127 into the parameter's terms: 0 spreads it over the
        // internal range, 1 over -1 to 1 (64 gives about 0.008), 2 passes it as it is, and the
        // rest multiply by 16, so 127 gives 2032. WriteTarget then clamps the result.
        switch (row->extra[0]) {
            case 0: v = fRescale(cc, 0.0f, 127.0f, def->internalMin, def->internalMax); break;
            case 1: v = fRescale(cc, 0.0f, 127.0f, -1.0f, 1.0f); break;
            case 2: v = cc; break;
            default: v = cc * 16.0f; break;
        }
        WriteTarget(l, IntPart(m, 44), p, v);
    }
}

// Units are handled in rising order, so with two modifier surfaces the later one's values
// overwrite the earlier one's on the same layers.
short MidiTriggerCheckModifiers() {
    for (short unit = 0; unit < GetNumMidiControllers(); ++unit) {
        ONEMIDICONTROLLER* d = GetMidiController(unit);
        if (d != nullptr && d->typeCode == kSurfaceModifierCC) CheckMidiInputModifiers(d, unit);
    }
    return 1;
}

void DoMidiControllerModifiers(ONEGLMOVIE* layer) { DrawBasicOrthogonalPlane(layer); }

// Uses the same selectors as the general controller version, but the controller number is shown as
// stored, and outside 0 to 127 text is left untouched.
int32_t GetMidiInputModifierExtendedInformation(int16_t what, ONEGLMOVIE* layer, char* text, char*) {
    if (layer == nullptr || text == nullptr) return 0;
    if (what == 5) {
        const PREFS_ATTRIBUTE_KEY_VALUE* row = ModifierRow(IntPart(layer, 35));
        std::snprintf(text, 64, "%s", row ? row->menuText : "none");
    } else if (what == 6) {
        const int c = IntPart(layer, 36);
        if (c >= 0 && c <= 127) std::snprintf(text, 64, "midi cc %d", c);
    } else if (what == 13) {
        const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValueAutoInit(&GetMidiModifierLayerAutoInit, IntPart(layer, 44));
        std::snprintf(text, 64, "%s", row ? row->menuText : "none");
    }
    return 0;
}

int32_t WriteVisFXMidiInputModifierHTML(unsigned long, std::FILE* file, unsigned long) {
    if (file == nullptr) return 0;
    unsigned long count = 0;
    std::fputs("<p>FX1 - parameter to modify</p>", file);
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetMidiModifierParameterChannelKeysAutoInit(0, &count);
    WriteVisFXAttributesToHTML(file, rows, count);
    std::fputs("<p>FX2 - midi cc controller 0 to 127 </p>", file);
    std::fputs("<p>FX3 - layer to modify</p>", file);
    rows = GetMidiModifierLayerAutoInit(0, &count);
    WriteVisFXAttributesToHTML(file, rows, count);
    return 0;
}

// ---- MIDI note controllers -------------------------------------------------------------------

void SendMidiNotesToMidiControllers(short, short kind, short note, short) {
    if (note < 0 || note > 127) return;
    if (kind == kMidiNoteOn) theMidiControllers[static_cast<size_t>(note)].held.store(1);
    else if (kind == kMidiNoteOff) theMidiControllers[static_cast<size_t>(note)].held.store(0);
}

// Switching off freezes the values, since the frame step returns early, while held keeps following
// the notes. Changes made meanwhile are sent once it is on again.
void SetMidiNoteControllersOn(bool on) { midiControllerOnOff.store(on ? 1 : 0); }
bool GetMidiNoteControllersOn() { return midiControllerOnOff.load() != 0; }

void SetMidiNoteControllerParameter(int note, int32_t parameter) {
    if (note < 0 || note > 127) return;
    // A new target gets nothing at once, because sending waits for the note's value to change.
    theMidiControllers[static_cast<size_t>(note)].parameter.store(parameter);
}

bool GetMidiNoteController(int note, int32_t* parameter, bool* held, float* value) {
    if (note < 0 || note > 127) return false;
    const NoteController& n = theMidiControllers[static_cast<size_t>(note)];
    if (parameter) *parameter = n.parameter.load();
    if (held) *held = n.held.load() != 0;
    // value is a plain float owned by the render task, so other threads should pass null for it.
    if (value) *value = n.value;
    return true;
}

void MidiControlerCheckParameterModifiers() {
    if (midiControllerOnOff.load() == 0) return;
    for (NoteController& n : theMidiControllers) {
        if (n.held.load() != 0) {
            // With a factor of 1 the value reaches 1 in a single step, and the factor 0 below
            // brings it back to 0 as quickly. A smaller factor here would give a gradual rise,
            // ended by the 0.99 test.
            n.value = n.value > 0.99f ? 1.0f : n.value + (1.0f - n.value) * 1.0f;
        } else if (n.value > 0.0f) {
            n.value *= 0.0f;
            if (n.value < 0.005f) n.value = 0.0f;
        }
        // Sending on a change leaves the controller free for other inputs while a note is simply
        // held. lastSent moves on even if the general controllers are off and drop the value.
        if (n.value != n.lastSent) {
            n.lastSent = n.value;
            SetGeneralControllerParamFromInput(kGCSourceMidiNotes, static_cast<uint32_t>(n.parameter.load()), n.value,
                                               n.value);
        }
    }
}

// ---- The frame step --------------------------------------------------------------------------

void ApplyControllerModifiers() {
    MidiTriggerCheckModifiers();
    MidiControlerCheckParameterModifiers();
    GeneralControlerCheckParameterModifiers();
}

// Puts the controllers and notes back to their initial state. It writes the notes' plain floats,
// so it must not run alongside the frame step.
void ResetModifiersForTests() {
    genControllerOnOff.store(0);
    midiControllerOnOff.store(0);
    for (GenController& g : theGenControllers) {
        // The position is worked out from the element's address, because the setter takes a number
        // and handles the name lock itself.
        SetGeneralControllerName(static_cast<uint32_t>(&g - theGenControllers.data()), "");
        g.inputMin.store(0.0f);
        g.inputMax.store(20000.0f);
        g.outputMin.store(0.0f);
        g.outputMax.store(20000.0f);
        g.input.store(0.0f);
        g.scaled.store(0.0f);
        g.inputValue.store(0.0f);
        g.inputInteger.store(0);
        g.lastInputFrame.store(0);
        g.source.store(0);
    }
    for (NoteController& n : theMidiControllers) {
        n.parameter.store(0);
        n.held.store(0);
        n.value = 0.0f;
        n.lastSent = 0.0f;
    }
}

}  // namespace orv
