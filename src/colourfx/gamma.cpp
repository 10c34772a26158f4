#include "colourfx/gamma.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "colourfx/designs.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "engine/render.h"
#include "platform/gl/gl.h"

namespace orv {

const SPLINE_POINT kDefaultGammaPoints[kGammaCurvePoints] = {{0, 0}, {50, 50}, {200, 200}, {255, 255}};

namespace {

constexpr size_t kTexelBytes = kGammaTableSize * 4;

// Guards the points, tables and texels of both families: the main thread edits and rebuilds,
// the render task rebuilds the edge textures.
std::recursive_mutex gGammaLock;

ONE_GAMMA_SHADER gammaShaders[kGammaPresetCount];
uint32_t thePresetGammaTextureIDs[kGammaPresetCount] = {};
uint8_t presetGammaTextures[kGammaPresetCount][kTexelBytes] = {};

std::unique_ptr<ONE_GAMMA_SHADER[]> edgeBlendGammaShaders;
std::unique_ptr<uint32_t[]> theEdgeGammaTextureIDs;
std::unique_ptr<uint8_t[]> edgeBlendGammaTextures;
std::atomic<int32_t> updatedEdgeBlendTextures{0};

std::array<std::atomic<int32_t>, kMaxOutputs> gEditedColourFX{};

// Whether the curves were read from the preference file: until they are, a save would replace
// the stored curves with empty records, so it writes nothing.
bool gPresetsLoaded = false;

// The main thread's context for rebuilding textures while the movie thread holds the engine's
// upload context: made at the engine's start (or on first use), sharing the engine's objects.
std::unique_ptr<platform::GlContext> gMainUploadContext;
const platform::GlContext* gMainUploadShares = nullptr;
// The engine upload context that is stopping (its shared context already released): no new
// context is made to share it. Cleared when the engine starts again.
const platform::GlContext* gStoppingUpload = nullptr;
// Destroyed before the context above: the engine's stop releases it, and one still held when the
// statics go (after the GL driver's exit handlers) is left to the end of the process rather than
// destroyed there, where it can wait for ever on driver threads that are gone (kept reachable
// here, so a leak check at exit does not count it).
platform::GlContext* volatile gContextLeftAtExit = nullptr;
struct LeaveContextToProcessEnd {
    ~LeaveContextToProcessEnd() { gContextLeftAtExit = gMainUploadContext.release(); }
} gLeaveContextToProcessEnd;

// The context sharing `engineUpload`'s objects, made once per engine start. Where contexts are
// window-system ones, a new context shares with the context current on the calling thread, so the
// engine's upload context is made current here for a moment: that works only while no other
// thread holds it (at the engine's start, before the movie thread takes it for good).
bool MakeMainUploadContext(const platform::GlContext* engineUpload) {
    if (gMainUploadContext && gMainUploadShares == engineUpload) return true;
    gMainUploadContext.reset();
    std::string err;
    platform::GlDrawableDesc hidden;
    hidden.width = hidden.height = 1;
    hidden.screen = -1;
    hidden.title = "colour presets";
    gMainUploadContext = platform::GlContext::Create(engineUpload, hidden, &err);
    gMainUploadShares = engineUpload;
    if (!gMainUploadContext) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "GL - colour preset textures have no context: %s", err.c_str());
        return false;
    }
    return true;
}

// Runs `work` with a context current that shares the engine's objects: a context of our own
// made current on this thread when the engine runs, else whatever context the caller made
// current (nothing when none is).
template <typename F>
void InUploadContext(F&& work) {
    platform::GlContext* engineUpload = GetTextureUploadContext();
    if (!engineUpload) {
        if (glGetString(GL_VERSION) != nullptr) work();
        return;
    }
    if (engineUpload == gStoppingUpload) return;  // its textures go with it
    if (!MakeMainUploadContext(engineUpload)) return;
    if (!gMainUploadContext->MakeCurrent()) return;
    work();
    glFinish();  // the output contexts see the new texels from their next draw on
    platform::GlContext::ReleaseCurrent();
}

bool CurveIsUsable(const SPLINE_POINT* p) {
    for (int i = 0; i < kGammaCurvePoints; ++i) {
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
        if (i > 0 && !(p[i].x > p[i - 1].x)) return false;
    }
    return true;
}

