/*
 * Saves the 32 mix records to the settings preferences and loads them back, along with the
 * settings of the neighbouring output modules. One table pairs each key text with a field of the
 * record, and both directions walk it, so a field missing from the table is neither saved nor
 * loaded. The other modules go first, some through direct calls and some through the seam table,
 * then the mixes one by one. A load resets each record to its defaults before reading its keys,
 * and the first table entry decides whether the rest are read at all.
 */
#include "outputs/mix_settings.h"

#include <atomic>
#include <cstdint>

#include "colourfx/options.h"
#include "core/prefs.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_screens.h"
#include "outputs/model_sphere_screens.h"
#include "outputs/particle_fx.h"

namespace orv {

namespace {

// The one instance behind MixSettings(); save and load below call the controller, exact map and
// model editor functions through it.
MixSettingsSeam gMixSettings;

// One key of a mix record: a 16-bit, 32-bit or float field.
struct MixKey {
    // Key text in the preferences; the mix number is passed separately as an index, so all mixes
    // share the same text.
    const char* key;
    // Exactly one of the four member pointers is set, and which one it is selects the field's
    // type. The float pointer is the untested fallback in SaveKey and LoadKey, so an entry with
    // all four null would dereference a null member pointer.
    std::atomic<int16_t> ONE_KELMAR_SCREEN::*i16;
    std::atomic<int32_t> ONE_KELMAR_SCREEN::*i32;
    std::atomic<uint32_t> ONE_KELMAR_SCREEN::*u32;
    std::atomic<float> ONE_KELMAR_SCREEN::*f32;
};

// These four builders each fill one pointer and null the others. A field of another type does not
// compile, so an entry cannot disagree with the type of its field.
constexpr MixKey I16(const char* k, std::atomic<int16_t> ONE_KELMAR_SCREEN::*m) { return {k, m, nullptr, nullptr, nullptr}; }
constexpr MixKey I32(const char* k, std::atomic<int32_t> ONE_KELMAR_SCREEN::*m) { return {k, nullptr, m, nullptr, nullptr}; }
constexpr MixKey U32(const char* k, std::atomic<uint32_t> ONE_KELMAR_SCREEN::*m) { return {k, nullptr, nullptr, m, nullptr}; }
constexpr MixKey F32(const char* k, std::atomic<float> ONE_KELMAR_SCREEN::*m) { return {k, nullptr, nullptr, nullptr, m}; }

using S = ONE_KELMAR_SCREEN;
// In the order they are saved. "mix/mixRawRotate" is written twice; the load reads it once.
constexpr MixKey kMixKeys[] = {
    I16("mix/top", &S::top),
    I16("mix/left", &S::left),
    I16("mix/width", &S::width),
    I16("mix/height", &S::height),
    I16("mix/layerDisplayType", &S::layerDisplayType),
    I16("mix/layerDisplayIndex", &S::layerDisplayIndex),
    I32("mix/drawMixCompositedLayersMode", &S::drawMixCompositedLayersMode),
    I32("mix/drawMixCompositedEdgeBlendMode", &S::drawMixCompositedEdgeBlendMode),
    U32("mix/flags", &S::flags),
    I32("mix/drawMixBGColour", &S::drawMixBGColour),
    I32("mix/drawKeystoneBGColour", &S::drawKeystoneBGColour),
    I32("mix/blendingGlitches", &S::blendingGlitches),
    I32("mix/mixRenderBufferSize", &S::mixRenderBufferSize),
    I32("mix/mixRenderPBufferWidth", &S::mixRenderPBufferWidth),
    I32("mix/mixRenderPBufferHeight", &S::mixRenderPBufferHeight),
    I32("mix/mixOffscreenRendering", &S::mixOffscreenRendering),
    F32("mix/mixXOffsetPosition", &S::mixXOffsetPosition),
    F32("mix/mixYOffsetPosition", &S::mixYOffsetPosition),
    F32("mix/edgeBlendLeftSize", &S::edgeBlendLeftSize),
    F32("mix/edgeBlendRightSize", &S::edgeBlendRightSize),
    F32("mix/edgeBlendTopSize", &S::edgeBlendTopSize),
    F32("mix/edgeBlendBottomSize", &S::edgeBlendBottomSize),
    F32("mix/mixRawRotate", &S::mixRawRotate),
    F32("mix/mixRawIntensity", &S::mixRawIntensity),
    F32("mix/mixRawTransparency", &S::mixRawTransparency),
    F32("mix/mixRawRotate", &S::mixRawRotate),
    F32("mix/mixRawScale", &S::mixRawScale),
    F32("mix/mixRawAspectRatio", &S::mixRawAspectRatio),
    F32("mix/mixCentre_x", &S::mixCentre_x),
    F32("mix/mixCentre_y", &S::mixCentre_y),
    F32("mix/keystoneAspectRatio", &S::keystoneAspectRatio),
    F32("mix/keystoneScale", &S::keystoneScale),
    F32("mix/mixRotate", &S::mixRotate),
    F32("mix/sphereInnerRadius", &S::sphereInnerRadius),
    F32("mix/sphereOuterRadius", &S::sphereOuterRadius),
    F32("mix/mixColFX", &S::mixColFX),
    F32("mix/mixColFXParam1", &S::mixColFXParam1),
    F32("mix/mixColFXParam2", &S::mixColFXParam2),
    F32("mix/mixColFXParam3", &S::mixColFXParam3),
    F32("mix/mixColFXParam4", &S::mixColFXParam4),
    F32("mix/mixColFXParam5", &S::mixColFXParam5),
    I32("mix/dmxControlScreen", &S::dmxControlScreen),
    I32("mix/x0", &S::x0),
    I32("mix/x1", &S::x1),
    I32("mix/x2", &S::x2),
    I32("mix/x3", &S::x3),
    I32("mix/y0", &S::y0),
    I32("mix/y1", &S::y1),
    I32("mix/y2", &S::y2),
    I32("mix/y3", &S::y3),
};
// The index of the second "mix/mixRawRotate", which the load skips.
constexpr size_t kSecondRotateKey = 25;

// Writes one field under its key with the indices 0 and mix. Unsigned fields go out as int32_t and
// are cast back by LoadKey, so a set top bit is stored as a negative number: 0x80000000 becomes
// -2147483648.
void SaveKey(const MixKey& k, S* s, int mix) {
    if (k.i16) SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, k.key, 0, mix, (s->*k.i16).load());
    else if (k.i32) SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, k.key, 0, mix, (s->*k.i32).load());
    else if (k.u32) SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, k.key, 0, mix, static_cast<int32_t>((s->*k.u32).load()));
    else SaveFloatWith2DKeyIndexPreferences(kPrefsSettings, k.key, 0, mix, (s->*k.f32).load());
}

