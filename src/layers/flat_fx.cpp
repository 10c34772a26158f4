/*
 * Draws the flat effects as immediate-mode quads and strips: some place the layer texture on
 * scaled or cropped quads, others cover the view with a mask that leaves a hole. The functions
 * read size, aspect and strobe from the layer's per-draw fields, several through a Frame copy, so
 * DrawContents has to fill those first. Rows sharing a function are told apart by drawFxId.
 * Texture coordinates written here are in texels, except for the tiles, which put a texel scale on
 * the texture matrix and reset it afterwards.
 */
#include "layers/flat_fx.h"

#include <array>
#include <cmath>

#include "core/util.h"
#include "engine/texture_load.h"
#include "layers/fx_support.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

constexpr float kTwoPi = 6.28318530718f;

struct Frame {
    float s, as, aX, aY, T, w, h, alpha;
};
Frame FrameOf(const ONEGLMOVIE* m) {
    return {m->drawSize,        m->drawAbsSize,
            m->drawAspectX,     m->drawAspectY,
            m->drawTextureAspect, static_cast<float>(m->drawTextureWidth),
            static_cast<float>(m->drawTextureHeight), m->drawStrobeAlpha};
}

void TextureIdentity() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Each channel takes one byte divided by 256, so full white is never reached: r = 0x80FF gives red
// 0.996, green 0.5 and blue 0.
void RandomColour(long r, float alpha) {
    glColor4f(static_cast<float>(r & 255) / 256.0f, static_cast<float>((r >> 8) & 255) / 256.0f,
              static_cast<float>((r >> 16) & 255) / 256.0f, alpha);
}

// One texture quad with the four texture corners and vertices given in turn.
void Quad(const float (&t)[4][2], const float (&v)[4][2]) {
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(t[i][0], t[i][1]);
        glVertex3f(v[i][0], v[i][1], 0);
    }
}

// The keystoned window of the shutters: top left, bottom left, bottom right, top right.
std::array<std::array<float, 2>, 4> ShutterWindow(const ONEGLMOVIE* m) {
    // The eight offsets are added after the size, so a keystone keeps its extent when the layer is
    // resized. With s = 1 and T = 1.5 the top left corner is at -1.5 + k(19), 1 + k(20).
    const float s = m->drawSize, T = m->drawTextureAspect;
    auto k = [m](int n) { return FxValue(m, n); };
    return {{{-s * T + k(19), s + k(20)}, {-s * T + k(21), -s + k(22)}, {s * T + k(23), -s + k(24)}, {s * T + k(25), s + k(26)}}};
}

void BindWhite() { glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID()); }

// A colour of the hue wheel for the gradient rectangle: 0 white, 255 the colour FX colour.
void HueOrColour(const ONEGLMOVIE* m, int32_t v, float* rgb) {
    if (v == 0) {
        rgb[0] = rgb[1] = rgb[2] = 1.0f;
    } else if (v == 255) {
        rgb[0] = FxValue(m, 8);
        rgb[1] = FxValue(m, 9);
        rgb[2] = FxValue(m, 10);
    } else {
        rgb[0] = rgb[1] = rgb[2] = 1.0f;
        LayersDrawing().GetHueColour(v, &rgb[0], &rgb[1], &rgb[2]);
    }
}

// Two rings of triangle strips around the origin: the soft edge (from `outer` in the mask colour to
// `inner` transparent) and the mask itself (from `outer` out to 16 units).
void MaskRings(int steps, float outer, float inner, float alpha) {
    // steps must be at least 1. It is also the number of sides: 96 looks round, 3 gives a triangle
    // with one corner at the top, since angle 0 lies on the Y axis.
    const float theta = kTwoPi / static_cast<float>(steps);
    glBegin(GL_TRIANGLE_STRIP);
    // The last step repeats the first angle and closes the ring.
    for (int i = 0; i <= steps; ++i) {
        const float a = theta * static_cast<float>(i), sn = std::sin(a), cs = std::cos(a);
        glColor4f(0, 0, 0, alpha);
        glVertex3f(outer * sn, outer * cs, 0);
        glColor4f(0, 0, 0, 0);
        glVertex3f(inner * sn, inner * cs, 0);
    }
    glEnd();
    glColor4f(0, 0, 0, alpha);
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= steps; ++i) {
        const float a = theta * static_cast<float>(i), sn = std::sin(a), cs = std::cos(a);
        glVertex3f(16.0f * sn, 16.0f * cs, 0);
        glVertex3f(outer * sn, outer * cs, 0);
    }
    glEnd();
}

}  // namespace

