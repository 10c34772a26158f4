// Each output's HUD switch, page and sub-page stepping.
#include <gtest/gtest.h>

#include "hud/kit/hud_pages_state.h"

namespace {

using namespace orv;

int16_t PageOf(int16_t output) {
    int16_t page = -1;
    GetOrvaneHUDScreen(output, &page);
    return page;
}

TEST(HudPagesState, PageSteppingSkipsDisabledRowsAndWraps) {
    ResetHUDPages();
    // Off: nothing moves.
    ScrollHUDPage(0, 1);
    ScrollHUDSubPage(0, 1);
    EXPECT_EQ(PageOf(0), 0);
    EXPECT_EQ(GetHUDSubPage(0), 0);
    SetHUDOnOff(0, 1);
    struct Case {
        int32_t fromID;  // the page's id
        int16_t step, expected;
    };
    const Case cases[] = {
        {128, 1, 6},  // row 4 to row 6: row 5 ("ArtNet Inputs") starts disabled
        {10, -1, 12}, // row 0 back to row 12
        {15, 5, 0},   // row 10 + 5 goes past 12 and becomes 0 (no remainder)
        {21, 1, 0},
        {17, -2, 0},
    };
    for (const Case& c : cases) {
        SetHUDScreenAndSubPage(0, c.fromID, 0, false);
        ScrollHUDPage(0, c.step);
        EXPECT_EQ(PageOf(0), c.expected) << c.fromID << " " << c.step;
    }
    EnableDisableHUDScreen(19, true);
    SetHUDScreenAndSubPage(0, 128, 0, false);
    ScrollHUDPage(0, 1);
    EXPECT_EQ(PageOf(0), 5);
    // Every row disabled: the page stays.
    for (int16_t r = 0; r < kHudPageCount; ++r) EnableDisableHUDScreen(GetHUDPageRow(r)->id, false);
    ScrollHUDPage(0, 1);
    EXPECT_EQ(PageOf(0), 5);
    EXPECT_EQ(EnableDisableHUDScreen(9999, true), 1);  // no such row: nothing changes
    EXPECT_TRUE(GetHUDPageDisabled(0));
    ResetHUDPages();
}

TEST(HudPagesState, SubPagesWrapAt255) {
    ResetHUDPages();
    SetHUDOnOff(1, 1);
    struct Case {
        int16_t from, step, expected;
    };
    for (const Case& c : {Case{255, 1, 0}, Case{0, -1, 255}, Case{250, 10, 0}, Case{3, 4, 7}}) {
        SetHUDScreenAndSubPage(1, 14, c.from, false);
        ScrollHUDSubPage(1, c.step);
        EXPECT_EQ(GetHUDSubPage(1), c.expected) << c.from << " " << c.step;
    }
    // Sub-pages are kept per page and output.
    SetHUDScreenAndSubPage(1, 16, 9, false);
    EXPECT_EQ(GetHUDSubPage(1), 9);
    SetHUDScreenAndSubPage(1, 14, 7, false);
    EXPECT_EQ(GetHUDSubPage(1), 7);
    EXPECT_EQ(GetHUDSubPage(2), 0);
    ResetHUDPages();
}

TEST(HudPagesState, JumpingToAPageSwitchesOnOnlyWhenAsked) {
    ResetHUDPages();
    SetHUDScreenAndSubPage(2, 23, 4, false);
    int16_t page = -1;
    EXPECT_EQ(GetOrvaneHUDScreen(2, &page), 0);
    EXPECT_EQ(page, 7);
    SetHUDScreenAndSubPage(2, 12, 1, true);
    EXPECT_EQ(GetOrvaneHUDScreen(2, &page), 1);
    EXPECT_EQ(page, 6);
    SetHUDScreenAndSubPage(2, 9999, 1, true);  // no row: nothing changes
    EXPECT_EQ(PageOf(2), 6);
    // Outputs outside 0 to 3 are off and ignored.
    SetHUDOnOff(4, 1);
    EXPECT_EQ(GetOrvaneHUDScreen(4, nullptr), 0);
    EXPECT_EQ(GetOrvaneHUDScreen(-1, nullptr), 0);
    ResetHUDPages();
}

}  // namespace
