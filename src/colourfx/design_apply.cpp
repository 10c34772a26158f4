// Drawing a layer through a programmable colour FX design: each sub-shader's locals and
// textures, the design-wide locals, the program text generated and loaded after a change, the
// design's composite mode and pixel zoom; and the noise texture of the noise sub-shader.
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "colourfx/catalogue.h"
#include "colourfx/designs.h"
#include "colourfx/textures.h"
#include "core/util.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

// The array reference of five chars takes a four-letter literal with its terminator and nothing
// shorter or longer, and constexpr lets the table below be built at compile time.
constexpr uint32_t K(const char (&c)[5]) { return SubShaderKind(c); }

// How many consecutive locals and texture units a kind takes. The counts must agree with what
// ApplySlot uploads and with the highest numbered token in the kind's text: kyLM writes L to L + 5
// and its text reads parameters 1 to 6, so its count is 6. A smaller count would let the next slot
// overwrite its last locals.
struct KindCounts {
    uint32_t kind;
    int locals;
    int textures;
};
constexpr KindCounts kKindCounts[] = {
    {K("dRGB"), 1, 0}, {K("duoT"), 2, 0}, {K("tkCA"), 3, 0}, {K("HSBr"), 4, 0}, {K("rgbG"), 0, 1},
    {K("rdAL"), 0, 0}, {K("Satr"), 1, 0}, {K("trAN"), 3, 0}, {K("iRGB"), 0, 0}, {K("AScA"), 2, 1},
    {K("kyLM"), 6, 1}, {K("kyAB"), 2, 2}, {K("blUR"), 2, 0}, {K("blr2"), 2, 0}, {K("blr3"), 2, 0},
    {K("edGE"), 2, 0}, {K("grAD"), 3, 0}, {K("grVG"), 1, 0}, {K("cbAL"), 1, 0}, {K("nos1"), 2, 1},
    {K("qClr"), 1, 0}, {K("gCol"), 1, 0}, {K("frBL"), 1, 2},
};

// Zero stands for "not made yet", which works because glGenTextures does not hand out the name
// zero.
std::atomic<uint32_t> noiseTableProgrammableFXTextureID{0};

