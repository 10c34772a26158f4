// Pane layout when the window grows, when a split bar moves and when items are moved.
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

std::vector<short> gMessages;
// Logs each message in order and returns 1 for message 2 alone, 0 for the rest.
short Record(short m, WINDOWDEF*, const WDMessageArg&) {
    gMessages.push_back(m);
    return m == 2;
}
int gSized = 0;
void CountSize(WDLISTITEM*, Rect*) { ++gSized; }

class LayoutTest : public orvtest::ToolkitTest {
protected:
    // Starts from a blank WINDOWDEF, so nothing carries over from an earlier case. The log is
    // cleared last, so a test sees only the messages sent after opening.
    void Open(WDLISTITEM* panes, short count) {
        wd = WINDOWDEF{};
        wd.dialogID = 1000;
        wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
        wd.panes = panes;
        wd.paneCount = count;
        wd.messages = Record;
        ASSERT_EQ(WDOpenWindow(&wd), 1);
        gMessages.clear();
    }
    // Tests that loop have already disposed of their last window here, so WDDisposeWindow has to
    // accept a second call on the same wd.
    void TearDown() override {
        WDDisposeWindow(&wd);
        ToolkitTest::TearDown();
    }
    Rect ItemRect(short item) { return wd.dialog->Item(item)->rect; }
    WINDOWDEF wd;
};

TEST_F(LayoutTest, GrowthMovesAndSizesFlaggedPanes) {
    struct Case {
        uint16_t flags;
        int dh, dv;
        Rect expect;  // item 1 starts at left 10, top 10, right 110, bottom 60
    } cases[] = {
        {0x1, 101, 0, platform::MakeRect(111, 10, 211, 60)},
        {0x4, 101, 0, platform::MakeRect(60, 10, 160, 60)},
        {0x4, -101, 0, platform::MakeRect(-40, 10, 60, 60)},
        {0x2 | 0x8, 0, 31, platform::MakeRect(10, 56, 110, 106)},
        {0x3, 20, 30, platform::MakeRect(30, 40, 130, 90)},
        {0x30, 20, 30, platform::MakeRect(10, 10, 130, 90)},
        {0x10 | 0x40, 20, 0, platform::MakeRect(10, 10, 90, 60)},
        {0, 50, 50, platform::MakeRect(10, 10, 110, 60)},
    };
    // Each case opens a fresh 300 by 200 window, since a resize changes the item's rectangle for
    // good. Half moves truncate toward zero: 101 moves item 1 by 50 and -101 by -50. Flags add up:
    // 0x2 with 0x8 and a growth of 31 gives 31 + 15 = 46, so top goes from 10 to 56.
    for (const auto& c : cases) {
        WDLISTITEM panes[1] = {{1, 0, c.flags, nullptr}};
        Open(panes, 1);
        WDSizeWindow(&wd, static_cast<short>(300 + c.dh), static_cast<short>(200 + c.dv));
        EXPECT_EQ(ItemRect(1), c.expect) << "flags " << c.flags;
        EXPECT_EQ(gMessages, (std::vector<short>{11})) << "flags " << c.flags;
        WDDisposeWindow(&wd);
    }
}

TEST_F(LayoutTest, ResizingToTheSameSizeStillSends11AndControlsFollow) {
    WDLISTITEM panes[2] = {{1, 0, 0x10, nullptr}, {4, 3, 0x1 | 0x20, nullptr}};
    Open(panes, 2);
    WDSizeWindow(&wd, 300, 200);
    EXPECT_EQ(gMessages, (std::vector<short>{11}));
    // Growth is 40 across and 50 down. Item 4 moves right by 40 and only its bottom edge takes the
    // 50, from 190 to 240; the control's own bounds must match.
    WDSizeWindow(&wd, 340, 250);
    EXPECT_EQ(wd.dialog->Item(4)->control->bounds, platform::MakeRect(314, 70, 330, 240));
    EXPECT_EQ(ItemRect(1), platform::MakeRect(10, 10, 150, 60));
}

