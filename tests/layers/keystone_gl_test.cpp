// The perspective warp against OpenCV's perspective transform and warp, and the keystone and
// split-into-lines effects drawn through the layers' own registration.
#include <gtest/gtest.h>

// OpenCV's headers mix enumeration types in arithmetic.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "effect_fixture.h"
#include "layers/keystone_fx.h"
#include "layers/quad_warp.h"

namespace {

using namespace orv;
using orvtest::EffectGl;

KEYSTONE_ARRAY Quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    KEYSTONE_ARRAY q;
    q.corner = {{{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}}};
    return q;
}

// The unit square's corners (0, 0), (1, 0), (1, 1), (0, 1) onto the quad, as OpenCV computes it.
cv::Mat Reference(const KEYSTONE_ARRAY& q) {
    const cv::Point2f src[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    cv::Point2f dst[4];
    for (int k = 0; k < 4; ++k) dst[k] = {q.corner[static_cast<size_t>(k)][0], q.corner[static_cast<size_t>(k)][1]};
    return cv::getPerspectiveTransform(src, dst);
}

TEST(PerspectiveWarp, CoefficientsAgreeWithOpenCV) {
    WARP_PARAMETERS w;
    w.divisionsAcross = 3;
    ASSERT_TRUE(CalculatePerspectiveWarpMatrices(&w, Quad(0, 0, 0, -1, 1, -1, 1, 0)));
    const float identity[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const float got[9] = {w.a, w.b, w.c, w.d, w.e, w.f, w.g, w.h, w.i};
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(got[k] + 1.0f, identity[k] + 1.0f) << "coefficient " << k;
    EXPECT_EQ(w.divisionsAcross, 20);
    EXPECT_EQ(w.divisionsDown, 20);

    for (const KEYSTONE_ARRAY& q : {Quad(-0.5f, 0.8f, -0.9f, -0.8f, 0.9f, -0.8f, 0.5f, 0.8f),   // narrow at the top
                                    Quad(-1, 1, -0.6f, -0.6f, 0.6f, -0.6f, 1, 1),               // narrow at the bottom
                                    Quad(-0.7f, 0.5f, -0.7f, -0.5f, 0.7f, -0.9f, 0.7f, 0.9f),   // narrow at the left
                                    Quad(-0.3f, 0.7f, -0.8f, -0.2f, 0.4f, -0.9f, 0.9f, 0.6f),   // any convex quad
                                    Quad(0, 0, 2, 0, 3, 1, 1, 1)}) {                            // a parallelogram
        SCOPED_TRACE(testing::Message() << q.corner[0][0] << "," << q.corner[0][1] << " " << q.corner[2][0]);
        ASSERT_TRUE(CalculatePerspectiveWarpMatrices(&w, q));
        const cv::Mat M = Reference(q);
        const float c[9] = {w.a, w.b, w.c, w.d, w.e, w.f, w.g, w.h, w.i};
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(c[k], M.at<double>(k / 3, k % 3), 1e-5) << "coefficient " << k;
        // Corners map back to the square's corners (τ first, σ second).
        const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};  // (σ, τ)
        for (size_t k = 0; k < 4; ++k) {
            float tau = -1, sigma = -1;
            xy_to_uv_getRawPoint(w, q.corner[k][0], q.corner[k][1], &tau, &sigma);
            EXPECT_NEAR(sigma, square[k][0], 1e-5) << "corner " << k;
            EXPECT_NEAR(tau, square[k][1], 1e-5) << "corner " << k;
            float x = 0, y = 0;
            uv_to_xy_getRawPoint(w, square[k][0], square[k][1], &x, &y);
            EXPECT_NEAR(x, q.corner[k][0], 1e-5);
            EXPECT_NEAR(y, q.corner[k][1], 1e-5);
        }
    }
    // Three corners on a line, all four on one point, corners that are not numbers.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const KEYSTONE_ARRAY& q : {Quad(0, 0, 1, 0, 2, 0, 1, 1), Quad(0, 0, 0, 0, 0, 0, 0, 0), Quad(nan, 0, 0, -1, 1, -1, 1, 0)})
        EXPECT_FALSE(CalculatePerspectiveWarpMatrices(&w, q));
}

// A checkerboard warped onto a trapezoid agrees with OpenCV's warp of the same picture through the
// same mapping, away from the checker and quad edges (where a pixel's neighbours differ).
TEST_F(EffectGl, WarpedCheckerboardAgreesWithOpenCV) {
    constexpr int kSize = 64;
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    cv::Mat src(kSize, kSize, CV_8UC1);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint8_t v = ((x / 8 + y / 8) & 1) ? 255 : 0;
            src.at<uint8_t>(y, x) = v;
            for (int c = 0; c < 3; ++c) rgba[static_cast<size_t>((y * kSize + x) * 4 + c)] = v;
            rgba[static_cast<size_t>((y * kSize + x) * 4 + 3)] = 255;
        }
    const GLuint board = MakeTexture(kSize, kSize, rgba.data());
    const KEYSTONE_ARRAY q = Quad(-0.5f, 0.8f, -0.9f, -0.8f, 0.9f, -0.8f, 0.5f, 0.8f);
    WARP_PARAMETERS w;
    ASSERT_TRUE(CalculatePerspectiveWarpMatrices(&w, q));
    w.divisionsAcross = w.divisionsDown = 0;  // 0 draws as 20
    glViewport(0, 0, 64, 64);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, board);
    ORV_RECT16 rect;
    rect.bottom = rect.right = kSize;
    PerspectiveWarp(&w, q, rect, 1.0f, 1.0f);
    glFinish();
    const std::vector<uint8_t> drawn = ctx->ReadPixels(0, 0, 64, 64);

    // Source pixel (u, v) -> square (σ, τ) -> layer units -> output image pixel (row 0 at the top).
    const cv::Matx33d toSquare(0, 1.0 / kSize, 0.5 / kSize, 1.0 / kSize, 0, 0.5 / kSize, 0, 0, 1);
    const cv::Matx33d forward(w.a, w.b, w.c, w.d, w.e, w.f, w.g, w.h, w.i);
    const cv::Matx33d toImage(32, 0, 31.5, 0, -32, 31.5, 0, 0, 1);
    const cv::Matx33d M = toImage * forward * toSquare;
    cv::Mat expected;
    cv::warpPerspective(src, expected, cv::Mat(M), cv::Size(64, 64), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(128));
    int compared = 0;
    for (int r = 1; r < 63; ++r)
        for (int c = 1; c < 63; ++c) {
            const uint8_t e = expected.at<uint8_t>(r, c);
            bool uniform = true;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) uniform = uniform && expected.at<uint8_t>(r + dr, c + dc) == e;
            if (!uniform) continue;
            ++compared;
            const uint8_t g = drawn[static_cast<size_t>(((63 - r) * 64 + c) * 4)];
            ASSERT_NEAR(g, e, 2) << "pixel " << c << "," << r;
        }
    EXPECT_GT(compared, 64 * 64 / 4) << "most of the picture is compared";
    glDeleteTextures(1, &board);
}

