#include "hud/kit/gl_drawing.h"

#include <array>
#include <atomic>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "hud/kit/click_boxes.h"
#include "hud/kit/interface_images.h"
#include "layers/thick_wave.h"

#include "platform/gl/gl.h"

namespace orv {
namespace {

// Printable ASCII from the space (0x20) to the tilde (0x7E).
constexpr std::array<std::array<uint8_t, kGridGlyphHeight>, 95> kGridFont = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // space
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // !
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00},  // "
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},  // #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04},  // $
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // %
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D},  // &
    {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00},  // '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02},  // (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00},  // *
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},  // +
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08},  // ,
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C},  // .
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},  // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00},  // :
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},  // ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02},  // <
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},  // =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08},  // >
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // ?
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E},  // @
    {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},  // [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00},  // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},  // ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00},  // ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},  // _
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00},  // `
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},  // a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E},  // b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},  // c
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},  // d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},  // e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08},  // f
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11},  // h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},  // i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C},  // j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},  // k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},  // m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11},  // n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},  // o
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10},  // p
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},  // q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10},  // r
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},  // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06},  // t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},  // u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04},  // v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},  // w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11},  // x
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F},  // z
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},  // {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // |
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},  // }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},  // ~
}};

// The pending batch: quads of one draw state, each vertex with its colour (and texel for a
// textured state). A textured state binds its rectangle texture, enables rectangle texturing for
// the draw and disables it after, as each textured kit call did on its own; an additive font adds
// its one-and-one blending around the draw. An untextured state draws with texturing as the
// caller left it and sends no texel coordinates (the current ones stay what they were).
struct BATCH_KEY {
    uint32_t texture = 0;     // 0: untextured
    uint32_t leaveBound = 0;  // the rectangle texture the call leaves bound (textured calls)
    bool additive = false;
    bool operator==(const BATCH_KEY& o) const { return texture == o.texture && additive == o.additive; }
};

// The kept texts' shared texture: their pictures side by side on shelves, and a white block in
// its corner from which fills are drawn when that writes the same pixels as drawing them without
// a texture (so fills and kept texts go to GL as one draw).
constexpr int32_t kAtlasSide = 1024, kAtlasWhite = 4;
std::atomic<uint32_t> gTextAtlas{0};

struct BATCH_VERTEX {
    float x, y, s, t;
    uint32_t colour;
};

struct HUD_BATCH {
    bool on = false;
    uint64_t drawsSent = 0;
    BATCH_KEY key;
    std::vector<BATCH_VERTEX> vertices;
    uint32_t leaveBound = 0;   // the rectangle texture bound after the pending draw (textured)
    bool lastWhite = false;    // the last quad is a fill drawn from the white block
    // While fills may be drawn from the white block: the rectangle texture bound and the texture
    // coordinates as drawing call by call would have left them once the pending draw is done.
    int8_t whiteFills = -1;    // -1 unknown
    uint32_t bound = 0;
    GLfloat texcoord[4] = {0, 0, 0, 1};
    // What the kit read of state it does not set itself, kept while batching until a flush from
    // outside the kit (which is where anything else may change it).
    bool knowsMatrices = false;
    bool textureMatrixIdentity = false;
    double m[16] = {};  // projection x modelview, column major
    GLint viewport[4] = {};
    int8_t emptyTexelsKeep[2] = {-1, -1};  // EmptyTexelsLeavePixels for not additive / additive; -1 unknown
    // Quads of an additive font held back while the quads after them lie elsewhere (see
    // HoldsAdditive): drawn after the pending quads, before any quad that overlaps one of them,
    // so texts of an additive font among fills and texts of other fonts reach GL as two draws.
    std::vector<BATCH_VERTEX> held;
    BATCH_KEY heldKey;
    std::vector<std::array<float, 4>> heldBoxes;  // left, bottom, right, top of each held quad
    std::array<float, 4> heldBounds{};
    uint32_t lastColour = 0;    // the colour of the last kit call, as drawing call by call leaves it
    int8_t holdsAdditive = -1;  // -1 unknown
};

HUD_BATCH& Batch() {
    thread_local HUD_BATCH batch;
    return batch;
}

void ForgetReadState(HUD_BATCH& b) {
    b.knowsMatrices = false;
    b.emptyTexelsKeep[0] = b.emptyTexelsKeep[1] = -1;
    b.whiteFills = -1;
    b.holdsAdditive = -1;
}

// Draws the pending quads, if any, as one primitive (the held quads stay held).
void DrawPendingQuads(HUD_BATCH& b) {
    if (b.vertices.empty()) return;
    const BATCH_KEY k = b.key;
    if (k.texture) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, k.texture);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        if (k.additive) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glBlendEquation(GL_FUNC_ADD);
        }
    }
    glBegin(GL_QUADS);
    uint32_t colour = ~b.vertices.front().colour;
    for (const BATCH_VERTEX& v : b.vertices) {
        if (v.colour != colour) {
            colour = v.colour;
            glColor4ub(static_cast<GLubyte>(colour >> 24), static_cast<GLubyte>(colour >> 16),
                       static_cast<GLubyte>(colour >> 8), static_cast<GLubyte>(colour));
        }
        if (k.texture) glTexCoord2f(v.s, v.t);
        glVertex2f(v.x, v.y);
    }
    glEnd();
    ++b.drawsSent;
    if (k.texture) {
        if (k.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (b.leaveBound != k.texture) glBindTexture(GL_TEXTURE_RECTANGLE_ARB, b.leaveBound);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        if (b.lastWhite) glTexCoord4fv(b.texcoord);  // a fill sends no texture coordinates of its own
        b.bound = b.leaveBound;
    }
    b.lastWhite = false;
    b.vertices.clear();
    if (k.additive) b.emptyTexelsKeep[0] = b.emptyTexelsKeep[1] = -1;  // the blending changed
}

// The held quads as one draw after the pending ones, leaving the binding, texture coordinates and
// colour as drawing call by call would have left them: the binding the pending draw left (which
// counts the held quads' own), the last textured call's coordinates, the last call's colour.
void DrawHeldQuads(HUD_BATCH& b) {
    DrawPendingQuads(b);
    if (b.held.empty()) return;
    const uint32_t bound = b.bound;
    b.vertices.swap(b.held);
    b.key = b.heldKey;
    b.leaveBound = bound;
    b.lastWhite = false;
    const uint32_t heldColour = b.vertices.back().colour;
    DrawPendingQuads(b);
    glTexCoord4fv(b.texcoord);
    if (heldColour != b.lastColour)
        glColor4ub(static_cast<GLubyte>(b.lastColour >> 24), static_cast<GLubyte>(b.lastColour >> 16),
                   static_cast<GLubyte>(b.lastColour >> 8), static_cast<GLubyte>(b.lastColour));
    b.heldBoxes.clear();
}

// Draws the pending quads, then the held ones.
void DrawPendingBatch() { DrawHeldQuads(Batch()); }

// What a draw of no quads in the state leaves behind (the colour, the bound texture, an additive
// font's blending on), for kit calls that drew nothing but set the state before.
void StateOfEmptyDraw(const BATCH_KEY& k, uint32_t colour) {
    DrawPendingBatch();
    Batch().lastColour = colour;
    glColor4ub(static_cast<GLubyte>(colour >> 24), static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8),
               static_cast<GLubyte>(colour));
    if (!k.texture) return;
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, k.leaveBound);
    Batch().bound = k.leaveBound;
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    if (k.additive) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
        Batch().emptyTexelsKeep[0] = Batch().emptyTexelsKeep[1] = -1;
    }
}

// Ends a kit call: without batching, what it drew goes to GL now.
struct KIT_CALL {
    KIT_CALL() = default;
    KIT_CALL(const KIT_CALL&) = delete;
    KIT_CALL& operator=(const KIT_CALL&) = delete;
    ~KIT_CALL() {
        if (!Batch().on) DrawPendingBatch();
    }
};

void BatchVertex(HUD_BATCH& b, float x, float y, float s, float t, uint32_t colour) {
    b.vertices.push_back(BATCH_VERTEX{x, y, s, t, colour});
}

