// The pixel-mapping HUD window drawn by the HUD kit on output 0 in an offscreen GL buffer, read
// back: output off shows only the switch, output on the canvas, the mixes' areas and the units,
// and the clicks land on what was drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "outputs/stages.h"
#include "pixelmap/hud_page.h"
#include "pixelmap/unit_editing.h"
#include "pixelmap_world.h"
#include "platform/gl/gl.h"
#include "support/test_support.h"
#include "support/headless_gl.h"

namespace orv {
namespace {

constexpr int kOutW = 800, kOutH = 600;

PixelLineClick Unlock() {
    PixelLineClick c;
    c.id = 4111;  // the unit editing lock
    return c;
}

class PixelHudPageGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(kOutW, kOutH);
        ASSERT_TRUE(ctx);
        orvtest::StartPixelMapWorld(dir.path() / "app");
        ResetMultiHUD();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kOutW, kOutH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kPixelMixesHudWindowId, true);
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        SetHUDOnOff(0, 0);
        ResetMultiHUD();
        orvtest::ClearPixelMapWorld();
    }
    // Draws output 0's HUD over black; answers the window's rectangle (output GL coordinates).
    CGRect Draw() {
        glViewport(0, 0, kOutW, kOutH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(kPixelMixesHudWindowId))->out[0].drawn;
    }
    // The pixel at window-local (x, y) as 0xRRGGBB.
    uint32_t At(const CGRect& window, float x, float y) {
        auto p = ctx->ReadPixels(static_cast<int>(window.x + x), static_cast<int>(window.y + y), 1, 1);
        return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
    static bool Greenish(uint32_t rgb) { return ((rgb >> 8) & 255) > ((rgb >> 16) & 255) && ((rgb >> 8) & 255) > (rgb & 255); }
    static bool Bluish(uint32_t rgb) { return (rgb & 255) > ((rgb >> 16) & 255) + 20; }
    bool Click(const CGRect& window, float x, float y) { return MultiHUDClickAt(0, window.x + x, window.y + y, 0); }
    std::unique_ptr<platform::GlContext> ctx;
    orvtest::TempDir dir;
};

TEST_F(PixelHudPageGl, OutputOffShowsOnlyTheSwitchWhichTurnsItOn) {
    CGRect window = Draw();
    ASSERT_GT(window.width, 300);
    const PixelHudPage page = BuildPixelLinePage(static_cast<int32_t>(window.width), static_cast<int32_t>(window.height), 0);
    const float px = page.preview.x + page.preview.width / 2, py = page.preview.y + page.preview.height / 2;
    const uint32_t off = At(window, px, py);
    EXPECT_FALSE(Greenish(off)) << std::hex << off << ": no canvas with output off";
    EXPECT_EQ(TheDarerIzuza.unitClickBoxes, 0);

    // "DMX Pixels Off" is the left column's first button, below the title bar.
    ASSERT_TRUE(Click(window, 20, window.height - 16 - 2 - 15 + 6));
    EXPECT_EQ(TheDarerIzuza.outputOn.load(), 1);
    window = Draw();
    EXPECT_TRUE(Greenish(At(window, px, py))) << std::hex << At(window, px, py) << ": the canvas in dark green";
}

TEST_F(PixelHudPageGl, MixAreasUnitsAndTheirClicks) {
    THEPIXEL_LINES& d = TheDarerIzuza;
    d.outputOn.store(1);
    d.displayMixOn.store(1);
    d.mixes[0].enable.store(1);
    d.mixes[0].xPosition.store(100);
    d.mixes[0].yPosition.store(60);
    d.mixes[0].readWidth.store(40);
    d.mixes[0].readHeight.store(30);
    d.showFixturesOnly = 1;
    orvtest::PlaceUnit(3, 609, 10, 70, 1, 0, 0);  // a 16 x 10 grid at (10, 70)
    HUDClickPixelLine(Unlock());      // units may be edited
    CGRect window = Draw();
    const PixelHudPage page = BuildPixelLinePage(static_cast<int32_t>(window.width), static_cast<int32_t>(window.height), 0);
    const float size = static_cast<float>(page.pixelSize);
    // The mix's area (its window is not shown: a flat blue quad) in canvas pixels scaled.
    const uint32_t mix = At(window, page.preview.x + (100 + 20) * size, page.preview.y + (60 + 15) * size);
    EXPECT_TRUE(Bluish(mix)) << std::hex << mix;
    EXPECT_EQ(d.unitClickBoxes, 16 * 10) << "one click box per unit pixel in view";

    // A click on a unit pixel makes that unit the current one; the blinking shows it in orange.
    d.currentUnit = 0;
    ASSERT_TRUE(Click(window, page.preview.x + (12 + 0.5f) * size, page.preview.y + (72 + 0.5f) * size));
    EXPECT_EQ(d.currentUnit, 3);
    window = Draw();
    const uint32_t current = At(window, page.preview.x + (12 + 0.4f) * size, page.preview.y + (72 + 0.4f) * size);
    EXPECT_GT((current >> 16) & 255, 200u) << std::hex << current;

    // Locked again: no unit click boxes, and the click does nothing.
    HUDClickPixelLine(Unlock());
    window = Draw();
    EXPECT_EQ(d.unitClickBoxes, 0);
    d.currentUnit = 0;
    Click(window, page.preview.x + (12 + 0.5f) * size, page.preview.y + (72 + 0.5f) * size);
    EXPECT_EQ(d.currentUnit, 0);
}

TEST_F(PixelHudPageGl, UnitClickBoxesStop2000ShortOfTheCapacity) {
    THEPIXEL_LINES& d = TheDarerIzuza;
    d.outputOn.store(1);
    d.showFixturesOnly = 1;
    for (int i = 0; i < 300; ++i) orvtest::PlaceUnit(i, 609, (i % 30) * 16, (i / 30) * 10, 1, i, 0);
    HUDClickPixelLine(Unlock());
    Draw();
    EXPECT_EQ(d.unitClickBoxes, kMaxPixelUnitClickBoxes);
    EXPECT_LE(GetBuildingClickBoxCount(0), GetMaxClickBoxCount());
}

}  // namespace
}  // namespace orv
