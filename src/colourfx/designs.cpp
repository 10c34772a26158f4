// The table of programmable colour FX designs, their preference file, the mapping of design
// parameters to layer parameters, and their tone curves up to the tone-curve textures.
#include "colourfx/designs.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/textcodec.h"
#include "core/util.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/render.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// Holds the one table of designs in memory and moves each design between it, the preference file
// and its tone-curve texture. Loading fills the records, samples the curves and then asks for
// textures; these are built at once when there is no upload context, otherwise a flag is left for
// CheckForUpdatedProgrammableShaders to act on. While drawing, parameter values are resolved from
// the record or from the layer parameter it is mapped to, and the result is written back into the
// record. The table is shared between tasks, so pointers into it are only valid to use while this
// lock is held. A load must have finished before a save writes anything.
std::recursive_mutex gDesignLock;
// Allocated once: the table is about two megabytes.
std::unique_ptr<std::array<PROGRAMMABLE_SHADER_INFO, kNumProgrammableShaders>> theProgrammableShaderTable =
    std::make_unique<std::array<PROGRAMMABLE_SHADER_INFO, kNumProgrammableShaders>>();

// Set by SetUpCustomShaderGammaTextures and taken by CheckForUpdatedProgrammableShaders. Several
// requests before the next check collapse into one rebuild of all designs.
std::atomic<bool> gToneTexturesWanted{false};
// Whether the designs were read from their preference file: until they are, a save would
// replace the stored designs with empty ones, so it writes nothing.
std::atomic<bool> gDesignsLoaded{false};

const SPLINE_POINT theDefaultInputPoints[NUM_CURVE_INPUT_POINTS] = {{0, 0}, {50, 50}, {200, 200}, {255, 255}};

constexpr APP_PREFS_INDEX kFile = kPrefsColourFX;

// The spline divides by the gaps between neighbouring x values, so x must rise strictly: 50
// followed by 50 is refused as well as 50 followed by 40. y only has to be finite, since overshoot
// is clamped later by TableByte.
bool CurveIsUsable(const SPLINE_POINT* p) {
    for (int i = 0; i < NUM_CURVE_INPUT_POINTS; ++i) {
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
        if (i > 0 && !(p[i].x > p[i - 1].x)) return false;
    }
    return true;
}

// Limits before converting, because casting a float outside the range of uint8_t is undefined. The
// negated test also sends NaN to 0. Fractions are cut, not rounded: 127.9 gives 127.
uint8_t TableByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}

// Turns the sampled tables into texels, so SampleDesignCurves must have run first. With
// kCurvePerChannel set, curves 1, 2 and 3 feed red, green and blue; without it curve 0 feeds all
// three. Curve 4 is sampled but takes no part here.
void FillTexels(PROGRAMMABLE_SHADER_INFO& d) {
    const bool perChannel = (d.curveFlags & kCurvePerChannel) != 0;
    for (int k = 0; k < kDesignCurveTable; ++k) {
        d.curveTexels[k * 4 + 0] = 255;
        d.curveTexels[k * 4 + 1] = TableByte(d.curveTables[perChannel ? 1 : 0][k]);
        d.curveTexels[k * 4 + 2] = TableByte(d.curveTables[perChannel ? 2 : 0][k]);
        d.curveTexels[k * 4 + 3] = TableByte(d.curveTables[perChannel ? 3 : 0][k]);
    }
}

}  // namespace

std::recursive_mutex& DesignLock() { return gDesignLock; }

// The pointer leads straight into the shared table and no lock is taken here, so the caller holds
// DesignLock() for as long as it uses the record.
PROGRAMMABLE_SHADER_INFO* GetProgrammableShaderInfo(int index) {
    if (index < 0 || index >= kNumProgrammableShaders) return nullptr;
    return &(*theProgrammableShaderTable)[static_cast<size_t>(index)];
}

