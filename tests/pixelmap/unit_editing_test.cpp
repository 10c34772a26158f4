// Unit editing: the dialog over the working copy, its cells and menus, and the clicks of the
// pixel-mapping HUD page on the live units.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/seam.h"
#include "pixelmap/fixture_file.h"
#include "pixelmap/pixelmap_seams.h"
#include "pixelmap/unit_editing.h"
#include "pixelmap_world.h"
#include "support/ip_remote_relay.h"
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

constexpr int W = kDotmuraCanvasWidth;

// The tests work on the global TheDarerIzuza, so each one starts the world anew in SetUp and
// clears it in TearDown. GoogleTest calls TearDown before it destroys the fixture, so the
// temporary directory still exists while the world is cleared.
class UnitEditing : public ::testing::Test {
protected:
    void SetUp() override { orvtest::StartPixelMapWorld(dir.path() / "app"); }
    void TearDown() override { orvtest::ClearPixelMapWorld(); }
    orvtest::TempDir dir;
};

TEST_F(UnitEditing, TheDialogWritesTheListBackOnlyWhenConfirmed) {
    orvtest::PlaceUnit(0, 256, 5, 5, 0, 1, 0);
    // 77 is a marker that doesn't match slot 0, so renumbering or writing back the list would show
    // in the check below.
    TheDarerIzuza.units[0].unitID = 77;
    EXPECT_FALSE(EditPixelUnits(TheDarerIzuza.units.get(), kPixelUnitSlots)) << "no window: nothing happens";
    EXPECT_EQ(TheDarerIzuza.units[0].unitID, 77);

    // The window itself (cancel, confirm, import): unit_window_test.cpp.

    // A list shorter than the slots changes only its own slots.
    for (int i = 0; i < 10; ++i) orvtest::PlaceUnit(i, 256, i, 0, 0, 0, 0);
    ClearAllDotlinesEditUnits();
    // The ids go in out of order and xStart carries the id (100 + id), so the slot where each
    // value lands shows the sorting: 101 in slot 0, 103 in slot 2.
    for (uint16_t id : {3, 1, 2}) {
        ONE_EDIT_PIXELUNIT u{};
        u.unitID = id;
        u.kind = 336;
        u.xStart = static_cast<int16_t>(100 + id);
        AddPixelUnitToList(&u);
    }
    // Ten slots are offered but the list holds three units. Slots 0 to 2 are overwritten, and slot
    // 3 keeps the kind 256 and x 3 it got from PlaceUnit.
    EXPECT_TRUE(CloseEditPixelUnits(TheDarerIzuza.units.get(), 10, kEditUnitsOK));
    EXPECT_EQ(TheDarerIzuza.units[0].xStart, 101) << "the list is kept in unit-id order";
    EXPECT_EQ(TheDarerIzuza.units[2].xStart, 103);
    EXPECT_EQ(TheDarerIzuza.units[3].kind, 256);
    EXPECT_EQ(TheDarerIzuza.units[3].xStart, 3);
}

