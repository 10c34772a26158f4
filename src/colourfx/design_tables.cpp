// The fixed vocabulary of the programmable colour FX designs: parameter definitions, the
// sub-shader kinds, the layer parameters a design parameter can follow, the design-wide names,
// the small menus the designs' parameters use, and the menus built at run time.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "colourfx/designs.h"
#include "engine/media_server_device.h"

namespace orv {
namespace {

// Takes exactly a four-character literal: the parameter type is an array of five chars, the fifth
// being the terminator, so a shorter or longer literal does not compile.
constexpr uint32_t K(const char (&c)[5]) { return SubShaderKind(c); }
// Spells the same code from separate characters by rebuilding the terminated five-char array and
// passing it through SubShaderKind too. Both spellings therefore agree:
// FourCharCode('d','R','G','B') in the parameter table equals K("dRGB") in the sub-shader menu,
// which is what ties a menu choice to its parameters.
constexpr uint32_t FourCharCode(char a, char b, char c, char d) {
    const char s[5] = {a, b, c, d, 0};
    return SubShaderKind(s);
}

// Rows are filled by position, so the column order must follow the struct. Keys are unique over
// the whole table, because GetProgrammableShaderSubParamEditParam searches by key alone. XML names
// need only be unique within one kind: "red" occurs under rdAL, dRGB, Satr, qClr and gCol. The
// rows of kind 4 use the separate key run 5000 to 5016; they are not in key order, but the run has
// no gap, and GetGlobalShaderParameterAtrributeKeysAutoInit relies on finding its keys here.
// Colour rows have zero slider limits and zero scale, and keep their default in the integer
// column.
const SUBSHADER_PARAM_DEF subShaderParams[kNumSubShaderParamDefs] = {
    {4, 5000, 7, 16, "x zoom", "xzoom", 2, {0, 0}, -2.0f, 2.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5001, 7, 16, "y zoom", "yzoom", 2, {0, 0}, -2.0f, 2.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5002, 7, 16, "x shift", "xshift", 2, {0, 0}, -1000.0f, 1000.0f, 1u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5003, 7, 16, "y shift", "yshift", 2, {0, 0}, -1000.0f, 1000.0f, 1u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5010, 7, 16, "x tile", "xtile", 2, {0, 0}, 0.1f, 40.0f, 500u, 1.0f, static_cast<int32_t>(0), nullptr},
    {4, 5011, 7, 16, "y tile", "ytile", 2, {0, 0}, 0.1f, 40.0f, 500u, 1.0f, static_cast<int32_t>(0), nullptr},
    {4, 5012, 7, 16, "x roll", "xroll", 2, {0, 0}, 0.1f, 10.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5013, 7, 16, "y roll", "yroll", 2, {0, 0}, 0.1f, 10.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5015, 7, 16, "rotate", "rotate", 2, {0, 0}, 0.0f, 10.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5016, 7, 16, "rotate swirl", "rotate swirl", 2, {0, 0}, 0.0f, 50.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5004, 7, 16, "x quantise", "xquantise", 2, {0, 0}, 0.1f, 40.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5005, 7, 16, "y quantise", "yquantise", 2, {0, 0}, 0.1f, 40.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {4, 5006, 5, 32, "crop colour", "cropcolour", 6, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0xFFFFFFFF), nullptr},
    {4, 5008, 5, 16, "FXmix", "fxmix", 2, {0, 0}, 0.0f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {4, 5014, 5, 8, "Mix Mode", "mixmode", 8, {0, 0}, 0.0f, 15.0f, 1u, 0.0f, static_cast<int32_t>(0), GetFXMixOutputModeAttributeKeys},
    {4, 5007, 5, 8, "composite", "compositemode", 8, {0, 0}, 0.0f, 15.0f, 1u, 0.0f, static_cast<int32_t>(0), GetGLCompositeModesKeysAutoInit},
    {4, 5009, 5, 8, "pixelzoom", "pixelzoom", 8, {0, 0}, 0.0f, 1.0f, 1u, 0.0f, static_cast<int32_t>(0), GetPixelzoomModesKeysAutoInit},
    {FourCharCode('r','d','A','L'), 4, 2, 8, "red", "red", 3, {0, 0}, 0.0f, 15.0f, 1u, 0.0f, static_cast<int32_t>(0), GetChannelSwapAtrributeKeys},
    {FourCharCode('r','d','A','L'), 5, 2, 8, "green", "green", 3, {0, 0}, 0.0f, 15.0f, 1u, 0.0f, static_cast<int32_t>(0), GetChannelSwapAtrributeKeys},
    {FourCharCode('r','d','A','L'), 6, 2, 8, "blue", "blue", 3, {0, 0}, 0.0f, 15.0f, 1u, 0.0f, static_cast<int32_t>(0), GetChannelSwapAtrributeKeys},
    {FourCharCode('r','d','A','L'), 7, 2, 8, "alpha", "alpha", 3, {0, 0}, 0.0f, 15.0f, 1u, 0.0f, static_cast<int32_t>(0), GetChannelSwapAtrributeKeys},
    {FourCharCode('c','b','A','L'), 8, 2, 16, "Colour temp", "colourtemp", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('n','o','s','1'), 17, 2, 16, "modulate", "modulate", 1, {0, 0}, 0.0f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('n','o','s','1'), 18, 2, 16, "Mix", "mix", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('n','o','s','1'), 19, 2, 16, "threshold", "threshold", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('d','R','G','B'), 0, 2, 16, "red", "red", 1, {0, 0}, 0.0f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('d','R','G','B'), 1, 2, 16, "green", "green", 1, {0, 0}, 0.0f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('d','R','G','B'), 2, 2, 16, "blue", "blue", 1, {0, 0}, 0.0f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('d','R','G','B'), 3, 2, 16, "alpha", "alpha", 1, {0, 0}, 0.0f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('S','a','t','r'), 37, 2, 16, "red %", "red", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('S','a','t','r'), 38, 2, 16, "green %", "green", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('S','a','t','r'), 39, 2, 16, "blue %", "blue", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','r','V','G'), 12, 2, 16, "x size", "xsize", 1, {0, 0}, 0.0f, 8.0f, 200u, 3.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','r','V','G'), 13, 2, 16, "y size", "ysize", 1, {0, 0}, 0.0f, 8.0f, 200u, 3.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','r','V','G'), 14, 2, 16, "x pos", "xpos", 1, {0, 0}, -3.0f, 3.0f, 200u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','r','V','G'), 15, 2, 16, "y pos", "ypos", 1, {0, 0}, -3.0f, 3.0f, 200u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('H','S','B','r'), 9, 6, 16, "Hue", "hue", 2, {0, 0}, 0.0f, 1.0f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('H','S','B','r'), 10, 6, 16, "Saturation", "saturation", 2, {0, 0}, 0.0f, 4.0f, 100u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('H','S','B','r'), 16, 6, 16, "contrast", "contrast", 2, {0, 0}, 0.0f, 2.0f, 100u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('H','S','B','r'), 11, 6, 16, "brightness", "brightness", 2, {0, 0}, -1.0f, 1.0f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('q','C','l','r'), 20, 2, 16, "red", "red", 1, {0, 0}, 1.0f, 255.0f, 1u, 8.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('q','C','l','r'), 21, 2, 16, "green", "green", 1, {0, 0}, 1.0f, 255.0f, 1u, 8.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('q','C','l','r'), 22, 2, 16, "blue", "blue", 1, {0, 0}, 1.0f, 255.0f, 1u, 8.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','C','o','l'), 24, 2, 16, "red", "red", 1, {0, 0}, 0.0f, 6.0f, 100u, 3.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','C','o','l'), 25, 2, 16, "green", "green", 1, {0, 0}, 0.0f, 6.0f, 100u, 3.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','C','o','l'), 26, 2, 16, "blue", "blue", 1, {0, 0}, 0.0f, 6.0f, 100u, 3.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','r','A','D'), 27, 2, 32, "top", "top", 5, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0x000000FF), nullptr},
    {FourCharCode('g','r','A','D'), 29, 2, 32, "bottom", "bottom", 5, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0xFFFFFFFF), nullptr},
    {FourCharCode('g','r','A','D'), 31, 2, 16, "angle", "angle", 1, {0, 0}, -3.1415925f, 3.1415925f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('g','r','A','D'), 70, 2, 16, "hardness", "hardness", 1, {0, 0}, -5.0f, 5.0f, 200u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('d','u','o','T'), 35, 2, 32, "colour A", "colourA", 5, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0x000000FF), nullptr},
    {FourCharCode('d','u','o','T'), 36, 2, 32, "colour B", "colourB", 5, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0xFFFFFFFF), nullptr},
    {FourCharCode('t','k','C','A'), 66, 2, 32, "colour R", "colourR", 5, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0xFFFFFFFF), nullptr},
    {FourCharCode('t','k','C','A'), 67, 2, 32, "colour G", "colourG", 5, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0x000000FF), nullptr},
    {FourCharCode('t','k','C','A'), 68, 2, 32, "colour B", "colourB", 5, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0x000000FF), nullptr},
    {FourCharCode('t','r','A','N'), 40, 2, 32, "key colour", "keycolour", 5, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0x000000FF), nullptr},
    {FourCharCode('t','r','A','N'), 41, 2, 16, "gain", "gain", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('t','r','A','N'), 42, 2, 16, "hardness", "hardness", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('t','r','A','N'), 65, 2, 16, "alpha gain", "alpha gain", 1, {0, 0}, 0.0f, 50.0f, 200u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('t','r','A','N'), 43, 2, 8, "invert", "invert", 7, {0, 0}, 0.0f, 1.0f, 1u, 0.0f, static_cast<int32_t>(0), GetMaskInvertModesKeysAutoInit},
    {FourCharCode('t','r','A','N'), 44, 6, 32, "mask colour", "maskcolour", 6, {0, 0}, 0.0f, 0.0f, 0u, 0.0f, static_cast<int32_t>(0xFFFFFFFF), nullptr},
    {FourCharCode('k','y','A','B'), 45, 2, 8, "layer B", "layerB", 7, {0, 0}, 0.0f, 32.0f, 1u, 0.0f, static_cast<int32_t>(0), GetLayerKeysAutoInit},
    {FourCharCode('k','y','A','B'), 46, 2, 8, "layer C", "layerC", 7, {0, 0}, 0.0f, 32.0f, 1u, 0.0f, static_cast<int32_t>(0), GetLayerKeysAutoInit},
    {FourCharCode('k','y','A','B'), 48, 2, 16, "threshold", "threshold", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('k','y','A','B'), 49, 2, 16, "softness", "softness", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.5f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('k','y','A','B'), 50, 2, 16, "mix", "mix", 1, {0, 0}, 0.0f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('k','y','L','M'), 51, 2, 8, "layer B", "layerB", 7, {0, 0}, 0.0f, 32.0f, 1u, 0.0f, static_cast<int32_t>(0), GetLayerKeysAutoInit},
    {FourCharCode('k','y','L','M'), 52, 2, 8, "mode", "mode", 7, {0, 0}, 0.0f, 32.0f, 1u, 0.0f, static_cast<int32_t>(0), GetABLuminanceCompositeModesKeysAutoInit},
    {FourCharCode('k','y','L','M'), 55, 2, 8, "clip", "clip", 7, {0, 0}, 0.0f, 32.0f, 1u, 0.0f, static_cast<int32_t>(0), GetLuminanceClipKeysAutoInit},
    {FourCharCode('k','y','L','M'), 71, 2, 16, "stencil gain", "stencil gain", 1, {0, 0}, 0.0f, 4.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('k','y','L','M'), 56, 2, 16, "mix", "mix", 1, {0, 0}, 0.0f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('A','S','c','A'), 57, 2, 8, "layer B", "layerB", 7, {0, 0}, 0.0f, 32.0f, 1u, 0.0f, static_cast<int32_t>(0), GetLayerKeysAutoInit},
    {FourCharCode('A','S','c','A'), 60, 2, 16, "B cellwidth", "Bcellwidth", 1, {0, 0}, 10.0f, 200.0f, 1u, 50.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('A','S','c','A'), 61, 2, 16, "B cellheight", "Bcellheight", 1, {0, 0}, 10.0f, 200.0f, 1u, 50.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('A','S','c','A'), 58, 2, 16, "x res", "xres", 1, {0, 0}, 10.0f, 200.0f, 1u, 50.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('A','S','c','A'), 59, 2, 16, "y res", "yres", 1, {0, 0}, 10.0f, 200.0f, 1u, 50.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('f','r','B','L'), 63, 2, 8, "blend mode", "blendmode", 7, {0, 0}, 0.0f, 32.0f, 1u, 0.0f, static_cast<int32_t>(0), GetFrameBlendBlendModesKeysAutoInit},
    {FourCharCode('f','r','B','L'), 64, 2, 8, "auto fade mode", "autofademode", 7, {0, 0}, 0.0f, 32.0f, 1u, 0.0f, static_cast<int32_t>(0), GetFrameBlendFadeModesKeysAutoInit},
    {FourCharCode('f','r','B','L'), 62, 2, 16, "blend %", "blend%", 1, {0, 0}, 0.0f, 1.0f, 100u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','U','R'), 72, 2, 16, "x size", "x size", 1, {0, 0}, 0.0f, 1.0f, 200u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','U','R'), 73, 2, 16, "y size", "y size", 1, {0, 0}, 0.0f, 1.0f, 200u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','2'), 74, 2, 16, "x dist", "x dist", 1, {0, 0}, -1.0f, 1.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','2'), 75, 2, 16, "y dist", "y dist", 1, {0, 0}, -1.0f, 1.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','2'), 76, 2, 16, "hardness", "hardness", 1, {0, 0}, 0.1f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','3'), 77, 2, 16, "x dist", "x dist", 1, {0, 0}, -1.0f, 1.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','3'), 78, 2, 16, "y dist", "y dist", 1, {0, 0}, -1.0f, 1.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','3'), 79, 2, 16, "hardness", "hardness", 1, {0, 0}, 0.1f, 1.0f, 100u, 1.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','3'), 80, 2, 16, "x cent", "x cent", 1, {0, 0}, -1.0f, 1.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','3'), 81, 2, 16, "y cent", "y cent", 1, {0, 0}, -1.0f, 1.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
    {FourCharCode('b','l','r','3'), 82, 2, 16, "size", "size", 1, {0, 0}, -3.0f, 3.0f, 500u, 0.0f, static_cast<int32_t>(0), nullptr},
};

