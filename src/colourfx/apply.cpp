/*
 * Turns a layer's colour FX id and parameters into GL state: blend mode, textures, bound fragment
 * program and that program's local parameters. DoColourShader is the entry for drawing; it looks
 * the id up in the catalogue and then picks a case by id. Within a case the extra textures are
 * bound first, then BindPicture returns to unit 0 and binds the program, and the locals come last
 * because they belong to the program bound at that moment. The state is left in place for the
 * drawing that follows.
 */
#include "colourfx/apply.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "colourfx/arb_programs.h"
#include "colourfx/catalogue.h"
#include "colourfx/designs.h"
#include "colourfx/gamma.h"
#include "colourfx/textures.h"
#include "core/util.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

using Mat3 = float[3][3];

// A parameter read for a local: NaN and infinities become 0.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
// The parameter is atomic, so each call is a separate load; a caller that needs one consistent
// value keeps it in a local.
float P(const ONEGLMOVIE* m, int i) { return Finite(m->parameters[i].value.load()); }
// Maps control n to its parameter slot, which is not contiguous: C(3) reads parameter 10 and C(4)
// reads parameter 62. n must lie in 0..7, as nothing checks it.
float C(const ONEGLMOVIE* m, int n) {
    static constexpr int kSlots[8] = {0, 8, 9, 10, 62, 63, 64, 65};
    return P(m, kSlots[n]);
}

// The 256-entry hue wheel: six ramps red, magenta, blue, cyan, green, yellow, back to red.
void HueColour(int32_t index, float* r, float* g, float* b) {
    // The sign is folded away. The first five ramps are 42 steps wide and the last is 45, so that
    // it ends exactly at 255: index 63 gives r = 1 - 21/42 = 0.5, g = 0, b = 1.
    int32_t j = index < 0 ? -index : index;
    if (j > 255) j = 255;  // a parameter of 1.0 reaches one past the wheel: its last entry
    const float f = static_cast<float>(j);
    if (j < 42) { *r = 1; *g = 0; *b = f / 42; }
    else if (j < 84) { *r = 1 - (f - 42) / 42; *g = 0; *b = 1; }
    else if (j < 126) { *r = 0; *g = (f - 84) / 42; *b = 1; }
    else if (j < 168) { *r = 0; *g = 1; *b = 1 - (f - 126) / 42; }
    else if (j < 210) { *r = (f - 168) / 42; *g = 1; *b = 0; }
    else { *r = 1; *g = 1 - (f - 210) / 45; *b = 0; }
}

int32_t HueIndex(float v) {
    // The limit is tested before the cast, so a huge parameter cannot overflow the integer. 0.25
    // gives 64, and 1.0 or more gives 256.
    const float x = std::fabs(Finite(v)) * 256.0f;
    return x >= 256.0f ? 256 : static_cast<int32_t>(x);
}

// Row-vector matrices: every operation multiplies M on the right.
void Mult(Mat3 m, const float n[3][3]) {
    // The product is built in t because each element of a row of m is still needed while that
    // row's new values are computed.
    float t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[i][0] * n[0][j] + m[i][1] * n[1][j] + m[i][2] * n[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = t[i][j];
}
void Identity(Mat3 m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
}
// The sine comes before the cosine in the arguments; swapping them still compiles but turns by
// another angle.
void ZRot(Mat3 m, float s, float c) { const float n[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}}; Mult(m, n); }
void Scale(Mat3 m, float a, float b, float c) { const float n[3][3] = {{a, 0, 0}, {0, b, 0}, {0, 0, c}}; Mult(m, n); }
// The offsets sit in the third row, so a row vector (x, y, 1) comes out as (x + tx, y + ty, 1).
void Translate(Mat3 m, float tx, float ty) { const float n[3][3] = {{1, 0, 0}, {0, 1, 0}, {tx, ty, 1}}; Mult(m, n); }
// The hue, saturation and brightness matrix is the lookup textures' one.
void HSBMatrix(Mat3 m, float hue, float sat, float bright) { GetHSBMatrix(m, hue, sat, bright); }

void Local(GLenum target, GLuint i, float a, float b, float c, float d) {
    // Cleaned again here because finite inputs can still overflow to infinity in the arithmetic
    // between reading and sending.
    glProgramLocalParameter4fARB(target, i, Finite(a), Finite(b), Finite(c), Finite(d));
}

void Enable(GLenum target, bool on) {
    if (on) glEnable(target);
    else glDisable(target);
}