ONE_MAPPED_SHADER_PARAM* GetMappedShaderParam(PROGRAMMABLE_SHADER_INFO* design, int slot, int32_t key) {
    if (!design) return nullptr;
    // Key 5003 gives globalParams[3], whatever the slot. All 50 global records can be reached this
    // way, 5000 to 5049, though only the first 17 have named keys.
    if (key >= kFirstGlobalShaderKey) {
        if (key - kFirstGlobalShaderKey >= kGlobalShaderParams) return nullptr;
        return &design->globalParams[static_cast<size_t>(key - kFirstGlobalShaderKey)];
    }
    if (key < 0 || key >= kSubShaderParams || slot < 0 || slot >= kSubShaderSlots) return nullptr;
    return &design->subShaders[static_cast<size_t>(slot)].params[static_cast<size_t>(key)];
}

// Only the flags are cleared; the old program text stays in the record until it is generated
// again. `slot` is a context number 0..4 here, not a sub-shader slot, and 5 or more clears
// nothing.
void ForgetDesignPrograms(int slot) {
    std::lock_guard<std::recursive_mutex> lock(gDesignLock);
    for (auto& d : *theProgrammableShaderTable)
        for (int c = 0; c < kDesignContexts; ++c)
            if (slot < 0 || slot == c) d.programBuilt[static_cast<size_t>(c)] = 0;
}

// Clearing gDesignsLoaded matters as much as clearing the table: a save after a reset would
// otherwise replace the stored designs with empty ones.
void ResetProgrammableShaders() {
    std::lock_guard<std::recursive_mutex> lock(gDesignLock);
    for (auto& d : *theProgrammableShaderTable) d = PROGRAMMABLE_SHADER_INFO{};
    gToneTexturesWanted.store(false);
    gDesignsLoaded.store(false);
}

// ---- Labels of the catalogue rows ----
void GetFXDesignerPluginExtendedParameterNameLabels(int16_t selector, ONEGLMOVIE* layer, char* text, long) {
    if (selector != 500 || !layer || !text) return;
    const float v = layer->parameters[11].value.load();
    // Written as a negated range test so that NaN is refused before the cast. A value of 163
    // passes and names design 13.
    if (!(v >= kFirstDesignColourFX && v < kFirstDesignColourFX + kNumProgrammableShaders)) return;
    const int index = static_cast<int>(v) - kFirstDesignColourFX;
    std::lock_guard<std::recursive_mutex> lock(gDesignLock);
    // The catalogue keeps names of 256 bytes: a long design name is cut there.
    std::string name = std::string("FX Design-") + GetProgrammableShaderInfo(index)->name.data();
    CopyUtf8Truncated(text, 256, name);
}

int WriteFXDesignerHTML(unsigned long, std::FILE*, unsigned long) { return 0; }

