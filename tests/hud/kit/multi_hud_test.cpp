// The multi-window HUD's placement rules and window list: priority order, raising, dialogs,
// the enable flag and the fallback to row 0 for an unknown id.
#include <gtest/gtest.h>

#include <vector>

#include "core/seam.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "outputs/mix_screens.h"

namespace {

using namespace orv;

std::vector<int32_t> ListIDs() {
    std::vector<int32_t> ids(100);
    ids.resize(static_cast<size_t>(GetMultiHUDWindowListIDs(ids.data(), 100)));
    return ids;
}

size_t IndexOf(const std::vector<int32_t>& ids, int32_t id) {
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return i;
    return ids.size();
}

TEST(MultiHud, PlacementKinds) {
    struct Case {
        int32_t kind;
        int16_t x, y;
        CGRect expected;  // GL coordinates on a 1920 x 1080 output, window 400 x 300
        int16_t xAfter, yAfter;
    };
    const Case cases[] = {
        {1, 10, 20, {770, 370, 400, 300}, 10, 20},
        {4, 10, 20, {770, 370, 400, 300}, 10, 20},
        {0, 10, 20, {770, 370, 400, 300}, 10, 20},
        {2, 10, 20, {760, 775, 400, 300}, 10, 20},
        {3, 10, 20, {760, -5, 400, 300}, 10, 20},
        {5, 10, 20, {10, -15, 1900, 310}, 10, 20},
        {6, 10, 20, {970, 220, 400, 300}, 10, 20},
        {6, 5000, -2000, {1870, 780, 400, 300}, 910, -540},  // 50 pixels stay on screen, the top inside
        {6, -5000, 2000, {-350, -280, 400, 300}, -1310, 520},  // 20 pixels stay above the bottom
        {7, 10, 20, {5, -5, 400, 300}, 10, 20},
        {8, 10, 20, {10, 760, 400, 300}, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x << ", " << c.y);
        int16_t x = c.x, y = c.y;
        const CGRect r = PlaceMultiHUDWindow(c.kind, 400, 300, &x, &y, 1920, 1080);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        EXPECT_EQ(x, c.xAfter);
        EXPECT_EQ(y, c.yAfter);
    }
}

TEST(MultiHud, WindowListKeepsPriorityOrder) {
    ResetMultiHUD();
    auto ids = ListIDs();
    ASSERT_EQ(ids.size(), 42u);  // every row but mixes 33 to 36
    EXPECT_EQ(ids.front(), kHudIDOverlay);     // priority 0 at the bottom
    EXPECT_EQ(ids.back(), kHudIDScreenSelect); // priority 5 on top
    EXPECT_EQ(ids[1], kHudIDStats);            // then the ordinary windows in table order
    // A raised window goes to the top of its own group, never above a higher one.
    bringToFrontByHUD_ID(0, kHudIDStats);
    ids = ListIDs();
    EXPECT_EQ(IndexOf(ids, kHudIDStats) + 1, IndexOf(ids, kHudIDFirstMix));
    EXPECT_EQ(ids.back(), kHudIDScreenSelect);
    // The only window of the lowest priority stays in the list where it was.
    bringToFrontByHUD_ID(0, kHudIDOverlay);
    EXPECT_EQ(ListIDs().front(), kHudIDOverlay);
    // Dialogs go on top and leave again; an id that is not a dialog adds nothing.
    HUD_InsertDialog(1, 256);
    HUD_InsertDialog(1, 999);
    ids = ListIDs();
    ASSERT_EQ(ids.size(), 43u);
    EXPECT_EQ(ids.back(), 256);
    EXPECT_EQ(GetMultiHUDDialogRow(0)->out[1].visible, 1);
    HUD_RemoveDialog(1, 256);
    EXPECT_EQ(ListIDs().size(), 42u);
    EXPECT_EQ(GetMultiHUDDialogRow(0)->out[1].visible, 0);
    // A disabled row is left out when the list is next built.
    EnableDisableMultiHUDScreen(kHudIDPixelMixes, false);
    EXPECT_EQ(ListIDs().size(), 42u);
    RebuildMultiHUDWindowList();
    ids = ListIDs();
    EXPECT_EQ(ids.size(), 41u);
    EXPECT_EQ(IndexOf(ids, kHudIDPixelMixes), ids.size());
    ResetMultiHUD();
}

TEST(MultiHud, ShowHidePositionAndUnknownIds) {
    ResetMultiHUD();
    EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDLayers));
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDScreenSelect));  // always shown
    SetMultiHUDScreenOn(0, kHudIDLayers, true);
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDLayers));
    EXPECT_FALSE(GetIsMultiHUDScreenOn(1, kHudIDLayers));
    // An id no row has is looked up as row 0 ("Stats") but shows and hides nothing.
    EXPECT_EQ(MultiHUDScreenFindPageForID(4242), 0);
    for (int32_t stray : {4242, -1, 0, 21, 97}) {
        SetMultiHUDScreenOn(0, stray, true);
        EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDStats)) << stray;
        EXPECT_FALSE(GetIsMultiHUDScreenOn(0, stray)) << stray;
    }
    SetMultiHUDScreenOn(0, kHudIDStats, true);
    SetMultiHUDScreenOn(0, 4242, false);
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDStats)) << "hiding a stray id leaves Stats alone";
    SetMultiHUDScreenOn(0, kHudIDStats, false);
    // Mix 17 and later are not listed on Screen Select.
    EXPECT_TRUE(GetMultiHUDRow(5)->flags & kHudWinListed);
    EXPECT_FALSE(GetMultiHUDRow(21)->flags & kHudWinListed);
    // Positions and sizes by field.
    const CGRect r{12.7f, -30, 500, 420};
    SetHUDPresetPosition(2, kHudIDLayers, 0x2 | 0x8, &r);
    CGRect got;
    GetHUDPosition(2, kHudIDLayers, &got);
    EXPECT_EQ(got.x, 12);
    EXPECT_EQ(got.y, 0);
    EXPECT_EQ(got.width, 688);
    EXPECT_EQ(got.height, 420);
    ResetHUDPosition(2, kHudIDLayers);
    GetHUDPosition(2, kHudIDLayers, &got);
    EXPECT_EQ(got.x, 100);
    EXPECT_EQ(got.y, 100);
    ResetMultiHUD();
}

