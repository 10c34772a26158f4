// The flat built-in effects drawn through the layers' own registration, probed pixel by pixel.
// Layer 0 shows the fixture's 2x2 picture (r g / b w) at Size 0.5 unless a test says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "effect_fixture.h"
#include "core/util.h"
#include "layers/flat_fx.h"

namespace {

using namespace orv;
using orvtest::EffectGl;

// Plane variants: black borders, one texel per pixel, fill the view, a stretched band, slices.
TEST_F(EffectGl, PlaneVariants) {
    Draw(1);  // "Infinite plane - black borders": the plane (0.25 units each way), black around
    EXPECT_EQ(Quadrants(4), "rgbw");
    EXPECT_EQ(At(32 + 12, 32), 'k');
    EXPECT_EQ(At(1, 62), 'k');
    Draw(0);
    EXPECT_EQ(At(32 + 12, 32), '.') << "the plain plane leaves the background";

    // "Unity scale": the 2x2 picture covers 2x2 output pixels whatever the Size; the scalable
    // one scales that by Size.
    for (float size : {0.5f, 3.0f}) {
        Set(5, size);
        Draw(2);
        EXPECT_EQ(std::string({At(31, 32), At(32, 32), At(31, 31), At(32, 31)}), "rgbw") << size;
        EXPECT_EQ(At(30, 32), '.') << size;
        EXPECT_EQ(At(33, 31), '.') << size;
    }
    Set(5, 2.0f);
    Draw(7);
    EXPECT_EQ(std::string({At(30, 33), At(33, 33), At(30, 30), At(33, 30)}), "rgbw");
    EXPECT_EQ(At(29, 32), '.');

    // "Fill screen" at Size 1: the whole viewport.
    Set(5, 1.0f);
    Draw(4);
    EXPECT_EQ(std::string({At(0, 63), At(63, 63), At(0, 0), At(63, 0)}), "rgbw");

    // "Stretch 1": FX 2 127 takes one row of two; FX 1 picks which.
    Set(36, 127);
    Draw(22);
    EXPECT_EQ(Quadrants(16), "rgrg");
    Set(35, 128);
    Draw(22);
    EXPECT_EQ(Quadrants(16), "bwbw");

    // "Panorama slices": FX 1 0 is the plane itself (s·T wide, s high); 16 gives two bands side by
    // side, the top band on the left.
    Set(35, 0);
    Draw(23);
    EXPECT_EQ(Quadrants(8), "rgbw");
    EXPECT_EQ(At(32, 32 + 18), '.');
    Set(35, 16);
    Draw(23);
    EXPECT_EQ(Row(32, 16), "rgbw");
    EXPECT_EQ(At(8, 32 + 10), '.') << "each band is half the height";
}

// Tiles: one upright tile at FX 0, a 16 by 16 grid at 255, and the stepping tile's walk.
TEST_F(EffectGl, Tiles) {
    Set(5, 1.0f);
    Draw(40);
    EXPECT_EQ(Quadrants(8), "rgbw");
    EXPECT_EQ(At(32 + 20, 32), '.');
    Set(5, 0.125f);  // 16 tiles of 4 pixels each way
    Set(35, 255);
    Set(36, 255);
    Draw(40);
    std::set<char> lower, upper;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            lower.insert(At(4 * i + 1, 4 * j + 1));
            upper.insert(At(4 * i + 2, 4 * j + 2));
        }
    EXPECT_EQ(lower, std::set<char>{'b'});
    EXPECT_EQ(upper, std::set<char>{'g'});

    struct Step {
        int32_t counter, column, row;
    };
    for (const Step& s : {Step{0, 0, 0}, Step{1, 0, 1}, Step{2, 1, 2}, Step{3, 1, 0}, Step{4, 0, 1}, Step{5, 0, 2}}) {
        int32_t c = -1, r = -1;
        SteppingTile(s.counter, 2, 3, &c, &r);
        EXPECT_EQ(c, s.column) << s.counter;
        EXPECT_EQ(r, s.row) << s.counter;
    }
    // "Tile 5  cons" on a 2 by 3 grid (Size 0.5: tiles 8 pixels), frame 2: column 1, row 2 only.
    Set(5, 0.5f);
    Set(35, 16);
    Set(36, 32);
    m->layerFrameCounter = 2;
    Draw(42);
    EXPECT_EQ(std::string({At(34, 53), At(45, 53), At(34, 42), At(45, 42)}), "rgbw");
    EXPECT_EQ(At(26, 46), '.');
    EXPECT_EQ(At(40, 32), '.');
}

