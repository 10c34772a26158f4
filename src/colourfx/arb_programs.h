// The texts of the built-in colour FX fragment programs ("!!ARBfp1.0"). Unit 0 holds the layer's
// picture as a rectangle texture (coordinates in texels); the local parameters and the lookup
// textures on units 1 to 3 are set for each id when a layer is drawn (DoColourShader).
#pragma once

#include <array>
#include <cstdint>

#include "core/attrkeys.h"

namespace orv {

struct ARB_COLOUR_PROGRAMS {
    const char* rgb;             // 0
    const char* highContrast;    // 1
    const char* vHighContrast;   // 2
    const char* invert;          // 10
    const char* invertHi;        // 11
    const char* invertVHi;       // 12
    const char* invertCMY;       // 14
    const char* invertCMYHi;     // 15
    const char* invertCMYVHi;    // 16
    const char* blackWhite;      // 20
    const char* bwVariable;      // 21
    const char* bwVHi;           // 22
    const char* bwVariableVHi;   // 23
    const char* invertBW;        // 24
    const char* mask;            // 30
    const char* invertMask1;     // 31
    const char* invertMask2;     // 32
    const char* maskFade;        // 35
    const char* invertMask1Fade; // 36
    const char* invertMask2Fade; // 37
    const char* keyColour;       // 6
    const char* keyColourInv;    // 7
    const char* keyBlacks;       // 3
    const char* keyWhites;       // 4
    const char* alphaAs[3];      // 44, 45, 46
    const char* alphaInvAs[3];   // 40, 41, 42
    const char* alphaInvColour;  // 43
    const char* alphaColour;     // 47
    const char* lookup1D;        // 50, 52
    const char* lookup2D;        // 51
    const char* gammaBW;         // 60
    const char* gammaColour;     // 61
    const char* tableChannels;   // 62, 63, 65
    const char* yuv;             // 70
    const char* saturation;      // 71, 72
    const char* hueSatContrast;  // 5
    const char* layerBlend;      // 80..93
    const char* tint;            // 100
    const char* tintInverse;     // 101
    const char* solarise;        // 73
    const char* solariseInvert;  // 74
    const char* gbr;             // 103
    const char* bgr;             // 104
    const char* grb;             // 105
    const char* fadeToHue;       // 102
    const char* fadeToNoise;     // 106
    const char* keyedMatte;      // 140
    const char* lumKey;          // 141
    const char* tile;            // 130, 132
    const char* pixelate;        // 131
    const char* asciiArt;        // 133
    const char* kernelBlur;      // 125
    const char* kernelEdges;     // 126
    const char* rgb3D;           // 120
    const char* keyBlacks3D;     // 121
    const char* gammaRGB;        // 150..219
    const char* gammaHSC;        // 220..239
    const char* customHSC;       // the "HSC With Gamma" custom definition
    const char* customAlphaTest; // the "Alpha Test With Gamma" custom definition
};

const ARB_COLOUR_PROGRAMS& ArbColourPrograms();

// Shader types of a user gamma preset: the program its preset's entry switches to.
constexpr int32_t kCustomShaderRGB = 0;
constexpr int32_t kCustomShaderHSC = 0x43487343;        // 'CHsC'
constexpr int32_t kCustomShaderAlphaTest = 0x41547374;  // 'ATst'

struct CUSTOM_COLOUR_DEFINITION {
    int32_t shaderType;
    int32_t spare;  // always 0
    const char* menuText;
    const char* program;
};
// "RGB With Gamma", "HSC With Gamma", "Alpha Test With Gamma", in that order.
const std::array<CUSTOM_COLOUR_DEFINITION, 3>& customColourDefinitions();

// The shader types with their key texts "RGB" (the default), "HSC" and "alpha test".
const PREFS_ATTRIBUTE_KEY_VALUE* GetColfxShaderTypeKeysAutoInit(unsigned long selector, unsigned long* count);

}  // namespace orv
