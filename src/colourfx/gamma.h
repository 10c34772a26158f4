// Tone curves of the user colour presets and of the mixes' edge blends. Each curve is four
// control points splined into 256 values and baked into a 256-texel 1D texture: a preset's
// texture carries its red, green and blue curves (or the master curve in all three), an edge's
// texture carries its curve as opacity over black. The curves are kept in the colour presets
// preference file (32) under "CC/..." (presets) and "BC/..." (edges).
//
// Threads: loading, saving and preset edits run on the main thread; preset textures are rebuilt
// there at once, in a context that shares the engine's objects. Edge textures are rebuilt by the
// render task between frames when asked (SetUpdatedEdgeBlendedGammaTextures). The records are
// guarded so a rebuild never reads points half written.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/geometry.h"

namespace orv {

constexpr int kGammaPresetCount = 50;       // colour FX ids 200..249 (200..239 have catalogue rows)
constexpr int kEdgeBlendGammaCount = 128;   // 32 mixes x 4 edges (left, right, top, bottom)
constexpr int kGammaCurveCount = 5;         // master, red, green, blue, alpha
constexpr int kGammaCurvePoints = 4;
constexpr int kGammaTableSize = 256;
constexpr int kGammaProgramSlots = 5;
constexpr int32_t kFirstGammaPresetColourFX = 200;

constexpr int32_t FourCharCode(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(d)));
}
// Shader types of a preset (which custom program it uses).
constexpr int32_t kGammaShaderTypeRGB = 0;
constexpr int32_t kGammaShaderTypeHSC = FourCharCode('C', 'H', 's', 'C');
constexpr int32_t kGammaShaderTypeAlphaTest = FourCharCode('A', 'T', 's', 't');

// C flags.
constexpr int32_t kGammaPointsSet = 0x01;     // the record holds curve points
constexpr int32_t kGammaSeparateRGB = 0x02;   // red, green and blue curves (else the master serves all)

struct ONE_GAMMA_SHADER {
    int32_t shaderType = 0;
    int32_t sFlags = 0;
    int32_t cFlags = 0;
    SPLINE_POINT points[kGammaCurveCount][kGammaCurvePoints] = {};
    float tables[kGammaCurveCount][kGammaTableSize] = {};
    // One per program slot: this preset's custom program was loaded into that slot's program
    // object. Set by the drawing, cleared when the shader type changes.
    std::array<std::atomic<uint8_t>, kGammaProgramSlots> programLoaded{};
};

// The identity curve every record starts with: (0, 0), (50, 50), (200, 200), (255, 255).
extern const SPLINE_POINT kDefaultGammaPoints[kGammaCurvePoints];
bool IsDefaultCurveInputPoints(const SPLINE_POINT* points);

// ---- Presets ----
ONE_GAMMA_SHADER* GetGammaShaderInfo(unsigned index);  // null for 50 or more
int GetMaxGammaShaders();                                // 50
// The texture of a preset (0 before set-up or out of range).
uint32_t GetPresetGammaTextureID(int preset);
// The preset that an output's gamma editor shows: the record of the output's edited colour FX
// (id - 200), the id written to *id when not null. Null when the edited id names no preset.
ONE_GAMMA_SHADER* GetCurrentGammaShaderEdit(int16_t output, long* id);
// The colour FX an output's editor was opened for (0: none).
void SetOutputEditedColourFX(int16_t output, int32_t id);
int32_t GetOutputEditedColourFX(int16_t output);
// Makes the textures of presets that have none; rebuilds every preset's texture.
void SetUpPresetGammaTextures();
void UpdatePresetGammaTextures();

// ---- Edge blends ----
// Allocates the 128 edge records with their texture names and texels (once).
void InitialiseGammaBlendArrays();
// The record of a mix's edge (giving it the default curve first when it has none); null when
// mix or edge is out of range.
ONE_GAMMA_SHADER* GetCurrentEdgeBlendGammaShaderEdit(int16_t mix, int16_t edge);
uint32_t GetEdgeBlendGammaTextureID(int16_t mix, int16_t edge);
void SetUpEdgeBlendGammaTextures();
// Forgets (without deleting) the edge texture names the current context's share group does not
// know: names made in another context before the engine had its contexts.
void ForgetForeignEdgeBlendGammaTextures();
// Re-splines and re-uploads every edge texture in the current context.
void UpdateEdgeBlendGammaTextures();
// Asks the render task to rebuild the edge textures before its next frame's drawing.
void SetUpdatedEdgeBlendedGammaTextures();
// The render task's per-frame step: rebuilds the edge textures when asked.
void CheckForUpdatedEdgeBlendGammaTextures();

// Changes one point of a curve (preset or edge record) under the records' guard, so a rebuild
// running on another thread never splines a point half written.
void SetGammaCurvePoint(ONE_GAMMA_SHADER* record, int curve, int point, float x, float y);

// Preference messages: 1 loads the curves and makes the textures; 2 and 5 save them; others do
// nothing. Always 0.
int16_t ColourShaderPreferencesMessages(int16_t message);

// Destroys the main thread's context for rebuilding textures (it shares the engine's upload
// context): the engine calls it as it stops, before its own contexts go.
// Makes the context in which other threads rebuild the colour presets' textures, at the engine's
// start while its upload context is current on this thread (the context it had stays current).
void PrepareGammaUploadContext();
void ReleaseGammaUploadContext();

// The engine made new contexts: the curves' textures and the main thread's context went with the
// old ones. The records stay; the next load makes the textures anew.
void ForgetGammaTextures();

// Forgets every record, texture name and the loaded state (tests building their world anew;
// textures are not deleted: their context may be gone).
void ResetGammaShaders();

}  // namespace orv