HUD_BATCH& BatchFor(const BATCH_KEY& key) {
    HUD_BATCH& b = Batch();
    if (!b.vertices.empty() && !(b.key == key)) DrawPendingQuads(b);
    b.key = key;
    return b;
}

void KnowMatrices(HUD_BATCH& b);

// Whether quads of an additive font may be held back behind later quads that do not overlap them
// (read once while batching, like the matrices): the later quads then draw in the state the
// additive draw would have left them (blending on, one minus source alpha, adding; rectangle
// texturing off), and quads apart in the units are apart in pixels (no rotation, shear or
// perspective: x and y each map on their own, monotonically, so even shared edges stay shared).
bool HoldsAdditive(HUD_BATCH& b) {
    if (!b.on) return false;
    if (b.holdsAdditive < 0) {
        KnowMatrices(b);
        const double* m = b.m;
        bool hold = m[1] == 0 && m[4] == 0 && m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1 && m[0] != 0 &&
                    m[5] != 0 && glIsEnabled(GL_BLEND) && !glIsEnabled(GL_TEXTURE_RECTANGLE_ARB);
        if (hold) {
            GLint v[6] = {};
            glGetIntegerv(GL_BLEND_SRC_RGB, &v[0]);
            glGetIntegerv(GL_BLEND_SRC_ALPHA, &v[1]);
            glGetIntegerv(GL_BLEND_DST_RGB, &v[2]);
            glGetIntegerv(GL_BLEND_DST_ALPHA, &v[3]);
            glGetIntegerv(GL_BLEND_EQUATION_RGB, &v[4]);
            glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &v[5]);
            hold = v[0] == GL_SRC_ALPHA && v[1] == GL_SRC_ALPHA && v[2] == GL_ONE_MINUS_SRC_ALPHA &&
                   v[3] == GL_ONE_MINUS_SRC_ALPHA && v[4] == GL_FUNC_ADD && v[5] == GL_FUNC_ADD;
        }
        b.holdsAdditive = hold ? 1 : 0;
    }
    return b.holdsAdditive == 1;
}

// Before a quad not held: the held quads are drawn first when it overlaps one of them.
void DrawHeldUnder(HUD_BATCH& b, float x0, float y0, float x1, float y1) {
    if (b.held.empty()) return;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const std::array<float, 4>& u = b.heldBounds;
    if (!(x0 < u[2] && u[0] < x1 && y0 < u[3] && u[1] < y1)) return;
    for (const std::array<float, 4>& h : b.heldBoxes)
        if (x0 < h[2] && h[0] < x1 && y0 < h[3] && h[1] < y1) {
            DrawHeldQuads(b);
            return;
        }
}

// Holds an additive quad back when it may be (else draws what is held first). True: held.
bool HoldAdditiveQuad(HUD_BATCH& b, const BATCH_KEY& key, uint32_t colour, const CGRect& r, const CGRect& t) {
    if (!key.additive || !HoldsAdditive(b) || (!b.held.empty() && !(b.heldKey == key)) ||
        (!b.vertices.empty() && b.key.additive)) {
        if (key.additive && !b.held.empty()) DrawHeldQuads(b);
        return false;
    }
    b.heldKey = key;
    b.held.push_back(BATCH_VERTEX{r.x, r.y, t.x, t.y + t.height, colour});
    b.held.push_back(BATCH_VERTEX{r.x + r.width, r.y, t.x + t.width, t.y + t.height, colour});
    b.held.push_back(BATCH_VERTEX{r.x + r.width, r.y + r.height, t.x + t.width, t.y, colour});
    b.held.push_back(BATCH_VERTEX{r.x, r.y + r.height, t.x, t.y, colour});
    const float x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
    const float y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
    if (b.heldBoxes.empty()) b.heldBounds = {x0, y0, x1, y1};
    b.heldBounds = {std::min(b.heldBounds[0], x0), std::min(b.heldBounds[1], y0), std::max(b.heldBounds[2], x1),
                    std::max(b.heldBounds[3], y1)};
    b.heldBoxes.push_back({x0, y0, x1, y1});
    // What drawing it now would have left: its texture bound after the pending quads too.
    if (!b.vertices.empty() && b.key.texture) b.leaveBound = key.leaveBound;
    b.bound = key.leaveBound;
    b.texcoord[0] = t.x, b.texcoord[1] = t.y, b.texcoord[2] = 0, b.texcoord[3] = 1;
    b.lastColour = colour;
    return true;
}

// The same corners, in the same order and from the same sums, as drawing the quad directly.
void BatchUprightQuad(const BATCH_KEY& key, uint32_t colour, const CGRect& r, const CGRect& t) {
    HUD_BATCH& b0 = Batch();
    if (HoldAdditiveQuad(b0, key, colour, r, t)) return;
    b0.lastColour = colour;
    if (!key.additive) DrawHeldUnder(b0, r.x, r.y, r.x + r.width, r.y + r.height);
    HUD_BATCH& b = BatchFor(key);
    b.leaveBound = key.leaveBound;
    b.lastWhite = false;
    BatchVertex(b, r.x, r.y, t.x, t.y + t.height, colour);
    BatchVertex(b, r.x + r.width, r.y, t.x + t.width, t.y + t.height, colour);
    BatchVertex(b, r.x + r.width, r.y + r.height, t.x + t.width, t.y, colour);
    BatchVertex(b, r.x, r.y + r.height, t.x, t.y, colour);
    b.texcoord[0] = t.x, b.texcoord[1] = t.y, b.texcoord[2] = 0, b.texcoord[3] = 1;
}

bool TextureMatrixIsIdentity();

// Whether a fill drawn from the atlas' white block writes what it writes untextured: no texturing
// of any kind on (so the untextured fill takes the plain colour), unit 0 active and modulating
// (white times the colour is the colour), no program and no generated or transformed texture
// coordinates. Read once while batching, with nothing waiting, with the binding and the texture
// coordinates that are then tracked.
bool WhiteFills(HUD_BATCH& b) {
    if (!b.on || gTextAtlas.load() == 0) return false;
    if (b.whiteFills >= 0) return b.whiteFills == 1;
    DrawPendingBatch();
    GLint active = 0, mode = 0, program = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    bool white = active == GL_TEXTURE0 && mode == GL_MODULATE && program == 0 && TextureMatrixIsIdentity();
    for (GLenum cap : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE_ARB,
                       GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q,
                       GL_FRAGMENT_PROGRAM_ARB, GL_VERTEX_PROGRAM_ARB})
        if (white && glIsEnabled(cap)) white = false;
    if (white) {
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, b.texcoord);
        b.bound = static_cast<uint32_t>(bound);
    }
    b.whiteFills = white ? 1 : 0;
    return white;
}

// Fills up to this area (in units) are drawn from the white block: a larger one (a window's
// background) costs more in texturing its pixels than it saves in draws, while a row's bar under
// its text (the Stats window's 400 x 12) saves the two draws it would split the row's batch into.
constexpr float kMostWhiteFillArea = 128 * 128;

void Quad(uint32_t colour, float x, float y, float width, float height) {
    HUD_BATCH& b0 = Batch();
    b0.lastColour = colour;
    DrawHeldUnder(b0, x, y, x + width, y + height);
    if (std::fabs(width * height) <= kMostWhiteFillArea && WhiteFills(b0)) {
        const uint32_t atlas = gTextAtlas.load();
        const bool joins = !b0.vertices.empty() && b0.key.texture == atlas && !b0.key.additive;
        const uint32_t leave = joins ? b0.leaveBound : !b0.vertices.empty() && b0.key.texture ? b0.leaveBound : b0.bound;
        HUD_BATCH& b = BatchFor(BATCH_KEY{atlas, leave, false});
        b.leaveBound = leave;
        b.lastWhite = true;
        constexpr float w = kAtlasWhite / 2.0f;  // between the block's middle texels: white whatever the filter
        BatchVertex(b, x, y, w, w, colour);
        BatchVertex(b, x + width, y, w, w, colour);
        BatchVertex(b, x + width, y + height, w, w, colour);
        BatchVertex(b, x, y + height, w, w, colour);
        return;
    }
    HUD_BATCH& b = BatchFor(BATCH_KEY{});
    BatchVertex(b, x, y, 0, 0, colour);
    BatchVertex(b, x + width, y, 0, 0, colour);
    BatchVertex(b, x + width, y + height, 0, 0, colour);
    BatchVertex(b, x, y + height, 0, 0, colour);
}

