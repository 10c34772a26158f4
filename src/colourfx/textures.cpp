/*
 * Builds the lookup textures that colour FX programs sample (hue, gamma, gain, quantise, noise,
 * marble and tiny plain ones) and the 3 x 3 colour matrices for hue, saturation and brightness.
 * SetUpColourShaders runs the whole sequence and needs a current GL context: it forgets old names,
 * fills each static texel store, uploads it and publishes the texture name in an atomic that the
 * getters read. The hue table is built on first use and serves both textures and callers. The
 * matrix functions touch no GL state; each multiplies one more step onto the matrix it is given.
 */
#include "colourfx/textures.h"
#include <cstdio>

#include "colourfx/designs.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "colourfx/designs.h"
#include "colourfx/gamma.h"
#include "core/logs.h"
#include "core/util.h"
#include "engine/texture_load.h"
#include "platform/gl/gl.h"

namespace orv {

namespace {

// Texture names: written once at start-up (before the render task runs), read by every thread.
std::atomic<uint32_t> level1TextureID{0}, sepiaTextureID{0}, findRedTextureID{0}, gammaTableTextureID{0},
    noiseTableTextureID{0}, gainTableTextureID{0}, quantiseTableTextureID{0}, hueColourTextureID{0},
    tinyWhiteTextureID{0}, tinyBlackTextureID{0}, tinyBlack255TextureID{0}, theMarbleTextureID{0};
std::atomic<int32_t> maxTextureUnits{0};
std::atomic<bool> canUseATIShader{false};

// Texel stores (alpha, red, green, blue per texel).
uint8_t gLevelTexels[64 * 4];
uint8_t gSepiaTexels[256 * 4];
uint8_t gFindColourTexels[256 * 4];
uint8_t gGammaTableTexels[256 * 256 * 4];
// One luminance byte per texel here, not four, so this store has its own upload code.
uint8_t gNoiseTexels[256 * 32];
uint8_t gGainTableTexels[256 * 256 * 4];
uint8_t gQuantiseTexels[256 * 256 * 4];
uint8_t gHueTexels[256 * 4];
uint8_t gTinyWhite[4 * 4 * 4], gTinyBlack[4 * 4 * 4], gTinyBlack255[4 * 4 * 4];

float gMarbleNoise[64][64][64];
uint8_t gMarbleTexels[64 * 64 * 64 * 3];

float gHueTable[256][3];
std::once_flag gHueTableOnce;

// The byte order fits GL_BGRA with GL_UNSIGNED_INT_8_8_8_8 on a little-endian machine: blue is the
// top byte of the 32-bit word and alpha the lowest, so alpha comes first in memory.
void PutARGB(uint8_t* t, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    t[0] = a;
    t[1] = r;
    t[2] = g;
    t[3] = b;
}

// Cuts the fraction off rather than rounding, and catches the 256 that the tables scaled by 256
// can reach.
uint8_t ClampByte(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v); }

uint32_t Gen() {
    GLuint t = 0;
    glGenTextures(1, &t);
    return t;
}

// The minifying filter has to be set: GL's default for 1D and 2D textures expects mipmaps, and
// these have none. A wrap of 0 keeps the target's default, which suits rectangle textures because
// they do not allow GL_REPEAT.
void Params(GLenum target, GLint filter, GLint wrap) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    if (wrap) {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
        if (target != GL_TEXTURE_1D) glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    }
}

void Upload2D(std::atomic<uint32_t>& id, int w, int h, GLint filter, GLint wrap, const uint8_t* texels) {
    const uint32_t t = Gen();
    glBindTexture(GL_TEXTURE_2D, t);
    Params(GL_TEXTURE_2D, filter, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Published after the upload, so a reader sees either the earlier name or one whose texels
    // have been specified.
    id.store(t);
}

void Upload1D(std::atomic<uint32_t>& id, const uint8_t* texels) {
    const uint32_t t = Gen();
    glBindTexture(GL_TEXTURE_1D, t);
    Params(GL_TEXTURE_1D, GL_NEAREST, 0);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, texels);
    glBindTexture(GL_TEXTURE_1D, 0);
    id.store(t);
}

