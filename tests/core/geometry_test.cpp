#include "core/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace orv {
namespace {

TEST(Geometry, MovesAndRotations) {
    float x = 1, y = 2;
    TranslatePoints(0.5f, -3, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -1);
    int ix = 1, iy = 2;
    TranslatePointsInt32(-4, 5, &ix, &iy);
    EXPECT_EQ(ix, -3);
    EXPECT_EQ(iy, 7);

    struct Case {
        int turns, x, y, ex, ey;
    };
    const Case cases[] = {
        {1, 3, 4, 4, -3}, {2, 3, 4, -3, -4}, {3, 3, 4, -4, 3},
        {0, 3, 4, 3, 4},  {4, 3, 4, 3, 4},   {5, 3, 4, 4, -3}, {-1, 3, 4, -4, 3},
    };
    for (const auto& c : cases) {
        int px = c.x, py = c.y;
        ClockWiseRotatePointsInt32(c.turns, &px, &py);
        EXPECT_EQ(px, c.ex) << c.turns;
        EXPECT_EQ(py, c.ey) << c.turns;
    }

    // Both inputs are read before either output is written.
    float rx = 1, ry = 0;
    ClockWiseRotatePoints(static_cast<float>(std::numbers::pi / 2), &rx, &ry);
    EXPECT_NEAR(rx, 0, 1e-6);
    EXPECT_NEAR(ry, -1, 1e-6);
    rx = 2, ry = 3;
    ClockWiseRotatePoints(static_cast<float>(std::numbers::pi), &rx, &ry);
    EXPECT_NEAR(rx, -2, 1e-5);
    EXPECT_NEAR(ry, -3, 1e-5);
    // A quarter turn by angle agrees with the integer quarter turn.
    rx = 3, ry = 4;
    ClockWiseRotatePoints(static_cast<float>(std::numbers::pi / 2), &rx, &ry);
    EXPECT_NEAR(rx, 4, 1e-5);
    EXPECT_NEAR(ry, -3, 1e-5);
}

TEST(Geometry, SplineThroughTwoPointsIsAStraightLine) {
    const SPLINE_POINT points[] = {{0, 0}, {255, 255}};
    std::array<float, 256> table;
    table.fill(-7);
    DoNaturalSpline(points, 2, table.data(), 256);
    for (int n = 0; n < 256; ++n) EXPECT_EQ(table[n], n) << n;
}

TEST(Geometry, SplineFlatEndsAndSampledStart) {
    const SPLINE_POINT points[] = {{10, 50}, {20, 100}};
    std::array<float, 32> table;
    table.fill(0);
    DoNaturalSpline(points, 2, table.data(), 32);
    for (int n = 0; n <= 9; ++n) EXPECT_EQ(table[n], 50) << n;
    EXPECT_EQ(table[10], 52);  // sampled half a unit after x = 10
    EXPECT_EQ(table[15], 77);  // each entry keeps the last sample of its unit (15.5)
    for (int n = 21; n < 32; ++n) EXPECT_EQ(table[n], 100) << n;
}

TEST(Geometry, SplineClampsOvershootAndKeepsWholeNumbers) {
    // A peak near the top overshoots above 255 between the points.
    const SPLINE_POINT up[] = {{0, 0}, {100, 250}, {128, 255}, {160, 250}, {255, 0}};
    std::array<float, 256> table;
    table.fill(0);
    DoNaturalSpline(up, 5, table.data(), 256);
    float peak = 0;
    for (float v : table) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255);
        EXPECT_EQ(v, std::trunc(v));
        peak = std::max(peak, v);
    }
    EXPECT_EQ(peak, 255);
    EXPECT_LE(table[0], 2);  // entry 0 holds the sample at 0.5
    EXPECT_EQ(table[255], 0);

    const SPLINE_POINT down[] = {{0, 255}, {100, 5}, {128, 0}, {160, 5}, {255, 255}};
    DoNaturalSpline(down, 5, table.data(), 256);
    int zeros = 0;
    for (float v : table) zeros += v == 0;
    EXPECT_GT(zeros, 1);  // the dip below 0 is clamped, not wrapped
    EXPECT_EQ(table[255], 255);
}

TEST(Geometry, SplineThreePointsPassesThroughThem) {
    const SPLINE_POINT points[] = {{0, 0}, {128, 200}, {255, 255}};
    std::array<float, 256> table{};
    DoNaturalSpline(points, 3, table.data(), 256);
    EXPECT_NEAR(table[128], 200, 1);
    for (int n = 1; n < 256; ++n) EXPECT_GE(table[n], table[n - 1]) << n;  // this curve rises
}

TEST(Geometry, SplineOddInputs) {
    std::array<float, 8> table;
    // One point: before takes its y, after takes its y, its own entry keeps (clamped) the caller's.
    table.fill(300);
    const SPLINE_POINT one[] = {{3, 40}};
    DoNaturalSpline(one, 1, table.data(), 8);
    EXPECT_EQ(table, (std::array<float, 8>{40, 40, 40, 255, 40, 40, 40, 40}));

    // Bad counts, equal x values and points far outside the table leave it safe.
    table.fill(9);
    const SPLINE_POINT same[] = {{2, 10}, {2, 20}};
    DoNaturalSpline(same, 2, table.data(), 8);
    DoNaturalSpline(one, 0, table.data(), 8);
    DoNaturalSpline(one, 6, table.data(), 8);
    EXPECT_EQ(table, (std::array<float, 8>{9, 9, 9, 9, 9, 9, 9, 9}));
    const SPLINE_POINT far[] = {{-1000, 0}, {1000, 255}};
    DoNaturalSpline(far, 2, table.data(), 8);
    for (int n = 0; n < 8; ++n) EXPECT_NEAR(table[n], 127 + n * 0.1275, 1) << n;
}

TEST(Geometry, SplineOverSpansOfBillionsFillsTheTable) {
    // Spans above what an int step count holds: the part of the curve inside the table is
    // still drawn (a straight line through the middle here), whatever the table held before.
    struct Case {
        SPLINE_POINT a, b;
        float expected;  // the line's value over the table
    };
    const Case cases[] = {{{-1.5e9f, 0}, {1.5e9f, 254}, 127},
                          {{-4e9f, 100}, {4e9f, 100}, 100},
                          {{0, 0}, {3e9f, 255}, 0}};
    for (const Case& c : cases) {
        std::array<float, 256> table;
        table.fill(-7);
        const SPLINE_POINT points[] = {c.a, c.b};
        DoNaturalSpline(points, 2, table.data(), 256);
        for (int n = 0; n < 256; ++n) ASSERT_NEAR(table[n], c.expected, 1) << c.a.x << " .. " << c.b.x << " at " << n;
    }
}

}  // namespace
}  // namespace orv