// Splines one curve into its table. Points that cannot make a curve (x not rising, not
// numbers) give the identity, never a division by zero or an empty table.
void SplineCurve(ONE_GAMMA_SHADER* r, int c) {
    const SPLINE_POINT* p = CurveIsUsable(r->points[c]) ? r->points[c] : kDefaultGammaPoints;
    DoNaturalSpline(p, kGammaCurvePoints, r->tables[c], kGammaTableSize);
}

uint8_t TableByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}

// Texels are alpha, red, green, blue in memory (uploaded as BGRA, UNSIGNED_INT_8_8_8_8).
void FillPresetTexels(const ONE_GAMMA_SHADER* r, uint8_t* t) {
    const bool rgb = (r->cFlags & kGammaSeparateRGB) != 0;
    for (int k = 0; k < kGammaTableSize; ++k) {
        t[k * 4 + 0] = 255;
        t[k * 4 + 1] = TableByte(r->tables[rgb ? 1 : 0][k]);
        t[k * 4 + 2] = TableByte(r->tables[rgb ? 2 : 0][k]);
        t[k * 4 + 3] = TableByte(r->tables[rgb ? 3 : 0][k]);
    }
}

void FillEdgeTexels(const ONE_GAMMA_SHADER* r, uint8_t* t) {
    for (int k = 0; k < kGammaTableSize; ++k) {
        t[k * 4 + 0] = TableByte(r->tables[0][k]);
        t[k * 4 + 1] = t[k * 4 + 2] = t[k * 4 + 3] = 0;
    }
}

void Upload1D(uint32_t name, const uint8_t* texels) {
    glBindTexture(GL_TEXTURE_1D, name);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, kGammaTableSize, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, texels);
    glBindTexture(GL_TEXTURE_1D, 0);
}

// Clears bit 0, sets it when curve 0 has any x that is not 0; a record still without points
// gets the identity curve (presets in all five curves, edges in curve 0).
void PointsSetTest(ONE_GAMMA_SHADER* r, int curves) {
    r->cFlags &= ~kGammaPointsSet;
    for (int p = 0; p < kGammaCurvePoints; ++p)
        if (r->points[0][p].x != 0) r->cFlags |= kGammaPointsSet;
    if (r->cFlags & kGammaPointsSet) return;
    for (int c = 0; c < curves; ++c) std::memcpy(r->points[c], kDefaultGammaPoints, sizeof(kDefaultGammaPoints));
    r->cFlags |= kGammaPointsSet;
}

void RebuildPreset(int n) {
    ONE_GAMMA_SHADER* r = &gammaShaders[n];
    for (int c = 0; c < kGammaCurveCount; ++c) SplineCurve(r, c);
    FillPresetTexels(r, presetGammaTextures[n]);
}

// Reads "x y" into a point; what the text does not hold, or holds as no usable number, keeps
// the default point's value. Values are kept inside 0..255.
void ParsePointText(const char* text, SPLINE_POINT* point, const SPLINE_POINT& fallback) {
    *point = fallback;
    float v[2] = {fallback.x, fallback.y};
    const char* s = text;
    for (int i = 0; i < 2; ++i) {
        char* end = nullptr;
        const float f = std::strtof(s, &end);
        if (end == s) break;
        s = end;
        if (std::isfinite(f)) v[i] = f < 0 ? 0 : f > 255 ? 255 : f;
    }
    point->x = v[0];
    point->y = v[1];
}

void LoadRecord(ONE_GAMMA_SHADER* r, const char* prefix, int n, bool withType) {
    if (withType) {
        r->shaderType = 0;
        GetIntegerWithKeyIndexPreferences(kPrefsColourPresets, (std::string(prefix) + "/colourFXShaderType").c_str(), n, 4,
                                          &r->shaderType);
    }
    r->sFlags = 0;
    GetIntegerWithKeyIndexPreferences(kPrefsColourPresets, (std::string(prefix) + "/SFlag").c_str(), n, 4, &r->sFlags);
    r->cFlags = 0;
    GetIntegerWithKeyIndexPreferences(kPrefsColourPresets, (std::string(prefix) + "/CFlag").c_str(), n, 4, &r->cFlags);
    const std::string xy = std::string(prefix) + "/xy";
    for (int c = 0; c < kGammaCurveCount; ++c) {
        for (int p = 0; p < kGammaCurvePoints; ++p) {
            char text[128];
            r->points[c][p] = kDefaultGammaPoints[p];
            if (GetCStringWith3DKeyIndexPreferences(kPrefsColourPresets, xy.c_str(), n, c, p, text, sizeof text))
                ParsePointText(text, &r->points[c][p], kDefaultGammaPoints[p]);
        }
    }
}