// A 4 x 4 rectangle texture, once.
void UploadTiny(std::atomic<uint32_t>& id, uint8_t* texels, uint8_t alpha, uint8_t colour) {
    // A name other than 0 counts as already made, so after a change of contexts
    // ResetColourFXTextures has to run before this or the old name would stay.
    if (id.load() != 0) return;
    for (int i = 0; i < 16; ++i) PutARGB(&texels[i * 4], alpha, colour, colour, colour);
    const uint32_t t = Gen();
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
    Params(GL_TEXTURE_RECTANGLE_ARB, GL_NEAREST, 0);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, 4, 4, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, texels);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    id.store(t);
}

// Goes round the wheel as red, magenta, blue, cyan, green, yellow and back to red. Five sections
// take 42 entries each; the last takes 46 and divides by 45, so that entry 255 is exactly red
// again. Entry 21 is red 1, blue 0.5.
void BuildHueTable() {
    for (int j = 0; j < 256; ++j) {
        float r = 0, g = 0, b = 0;
        if (j < 42) { r = 1; b = j / 42.0f; }
        else if (j < 84) { r = 1 - (j - 42) / 42.0f; b = 1; }
        else if (j < 126) { g = (j - 84) / 42.0f; b = 1; }
        else if (j < 168) { g = 1; b = 1 - (j - 126) / 42.0f; }
        else if (j < 210) { r = (j - 168) / 42.0f; g = 1; }
        else { r = 1; g = 1 - (j - 210) / 45.0f; }
        gHueTable[j][0] = r;
        gHueTable[j][1] = g;
        gHueTable[j][2] = b;
    }
}

// M = M x N.
void PostMultiply(ColourMatrix m, const ColourMatrix n) { matrixmult3(n, m, m); }

void SetRows(ColourMatrix n, float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    n[0][0] = a; n[0][1] = b; n[0][2] = c;
    n[1][0] = d; n[1][1] = e; n[1][2] = f;
    n[2][0] = g; n[2][1] = h; n[2][2] = i;
}

// Blends the eight lattice cells around a point, wrapping at 64 so the noise has no border. The
// fraction weights the cell itself and the rest goes to the one before: x = 2.25 takes 0.25 of
// cell 2 and 0.75 of cell 1. The casts cut towards zero, so coordinates must not be negative.
float SmoothNoise(float x, float y, float z) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y), iz = static_cast<int>(z);
    const float fx = x - ix, fy = y - iy, fz = z - iz;
    const int x1 = ix & 63, x0 = (ix - 1) & 63, y1 = iy & 63, y0 = (iy - 1) & 63, z1 = iz & 63, z0 = (iz - 1) & 63;
    const auto plane = [&](int zz, float wz) {
        return wz * (fx * fy * gMarbleNoise[zz][y1][x1] + (1 - fx) * fy * gMarbleNoise[zz][y1][x0] +
                     fx * (1 - fy) * gMarbleNoise[zz][y0][x1] + (1 - fx) * (1 - fy) * gMarbleNoise[zz][y0][x0]);
    };
    return plane(z1, fz) + plane(z0, 1 - fz);
}

// Adds octaves from the given size down to 1, each weighted by its size, so coarse shapes
// dominate. From 128 that makes eight octaves and a sum below about 255, since the lattice values
// are below 1.
float Turbulence(float x, float y, float z, float size) {
    float sum = 0;
    while (size >= 1) {
        sum += SmoothNoise(x / size, y / size, z / size) * size;
        size /= 2;
    }
    return sum;
}

}  // namespace