void DrawInfinitePlane(ONEGLMOVIE* m) {
    const Frame f = FrameOf(m);
    glScalef(f.as * f.aX, f.s * f.aY, f.s);
    DrawPlaneQuad(m);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, false);
    glColor4f(1, 1, 1, 1);
    glColor4f(0, 0, 0, 1);
    const float x = f.s * f.T, y = f.s;
    const float pts[10][2] = {{-16, -16}, {-x, -y}, {16, -16}, {x, -y}, {16, 16}, {x, y}, {-16, 16}, {-x, y}, {-16, -16}, {-x, -y}};
    glBegin(GL_TRIANGLE_STRIP);
    for (const auto& p : pts) glVertex3f(p[0], p[1], 0);
    glEnd();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, true);
}

void DrawUnityScalePlane(ONEGLMOVIE* m) {
    const Frame f = FrameOf(m);
    float vpW = 1, vpH = 1;
    LayerViewportSize(m, &vpW, &vpH);
    // The view is 2 units wide, so a half width of f.w / vpW maps one texel to one pixel: 960
    // texels in a 1920 pixel viewport give 0.5. The height follows from 1 / T.
    const float hw = f.w / vpW, r = f.T != 0.0f ? 1.0f / f.T : 1.0f;
    const float size = m->drawFxId == 7 ? f.s : 1.0f;
    TextureIdentity();
    glScalef(size * f.aX, size * f.aY, 1);
    glBegin(GL_QUADS);
    Quad({{0, 0}, {0, f.h}, {f.w, f.h}, {f.w, 0}}, {{-hw, hw * r}, {-hw, -hw * r}, {hw, -hw * r}, {hw, hw * r}});
    glEnd();
}

void DrawFillScreenPlane(ONEGLMOVIE* m) {
    const Frame f = FrameOf(m);
    float vpW = 1, vpH = 1;
    LayerViewportSize(m, &vpW, &vpH);
    // q is half the view's height in units, so the picture is stretched to the view's shape and
    // its own aspect is ignored.
    const float q = vpH / vpW;
    TextureIdentity();
    glScalef(f.as * f.aX, f.s * f.aY, 1);
    glBegin(GL_QUADS);
    Quad({{0, 0}, {0, f.h}, {f.w, f.h}, {f.w, 0}}, {{-1, q}, {-1, -q}, {1, -q}, {1, q}});
    glEnd();
}

void DrawStretchPlane(ONEGLMOVIE* m) {
    const Frame f = FrameOf(m);
    // Parameter 35 picks the first texel row and 36 the height of the band, at least 1/256 of the
    // picture: with h = 1080, bytes 0 and 127 show rows 0 to 540.
    const float start = std::trunc(f.h * static_cast<float>(FxByte(m, 35)) / 255.0f);
    const float end = std::trunc(f.h * static_cast<float>(FxByte(m, 35)) / 255.0f +
                                 f.h * static_cast<float>(1 + FxByte(m, 36)) / 256.0f);
    const float x = f.s * f.T, y = f.s, w = std::trunc(f.w);
    glBegin(GL_QUADS);
    Quad({{0, start}, {0, end}, {w, end}, {w, start}}, {{-x, y}, {-x, -y}, {x, -y}, {x, y}});
    glEnd();
}