// The glyphs as bitmaps from (x, y) (bottom left of the line), as many as fit left of `right`.
// A bitmap keeps one glyph pixel to one window pixel whatever the projection's scale (a tile label
// drawn into a cell a little smaller than its rectangle stays sharp); the text starts where the
// projection puts (x, y) and is not drawn when that point lies outside the view.
void DrawGridText(const char* text, float x, float y, float right) {
    DrawPendingBatch();
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2f(x + 0.5f, y + 0.5f);
    for (const char* c = text; *c; ++c, x += kGridGlyphAdvance) {
        if (x + kGridGlyphWidth > right) break;
        GLubyte rows[kGridGlyphHeight] = {};
        if (const uint8_t* glyph = GetGridFontGlyph(*c))
            for (int row = 0; row < kGridGlyphHeight; ++row)
                rows[kGridGlyphHeight - 1 - row] = static_cast<GLubyte>(glyph[row] << 3);  // bottom row first, left bit high
        glBitmap(kGridGlyphWidth, kGridGlyphHeight, 0, 0, kGridGlyphAdvance, 0, rows);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// Pen start of the flags: x + 4, x with 0x8, x + 6 with 0x10.
float PenStart(uint32_t flags, float x) { return (flags & 0x10) ? x + 6 : (flags & 0x8) ? x : x + 4; }

// The draw state of a font's quads (from `texture`, the font's own by default): the font's texture
// is left bound, an additive font blends one and one.
BATCH_KEY FontKey(const ONEGL_IMAGE_TEXTURE& font, uint32_t texture = 0) {
    return BATCH_KEY{texture ? texture : font.texture, font.texture, (font.flags & kInterfaceImageAdditive) != 0};
}

// Texts of a character grid kept as textures of their own. On llvmpipe a text's cost is its
// glyph quads (each a pair of triangles set up and binned), not its pixels: a text seen before
// is drawn as one quad of a texture holding its glyphs side by side, which writes the same pixels
// as the glyph quads when
//  - one texel of the font lands on one pixel, at whole pixels (the projection, view and texture
//    matrix checked at each draw): every pixel then takes exactly one texel, in both ways;
//  - no two glyphs have ink in the same pixel (checked when the texture is made): a pixel under
//    several glyph quads is changed by at most the one with ink, the others blend a texel of zero,
//    which leaves it as it was (as it does for the pixels between glyphs);
//  - every glyph's cell lies inside the font's picture (no edge texel repeated).
// Otherwise, and for a text seen only once (numbers that change every frame), the glyphs are drawn
// one by one. Texts not drawn for a while are dropped.
struct GRID_TEXT {
    uint32_t texture = 0;
    int32_t width = 0;
    uint64_t lastUse = 0;
    int32_t seen = 0;
    bool glyphByGlyph = false;  // the glyphs cannot be put side by side exactly
    int32_t atlasX = -1, atlasY = 0;  // its place in the shared texture (texture is then that one)
};

// A shelf of the shared texture: pictures at most its height tall side by side from its left end.
struct ATLAS_SHELF {
    int32_t y = 0, height = 0, x = 0;
};

// A character grid's or interface image's copy in the shared texture (x -1: no room when last tried).
struct ATLAS_PICTURE {
    int32_t x = -1, y = 0;
    uint64_t lastUse = 0;
};

struct GRID_TEXT_CACHE {
    std::mutex lock;
    std::unordered_map<std::string, GRID_TEXT> texts;
    uint64_t frame = 0;
    // The shared texture's shelves, bottom up, one empty row above each; the rows from `top` up
    // are free. The first shelf holds the white block and is never given back. A picture goes on
    // the lowest of the shortest shelves at least its height (and not much more) with room left,
    // else on a new shelf, else on the rows of the neighbouring shelves whose pictures went undrawn
    // longest (none drawn in the last few HUD draws), which are forgotten. With no such rows, texts
    // get textures of their own and pictures are drawn from theirs.
    std::vector<ATLAS_SHELF> shelves;
    int32_t top = 0;
    // Character grids copied whole into the shared texture (by their own texture), and interface images.
    std::unordered_map<uint32_t, ATLAS_PICTURE> fonts;
    uint64_t uploads = 0;  // pictures of kept texts and copies uploaded
};

// Pictures (BGRA, top row first) into the shared texture, as the texture of their own is filled.
void UploadToAtlas(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bgra) {
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, gTextAtlas.load());
    UploadPackedBGRA(GL_TEXTURE_RECTANGLE_ARB, x, y, width, height, bgra, false);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

// A picture drawn in this many of the last HUD draws (one per output showing a HUD) keeps its place.
constexpr uint64_t kAtlasHeldDraws = 8;
// A picture that found no room in the shared texture is looked for a place again after this many HUD draws.
constexpr uint64_t kPictureRetryDraws = 64;
// A picture may go on a shelf up to this many rows taller than itself.
int32_t ShelfSlack(int32_t height) { return std::max(2, height / 4); }

// Gives back the rows [from, to) of the shared texture: the texts there are kept again from their
// next draw, the copies there are made again when next wanted.
void ForgetAtlasRows(GRID_TEXT_CACHE& cache, int32_t from, int32_t to) {
    for (auto& [key, text] : cache.texts)
        if (text.atlasX >= 0 && text.atlasY >= from && text.atlasY < to) text.texture = 0, text.atlasX = -1;
    for (auto it = cache.fonts.begin(); it != cache.fonts.end();)
        it = it->second.x >= 0 && it->second.y >= from && it->second.y < to ? cache.fonts.erase(it) : std::next(it);
}

// A new shelf `height` tall on the rows of the neighbouring shelves (none of them the first) whose
// last draw is the oldest, none drawn lately; null when there are none.
ATLAS_SHELF* ReclaimShelves(GRID_TEXT_CACHE& cache, int32_t height) {
    std::vector<ATLAS_SHELF>& shelves = cache.shelves;
    const size_t n = shelves.size();
    // The last draw of each shelf's pictures (none: an empty shelf).
    std::vector<uint64_t> used(n, 0);
    std::vector<bool> holds(n, false);
    auto drawn = [&](int32_t y, uint64_t lastUse) {
        auto it = std::lower_bound(shelves.begin(), shelves.end(), y,
                                   [](const ATLAS_SHELF& s, int32_t at) { return s.y < at; });
        if (it == shelves.end() || it->y != y) return;
        const auto i = static_cast<size_t>(it - shelves.begin());
        used[i] = std::max(used[i], lastUse);
        holds[i] = true;
    };
    for (const auto& [key, text] : cache.texts)
        if (text.atlasX >= 0) drawn(text.atlasY, text.lastUse);
    for (const auto& [texture, picture] : cache.fonts)
        if (picture.x >= 0) drawn(picture.y, picture.lastUse);
    auto idle = [&](size_t i) { return !holds[i] || used[i] + kAtlasHeldDraws <= cache.frame; };
    // Shelves i to j end below the next shelf; the last ones take the free rows above them too.
    auto end = [&](size_t j) { return j + 1 < n ? shelves[j + 1].y : kAtlasSide + 1; };
    size_t bestFrom = 0, bestTo = 0;
    uint64_t bestUse = 0;
    int32_t bestRows = 0;
    for (size_t i = 1; i < n; ++i) {
        uint64_t lastUse = 0;
        for (size_t j = i; j < n && idle(j); ++j) {
            lastUse = std::max(lastUse, used[j]);
            const int32_t rows = end(j) - shelves[i].y;
            if (rows < height + 1) continue;
            if (bestTo == 0 || lastUse < bestUse || (lastUse == bestUse && rows < bestRows))
                bestFrom = i, bestTo = j + 1, bestUse = lastUse, bestRows = rows;
            break;
        }
    }
    if (bestTo == 0) return nullptr;
    const int32_t y = shelves[bestFrom].y, rowsEnd = end(bestTo - 1);
    ForgetAtlasRows(cache, y, rowsEnd);
    const bool last = bestTo == n;
    shelves.erase(shelves.begin() + static_cast<std::ptrdiff_t>(bestFrom),
                  shelves.begin() + static_cast<std::ptrdiff_t>(bestTo));
    ATLAS_SHELF taken{y, height, 0};
    const int32_t left = rowsEnd - (y + height + 1);  // rows over, their empty row included
    std::vector<ATLAS_SHELF> put{taken};
    if (last) {
        cache.top = y + height + 1;
    } else if (left >= 2) {
        put.push_back(ATLAS_SHELF{y + height + 1, left - 1, 0});
    } else {
        put.front().height = rowsEnd - y - 1;
    }
    shelves.insert(shelves.begin() + static_cast<std::ptrdiff_t>(bestFrom), put.begin(), put.end());
    return &shelves[bestFrom];
}

// A place of width by height in the shared texture (made on first use, its white block filled).
bool PlaceInAtlas(GRID_TEXT_CACHE& cache, int32_t width, int32_t height, int32_t* x, int32_t* y) {
    if (width <= 0 || height <= 0 || width > kAtlasSide || height > kAtlasSide) return false;
    if (gTextAtlas.load() == 0) {
        std::vector<uint8_t> start(static_cast<size_t>(kAtlasSide) * kAtlasSide * 4, 0);
        for (int32_t r = 0; r < kAtlasWhite; ++r)
            std::memset(start.data() + static_cast<size_t>(r) * kAtlasSide * 4, 0xFF, kAtlasWhite * 4);
        gTextAtlas = MakePackedBGRATexture(GL_TEXTURE_RECTANGLE_ARB, kAtlasSide, kAtlasSide, start.data());
        cache.shelves.assign(1, ATLAS_SHELF{0, kAtlasWhite, kAtlasWhite + 1});
        cache.top = kAtlasWhite + 1;
    }
    ATLAS_SHELF* shelf = nullptr;
    for (ATLAS_SHELF& s : cache.shelves)
        if (s.height >= height && s.height <= height + ShelfSlack(height) && s.x + width <= kAtlasSide &&
            (!shelf || s.height < shelf->height))
            shelf = &s;
    if (!shelf && cache.top + height <= kAtlasSide) {
        cache.shelves.push_back(ATLAS_SHELF{cache.top, height, 0});
        cache.top += height + 1;
        shelf = &cache.shelves.back();
    }
    if (!shelf) shelf = ReclaimShelves(cache, height);
    if (!shelf) return false;
    *x = shelf->x, *y = shelf->y;
    shelf->x += width + 1;
    return true;
}

GRID_TEXT_CACHE& TextCache() {
    static GRID_TEXT_CACHE* cache = new GRID_TEXT_CACHE;
    return *cache;
}

constexpr size_t kMostCachedTexts = 4096;
constexpr uint64_t kCachedTextFrames = 600;  // HUD draws a text may go unused before it is dropped

// True when the current matrices and view put object point (x, y) on a whole window pixel with
// one unit to one pixel along both axes, and the texture matrix leaves texel coordinates as given.
// The matrices and viewport are read once while batching (only code outside the kit, which
// flushes first, changes them), else at every text.
void KnowMatrices(HUD_BATCH& b) {
    if (!b.on || !b.knowsMatrices) {
        GLfloat mv[16], pr[16], tx[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        glGetFloatv(GL_PROJECTION_MATRIX, pr);
        glGetFloatv(GL_TEXTURE_MATRIX, tx);
        glGetIntegerv(GL_VIEWPORT, b.viewport);
        b.textureMatrixIdentity = true;
        for (int i = 0; i < 16; ++i)
            if (tx[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) b.textureMatrixIdentity = false;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double v = 0;
                for (int k = 0; k < 4; ++k) v += static_cast<double>(pr[k * 4 + r]) * mv[c * 4 + k];
                b.m[c * 4 + r] = v;
            }
        b.knowsMatrices = b.on;
    }
}

bool TextureMatrixIsIdentity() {
    HUD_BATCH& b = Batch();
    KnowMatrices(b);
    return b.textureMatrixIdentity;
}

bool OneTexelToOnePixelAt(float x, float y) {
    HUD_BATCH& b = Batch();
    KnowMatrices(b);
    if (!b.textureMatrixIdentity) return false;
    const double* m = b.m;
    const GLint* vp = b.viewport;
    // No rotation, shear or perspective: x and y each depend on themselves alone, w is 1.
    if (m[1] != 0 || m[4] != 0 || m[3] != 0 || m[7] != 0 || m[11] != 0 || std::fabs(m[15] - 1) > 1e-9) return false;
    const double sx = m[0] * vp[2] / 2, sy = m[5] * vp[3] / 2;
    if (std::fabs(sx - 1) > 1e-5 || std::fabs(sy - 1) > 1e-5) return false;
    const double wx = vp[0] + (m[0] * x + m[12] + 1) * vp[2] / 2;
    const double wy = vp[1] + (m[5] * y + m[13] + 1) * vp[3] / 2;
    return std::fabs(wx - std::nearbyint(wx)) < 1e-3 && std::fabs(wy - std::nearbyint(wy)) < 1e-3;
}

// True when a fragment of the texture's texel zero (colour, texel and so fragment all zero)
// leaves the pixel under it as it was: blending on, adding, with a destination factor of one for
// a zero source, and the fragment the plain fixed-function texture modulate (or replace) of unit 0.
// Without blending a glyph's empty texels would write zeros over the pixels, its neighbours' ink
// included, and one quad would not write what the glyph quads wrote. An additive font sets its
// own blending (one and one, adding) for its texts.
bool ReadEmptyTexelsLeavePixels(bool additive) {
    if (glIsEnabled(GL_COLOR_LOGIC_OP) || glIsEnabled(GL_FRAGMENT_PROGRAM_ARB)) return false;
    GLint v[7] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_ONE, GL_ONE};
    if (!additive) {
        if (!glIsEnabled(GL_BLEND)) return false;
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &v[0]);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &v[1]);
        glGetIntegerv(GL_BLEND_DST_RGB, &v[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &v[3]);
    }
    glGetIntegerv(GL_CURRENT_PROGRAM, &v[4]);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &v[5]);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v[6]);
    auto keepsZero = [](GLint f) { return f == GL_ONE || f == GL_ONE_MINUS_SRC_ALPHA || f == GL_ONE_MINUS_SRC_COLOR; };
    return v[0] == GL_FUNC_ADD && v[1] == GL_FUNC_ADD && keepsZero(v[2]) && keepsZero(v[3]) && v[4] == 0 &&
           v[5] == GL_TEXTURE0 && (v[6] == GL_MODULATE || v[6] == GL_REPLACE);
}