// ---- Start-up ----
void SetUpColourShaders() {
    const std::string extensions = platform::GlExtensionString();
    canUseATIShader.store(extensions.find("GL_ATI_text_fragment_shader") != std::string::npos);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    maxTextureUnits.store(units);
    printToLog(kLogWrite, kLogStartup, 0, 0, "GL ---- Max texture units %ld\n", static_cast<long>(units));
    InitialiseGammaBlendArrays();
    ForgetGammaTextures();
    // A render start after an earlier one (the control panels' rebuild) has new contexts: the
    // names of the old textures mean nothing (or another texture) in them, so all are made anew.
    ResetColourFXTextures();
    SetUpLevels1MovieTexture();
    SetUpSepiaMovieTexture();
    SetUpFindColourMovieTexture();
    SetUpGammaTableMovieTextures();
    SetUpNoiseTableMovieTextures();
    SetUpTinyWhiteTexture();
    SetUpTinyBlackTexture();
    // The movie layers' open-white and black textures are the engine's.
    GetTinyWhiteTextureForMovieLayerID();
    GetTinyBlackTextureForMovieLayerID();
    GetNoPictureTextureForMovieLayerID();
    SetUpTinyBlack255Texture();
    // The remote machines' placeholder previews belong to the preview pages, made with them.
    SetUpHueColourTexture();
    SetUpGainTableMovieTextures();
    SetUpQuantiseMovieTextures();
    theMarbleTextureID.store(createMarbleTextures());
    // The colour FX designs' tone curves and noise, made anew in the engine's new contexts.
    ForgetDesignTextures();
    // Follows the forgetting of the old names, and needs the upload context current like the
    // uploads before it.
    BuildDesignToneTexturesNow();
    SetUpProgrammableFXNoiseTableMovieTextures();
    // Made now, while the upload context is current here: once the movie thread holds it, a
    // window-system context could no longer be made to share it.
    PrepareGammaUploadContext();
}

void SetUpLevels1MovieTexture() {
    // A false-colour palette: 64 steps around the hue wheel from dark to bright.
    for (int i = 0; i < 64; ++i) {
        float r = 0, g = 0, b = 0;
        GetHueColour(i * 4, &r, &g, &b);
        // Brightness climbs from 0.35 to 1, so entry 0 is a dark red of 89 and entry 63 has full
        // brightness.
        const float v = 0.35f + 0.65f * static_cast<float>(i) / 63.0f;
        PutARGB(&gLevelTexels[i * 4], 255, ClampByte(r * v * 255), ClampByte(g * v * 255), ClampByte(b * v * 255));
    }
    Upload2D(level1TextureID, 64, 1, GL_LINEAR, 0, gLevelTexels);
}

void SetUpSepiaMovieTexture() {
    for (int j = 0; j < 256; ++j) PutARGB(&gSepiaTexels[j * 4], 255, static_cast<uint8_t>(j), 0, static_cast<uint8_t>(j));
    Upload1D(sepiaTextureID, gSepiaTexels);
}

void SetUpFindColourMovieTexture() {
    // Only texels 0 and 1 get a colour; the rest stay transparent black. Clamping to the edge
    // keeps linear filtering from mixing texel 0 with the empty texel 255.
    std::memset(gFindColourTexels, 0, sizeof gFindColourTexels);
    PutARGB(&gFindColourTexels[0], 255, 255, 255, 255);
    PutARGB(&gFindColourTexels[4], 255, 50, 50, 100);
    Upload2D(findRedTextureID, 256, 1, GL_LINEAR, GL_CLAMP_TO_EDGE, gFindColourTexels);
}

void SetUpGammaTableMovieTextures() {
    for (int j = 0; j < 256; ++j) {
        // Each row is a power curve and each column an input level. Row 128 has exponent 3, so
        // column 128 gives 0.5 cubed x 256 = 32. Row 0 uses exponent 1, an unchanged ramp, because
        // exponent 0 would turn the whole row white.
        const double e = j >= 1 ? 6.0 * j / 256.0 : 1.0;
        for (int k = 0; k < 256; ++k) {
            const uint8_t v = ClampByte(std::pow(k / 256.0, e) * 256.0);
            PutARGB(&gGammaTableTexels[(j * 256 + k) * 4], 255, v, v, v);
        }
    }
    Upload2D(gammaTableTextureID, 256, 256, GL_NEAREST, GL_CLAMP_TO_EDGE, gGammaTableTexels);
}

