// The hue wheel, the bias curve and the colour matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "colourfx/textures.h"

namespace {

using namespace orv;

// A sixth of the wheel is 42 entries: 0 is red, 42 magenta, 84 blue, 126 cyan, 168 green, 210
// yellow, and 255 is red again. A negative index loses its sign, so -42 reads entry 42; one above
// 255 is held at 255. The entry used is returned.
TEST(HueWheel, EntriesAndIndexesOutsideTheWheel) {
    const struct {
        int index, used;
        float r, g, b;
    } cases[] = {
        {0, 0, 1, 0, 0},     {42, 42, 1, 0, 1},    {-42, 42, 1, 0, 1},  {84, 84, 0, 0, 1},   {126, 126, 0, 1, 1},
        {168, 168, 0, 1, 0}, {210, 210, 1, 1, 0},  {255, 255, 1, 0, 0}, {256, 255, 1, 0, 0}, {100000, 255, 1, 0, 0},
    };
    for (const auto& c : cases) {
        // No colour has -1, so an output that was not written shows up.
        float r = -1, g = -1, b = -1;
        EXPECT_EQ(GetHueColour(c.index, &r, &g, &b), c.used) << c.index;
        EXPECT_FLOAT_EQ(r, c.r) << c.index;
        EXPECT_FLOAT_EQ(g, c.g) << c.index;
        EXPECT_FLOAT_EQ(b, c.b) << c.index;
    }
    EXPECT_EQ(GetHueColour(3, nullptr, nullptr, nullptr), 3);
}

TEST(BiasCurve, HalfIsTheIdentity) {
    for (float t : {0.0f, 0.25f, 0.5f, 0.99f}) EXPECT_NEAR(biasFunction(0.5f, t), t, 1e-6f);
    EXPECT_GT(biasFunction(0.8f, 0.5f), 0.5f);
    EXPECT_NEAR(biasFunction(0.8f, 0.5f), 0.8f, 1e-5f);  // b is the value at one half
}

// Sends three greys through the matrix and expects each channel to come out as the same grey times
// `scale`.
void ExpectGreyStaysGrey(const ColourMatrix m, float scale, const char* what) {
    for (float v : {0.0f, 0.3f, 1.0f}) {
        float r = 0, g = 0, b = 0;
        xformpnt3(m, v, v, v, &r, &g, &b);
        EXPECT_NEAR(r, v * scale, 1e-4f) << what;
        EXPECT_NEAR(g, v * scale, 1e-4f) << what;
        EXPECT_NEAR(b, v * scale, 1e-4f) << what;
    }
}

TEST(ColourMatrices, HueRotationAndSaturationKeepGreyGrey) {
    for (float degrees : {0.0f, 37.0f, 120.0f, 359.0f}) {
        float m[3][3];
        identmat3(m);
        huerotatemat3(m, degrees);
        ExpectGreyStaysGrey(m, 1, "hue");
    }
    // Grey survives any amount, even -4, because each row of the matrix has to sum to 1.
    for (float s : {0.0f, 0.5f, 2.0f, 4.0f, -4.0f}) {
        float m[3][3];
        identmat3(m);
        saturatemat3(m, s);
        ExpectGreyStaysGrey(m, 1, "saturation");
    }
    float m[3][3];
    // Hue and saturation leave grey alone, so of 90, 1.5 and 0.5 just the brightness of 0.5 shows
    // in the result.
    GetHSBMatrix(m, 90, 1.5f, 0.5f);
    ExpectGreyStaysGrey(m, 0.5f, "hsb");
}

TEST(ColourMatrices, RotationTurnsHueAndZeroSaturationGivesLuminance) {
    float m[3][3];
    GetHSBMatrix(m, 0, 1, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_NEAR(m[y][x], x == y ? 1 : 0, 1e-5f);
    identmat3(m);
    // Without saturation all three channels become the luminance, so pure red gives its own
    // weight, 0.3086, three times.
    saturatemat3(m, 0);
    float r = 0, g = 0, b = 0;
    xformpnt3(m, 1, 0, 0, &r, &g, &b);
    EXPECT_NEAR(r, 0.3086f, 1e-6f);
    EXPECT_NEAR(g, 0.3086f, 1e-6f);
    EXPECT_NEAR(b, 0.3086f, 1e-6f);
    // A third of a turn takes pure red mostly into green.
    identmat3(m);
    huerotatemat3(m, 120);
    xformpnt3(m, 1, 0, 0, &r, &g, &b);
    EXPECT_GT(g, r);
    EXPECT_GT(g, b);
}

TEST(ColourMatrices, OperationsApplyInTheOrderGiven) {
    // Translate then scale: the scale applies to the translated point.
    float m[3][3];
    // Here x is (1 + 2) * 10 = 30 and y is (1 + 3) * 100 = 400; in the other order they would be
    // 12 and 103.
    identmat3(m);
    translatemat3(m, 2, 3);
    cscalemat3(m, 10, 100, 1);
    float x = 0, y = 0, z = 0;
    xformpnt3(m, 1, 1, 1, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 30);
    EXPECT_FLOAT_EQ(y, 400);
    EXPECT_FLOAT_EQ(z, 1);
    // A quarter turn about z moves (1, 0) to (0, 1).
    identmat3(m);
    // The arguments are the sine and cosine of the angle, so 1 and 0 mean 90 degrees.
    zrotatemat3(m, 1, 0);
    xformpnt3(m, 1, 0, 0, &x, &y, &z);
    EXPECT_NEAR(x, 0, 1e-6f);
    EXPECT_NEAR(y, 1, 1e-6f);
}

}  // namespace
