// Programmable colour FX designs: colour FX ids 150..199 are 50 user designs, each a named chain
// of up to 10 sub-shader slots (RGBA mix, HSB mix, blurs, keys ...) with their parameters, 17
// design-wide parameters (texture zoom, shift, tile, roll, rotate, quantise, crop colour, FX mix,
// mix mode, composite mode, pixel zoom) and five tone curves. A design becomes one ARB fragment
// program per GL context (design_program.cpp), its parameters are loaded into that program's
// locals every frame (design_apply.cpp), designs live in the colour FX preference file (34) and
// travel as the design XML document (design_xml.cpp).
//
// Threads: the render task reads and refreshes the records while drawing; preference loads
// run on the main thread and document loads on the web server's task. Every reader and writer
// holds DesignLock() while it touches the table, so a frame never sees a design half replaced.
// Tone-curve textures are made only on the render task between frames (or, with no engine
// running, in the caller's current context).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/attrkeys.h"
#include "core/geometry.h"

namespace orv {

struct ONEGLMOVIE;

constexpr int kNumProgrammableShaders = 50;
constexpr int kFirstDesignColourFX = 150;
constexpr int kSubShaderSlots = 10;
constexpr int kSubShaderParams = 100;
constexpr int kLastSubShaderKey = 82;
constexpr int kGlobalShaderParams = 50;
constexpr int kDefinedGlobalParams = 17;
constexpr int32_t kFirstGlobalShaderKey = 5000;
constexpr int kDesignContexts = 5;
constexpr int kDesignCurves = 5;
constexpr int kDesignCurvePoints = 4;
constexpr int NUM_CURVE_INPUT_POINTS = 4;
constexpr int kDesignCurveTable = 256;
constexpr size_t kProgramTextLimit = 10000;  // the longest program text a design may have
constexpr size_t kProgramTextSize = 10003;

// A sub-shader kind's four-character code, first character most significant.
constexpr uint32_t SubShaderKind(const char (&c)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(c[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(c[3]));
}
// The owner "kind" of design-wide parameter definitions.
constexpr uint32_t kGlobalParamKind = 4;

// Design-wide parameter keys.
enum : int32_t {
    kGlobalXZoom = 5000, kGlobalYZoom, kGlobalXShift, kGlobalYShift, kGlobalXQuantise, kGlobalYQuantise,
    kGlobalCropColour, kGlobalComposite, kGlobalFXMix, kGlobalPixelZoom, kGlobalXTile, kGlobalYTile, kGlobalXRoll,
    kGlobalYRoll, kGlobalMixMode, kGlobalRotate, kGlobalRotateSwirl
};

// Curve flags.
constexpr uint32_t kCurvePointsHoldData = 0x01;
constexpr uint32_t kCurvePerChannel = 0x02;

struct ONE_MAPPED_SHADER_PARAM {
    int32_t key = 0;
    uint32_t enableFlags = 0;  // bit 0: switched on (switchable parameters only)
    float value = 0;
    int32_t controllerValue = 0;
    uint32_t paramFlags = 0;  // kept and exchanged, never interpreted
    int32_t mapTarget = 0;    // 0: not mapped; else a map id of the map-target table
};

struct SUBSHADER_BLOCK_DEF;

constexpr uint32_t kSlotSuppressed = 0x01;  // repeats a once-per-design kind: skipped

struct ONE_SUBSHADER_SLOT {
    uint32_t kind = 0;  // 0: empty
    std::array<ONE_MAPPED_SHADER_PARAM, kSubShaderParams> params{};
    const SUBSHADER_BLOCK_DEF* blockDef = nullptr;
    int32_t firstLocal = 0;
    int32_t firstTexture = 0;
    uint32_t flags = 0;
};

struct PROGRAMMABLE_SHADER_INFO {
    std::array<char, 257> name{};
    std::array<uint8_t, kDesignContexts> programBuilt{};
    std::array<char, kProgramTextSize> programText{};
    std::array<ONE_SUBSHADER_SLOT, kSubShaderSlots> subShaders{};
    std::array<ONE_MAPPED_SHADER_PARAM, kGlobalShaderParams> globalParams{};
    uint32_t curveFlags = 0;
    SPLINE_POINT curvePoints[kDesignCurves][kDesignCurvePoints] = {};
    float curveTables[kDesignCurves][kDesignCurveTable] = {};
    uint8_t curveTexels[kDesignCurveTable * 4] = {};  // alpha, red, green, blue per texel
    uint32_t curveTextureID = 0;
};

// ---- The table of designs ----
// Held by everything that reads or writes the designs (recursive: helpers take it again).
std::recursive_mutex& DesignLock();
// Design 0..49; callers pass 0..49 (null outside).
PROGRAMMABLE_SHADER_INFO* GetProgrammableShaderInfo(int index);
// The record of a key: slot parameter `key` below 5000, global parameter key - 5000 from 5000
// (the slot is then ignored). Null for keys or slots out of range.
ONE_MAPPED_SHADER_PARAM* GetMappedShaderParam(PROGRAMMABLE_SHADER_INFO* design, int slot, int32_t key);
// Clears the program-built flags of every design (all contexts, or one slot's context).
void ForgetDesignPrograms(int slot = -1);
// Every design back to zero, texture names forgotten (tests building their world anew).
void ResetProgrammableShaders();

// ---- Parameter definitions and key tables ----
struct SUBSHADER_PARAM_DEF {
    uint32_t kind;
    int32_t key;
    uint32_t showFlags;  // bit 0 design-wide section, bit 1 slot, bit 2 switchable
    int32_t valueKind;   // 8 menu, 16 slider, 32 colour
    const char* label;
    const char* xmlName;
    int32_t editType;
    int32_t reserved[2];
    float sliderMin, sliderMax;
    uint32_t scale;
    float defaultValue;
    int32_t defaultInt;
    AttributeKeysAccessor menuKeys;
};
constexpr uint32_t kParamSwitchable = 0x04;
constexpr int32_t kValueKindMenu = 8, kValueKindSlider = 16, kValueKindColour = 32;
constexpr int kNumSubShaderParamDefs = 90;

const SUBSHADER_PARAM_DEF* GetSubShaderParamDefs();  // the 90 rows
const SUBSHADER_PARAM_DEF* GetProgrammableShaderSubParamEditParam(int32_t key);
bool FindParameterIndexForSubShaderParameterXMLName(uint32_t kind, const char* xmlName, int32_t* key);
// The slider's range in controller units (0..255 when the range is 0..0).
void GetSubShaderParamControllerRange(const SUBSHADER_PARAM_DEF* def, int32_t* low, int32_t* high);
// Defaults of one parameter record; key is the slot key, or the global key less 5000 when global.
void ShaderParamSetDefaultControllerValues(ONE_MAPPED_SHADER_PARAM* param, bool global, int32_t key);

const PREFS_ATTRIBUTE_KEY_VALUE* GetCustomColourAtrributeKeys(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetOrvaneParameterMapKeys(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetGlobalShaderParameterAtrributeKeysAutoInit(unsigned long flags, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetChannelSwapAtrributeKeys(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetFXMixOutputModeAttributeKeys(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetGLCompositeModesKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetPixelzoomModesKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLuminanceClipKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetABLuminanceCompositeModesKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetFrameBlendBlendModesKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetFrameBlendFadeModesKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetMaskInvertModesKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetCurvePointKeysAutoInit(unsigned long selector, unsigned long* count);
// Menus built at run time: design names (selector bit 1 rebuilds the texts), layers with the
// current layer first, and source layers.
const PREFS_ATTRIBUTE_KEY_VALUE* GetFXNameKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSourceLayerKeysAutoInit(unsigned long selector, unsigned long* count);

// Colour conversions between 0xRRGGBBAA and 16-bit channels.
struct RGB16 {
    uint16_t red = 0, green = 0, blue = 0;
};
void GLUIntColourToRGB(uint32_t colour, RGB16* rgb);
uint32_t RGBColorToGLUInt(const RGB16& rgb);

// ---- Catalogue callbacks of rows 150..199 ----
void GetFXDesignerPluginExtendedParameterNameLabels(int16_t selector, ONEGLMOVIE* layer, char* text, long extra);
int WriteFXDesignerHTML(unsigned long message, std::FILE* file, unsigned long extra);

// ---- Mapping and tone curves ----
bool GetShaderParameterMappedValue(ONEGLMOVIE* layer, PROGRAMMABLE_SHADER_INFO* design, int slot, int32_t key,
                                   float* value);
void UpdateAllLiveShaderMappedSubShaderParameters(long selector, ONEGLMOVIE* layer, int designIndex);
SPLINE_POINT GetDefaultInputPoint(int which);
bool IsDefaultDesignCurve(const SPLINE_POINT* points);
bool DesignHasNonDefaultCurve(const PROGRAMMABLE_SHADER_INFO* design);
void SetDefaultDesignCurve(SPLINE_POINT* points);
// Samples a design's five curves into their tables.
void SampleDesignCurves(PROGRAMMABLE_SHADER_INFO* design);
// Rebuilds the curve tables, texels and textures of all designs: now, in the caller's current
// context, when no engine runs; otherwise on the render task before its next frame.
void SetUpCustomShaderGammaTextures(long ignored = 0);
// The render task's step: swaps in a design document handed over and rebuilds the tone
// textures when asked.
void CheckForUpdatedProgrammableShaders();
// Forgets the designs' texture names and the noise texture (the engine made new contexts).
void ForgetDesignTextures();
// Builds every design's tone table, texels and texture in the current context now.
void BuildDesignToneTexturesNow();

// ---- Preference file 34 ----
void SaveProgrammableShaderPreferences();
void LoadProgrammableShaderPreferences();

// ---- Program generation ----
void SetupShaderDisplayMasterEnables(PROGRAMMABLE_SHADER_INFO* design);
// Writes the design's program into text (kProgramTextSize bytes). False, with text empty and
// one log line, when the program would be longer than kProgramTextLimit.
bool GenerateShaderString(PROGRAMMABLE_SHADER_INFO* design, char* text);
struct SUBST_TOKEN {
    const char* token;
    int32_t number;
};
// Replaces every occurrence of each token by its number padded with blanks to the token's length.
void SubstituteStrings(const SUBST_TOKEN* tokens, int count, char* text);
// A local the loaded program reads in place of a run of colour scalings: loaded each frame with
// the product of the run's own locals, which stay loaded as they are.
struct DESIGN_LOCAL_FOLD {
    int32_t local;
    std::vector<int32_t> factors;
};
// The first local the folds take: past every local the 10 slots can have.
constexpr int32_t kFirstFoldLocal = 11 + 6 * kSubShaderSlots;
// The text a design's program object is loaded with: the generated text less the steps that change
// no pixel. A run of slots each scaling the whole colour by a local of its own becomes one scaling
// by a fold local (added to *folds), and the final mix with the untouched texel goes when "FXmix"
// is switched off (its value is then always 1).
std::string TightenDesignProgram(const PROGRAMMABLE_SHADER_INFO* design, const char* text,
                                 std::vector<DESIGN_LOCAL_FOLD>* folds);
// Generation on demand for context 0..4 and design 0..49: sets *text to the new program text when
// the design's flag for that context was clear (and sets the flag); otherwise leaves *text.
void GetShaderStringAndTypeForProgrammableColourFX(int context, int designIndex, const char** text);

// ---- Applying a design ----
void DoProgrammable_ShaderColourFX(short output, ONEGLMOVIE* layer, long colourFXid, short catalogueIndex);
uint32_t GetNoiseTableProgrammableFXTextureID(long ignored = 0);
void SetUpProgrammableFXNoiseTableMovieTextures();
void ForgetNoiseTableProgrammableFXTexture();
// The locals and texture units a sub-shader kind takes each frame.
void GetSubShaderKindCounts(uint32_t kind, int* locals, int* textures);
// Gives the active slots their first local (from 11) and first texture unit (from 1) in slot
// order, as each frame's application does.
void AssignSubShaderResources(PROGRAMMABLE_SHADER_INFO* design);

// ---- Design document ----
void WriteProgrammableShaderToFileStream(std::FILE* stream);
void WriteColourFXPrefsToFileStream(std::FILE* stream);
bool SaveProgrammableShaderAsXML();
void LoadProgrammableShaderAsXML(long ignored = 0);
// Loads designs from a document text (the reader rules); false when it is not a well-formed
// document with the root "prefs" (nothing changes then).
bool LoadProgrammableShaderXMLText(const char* text, size_t length);
// The web form "visfxPrefsUpdate": stores the body as the update file and loads it. Answers
// whether the file was written and loaded (the reply says so).
bool ProcessVisFXPrefsPostInput(const char* formPath, std::FILE* stream, long length, const char* body);
bool GetSetParamFromXMLValue(int direction, int32_t valueKind, char* text, int32_t* controllerValue, float* value);

}  // namespace orv