TEST_F(LayoutTest, SplitIsLimitedSoNoPaneGetsLowerThan40) {
    struct Case {
        short sv;
        short mode;
        uint16_t flags3;  // pane on item 3 (70 high after a 50-pixel shrink of the template's 120)
        short expect;
    } cases[] = {
        {-100, 0, 0x200, -30},
        {-100, 1, 0x200, -100},  // mode bit 1 switches the limit off for these panes
        {-20, 0, 0x200, -20},
        {100, 0, 0x400, 30},
        {100, 0, 0x400 | 0x1000, 100},  // moving, not resizing
    };
    for (const auto& c : cases) {
        WDLISTITEM panes[2] = {{3, 0, c.flags3, nullptr}, {5, 0, 0, nullptr}};
        Open(panes, 2);
        // At 70 high the pane can lose 30 before it reaches 40. With 0x200 the bottom edge follows
        // the bar, so -100 becomes -30; with 0x400 the top edge does, so 100 becomes 30.
        wd.dialog->Item(3)->rect = platform::MakeRect(10, 70, 290, 140);
        // WDSplitGrow writes the limited distance back through the pointer, so each case passes a
        // copy. Item 5, the bar, must move from 195 by that same limited distance.
        short sv = c.sv;
        WDSplitGrow(wd.dialog, 0, &sv, 5, c.mode);
        EXPECT_EQ(sv, c.expect) << c.sv << " mode " << c.mode;
        EXPECT_EQ(wd.dialog->Item(5)->rect.top, 195 + c.expect);
        WDDisposeWindow(&wd);
    }
    // A control is limited even with mode bit 1.
    WDLISTITEM panes[1] = {{4, 3, 0x200, nullptr}};
    Open(panes, 1);
    // Item 4 is 120 high, from 70 to 190, so -200 is cut to -80, which leaves 40.
    short sv = -200;
    WDSplitGrow(wd.dialog, 0, &sv, 5, 1);
    EXPECT_EQ(sv, -80);
}

TEST_F(LayoutTest, ItemMoves) {
    gSized = 0;
    // The method table is global, so the entry is put back at the end for later tests.
    MPANE_METHODS saved = PaneMethods[7];
    PaneMethods[7].Size = CountSize;
    WDLISTITEM panes[3] = {{1, 7, 0, nullptr}, {2, 7, 0, nullptr}, {3, 7, 0, nullptr}};
    Open(panes, 3);
    // Hide and show.
    WDItemMove(wd.dialog, 1, {1, -1});
    EXPECT_EQ(ItemRect(1).top, 10 - 2000);
    WDItemMove(wd.dialog, 1, {1, -1});  // already hidden: nothing
    EXPECT_EQ(ItemRect(1).top, 10 - 2000);
    WDItemMove(wd.dialog, 2, {1, 2, -1});  // item 2 is shown: nothing
    EXPECT_EQ(ItemRect(1).top, 10);
    EXPECT_EQ(ItemRect(2).top, 10);
    // One hide and one show resized a pane; the two calls that changed nothing did not reach Size.
    EXPECT_EQ(gSized, 2);
    EXPECT_EQ(WDItemMove(wd.dialog, 9, {1, -1}), 0);
    // Swapping between anchors A (left 10, top 50) and B (left 300, top 50).
    auto setItems = [&] {
        wd.dialog->Item(1)->rect = platform::MakeRect(10, 50, 20, 60);
        wd.dialog->Item(2)->rect = platform::MakeRect(300, 50, 310, 60);
        wd.dialog->Item(3)->rect = platform::MakeRect(320, 80, 340, 90);
    };
    setItems();
    // Item 3 keeps its offset from the anchor: 320 - 300 = 20 beside B becomes 10 + 20 = 30 beside
    // A. Its top stays at 80.
    WDItemMove(wd.dialog, 5, {1, 2, 3, -1});
    EXPECT_EQ(ItemRect(3), platform::MakeRect(30, 80, 50, 90));
    setItems();
    wd.dialog->Item(3)->rect = platform::MakeRect(40, 80, 60, 90);
    // Item 3 is already on A's side, so mode 5 leaves it at 40. Mode 6 then carries its offset of
    // 30 over to B, giving 330.
    WDItemMove(wd.dialog, 5, {1, 2, 3, -1});
    EXPECT_EQ(ItemRect(3).left, 40);
    WDItemMove(wd.dialog, 6, {1, 2, 3, -1});
    EXPECT_EQ(ItemRect(3).left, 330);
    EXPECT_EQ(ItemRect(1).left, 10);  // anchors stay
    PaneMethods[7] = saved;
}

}  // namespace