// A texture on units 1..3, the program kind switched on there too.
void BindUnit(int unit, GLenum texTarget, GLuint name, GLenum target) {
    // Leaves this unit active, so callers follow with BindPicture, which makes unit 0 active
    // again.
    glActiveTexture(GL_TEXTURE0 + unit);
    glEnable(texTarget);
    Enable(target, true);
    glBindTexture(texTarget, name);
}

// The picture on unit 0 and the entry's program.
void BindPicture(const ONEGLMOVIE* layer, GLenum target, short slot, short position) {
    // Must run before the Local calls of the same effect: locals are stored in the bound program
    // object, and written earlier they would land in whichever program was bound before.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, layer->currentTexture);
    Enable(target, true);
    glBindProgramARB(target, GetLoadedColourProgramID(slot, position));
}

void MatrixLocals(GLenum target, GLuint first, const Mat3 m) {
    // Sends columns, not rows: the program takes the dot product of the colour with one local per
    // output channel, which is what a row vector times this matrix needs.
    for (GLuint c = 0; c < 3; ++c) Local(target, first + c, m[0][c], m[1][c], m[2][c], 0);
}

// The id must be 80..93, which DoColourShader has checked, since id - 80 indexes the table
// directly: 92 picks row 12, source times destination. The min and max equations ignore the two
// factors beside them.
void LayerBlend(long id) {
    struct Row { GLenum src, dst, eq; };
    static constexpr Row kBlends[14] = {
        {GL_ONE_MINUS_SRC_COLOR, GL_SRC_COLOR, GL_FUNC_ADD}, {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_FUNC_ADD},
        {GL_SRC_COLOR, GL_DST_COLOR, GL_FUNC_ADD},           {GL_ONE, GL_SRC_COLOR, GL_FUNC_ADD},
        {GL_SRC_COLOR, GL_DST_COLOR, GL_FUNC_ADD},           {GL_ONE, GL_ONE, GL_FUNC_ADD},
        {GL_ONE, GL_ONE, GL_FUNC_SUBTRACT},                  {GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT},
        {GL_ONE, GL_ONE, GL_MIN},                            {GL_ONE, GL_ONE, GL_MAX},
        {GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_FUNC_ADD},       {GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_FUNC_ADD},
        {GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD},                {GL_ONE_MINUS_DST_COLOR, GL_ZERO, GL_FUNC_ADD},
    };
    const Row& r = kBlends[id - 80];
    glBlendFunc(r.src, r.dst);
    glBlendEquation(r.eq);
}

// A layer by a 0..1 parameter scaled to 0..255, or none.
int32_t LayerNumber(float v) {
    // Written as a negated comparison so that NaN also answers 0, along with zero and negative
    // values.
    if (!(v > 0)) return 0;
    // Large values become a fixed number instead of reaching the cast, where they could exceed
    // int32_t. Below that the product is truncated: 0.02 x 255 = 5.1 gives 5.
    if (v > 1000.0f) return 100000;
    return static_cast<int32_t>(v * 255.0f);
}

float Ratio(float a, float b) { return b != 0 ? a / b : 0.0f; }

void KeyedMatte(GLenum target, ONEGLMOVIE* layer, short slot, short position) {
    ONEGLMOVIE* a = GetGLMovie(LayerNumber(C(layer, 5)));
    ONEGLMOVIE* b = GetGLMovie(LayerNumber(C(layer, 6)));
    // A source layer that cannot be found is replaced by the layer itself, so both pointers can be
    // used from here on.
    if (!a) a = layer;
    if (!b) b = layer;
    BindUnit(1, GL_TEXTURE_RECTANGLE_ARB, a->currentTexture, target);
    BindUnit(2, GL_TEXTURE_RECTANGLE_ARB, b->currentTexture, target);
    BindPicture(layer, target, slot, position);
    const float w = layer->drawTextureWidth, h = layer->drawTextureHeight;
    Local(target, 0, C(layer, 1), C(layer, 2), C(layer, 3), 1);
    // Rectangle textures are addressed in texels, so the coordinate has to be rescaled for each
    // source. With this layer 720 wide and picture A 1440 wide the ratio is 2, and column 100 here
    // reads column 200 there.
    Local(target, 1, Ratio(a->drawTextureWidth, w), Ratio(a->drawTextureHeight, h), Ratio(b->drawTextureWidth, w),
          Ratio(b->drawTextureHeight, h));
    Local(target, 2, C(layer, 7), 0, C(layer, 4), 0);
}

