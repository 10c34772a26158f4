// The pixel-mapping HUD page as laid out for the HUD kit: what shows with output off, the list and
// preview layout, the current unit's fields, and the bounded unit click boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hud/kit/hud_tables.h"
#include "pixelmap/hud_page.h"
#include "pixelmap/unit_editing.h"
#include "pixelmap_world.h"
#include "support/test_support.h"

namespace orv {
namespace {

// A click with nothing chosen (menus cancelled, no drag).
PixelLineClick Click(int32_t id, int32_t value = 0) {
    PixelLineClick c;
    c.id = id;
    c.value = value;
    return c;
}

// These tests call BuildPixelLinePage directly and check the returned lists, so they need no GL
// context. The settings live in the global TheDarerIzuza, which is why the world is started before
// each test and cleared after it.
class PixelHudPageTest : public ::testing::Test {
protected:
    void SetUp() override { orvtest::StartPixelMapWorld(dir.path() / "app"); }
    void TearDown() override { orvtest::ClearPixelMapWorld(); }
    // Id and text must match on the same button, and the text in full, so a right label under a
    // wrong click id counts as missing.
    static bool Has(const PixelHudPage& page, int32_t id, const std::string& text) {
        for (const PixelHudElement& e : page.buttons)
            if (e.clickId == id && e.text == text) return true;
        return false;
    }
    orvtest::TempDir dir;
};

TEST_F(PixelHudPageTest, TheWindowRowIsTheProgramsAndOutputOffShowsOnlyTheSwitch) {
    const MULTI_HUD_SCREENS* row = HudWindowKinds().Find(kPixelMixesHudWindowId);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->title, "pixel Mixes");
    EXPECT_EQ(row->draw, &HUDPixelLine);

    PixelHudPage page = BuildPixelLinePage(600, 400, 0);
    // An assert, because the next lines index buttons[0] and must not run on an empty list.
    ASSERT_EQ(page.buttons.size(), 1u);
    EXPECT_EQ(page.buttons[0].clickId, 4107);
    EXPECT_EQ(page.buttons[0].text, "DMX Pixels Off");
    EXPECT_TRUE(page.tiles.empty());
    EXPECT_EQ(page.unitClickBoxes, 0);

    TheDarerIzuza.outputOn.store(1);
    // A page is a snapshot of the settings, so it is built again after each change.
    page = BuildPixelLinePage(600, 400, 0);
    EXPECT_TRUE(Has(page, 4107, "DMX Pixels On"));
    EXPECT_TRUE(Has(page, 4106, "Mix 16"));
    EXPECT_TRUE(Has(page, 4114, "Backup"));
    EXPECT_TRUE(Has(page, 4108, "ScreenRead On"));
    EXPECT_FALSE(Has(page, 0, "Current Fixture")) << "units are locked";
}

TEST_F(PixelHudPageTest, TheListTakesItsWidthFromTheDividerAndTheCurrentUnitShowsItsFields) {
    TheDarerIzuza.outputOn.store(1);
    PixelHudPage page = BuildPixelLinePage(600, 400, 0);
    EXPECT_FLOAT_EQ(page.preview.width, 600 - 16 - 80) << "list hidden: the preview takes the width";
    EXPECT_EQ(page.visibleColumns, (600 - 16 - 80) / 2);

    TheDarerIzuza.showFixturesList = 1;
    // A divider far out of range shows the limits: the list stops at 424 in a 1000 wide window,
    // and at 380 it shrinks to 204 so that the preview keeps its 80.
    TheDarerIzuza.dividerPosition = 9999;
    TheDarerIzuza.zoomLevel = 12;
    page = BuildPixelLinePage(1000, 400, 0);
    EXPECT_FLOAT_EQ(page.list.width, 424);
    EXPECT_EQ(page.pixelSize, 14);
    EXPECT_EQ(page.visibleColumns, static_cast<int>(page.preview.width) / 14);
    page = BuildPixelLinePage(380, 280, 0);
    EXPECT_FLOAT_EQ(page.preview.width, 80) << "the preview keeps 80, the list gives way";
    EXPECT_FLOAT_EQ(page.list.width, 380 - 16 - 80 - 80);

    // Unit and channel count from 0 here but from 1 in the labels: index 1 reads "2" and channel
    // 99 reads "ch 100", while output 7 stays 7.
    orvtest::PlaceUnit(1, 609, 40, 50, 2, 7, 99);
    std::strcpy(TheDarerIzuza.units[1].name, "stage left");
    PublishDotmuraUnits();
    // 4111 toggles the lock, so a second click would lock the units again.
    HUDClickPixelLine(Click(4111));  // unlock the units
    TheDarerIzuza.currentUnit = 1;
    page = BuildPixelLinePage(1000, 400, 0);
    EXPECT_TRUE(Has(page, 4097, "2 - xy(40,50) - stage left"));
    EXPECT_TRUE(Has(page, 4098, "16x10 grid RGB"));
    EXPECT_TRUE(Has(page, 4099, "Output 7"));
    EXPECT_TRUE(Has(page, 4100, "ch 100"));
    EXPECT_TRUE(Has(page, 4101, "Down"));
    ASSERT_GE(page.tiles.size(), 2u);
    EXPECT_EQ(page.tiles[1].ground, 0xff7f4cccu);
    EXPECT_EQ(page.tiles[0].ground, 0x7f7f99b2u);
    EXPECT_EQ(page.tiles[0].texts[1].text, "no name");
}

TEST_F(PixelHudPageTest, UnitClickBoxesOnlyWhileUnlockedAndAtMost13000) {
    TheDarerIzuza.outputOn.store(1);
    TheDarerIzuza.showFixturesOnly = 1;
    // 120 units of 16 x 10 pixels make 19200, well over the limit. They lie 20 to a row without
    // overlap, on 320 x 60 canvas pixels.
    for (int i = 0; i < 120; ++i) {
        ONE_EDIT_PIXELUNIT& u = TheDarerIzuza.units[i];
        u = ONE_EDIT_PIXELUNIT{};
        u.kind = 609;
        u.xCount = 16;
        u.yCount = 10;
        u.orientation = 1;
        u.xStart = static_cast<int16_t>((i % 20) * 16);
        u.yStart = static_cast<int16_t>((i / 20) * 10);
    }
    // The units were written straight into the array, so the lookup is rebuilt before a page is
    // built.
    ReInitialiseDevicePixelBufferLookup();
    EXPECT_EQ(BuildPixelLinePage(1920, 1080, 0).unitClickBoxes, 0) << "locked";
    HUDClickPixelLine(Click(4111));
    const PixelHudPage page = BuildPixelLinePage(1920, 1080, 0);
    EXPECT_EQ(page.unitClickBoxes, kMaxPixelUnitClickBoxes);
    // Building a page also stores its box count in the global state.
    EXPECT_EQ(TheDarerIzuza.unitClickBoxes, kMaxPixelUnitClickBoxes);
    EXPECT_TRUE(page.currentUnitShown);
    EXPECT_FALSE(BuildPixelLinePage(1920, 1080, 16).currentUnitShown) << "the current unit blinks every 16 frames";
}

}  // namespace
}  // namespace orv