// "Keystone 1" at zero offsets spans 2·s·T by 2·s (no extra Size scale); offsets move corners.
TEST_F(EffectGl, KeystoneOneWarpsThePlane) {
    Draw(5);
    EXPECT_EQ(Quadrants(14), "rgbw");
    EXPECT_EQ(Quadrants(18), "....");
    const LAYER_KEYSTONE* ks = GetLayerKeystone(0);
    ASSERT_NE(ks, nullptr);
    EXPECT_FLOAT_EQ(ks->keystoneQuad.corner[0][0], -0.5f);
    EXPECT_FLOAT_EQ(ks->keystoneQuad.corner[2][1], -0.5f);
    // Top-left corner a quarter unit right and down: the old corner is uncovered.
    Set(19, 0.25f);
    Set(20, -0.25f);
    Draw(5);
    EXPECT_EQ(At(32 - 14, 32 + 13), '.');
    EXPECT_EQ(At(32 - 2, 32 + 2), 'r');
    EXPECT_EQ(Quadrants(14).substr(1), "gbw");
    // A degenerate quad (bottom-right on top-right: three corners on a line) draws nothing and
    // leaves GL without error; an offset that is not a number reads as 0.
    Set(19, 0);
    Set(20, 0);
    Set(24, 1.0f);
    Draw(5);
    EXPECT_EQ(Quadrants(8), "....");
    Set(24, std::numeric_limits<float>::quiet_NaN());
    Draw(5);
    EXPECT_EQ(Quadrants(14), "rgbw");
}

// "Setup Keystone 1": the white line grid of the warp instead of the picture.
TEST_F(EffectGl, SetupKeystoneDrawsTheGrid) {
    Set(5, 1.0f);
    Draw(9);
    std::set<char> seen;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) seen.insert(At(x, y));
    EXPECT_TRUE(seen.count('w'));
    EXPECT_TRUE(seen.count('.'));
    EXPECT_FALSE(seen.count('r') || seen.count('g') || seen.count('b'));
}

// "Keystone 2 - Rotatable": a point (x, y) of the block lands at (-y, -x), so the picture's top
// edge runs up the square's left side and its left edge along the bottom; Size does not apply.
TEST_F(EffectGl, KeystoneTwoMovesTheBlockThroughTheWarp) {
    Set(5, 2.0f);
    Draw(6);
    EXPECT_EQ(Quadrants(12), "gwrb");
    EXPECT_EQ(At(32 + 20, 32), '.');
    EXPECT_EQ(At(32, 32 + 20), '.');
    // Aspect 64 halves the block's height, which after the exchange narrows it.
    Set(32, 64);
    Draw(6);
    EXPECT_EQ(At(32 + 12, 32), '.');
    EXPECT_EQ(At(32 + 6, 32 + 12), 'w');
    EXPECT_EQ(At(32 - 6, 32 - 12), 'r');
}

// Split into lines: FX 1 + 1 lines, FX 2 the gap; lines 2 shows the picture's own rows upside down.
TEST_F(EffectGl, SplitIntoLines) {
    Set(5, 1.0f);
    Set(35, 3);
    Draw(25);
    EXPECT_EQ(Column(8, 8), "brbrbrbr") << "four touching copies, a quarter of the height each";
    Set(36, 255);
    Draw(25);
    EXPECT_EQ(Column(8, 8), "........") << "gap 1: lines of no height";
    Set(35, 0);
    Set(36, 0);
    Draw(25);
    EXPECT_EQ(Column(8, 16), "bbrr");
    Draw(26);
    EXPECT_EQ(Column(8, 16), "rrbb");
    EXPECT_EQ(Column(56, 16), "ggww");
    // Half-gapped lines leave the background between them.
    Set(35, 1);
    Set(36, 128);
    Draw(25);
    EXPECT_EQ(At(8, 32), '.');
    EXPECT_EQ(At(8, 12), 'b');
    EXPECT_EQ(At(8, 20), 'r');
}

}  // namespace