void LuminanceKey(GLenum target, ONEGLMOVIE* layer, short slot, short position) {
    const int32_t n = LayerNumber(C(layer, 5));
    // The key layer's number counts from 1: C5 = 0.02 gives 5, which is layer index 4. 0 or a
    // number past the last layer means the layer keys itself.
    ONEGLMOVIE* k = (n >= 1 && n <= GetNumOrv3Layers()) ? GetGLMovie(n - 1) : nullptr;
    if (!k) k = layer;
    BindUnit(1, GL_TEXTURE_RECTANGLE_ARB, k->currentTexture, target);
    BindPicture(layer, target, slot, position);
    const float w = layer->drawTextureWidth, h = layer->drawTextureHeight;
    const float wk = k->drawTextureWidth, hk = k->drawTextureHeight;
    Local(target, 0, C(layer, 1), C(layer, 2), C(layer, 3), 1);
    Local(target, 1, Ratio(wk, w), Ratio(hk, h), 0, 0);
    // The second component decides what happens outside the key picture: with 0 the program shows
    // the plain layer there, with 2 it keeps the keyed result.
    Local(target, 2, 0, C(layer, 7) != 0 ? 2.0f : 0.0f, C(layer, 4),
          static_cast<float>(LuminanceKeyMode(C(layer, 6))));
    // Where the key layer lies over this one: its aspect, turn, size and position undone.
    const float aspect = P(k, 32);
    float sx = 1, sy = 1;
    if (aspect > 128) sy = (aspect - 128) / 128;
    else sx = (128 - aspect) / 128;
    Mat3 m;
    Identity(m);
    // The centre of the key picture moves to the origin first, so that the scaling and the turn
    // happen about it; the later translation by half the size moves it back.
    Translate(m, -wk / 2, -hk / 2);
    Scale(m, sx, sy, 1);
    const float rad = -P(k, 2) * 3.14159265f / 180.0f;
    ZRot(m, std::sin(rad), std::cos(rad));
    const float size = P(k, 5);
    // The inverse is used because the matrix leads from this layer back into the key picture: size
    // 2 gives 0.5, so the picture looks twice as large. Size 0 gives 0, which sends every point to
    // one place instead of dividing by zero.
    const float inv = size != 0 ? 1.0f / size : 0.0f;
    Scale(m, inv, inv, 1);
    Translate(m, wk / 2, hk / 2);
    // Positions count in half pictures: P14 = 1 shifts the lookup by half the key picture's width.
    // The vertical sign is the opposite one.
    Translate(m, -P(k, 14) * wk / 2, P(k, 15) * hk / 2);
    // Locals 3 and 4 are the x and y columns of the matrix, and local 5 holds the key picture's
    // size for the program's inside test. The third column is not needed.
    Local(target, 3, m[0][0], m[1][0], m[2][0], 0);
    Local(target, 4, m[0][1], m[1][1], m[2][1], 0);
    Local(target, 5, wk, hk, 0, 0);
    Local(target, 6, C(k, 1), C(k, 2), C(k, 3), P(k, 7));
}

// Replaces the bound program's text; a text the GL refuses is only reported to the shader log.
void LoadProgramText(GLenum target, const char* text) {
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
    ReportProgramErrors(target, __FILE__, __LINE__);
}

}  // namespace

int GetShaderStringAndTypeForCustomColourFX(short slot, short preset, const char** text) {
    if (slot < 0 || slot >= kGammaProgramSlots) return 0;
    // A negative preset is turned into 1000, beyond the presets 0..49, rather than being converted
    // to some arbitrary unsigned number.
    ONE_GAMMA_SHADER* record = GetGammaShaderInfo(preset < 0 ? 1000u : static_cast<unsigned>(preset));
    if (!record) return 0;
    const int32_t type = record->shaderType;
    for (const CUSTOM_COLOUR_DEFINITION& d : customColourDefinitions()) {
        if (d.shaderType != type) continue;
        // The exchange lets exactly one caller per slot and record see 0, even across threads.
        // *text is left untouched when the program was already loaded, so the caller has to set it
        // to null beforehand.
        if (record->programLoaded[static_cast<size_t>(slot)].exchange(1) == 0 && text) *text = d.program;
        break;
    }
    return type;
}