void SaveRecord(const ONE_GAMMA_SHADER* r, const char* prefix, int n, bool withType) {
    const std::string p(prefix);
    if (withType && r->shaderType != 0)
        SaveIntegerWithKeyIndexPreferences(kPrefsColourPresets, (p + "/colourFXShaderType").c_str(), n, r->shaderType);
    if (r->sFlags != 0) SaveIntegerWithKeyIndexPreferences(kPrefsColourPresets, (p + "/SFlag").c_str(), n, r->sFlags);
    if (r->cFlags != 0) SaveIntegerWithKeyIndexPreferences(kPrefsColourPresets, (p + "/CFlag").c_str(), n, r->cFlags);
    bool allDefault = true;
    for (int c = 0; c < kGammaCurveCount; ++c)
        if (!IsDefaultCurveInputPoints(r->points[c])) allDefault = false;
    if (allDefault) return;
    const std::string xy = p + "/xy";
    for (int c = 0; c < kGammaCurveCount; ++c) {
        for (int q = 0; q < kGammaCurvePoints; ++q) {
            char text[96];
            std::snprintf(text, sizeof text, "%f %f", static_cast<double>(r->points[c][q].x),
                          static_cast<double>(r->points[c][q].y));
            SaveCStringWith3DKeyIndexPreferences(kPrefsColourPresets, xy.c_str(), n, c, q, text);
        }
    }
}

}  // namespace

bool IsDefaultCurveInputPoints(const SPLINE_POINT* points) {
    if (!points) return true;
    for (int p = 0; p < kGammaCurvePoints; ++p)
        if (points[p].x != kDefaultGammaPoints[p].x || points[p].y != kDefaultGammaPoints[p].y) return false;
    return true;
}

// ---- Presets ----
ONE_GAMMA_SHADER* GetGammaShaderInfo(unsigned index) {
    return index < static_cast<unsigned>(kGammaPresetCount) ? &gammaShaders[index] : nullptr;
}

int GetMaxGammaShaders() { return kGammaPresetCount; }

uint32_t GetPresetGammaTextureID(int preset) {
    if (preset < 0 || preset >= kGammaPresetCount) return 0;
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    return thePresetGammaTextureIDs[preset];
}

void SetOutputEditedColourFX(int16_t output, int32_t id) {
    if (output >= 0 && output < kMaxOutputs) gEditedColourFX[static_cast<size_t>(output)].store(id);
}

int32_t GetOutputEditedColourFX(int16_t output) {
    return output >= 0 && output < kMaxOutputs ? gEditedColourFX[static_cast<size_t>(output)].load() : 0;
}

ONE_GAMMA_SHADER* GetCurrentGammaShaderEdit(int16_t output, long* id) {
    const int32_t edited = GetOutputEditedColourFX(output);
    if (id) *id = edited;
    const int32_t n = edited - kFirstGammaPresetColourFX;
    return n >= 0 && n < kGammaPresetCount ? &gammaShaders[n] : nullptr;
}

void SetUpPresetGammaTextures() {
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    for (int n = 0; n < kGammaPresetCount; ++n) {
        if (thePresetGammaTextureIDs[n] != 0) continue;
        PointsSetTest(&gammaShaders[n], kGammaCurveCount);
        RebuildPreset(n);
    }
    InUploadContext([] {
        for (int n = 0; n < kGammaPresetCount; ++n) {
            if (thePresetGammaTextureIDs[n] != 0) continue;
            GLuint name = 0;
            glGenTextures(1, &name);
            Upload1D(name, presetGammaTextures[n]);
            thePresetGammaTextureIDs[n] = name;
        }
    });
}

void UpdatePresetGammaTextures() {
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    // Every table follows its points (the editor draws them), textures or not.
    for (int n = 0; n < kGammaPresetCount; ++n) RebuildPreset(n);
    InUploadContext([] {
        for (int n = 0; n < kGammaPresetCount; ++n)
            if (thePresetGammaTextureIDs[n] != 0) Upload1D(thePresetGammaTextureIDs[n], presetGammaTextures[n]);
    });
}