// ---- Mapping ----
bool GetShaderParameterMappedValue(ONEGLMOVIE* layer, PROGRAMMABLE_SHADER_INFO* design, int slot, int32_t key,
                                   float* value) {
    // Resolves one parameter and refreshes its record on the way; the caller holds the lock. True
    // means the value came from a mapped layer parameter. False covers both an unmapped parameter,
    // where *value is still set from the controller value, and a refused or switched-off one,
    // where *value is left untouched, so callers should initialise it.
    ONE_MAPPED_SHADER_PARAM* p = GetMappedShaderParam(design, slot, key);
    const SUBSHADER_PARAM_DEF* d = GetProgrammableShaderSubParamEditParam(key);
    if (!p || !d || !value) return false;
    if ((d->showFlags & kParamSwitchable) && !(p->enableFlags & 1)) return false;
    if (p->mapTarget != 0 && layer) {
        unsigned long n = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetOrvaneParameterMapKeys(0, &n);
        for (unsigned long i = 0; i < n; ++i) {
            if (rows[i].value != p->mapTarget) continue;
            const int number = rows[i].extra[0];
            // A map row with an unusable parameter number ends the search and falls back to the
            // controller value below, as does a map id that no row has.
            if (number < 0 || number >= static_cast<int>(layer->parameters.size())) break;
            float lo = 0, hi = 0;
            GetOrvIIIParamInternalMinMax(layer->layerIndex, static_cast<uint32_t>(number), &lo, &hi);
            // Carries the layer parameter from its own range to the slider's range. For example
            // 0.25 in 0..1 becomes -0.5 on a slider of -1..1, and with a scale of 100 the
            // controller value is then stored as -50.
            float v = fRescale(layer->parameters[static_cast<size_t>(number)].value.load(), lo, hi, d->sliderMin,
                               d->sliderMax);
            // Stops a rescale that gives NaN or infinity, as an empty source range can, from
            // reaching the record and the program.
            if (!std::isfinite(v)) v = 0;
            p->controllerValue = TruncToInt32(static_cast<double>(v) * d->scale);
            *value = v;
            return true;
        }
    }
    // Controller values are slider values times the scale: with a slider of 0..1 and a scale of
    // 100, a controller value of 50 gives 0.5. A scale of 0 marks a plain integer, such as a menu
    // value or colour, which is passed on as it is.
    if (d->scale > 0) {
        const float s = static_cast<float>(d->scale);
        const float v = fRescale(static_cast<float>(p->controllerValue), d->sliderMin * s, d->sliderMax * s,
                                 d->sliderMin, d->sliderMax);
        *value = v;
        p->value = v;
    } else {
        *value = static_cast<float>(p->controllerValue);
    }
    return false;
}

// Run for its effect on the records: the values themselves are thrown away, but each call rewrites
// controllerValue for mapped parameters and value for scaled unmapped ones. Empty slots are
// skipped and design-wide parameters are not refreshed here.
void UpdateAllLiveShaderMappedSubShaderParameters(long, ONEGLMOVIE* layer, int designIndex) {
    std::lock_guard<std::recursive_mutex> lock(gDesignLock);
    PROGRAMMABLE_SHADER_INFO* design = GetProgrammableShaderInfo(designIndex);
    if (!design) return;
    for (int k = 0; k < kSubShaderSlots; ++k) {
        if (design->subShaders[static_cast<size_t>(k)].kind == 0) continue;
        for (int32_t key = 0; key <= kLastSubShaderKey; ++key) {
            float v = 0;
            GetShaderParameterMappedValue(layer, design, k, key, &v);
        }
    }
}

// ---- Tone curves ----
SPLINE_POINT GetDefaultInputPoint(int which) {
    // An index out of range answers the first point, 0,0, so the result can always be used.
    if (which < 0 || which >= NUM_CURVE_INPUT_POINTS) return theDefaultInputPoints[0];
    return theDefaultInputPoints[which];
}

// Compares the bytes of all four points, so `points` must hold four and any tiny difference counts
// as an edited curve. An all-zero curve is not a default one either.
bool IsDefaultDesignCurve(const SPLINE_POINT* points) {
    return std::memcmp(points, theDefaultInputPoints, sizeof theDefaultInputPoints) == 0;
}

bool DesignHasNonDefaultCurve(const PROGRAMMABLE_SHADER_INFO* design) {
    for (int c = 0; c < kDesignCurves; ++c)
        if (!IsDefaultDesignCurve(design->curvePoints[c])) return true;
    return false;
}

void SetDefaultDesignCurve(SPLINE_POINT* points) {
    std::memcpy(points, theDefaultInputPoints, sizeof theDefaultInputPoints);
}

// Points that cannot make a curve (x not rising, not numbers) sample as the identity: never a
// division by zero in the spline.
void SampleDesignCurves(PROGRAMMABLE_SHADER_INFO* design) {
    for (int c = 0; c < kDesignCurves; ++c) {
        // The replacement is used for sampling only; the stored points stay as they are.
        const SPLINE_POINT* p = CurveIsUsable(design->curvePoints[c]) ? design->curvePoints[c] : theDefaultInputPoints;
        DoNaturalSpline(p, NUM_CURVE_INPUT_POINTS, design->curveTables[c], kDesignCurveTable);
    }
}