// The folds of the program each design's object holds in each context (under the design lock).
std::array<std::array<std::vector<DESIGN_LOCAL_FOLD>, kDesignContexts>, kNumProgrammableShaders>& LoadedFolds() {
    // Made on first use and left allocated, so no destructor runs at exit while a draw might still
    // read it.
    static auto* folds =
        new std::array<std::array<std::vector<DESIGN_LOCAL_FOLD>, kDesignContexts>, kNumProgrammableShaders>();
    return *folds;
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
// Besides zero, this catches values so small that the reciprocal overflows: 1e-40 would give
// infinity and yields 0 instead.
float Inverse(float v) { return v != 0 && std::isfinite(1.0f / v) ? 1.0f / v : 0.0f; }

// The working state of one draw. The pointers are borrowed, and `slot` names the sub-shader whose
// parameters are looked up, so the caller sets it before each ApplySlot and returns it to 0 for
// the design-wide values.
struct Applier {
    GLenum target;
    ONEGLMOVIE* layer;
    PROGRAMMABLE_SHADER_INFO* design;
    int slot = 0;
    GLint fixedUnits = 8;

    // `start` is the value kept when the lookup writes nothing; NaN and infinity become 0 before
    // they can reach a local.
    float Resolve(int32_t key, float start) {
        float v = start;
        GetShaderParameterMappedValue(layer, design, slot, key, &v);
        return Finite(v);
    }
    // Unpacks a colour with red in the top byte: 0xFF800040 gives 1, 0.502, 0, 0.251. It reads the
    // stored controller value directly, not through Resolve, and a missing parameter gives zero in
    // all four components, alpha included.
    void Colour(int32_t key, float out[4]) {
        const ONE_MAPPED_SHADER_PARAM* p = GetMappedShaderParam(design, slot, key);
        const uint32_t c = p ? static_cast<uint32_t>(p->controllerValue) : 0;
        out[0] = static_cast<float>((c >> 24) & 0xff) / 255.0f;
        out[1] = static_cast<float>((c >> 16) & 0xff) / 255.0f;
        out[2] = static_cast<float>((c >> 8) & 0xff) / 255.0f;
        out[3] = static_cast<float>(c & 0xff) / 255.0f;
    }
    bool On(int32_t key) {
        const ONE_MAPPED_SHADER_PARAM* p = GetMappedShaderParam(design, slot, key);
        return p && (p->enableFlags & 1);
    }
    // The slots' locals as loaded this frame, for the folds that multiply them.
    std::array<std::array<float, 4>, kFirstFoldLocal> loaded{};
    // Uploads one local of the bound program object and remembers the values for the folds. Locals
    // from kFirstFoldLocal upwards are the folds' own results, so they are uploaded but not
    // remembered.
    void Local(int index, float a, float b, float c, float d) {
        const std::array<float, 4> v{Finite(a), Finite(b), Finite(c), Finite(d)};
        if (index >= 0 && index < kFirstFoldLocal) loaded[static_cast<size_t>(index)] = v;
        glProgramLocalParameter4fARB(target, static_cast<GLuint>(index), v[0], v[1], v[2], v[3]);
    }
    // Leaves unit 0 active, which the later filter calls on the layer's own texture rely on. The
    // filter belongs to the texture object, so `nearest` also affects other users of the same
    // texture.
    void Bind(int unit, GLenum texTarget, GLuint name, bool nearest) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // Fragment programs choose their targets themselves; the fixed units also get the enables.
        if (unit < fixedUnits) {
            glEnable(texTarget);
            glEnable(target);
        }
        glBindTexture(texTarget, name);
        if (nearest) {
            glTexParameteri(texTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(texTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    // The program texts read the drawn layer as texture[ 0 ], so the kinds that fetch another
    // layer's picture put the drawn one back on unit 0 afterwards.
    void RebindOwn() {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, layer->currentTexture);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glEnable(target);
    }
    // A layer chosen by a menu value: 1..count picks layer value - 1, anything else the layer drawn.
    struct Source {
        GLuint texture;
        float w, h;
        ONEGLMOVIE* layer;
    };
    // The menu value is truncated, so 2.9 picks layer index 1. A layer that cannot be fetched also
    // falls back to the one drawn.
    Source SourceLayer(float v) {
        const int n = TruncToInt32(v);
        if (n > 0 && n <= GetNumOrv3Layers()) {
            if (ONEGLMOVIE* other = GetGLMovie(n - 1)) {
                int32_t w = 0, h = 0;
                const GLuint t = GetTextureIDAndTextureSizeForLayerMovie(other, n - 1, &w, &h);
                // Choosing a source also updates the other layer's stored size; the result carries
                // the same size as floats.
                other->drawTextureWidth = static_cast<int16_t>(w);
                other->drawTextureHeight = static_cast<int16_t>(h);
                return {t, static_cast<float>(w), static_cast<float>(h), other};
            }
        }
        return {layer->currentTexture, static_cast<float>(layer->drawTextureWidth),
                static_cast<float>(layer->drawTextureHeight), layer};
    }
};

float Ratio(float a, float b) { return b != 0 ? a / b : 0.0f; }

// The placement of layer B over the drawn one, from B's own aspect, turn, size and position:
// the first two columns of the transform as rows (x' = r0 . (x, y, 1), y' = r1 . (x, y, 1)).
void PlacementOf(const ONEGLMOVIE* b, float wB, float hB, float r0[3], float r1[3]) {
    const float cx = wB / 2, cy = hB / 2;
    const float aspect = Finite(b->parameters[32].value.load());
    float ax = 1, ay = 1;
    // Aspect 0 leaves both axes at 1, 64 gives ax = 0.5, and 192 gives ay = 0.5.
    if (aspect > 128) ay = (aspect - 128) / 128;
    else ax = (128 - aspect) / 128;
    const float theta = -Finite(b->parameters[2].value.load()) * 3.14159265f / 180.0f;
    const float s = std::sin(theta), c = std::cos(theta);
    const float size = Finite(b->parameters[5].value.load());
    // The transform runs from the drawn position back to B's texels, hence the reciprocal: size 2
    // steps half as far and shows B twice as large. Size 0 gives k = 0, which sends all positions
    // to one point instead of dividing by zero. A negative size mirrors x alone, since ky takes
    // the absolute value.
    const float k = size != 0 ? 1.0f / size : 0.0f;
    const float X = Finite(b->parameters[14].value.load()), Y = Finite(b->parameters[15].value.load());
    // p' = k' * R * A * (p - c) + c + (-X cx, Y cy), with k' = (k, |k|).
    const float kx = k, ky = std::fabs(k);
    const float m00 = kx * c * ax, m01 = -kx * s * ay;
    const float m10 = ky * s * ax, m11 = ky * c * ay;
    const float tx = cx - X * cx, ty = cy + Y * cy;
    r0[0] = m00;
    r0[1] = m01;
    // The offset keeps B's centre fixed under the turn and scaling. For B 640 wide with k = 1, no
    // turn and X = 0 it is -320 + 320 = 0, so x' = x; X = 0.5 makes tx 160 and the offset -160,
    // which moves B 160 texels to the right.
    r0[2] = -(m00 * cx + m01 * cy) + tx;
    r1[0] = m10;
    r1[1] = m11;
    r1[2] = -(m10 * cx + m11 * cy) + ty;
}

// Frame-blend state: examined once per rendered frame, whichever output draws first.
float PlaybackFraction(ONEGLMOVIE* layer, GLuint* current, GLuint* previous) {
    const int32_t n = static_cast<int32_t>(GetOrvaneOutputFrameCount());
    if (layer->frameBlendFrameCount != n) {
        layer->frameBlendFrameCount = n;
        if (layer->frameBlendTexture != layer->currentTexture) {
            layer->frameBlendTexture = layer->currentTexture;
            // Remembers where playback stood when this picture arrived, so the fraction starts
            // near 0 and grows as the accumulator moves on.
            layer->displayedFrame = layer->frameAccumulator;
            layer->frameBlendToggle = static_cast<uint8_t>(layer->frameBlendToggle ^ 1);
        }
    }
    *current = layer->currentTexture;
    *previous = GetLastLoadedMovieTexture(layer);
    float f = fLimitClamp(Finite(layer->frameAccumulator - layer->displayedFrame), 0, 1);
    // The toggle flips with each new picture, and the swap with 1 - f leaves the plain mix
    // unchanged: at f = 0.25 the current picture has weight 0.25, and after the swap the previous
    // one has 0.75, which is the same blend.
    if (layer->frameBlendToggle) {
        std::swap(*current, *previous);
        f = 1 - f;
    }
    return fLimitClamp(f, 0, 1);
}

// Loads one slot's locals and textures from the running numbers. The walk must match
// AssignSubShaderResources, because the program text was written with the numbers that walk gave.
// Kinds without resources, and unknown kinds, return early and use up no numbers.
void ApplySlot(Applier& a, ONE_SUBSHADER_SLOT& s, int& nextLocal, int& nextTexture) {
    int locals = 0, textures = 0;
    GetSubShaderKindCounts(s.kind, &locals, &textures);
    if (locals == 0 && textures == 0) return;
    s.firstLocal = nextLocal;
    s.firstTexture = nextTexture;
    const int L = s.firstLocal, T = s.firstTexture;
    const uint32_t kind = s.kind;
    float c1[4], c2[4], c3[4];
    if (kind == K("dRGB")) {
        a.Local(L, a.Resolve(0, 0), a.Resolve(1, 0), a.Resolve(2, 0), a.Resolve(3, 0));
    } else if (kind == K("duoT")) {
        a.Colour(35, c1);
        a.Colour(36, c2);
        a.Local(L, c1[0], c1[1], c1[2], c1[3]);
        a.Local(L + 1, c2[0], c2[1], c2[2], c2[3]);
    } else if (kind == K("tkCA")) {
        a.Colour(66, c1);
        a.Colour(67, c2);
        a.Colour(68, c3);
        a.Local(L, c1[0], c1[1], c1[2], c1[3]);
        a.Local(L + 1, c2[0], c2[1], c2[2], c2[3]);
        a.Local(L + 2, c3[0], c3[1], c3[2], c3[3]);
    } else if (kind == K("HSBr")) {
        ColourMatrix m;
        GetHSBMatrix(m, a.Resolve(9, 0) * 360.0f, a.Resolve(10, 0.5f) * 2.0f, a.Resolve(16, 0.5f) * 2.0f);
        const float bright = a.Resolve(11, 0);
        // One local takes m[0][c], m[1][c], m[2][c], because the text computes an output channel
        // with a single DP3: red = r * m[0][0] + g * m[1][0] + b * m[2][0].
        a.Local(L, m[0][0], m[1][0], m[2][0], 0);
        a.Local(L + 1, m[0][1], m[1][1], m[2][1], 0);
        a.Local(L + 2, m[0][2], m[1][2], m[2][2], 0);
        a.Local(L + 3, bright, bright, bright, 0);
    } else if (kind == K("rgbG")) {
        a.Bind(T, GL_TEXTURE_1D, a.design->curveTextureID, true);
    } else if (kind == K("Satr")) {
        const float r = a.Resolve(37, 0), g = a.Resolve(38, 0), b = a.Resolve(39, 0);
        // Scales the weights to a sum of 1, so 1, 1, 2 becomes 0.25, 0.25, 0.5. A sum of zero or
        // less uses the fixed weights instead.
        const float sum = r + g + b;
        if (sum > 0) a.Local(L, r / sum, g / sum, b / sum, 1);
        else a.Local(L, 0.3f, 0.6f, 0.1f, 1);
    } else if (kind == K("trAN")) {
        const float gain = a.Resolve(41, 0), hard = a.Resolve(42, 0), inv = a.Resolve(43, 0);
        float alphaGain = a.Resolve(65, 1);
        // The text multiplies the output alpha by this value, so a zero would make the whole layer
        // vanish; it counts as 1.
        if (alphaGain == 0) alphaGain = 1;
        a.Colour(40, c1);
        a.Colour(44, c2);
        a.Local(L, c1[0], c1[1], c1[2], 1);
        a.Local(L + 1, gain, hard, inv, a.On(44) ? 1.0f : 0.0f);
        a.Local(L + 2, c2[0], c2[1], c2[2], alphaGain);
    } else if (kind == K("AScA")) {
        const Applier::Source b = a.SourceLayer(a.Resolve(57, 0));
        a.Bind(T, GL_TEXTURE_RECTANGLE_ARB, b.texture, true);
        a.RebindOwn();
        const float xres = a.Resolve(58, 1), yres = a.Resolve(59, 1), cw = a.Resolve(60, 1), ch = a.Resolve(61, 1);
        a.Local(L, xres, yres, Inverse(xres), Inverse(yres));
        // The third value is the number of cells across the source: 160 texels with cells 10 wide
        // gives 16, by which the text turns brightness into a column.
        a.Local(L + 1, cw, ch, Ratio(b.w, cw), 0);
    } else if (kind == K("kyLM")) {
        const Applier::Source b = a.SourceLayer(a.Resolve(51, 0));
        a.Bind(T, GL_TEXTURE_RECTANGLE_ARB, b.texture, false);
        a.RebindOwn();
        const float w = a.layer->drawTextureWidth, h = a.layer->drawTextureHeight;
        // Factors from the drawn layer's texels to B's: B 320 wide over a layer 640 wide gives
        // 0.5.
        a.Local(L, Ratio(b.w, w), Ratio(b.h, h), 0, 0);
        a.Local(L + 1, a.Resolve(71, 1), a.Resolve(55, 0), a.Resolve(56, 0.5f), a.Resolve(52, 0));
        float r0[3], r1[3];
        PlacementOf(b.layer, b.w, b.h, r0, r1);
        a.Local(L + 2, r0[0], r0[1], r0[2], 0);
        a.Local(L + 3, r1[0], r1[1], r1[2], 0);
        // The zeros in z and w are the lower bounds of the text's inside test, x and y the upper
        // ones.
        a.Local(L + 4, b.w, b.h, 0, 0);
        const auto& bp = b.layer->parameters;
        a.Local(L + 5, bp[8].value.load(), bp[9].value.load(), bp[10].value.load(), bp[7].value.load());
    } else if (kind == K("kyAB")) {
        const Applier::Source b = a.SourceLayer(a.Resolve(45, 0));
        const Applier::Source c = a.SourceLayer(a.Resolve(46, 0));
        a.Bind(T, GL_TEXTURE_RECTANGLE_ARB, b.texture, false);
        a.Bind(T + 1, GL_TEXTURE_RECTANGLE_ARB, c.texture, false);
        a.RebindOwn();
        const float w = a.layer->drawTextureWidth, h = a.layer->drawTextureHeight;
        a.Local(L, Ratio(b.w, w), Ratio(b.h, h), Ratio(c.w, w), Ratio(c.h, h));
        a.Local(L + 1, a.Resolve(48, 1), a.Resolve(49, 2), a.Resolve(50, 0.5f), 0);
    } else if (kind == K("blUR")) {
        a.Local(L, 50 * a.Resolve(72, 1), 50 * a.Resolve(73, 1), 0, 0);
        a.Local(L + 1, 1, 1, 1, 1);
    } else if (kind == K("blr2") || kind == K("blr3")) {
        const bool radial = kind == K("blr3");
        const float xd = a.Resolve(radial ? 77 : 74, 1), yd = a.Resolve(radial ? 78 : 75, 1),
                    hd = a.Resolve(radial ? 79 : 76, 1);
        // These must equal the filter_atten and radial_atten constants in the program texts, since
        // the sum that normalises those taps is worked out here.
        static constexpr float kTapWeights[9] = {0.1f, 0.2f, 0.5f, 0.8f, 1.0f, 0.8f, 0.5f, 0.2f, 0.1f};
        float n = 0;
        // Clamps as the text's MUL_SAT does. With hd = 1 all nine weights reach 1, so n = 9 and
        // the factor is 0.111; with hd = 0.1 the sum is 4.2 and the factor 0.238; with hd = 0 both
        // are 0 and the blur gives black.
        for (float w : kTapWeights) n += fLimitClamp(w * 10 * hd, 0, 1);
        a.Local(L, 5000 * xd, 5000 * yd, 10 * hd, Inverse(n));
        if (radial) a.Local(L + 1, a.Resolve(80, 0) + 0.5f, a.Resolve(81, 0) + 0.5f, a.Resolve(82, 1), 1);
        else a.Local(L + 1, 1, 1, 1, 1);
    } else if (kind == K("edGE")) {
        a.Local(L, 1, 1, 0, 0);
        a.Local(L + 1, 1, 1, 1, 1);
    } else if (kind == K("grAD")) {
        a.Colour(27, c1);
        a.Colour(29, c2);
        a.Local(L, c1[0], c1[1], c1[2], 1);
        a.Local(L + 1, c2[0], c2[1], c2[2], 1);
        a.Local(L + 2, a.Resolve(31, 0), 0, a.Resolve(70, 0), 0);
    } else if (kind == K("grVG")) {
        a.Local(L, a.Resolve(14, 0), a.Resolve(15, 0), a.Resolve(12, 0), a.Resolve(13, 0));
    } else if (kind == K("cbAL")) {
        const float t = a.Resolve(8, 0);
        // Trades red against blue with green fixed: t = 0 gives (0, 1, 1), 0.5 gives (0.5, 1,
        // 0.5), and 1 gives (1, 1, 0).
        a.Local(L, t, 1, 1 - t, 1);
    } else if (kind == K("nos1")) {
        if (noiseTableProgrammableFXTextureID.load() == 0) SetUpProgrammableFXNoiseTableMovieTextures();
        a.Bind(T, GL_TEXTURE_2D, noiseTableProgrammableFXTextureID.load(), false);
        a.Local(L, a.Resolve(18, 1), a.Resolve(19, 1), a.Resolve(17, 1), 1);
        // Fresh offsets on each draw make the grain move. The low byte over 256 stays within 0 to
        // 0.996.
        const float r1 = static_cast<float>(Rand1(0) & 0xff) / 256.0f;
        const float r2 = static_cast<float>(Rand1(0) & 0xff) / 256.0f;
        const float r3 = static_cast<float>(Rand1(0) & 0xff) / 256.0f;
        a.Local(L + 1, r1, r2, r3, 1);
    } else if (kind == K("qClr")) {
        a.Local(L, a.Resolve(20, 255), a.Resolve(21, 255), a.Resolve(22, 255), 255);
    } else if (kind == K("gCol")) {
        a.Local(L, a.Resolve(24, 1), a.Resolve(25, 1), a.Resolve(26, 1), 1);
    } else if (kind == K("frBL")) {
        const float mode = a.Resolve(63, 0), autoMode = a.Resolve(64, 0);
        GLuint current = a.layer->currentTexture, previous = GetLastLoadedMovieTexture(a.layer);
        float f = 0;
        if (autoMode == 1) f = PlaybackFraction(a.layer, &current, &previous);
        else if (autoMode == 0) f = a.Resolve(62, 0);
        a.Bind(T, GL_TEXTURE_RECTANGLE_ARB, current, true);
        a.Bind(T + 1, GL_TEXTURE_RECTANGLE_ARB, previous, true);
        a.Local(L, f, mode, 0, 0);
    }
    nextLocal += locals;
    nextTexture += textures;
}

}  // namespace

void GetSubShaderKindCounts(uint32_t kind, int* locals, int* textures) {
    int l = 0, t = 0;
    for (const KindCounts& k : kKindCounts)
        if (k.kind == kind) {
            l = k.locals;
            t = k.textures;
            break;
        }
    if (locals) *locals = l;
    if (textures) *textures = t;
}

// Numbers the slots before the text is generated. Locals up to 10 are design-wide and unit 0 is
// the layer's picture, hence the starts at 11 and 1. For dRGB, kyAB, Satr the first locals are 11,
// 12, 14 and the first textures 1, 1, 3. Suppressed slots get nothing, so the suppression flags
// must be current.
void AssignSubShaderResources(PROGRAMMABLE_SHADER_INFO* design) {
    if (!design) return;
    int nextLocal = 11, nextTexture = 1;
    for (auto& s : design->subShaders) {
        if (s.flags & kSlotSuppressed) continue;
        int l = 0, t = 0;
        GetSubShaderKindCounts(s.kind, &l, &t);
        if (l == 0 && t == 0) continue;
        s.firstLocal = nextLocal;
        s.firstTexture = nextTexture;
        nextLocal += l;
        nextTexture += t;
    }
}

void DoProgrammable_ShaderColourFX(short output, ONEGLMOVIE* layer, long colourFXid, short catalogueIndex) {
    const int index = static_cast<int>(colourFXid) - kFirstDesignColourFX;
    if (!layer || index < 0 || index >= kNumProgrammableShaders) return;
    // Recursive because GetShaderStringAndTypeForProgrammableColourFX takes the same lock again
    // further down.
    std::lock_guard<std::recursive_mutex> lock(DesignLock());
    PROGRAMMABLE_SHADER_INFO* design = GetProgrammableShaderInfo(index);
    const GLenum target = layer->fragmentTarget;
    Applier a{target, layer, design};
    static GLint fixedUnits = 0;
    if (fixedUnits == 0) glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
    a.fixedUnits = fixedUnits > 0 ? fixedUnits : 4;
    // 1-2. The layer's picture and the row's program object in this context.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, layer->currentTexture);
    glEnable(target);
    glBindProgramARB(target, GetColourProgramID(output, catalogueIndex));
    // The program text after a change, generated and loaded before the locals: a new text goes
    // into a new program object (the GL's drawing state can keep the texture units of an
    // object's earlier text: Mesa draws a text that samples fewer units than the one it replaced
    // with the old units' state, and crashes), and locals belong to the object. The slots'
    // numbers are those this frame's locals use.
    const char* text = nullptr;
    // A zero marks a design changed since this context last built it. Generating sets it to 1, so
    // the text is built once per change and context.
    if (output >= 0 && output < kDesignContexts && design->programBuilt[static_cast<size_t>(output)] == 0) {
        SetupShaderDisplayMasterEnables(design);
        AssignSubShaderResources(design);
        GetShaderStringAndTypeForProgrammableColourFX(output, index, &text);
    }
    if (text) {
        // The object gets the text without its steps that change nothing, and the folds it reads.
        std::vector<DESIGN_LOCAL_FOLD>& folds = LoadedFolds()[static_cast<size_t>(index)][static_cast<size_t>(output)];
        // The folds stay stored after this draw, because later frames reuse the program without
        // generating it again but must still upload the products.
        const std::string loaded = TightenDesignProgram(design, text, &folds);
        SHADER_LOG("shader id - %d :\n%s", colourFXid, loaded.c_str());
        ReportProgramErrors(target, __FILE__, __LINE__);
        RenewColourProgramID(output, catalogueIndex);
        glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(loaded.size()), loaded.c_str());
        ReportProgramErrors(target, __FILE__, __LINE__);
        SHADER_LOG("->Shader Upload %d context=%d\n", colourFXid, output);
    }
    // The sub-shaders' locals and textures.
    int nextLocal = 11, nextTexture = 1;
    for (int k = 0; k < kSubShaderSlots; ++k) {
        ONE_SUBSHADER_SLOT& s = design->subShaders[static_cast<size_t>(k)];
        if (s.flags & kSlotSuppressed) continue;
        a.slot = k;
        ApplySlot(a, s, nextLocal, nextTexture);
    }
    a.slot = 0;
    // Each fold: the product of the locals of its run of scalings.
    if (output >= 0 && output < kDesignContexts)
        for (const DESIGN_LOCAL_FOLD& f : LoadedFolds()[static_cast<size_t>(index)][static_cast<size_t>(output)]) {
            // The product starts from ones: (0.5, 1, 1, 1) and (0.5, 2, 1, 1) give (0.25, 2, 1,
            // 1). It runs after the slots, since it needs the values they loaded this frame.
            std::array<float, 4> p{1, 1, 1, 1};
            for (int32_t l : f.factors)
                if (l >= 0 && l < kFirstFoldLocal)
                    for (size_t c = 0; c < 4; ++c) p[c] *= a.loaded[static_cast<size_t>(l)][c];
            a.Local(f.local, p[0], p[1], p[2], p[3]);
        }
    // The design-wide locals.
    const float w = layer->drawTextureWidth > 0 ? layer->drawTextureWidth : 1;
    const float h = layer->drawTextureHeight > 0 ? layer->drawTextureHeight : 1;
    const float zx = a.Resolve(kGlobalXZoom, 0), zy = a.Resolve(kGlobalYZoom, 0);
    const float sx = a.Resolve(kGlobalXShift, 0), sy = a.Resolve(kGlobalYShift, 0);
    float qx = a.Resolve(kGlobalXQuantise, 0.001f), qy = a.Resolve(kGlobalYQuantise, 0.001f);
    a.Local(4, w, h, 1 / w, 1 / h);
    // Zooms about the middle, then shifts in texels. With zx = 0.5 and w = 640 the row is 0.5x +
    // 160, so the centre 320 stays at 320. Locals 1 and 2 are rows for a DP3 with (x, y, 1).
    a.Local(1, 1 - zx, 0, (1 - zx) * (-w / 2) + w / 2 + sx, 0);
    a.Local(2, 0, 1 - zy, (1 - zy) * (-h / 2) + h / 2 + sy, 0);
    a.Local(3, 0, 0, 1, 0);
    a.Local(5, w, h, 0, 0);
    // Step and reciprocal side by side for the quantise text: with step 8, x = 21 becomes 2.625,
    // then 2, then 16.
    a.Local(6, qx, Inverse(qx), qy, Inverse(qy));
    a.Local(7, a.Resolve(kGlobalXTile, 1), a.Resolve(kGlobalXRoll, 0), a.Resolve(kGlobalYTile, 1),
            a.Resolve(kGlobalYRoll, 0));
    const float rotate = a.Resolve(kGlobalRotate, 0);
    a.Local(10, rotate, a.Resolve(kGlobalRotateSwirl, 0), rotate, rotate);
    float crop[4] = {0, 0, 0, 0};
    if (a.On(kGlobalCropColour)) a.Colour(kGlobalCropColour, crop);
    a.Local(8, crop[0], crop[1], crop[2], crop[3]);
    a.Local(9, a.Resolve(kGlobalFXMix, 1), 0, 0, 0);
    // 8-10. Unit 0, the composite mode and the pixel zoom.
    glActiveTexture(GL_TEXTURE0);
    if (a.On(kGlobalComposite)) {
        // With no row for the value, the blend state stays as it was.
        const PREFS_ATTRIBUTE_KEY_VALUE* row = GetAtributeKeyFromValueAutoInit(
            &GetGLCompositeModesKeysAutoInit, TruncToInt32(a.Resolve(kGlobalComposite, 0)));
        if (row) {
            glBlendFunc(static_cast<GLenum>(row->extra[0]), static_cast<GLenum>(row->extra[1]));
            glBlendEquation(static_cast<GLenum>(row->extra[2]));
        }
    }
    // Set on each draw, so switching the pixel zoom off brings linear filtering back. It also
    // replaces the nearest filter that a Bind of this same texture may have set above.
    const GLint filter = a.On(kGlobalPixelZoom) ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, filter);
}

uint32_t GetNoiseTableProgrammableFXTextureID(long) { return noiseTableProgrammableFXTextureID.load(); }

// Drops the name without deleting the GL object; the next nos1 slot then makes a new texture.
void ForgetNoiseTableProgrammableFXTexture() { noiseTableProgrammableFXTextureID.store(0); }

void SetUpProgrammableFXNoiseTableMovieTextures() {
    // glGetString returns null without a current context; the name then stays 0 and a later call
    // tries again.
    if (noiseTableProgrammableFXTextureID.load() != 0 || glGetString(GL_VERSION) == nullptr) return;
    GLuint name = 0;
    glGenTextures(1, &name);
    std::vector<uint8_t> noise(256 * 256);
    for (uint8_t& b : noise) {
        const uint8_t v = static_cast<uint8_t>(Rand1(0) & 0xff);
        // Values below 50 turn black, about a fifth of the texels, and the rest keep 50 to 255.
        b = v < 50 ? 0 : v;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    // The noise text adds texel coordinates to its lookup, far beyond 1, so the table has to
    // repeat.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 256, 256, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, noise.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    noiseTableProgrammableFXTextureID.store(name);
}

}  // namespace orv