void DrawPanoramaSlices(ONEGLMOVIE* m) {
    const Frame f = FrameOf(m);
    const int32_t n = FxByte(m, 35) / 16 + 1;
    // The n slices, 1 to 16 of them, stand side by side and centred. Each is s * T wide and s / n
    // high, which keeps the picture's proportions.
    const float band = f.s * f.T, top = f.s / (2.0f * static_cast<float>(n)), bottom = -top;
    // Whole rows per slice; a remainder is left out: 1080 rows in 7 slices give 154 each and drop
    // 2.
    const int32_t t = static_cast<int32_t>(f.h) / n;
    float x = -static_cast<float>(n) * band / 2.0f;
    glBegin(GL_QUADS);
    for (int32_t k = 0; k < n; ++k) {
        const float t0 = static_cast<float>(k * t), t1 = static_cast<float>((k + 1) * t), w = std::trunc(f.w);
        Quad({{0, t0}, {w, t0}, {w, t1}, {0, t1}}, {{x, top}, {x + band, top}, {x + band, bottom}, {x, bottom}});
        x += band;
    }
    glEnd();
}

void SteppingTile(int32_t c, int32_t nx, int32_t ny, int32_t* column, int32_t* row) {
    // Negative counters are mirrored and grid counts raised to 1, so the remainders stay in range
    // and no division is by zero. Counter 6 on a 4 by 4 grid gives column 1, row 2.
    if (c < 0) c = -c;
    if (nx < 1) nx = 1;
    if (ny < 1) ny = 1;
    *column = (c / nx) % nx;
    *row = c % ny;
}

void DrawTiles(ONEGLMOVIE* m) {
    const Frame f = FrameOf(m);
    const int32_t id = m->drawFxId;
    ApplyTexelScale(m);
    glScalef(f.as, f.s, f.s);
    const int32_t nx = FxByte(m, 35) / 16 + 1, ny = FxByte(m, 36) / 16 + 1;
    auto tile = [nx, ny](int32_t i, int32_t j) {
        // Tiles are one unit wide and the grid is centred: with nx = 4, tile 0 spans x from -2 to
        // -1.
        const float x0 = static_cast<float>(i) - static_cast<float>(nx) / 2.0f, y0 = static_cast<float>(j) - static_cast<float>(ny) / 2.0f;
        TextureCornerWalk walk;
        walk.TextureCoordsClockwiseStart(2);
        const float v[4][2] = {{x0, y0}, {x0 + 1, y0}, {x0 + 1, y0 + 1}, {x0, y0 + 1}};
        for (const auto& p : v) {
            walk.TextureCoordsAntiClockwiseNext();
            glVertex3f(p[0], p[1], 0);
        }
    };
    if (id == 40) {
        glBegin(GL_QUADS);
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j) tile(i, j);
        glEnd();
    } else if (id == 41) {
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j) {
                RandomColour(Rand1(0), f.alpha);
                glBegin(GL_QUADS);
                tile(i, j);
                glEnd();
            }
    } else {
        int32_t column = 0, row = 0;
        if (id == 44) {
            const long r = Rand1(0);
            SteppingTile(static_cast<int32_t>(r), nx, ny, &column, &row);
        } else {
            SteppingTile(m->layerFrameCounter.load(), nx, ny, &column, &row);
            if (id == 43) RandomColour(Rand1(0), f.alpha);
        }
        glBegin(GL_QUADS);
        tile(column, row);
        glEnd();
    }
    // The texel scale has to come off the texture matrix: the stretch plane, for one, passes texel
    // coordinates without resetting it, and they would be scaled a second time.
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

void DrawFlicker(ONEGLMOVIE* m) {
    const Frame f = FrameOf(m);
    const long r = Rand1(0);
    glScalef(f.as * f.aX, f.s * f.aY, f.s);
    // Bit 0 of the random number decides whether this frame shows the picture. Id 46 takes its
    // colour from the same number, so its red byte is odd.
    if ((r & 1) == 0) return;
    if (m->drawFxId == 46) RandomColour(r, f.alpha);
    DrawPlaneQuad(m);
}

