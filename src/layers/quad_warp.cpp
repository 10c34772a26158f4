/*
 * Fits a projective mapping to four corners, then draws a picture region through it.
 * CalculatePerspectiveWarpMatrices fills the coefficients first. PerspectiveWarp then stores the
 * region in the same WARP_PARAMETERS, spreads grid points evenly over the target quad and sends
 * each back through the inverse to find its texel. The perspective therefore lies in the texture
 * coordinates, not in the spacing of the vertices. The whole grid is computed and checked before
 * glBegin, so a bad point cancels the draw instead of leaving it half done.
 */
#include "layers/quad_warp.h"

#include <cmath>
#include <utility>

#include "platform/gl/gl.h"

namespace orv {
namespace {

// Zero, negative and oversized counts all become 20, which prevents a division by zero in
// MakeWarpPointGrid and keeps indices within the 21 entries of a WarpPointGrid row.
int Divisions(int32_t n) { return n <= 0 || n > kWarpMaxDivisions ? kWarpMaxDivisions : n; }

bool Finite(float v) { return std::isfinite(v); }

// The texture coordinate of grid point (x, y); false when it is not a finite number.
bool TexCoordAt(const WARP_PARAMETERS& w, float x, float y, float* s, float* t) {
    float tau = 0, sigma = 0;
    // τ comes back first and scales the width, because τ runs across the picture and σ down it.
    xy_to_uv_getRawPoint(w, x, y, &tau, &sigma);
    *s = w.width * tau + w.left;
    *t = w.height * sigma + w.top;
    return Finite(*s) && Finite(*t);
}

}  // namespace

bool WarpIsUsable(const WARP_PARAMETERS& w) {
    for (float v : {w.a, w.b, w.c, w.d, w.e, w.f, w.g, w.h, w.i, w.A, w.B, w.C, w.D, w.E, w.F, w.G, w.H, w.I})
        if (!Finite(v)) return false;
    return true;
}

bool CalculatePerspectiveWarpMatrices(WARP_PARAMETERS* w, const KEYSTONE_ARRAY& q) {
    const float x0 = q.corner[0][0], y0 = q.corner[0][1], x1 = q.corner[1][0], y1 = q.corner[1][1];
    const float x2 = q.corner[2][0], y2 = q.corner[2][1], x3 = q.corner[3][0], y3 = q.corner[3][1];
    // Both sums are zero for a parallelogram, which makes g and h zero and the mapping affine.
    const float sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    // Zero when corners 1, 2 and 3 lie on a line; the divisions below then give infinities or NaN,
    // which WarpIsUsable rejects at the end.
    const float den = (x1 - x2) * (y3 - y2) - (y1 - y2) * (x3 - x2);
    w->g = (sx * (y3 - y2) - sy * (x3 - x2)) / den;
    w->h = ((x1 - x2) * sy - (y1 - y2) * sx) / den;
    // Chosen so that the square's corners land exactly: at σ=1, τ=0 the forward x is (a + c) / (g
    // + 1) = x1.
    w->a = x1 - x0 + w->g * x1;
    w->b = x3 - x0 + w->h * x3;
    w->c = x0;
    w->d = y1 - y0 + w->g * y1;
    w->e = y3 - y0 + w->h * y3;
    w->f = y0;
    w->i = 1;
    w->divisionsAcross = w->divisionsDown = kWarpMaxDivisions;
    // The adjugate is not divided by the determinant, since that common factor cancels when
    // xy_to_uv_getRawPoint divides by d. For corners (-1,1), (-1,-1), (1,-1), (1,1) it yields σ =
    // (2 - 2y) / 4 and τ = (2x + 2) / 4.
    w->A = w->e * w->i - w->f * w->h;
    w->B = w->c * w->h - w->b * w->i;
    w->C = w->b * w->f - w->c * w->e;
    w->D = w->f * w->g - w->d * w->i;
    w->E = w->a * w->i - w->c * w->g;
    w->F = w->c * w->d - w->a * w->f;
    w->G = w->d * w->h - w->e * w->g;
    w->H = w->b * w->g - w->a * w->h;
    w->I = w->a * w->e - w->b * w->d;
    // A forward matrix without an inverse flattens the square onto a line or a point.
    const double det = static_cast<double>(w->a) * w->A + static_cast<double>(w->b) * w->D + static_cast<double>(w->c) * w->G;
    return WarpIsUsable(*w) && std::fabs(det) > 1e-12;
}

void uv_to_xy_getRawPoint(const WARP_PARAMETERS& w, float sigma, float tau, float* x, float* y) {
    const float d = w.g * sigma + w.h * tau + w.i;
    *x = (w.a * sigma + w.b * tau + w.c) / d;
    *y = (w.d * sigma + w.e * tau + w.f) / d;
}

void xy_to_uv_getRawPoint(const WARP_PARAMETERS& w, float x, float y, float* first, float* second) {
    const float d = w.G * x + w.H * y + w.I;
    *second = (w.A * x + w.B * y + w.C) / d;  // σ
    *first = (w.D * x + w.E * y + w.F) / d;   // τ
}

void xy_to_uv_vertex(const WARP_PARAMETERS& w, float x, float y) {
    float s = 0, t = 0;
    (void)TexCoordAt(w, x, y, &s, &t);
    // Colour and texture coordinate must be set before glVertex2f, which takes the current values
    // with it.
    glColor4f(w.level, w.level, w.level, w.alpha);
    glTexCoord2f(s, t);
    glVertex2f(x, y);
}

// Scales about the origin, so a block has to be scaled and turned before it is moved.
void ScaleQuad(KEYSTONE_ARRAY* q, float sx, float sy) {
    for (auto& c : q->corner) {
        c[0] *= sx;
        c[1] *= sy;
    }
}

void RotateQuad(KEYSTONE_ARRAY* q, float angle) {
    // The negated angle makes a positive one turn clockwise with y up: a quarter turn takes (1, 0)
    // to (0, -1).
    const float cs = std::cos(-angle), sn = std::sin(-angle);
    for (auto& c : q->corner) {
        // Copies are needed because c[0] is overwritten before c[1] is computed from the old x.
        const float x = c[0], y = c[1];
        c[0] = x * cs - y * sn;
        c[1] = x * sn + y * cs;
    }
}

void TranslateQuad(KEYSTONE_ARRAY* q, float dx, float dy) {
    for (auto& c : q->corner) {
        c[0] += dx;
        c[1] += dy;
    }
}

// Interpolates down the edges 0-1 and 3-2, then between those two points. Both counts must be 1 to
// 20. Column 0 is on the corner 3 side, so corner 0 ends up at point (0, nx).
void MakeWarpPointGrid(const KEYSTONE_ARRAY& q, int nx, int ny, WarpPointGrid* grid) {
    const auto& c = q.corner;
    for (int i = 0; i <= ny; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(ny);
        const float px = c[0][0] + (c[1][0] - c[0][0]) * f, py = c[0][1] + (c[1][1] - c[0][1]) * f;
        const float qx = c[3][0] + (c[2][0] - c[3][0]) * f, qy = c[3][1] + (c[2][1] - c[3][1]) * f;
        for (int j = 0; j <= nx; ++j) {
            const float k = static_cast<float>(j) / static_cast<float>(nx);
            (*grid)[static_cast<size_t>(i)][static_cast<size_t>(j)] = {qx + (px - qx) * k, qy + (py - qy) * k};
        }
    }
}

namespace {

// The grid's points and their texture coordinates, each inverse evaluated once; false when a
// point or its texture coordinate is not a finite number.
struct WarpGrid {
    WarpPointGrid point;
    WarpPointGrid tex;
};
bool UsableGrid(const WARP_PARAMETERS& w, const KEYSTONE_ARRAY& q, int nx, int ny, WarpGrid* grid) {
    if (!WarpIsUsable(w)) return false;
    MakeWarpPointGrid(q, nx, ny, &grid->point);
    for (size_t i = 0; i <= static_cast<size_t>(ny); ++i)
        for (size_t j = 0; j <= static_cast<size_t>(nx); ++j) {
            const auto& p = grid->point[i][j];
            auto& t = grid->tex[i][j];
            if (!Finite(p[0]) || !Finite(p[1]) || !TexCoordAt(w, p[0], p[1], &t[0], &t[1])) return false;
        }
    return true;
}

// The four grid points of cell (i, j) in drawing order, with their texture coordinates.
void Cell(const WarpGrid& g, int i, int j) {
    const auto I = static_cast<size_t>(i), J = static_cast<size_t>(j);
    // Walks around the cell's edge, so the same order serves both GL_QUADS and GL_LINE_LOOP
    // without crossing.
    const std::array<std::pair<size_t, size_t>, 4> corners = {{{I, J + 1}, {I + 1, J + 1}, {I + 1, J}, {I, J}}};
    for (const auto& [a, b] : corners) {
        glTexCoord2f(g.tex[a][b][0], g.tex[a][b][1]);
        glVertex2f(g.point[a][b][0], g.point[a][b][1]);
    }
}

}  // namespace

void PerspectiveWarp(WARP_PARAMETERS* w, const KEYSTONE_ARRAY& q, const ORV_RECT16& rect, float level, float alpha) {
    // The region must be stored before UsableGrid runs, as TexCoordAt reads it from w.
    w->left = rect.left;
    w->top = rect.top;
    w->width = static_cast<float>(rect.right - rect.left);
    w->height = static_cast<float>(rect.bottom - rect.top);
    w->level = level;
    w->alpha = alpha;
    // A coarser grid has to be requested after CalculatePerspectiveWarpMatrices, which resets both
    // divisions to 20.
    const int nx = Divisions(w->divisionsAcross), ny = Divisions(w->divisionsDown);
    WarpGrid grid;
    if (!UsableGrid(*w, q, nx, ny, &grid)) return;
    glColor4f(level, level, level, alpha);
    glBegin(GL_QUADS);
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) Cell(grid, i, j);
    glEnd();
}

