// Lookup textures of the colour FX programs (tone tables indexed by input value and setting, a
// hue wheel, a noise field, a marble volume), the tiny solid textures the drawing binds where a
// layer has no picture, and the 3x3 colour matrices of the hue, saturation and brightness
// effects. All textures are made once at render start in the texture-upload context, which
// shares them with every output.
//
// Texel byte order: unless said otherwise, a texture is uploaded as BGRA with type
// UNSIGNED_INT_8_8_8_8, so its bytes in memory are alpha, red, green, blue.
#pragma once

#include <cstdint>

namespace orv {

// ---- Start-up ----
// The colour FX start-up in the texture-upload context: reads the GL limits, allocates the edge
// curves and builds every lookup texture in a fixed order.
void SetUpColourShaders();

void SetUpLevels1MovieTexture();
void SetUpSepiaMovieTexture();
void SetUpFindColourMovieTexture();
void SetUpGammaTableMovieTextures();
void SetUpNoiseTableMovieTextures();
void SetUpHueColourTexture();
void SetUpGainTableMovieTextures();
void SetUpQuantiseMovieTextures();
void SetUpTinyWhiteTexture();
void SetUpTinyBlackTexture();
void SetUpTinyBlack255Texture();
uint32_t createMarbleTextures();

// ---- Texture names (0 before set-up) ----
uint32_t GetTinyWhiteTextureID();
uint32_t GetTinyBlackTextureID();
uint32_t GetTinyBlack255TextureID();
uint32_t GetLevel1TextureID();
uint32_t GetSepiaTextureID();
uint32_t GetFindRedTextureID();
uint32_t GetGammaTableTextureID();
uint32_t GetNoiseTableTextureID();
uint32_t GetGainTableTextureID();
uint32_t GetQuantiseTableTextureID();
uint32_t GetHueColourTextureID();
uint32_t GetMarbleTextureID();
int32_t GetMaxTextureUnits();
bool GetCanUseATIShader();

// ---- Tables ----
// Entry |index| of the 256-entry hue wheel (red, green, blue 0..1); indexes beyond 255 read
// entry 255 (a parameter of 1.0 gives 256). Answers the index used.
int GetHueColour(int index, float* red, float* green, float* blue);
// t ^ (ln b / ln 0.5).
float biasFunction(float b, float t);

// ---- Colour matrices: nine floats, row order; colours are row vectors multiplied on the left,
// each operation multiplies M on the right by a new matrix (later operations apply after). ----
using ColourMatrix = float[3][3];
void identmat3(ColourMatrix m);
void matrixmult3(const ColourMatrix a, const ColourMatrix b, ColourMatrix c);  // c = b x a
void xformpnt3(const ColourMatrix m, float x, float y, float z, float* tx, float* ty, float* tz);
void cscalemat3(ColourMatrix m, float sr, float sg, float sb);
void translatemat3(ColourMatrix m, float tx, float ty);
void saturatemat3(ColourMatrix m, float s);
void xrotatemat3(ColourMatrix m, float rs, float rc);
void yrotatemat3(ColourMatrix m, float rs, float rc);
void zrotatemat3(ColourMatrix m, float rs, float rc);
void zshearmat3(ColourMatrix m, float dx, float dy);
void huerotatemat3(ColourMatrix m, float degrees);
void GetHSBMatrix(ColourMatrix m, float hue, float saturation, float brightness);

// Forgets the texture names (tests building their world anew; the textures went with their
// contexts).
void ResetColourFXTextures();

}  // namespace orv