// Read once while batching, as the matrices. Only an additive font's draw changes the blending from
// inside the kit: one waiting is drawn first, so the state read is the one the text draws in.
bool EmptyTexelsLeavePixels(bool additive) {
    HUD_BATCH& b = Batch();
    if (!b.vertices.empty() && b.key.additive) DrawPendingBatch();
    if (!b.on) return ReadEmptyTexelsLeavePixels(additive);
    int8_t& known = b.emptyTexelsKeep[additive ? 1 : 0];
    if (known < 0) known = ReadEmptyTexelsLeavePixels(additive) ? 1 : 0;
    return known == 1;
}

struct PLACED_GLYPH {
    int cell;     // character - 32
    int32_t dx;   // from the first glyph's pen
};

// The text's picture from the font's pixels (BGRA, top row first), or false when it cannot be
// drawn as one quad exactly (see above).
bool ComposeGridText(const ONEGL_IMAGE_TEXTURE& font, const std::vector<PLACED_GLYPH>& glyphs, int32_t width,
                     std::vector<uint8_t>* picture) {
    const int cw = font.cellWidth, ch = font.cellHeight;
    if (font.pixels.size() < static_cast<size_t>(font.width) * static_cast<size_t>(font.height) * 4) return false;
    picture->assign(static_cast<size_t>(width) * static_cast<size_t>(ch) * 4, 0);
    for (const PLACED_GLYPH& g : glyphs) {
        const int sx = (g.cell % 16) * cw, sy = (g.cell / 16 + 1) * ch + font.baselineOffset;
        if (sx < 0 || sy < 0 || sx + cw > font.width || sy + ch > font.height) return false;
        for (int r = 0; r < ch; ++r) {
            const uint8_t* from = font.pixels.data() + (static_cast<size_t>(sy + r) * font.width + sx) * 4;
            uint8_t* to = picture->data() + (static_cast<size_t>(r) * width + g.dx) * 4;
            for (int c = 0; c < cw; ++c, from += 4, to += 4) {
                if (!(from[0] | from[1] | from[2] | from[3])) continue;
                if (to[0] | to[1] | to[2] | to[3]) return false;  // two glyphs' ink in one pixel
                std::memcpy(to, from, 4);
            }
        }
    }
    return true;
}