void SetUpNoiseTableMovieTextures() {
    for (auto& byte : gNoiseTexels) {
        const uint8_t r = static_cast<uint8_t>(Rand1(0) & 0xFF);
        // Values below 50 drop to black: 49 becomes 0 and 50 stays.
        byte = r >= 50 ? r : 0;
    }
    const uint32_t t = Gen();
    glBindTexture(GL_TEXTURE_2D, t);
    Params(GL_TEXTURE_2D, GL_NEAREST, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 256, 32, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, gNoiseTexels);
    // Back to GL's default, because the alignment is context state and would apply to later
    // uploads as well.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    noiseTableTextureID.store(t);
}

void SetUpHueColourTexture() {
    for (int i = 0; i < 256; ++i) {
        float r = 0, g = 0, b = 0;
        GetHueColour(i, &r, &g, &b);
        // Red and blue change places relative to the table.
        PutARGB(&gHueTexels[i * 4], 255, static_cast<uint8_t>(b * 255), static_cast<uint8_t>(g * 255),
                static_cast<uint8_t>(r * 255));
    }
    Upload1D(hueColourTextureID, gHueTexels);
}

void SetUpGainTableMovieTextures() {
    for (int j = 0; j < 256; ++j) {
        // Rows 0 and 255 use the neutral bias 0.5, which leaves the input unchanged; a bias of 0
        // has no finite logarithm. Row 64 has bias 0.25, exponent 2, so column 128 gives 64.
        const float b = (j >= 1 && j <= 254) ? j / 256.0f : 0.5f;
        for (int k = 0; k < 256; ++k) {
            const uint8_t v = ClampByte(static_cast<double>(biasFunction(b, k / 256.0f)) * 256.0);
            PutARGB(&gGainTableTexels[(j * 256 + k) * 4], 255, v, v, v);
        }
    }
    Upload2D(gainTableTextureID, 256, 256, GL_NEAREST, GL_CLAMP_TO_EDGE, gGainTableTexels);
}

void SetUpQuantiseMovieTextures() {
    for (int j = 0; j < 256; ++j) {
        // The row is the step size, and levels snap to its nearest multiple: in row 100, 130
        // becomes 100 and 250 becomes 300, clamped to 255. Rows 0 and 255 use 255, which avoids a
        // division by 0 and leaves just black and white.
        const float q = (j >= 1 && j <= 254) ? static_cast<float>(j) : 255.0f;
        for (int k = 0; k < 256; ++k) {
            const float v = q * std::round(static_cast<float>(k) / q);
            const uint8_t b = ClampByte(v);
            PutARGB(&gQuantiseTexels[(j * 256 + k) * 4], 255, b, b, b);
        }
    }
    Upload2D(quantiseTableTextureID, 256, 256, GL_NEAREST, GL_CLAMP_TO_EDGE, gQuantiseTexels);
}

void SetUpTinyWhiteTexture() { UploadTiny(tinyWhiteTextureID, gTinyWhite, 255, 255); }
// Black with alpha 0, where the next one is black with alpha 255.
void SetUpTinyBlackTexture() { UploadTiny(tinyBlackTextureID, gTinyBlack, 0, 0); }
void SetUpTinyBlack255Texture() { UploadTiny(tinyBlack255TextureID, gTinyBlack255, 255, 0); }

// The whole lattice is filled before the first texel is computed, because SmoothNoise reads
// neighbours on every side and wraps round the ends. The name is returned, and the caller stores
// it.
uint32_t createMarbleTextures() {
    for (int z = 0; z < 64; ++z)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) gMarbleNoise[z][y][x] = static_cast<float>(drand48());
    for (int j = 0; j < 64; ++j) {
        for (int k = 0; k < 64; ++k) {
            for (int l = 0; l < 64; ++l) {
                const float t = Turbulence(static_cast<float>(j), static_cast<float>(k), static_cast<float>(l), 128.0f);
                // The k term grows by less than a half over the texture, while the turbulence can
                // shift v by up to about 38. One unit of v is one full hump of the folded sine, so
                // the noise bends the bands strongly.
                const float v = static_cast<float>(k) / 2.0f / 64.0f - 0.15f * t;
                const int c = static_cast<int>(std::fabs(std::sin(v * static_cast<float>(M_PI))) * 255.0f) & 255;
                uint8_t* texel = &gMarbleTexels[((j * 64 + k) * 64 + l) * 3];
                // The scales keep each sum within a byte: c = 255 gives 249 here, then 229 and
                // 234.
                texel[0] = static_cast<uint8_t>(static_cast<int>(0.9 * c + 20));
                texel[1] = static_cast<uint8_t>(static_cast<int>(0.9 * c));
                texel[2] = static_cast<uint8_t>(static_cast<int>(0.8 * c + 30));
            }
        }
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_3D, t);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGB, 64, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, gMarbleTexels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_3D, 0);
    return t;
}