// Builds one menu row. Only the first extra slot is set here, so a menu that needs more, such as
// the composite modes, writes extra[1] and extra[2] afterwards. The texts handed in are string
// literals or static buffers, which last as long as the static tables that hold the rows.
PREFS_ATTRIBUTE_KEY_VALUE Row(const char* key, const char* menu, int32_t value, uint32_t flags = 0, int32_t extra = 0,
                              const char* second = nullptr) {
    PREFS_ATTRIBUTE_KEY_VALUE r;
    r.keyText = key;
    r.menuText = menu;
    r.value = value;
    r.flags = flags;
    r.extra[0] = extra;
    r.secondText = second;
    return r;
}

// Common ending of the fixed menus: reports the full array size and hands out the array itself.
// The array must be static, since the caller keeps a pointer into it. A menu that shows fewer rows
// than it holds cannot use this and sets its own count, as the layer menus do.
template <size_t N>
const PREFS_ATTRIBUTE_KEY_VALUE* Answer(const std::array<PREFS_ATTRIBUTE_KEY_VALUE, N>& rows, unsigned long* count) {
    // A caller that wants only the rows may pass null for the count.
    if (count) *count = N;
    return rows.data();
}

// Final instruction of every mix mode, joined to the text before it by literal concatenation. LRP
// weights its second operand by the first and its third by the remainder, so a mix of 0.25 gives
// 0.25 of output plus 0.75 of the input texture; 0 gives the input back unchanged and 1 the full
// effect. The name in the brackets is part of the string, so the C++ preprocessor does not replace
// it.
#define ORV_MIXEND "LRP\toutput, program.local[ kLOCAL_PARAMETER_TEXT0_MIXES_MISC ].x, output, texture0_RECT_input;\n"

}  // namespace