void DrawShutteredFrame(ONEGLMOVIE* m) {
    BindWhite();
    if (m->drawFxId == 71) glColor4f(FxValue(m, 8), FxValue(m, 9), FxValue(m, 10), m->drawStrobeAlpha);
    else glColor4f(0, 0, 0, m->drawStrobeAlpha);
    const auto c = ShutterWindow(m);  // TL, BL, BR, TR
    const float pts[10][2] = {{-10, 10}, {c[0][0], c[0][1]}, {-10, -10}, {c[1][0], c[1][1]}, {10, -10},
                              {c[2][0], c[2][1]}, {10, 10}, {c[3][0], c[3][1]}, {-10, 10}, {c[0][0], c[0][1]}};
    glBegin(GL_TRIANGLE_STRIP);
    for (const auto& p : pts) {
        glTexCoord2f(0, 0);
        glVertex3f(p[0], p[1], 0);
    }
    glEnd();
    EnableTarget(m->fragmentTarget, true);
}

void DrawShutteredRectangle(ONEGLMOVIE* m) {
    BindWhite();
    float top[3], bottom[3];
    if (m->drawFxId == 61) {
        HueOrColour(m, FxByte(m, 35), top);
        HueOrColour(m, FxByte(m, 36), bottom);
    } else {
        top[0] = bottom[0] = FxValue(m, 8);
        top[1] = bottom[1] = FxValue(m, 9);
        top[2] = bottom[2] = FxValue(m, 10);
    }
    const auto c = ShutterWindow(m);
    const float a = m->drawStrobeAlpha;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glColor4f(top[0], top[1], top[2], a);
    glVertex3f(c[3][0], c[3][1], 0);
    glVertex3f(c[0][0], c[0][1], 0);
    glColor4f(bottom[0], bottom[1], bottom[2], a);
    glVertex3f(c[1][0], c[1][1], 0);
    glVertex3f(c[2][0], c[2][1], 0);
    glEnd();
    EnableTarget(m->fragmentTarget, true);
}

void IrisRadii(float absSize, int32_t softness, float* outer, float* inner) {
    // NaN and small sizes end at the floor of 0.055. Size 1 with softness 100 gives radii 0.5 and
    // 0.4; size 0.5 with softness 255 would give -0.005 and is held at 0.01, since a negative
    // radius would flip the inner ring through the centre.
    float r = std::isnan(absSize) ? 0.0f : absSize / 2.0f;
    if (!(r >= 0.055f)) r = 0.055f;
    float ri = r - static_cast<float>(softness) * 0.001f;
    if (ri < 0.01f) ri = 0.01f;
    *outer = r;
    *inner = ri;
}

// Integer division: 0 to 9 give 3 sides, 100 gives 13 and 255 gives 28.
int32_t PolygonSides(int32_t fx1) { return (fx1 < 0 ? 0 : fx1 > 255 ? 255 : fx1) / 10 + 3; }

void DrawIrisShutter(ONEGLMOVIE* m) {
    float r = 0, ri = 0;
    IrisRadii(m->drawAbsSize, FxByte(m, 35), &r, &ri);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, true);
    MaskRings(96, r, ri, m->drawStrobeAlpha);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

void DrawPolygonShutter(ONEGLMOVIE* m) {
    float r = 0, ri = 0;
    IrisRadii(m->drawAbsSize, 0, &r, &ri);
    // The polygon has a fixed soft edge of 0.05 instead of a softness parameter; the 0.055 floor
    // of the outer radius keeps this at 0.005 or more.
    ri = r - 0.05f;
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    EnableTarget(m->fragmentTarget, true);
    BindWhite();
    MaskRings(PolygonSides(FxByte(m, 35)), r, ri, m->drawStrobeAlpha);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

}  // namespace orv