void DrawCalibratePerspectiveGrid(WARP_PARAMETERS* w, const KEYSTONE_ARRAY& q, const ORV_RECT16& rect, float level,
                                  float alpha) {
    w->width = rect.right;
    w->height = rect.bottom;
    w->level = level;
    w->alpha = alpha;
    WarpGrid grid;
    if (!UsableGrid(*w, q, kWarpMaxDivisions, kWarpMaxDivisions, &grid)) return;
    glColor4f(level, level, level, alpha);
    for (int i = 0; i < kWarpMaxDivisions; ++i)
        for (int j = 0; j < kWarpMaxDivisions; ++j) {
            // Each cell needs its own loop; a shared one would join neighbouring cells with stray
            // lines.
            glBegin(GL_LINE_LOOP);
            Cell(grid, i, j);
            glEnd();
        }
}

void DrawBlockOnCalibratePerspectiveGrid(const ORV_RECT16& rect, const WARP_PARAMETERS& warp, const KEYSTONE_ARRAY&,
                                         float angle, float aspect, float x, float y, float alpha) {
    if (!WarpIsUsable(warp)) return;
    KEYSTONE_ARRAY block;
    block.corner = {{{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}}};
    float sx = 1, sy = 1;
    // For example, 192 halves the width (sx = 0.5) and 64 halves the height (sy = 0.5).
    if (aspect > 128) sx = (aspect - 128) / 128;
    else sy = (128 - aspect) / 128;
    ScaleQuad(&block, sx, sy);
    RotateQuad(&block, angle);
    TranslateQuad(&block, x, y);
    KEYSTONE_ARRAY mapped;
    for (size_t k = 0; k < 4; ++k) {
        float first = 0, second = 0;
        xy_to_uv_getRawPoint(warp, block.corner[k][0], block.corner[k][1], &first, &second);
        // Passing τ as σ and σ as τ keeps this from merely undoing the inverse. With the keystone
        // corners (-1,1), (-1,-1), (1,-1), (1,1), the point (0.5, 0.25) becomes (-0.25, -0.5).
        uv_to_xy_getRawPoint(warp, first, second, &mapped.corner[k][0], &mapped.corner[k][1]);
    }
    WARP_PARAMETERS own;
    // The moved block gets a mapping of its own, so the picture fills it; a block that collapsed
    // or became non-finite is not drawn.
    if (!CalculatePerspectiveWarpMatrices(&own, mapped)) return;
    PerspectiveWarp(&own, mapped, rect, 1.0f, alpha);
}

}  // namespace orv