void BuildDesignToneTexturesNow() {
    std::lock_guard<std::recursive_mutex> lock(gDesignLock);
    // glGetString answers null when no context is current. The tables and texels are still
    // computed then, and only the texture work is left out.
    const bool gl = glGetString(GL_VERSION) != nullptr;
    for (auto& d : *theProgrammableShaderTable) {
        // Runs once per texture name, and again after ForgetDesignTextures has zeroed it. A record
        // whose master curve has x = 0 in every point was never filled in, so all five of its
        // curves get the default points before they are sampled.
        if (d.curveTextureID == 0 && gl) {
            glGenTextures(1, &d.curveTextureID);
            d.curveFlags &= ~kCurvePointsHoldData;
            bool data = false;
            for (int n = 0; n < NUM_CURVE_INPUT_POINTS; ++n)
                if (d.curvePoints[0][n].x != 0) data = true;
            if (!data)
                for (int c = 0; c < kDesignCurves; ++c) SetDefaultDesignCurve(d.curvePoints[c]);
            d.curveFlags |= kCurvePointsHoldData;
        }
        SampleDesignCurves(&d);
        FillTexels(d);
        if (!gl || d.curveTextureID == 0) continue;
        glBindTexture(GL_TEXTURE_1D, d.curveTextureID);
        // The default minifying filter expects mipmaps, and only level 0 is uploaded, so without
        // this line the texture would be incomplete. Nearest filtering also returns each of the
        // 256 entries exactly, with no blending between neighbours.
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The packed format puts blue in the top byte of a 32-bit word and alpha in the lowest. On
        // a little-endian machine that reads memory as alpha, red, green, blue, the order
        // FillTexels writes, so the two must be changed together.
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, kDesignCurveTable, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, d.curveTexels);
    }
    if (gl) glBindTexture(GL_TEXTURE_1D, 0);
}

void ForgetDesignTextures() {
    {
        std::lock_guard<std::recursive_mutex> lock(gDesignLock);
        // The names belonged to contexts that are gone, so they are dropped without a delete call.
        // A zero name makes the next BuildDesignToneTexturesNow create a new texture.
        for (auto& d : *theProgrammableShaderTable) d.curveTextureID = 0;
    }
    ForgetNoiseTableProgrammableFXTexture();
}

void SetUpCustomShaderGammaTextures(long) {
    // The engine's contexts belong to the render task: it rebuilds before its next frame.
    if (GetTextureUploadContext()) {
        gToneTexturesWanted.store(true);
        return;
    }
    BuildDesignToneTexturesNow();
}

