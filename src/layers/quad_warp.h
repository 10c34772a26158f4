// The projective mapping of the unit square onto a quadrilateral, and the warp that draws a
// picture region onto a quadrilateral as a grid of small quads whose texture coordinates come
// from the exact inverse mapping (so straight lines stay straight and proportions along them
// stay true). Also the line grid for setting up a keystone, and a block moved through a keystone.
//
// Square coordinates (σ, τ): σ runs from corner 0 to corner 1, τ from corner 0 to corner 3.
// Keystone callers give corners top-left, bottom-left, bottom-right, top-right, so σ runs down the
// picture and τ across it.
#pragma once

#include <array>
#include <cstdint>

#include "engine/layer.h"

namespace orv {

struct KEYSTONE_ARRAY {
    std::array<std::array<float, 2>, 4> corner{};  // (x, y) of corners 0 to 3
};

struct WARP_PARAMETERS {
    float alpha = 1;  // of the drawing colour
    float level = 1;  // red, green and blue of the drawing colour
    float left = 0, top = 0;        // texels of the picture's top-left corner
    float width = 0, height = 0;    // the picture's size in texels
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0, i = 1;  // forward
    float A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, G = 0, H = 0, I = 0;  // inverse (adjugate)
    int32_t divisionsAcross = 20, divisionsDown = 20;  // 0 means 20; at most 20
};

constexpr int kWarpMaxDivisions = 20;

// Fills the forward and inverse coefficients for `quad` and sets both divisions to 20. Answers
// false for a quadrilateral the mapping cannot describe (three corners on a line, or corners that
// are not numbers); its coefficients are then not finite and the warp draws nothing.
bool CalculatePerspectiveWarpMatrices(WARP_PARAMETERS* warp, const KEYSTONE_ARRAY& quad);
// True when every coefficient is a finite number.
bool WarpIsUsable(const WARP_PARAMETERS& warp);

// Draws the region `rect` of the bound rectangle texture onto `quad` in `divisions` quads each
// way. Nothing is drawn when the mapping is unusable or a grid point has no finite inverse (a
// self-crossing quad), so no NaN reaches GL.
void PerspectiveWarp(WARP_PARAMETERS* warp, const KEYSTONE_ARRAY& quad, const ORV_RECT16& rect, float level, float alpha);
// The outline of the 20 by 20 cells of the warp, as line loops (callers switch texturing off).
void DrawCalibratePerspectiveGrid(WARP_PARAMETERS* warp, const KEYSTONE_ARRAY& quad, const ORV_RECT16& rect, float level,
                                  float alpha);
// The picture in a unit block, scaled by the aspect parameter, turned by `angle` radians, moved by
// (x, y), and mapped through the keystone `warp` (square coordinates exchanged).
void DrawBlockOnCalibratePerspectiveGrid(const ORV_RECT16& rect, const WARP_PARAMETERS& warp, const KEYSTONE_ARRAY& quad,
                                         float angle, float aspect, float x, float y, float alpha);

void uv_to_xy_getRawPoint(const WARP_PARAMETERS& warp, float sigma, float tau, float* x, float* y);
// Answers τ in `first` and σ in `second`.
void xy_to_uv_getRawPoint(const WARP_PARAMETERS& warp, float x, float y, float* first, float* second);
void xy_to_uv_vertex(const WARP_PARAMETERS& warp, float x, float y);

void ScaleQuad(KEYSTONE_ARRAY* quad, float sx, float sy);
void RotateQuad(KEYSTONE_ARRAY* quad, float angle);
void TranslateQuad(KEYSTONE_ARRAY* quad, float dx, float dy);

// The grid points of a warp: point (i, j), i down from corner 0 to 1, j across from the corner 3
// side to the corner 0 side.
using WarpPointGrid = std::array<std::array<std::array<float, 2>, kWarpMaxDivisions + 1>, kWarpMaxDivisions + 1>;
void MakeWarpPointGrid(const KEYSTONE_ARRAY& quad, int nx, int ny, WarpPointGrid* grid);

}  // namespace orv
