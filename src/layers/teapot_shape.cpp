#include "layers/teapot_shape.h"

#include <cmath>

#include "platform/gl/gl.h"

namespace orv {
namespace {

// The patches: rim, body (two), lid (two), bottom, handle (two), spout (two). Each lists its 4 x 4
// control points row by row; within a row the points run around the pot (u), the rows run along
// it (v). The pot is a quarter (y <= 0, x >= 0 for the round parts) or a half (y <= 0 for
// handle and spout); the mirror copies make the rest.
constexpr int kTeapotPatches[10][16] = {
    {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
    {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
    {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3},
    {0, 1, 2, 3, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117},
    {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37},
    {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56},
    {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67},
    {68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83},
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
};
// The first six patches are round parts (four copies each), the rest handle and spout (two).
constexpr int kRoundPatches = 6;

constexpr float kTeapotPoints[127][3] = {
    {0.2f, 0.0f, 2.7f}, {0.2f, -0.112f, 2.7f}, {0.112f, -0.2f, 2.7f}, {0.0f, -0.2f, 2.7f},
    {1.3375f, 0.0f, 2.53125f}, {1.3375f, -0.749f, 2.53125f}, {0.749f, -1.3375f, 2.53125f}, {0.0f, -1.3375f, 2.53125f},
    {1.4375f, 0.0f, 2.53125f}, {1.4375f, -0.805f, 2.53125f}, {0.805f, -1.4375f, 2.53125f}, {0.0f, -1.4375f, 2.53125f},
    {1.5f, 0.0f, 2.4f}, {1.5f, -0.84f, 2.4f}, {0.84f, -1.5f, 2.4f}, {0.0f, -1.5f, 2.4f},
    {1.75f, 0.0f, 1.875f}, {1.75f, -0.98f, 1.875f}, {0.98f, -1.75f, 1.875f}, {0.0f, -1.75f, 1.875f},
    {2.0f, 0.0f, 1.35f}, {2.0f, -1.12f, 1.35f}, {1.12f, -2.0f, 1.35f}, {0.0f, -2.0f, 1.35f},
    {2.0f, 0.0f, 0.9f}, {2.0f, -1.12f, 0.9f}, {1.12f, -2.0f, 0.9f}, {0.0f, -2.0f, 0.9f},
    {-2.0f, 0.0f, 0.9f},
    {2.0f, 0.0f, 0.45f}, {2.0f, -1.12f, 0.45f}, {1.12f, -2.0f, 0.45f}, {0.0f, -2.0f, 0.45f},
    {1.5f, 0.0f, 0.225f}, {1.5f, -0.84f, 0.225f}, {0.84f, -1.5f, 0.225f}, {0.0f, -1.5f, 0.225f},
    {1.5f, 0.0f, 0.15f}, {1.5f, -0.84f, 0.15f}, {0.84f, -1.5f, 0.15f}, {0.0f, -1.5f, 0.15f},
    {-1.6f, 0.0f, 2.025f}, {-1.6f, -0.3f, 2.025f}, {-1.5f, -0.3f, 2.25f}, {-1.5f, 0.0f, 2.25f},
    {-2.3f, 0.0f, 2.025f}, {-2.3f, -0.3f, 2.025f}, {-2.5f, -0.3f, 2.25f}, {-2.5f, 0.0f, 2.25f},
    {-2.7f, 0.0f, 2.025f}, {-2.7f, -0.3f, 2.025f}, {-3.0f, -0.3f, 2.25f}, {-3.0f, 0.0f, 2.25f},
    {-2.7f, 0.0f, 1.8f}, {-2.7f, -0.3f, 1.8f}, {-3.0f, -0.3f, 1.8f}, {-3.0f, 0.0f, 1.8f},
    {-2.7f, 0.0f, 1.575f}, {-2.7f, -0.3f, 1.575f}, {-3.0f, -0.3f, 1.35f}, {-3.0f, 0.0f, 1.35f},
    {-2.5f, 0.0f, 1.125f}, {-2.5f, -0.3f, 1.125f}, {-2.65f, -0.3f, 0.9375f}, {-2.65f, 0.0f, 0.9375f},
    {-2.0f, -0.3f, 0.9f}, {-1.9f, -0.3f, 0.6f}, {-1.9f, 0.0f, 0.6f},
    {1.7f, 0.0f, 1.425f}, {1.7f, -0.66f, 1.425f}, {1.7f, -0.66f, 0.6f}, {1.7f, 0.0f, 0.6f},
    {2.6f, 0.0f, 1.425f}, {2.6f, -0.66f, 1.425f}, {3.1f, -0.66f, 0.825f}, {3.1f, 0.0f, 0.825f},
    {2.3f, 0.0f, 2.1f}, {2.3f, -0.25f, 2.1f}, {2.4f, -0.25f, 2.025f}, {2.4f, 0.0f, 2.025f},
    {2.7f, 0.0f, 2.4f}, {2.7f, -0.25f, 2.4f}, {3.3f, -0.25f, 2.4f}, {3.3f, 0.0f, 2.4f},
    {2.8f, 0.0f, 2.475f}, {2.8f, -0.25f, 2.475f}, {3.525f, -0.25f, 2.49375f}, {3.525f, 0.0f, 2.49375f},
    {2.9f, 0.0f, 2.475f}, {2.9f, -0.15f, 2.475f}, {3.45f, -0.15f, 2.5125f}, {3.45f, 0.0f, 2.5125f},
    {2.8f, 0.0f, 2.4f}, {2.8f, -0.15f, 2.4f}, {3.2f, -0.15f, 2.4f}, {3.2f, 0.0f, 2.4f},
    {0.0f, 0.0f, 3.15f}, {0.8f, 0.0f, 3.15f}, {0.8f, -0.45f, 3.15f}, {0.45f, -0.8f, 3.15f}, {0.0f, -0.8f, 3.15f},
    {0.0f, 0.0f, 2.85f},
    {1.4f, 0.0f, 2.4f}, {1.4f, -0.784f, 2.4f}, {0.784f, -1.4f, 2.4f}, {0.0f, -1.4f, 2.4f},
    {0.4f, 0.0f, 2.55f}, {0.4f, -0.224f, 2.55f}, {0.224f, -0.4f, 2.55f}, {0.0f, -0.4f, 2.55f},
    {1.3f, 0.0f, 2.55f}, {1.3f, -0.728f, 2.55f}, {0.728f, -1.3f, 2.55f}, {0.0f, -1.3f, 2.55f},
    {1.3f, 0.0f, 2.4f}, {1.3f, -0.728f, 2.4f}, {0.728f, -1.3f, 2.4f}, {0.0f, -1.3f, 2.4f},
    {0.0f, 0.0f, 0.0f}, {1.425f, -0.798f, 0.0f}, {1.5f, 0.0f, 0.075f}, {1.425f, 0.0f, 0.0f},
    {0.798f, -1.425f, 0.0f}, {0.0f, -1.5f, 0.075f}, {0.0f, -1.425f, 0.0f}, {1.5f, -0.84f, 0.075f},
    {0.84f, -1.5f, 0.075f},
};

using Vec3 = std::array<double, 3>;
using Patch = std::array<std::array<Vec3, 4>, 4>;  // [v row][u column]

// Cubic Bernstein weights and their derivatives at t.
void Bernstein(double t, double b[4], double d[4]) {
    const double s = 1.0 - t;
    b[0] = s * s * s;
    b[1] = 3.0 * t * s * s;
    b[2] = 3.0 * t * t * s;
    b[3] = t * t * t;
    d[0] = -3.0 * s * s;
    d[1] = 3.0 * s * s - 6.0 * t * s;
    d[2] = 6.0 * t * s - 3.0 * t * t;
    d[3] = 3.0 * t * t;
}

// Point and partial derivatives of a patch at (u, v).
void Evaluate(const Patch& p, double u, double v, Vec3* point, Vec3* du, Vec3* dv) {
    double bu[4], du_[4], bv[4], dv_[4];
    Bernstein(u, bu, du_);
    Bernstein(v, bv, dv_);
    *point = *du = *dv = Vec3{0, 0, 0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) {
                const double x = p[static_cast<size_t>(j)][static_cast<size_t>(i)][static_cast<size_t>(c)];
                (*point)[static_cast<size_t>(c)] += bu[i] * bv[j] * x;
                (*du)[static_cast<size_t>(c)] += du_[i] * bv[j] * x;
                (*dv)[static_cast<size_t>(c)] += bu[i] * dv_[j] * x;
            }
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The normal is du x dv. Where a patch edge collapses into one point (the lid's top, the
// bottom's centre) that product vanishes; the normal is then taken a little way into the patch.
Vec3 Normal(const Patch& p, double u, double v) {
    Vec3 pt, du, dv;
    Evaluate(p, u, v, &pt, &du, &dv);
    Vec3 n = Cross(du, dv);
    double len = Length(n);
    for (double step = 1e-3; len < 1e-9 && step < 0.2; step *= 4) {
        Evaluate(p, u, v < 0.5 ? v + step : v - step, &pt, &du, &dv);
        n = Cross(du, dv);
        len = Length(n);
    }
    if (len < 1e-12) return {0, 1, 0};
    return {n[0] / len, n[1] / len, n[2] / len};
}

// The pot stands up: lowered by 1.5, scaled by half the size, turned a three-quarter turn about
// x, so (x, y, z) becomes (x, z, -y).
Vec3 Place(const Vec3& a, double scale) { return {a[0] * scale, (a[2] - 1.5) * scale, -a[1] * scale}; }
Vec3 Turn(const Vec3& n) { return {n[0], n[2], -n[1]}; }

void AddPatch(const Patch& p, int grid, double scale, std::vector<TEAPOT_STRIP>* out) {
    // Row by row along v, each a strip that steps along u, as a two-dimensional mesh is drawn.
    for (int j = 0; j < grid; ++j) {
        TEAPOT_STRIP strip;
        strip.reserve(static_cast<size_t>(grid + 1) * 2);
        for (int i = 0; i <= grid; ++i) {
            for (int k = 0; k < 2; ++k) {
                const double u = static_cast<double>(i) / grid, v = static_cast<double>(j + k) / grid;
                Vec3 pt, du, dv;
                Evaluate(p, u, v, &pt, &du, &dv);
                const Vec3 pos = Place(pt, scale), nrm = Turn(Normal(p, u, v));
                TEAPOT_VERTEX vx;
                vx.position = {static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2])};
                vx.normal = {static_cast<float>(nrm[0]), static_cast<float>(nrm[1]), static_cast<float>(nrm[2])};
                vx.texCoord = {static_cast<float>(u), static_cast<float>(v)};
                strip.push_back(vx);
            }
        }
        out->push_back(std::move(strip));
    }
}

}  // namespace

std::vector<TEAPOT_STRIP> MakeSolidTeapotStrips(int grid, float size) {
    std::vector<TEAPOT_STRIP> strips;
    if (grid < 1) return strips;
    const double scale = 0.5 * size;
    for (int n = 0; n < 10; ++n) {
        // The patch as listed, and its mirror images. Each mirror that flips one axis also runs
        // u backwards, so every copy keeps the same winding.
        Patch p{}, q{}, r{}, s{};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const float* a = kTeapotPoints[kTeapotPatches[n][j * 4 + i]];
                const float* b = kTeapotPoints[kTeapotPatches[n][j * 4 + (3 - i)]];
                const size_t J = static_cast<size_t>(j), I = static_cast<size_t>(i);
                p[J][I] = {a[0], a[1], a[2]};
                q[J][I] = {b[0], -b[1], b[2]};
                r[J][I] = {-b[0], b[1], b[2]};
                s[J][I] = {-a[0], -a[1], a[2]};
            }
        AddPatch(p, grid, scale, &strips);
        AddPatch(q, grid, scale, &strips);
        if (n < kRoundPatches) {
            AddPatch(r, grid, scale, &strips);
            AddPatch(s, grid, scale, &strips);
        }
    }
    return strips;
}

void DrawSolidTeapot(int grid, float size) {
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_NORMALIZE);
    for (const TEAPOT_STRIP& strip : MakeSolidTeapotStrips(grid, size)) {
        glBegin(GL_QUAD_STRIP);
        for (const TEAPOT_VERTEX& v : strip) {
            glTexCoord2f(v.texCoord[0], v.texCoord[1]);
            glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
            glVertex3f(v.position[0], v.position[1], v.position[2]);
        }
        glEnd();
    }
    glPopAttrib();
}

}  // namespace orv