// Hands out the start of the table without a length; callers must stop at kNumSubShaderParamDefs.
const SUBSHADER_PARAM_DEF* GetSubShaderParamDefs() { return subShaderParams; }

// Linear search by key, without regard to kind, which works because no two rows share a key. The
// numbering has holes, 23 for example, and such a key yields null, so callers must check unless
// they know the row exists.
const SUBSHADER_PARAM_DEF* GetProgrammableShaderSubParamEditParam(int32_t key) {
    for (const SUBSHADER_PARAM_DEF& d : subShaderParams)
        if (d.key == key) return &d;
    return nullptr;
}

// Turns a parameter's saved name back into its key. The kind is needed because names repeat
// between sub-shaders: "mix" is key 18 under nos1, 50 under kyAB and 56 under kyLM. The result has
// to be judged by the return value and not by the key, since 0 is a real key (red of dRGB) and the
// output is left untouched when nothing matches.
bool FindParameterIndexForSubShaderParameterXMLName(uint32_t kind, const char* xmlName, int32_t* key) {
    if (!xmlName) return false;
    for (const SUBSHADER_PARAM_DEF& d : subShaderParams) {
        if (d.kind != kind) continue;
        const char* a = d.xmlName;
        const char* b = xmlName;
        // Compares without regard to case, so "XZoom" finds "xzoom", but blanks count:
        // "rotateswirl" does not find "rotate swirl". The casts to unsigned char are required
        // because tolower is undefined for negative values other than EOF, which a plain char
        // above 127 can become.
        while (*a && *b && std::tolower(static_cast<unsigned char>(*a)) == std::tolower(static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        // Both strings must have ended. Testing one alone would accept a prefix, so "blend" would
        // match "blend%".
        if (*a == 0 && *b == 0) {
            if (key) *key = d.key;
            return true;
        }
    }
    return false;
}

// Gives the whole-number range a controller runs over, as the slider limits multiplied by the
// row's scale. The x zoom row, -2 to 2 with scale 500, gives -1000 to 1000. Either output may be
// null, and a null definition leaves both outputs as they were.
void GetSubShaderParamControllerRange(const SUBSHADER_PARAM_DEF* def, int32_t* low, int32_t* high) {
    if (!def) return;
    // Rows without slider limits, which are the colour rows, get a byte range of 0 to 255. Without
    // this case the multiplication would give them the empty range 0 to 0.
    if (def->sliderMin == 0 && def->sliderMax == 0) {
        if (low) *low = 0;
        if (high) *high = 255;
        return;
    }
    // The cast cuts towards zero, so a fractional limit shrinks the range on both sides: the grad
    // angle, ±3.1415925 with scale 100, becomes -314 to 314.
    if (low) *low = static_cast<int32_t>(static_cast<float>(def->scale) * def->sliderMin);
    if (high) *high = static_cast<int32_t>(static_cast<float>(def->scale) * def->sliderMax);
}

// Puts a mapped parameter back to its table default. For a global parameter the key is an offset
// from kFirstGlobalShaderKey, not the table key itself, so passing the full key together with
// global set would look up the wrong number. An unknown key or a null parameter changes nothing.
void ShaderParamSetDefaultControllerValues(ONE_MAPPED_SHADER_PARAM* param, bool global, int32_t key) {
    if (!param) return;
    const SUBSHADER_PARAM_DEF* d = GetProgrammableShaderSubParamEditParam(global ? key + kFirstGlobalShaderKey : key);
    if (!d) return;
    // A slider holds its setting twice, as the float value and as the scaled whole number for the
    // controller, and both must be set together to agree.
    if (d->valueKind == kValueKindSlider) {
        param->value = d->defaultValue;
        // Uses the same scaling as GetSubShaderParamControllerRange, so the default falls on the
        // controller's own scale: 3.5 with scale 200 becomes 700. With a scale of zero the
        // controller value is left as it was.
        if (d->scale != 0) param->controllerValue = static_cast<int32_t>(d->defaultValue * static_cast<float>(d->scale));
    } else {
        // Other kinds keep their setting only as an integer, either a menu value or a packed
        // colour, and the float value is not touched. A default of 0x000000FF is black in the
        // packing that GLUIntColourToRGB reads.
        param->controllerValue = d->defaultInt;
    }
}

// Menu of sub-shaders. The value of each row after the first is the kind code, the same number
// that FindParameterIndexForSubShaderParameterXMLName compares with the table's kind column. Three
// of the kinds, rgbG, iRGB and edGE, have no rows in subShaderParams, so a name lookup under them
// fails.
const PREFS_ATTRIBUTE_KEY_VALUE* GetCustomColourAtrributeKeys(unsigned long, unsigned long* count) {
    // The size is written by hand and must follow the number of rows: too many rows do not
    // compile, while too few compile and leave blank rows at the end that Answer still counts.
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 24> rows = {
        Row("none", "Nothing", 0, kAttrKeyDefault),
        Row("rgbamix", "RGBA Mix", static_cast<int32_t>(K("dRGB"))),
        Row("hsbmix", "HSB Mix", static_cast<int32_t>(K("HSBr"))),
        Row("transparency", "transparency", static_cast<int32_t>(K("trAN"))),
        Row("rgbcurves", "RGB curves", static_cast<int32_t>(K("rgbG")), 0, 1),
        Row("channelswap", "channel swap", static_cast<int32_t>(K("rdAL"))),
        Row("rgbainvert", "RGBA inverse", static_cast<int32_t>(K("iRGB"))),
        Row("blackwhite", "black white", static_cast<int32_t>(K("Satr"))),
        Row("grad", "grad", static_cast<int32_t>(K("grAD"))),
        Row("vignette", "vignette", static_cast<int32_t>(K("grVG"))),
        Row("colourbalance", "colour balance", static_cast<int32_t>(K("cbAL"))),
        Row("noise1", "noise test", static_cast<int32_t>(K("nos1"))),
        Row("quantisecolour", "quantise colour", static_cast<int32_t>(K("qClr"))),
        Row("gammacolour", "gamma colour", static_cast<int32_t>(K("gCol"))),
        Row("duotone", "duo tone", static_cast<int32_t>(K("duoT"))),
        Row("edgedetect", "edge detect", static_cast<int32_t>(K("edGE")), 0, 1),
        Row("blur box", "blur box", static_cast<int32_t>(K("blUR")), 0, 1),
        Row("blur linear", "blur linear", static_cast<int32_t>(K("blr2")), 0, 1),
        Row("blur radial", "blur radial", static_cast<int32_t>(K("blr3")), 0, 1),
        Row("ABCKeyedMatte", "ABC Keyed Matte", static_cast<int32_t>(K("kyAB"))),
        Row("ABComposite", "AB Composite", static_cast<int32_t>(K("kyLM"))),
        Row("posterize", "posterize", static_cast<int32_t>(K("AScA")), 0, 1),
        Row("frameblend", "frame blend", static_cast<int32_t>(K("frBL")), 0, 1),
        Row("technicolour", "technicolour", static_cast<int32_t>(K("tkCA"))),
    };
    return Answer(rows, count);
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetOrvaneParameterMapKeys(unsigned long, unsigned long* count) {
    // The 50 rows are 1 for no map, 4 for intensity and the colours, 17 colour effects, 20 visual
    // effects and 8 keystone corners. Adding a row to any group means raising the size here and
    // inside the lambda, or the running index passes the end of the array.
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 50> rows = [] {
        // The key and menu lists are paired by index, so an entry added to or moved in one must be
        // changed in the same place in the other.
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 50> r{};
        static const char* const kColKeys[17] = {"colfx4",  "colfx5",  "colfx6",  "colfx7",  "colfx8",  "colfx9",
                                                 "colfx10", "colfx11", "colfx12", "colfx13", "colfx14", "colfx15",
                                                 "colfx16", "colfx17", "colfx18", "colfx19", "colfx20"};
        static const char* const kColMenus[17] = {"Col fx4",  "Col fx5",  "Col fx6",  "Col fx7",  "Col fx8",
                                                  "Col fx9",  "Col fx10", "Col fx11", "Col fx12", "Col fx13",
                                                  "Col fx14", "Col fx15", "Col fx16", "Col fx17", "Col fx18",
                                                  "Col fx19", "Col fx20"};
        static const char* const kVisKeys[20] = {"visfx1",  "visfx2",  "visfx3",  "visfx4",  "visfx5",
                                                 "visfx6",  "visfx7",  "visfx8",  "visfx9",  "visfx10",
                                                 "visfx11", "visfx12", "visfx13", "visfx14", "visfx15",
                                                 "visfx16", "visfx17", "visfx18", "visfx19", "visfx20"};
        static const char* const kVisMenus[20] = {"vis fx1",  "vis fx2",  "vis fx3",  "vis fx4",  "vis fx5",
                                                  "vis fx6",  "vis fx7",  "vis fx8",  "vis fx9",  "vis fx10",
                                                  "vis fx11", "vis fx12", "vis fx13", "vis fx14", "vis fx15",
                                                  "vis fx16", "vis fx17", "vis fx18", "vis fx19", "vis fx20"};
        static const char* const kKeyKeys[8] = {"keyx1", "keyy1", "keyx2", "keyy2", "keyx3", "keyy3", "keyx4", "keyy4"};
        static const char* const kKeyMenus[8] = {"keystone x1", "keystone y1", "keystone x2", "keystone y2",
                                                 "keystone x3", "keystone y3", "keystone x4", "keystone y4"};
        size_t i = 0;
        // The value is the number of the menu choice and the extra slot holds a second number for
        // the layer parameter, on a different numbering. No map carries -1 there, which no real
        // row uses, because 0 upwards would look like an index.
        r[i++] = Row("NONE", "no map", 0, kAttrKeyDefault, -1);
        r[i++] = Row("int", "Intensity", 10, 0, 7);
        r[i++] = Row("red", "Red", 50, 0, 8);
        r[i++] = Row("green", "Green", 51, 0, 9);
        r[i++] = Row("blue", "Blue", 52, 0, 10);
        // Colour effects start at 4, so n = 0 is colfx4 with value 53 and extra 62, and n = 16 is
        // colfx20 with 69 and 78. The values carry straight on from blue at 52.
        for (int n = 0; n < 17; ++n) r[i++] = Row(kColKeys[n], kColMenus[n], 53 + n, 0, 62 + n);
        // The extra numbers are not contiguous: the first two effects take 35 and 36, and the rest
        // continue from 44, since n = 2 gives 42 + 2. The last, n = 19, gives 61, just below the
        // 62 where the colour effects begin.
        for (int n = 0; n < 20; ++n) r[i++] = Row(kVisKeys[n], kVisMenus[n], 100 + n, 0, n < 2 ? 35 + n : 42 + n);
        // The corner coordinates alternate x and y, so keyx1 is value 20 with extra 19, keyy1 is
        // 21 with 20, and keyy4 is 27 with 26.
        for (int n = 0; n < 8; ++n) r[i++] = Row(kKeyKeys[n], kKeyMenus[n], 20 + n, 0, 19 + n);
        return r;
    }();
    return Answer(rows, count);
}

// Derives the menu of global parameters from the parameter table, so names are kept in one place.
// The rows come out in key order, not in the order of the table, and none of them is flagged as
// the default.
const PREFS_ATTRIBUTE_KEY_VALUE* GetGlobalShaderParameterAtrributeKeysAutoInit(unsigned long, unsigned long* count) {
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, kDefinedGlobalParams> rows = [] {
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, kDefinedGlobalParams> r{};
        for (int i = 0; i < kDefinedGlobalParams; ++i) {
            // The result is used without a null check, so every key from kFirstGlobalShaderKey up
            // to kDefinedGlobalParams further on must have a row in subShaderParams. Removing one,
            // or raising the constant without adding its row, would dereference null on the first
            // call.
            const SUBSHADER_PARAM_DEF* d = GetProgrammableShaderSubParamEditParam(kFirstGlobalShaderKey + i);
            // The XML name serves as the visible text as well, so the menu shows "xzoom" and not
            // the table's "x zoom".
            r[static_cast<size_t>(i)] = Row(d->xmlName, d->xmlName, kFirstGlobalShaderKey + i);
        }
        return r;
    }();
    return Answer(rows, count);
}

// The second text of a row is a program instruction with one %s for the destination component;
// with "r" filled in, set to Green becomes a move of input.g into output.r. The sources are read
// from input and never from output, so red can take green while green takes red without one
// instruction spoiling the other's source. Any new row must keep exactly one %s.
const PREFS_ATTRIBUTE_KEY_VALUE* GetChannelSwapAtrributeKeys(unsigned long, unsigned long* count) {
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 11> rows = {
        Row("none", "no change", 0, kAttrKeyDefault, 0, ""),
        Row("FULL", "set to FULL", 1000, 0, 0, "MOV\toutput.%s, 1;\n"),
        Row("OFF", "set to OFF", 1001, 0, 0, "MOV\toutput.%s, 0;\n"),
        Row("setRed", "set to Red", 1002, 0, 0, "MOV\toutput.%s, input.r;\n"),
        Row("setGreen", "set to Green", 1003, 0, 0, "MOV\toutput.%s, input.g;\n"),
        Row("setBlue", "set to Blue", 1004, 0, 0, "MOV\toutput.%s, input.b;\n"),
        Row("setAlpha", "set to Alpha", 1005, 0, 0, "MOV\toutput.%s, input.a;\n"),
        Row("setInvRed", "set to Inv Red", 1006, 0, 0, "SUB\toutput.%s, 1, input.r;\n"),
        Row("setInvGreen", "set to Inv Green", 1007, 0, 0, "SUB\toutput.%s, 1, input.g;\n"),
        Row("setInvBlue", "set to Inv Blue", 1008, 0, 0, "SUB\toutput.%s, 1, input.b;\n"),
        Row("setInvAlpha", "set to Inv Alpha", 1009, 0, 0, "SUB\toutput.%s, 1, input.a;\n"),
    };
    return Answer(rows, count);
}

const PREFS_ATTRIBUTE_KEY_VALUE* GetFXMixOutputModeAttributeKeys(unsigned long, unsigned long* count) {
    // Here the key slot holds program text, not a name. Each row first combines output with the
    // input texture and then ends in the shared mix, so the mix amount works the same in every
    // mode. Subtract is input minus output. Screen is 1 - (1 - a)(1 - b), so 0.5 and 0.4 give 0.7,
    // after which alpha is forced to 1. The two luminance rows change only alpha: DP3 writes the
    // same sum to every component, so reading temp0.r is enough.
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 7> rows = {
        Row(ORV_MIXEND, "blend normal", 0, kAttrKeyDefault),
        Row("ADD\toutput, texture0_RECT_input, output;\n" ORV_MIXEND, "add", 1),
        Row("SUB\toutput, texture0_RECT_input, output;\n" ORV_MIXEND, "subtract", 2),
        Row("MUL\toutput, texture0_RECT_input, output;\n" ORV_MIXEND, "multiply", 3),
        Row("SUB\ttemp0, 1.0, output;\nSUB\ttemp1, 1.0, texture0_RECT_input;\nMUL\ttemp0, temp0, temp1;\n"
            "SUB\toutput, 1.0, temp0;\nMOV\toutput.a, 1.0;\n" ORV_MIXEND,
            "screen", 4),
        Row("DP3\ttemp0, output, luminance_Conversion;\nMOV\toutput.a, temp0.r;\n" ORV_MIXEND, "luminance key", 5),
        Row("DP3\ttemp0, output, luminance_Conversion;\nSUB\ttemp0.r, 1.0, temp0.r;\nMOV\toutput.a, temp0.r;\n" ORV_MIXEND,
            "inverse luminance key", 6),
    };
    return Answer(rows, count);
}

// The blend of a composite row: source, destination, equation in extra[0..2].
const PREFS_ATTRIBUTE_KEY_VALUE* GetGLCompositeModesKeysAutoInit(unsigned long, unsigned long* count) {
    // GL enumerants, spelled out to keep GL out of this table's file.
    constexpr int32_t ZERO = 0, ONE = 1, SRC_COLOR = 0x0300, ONE_MINUS_SRC_COLOR = 0x0301, SRC_ALPHA = 0x0302,
                      ONE_MINUS_SRC_ALPHA = 0x0303, DST_COLOR = 0x0306, ONE_MINUS_DST_COLOR = 0x0307,
                      ADD = 0x8006, MIN = 0x8007, MAX = 0x8008, SUBTRACT = 0x800A, REVERSE_SUBTRACT = 0x800B;
    // The row index is the value, so the order of the list is the numbering that a setting refers
    // to. Entries must not be dropped or moved, not even those with equal blends: BLEND3 and
    // BLEND5 are the same, as are BLEND14 and BLEND15, but each has its own value.
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 16> rows = [&] {
        struct B { const char* t; int32_t s, d, e; };
        // In GL the source is multiplied by the first factor and the destination by the second
        // before the equation joins them. BLEND13 therefore multiplies the two colours, as
        // DST_COLOR times source plus nothing, and BLEND11 acts as a screen. SUBTRACT is source
        // minus destination and REVERSE_SUBTRACT the other way round. MIN and MAX ignore the
        // factors, so the ONE, ONE given there has no effect.
        const B b[16] = {{"Normal", SRC_ALPHA, ONE_MINUS_SRC_ALPHA, ADD},
                         {"BLEND1", ONE_MINUS_SRC_COLOR, SRC_COLOR, ADD},
                         {"BLEND2", SRC_COLOR, ONE_MINUS_SRC_COLOR, ADD},
                         {"BLEND3", SRC_COLOR, DST_COLOR, ADD},
                         {"BLEND4", ONE, SRC_COLOR, ADD},
                         {"BLEND5", SRC_COLOR, DST_COLOR, ADD},
                         {"BLEND6", ONE, ONE, ADD},
                         {"BLEND7", ONE, ONE, SUBTRACT},
                         {"BLEND8", ONE, ONE, REVERSE_SUBTRACT},
                         {"BLEND9", ONE, ONE, MIN},
                         {"BLEND10", ONE, ONE, MAX},
                         {"BLEND11", ONE, ONE_MINUS_SRC_COLOR, ADD},
                         {"BLEND12", ONE_MINUS_SRC_COLOR, ONE, ADD},
                         {"BLEND13", DST_COLOR, ZERO, ADD},
                         {"BLEND14", ONE_MINUS_DST_COLOR, ZERO, ADD},
                         {"BLEND15", ONE_MINUS_DST_COLOR, ZERO, ADD}};
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 16> r{};
        for (int i = 0; i < 16; ++i) {
            r[static_cast<size_t>(i)] = Row(b[i].t, b[i].t, i, i == 0 ? uint32_t{kAttrKeyDefault} : 0u, b[i].s);
            // Row fills only extra[0], so the destination factor and the equation are added here.
            r[static_cast<size_t>(i)].extra[1] = b[i].d;
            r[static_cast<size_t>(i)].extra[2] = b[i].e;
        }
        return r;
    }();
    return Answer(rows, count);
}

// Generates a whole menu function from a list of texts. Each text is both key and menu text, its
// position is its value, and the first is the default. The array size comes from the list, so no
// count has to be kept in step. Because values follow position, new texts belong at the end; one
// inserted earlier would renumber those after it.
#define ORV_SIMPLE_KEYS(NAME, ...)                                                                  \
    const PREFS_ATTRIBUTE_KEY_VALUE* NAME(unsigned long, unsigned long* count) {                    \
        static const std::array rows = [] {                                                          \
            const char* const texts[] = {__VA_ARGS__};                                               \
            std::array<PREFS_ATTRIBUTE_KEY_VALUE, sizeof texts / sizeof texts[0]> r{};               \
            for (size_t i = 0; i < r.size(); ++i)                                                    \
                r[i] = Row(texts[i], texts[i], static_cast<int32_t>(i), i == 0 ? uint32_t{kAttrKeyDefault} : 0u); \
            return r;                                                                                \
        }();                                                                                         \
        return Answer(rows, count);                                                                  \
    }

// By position, "pixel zoom" is 1, "Multiply" in the luminance menu is 2 and "multiply" in the
// frame blend menu is 4.
ORV_SIMPLE_KEYS(GetPixelzoomModesKeysAutoInit, "normal zoom", "pixel zoom")
ORV_SIMPLE_KEYS(GetLuminanceClipKeysAutoInit, "no clip", "clip")
ORV_SIMPLE_KEYS(GetABLuminanceCompositeModesKeysAutoInit, "Luminance stencil", "Invert Luminance", "Multiply", "Screen")
ORV_SIMPLE_KEYS(GetFrameBlendBlendModesKeysAutoInit, "cross fade", "add cross fade", "subtract cross fade", "subtract",
                "multiply")
ORV_SIMPLE_KEYS(GetFrameBlendFadeModesKeysAutoInit, "off", "playback frame")
ORV_SIMPLE_KEYS(GetMaskInvertModesKeysAutoInit, "normal", "invert mask")

const PREFS_ATTRIBUTE_KEY_VALUE* GetCurvePointKeysAutoInit(unsigned long, unsigned long* count) {
    // The values are written out instead of taken from the position, so reordering these rows
    // would not change which number means which curve.
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 5> rows = {
        Row("MASTER", "master", 0, kAttrKeyDefault), Row("RED", "red", 1), Row("GREEN", "green", 2),
        Row("BLUE", "blue", 3), Row("ALPHA", "alpha", 4)};
    return Answer(rows, count);
}

// Menu of the designs by their current names. It is built on the first call and again whenever bit
// 2 of the selector is set; a call without that bit after a design has been renamed returns the
// old names. Each rebuild writes into the same static rows, so the returned pointer never changes.
const PREFS_ATTRIBUTE_KEY_VALUE* GetFXNameKeysAutoInit(unsigned long selector, unsigned long* count) {
    static std::mutex lock;
    static std::array<std::array<char, 300>, kNumProgrammableShaders> texts{};
    static std::array<PREFS_ATTRIBUTE_KEY_VALUE, kNumProgrammableShaders> rows{};
    static bool built = false;
    std::lock_guard<std::mutex> l(lock);
    if (!built || (selector & 2)) {
        // The names belong to the designs, so their lock is held while they are copied. It is
        // taken after the menu's own lock; code that needs both must keep this order, or two
        // threads could each wait for the other.
        std::lock_guard<std::recursive_mutex> designs(DesignLock());
        for (int i = 0; i < kNumProgrammableShaders; ++i) {
            auto& t = texts[static_cast<size_t>(i)];
            // The number shown counts from 1 while the row's value counts from 0, so design 0
            // named Glow reads "FX- 1 -Glow". A text longer than 299 characters is cut, and
            // snprintf still terminates it.
            std::snprintf(t.data(), t.size(), "FX- %d -%s", i + 1, GetProgrammableShaderInfo(i)->name.data());
            rows[static_cast<size_t>(i)] = Row(t.data(), t.data(), i, i == 0 ? uint32_t{kAttrKeyDefault} : 0u);
        }
        built = true;
    }
    if (count) *count = kNumProgrammableShaders;
    return rows.data();
}

// Layer choice in which 0 means the current layer and n means layer n, counted from 1. This
// differs from GetSourceLayerKeysAutoInit, where the same text "Layer - 1" has value 0, so values
// from the two menus must not be exchanged.
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayerKeysAutoInit(unsigned long, unsigned long* count) {
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 33> rows = [] {
        // Static, so that the texts outlive the lambda that writes them; the rows refer to them
        // for as long as the program runs. The longest, "Layer - 32", needs 11 of the 16 bytes.
        static std::array<std::array<char, 16>, 33> texts{};
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 33> r{};
        r[0] = Row("current layer", "current layer", 0, kAttrKeyDefault);
        for (int n = 1; n <= 32; ++n) {
            auto& t = texts[static_cast<size_t>(n)];
            std::snprintf(t.data(), t.size(), "Layer - %d", n);
            r[static_cast<size_t>(n)] = Row(t.data(), t.data(), n);
        }
        return r;
    }();
    // All 33 rows are built once, but the count is asked for on each call, so the menu follows the
    // number of layers. The extra one is the current layer row. The count stays within the array
    // only while there are at most 32 layers.
    if (count) *count = static_cast<unsigned long>(GetNumOrv3Layers() + 1);
    return rows.data();
}

// Layer choice without a current layer entry: "Layer - 1" is value 0 and the default, and "Layer -
// 32" is value 31.
const PREFS_ATTRIBUTE_KEY_VALUE* GetSourceLayerKeysAutoInit(unsigned long, unsigned long* count) {
    static const std::array<PREFS_ATTRIBUTE_KEY_VALUE, 32> rows = [] {
        static std::array<std::array<char, 16>, 32> texts{};
        std::array<PREFS_ATTRIBUTE_KEY_VALUE, 32> r{};
        for (int n = 0; n < 32; ++n) {
            auto& t = texts[static_cast<size_t>(n)];
            std::snprintf(t.data(), t.size(), "Layer - %d", n + 1);
            r[static_cast<size_t>(n)] = Row(t.data(), t.data(), n, n == 0 ? uint32_t{kAttrKeyDefault} : 0u);
        }
        return r;
    }();
    // No extra row is added here, because the list starts directly with the first layer. As above,
    // the array has room for 32 layers.
    if (count) *count = static_cast<unsigned long>(GetNumOrv3Layers());
    return rows.data();
}

// Unpacks a colour with red in the top byte, then green, then blue; the lowest byte is dropped.
// Each byte is moved to the high half of a 16-bit channel, so 0xFF8000FF gives red 0xFF00, green
// 0x8000 and blue 0. Full intensity is thus 65280, not 65535. A null target is ignored.
void GLUIntColourToRGB(uint32_t colour, RGB16* rgb) {
    if (!rgb) return;
    rgb->red = static_cast<uint16_t>(((colour >> 24) & 0xff) * 256);
    rgb->green = static_cast<uint16_t>(((colour >> 16) & 0xff) * 256);
    rgb->blue = static_cast<uint16_t>(((colour >> 8) & 0xff) * 256);
}

// Packs the high byte of each channel and sets the lowest byte to 0xff. Colours from
// GLUIntColourToRGB keep their red, green and blue on the way back, but not their lowest byte:
// 0x11223344 returns as 0x112233FF.
uint32_t RGBColorToGLUInt(const RGB16& rgb) {
    // The cast comes before the shift because the shifted channel is promoted to a signed int, and
    // moving a byte of 0x80 or more up by 24 would run into its sign bit.
    return (static_cast<uint32_t>(rgb.red >> 8) << 24) | (static_cast<uint32_t>(rgb.green >> 8) << 16) |
           (static_cast<uint32_t>(rgb.blue >> 8) << 8) | 0xffu;
}

}  // namespace orv