// The kept texture of the text (made now if the text was drawn before) and the text's place in it,
// or texture 0: draw the glyphs.
struct KEPT_TEXT {
    uint32_t texture = 0;
    float x = 0, y = 0;
};
KEPT_TEXT Kept(const GRID_TEXT& text) {
    return KEPT_TEXT{text.texture, static_cast<float>(std::max(text.atlasX, 0)), static_cast<float>(text.atlasY)};
}
KEPT_TEXT CachedGridText(const ONEGL_IMAGE_TEXTURE& font, const std::vector<PLACED_GLYPH>& glyphs, int32_t width) {
    std::string key(sizeof(uint32_t) + glyphs.size() * 2, '\0');
    std::memcpy(key.data(), &font.texture, sizeof(uint32_t));
    for (size_t i = 0; i < glyphs.size(); ++i) {
        key[sizeof(uint32_t) + i * 2] = static_cast<char>(glyphs[i].cell);
        key[sizeof(uint32_t) + i * 2 + 1] = static_cast<char>(glyphs[i].dx & 0xFF);
    }
    GRID_TEXT_CACHE& cache = TextCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.texts.find(key);
    if (it == cache.texts.end()) {
        if (cache.texts.size() < kMostCachedTexts) cache.texts.emplace(key, GRID_TEXT{0, width, cache.frame, 1, false});
        return {};
    }
    GRID_TEXT& text = it->second;
    text.lastUse = cache.frame;
    if (text.texture || text.glyphByGlyph) return Kept(text);
    if (++text.seen < 2) return {};
    std::vector<uint8_t> picture;
    if (text.width != width || !ComposeGridText(font, glyphs, width, &picture)) {
        text.glyphByGlyph = true;
        return {};
    }
    DrawPendingBatch();  // the texture is bound while it is filled
    int32_t ax = 0, ay = 0;
    ++cache.uploads;
    if (PlaceInAtlas(cache, width, font.cellHeight, &ax, &ay)) {
        UploadToAtlas(ax, ay, width, font.cellHeight, picture.data());
        text.texture = gTextAtlas.load();
        text.atlasX = ax, text.atlasY = ay;
    } else {
        text.texture = MakePackedBGRATexture(GL_TEXTURE_RECTANGLE_ARB, width, font.cellHeight, picture.data());
    }
    Batch().bound = 0;
    return Kept(text);
}

// The place of a character grid's or interface image's picture in the shared texture (copied there
// now if it has room), for quads drawn one texel to one pixel at whole pixels from inside it: each
// pixel then takes its texel exactly, as from the picture's own texture. False: draw from that.
bool PictureInAtlas(const ONEGL_IMAGE_TEXTURE& font, float* x, float* y) {
    GRID_TEXT_CACHE& cache = TextCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.fonts.find(font.texture);
    // One without room is tried again after a while (its place is looked for among all the shelves).
    if (it == cache.fonts.end() || (it->second.x < 0 && it->second.lastUse + kPictureRetryDraws <= cache.frame)) {
        ATLAS_PICTURE place{-1, 0, cache.frame};
        if (font.width > 0 && font.height > 0 &&
            font.pixels.size() >= static_cast<size_t>(font.width) * static_cast<size_t>(font.height) * 4) {
            DrawPendingBatch();  // the shared texture is bound while it is filled
            if (PlaceInAtlas(cache, font.width, font.height, &place.x, &place.y)) {
                UploadToAtlas(place.x, place.y, font.width, font.height, font.pixels.data());
                ++cache.uploads;
            }
            Batch().bound = 0;
        }
        it = cache.fonts.insert_or_assign(font.texture, place).first;
    }
    if (it->second.x < 0) return false;
    it->second.lastUse = cache.frame;
    *x = static_cast<float>(it->second.x), *y = static_cast<float>(it->second.y);
    return true;
}

// A loaded character grid: each glyph whose advance ends left of the box's right edge, its cell's
// bottom the font's baseline offset below the text baseline at y + baseline offset.
void DrawGridTextUsingTexture(const ONEGL_IMAGE_TEXTURE& font, uint32_t flags, uint32_t textColour,
                              const char* text, float x, float y, float width) {
    const float cw = font.cellWidth, ch = font.cellHeight;
    float pen = PenStart(flags, x);
    thread_local std::vector<PLACED_GLYPH> glyphs;
    thread_local std::vector<float> pens;
    glyphs.clear();
    pens.clear();
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c > 254) continue;  // no glyph: control bytes and 255 are skipped
        const int i = c - 32;
        const float at = pen;
        pen += std::nearbyint(font.advances[static_cast<size_t>(i)]);
        if (pen < x + width) {
            glyphs.push_back(PLACED_GLYPH{i, static_cast<int32_t>(at - (pens.empty() ? at : pens.front()))});
            pens.push_back(at);
        }
    }
    if (glyphs.size() > 1 && font.cellWidth > 0 && font.cellHeight > 0 &&
        OneTexelToOnePixelAt(pens.front(), y)) {
        const int32_t textWidth = glyphs.back().dx + font.cellWidth;
        const bool exact = EmptyTexelsLeavePixels(font.flags & kInterfaceImageAdditive);
        const KEPT_TEXT kept = exact ? CachedGridText(font, glyphs, textWidth) : KEPT_TEXT{};
        if (kept.texture) {
            BatchUprightQuad(FontKey(font, kept.texture), textColour,
                             CGRect{pens.front(), y, static_cast<float>(textWidth), ch},
                             CGRect{kept.x, kept.y, static_cast<float>(textWidth), ch});
            return;
        }
    }
    if (glyphs.empty()) {
        StateOfEmptyDraw(FontKey(font), textColour);
        return;
    }
    // While batching, glyphs drawn one to one with all their cells inside the grid's picture come
    // from the grid's copy in the shared texture (so they join the fills and kept texts around).
    float fx = 0, fy = 0;
    bool shared = Batch().on && font.cellWidth > 0 && font.cellHeight > 0 && OneTexelToOnePixelAt(pens.front(), y);
    for (size_t g = 0; shared && g < glyphs.size(); ++g) {
        const int i = glyphs[g].cell;
        const int sx = (i % 16) * font.cellWidth, sy = (i / 16 + 1) * font.cellHeight + font.baselineOffset;
        shared = sx >= 0 && sy >= 0 && sx + font.cellWidth <= font.width && sy + font.cellHeight <= font.height;
    }
    shared = shared && PictureInAtlas(font, &fx, &fy);
    const BATCH_KEY key = FontKey(font, shared ? gTextAtlas.load() : 0);
    for (size_t g = 0; g < glyphs.size(); ++g) {
        const int i = glyphs[g].cell, row = i / 16, column = i % 16;
        const CGRect cell{column * cw, (row + 1) * ch + font.baselineOffset, cw, ch};
        BatchUprightQuad(key, textColour, CGRect{pens[g], y, cw, ch},
                         shared ? CGRect{fx + cell.x, fy + cell.y, cw, ch} : cell);
    }
}

}  // namespace