// A freely placed window opens at the output's centre; where its foot would fall below a small
// output ("Stats" on 1024 x 768 hid its "Make Profile" button) it opens higher, whole on screen.
TEST(MultiHud, AnOpenedWindowShowsWholeOnItsOutput) {
    int32_t oldW = 0, oldH = 0;
    GetMultiHUDOutputSize(0, &oldW, &oldH);
    struct Case {
        int32_t W, H;
        int16_t xAfter, yAfter;  // the window's offset from the centre once opened
    };
    for (const Case& c : {Case{1920, 1080, 0, 0}, Case{1024, 768, 512 - 520, 384 - 476}, Case{800, 400, 400 - 520, 0}}) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        ResetMultiHUD();
        SetMultiHUDOutputSize(0, c.W, c.H);
        MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDStats));
        ASSERT_NE(row, nullptr);
        SetMultiHUDScreenOn(0, kHudIDStats, true);
        EXPECT_EQ(row->out[0].x, c.xAfter);
        EXPECT_EQ(row->out[0].y, c.yAfter) << "a window taller than the output keeps its place";
        int16_t x = row->out[0].x, y = row->out[0].y;
        const CGRect r = PlaceMultiHUDWindow(row->kind, row->width, row->height, &x, &y, c.W, c.H);
        if (row->height <= c.H) {
            EXPECT_GE(r.y, 0) << "the foot (GL y up) at or above the bottom edge";
        }
        if (row->width <= c.W) {
            EXPECT_LE(r.x + r.width, c.W) << "the right side on the output";
        }
        // Dragged low and still open, it stays where it was put.
        row->out[0].y = static_cast<int16_t>(c.H / 2 - 20);
        SetMultiHUDScreenOn(0, kHudIDStats, true);
        EXPECT_EQ(row->out[0].y, c.H / 2 - 20);
    }
    SetMultiHUDOutputSize(0, oldW, oldH);
    ResetMultiHUD();
}

// The mix windows go up above the ordinary windows (below Screen Select) and back down, in
// ascending id order either way.
TEST(MultiHud, MixWindowsRaisedAndLoweredTogether) {
    ResetMultiHUD();
    bringToFrontByHUD_ID(0, kHudIDFirstMix + 3);
    SetMixLayerVisibility(true);
    auto ids = ListIDs();
    const size_t first = IndexOf(ids, kHudIDFirstMix);
    for (int32_t m = 0; m < 32; ++m) EXPECT_EQ(IndexOf(ids, kHudIDFirstMix + m), first + m) << m;
    EXPECT_GT(first, IndexOf(ids, kHudIDInputs));
    EXPECT_EQ(ids.back(), kHudIDScreenSelect);
    EXPECT_EQ(GetMultiHUDRow(5)->priority, 4);
    // Raised, a window of the ordinary group stays below them.
    bringToFrontByHUD_ID(0, kHudIDStats);
    EXPECT_LT(IndexOf(ListIDs(), kHudIDStats), IndexOf(ListIDs(), kHudIDFirstMix));
    // Lowered, they are back in the ordinary group, which a raised window then tops.
    SetMixLayerVisibility(false);
    ids = ListIDs();
    EXPECT_EQ(IndexOf(ids, kHudIDFirstMix + 31), IndexOf(ids, kHudIDFirstMix) + 31);
    bringToFrontByHUD_ID(0, kHudIDStats);
    EXPECT_GT(IndexOf(ListIDs(), kHudIDStats), IndexOf(ListIDs(), kHudIDFirstMix + 31));
    EXPECT_EQ(GetMultiHUDRow(5)->priority, 2);
    EXPECT_EQ(ids.size(), 42u);
    ResetMultiHUD();
}

// The mix parameters place and show mix windows through the kit's registration.
TEST(MultiHud, MixWindowsThroughTheMixSeam) {
    ResetMultiHUD();
    RegisterHudKit();
    MixHud().SetHUDPresetPosition(1, kHudIDFirstMix + 2, 2, 40.9f);
    MixHud().SetHUDPresetPosition(1, kHudIDFirstMix + 2, 8, 300);
    EXPECT_EQ(MixHud().GetHUDPosition(1, kHudIDFirstMix + 2, 2), 40);
    EXPECT_EQ(MixHud().GetHUDPosition(1, kHudIDFirstMix + 2, 8), 300);
    EXPECT_EQ(MixHud().GetHUDPosition(1, kHudIDFirstMix + 2, 1), 0);
    EXPECT_EQ(MixHud().GetIsMultiHUDScreenOn(1, kHudIDFirstMix + 2), 0);
    MixHud().SetMultiHUDScreenOn(1, kHudIDFirstMix + 2, 1);
    EXPECT_EQ(MixHud().GetIsMultiHUDScreenOn(1, kHudIDFirstMix + 2), 1);
    EXPECT_EQ(MixHud().GetIsMultiHUDScreenOn(0, kHudIDFirstMix + 2), 0);
    ResetAllSeams();
    ResetMultiHUD();
}

}  // namespace