// ---- Names ----
uint32_t GetTinyWhiteTextureID() { return tinyWhiteTextureID.load(); }
uint32_t GetTinyBlackTextureID() { return tinyBlackTextureID.load(); }
uint32_t GetTinyBlack255TextureID() { return tinyBlack255TextureID.load(); }
uint32_t GetLevel1TextureID() { return level1TextureID.load(); }
uint32_t GetSepiaTextureID() { return sepiaTextureID.load(); }
uint32_t GetFindRedTextureID() { return findRedTextureID.load(); }
uint32_t GetGammaTableTextureID() { return gammaTableTextureID.load(); }
uint32_t GetNoiseTableTextureID() { return noiseTableTextureID.load(); }
uint32_t GetGainTableTextureID() { return gainTableTextureID.load(); }
uint32_t GetQuantiseTableTextureID() { return quantiseTableTextureID.load(); }
uint32_t GetHueColourTextureID() { return hueColourTextureID.load(); }
uint32_t GetMarbleTextureID() { return theMarbleTextureID.load(); }
int32_t GetMaxTextureUnits() { return maxTextureUnits.load(); }
bool GetCanUseATIShader() { return canUseATIShader.load(); }

// ---- Tables ----
int GetHueColour(int index, float* red, float* green, float* blue) {
    // Built once even if several threads ask first. The index is then mirrored and capped, so -10
    // reads entry 10 and 300 reads entry 255; the answer is the entry used, and null outputs are
    // skipped.
    std::call_once(gHueTableOnce, BuildHueTable);
    if (index < 0) index = -index;
    if (index > 255) index = 255;  // 1.0 x 256 is one past the wheel: its last entry
    if (red) *red = gHueTable[index][0];
    if (green) *green = gHueTable[index][1];
    if (blue) *blue = gHueTable[index][2];
    return index;
}

// Raises t to the power that sends 0.5 to b: with b = 0.25 the exponent is 2. b has to be above 0.
float biasFunction(float b, float t) {
    return static_cast<float>(std::pow(static_cast<double>(t), std::log(static_cast<double>(b)) / std::log(0.5)));
}

// ---- Matrices ----
void identmat3(ColourMatrix m) { SetRows(m, 1, 0, 0, 0, 1, 0, 0, 0, 1); }

// Computes c = b x a, with the second argument on the left. The temporary is needed because
// PostMultiply passes the same matrix as b and c.
void matrixmult3(const ColourMatrix a, const ColourMatrix b, ColourMatrix c) {
    float t[3][3];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) t[y][x] = b[y][0] * a[0][x] + b[y][1] * a[1][x] + b[y][2] * a[2][x];
    std::memcpy(c, t, sizeof t);
}

// Treats the point as a row vector on the left, so the step multiplied in first is the first to
// act on a colour.
void xformpnt3(const ColourMatrix m, float x, float y, float z, float* tx, float* ty, float* tz) {
    const float rx = x * m[0][0] + y * m[1][0] + z * m[2][0];
    const float ry = x * m[0][1] + y * m[1][1] + z * m[2][1];
    const float rz = x * m[0][2] + y * m[1][2] + z * m[2][2];
    if (tx) *tx = rx;
    if (ty) *ty = ry;
    if (tz) *tz = rz;
}

void cscalemat3(ColourMatrix m, float sr, float sg, float sb) {
    float n[3][3];
    SetRows(n, sr, 0, 0, 0, sg, 0, 0, 0, sb);
    PostMultiply(m, n);
}

// The shift is scaled by z, so it is a plain translation only for points whose z is 1.
void translatemat3(ColourMatrix m, float tx, float ty) {
    float n[3][3];
    SetRows(n, 1, 0, 0, 0, 1, 0, tx, ty, 1);
    PostMultiply(m, n);
}