// ---- Edge blends ----
void InitialiseGammaBlendArrays() {
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    if (edgeBlendGammaShaders) return;
    edgeBlendGammaShaders = std::make_unique<ONE_GAMMA_SHADER[]>(kEdgeBlendGammaCount);
    theEdgeGammaTextureIDs = std::make_unique<uint32_t[]>(kEdgeBlendGammaCount);
    edgeBlendGammaTextures = std::make_unique<uint8_t[]>(kEdgeBlendGammaCount * kTexelBytes);
}

ONE_GAMMA_SHADER* GetCurrentEdgeBlendGammaShaderEdit(int16_t mix, int16_t edge) {
    if (mix < 0 || mix >= kEdgeBlendGammaCount / 4 || edge < 0 || edge > 3) return nullptr;
    InitialiseGammaBlendArrays();
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    ONE_GAMMA_SHADER* r = &edgeBlendGammaShaders[static_cast<size_t>(mix * 4 + edge)];
    if (!(r->cFlags & kGammaPointsSet)) {
        std::memcpy(r->points[0], kDefaultGammaPoints, sizeof(kDefaultGammaPoints));
        r->cFlags |= kGammaPointsSet;
        SplineCurve(r, 0);
    }
    return r;
}

uint32_t GetEdgeBlendGammaTextureID(int16_t mix, int16_t edge) {
    if (mix < 0 || mix >= kEdgeBlendGammaCount / 4 || edge < 0 || edge > 3) return 0;
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    return theEdgeGammaTextureIDs ? theEdgeGammaTextureIDs[static_cast<size_t>(mix * 4 + edge)] : 0;
}

void ForgetForeignEdgeBlendGammaTextures() {
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    if (!theEdgeGammaTextureIDs) return;
    for (int e = 0; e < kEdgeBlendGammaCount; ++e) {
        uint32_t& id = theEdgeGammaTextureIDs[static_cast<size_t>(e)];
        if (id != 0 && glIsTexture(id) != GL_TRUE) id = 0;  // not deleted: the name is not ours here
    }
}

void SetUpEdgeBlendGammaTextures() {
    InitialiseGammaBlendArrays();
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    for (int e = 0; e < kEdgeBlendGammaCount; ++e) {
        if (theEdgeGammaTextureIDs[e] != 0) continue;
        ONE_GAMMA_SHADER* r = &edgeBlendGammaShaders[static_cast<size_t>(e)];
        PointsSetTest(r, 1);
        SplineCurve(r, 0);
        FillEdgeTexels(r, &edgeBlendGammaTextures[static_cast<size_t>(e) * kTexelBytes]);
    }
    InUploadContext([] {
        for (int e = 0; e < kEdgeBlendGammaCount; ++e) {
            if (theEdgeGammaTextureIDs[e] != 0) continue;
            GLuint name = 0;
            glGenTextures(1, &name);
            Upload1D(name, &edgeBlendGammaTextures[static_cast<size_t>(e) * kTexelBytes]);
            theEdgeGammaTextureIDs[e] = name;
        }
    });
}

void UpdateEdgeBlendGammaTextures() {
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    if (!edgeBlendGammaShaders) return;
    for (int e = 0; e < kEdgeBlendGammaCount; ++e) {
        if (theEdgeGammaTextureIDs[e] == 0) continue;
        ONE_GAMMA_SHADER* r = &edgeBlendGammaShaders[static_cast<size_t>(e)];
        uint8_t* texels = &edgeBlendGammaTextures[static_cast<size_t>(e) * kTexelBytes];
        SplineCurve(r, 0);
        FillEdgeTexels(r, texels);
        Upload1D(theEdgeGammaTextureIDs[e], texels);
    }
}

void SetUpdatedEdgeBlendedGammaTextures() { updatedEdgeBlendTextures.store(1); }

void CheckForUpdatedEdgeBlendGammaTextures() {
    if (updatedEdgeBlendTextures.exchange(0) != 0) UpdateEdgeBlendGammaTextures();
}