// Reads one field, returning false and leaving it untouched when the read fails. The value lands
// in a local first, so the default already in the record survives a failed read.
bool LoadKey(const MixKey& k, S* s, int mix) {
    if (k.i16) {
        int16_t v = 0;
        if (!GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, k.key, 0, mix, 2, &v)) return false;
        (s->*k.i16).store(v);
    } else if (k.i32 || k.u32) {
        // Signed and unsigned fields share this read; only the store differs.
        int32_t v = 0;
        if (!GetIntegerWith2DKeyIndexPreferences(kPrefsSettings, k.key, 0, mix, 4, &v)) return false;
        if (k.i32) (s->*k.i32).store(v);
        else (s->*k.u32).store(static_cast<uint32_t>(v));
    } else {
        float v = 0;
        if (!GetFloatWith2DKeyIndexPreferences(kPrefsSettings, k.key, 0, mix, &v)) return false;
        (s->*k.f32).store(v);
    }
    return true;
}

}  // namespace

MixSettingsSeam& MixSettings() { return gMixSettings; }

// Runs in the same module order as LoadKelmarSettings. Fade slots are not in the key table, so a
// fade in progress is not saved, only the field values at this moment.
void SaveKelmarSettings() {
    SaveBezierMixSettings();
    SaveModelMixSettings();
    SaveLayerOptionSettings();
    SaveParticleFXSettings();
    SaveSphereMixSettings();
    MixSettings().SaveGeneralControllersSettings();
    MixSettings().SaveMidiControllersSettings();
    MixSettings().SaveExactMapMixSettings();
    MixSettings().SaveModelEditorSettings();
    // The screen pointer is used without a null test, so the loop must stay within the mix numbers
    // GetKelmarScreen accepts.
    for (int16_t m = 0; m < kMaxMixes; ++m) {
        S* s = GetKelmarScreen(m);
        for (const MixKey& k : kMixKeys) SaveKey(k, s, m);
    }
}

// Replaces the mix records rather than merging into them: a field whose key cannot be read ends at
// its default, not at its earlier value.
void LoadKelmarSettings() {
    LoadBezierMixSettings();
    LoadModelMixSettings();
    LoadLayerOptionSettings();
    LoadParticleFXSettings();
    LoadSphereMixSettings();
    MixSettings().LoadGeneralControllersSettings();
    MixSettings().LoadMidiControllersSettings();
    MixSettings().LoadExactMapMixSettings();
    MixSettings().LoadModelEditorSettings();
    for (int16_t m = 0; m < kMaxMixes; ++m) {
        S* s = GetKelmarScreen(m);
        // Must come before any LoadKey, which relies on the defaults being in place.
        SetKelmarScreenDefaults(s);
        // Without its "mix/top" key a mix keeps the defaults, whatever other keys it has.
        if (!LoadKey(kMixKeys[0], s, m)) continue;
        // Starts at 1 because entry 0 was read by the test above. Results are ignored here, so one
        // missing key costs only its own field: without "mix/left", left keeps its default while
        // width and height still load.
        for (size_t i = 1; i < std::size(kMixKeys); ++i)
            if (i != kSecondRotateKey) LoadKey(kMixKeys[i], s, m);
    }
}

}  // namespace orv