// Random flicker draws the plane on some draws and not on others.
TEST_F(EffectGl, FlickerDrawsSomeTimes) {
    Rand1(7);  // the program seeds the generator at start-up
    std::set<char> seen;
    for (int i = 0; i < 24; ++i) {
        Draw(45);
        seen.insert(At(28, 35));
    }
    EXPECT_EQ(seen, (std::set<char>{'r', '.'}));
}

// Shutters draw masks in their own colours around (or inside) the keystoned window, never the
// picture.
TEST_F(EffectGl, ShuttersMaskAroundTheKeystonedWindow) {
    Set(8, 0);
    Set(9, 1);
    Set(10, 1);  // colour FX colour: cyan
    Draw(70);
    EXPECT_EQ(Quadrants(4), "....") << "the window shows what is behind";
    EXPECT_EQ(std::string({At(32 + 20, 32), At(2, 2), At(32, 61)}), "kkk");
    Draw(71);
    EXPECT_EQ(std::string({At(32 + 20, 32), At(2, 2), At(32, 61), At(32, 32)}), "ccc.");
    // The top-left corner offset moves the window's corner: a quarter unit right.
    Set(19, 0.25f);
    Draw(70);
    EXPECT_EQ(At(32 - 14, 32 + 14), 'k');
    EXPECT_EQ(At(32 + 12, 32 + 14), '.');
    Set(19, 0);

    Draw(60);  // the filled window in the colour FX colour
    EXPECT_EQ(std::string({At(20, 43), At(43, 20), At(32 + 20, 32)}), "cc.");
    Set(35, 0);    // top white
    Set(36, 255);  // bottom the colour FX colour
    Draw(61);
    EXPECT_EQ(std::string({At(32, 47), At(32, 16), At(32, 58)}), "wc.");
}

TEST(IrisAndPolygon, RadiiAndSidesStayInRange) {
    struct Case {
        float size;
        int32_t softness;
        float outer, inner;
    };
    for (const Case& c : {Case{0, 0, 0.055f, 0.055f}, Case{0.4f, 255, 0.2f, 0.01f}, Case{1.0f, 100, 0.5f, 0.4f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0, 0.055f, 0.055f}, Case{0.02f, 30, 0.055f, 0.025f}}) {
        float r = 0, ri = 0;
        IrisRadii(c.size, c.softness, &r, &ri);
        EXPECT_FLOAT_EQ(r, c.outer) << c.size;
        EXPECT_NEAR(ri, c.inner, 1e-6) << c.size << " " << c.softness;
    }
    struct Sides {
        int32_t fx1, n;
    };
    for (const Sides& s : {Sides{0, 3}, Sides{9, 3}, Sides{10, 4}, Sides{255, 28}, Sides{-5, 3}, Sides{1000, 28}})
        EXPECT_EQ(PolygonSides(s.fx1), s.n) << s.fx1;
}

// The iris: a black mask with a round hole of radius |Size| / 2; the polygon likewise.
TEST_F(EffectGl, IrisAndPolygonMasks) {
    Set(5, 1.0f);
    Draw(72);
    EXPECT_EQ(std::string({At(32, 32), At(32 + 12, 32), At(32 + 24, 32), At(2, 2)}), "..kk");
    Set(5, 0.0f);
    Draw(72);
    EXPECT_EQ(At(32, 32), '.') << "a hole of 0.055 even at Size 0";
    EXPECT_EQ(At(32 + 4, 32), 'k');
    // A triangle (FX 1 0) has a corner at the top; the point at the same distance below, on a
    // flat side's far side of the inscribed circle, is masked.
    Set(5, 1.0f);
    Set(35, 0);
    Draw(62);
    EXPECT_EQ(At(32, 32 + 10), '.');
    EXPECT_EQ(At(32, 32 - 10), 'k');
    Set(35, 255);  // 28 sides: nearly round
    Draw(62);
    EXPECT_EQ(std::string({At(32, 32 - 10), At(32 + 10, 32), At(32 + 24, 32)}), "..k");
}

// Parameter values outside their range pick a valid step and never break the GL state.
TEST_F(EffectGl, OutOfRangeParametersDrawSafely) {
    for (float v : {std::numeric_limits<float>::quiet_NaN(), -1.0f, 1e9f})
        for (int fx : {1, 2, 7, 4, 22, 23, 40, 41, 42, 43, 44, 45, 46, 60, 61, 62, 70, 71, 72}) {
            Set(35, v);
            Set(36, v);
            Draw(fx);
        }
}

}  // namespace