void SetGammaCurvePoint(ONE_GAMMA_SHADER* record, int curve, int point, float x, float y) {
    if (!record || curve < 0 || curve >= kGammaCurveCount || point < 0 || point >= kGammaCurvePoints) return;
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    record->points[curve][point].x = x;
    record->points[curve][point].y = y;
}

// ---- Preferences ----
int16_t ColourShaderPreferencesMessages(int16_t message) {
    switch (message) {
        case 1: {
            LoadPreferencesFile(kPrefsColourPresets);
            LoadPreferencesFile(kPrefsColourFX);
            InitialiseGammaBlendArrays();
            {
                std::lock_guard<std::recursive_mutex> lock(gGammaLock);
                // Every loaded record gets the points-set test here, not only those whose texture
                // is still to be made: a load after the textures exist (the engine made the edge
                // textures first) otherwise left a stored curve without "CFlag" looking empty, and
                // its first edit or save replaced it with the default curve.
                for (int n = 0; n < kGammaPresetCount; ++n) {
                    LoadRecord(&gammaShaders[n], "CC", n, true);
                    PointsSetTest(&gammaShaders[n], kGammaCurveCount);
                }
                for (int e = 0; e < kEdgeBlendGammaCount; ++e) {
                    ONE_GAMMA_SHADER* r = &edgeBlendGammaShaders[static_cast<size_t>(e)];
                    LoadRecord(r, "BC", e, false);
                    PointsSetTest(r, 1);
                }
                gPresetsLoaded = true;
            }
            // Textures made before the load are refilled from the loaded curves: presets now,
            // edges by the render task on its next frame.
            UpdatePresetGammaTextures();
            SetUpPresetGammaTextures();
            SetUpEdgeBlendGammaTextures();
            SetUpdatedEdgeBlendedGammaTextures();
            LoadProgrammableShaderPreferences();
            return 0;
        }
        case 2:
        case 5: {
            // Never replace the stored curves before they were read.
            if (!gPresetsLoaded) return 0;
            SaveProgrammableShaderPreferences();
            std::lock_guard<std::recursive_mutex> lock(gGammaLock);
            ClearPreferencesFile(kPrefsColourPresets);
            for (int n = 0; n < kGammaPresetCount; ++n) SaveRecord(&gammaShaders[n], "CC", n, true);
            for (int e = 0; e < kEdgeBlendGammaCount; ++e)
                SaveRecord(&edgeBlendGammaShaders[static_cast<size_t>(e)], "BC", e, false);
            return 0;
        }
        default:
            return 0;
    }
}

void PrepareGammaUploadContext() {
    platform::GlContext* engineUpload = GetTextureUploadContext();
    if (!engineUpload) return;
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    const platform::GlCurrentSaved current;
    MakeMainUploadContext(engineUpload);
    current.Restore();
}

void ReleaseGammaUploadContext() {
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    gMainUploadContext.reset();
    gMainUploadShares = nullptr;
    gStoppingUpload = GetTextureUploadContext();
}

void ForgetGammaTextures() {
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    gStoppingUpload = nullptr;
    std::memset(thePresetGammaTextureIDs, 0, sizeof thePresetGammaTextureIDs);
    if (theEdgeGammaTextureIDs) std::memset(theEdgeGammaTextureIDs.get(), 0, sizeof(uint32_t) * kEdgeBlendGammaCount);
    gMainUploadContext.reset();
    gMainUploadShares = nullptr;
}

void ResetGammaShaders() {
    std::lock_guard<std::recursive_mutex> lock(gGammaLock);
    for (auto& r : gammaShaders) {
        r.shaderType = r.sFlags = r.cFlags = 0;
        std::memset(r.points, 0, sizeof r.points);
        std::memset(r.tables, 0, sizeof r.tables);
        for (auto& b : r.programLoaded) b.store(0);
    }
    std::memset(thePresetGammaTextureIDs, 0, sizeof thePresetGammaTextureIDs);
    std::memset(presetGammaTextures, 0, sizeof presetGammaTextures);
    edgeBlendGammaShaders.reset();
    theEdgeGammaTextureIDs.reset();
    edgeBlendGammaTextures.reset();
    updatedEdgeBlendTextures.store(0);
    for (auto& e : gEditedColourFX) e.store(0);
    gPresetsLoaded = false;
    gMainUploadContext.reset();
    gMainUploadShares = nullptr;
}

}  // namespace orv