// The luminance weights add up to 1, so greys stay as they are for any s. s = 1 gives the identity
// and s = 0 turns each colour into its grey; at 0.5 pure red becomes about (0.654, 0.154, 0.154).
void saturatemat3(ColourMatrix m, float s) {
    const float u = 1 - s;
    float n[3][3];
    SetRows(n, 0.3086f * u + s, 0.3086f * u, 0.3086f * u, 0.6094f * u, 0.6094f * u + s, 0.6094f * u, 0.0820f * u,
            0.0820f * u, 0.0820f * u + s);
    PostMultiply(m, n);
}

// The three rotations take a sine and a cosine instead of an angle; their squares have to add up
// to 1, or the matrix scales as well.
void xrotatemat3(ColourMatrix m, float rs, float rc) {
    float n[3][3];
    SetRows(n, 1, 0, 0, 0, rc, rs, 0, -rs, rc);
    PostMultiply(m, n);
}

void yrotatemat3(ColourMatrix m, float rs, float rc) {
    float n[3][3];
    SetRows(n, rc, 0, -rs, 0, 1, 0, rs, 0, rc);
    PostMultiply(m, n);
}

void zrotatemat3(ColourMatrix m, float rs, float rc) {
    float n[3][3];
    SetRows(n, rc, rs, 0, -rs, rc, 0, 0, 0, 1);
    PostMultiply(m, n);
}

// Adds dx times x and dy times y to z, leaving x and y alone.
void zshearmat3(ColourMatrix m, float dx, float dy) {
    float n[3][3];
    SetRows(n, 1, 0, dx, 0, 1, dy, 0, 0, 1);
    PostMultiply(m, n);
}

void huerotatemat3(ColourMatrix m, float degrees) {
    float h[3][3];
    identmat3(h);
    const float r2 = std::sqrt(2.0f), r3 = std::sqrt(3.0f);
    // These two turns bring the grey axis onto z: (1, 1, 1) becomes (0, 0, root 3). The hue turn
    // is then a plain rotation about z.
    xrotatemat3(h, 1 / r2, 1 / r2);
    yrotatemat3(h, -1 / r3, r2 / r3);
    float lx = 0, ly = 0, lz = 0;
    xformpnt3(h, 0.3086f, 0.6094f, 0.0820f, &lx, &ly, &lz);
    // Shearing by these ratios makes z proportional to luminance, so the rotation about z changes
    // hue and keeps luminance.
    const float zsx = lx / lz, zsy = ly / lz;
    zshearmat3(h, zsx, zsy);
    const float theta = degrees * static_cast<float>(M_PI) / 180.0f;
    zrotatemat3(h, std::sin(theta), std::cos(theta));
    // The shear and both turns are undone in reverse order with opposite signs; at 0 degrees
    // everything cancels to the identity, apart from rounding.
    zshearmat3(h, -zsx, -zsy);
    yrotatemat3(h, 1 / r3, r2 / r3);
    xrotatemat3(h, -1 / r2, 1 / r2);
    PostMultiply(m, h);
}

// Hue acts first, then saturation, then brightness. Hue 0, saturation 1 and brightness 1 leave
// colours unchanged, apart from rounding.
void GetHSBMatrix(ColourMatrix m, float hue, float saturation, float brightness) {
    identmat3(m);
    huerotatemat3(m, hue);
    saturatemat3(m, saturation);
    cscalemat3(m, brightness, brightness, brightness);
}

// Forgets the names without deleting the textures. A new texture name has to be added to this list
// too, or its old value would outlive a change of contexts.
void ResetColourFXTextures() {
    for (auto* id : {&level1TextureID, &sepiaTextureID, &findRedTextureID, &gammaTableTextureID, &noiseTableTextureID,
                     &gainTableTextureID, &quantiseTableTextureID, &hueColourTextureID, &tinyWhiteTextureID,
                     &tinyBlackTextureID, &tinyBlack255TextureID, &theMarbleTextureID})
        id->store(0);
}

}  // namespace orv
