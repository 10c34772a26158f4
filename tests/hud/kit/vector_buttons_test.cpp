// The vector-drawn buttons drawn into a toolkit port and read back.
#include <gtest/gtest.h>

#include "hud/kit/interface_images.h"
#include "hud/kit/vector_buttons.h"
#include "platform/toolbox/toolbox.h"

namespace {

using namespace orv;

bool Dark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 100 && ((rgb >> 8) & 0xFF) < 100 && (rgb & 0xFF) < 100; }

TEST(VectorButtons, DefaultButtonStretchedWithItsLabelCentred) {
    platform::Port port(200, 80);
    port.FillRect(platform::MakeRect(0, 0, 200, 80), 0xFF0000);
    cairo_t* cr = port.BeginVector();
    platform::draw::Translate(cr, 20, 10);
    drawOpacityButton(101, cr, 160, 44);  // the 80 x 22 canvas doubled
    port.EndVector();
    // Outside the frame nothing changes.
    EXPECT_EQ(port.PixelAt(10, 5), 0xFF0000u);
    EXPECT_EQ(port.PixelAt(190, 70), 0xFF0000u);
    // Grey towards the top, white towards the bottom, a dark outline.
    const uint32_t top = port.PixelAt(100, 13), bottom = port.PixelAt(100, 51);
    EXPECT_LT(top & 0xFF, bottom & 0xFF);
    EXPECT_GT(top & 0xFF, 140u);
    EXPECT_TRUE(Dark(port.PixelAt(100, 10)) || Dark(port.PixelAt(100, 11)));
    // The label: dark pixels inside, roughly centred on the button.
    int first = -1, last = -1;
    for (int x = 22; x < 178; ++x)
        for (int y = 16; y < 48; ++y)
            if (Dark(port.PixelAt(x, y))) {
                if (first < 0) first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 100, 6);
    EXPECT_GT(last - first, 40);
}

TEST(VectorButtons, KindsOutsideTheTableDrawNothing) {
    EXPECT_NE(findOpacityButton(10), nullptr);
    EXPECT_EQ(findOpacityButton(11), nullptr);
    EXPECT_EQ(findOpacityButton(1001)->image, 122);
    platform::Port port(50, 50);
    port.FillRect(platform::MakeRect(0, 0, 50, 50), 0x00FF00);
    cairo_t* cr = port.BeginVector();
    for (long kind : {0L, 11L, 102L, -1L}) drawOpacityButton(kind, cr, 50, 50);
    drawOpacityButton(101, cr, 0, 50);  // no area
    port.EndVector();
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 50; x += 7) EXPECT_EQ(port.PixelAt(x, y), 0x00FF00u);
}

// Kind 1000 is fixed artwork: the frame passed changes nothing.
TEST(VectorButtons, FixedArtworkIgnoresTheFrame) {
    platform::Port a(200, 100), b(200, 100);
    for (platform::Port* p : {&a, &b}) p->FillRect(platform::MakeRect(0, 0, 200, 100), 0x000000);
    cairo_t* cr = a.BeginVector();
    drawOpacityButton(1000, cr, 30, 30);
    a.EndVector();
    cr = b.BeginVector();
    drawOpacityButton(1000, cr, 190, 90);
    b.EndVector();
    int differing = 0, drawn = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            differing += a.PixelAt(x, y) != b.PixelAt(x, y);
            drawn += a.PixelAt(x, y) != 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 2000);
    // The face is sky blue.
    const uint32_t face = a.PixelAt(70, 35);
    EXPECT_GT(face & 0xFF, 200u);
    EXPECT_LT((face >> 16) & 0xFF, 140u);
}

// Kinds 1001 and 1002 draw their interface image turned half a turn over (0, 0, w, h).
TEST(VectorButtons, ImageDrawingsTurnTheImage) {
    ONEGL_IMAGE_TEXTURE& image = GetGLImageTexture(123);
    const auto keepPixels = image.pixels;
    const int16_t keepW = image.width, keepH = image.height;
    // 2 x 2 BGRA, top row first: red, green / blue, white.
    image.pixels = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    image.width = image.height = 2;
    platform::Port port(40, 40);
    port.FillRect(platform::MakeRect(0, 0, 40, 40), 0x000000);
    cairo_t* cr = port.BeginVector();
    drawOpacityButton(1002, cr, 20, 20);
    port.EndVector();
    image.pixels = keepPixels;
    image.width = keepW, image.height = keepH;
    EXPECT_EQ(port.PixelAt(15, 15), 0xFF0000u);  // the top-left texel at the bottom right
    EXPECT_EQ(port.PixelAt(5, 15), 0x00FF00u);
    EXPECT_EQ(port.PixelAt(15, 5), 0x0000FFu);
    EXPECT_EQ(port.PixelAt(5, 5), 0xFFFFFFu);
    EXPECT_EQ(port.PixelAt(30, 30), 0x000000u);  // nothing outside the frame
}

}  // namespace