void AgeKeptHudTexts() {
    FlushHudBatch();
    GRID_TEXT_CACHE& cache = TextCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    ++cache.frame;
    // A text dropped from the shared texture leaves its place there to be taken back with its shelf.
    if (cache.frame % 64 != 0) return;
    for (auto it = cache.texts.begin(); it != cache.texts.end();) {
        if (it->second.lastUse + kCachedTextFrames < cache.frame) {
            if (it->second.texture && it->second.atlasX < 0) glDeleteTextures(1, &it->second.texture);
            it = cache.texts.erase(it);
        } else {
            ++it;
        }
    }
}

void DropKeptHudTexts(bool deleteTextures) {
    GRID_TEXT_CACHE& cache = TextCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    FlushHudBatch();
    if (deleteTextures) {
        for (auto& [key, text] : cache.texts)
            if (text.texture && text.atlasX < 0) glDeleteTextures(1, &text.texture);
        if (const GLuint atlas = gTextAtlas.load()) glDeleteTextures(1, &atlas);
    }
    gTextAtlas = 0;
    cache.shelves.clear();
    cache.top = 0;
    cache.fonts.clear();
    cache.texts.clear();
}

uint64_t KeptHudTextUploads() {
    GRID_TEXT_CACHE& cache = TextCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    return cache.uploads;
}

int32_t KeptHudTextTextures() {
    GRID_TEXT_CACHE& cache = TextCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    int32_t n = 0;
    for (const auto& [key, text] : cache.texts) n += text.texture ? 1 : 0;
    return n;
}

const uint8_t* GetGridFontGlyph(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) return nullptr;
    return kGridFont[u - 0x20].data();
}

void FlushHudBatch() {
    DrawPendingBatch();
    ForgetReadState(Batch());
}

HudBatching::HudBatching(bool on) : was_(Batch().on) {
    FlushHudBatch();
    Batch().on = on;
}

HudBatching::~HudBatching() {
    FlushHudBatch();
    Batch().on = was_;
}

bool HudBatchingOn() { return Batch().on; }

uint64_t HudBatchDrawsSent() { return Batch().drawsSent; }

void SetGLColourRGBA(uint32_t colour) {
    DrawPendingBatch();
    glColor4ub(static_cast<GLubyte>(colour >> 24), static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8),
               static_cast<GLubyte>(colour));
}

void DrawColouredGLRect(uint32_t colour, float x, float y, float width, float height) {
    KIT_CALL call;
    Quad(colour, x, y, width, height);
}

void DrawColouredGLCGRect(uint32_t colour, const CGRect& r) { DrawColouredGLRect(colour, r.x, r.y, r.width, r.height); }

void DrawColouredGLRectOutline(uint32_t colour, float x, float y, float width, float height) {
    // Four one-unit bars rather than a line loop: lines land on pixel centres only by luck.
    if (width <= 0 || height <= 0) return;
    KIT_CALL call;
    Quad(colour, x, y, width, 1);
    Quad(colour, x, y + height - 1, width, 1);
    Quad(colour, x, y + 1, 1, height - 2);
    Quad(colour, x + width - 1, y + 1, 1, height - 2);
}

void DrawColouredGLTextUsingTexture(int16_t fontImage, uint32_t flags, uint32_t textColour, uint32_t fillColour,
                                    uint32_t outlineColour, const char* text, float x, float y, float width,
                                    float height) {
    KIT_CALL call;
    if (flags & kGLTextFill) DrawColouredGLRect(fillColour, x, y, width, height);
    if (flags & kGLTextFillAgain) DrawColouredGLRect(fillColour, x, y, width, height);
    if ((flags & kGLTextOutline) && outlineColour) DrawColouredGLRectOutline(outlineColour, x, y, width, height);
    const CGRect box{x, y, width, height};
    DrawGLCGOutlineHilite(flags, &box);
    if (!text || !*text) return;
    const ONEGL_IMAGE_TEXTURE& grid = GetGLImageTexture(fontImage);
    if (grid.kind == kImageKindGrid && grid.texture != 0 && grid.cellWidth > 0) {
        DrawGridTextUsingTexture(grid, flags, textColour, text, x, y, width);
        return;
    }
    SetGLColourRGBA(textColour);  // taken into the raster position
    const float baseline = y + std::floor((height - kGridGlyphHeight) / 2);
    DrawGridText(text, x + kGridTextInset, baseline, x + width);
}

bool GridTextQuadsRightEdge(int16_t fontImage, uint32_t flags, const char* text, float x, float width, float* right) {
    const ONEGL_IMAGE_TEXTURE& font = GetGLImageTexture(fontImage);
    if (!text || font.kind != kImageKindGrid || font.texture == 0 || font.cellWidth <= 0) return false;
    // The pen rule of DrawGridTextUsingTexture: each glyph whose advance ends left of the box's
    // right edge, its cell from where its pen stood; a kept text is one quad from the first pen
    // to the last cell's edge, in whole units.
    float pen = PenStart(flags, x), edge = 0, first = 0, last = 0;
    bool any = false;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c > 254) continue;
        const float at = pen;
        pen += std::nearbyint(font.advances[static_cast<size_t>(c - 32)]);
        if (!(pen < x + width)) continue;
        if (!any) first = at;
        edge = any ? std::max(edge, at + font.cellWidth) : at + font.cellWidth;
        last = at;
        any = true;
    }
    if (!any) return false;
    *right = std::max(edge, first + static_cast<float>(static_cast<int32_t>(last - first) + font.cellWidth));
    return true;
}

void DrawColouredGLTextUsingBMTexture(int16_t fontImage, uint32_t flags, uint32_t textColour, uint32_t fillColour,
                                      uint32_t outlineColour, const char* text, float x, float y, float width,
                                      float height) {
    const ONEGL_IMAGE_TEXTURE& font = GetGLImageTexture(fontImage);
    if (!font.glyphTable || font.texture == 0) {
        DrawColouredGLTextUsingTexture(fontImage, flags, textColour, fillColour, outlineColour, text, x, y, width, height);
        return;
    }
    KIT_CALL call;
    if (flags & kGLTextFill) DrawColouredGLRect(fillColour, x, y, width, height);
    if (flags & kGLTextFillAgain) DrawColouredGLRect(fillColour, x, y, width, height);
    if ((flags & kGLTextOutline) && outlineColour) DrawColouredGLRectOutline(outlineColour, x, y, width, height);
    const CGRect box{x, y, width, height};
    DrawGLCGOutlineHilite(flags, &box);
    if (!text || !*text) return;
    const float scale = (flags & 0x2000) ? 0.5f : (flags & 0x4000) ? 1.0f / 3 : (flags & 0x8000) ? 0.25f : 1.0f;
    const BM_GLYPH_TABLE& table = *font.glyphTable;
    const BATCH_KEY key = FontKey(font);
    float pen = PenStart(flags, x);
    bool drew = false;
    for (const char* p = text; *p;) {
        int32_t code = 0;
        if (flags & kGLTextUTF8) {
            const char* next = utf8_iterate(p, &code);
            if (!next || next == p) break;  // ill-formed: the rest is not shown
            p = next;
        } else {
            code = static_cast<unsigned char>(*p++);
        }
        if (code <= 0 || code >= table.capacity || code >= kGlyphTableCapacity) continue;
        const BM_GLYPH& g = table.glyphs[static_cast<size_t>(code)];
        const CGRect quad{pen + g.xOffset, y - (g.height + g.yOffset) * scale, g.width * scale, g.height * scale};
        pen += g.xAdvance * scale;
        if (pen < x + width) {
            BatchUprightQuad(key, textColour, quad, CGRect{static_cast<float>(g.x), static_cast<float>(g.y),
                                                          static_cast<float>(g.width), static_cast<float>(g.height)});
            drew = true;
        }
    }
    if (!drew) StateOfEmptyDraw(key, textColour);
}

void DrawGLCGRectWithTexture(uint32_t, const CGRect& r, const CGRect& s) {
    FlushHudBatch();
    glBegin(GL_QUADS);
    glTexCoord2f(s.x, s.y + s.height); glVertex2f(r.x, r.y);
    glTexCoord2f(s.x + s.width, s.y + s.height); glVertex2f(r.x + r.width, r.y);
    glTexCoord2f(s.x + s.width, s.y); glVertex2f(r.x + r.width, r.y + r.height);
    glTexCoord2f(s.x, s.y); glVertex2f(r.x, r.y + r.height);
    glEnd();
}