void RunColourShaderOnce() {
    static std::atomic<bool> ran{false};
    // The flag is set before the work, so a second caller returns at once even while the first is
    // still busy.
    if (ran.exchange(true)) return;
    static ONEGLMOVIE blank;
    const GLenum target = static_cast<GLenum>(GetDefaultTextureProgramTargetType());
    blank.fragmentTarget = target;
    glEnable(target);
    DoColourShader(0, &blank, 0);
    glDisable(target);
}

int32_t LuminanceKeyMode(float c6) {
    // Truncation does the choosing: C6 = 0.01 gives 2.55 and so mode 2, while 0.016 gives 4.08 and
    // falls back to 0.
    const int32_t mode = LayerNumber(c6);
    return mode >= 4 ? 0 : mode;
}

void DoColourShader(short slot, ONEGLMOVIE* layer, long colourFXid) {
    if (!layer || slot < 0 || slot >= kColourProgramSlots) return;
    // 1-2. The entry; an id not in the catalogue draws as entry 0.
    const short position = GetColourFXIDIndex(colourFXid);
    const COLOUR_SHADER_ENTRY& entry = GetColourShadersList()[position];
    // When the catalogue answers with another entry, the id becomes 0 too, so that the locals
    // chosen below fit the program of entry 0 and not the unknown id.
    const long id = entry.id == colourFXid ? colourFXid : 0;
    const GLenum target = (entry.plugin.flags & kColourFXArbProgram) ? kArbFragmentProgram : kAtiTextFragmentShader;
    layer->fragmentTarget = target;
    // 3. The usual blend.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Both blend settings are restored on each call, because LayerBlend changes them for ids
    // 80..93 and they would otherwise carry over to the next layer.
    glBlendEquation(GL_FUNC_ADD);
    // The text shader language is not offered here: nothing more to bind.
    if (target != GL_FRAGMENT_PROGRAM_ARB) return;
    if (id >= kFirstDesignColourFX && id < kFirstDesignColourFX + kNumProgrammableShaders) {
        DoProgrammable_ShaderColourFX(slot, layer, id, position);
        return;
    }
    const float c1 = C(layer, 1), c2 = C(layer, 2), c3 = C(layer, 3);
    auto plainLocals = [&] { Local(target, 0, c1, c2, c3, 1); };
    if (id >= 80 && id <= 93) {
        LayerBlend(id);
        BindPicture(layer, target, slot, position);
        plainLocals();
        return;
    }
    switch (id) {
        case 5: {
            BindPicture(layer, target, slot, position);
            Mat3 m;
            // C1 spans a full turn of hue, and 0.5 in C2 or C3 gives a factor of 1. Local 3 then
            // takes a quarter of C3, so 0.5 sends an offset of 0.125.
            HSBMatrix(m, c1 * 360.0f, c2 * 2.0f, c3 * 2.0f);
            MatrixLocals(target, 0, m);
            Local(target, 3, c3 * 0.25f, c3 * 0.25f, c3 * 0.25f, 0);
            return;
        }
        case 6: case 7: {
            BindPicture(layer, target, slot, position);
            float r, g, b;
            HueColour(HueIndex(c1), &r, &g, &b);
            Local(target, 0, r, g, b, 1);
            // The second component is never below 0.4 for C2 from 0 up: C2 = 0.2 gives a gain of
            // 1.0.
            Local(target, 1, c1, 0.4f + 3.0f * c2, 0.8f * c3, 1);
            return;
        }
        case 50: case 51: case 52: {
            const bool twoD = id == 51;
            BindUnit(1, twoD ? GL_TEXTURE_2D : GL_TEXTURE_1D,
                     id == 50 ? GetHueColourTextureID() : id == 51 ? GetLevel1TextureID() : GetSepiaTextureID(),
                     target);
            BindPicture(layer, target, slot, position);
            plainLocals();
            return;
        }
        case 60: case 61: case 62: case 63: case 65: {
            const GLuint table = id == 63   ? GetGainTableTextureID()
                                 : id == 65 ? GetQuantiseTableTextureID()
                                            : GetGammaTableTextureID();
            // The same table goes on three units, one for each colour channel's lookup.
            for (int u = 1; u <= 3; ++u) BindUnit(u, GL_TEXTURE_2D, table, target);
            BindPicture(layer, target, slot, position);
            plainLocals();
            return;
        }
        case 71: case 72: {
            BindPicture(layer, target, slot, position);
            // Id 72 stretches the control to -4..4, so 0.5 gives 0 (grey) and 0.625 gives 1
            // (unchanged). The three weights add up to 1, so each row sums to u + s = 1 and greys
            // keep their level at any setting.
            const float s = id == 71 ? c1 : 8.0f * c1 - 4.0f;
            const float u = 1 - s;
            Local(target, 0, 0.3086f * u + s, 0.6094f * u, 0.0820f * u, 0);
            Local(target, 1, 0.3086f * u, 0.6094f * u + s, 0.0820f * u, 0);
            Local(target, 2, 0.3086f * u, 0.6094f * u, 0.0820f * u + s, 0);
            return;
        }
        case 102: {
            BindPicture(layer, target, slot, position);
            float r, g, b;
            HueColour(HueIndex(c2), &r, &g, &b);
            Local(target, 0, r, g, b, c1);
            return;
        }
        case 106: {
            BindUnit(1, GL_TEXTURE_2D, GetNoiseTableTextureID(), target);
            BindPicture(layer, target, slot, position);
            plainLocals();
            // The mask keeps each draw in 0..255, so after the division the offsets stay below 1.
            const float a = static_cast<float>(Rand1(0) & 0xff), b = static_cast<float>(Rand1(0) & 0xff),
                        c = static_cast<float>(Rand1(0) & 0xff);
            Local(target, 1, a / 256, b / 256, c / 256, 1);
            return;
        }
        case 125: case 126: case 127: case 128: case 129: {
            BindPicture(layer, target, slot, position);
            plainLocals();
            Local(target, 1, 1, 1, 0, 1);
            for (GLuint i = 2; i <= 4; ++i) Local(target, i, C(layer, 4), C(layer, 5), C(layer, 6), 1);
            return;
        }
        case 130: case 131: case 132: case 133: {
            if (id >= 132) {
                ONEGLMOVIE* next = GetGLMovie(layer->layerIndex + 1);
                if (next) BindUnit(1, GL_TEXTURE_RECTANGLE_ARB, next->currentTexture, target);
            }
            BindPicture(layer, target, slot, position);
            plainLocals();
            // A size of zero or less is replaced by 1, which keeps the reciprocals sent in local 1
            // finite.
            const float w = layer->drawTextureWidth > 0 ? layer->drawTextureWidth : 1;
            const float h = layer->drawTextureHeight > 0 ? layer->drawTextureHeight : 1;
            Local(target, 1, w, h, 1 / w, 1 / h);
            // A cell count of 0 would make its reciprocal infinite: the whole picture is one cell.
            const float cx = 20 * C(layer, 4), cy = 20 * C(layer, 5);
            // Each count travels with its reciprocal so that the program can multiply instead of
            // dividing: C4 = 0.5 sends 10 and 0.1.
            Local(target, 2, cx, cx != 0 ? 1 / cx : 0, cy, cy != 0 ? 1 / cy : 0);
            return;
        }
        case 140: KeyedMatte(target, layer, slot, position); return;
        case 141: LuminanceKey(target, layer, slot, position); return;
        default: break;
    }
    if (id >= 200 && id <= 239) {
        BindUnit(1, GL_TEXTURE_1D, GetPresetGammaTextureID(static_cast<int>(id - 200)), target);
        BindPicture(layer, target, slot, position);
        Mat3 m;
        HSBMatrix(m, c1 * 360.0f, c2 * 2.0f, c3 * 2.0f);
        int type = 0;
        const char* text = nullptr;
        // Ids 200..219 take their layout from the user preset's type; 220..239 skip the lookup and
        // use the matrix layout below.
        if (id < 220) type = GetShaderStringAndTypeForCustomColourFX(slot, static_cast<short>(id - 200), &text);
        // The "HSC" definition reads the matrix from L0..L2 and the offset from L3, as the HSC
        // presets do; the "RGB" and "alpha test" definitions read the colour from L0.
        if (id < 220 && type != kCustomShaderHSC) {
            plainLocals();
            MatrixLocals(target, 1, m);
        } else {
            MatrixLocals(target, 0, m);
            Local(target, 3, c3 * 0.25f, c3 * 0.25f, c3 * 0.25f, 0);
        }
        // Comes after BindPicture, since the text replaces that of the bound program. It is
        // non-null just on the call that claimed the load, so later draws skip the costly upload.
        if (text) LoadProgramText(target, text);
        return;
    }
    BindPicture(layer, target, slot, position);
    plainLocals();
}

}  // namespace orv