TEST_F(UnitEditing, CellsShowAndEditTheirFieldWithinLimits) {
    ONE_EDIT_PIXELUNIT u{};
    u.unitID = 4;
    u.kind = 609;
    u.xCount = 16;
    u.yCount = 10;
    u.startChannel = 9;
    u.orientation = 1;
    EXPECT_EQ(PixelUnitViewText(&u, 10), "4 16x10 grid RGB");
    // Column 13 shows the channel counted from 1, while startChannel is an index from 0: 9 is
    // shown as 10.
    EXPECT_EQ(PixelUnitViewText(&u, 13), "10");
    EXPECT_EQ(PixelUnitViewText(&u, 16), "Right");

    struct Case {
        const char* what;
        bool (*edit)(ONE_EDIT_PIXELUNIT*, int);
        int value;
        bool accepted;
    } cases[] = {
        {"channel 0", PixelUnitChannelEntered, 0, false},   {"channel 513", PixelUnitChannelEntered, 513, false},
        {"channel 512", PixelUnitChannelEntered, 512, true}, {"x at W", PixelUnitXEntered, W, false},
        {"x at W-1", PixelUnitXEntered, W - 1, true},        {"y -1", PixelUnitYEntered, -1, false},
        {"universe 300", PixelUnitUniverseChosen, 300, false}, {"universe 299", PixelUnitUniverseChosen, 299, true},
        {"orientation 4", PixelUnitOrientationChosen, 4, false}, {"orientation Left", PixelUnitOrientationChosen, 3, true},
    };
    // The cases run in order on the same unit, so the checks below read what the accepted ones
    // left. A channel is entered from 1, so 512 is stored as 511; x counts from 0, so W itself is
    // already outside.
    for (const Case& c : cases) EXPECT_EQ(c.edit(&u, c.value), c.accepted) << c.what;
    EXPECT_EQ(u.startChannel, 511);
    EXPECT_EQ(u.xStart, W - 1);
    EXPECT_EQ(u.startUniverse, 299);
    EXPECT_EQ(u.orientation, 3);

    u.kind = 1024;  // not directional
    // The kind is assigned directly here, so the cached kind is dropped with it; otherwise it
    // could still describe 609.
    u.kindCache = nullptr;
    // Orientation 0 is within range, so this refusal comes from the kind and not from the value.
    EXPECT_FALSE(PixelUnitOrientationChosen(&u, 0));
    EXPECT_EQ(PixelUnitViewText(&u, 16), "");
    // A name that is too long is cut, not refused: the edit succeeds and 29 characters remain.
    EXPECT_TRUE(PixelUnitNameEdited(&u, "a name that is far longer than the twenty-nine characters kept"));
    EXPECT_EQ(std::strlen(u.name), 29u);

    const std::vector<PixelMenuItem> menu = ChoosePixelUnitTypeMenu(609);
    ASSERT_EQ(menu.size(), GetPixelUnitKinds().size());
    // Without this count the loop would also pass if no row were checked at all.
    int checked = 0;
    for (const PixelMenuItem& item : menu) {
        if (item.text == "(-" || item.text == "Grid" || item.text == "Custom XML") {
            EXPECT_FALSE(item.enabled) << item.text;
        }
        if (item.checked) {
            ++checked;
            EXPECT_EQ(item.text, "16x10 grid RGB");
            // The unit is of kind 1024 at this point. Choosing the checked row's value brings it
            // back to 609, which is checked after the loop.
            EXPECT_TRUE(PixelUnitKindChosen(&u, item.value));
        }
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(u.kind, 609);
    EXPECT_EQ(ArtNetUniversePullDownMenu(0).back().text, "Output 299");
    EXPECT_EQ(DMXAddressPullDownMenu(511).back().text, "channel 512");
    EXPECT_TRUE(DMXAddressPullDownMenu(511).back().checked);
}

TEST_F(UnitEditing, HUDClicksFollowTheLocksAndTheirLimits) {
    // Pixel mapping hands its output commands, through the program's wiring, to the IP remote,
    // which relays them to the other machines: the test is the only other machine.
    orvtest::IPRemoteRelayListener relay;
    ASSERT_TRUE(relay.open());
    orvtest::PlaceUnit(3, 580, 100, 100, 1, 0, 0);  // 4x4 grid
    const std::vector<PixelPoint> toTheRight = {{400, 50}, {4000, 50}, {90000, 50}};
    PixelLineClick drag = Click(4102, 3);
    drag.at = {10, 50};
    drag.drag = toTheRight;
    EXPECT_FALSE(HUDClickPixelLine(drag)) << "units are locked at start";
    EXPECT_EQ(TheDarerIzuza.units[3].xStart, 100);

    // This click unlocks the units only: the same drag now works, while the mix drag further down
    // is still refused until 4112 is clicked.
    EXPECT_TRUE(HUDClickPixelLine(Click(4111)));
    EXPECT_TRUE(HUDClickPixelLine(drag));
    EXPECT_EQ(TheDarerIzuza.units[3].xStart, W - 4) << "a 4x4 unit stops at the right edge";
    EXPECT_EQ(TheDarerIzuza.currentUnit, 3);
    EXPECT_EQ(GetDotmuraSnapshot()->units[3].xStart, W - 4) << "the render task sees the move";

    // Fifteen clicks are more than the twelve steps between the limits, so this loop ends at the
    // upper limit and the next one at 0.
    for (int i = 0; i < 15; ++i) HUDClickPixelLine(Click(4117));
    EXPECT_EQ(TheDarerIzuza.zoomLevel, 12);
    EXPECT_EQ(TheDarerIzuza.hudPixelSize, 14);
    for (int i = 0; i < 15; ++i) HUDClickPixelLine(Click(4118));
    EXPECT_EQ(TheDarerIzuza.zoomLevel, 0);

    // The click counts as handled even though it changes nothing, so the flag has to be read as
    // well as the result.
    EXPECT_TRUE(HUDClickPixelLine(Click(4113)));
    EXPECT_EQ(TheDarerIzuza.blackout.load(), 0) << "blackout only while DMX output is on";
    EXPECT_TRUE(HUDClickPixelLine(Click(4114, 1)));
    EXPECT_EQ(TheDarerIzuza.dmxOutputOn.load(), 1);
    EXPECT_EQ(TheDarerIzuza.primaryOrBackup.load(), 1);
    EXPECT_TRUE(HUDClickPixelLine(Click(4113)));
    EXPECT_EQ(TheDarerIzuza.blackout.load(), 1);
    EXPECT_TRUE(HUDClickPixelLine(Click(4114, 0)));
    EXPECT_EQ(TheDarerIzuza.dmxOutputOn.load(), 0);
    EXPECT_EQ(TheDarerIzuza.primaryOrBackup.load(), 0);
    std::vector<int> relayed;
    relay.Collect(&relayed, nullptr);
    // Four output clicks came before: a blackout without effect, on, blackout, off. Exactly two
    // commands are expected in this list, in this order.
    EXPECT_EQ(relayed, (std::vector<int>{51, 50}));

    PixelLineClick kind = Click(4098, 3);
    kind.choice = 2;  // a separator row
    EXPECT_FALSE(HUDClickPixelLine(kind));
    PixelLineClick universe = Click(4099, 3);
    universe.choice = 12;
    EXPECT_TRUE(HUDClickPixelLine(universe));
    EXPECT_EQ(GetDotmuraSnapshot()->units[3].startUniverse, 12);

    // Mixes: locked at start; unlocked, a drag stays on the canvas and a resize keeps 10 .. W.
    PixelLineClick mixDrag = Click(520, 0);
    mixDrag.at = {0, 0};
    // The target lies far outside the canvas and also outside 16 bits, where -50000 would wrap to
    // 15536 and no longer point left.
    const std::vector<PixelPoint> far = {{-50000, -50000}};
    mixDrag.drag = far;
    EXPECT_FALSE(HUDClickPixelLine(mixDrag));
    EXPECT_TRUE(HUDClickPixelLine(Click(4112)));
    EXPECT_TRUE(HUDClickPixelLine(mixDrag));
    EXPECT_EQ(TheDarerIzuza.mixes[0].xPosition.load(), 0);
    // Pointer y grows downward but yPosition grows upward, so a drag up ends at the highest
    // position that keeps the whole mix on the canvas.
    EXPECT_EQ(TheDarerIzuza.mixes[0].yPosition.load(), kDotmuraCanvasHeight - TheDarerIzuza.mixes[0].readHeight.load());
    PixelLineClick resize = Click(521, 0);
    resize.at = {0, 0};
    resize.drag = far;
    // The same path, left and up, shrinks the width to its minimum of 10 and grows the height to
    // the full canvas.
    EXPECT_TRUE(HUDClickPixelLine(resize));
    EXPECT_EQ(TheDarerIzuza.mixes[0].readWidth.load(), 10);
    EXPECT_EQ(TheDarerIzuza.mixes[0].readHeight.load(), kDotmuraCanvasHeight);

    // The window's resize box keeps it between 380 x 280 and the output less 50.
    PixelLineClick grow = Click(4105);
    grow.outputWidth = 1920;
    grow.outputHeight = 1080;
    // The drag passes below the minimum size and ends above the maximum. The last point decides:
    // 5000 x 5000 is held to 1920 - 50 = 1870 and 1080 - 50 = 1030.
    const std::vector<PixelPoint> sizes = {{100, 100}, {5000, 5000}};
    grow.drag = sizes;
    EXPECT_TRUE(HUDClickPixelLine(grow));
    int32_t w = 0, h = 0;
    GetPixelLineHUDWindowSize(&w, &h);
    EXPECT_EQ(w, 1870);
    EXPECT_EQ(h, 1030);

    // Mixes and slots are counted from 0, so 16 and kPixelUnitSlots are the first values past the
    // end. An unknown id is refused in the same way, with false.
    EXPECT_FALSE(HUDClickPixelLine(Click(4106, 16))) << "no mix 17";
    EXPECT_FALSE(HUDClickPixelLine(Click(4102, kPixelUnitSlots))) << "no such slot";
    EXPECT_FALSE(HUDClickPixelLine(Click(9999)));
}

}  // namespace
}  // namespace orv