void DrawFlippedGLCGRectWithTexture(uint32_t, const CGRect& r, const CGRect& s) {
    FlushHudBatch();
    glBegin(GL_QUADS);
    glTexCoord2f(s.x, s.y); glVertex2f(r.x, r.y);
    glTexCoord2f(s.x + s.width, s.y); glVertex2f(r.x + r.width, r.y);
    glTexCoord2f(s.x + s.width, s.y + s.height); glVertex2f(r.x + r.width, r.y + r.height);
    glTexCoord2f(s.x, s.y + s.height); glVertex2f(r.x, r.y + r.height);
    glEnd();
}

void DrawColouredGLCGRectOutline(uint32_t colour, const CGRect* r) {
    if (r) DrawColouredGLRectOutline(colour, r->x, r->y, r->width, r->height);
}

void DrawColouredGLLine(uint32_t colour, float x, float y, float dx, float dy) {
    SetGLColourRGBA(colour);
    glLineWidth(1);
    glBegin(GL_LINES);
    // Through the pixel centres, so a line along a row or column lights exactly that row or column.
    glVertex2f(x + 0.5f, y + 0.5f);
    glVertex2f(x + dx + 0.5f, y + dy + 0.5f);
    glEnd();
}

void DrawShadowedGLLine(int32_t style, float x, float y, float dx, float dy) {
    if (style == 0) {
        DrawColouredGLLine(0xB2B2B266, x, y, dx, dy);
        DrawColouredGLLine(0x000000FF, x, y + 2, dx, dy);
    } else if (style == 1) {
        DrawColouredGLLine(0x191919B2, x, y, dx, dy);
        DrawColouredGLLine(0x000000FF, x, y + 1, dx, dy);
    }
}

void DrawGLCGOutlineHilite(uint32_t flags, const CGRect* r) {
    if (!r) return;
    uint32_t light, dark;
    switch (flags & (kGLTextRaised | kGLTextSunken)) {
        case kGLTextRaised: light = 0xB2B2B299, dark = 0x000000E5; break;
        case kGLTextSunken: light = 0x00000099, dark = 0xB2B2B27F; break;
        default: return;
    }
    // One-unit bars just inside the edges: the top and left in the first colour, the right and
    // bottom in the second.
    const float x = r->x, y = r->y, w = r->width, h = r->height;
    if (w <= 0 || h <= 0) return;
    KIT_CALL call;
    Quad(light, x, y + h - 1, w, 1);
    Quad(light, x, y, 1, h - 1);
    Quad(dark, x + w - 1, y, 1, h - 1);
    Quad(dark, x + 1, y, w - 2, 1);
}

namespace {

// The image's texture rectangle and drawn rectangle after the image flags.
struct IMAGE_PLACE {
    CGRect drawn, texture;
};
IMAGE_PLACE PlaceImage(uint32_t flags, const ONEGL_IMAGE_TEXTURE& image, const CGRect& rect, bool halves) {
    IMAGE_PLACE p{rect, CGRect{0, 0, static_cast<float>(image.width), static_cast<float>(image.height)}};
    if (flags & kImageFlagTexelForTexel) p.texture.width = rect.width, p.texture.height = rect.height;
    if (halves && (flags & kImageFlagLowerHalf)) {
        p.texture.y = static_cast<float>(image.height) / 2;
        p.texture.height = static_cast<float>(image.height / 2);
    }
    if (halves && (flags & kImageFlagUpperHalf)) p.texture.height = static_cast<float>(image.height / 2);
    if (flags & kImageFlagNaturalSize) p.drawn.width = p.texture.width, p.drawn.height = p.texture.height;
    return p;
}

// The draw state of an image's quads; false (nothing to draw) for an image never loaded.
bool ImageKey(const ONEGL_IMAGE_TEXTURE& image, BATCH_KEY* key) {
    if (image.texture == 0 || image.width <= 0 || image.height <= 0) return false;
    *key = BATCH_KEY{image.texture, image.texture, false};
    return true;
}

// An image's quad: while batching, one drawn one texel to one pixel at whole pixels from whole
// texels inside the picture comes from the image's copy in the shared texture (as glyphs do).
void ImageQuad(const ONEGL_IMAGE_TEXTURE& image, const BATCH_KEY& key, uint32_t colour, const CGRect& drawn,
               const CGRect& t) {
    float ax = 0, ay = 0;
    if (Batch().on && image.target == GL_TEXTURE_RECTANGLE_ARB && t.width > 0 && t.height > 0 &&
        drawn.width == t.width && drawn.height == t.height && t.x >= 0 && t.y >= 0 && t.x + t.width <= image.width &&
        t.y + t.height <= image.height && t.x == std::floor(t.x) && t.y == std::floor(t.y) &&
        OneTexelToOnePixelAt(drawn.x, drawn.y) && PictureInAtlas(image, &ax, &ay)) {
        BatchUprightQuad(BATCH_KEY{gTextAtlas.load(), key.leaveBound, false}, colour, drawn,
                         CGRect{ax + t.x, ay + t.y, t.width, t.height});
        return;
    }
    BatchUprightQuad(key, colour, drawn, t);
}

constexpr std::array<STRETCH_DEF, kStretchRows> theStrectDefs = {{
    {0, 77, 0, 0x1FF, 0, 0},
    {1, 78, 0, 0x1FF, 0, 0},
    {2, 79, 0, 0x200, 90, 0},
    {3, 81, 0, 0x200, 6, 0},
    {4, 80, 0, 0x1FF, 3, 0},
    {5, 54, 0, 0x1FF, 0, 0},
    {6, 21, 0, 0x1FF, 0, 0},
    {7, 22, 0, 0x1FF, 0, 0},
}};

constexpr int16_t kImagePulldownArrow = 23, kImageTab = 63;

}  // namespace

void DrawTexturedGLRectWithClickBox(uint32_t flags, int16_t imageIndex, int16_t x, int16_t y, int16_t w, int16_t h,
                                    uint32_t colour, int32_t clickID, int32_t value1, int32_t value2) {
    const ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(imageIndex);
    const CGRect rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
    const IMAGE_PLACE p = PlaceImage(flags, image, rect, true);
    KIT_CALL call;
    BATCH_KEY key;
    if (ImageKey(image, &key)) ImageQuad(image, key, colour, p.drawn, p.texture);
    if (clickID != 0) AddCGRectGLClickBox(&rect, clickID, value1, value2);
}

void DrawTexturedGLRect(uint32_t flags, int16_t image, int16_t x, int16_t y, int16_t w, int16_t h, uint32_t colour) {
    DrawTexturedGLRectWithClickBox(flags, image, x, y, w, h, colour, 0, 0, 0);
}

void DrawTexturedGLRectWithClickBoxGUIClip(uint32_t flags, int16_t imageIndex, const CGRect* rect,
                                           const CGRect* guiClip, uint32_t colour, int32_t clickID, int32_t value1,
                                           int32_t value2) {
    if (!rect) return;
    const ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(imageIndex);
    const IMAGE_PLACE p = PlaceImage(flags & kImageFlagTexelForTexel, image, *rect, false);
    KIT_CALL call;
    BATCH_KEY key;
    if (ImageKey(image, &key)) ImageQuad(image, key, colour, p.drawn, p.texture);
    if (clickID == 0 || !guiClip) return;
    const float left = std::max(rect->x, guiClip->x), right = std::min(rect->x + rect->width, guiClip->x + guiClip->width);
    const float bottom = std::max(rect->y, guiClip->y), top = std::min(rect->y + rect->height, guiClip->y + guiClip->height);
    if (right <= left || top <= bottom) return;
    const CGRect box{left, bottom, right - left, top - bottom};
    AddCGRectGLClickBox(&box, clickID, value1, value2);
}