// ---- Preference file 34 ----
void SaveProgrammableShaderPreferences() {
    if (!gDesignsLoaded.load()) return;
    SaveProgrammableShaderAsXML();
    // Zero values are not written below, so the old keys have to go first; otherwise a parameter
    // set back to 0 would return with its former value at the next load.
    ClearPreferencesFile(kFile);
    std::lock_guard<std::recursive_mutex> lock(gDesignLock);
    // `n` chooses the key form: 2 stores under design and parameter (i, j) for design-wide
    // parameters, 3 under design, slot and parameter (i, j, k). Skipping zeros loses nothing,
    // because the loader reads a missing key as 0. The key texts, including their upper and lower
    // case, must match those in LoadProgrammableShaderPreferences.
    auto saveParam = [](const char* fKey, const char* iKey, const char* mKey, const char* eKey, const char* pKey,
                        const ONE_MAPPED_SHADER_PARAM& p, int n, int32_t i, int32_t j, int32_t k) {
        auto f = [&](const char* key, float v) {
            if (!(v == 0)) {  // NaN is written too
                if (n == 2) SaveFloatWith2DKeyIndexPreferences(kFile, key, i, j, v);
                else SaveFloatWith3DKeyIndexPreferences(kFile, key, i, j, k, v);
            }
        };
        auto in = [&](const char* key, int32_t v) {
            if (v == 0) return;
            if (n == 2) SaveIntegerWith2DKeyIndexPreferences(kFile, key, i, j, v);
            else SaveIntegerWith3DKeyIndexPreferences(kFile, key, i, j, k, v);
        };
        f(fKey, p.value);
        in(iKey, p.controllerValue);
        in(mKey, p.mapTarget);
        in(eKey, static_cast<int32_t>(p.enableFlags));
        in(pKey, static_cast<int32_t>(p.paramFlags));
    };
    for (int d = 0; d < kNumProgrammableShaders; ++d) {
        const PROGRAMMABLE_SHADER_INFO& s = *GetProgrammableShaderInfo(d);
        if (s.name[0]) SaveCStringWithKeyIndexPreferences(kFile, "programShader/shaderName", d, s.name.data());
        for (int j = 0; j < kGlobalShaderParams; ++j)
            saveParam("programShader/globalfParam", "programShader/globaliParam",
                      "programShader/globalparamMapID_ToOrvane", "programShader/globalEnableFlags",
                      "programShader/globalParamFlags", s.globalParams[static_cast<size_t>(j)], 2, d, j, 0);
        for (int k = 0; k < kSubShaderSlots; ++k) {
            const ONE_SUBSHADER_SLOT& slot = s.subShaders[static_cast<size_t>(k)];
            if (slot.kind != 0)
                SaveIntegerWith2DKeyIndexPreferences(kFile, "programshader/subshader/id", d, k,
                                                     static_cast<int32_t>(slot.kind));
            // An empty slot loads its parameters' defaults whatever is stored: nothing to keep.
            if (slot.kind == 0) continue;
            // Records 83 to 99 of a slot are not stored, and the loader stops at the same key.
            for (int p = 0; p <= kLastSubShaderKey; ++p)
                saveParam("programShader/fsubParam", "programShader/isubParam", "programShader/paramMapID_ToOrvane",
                          "programShader/enableFlags", "programShader/paramFlags", slot.params[static_cast<size_t>(p)],
                          3, d, k, p);
        }
        if (s.curveFlags != 0)
            SaveIntegerWithKeyIndexPreferences(kFile, "programShader/CurveFlags", d, static_cast<int32_t>(s.curveFlags));
        // One edited curve is enough to write all 20 points of the design.
        if (DesignHasNonDefaultCurve(&s)) {
            for (int c = 0; c < kDesignCurves; ++c)
                for (int n = 0; n < kDesignCurvePoints; ++n) {
                    char text[128];
                    // The longest float takes 47 characters with %f, so two and a blank need at
                    // most 95 and fit the buffer. Six decimals are kept.
                    std::snprintf(text, sizeof text, "%f %f", static_cast<double>(s.curvePoints[c][n].x),
                                  static_cast<double>(s.curvePoints[c][n].y));
                    SaveCStringWith3DKeyIndexPreferences(kFile, "programShader/xy", d, c, n, text);
                }
        }
    }
}

