// Geometry FX 75 draws the layer where the key of the frame puts it, as opaque as the key says,
// read back from the offscreen buffer.
#include <gtest/gtest.h>

#include <string>

#include "effect_fixture.h"
#include "layers/aekeys.h"

namespace {

using orvtest::EffectGl;

std::string KeysAt(int x, int y, int opacity) {
    return "Adobe After Effects 8.0 Keyframe Data\n\tUnits Per Second\t25\nPosition\n"
           "\tFrame\tX pixels\tY pixels\tZ pixels\t\n\t0\t" + std::to_string(x) + "\t" + std::to_string(y) +
           "\t0\t\n\t1\t0\t0\t0\t\nOpacity\n\tFrame\tPercent\t\n\t0\t" + std::to_string(opacity) + "\t\n";
}

TEST_F(EffectGl, KeyframeAnimationPlacesAndFadesTheLayer) {
    orv::ClearAEKeysSets();
    Draw(0);
    const std::string plain = Quadrants(8);
    ASSERT_EQ(plain, "rgbw");
    Set(35, 0);  // FX 1 = 0: the plain layer
    Draw(75);
    EXPECT_EQ(Quadrants(8), plain);
    for (float set : {101.0f, 3.0f}) {  // no such set; a set without keys
        Set(35, set);
        Draw(75);
        EXPECT_EQ(Quadrants(8), "....") << "set " << set;
        EXPECT_EQ(Column(32, 8), "........") << "set " << set;
    }
    // Frame source 0 takes key 0. No output width here: the animation is 1000 pixels wide, 750 high.
    Set(46, 0);
    Set(45, 0);
    ASSERT_TRUE(orv::SetAEKeysSetText(2, KeysAt(500, 375, 100), true));
    Draw(75);
    EXPECT_EQ(Quadrants(8), plain) << "the centre of the animation is the centre of the output";
    ASSERT_TRUE(orv::SetAEKeysSetText(2, KeysAt(0, 0, 100), true));
    Draw(75);
    // The layer's centre at the top-left corner (-1, 0.75): its white quarter shows there.
    EXPECT_EQ(At(4, 50), 'w');
    EXPECT_EQ(At(4, 58), 'g');
    EXPECT_EQ(At(32, 32), '.');
    ASSERT_TRUE(orv::SetAEKeysSetText(2, KeysAt(500, 375, 50), true));
    Draw(75);
    const auto red = ctx->ReadPixels(24, 39, 1, 1);
    EXPECT_NEAR(red[0], (255 + 128) / 2, 4) << "opacity 50 halves the layer's alpha";
    EXPECT_NEAR(red[1], 128 / 2, 4);
    // The information panel: a dark band along the plane's bottom edge, over the picture.
    Set(44, 1);
    Draw(75);
    const auto band = ctx->ReadPixels(32, 18, 1, 1), strip = ctx->ReadPixels(32, 22, 1, 1), below = ctx->ReadPixels(32, 12, 1, 1);
    EXPECT_LT(band[0], 110) << "the band darkens the background";
    EXPECT_GT(strip[0], strip[1] + 15) << "the strip above it is red";
    EXPECT_EQ(below[0], 128) << "nothing below the plane's bottom edge";
    orv::ClearAEKeysSets();
}

}  // namespace