void DrawTexturedGLRectIntoLayer(void*, int16_t imageIndex, float x, float y, float w, uint32_t colour) {
    const ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(imageIndex);
    KIT_CALL call;
    BATCH_KEY key;
    if (!ImageKey(image, &key)) return;
    const CGRect texture{0, 0, static_cast<float>(image.width), static_cast<float>(image.height)};
    ImageQuad(image, key, colour, CGRect{x, y, w, w * image.height / image.width}, texture);
}

const STRETCH_DEF* GetStretchDef(int32_t row) {
    if (row < 0 || row >= kStretchRows) return nullptr;
    return &theStrectDefs[static_cast<size_t>(row)];
}

void DrawStretchedGLTexture(int32_t row, int32_t, const CGRect* rect, uint32_t colour) {
    const STRETCH_DEF* def = GetStretchDef(row);
    if (!def || !rect) return;
    const ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(static_cast<int16_t>(def->image));
    KIT_CALL call;
    BATCH_KEY key;
    if (!ImageKey(image, &key)) return;
    colour = colour ? colour : 0xFFFFFFFF;
    bool drew = false;
    auto EmitUpright = [&](const CGRect& r, const CGRect& t) {
        BatchUprightQuad(key, colour, r, t);
        drew = true;
    };
    const float IW = image.width, IH = image.height;
    const float x = rect->x, y = rect->y, w = rect->width, h = rect->height;
    if (def->partsMask & 0x200) {
        const float C = static_cast<float>(def->capWidth), c = h * (C / IH);
        EmitUpright({x, y, c, h}, {0, 0, C, IH});
        EmitUpright({x + w - c, y, c, h}, {IW - C, 0, C, IH});
        EmitUpright({x + c, y, w - 2 * c, h}, {C, 0, IW - 2 * C, IH});
    }
    struct SLICE {
        uint32_t bit;
        CGRect drawn, texture;
    };
    const SLICE slices[] = {
        {0x1, {x, y, 6, 6}, {0, IH - 6, 6, 6}},
        {0x2, {x, y + h - 6, 6, 6}, {0, 0, 6, 6}},
        {0x4, {x + w - 6, y, 6, 6}, {IW - 6, IH - 6, 6, 6}},
        {0x8, {x + w - 6, y + h - 6, 6, 6}, {IW - 6, 0, 6, 6}},
        {0x10, {x + 6, y + h - 6, w - 12, 6}, {6, 0, IW - 12, 6}},
        {0x20, {x + 6, y, w - 12, 6}, {6, IH - 6, IW - 12, 6}},
        {0x40, {x + 6, y + 6, w - 12, h - 12}, {6, 6, IW - 12, IH - 12}},
        {0x80, {x, y + 6, 6, h - 12}, {0, 6, 6, IH - 12}},
        {0x100, {x + w - 6, y + 6, 6, h - 12}, {IW - 6, 6, 6, IH - 12}},
    };
    for (const SLICE& slice : slices)
        if (static_cast<uint32_t>(def->partsMask) & slice.bit) EmitUpright(slice.drawn, slice.texture);
    if (!drew) StateOfEmptyDraw(key, colour);
}

namespace {
void DrawPulldownArrow(int16_t x, int16_t y, int16_t w) {
    DrawTexturedGLRect(kImageFlagNaturalSize, kImagePulldownArrow, static_cast<int16_t>(x + w - 5),
                       static_cast<int16_t>(y + 3), 8, 8, 0xFFFFFFB2);
}
}  // namespace

void DrawColouredGLTextUsingTextureClickBox(int16_t font, uint32_t flags, uint32_t textColour, uint32_t fillColour,
                                            uint32_t outlineColour, const char* text, int16_t x, int16_t y,
                                            int16_t w, int16_t h, int32_t clickID, int32_t value1, int32_t value2) {
    if (flags & kGLTextDebugCoords) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%d, %d", x, y);
        DrawColouredGLTextUsingTexture(93, 0, 0xFFFFFFFF, 0, 0, buffer, x, y - h, w, h);
        std::snprintf(buffer, sizeof buffer, "%d, %d", w, h);
        DrawColouredGLTextUsingTexture(93, 0, 0xFFFFFFFF, 0, 0, buffer, x + w, y + h, w, h);
    }
    if ((flags & kGLTextMultiLine) && text) {
        if (std::strchr(text, '\n')) {
            // Split a copy at line feeds and carriage returns; runs of separators give no empty line.
            const std::string copy(text);
            float dy = 0;
            size_t at = 0;
            while (at < copy.size()) {
                const size_t start = copy.find_first_not_of("\r\n", at);
                if (start == std::string::npos) break;
                const size_t end = std::min(copy.find_first_of("\r\n", start), copy.size());
                const std::string line = copy.substr(start, end - start);
                DrawColouredGLTextUsingTexture(font, flags, textColour, fillColour, outlineColour, line.c_str(), x,
                                               y + dy, w, h);
                dy -= 12;
                at = end;
            }
        } else {
            DrawColouredGLTextUsingTexture(font, flags, textColour, fillColour, outlineColour, text, x, y, w, h);
        }
    }
    if (flags & kGLTextNoSingleLine) return;
    DrawColouredGLTextUsingTexture(font, flags, textColour, fillColour, outlineColour, text, x, y, w, h);
    if (flags & kGLTextArrow) DrawPulldownArrow(x, y, w);
    if (clickID != 0) {
        const CGRect box{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
        AddCGRectGLClickBox(&box, clickID, value1, value2);
    }
}

void DrawColouredGLTextClickBox(int16_t, uint32_t flags, uint32_t, uint32_t fillColour, uint32_t outlineColour,
                                const char*, int16_t x, int16_t y, int16_t w, int16_t h, int32_t clickID,
                                int32_t value1, int32_t value2) {
    if (flags & kGLTextFill) DrawColouredGLRect(fillColour, x, y, w, h);
    if ((flags & kGLTextOutline) && outlineColour) DrawColouredGLRectOutline(outlineColour, x, y, w, h);
    if (flags & kGLTextArrow) DrawPulldownArrow(x, y, w);
    if (clickID != 0) {
        const CGRect box{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
        AddCGRectGLClickBox(&box, clickID, value1, value2);
    }
}

void DrawColouredGLSelectTabUsingTextureClickBox(int16_t font, uint32_t flags, uint32_t textColour, uint32_t,
                                                 uint32_t, const char* text, int16_t x, int16_t y, int16_t w,
                                                 int16_t h, int16_t textDX, int16_t textDY, int32_t clickID,
                                                 int32_t value1, int32_t value2) {
    DrawTexturedGLRectWithClickBox((flags & 0x80) ? kImageFlagUpperHalf : kImageFlagLowerHalf, kImageTab, x, y, w, h,
                                   0xFFFFFFCC, clickID, value1, value2);
    // The label in the caller's colour, over the whole tab right of its inset (a label as wide
    // as the tab is cut only at the tab's own edge).
    DrawColouredGLTextUsingTextureClickBox(font, 0, textColour, 0, 0, text, static_cast<int16_t>(x + textDX),
                                           static_cast<int16_t>(y + textDY), static_cast<int16_t>(w - textDX), h,
                                           clickID, value1, value2);
}

void FitConstantAspectRatioToRect(uint32_t flags, const CGRect* bounds, CGRect* rect) {
    if (!bounds || !rect || rect->width <= 0 || rect->height <= 0 || bounds->width <= 0 || bounds->height <= 0)
        return;
    const float r = rect->width / rect->height, b = bounds->width / bounds->height;
    CGRect out{bounds->x, bounds->y, 0, 0};
    if (r >= b) {
        out.width = bounds->width;
        out.height = out.width / r;
        if (flags & 1) out.y += (bounds->height - out.height) / 2;
    } else {
        out.height = bounds->height;
        out.width = out.height * r;
        if (flags & 1) out.x += (bounds->width - out.width) / 2;
    }
    *rect = out;
}

void SetSubClipRect(ONEGLOUTPUT*, const CGRect& r) {
    FlushHudBatch();
    glViewport(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width),
               static_cast<GLsizei>(r.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(r.x, r.x + r.width, r.y, r.y + r.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace orv