void LoadProgrammableShaderPreferences() {
    {
        std::lock_guard<std::recursive_mutex> lock(gDesignLock);
        // The counterpart of saveParam: each value starts at 0, which is what a key left out by
        // the save stands for. The record's own `key` field is not touched.
        auto loadParam = [](const char* fKey, const char* iKey, const char* mKey, const char* eKey, const char* pKey,
                            ONE_MAPPED_SHADER_PARAM& p, int n, int32_t i, int32_t j, int32_t k) {
            auto f = [&](const char* key) {
                float v = 0;
                if (n == 2) GetFloatWith2DKeyIndexPreferences(kFile, key, i, j, &v);
                else GetFloatWith3DKeyIndexPreferences(kFile, key, i, j, k, &v);
                return v;
            };
            auto in = [&](const char* key) {
                int32_t v = 0;
                if (n == 2) GetIntegerWith2DKeyIndexPreferences(kFile, key, i, j, 4, &v);
                else GetIntegerWith3DKeyIndexPreferences(kFile, key, i, j, k, 4, &v);
                return v;
            };
            p.value = f(fKey);
            p.controllerValue = in(iKey);
            p.mapTarget = in(mKey);
            p.enableFlags = static_cast<uint32_t>(in(eKey));
            p.paramFlags = static_cast<uint32_t>(in(pKey));
        };
        for (int d = 0; d < kNumProgrammableShaders; ++d) {
            PROGRAMMABLE_SHADER_INFO& s = *GetProgrammableShaderInfo(d);
            // Cleared first so that a design with no stored name does not keep the one it had in
            // memory.
            s.name.fill(0);
            GetCStringWithKeyIndexPreferences(kFile, "programShader/shaderName", d, s.name.data(), s.name.size());
            for (int j = 0; j < kGlobalShaderParams; ++j) {
                ONE_MAPPED_SHADER_PARAM& p = s.globalParams[static_cast<size_t>(j)];
                loadParam("programShader/globalfParam", "programShader/globaliParam",
                          "programShader/globalparamMapID_ToOrvane", "programShader/globalEnableFlags",
                          "programShader/globalParamFlags", p, 2, d, j, 0);
            }
            for (int k = 0; k < kSubShaderSlots; ++k) {
                ONE_SUBSHADER_SLOT& slot = s.subShaders[static_cast<size_t>(k)];
                int32_t kind = 0;
                GetIntegerWith2DKeyIndexPreferences(kFile, "programshader/subshader/id", d, k, 4, &kind);
                slot.kind = static_cast<uint32_t>(kind);
                for (int p = 0; p <= kLastSubShaderKey; ++p) {
                    ONE_MAPPED_SHADER_PARAM& rec = slot.params[static_cast<size_t>(p)];
                    // Parameters of an empty slot get their table defaults instead of zeros, so a
                    // kind put into the slot later starts from sensible values.
                    if (kind != 0)
                        loadParam("programShader/fsubParam", "programShader/isubParam",
                                  "programShader/paramMapID_ToOrvane", "programShader/enableFlags",
                                  "programShader/paramFlags", rec, 3, d, k, p);
                    else
                        ShaderParamSetDefaultControllerValues(&rec, false, p);
                }
            }
            int32_t flags = 0;
            const bool haveFlags = GetIntegerWithKeyIndexPreferences(kFile, "programShader/CurveFlags", d, 4, &flags);
            s.curveFlags = static_cast<uint32_t>(flags);
            for (int c = 0; c < kDesignCurves; ++c) {
                for (int n = 0; n < kDesignCurvePoints; ++n) {
                    char text[128] = {};
                    // A point with no stored text, or with text that does not hold two numbers,
                    // keeps what the record already has.
                    if (!GetCStringWith3DKeyIndexPreferences(kFile, "programShader/xy", d, c, n, text, sizeof text))
                        continue;
                    float x = 0, y = 0;
                    if (std::sscanf(text, "%f %f", &x, &y) == 2) s.curvePoints[c][n] = {x, y};
                }
                // Without stored flags the points are not relied on, even if some were read, and
                // the curve becomes the default. BuildDesignToneTexturesNow sets
                // kCurvePointsHoldData when it creates a texture, which makes the flags non-zero
                // and so has them saved.
                if (!haveFlags) SetDefaultDesignCurve(s.curvePoints[c]);
            }
            SampleDesignCurves(&s);
        }
    }
    // Set only after every design is filled in, so a save cannot write a half-loaded table. The
    // texture steps follow because they work from the loaded curves.
    gDesignsLoaded.store(true);
    SetUpCustomShaderGammaTextures();
    SetUpProgrammableFXNoiseTableMovieTextures();
}

void CheckForUpdatedProgrammableShaders() {
    // The exchange takes the request before the build starts, so one that arrives during the build
    // sets the flag again and is served by the next call instead of being lost.
    if (gToneTexturesWanted.exchange(false)) BuildDesignToneTexturesNow();
}

}  // namespace orv
