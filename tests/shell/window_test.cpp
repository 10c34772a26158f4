// Windows built from static definitions: opening, saved positions, messages, closing, drawing.
#include <map>

#include "core/logs.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"

#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

std::vector<short> gMessages;
// The owner's reply to message 2, the request to close: 1 allows it and 0 refuses.
short gAnswerClose = 1;
short Record(short m, WINDOWDEF*, const WDMessageArg&) {
    gMessages.push_back(m);
    return m == 2 ? gAnswerClose : 0;
}

// Custom panes that fill their rectangle in a colour code.
uint32_t gColours[5] = {11, 0xFF20C040, 0xFE000000 | (0x55u << 16) | (0xFFu << 8) | 0xFF, 3, 0};
// The item number picks the colour, so one definition can serve several panes. Items must stay
// within 1 to 5, the size of gColours.
void FillPane(WDLISTITEM* p, DialogPtr d) {
    Rect r = WDPaneRect(d, p);
    EraseCRect(&r, 1, gColours[p->item - 1]);
}
USERCUSTOM_DEF gFill{FillPane, nullptr, nullptr, nullptr};

class WindowTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        gMessages.clear();
        gAnswerClose = 1;
    }
    // Builds a definition on template 1000 that is not yet open. Tests may still change its panes,
    // sizes or callback before WDOpenWindow. The window ID is the index under which its position
    // is kept in the preferences.
    WINDOWDEF Def(uint32_t flags, short id = 0) {
        WINDOWDEF wd;
        wd.dialogID = 1000;
        wd.flags = flags;
        wd.paneCount = 3;
        wd.panes = panes;
        wd.messages = Record;
        wd.windowID = id;
        return wd;
    }
    // Puts a stored position in place as an earlier run would have left it. The order is top,
    // left, bottom, right, while MakeRect takes left, top, right, bottom: 100, 100, 300, 400 here
    // is a window 300 wide and 200 high.
    static void SavePosition(short id, uint32_t flags, short top, short left, short bottom, short right) {
        SaveIntegerWithKeyIndexPreferences(20, "AppWindows/WDFlags", id, static_cast<int32_t>(flags));
        SaveIntegerWithKeyIndexPreferences(20, "AppWindows/top", id, top);
        SaveIntegerWithKeyIndexPreferences(20, "AppWindows/bottom", id, bottom);
        SaveIntegerWithKeyIndexPreferences(20, "AppWindows/left", id, left);
        SaveIntegerWithKeyIndexPreferences(20, "AppWindows/right", id, right);
    }
    WDLISTITEM panes[3] = {{1, 15, 0, &gFill}, {2, 15, 0, &gFill}, {3, 15, 0, &gFill}};
};

TEST_F(WindowTest, OpensAtSavedPositionAndDrawsItsPanes) {
    SavePosition(7, kWDOpen, 5, 40, 405, 440);  // the top is under the menu bar
    WINDOWDEF wd = Def(kWDFromTemplate | kWDPaneWindow | kWDGrowIcon, 7);
    ASSERT_EQ(WDOpenWindow(&wd), 1);
    ASSERT_NE(wd.dialog, nullptr);
    EXPECT_EQ(gMessages, (std::vector<short>{5, 1}));
    Rect g = wd.dialog->GlobalBounds();
    // The top moves from 5 to 22 to clear the menu bar while the bottom stays at 405, so the
    // height shrinks from 400 to 383. The sides are untouched.
    EXPECT_EQ(g.top, 22);
    EXPECT_EQ(g.left, 40);
    EXPECT_EQ(g.Height(), 383);
    EXPECT_EQ(g.Width(), 400);
    EXPECT_TRUE(wd.dialog->Visible());  // saved as open and shown
    // Opening sent just 5 and 1; drawing waits for the update event, and its message 10 arrives
    // here.
    Pump();
    EXPECT_EQ(gMessages.back(), 10);
    const platform::Port& port = wd.dialog->GetPort();
    for (int i = 0; i < 3; ++i) {
        Rect r = WDPaneRect(wd.dialog, &panes[i]);
        EXPECT_EQ(port.PixelAt(r.left + 3, r.top + 3), ColourCodeToRGB(gColours[i])) << "pane " << i + 1;
    }
    // The code's top byte, 0xFF, is dropped and the rest is taken as the RGB value.
    EXPECT_EQ(ColourCodeToRGB(gColours[1]), 0x20C040u);
    EXPECT_EQ(port.PixelAt(300, 5), 0xFFFFFFu);  // between panes: the background
    WDCloseWDWindow(&wd);
}

TEST_F(WindowTest, PositionSavedAtShutDownIsRestoredNextTime) {
    WINDOWDEF wd = Def(kWDFromTemplate | kWDVisibleByDefault | kWDMinMaxValid, 8);
    wd.minSize[0] = 100;
    wd.minSize[1] = 100;
    wd.maxSize[0] = 900;
    wd.maxSize[1] = 900;
    WDOpenWindow(&wd);
    WDMoveWindow(&wd, 333, 244);
    WDSizeWindow(&wd, 420, 310);
    // This stores the position while the window is still open, so it has to come before the
    // dispose.
    WDSendShutDownMessages();
    WDDisposeWindow(&wd);
    SavePreferencesFile(20, false);
    // Empties the store in memory, so what the second window finds can only have come through the
    // file.
    ResetPreferencesStore();  // as a restart would
    LoadPreferencesFile(20);
    // Not visible by default this time, so if it shows, the saved flags made it show.
    WINDOWDEF again = Def(kWDFromTemplate | kWDMinMaxValid, 8);
    again.minSize[0] = 100;
    again.minSize[1] = 100;
    WDOpenWindow(&again);
    // Moved to 333, 244 and sized 420 by 310, which gives a right edge of 753 and a bottom of 554.
    EXPECT_EQ(again.dialog->GlobalBounds(), platform::MakeRect(333, 244, 753, 554));
    EXPECT_TRUE(again.dialog->Visible());  // it was open and shown
    WDDisposeWindow(&again);
}

// Each row gives the flags, whether to open twice, and the exact messages expected. Opening sends
// 5 then 1; a close adds 2, and showing a hidden window again adds 7. With no flags there is
// nothing to build from, so no message is sent at all.
TEST_F(WindowTest, OpenCloseAndReshowMessages) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool second;  // open again after the first open
        std::vector<short> messages;
        bool open, visible;
    } cases[] = {
        {"close after open", kWDFromTemplate | kWDCloseAfterOpen | kWDVisibleByDefault, false, {5, 1, 2}, false, false},
        {"built hidden", kWDFromTemplate, false, {5, 1}, true, false},
        {"shown by default", kWDFromTemplate | kWDVisibleByDefault, false, {5, 1}, true, true},
        {"re-show", kWDFromTemplate, true, {5, 1, 7}, true, true},
        {"never re-show", kWDFromTemplate | kWDNeverReshow, true, {5, 1}, true, false},
        {"not buildable", 0, false, {}, false, false},
    };
    for (const auto& c : cases) {
        gMessages.clear();
        WINDOWDEF wd = Def(c.flags);
        WDOpenWindow(&wd);
        if (c.second) {
            // Zero means that no new window was made, even when the call brought the existing one
            // back into view.
            EXPECT_EQ(WDOpenWindow(&wd), 0) << c.name;
        }
        EXPECT_EQ(gMessages, c.messages) << c.name;
        EXPECT_EQ((wd.flags & kWDOpen) != 0, c.open) << c.name;
        // The dialog is null after a close or a failed build, so it is tested before asking about
        // visibility.
        EXPECT_EQ(wd.dialog != nullptr && WDIsWindowVisible(wd.dialog) == 1, c.visible) << c.name;
        WDDisposeWindow(&wd);
    }
}

// Saved flags decide visibility over the definition's default: the first row asks to be visible
// but was saved hidden, and stays hidden.
TEST_F(WindowTest, SavedFlagsAndSizes) {
    struct Case {
        const char* name;
        uint32_t savedFlags;
        uint32_t flags;
        short minH, minW;
        bool visible;
        int width, height;
    } cases[] = {
        {"open and hidden", kWDOpen | kWDHidden, kWDFromTemplate | kWDVisibleByDefault, 0, 0, false, 300, 200},
        {"open and shown", kWDOpen, kWDFromTemplate, 0, 0, true, 300, 200},
        {"position only", kWDOpen, kWDFromTemplate | kWDPositionOnly, 0, 0, true, 300, 200},
        {"raised to minimum", kWDOpen, kWDFromTemplate | kWDMinMaxValid, 250, 350, true, 350, 250},
    };
    for (const auto& c : cases) {
        // Every row starts from the same saved rectangle, 300 wide and 200 high, overwriting what
        // the row before left under ID 9.
        SavePosition(9, c.savedFlags, 100, 100, 300, 400);
        WINDOWDEF wd = Def(c.flags, 9);
        // Sizes are height first, then width. In the last row 250 and 350 raise the saved 200 high
        // by 300 wide to 250 high by 350 wide.
        wd.minSize[0] = c.minH;
        wd.minSize[1] = c.minW;
        wd.maxSize[0] = 120;  // the maximum is not applied at open
        wd.maxSize[1] = 120;
        ASSERT_EQ(WDOpenWindow(&wd), 1) << c.name;
        EXPECT_EQ(wd.dialog->Visible(), c.visible) << c.name;
        EXPECT_EQ(wd.dialog->GlobalBounds().Width(), c.width) << c.name;
        EXPECT_EQ(wd.dialog->GlobalBounds().Height(), c.height) << c.name;
        EXPECT_EQ(wd.dialog->GlobalBounds().top, 100) << c.name;
        WDDisposeWindow(&wd);
    }
}

TEST_F(WindowTest, OlderWindowRecordsGiveThePosition) {
    // Positions kept by older releases as a 12-byte 'wind' settings record, which the device
    // framework keeps in the main settings file, as in the program.
    RegisterDeviceFramework();
    // The four letters packed with the first in the highest byte, the form in which the settings
    // record is keyed.
    const long wind = ('w' << 24) | ('i' << 16) | ('n' << 8) | 'd';
    // flags 0x40, top 120, left 130, bottom 320, right 480 (little-endian)
    const uint8_t rec[12] = {0x40, 0, 0, 0, 120, 0, 130, 0, 0x40, 0x01, 0xE0, 0x01};
    // The 10-byte round cuts off the last field, the right edge. The record is then ignored as a
    // whole, not read in part, and the window falls back to its template's place and stays hidden.
    for (long size : {12L, 10L}) {
        ASSERT_EQ(UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(rec, rec + size), wind, 31), 0);
        WINDOWDEF wd = Def(kWDFromTemplate, 31);
        WDOpenWindow(&wd);
        Rect g = wd.dialog->GlobalBounds();
        if (size == 12) {
            EXPECT_EQ(g, platform::MakeRect(130, 120, 480, 320));
            EXPECT_TRUE(wd.dialog->Visible());
        } else {
            EXPECT_EQ(g, platform::MakeRect(100, 100, 400, 300));  // any other size: not found
            EXPECT_FALSE(wd.dialog->Visible());
        }
        WDDisposeWindow(&wd);
    }
    // Undoes the registration made at the top of the test, as the fixture has no TearDown of its
    // own to do it.
    ResetAllSeams();
}

TEST_F(WindowTest, ClosingRulesAndPositionSaves) {
    // A window that refuses to close stays; one without a callback always closes.
    WINDOWDEF wd = Def(kWDFromTemplate | kWDVisibleByDefault, 11);
    WDOpenWindow(&wd);
    gAnswerClose = 0;
    WDCloseWindow(wd.dialog);
    EXPECT_TRUE(wd.flags & kWDOpen);
    // With no callback there is nobody to refuse, so the same window that just stayed open now
    // closes.
    wd.messages = nullptr;
    WDCloseWindow(wd.dialog);
    EXPECT_FALSE(wd.flags & kWDOpen);
    int32_t saved = 0;
    // Closing an ordinary template window stores nothing; unlike the plain dialog below, its
    // position is left to shutdown.
    EXPECT_FALSE(GetIntegerWithKeyIndexPreferences(20, "AppWindows/WDFlags", 11, 4, &saved));

    // A plain dialog saves its position when it closes.
    gAnswerClose = 1;
    WINDOWDEF plain = Def(kWDPlainDialog | kWDVisibleByDefault, 12);
    WDOpenWindow(&plain);
    // Moved behind the definition's back, straight on the dialog, so the saved values must be read
    // from the dialog when it closes. The horizontal position comes first: left 210, top 220.
    plain.dialog->MoveTo(210, 220);
    WDCloseWDWindow(&plain);
    int16_t top = 0, left = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(20, "AppWindows/top", 12, 2, &top));
    GetIntegerWithKeyIndexPreferences(20, "AppWindows/left", 12, 2, &left);
    EXPECT_EQ(top, 220);
    EXPECT_EQ(left, 210);

    // Hide-only windows keep their dialog.
    WINDOWDEF hide = Def(kWDFromTemplate | kWDHideOnClose | kWDVisibleByDefault);
    WDOpenWindow(&hide);
    DialogPtr d = hide.dialog;
    gMessages.clear();
    WDCloseWDWindow(&hide);
    // Hiding sends 6 and never asks with 2, so the owner has no chance to refuse.
    EXPECT_EQ(gMessages, (std::vector<short>{6}));
    EXPECT_TRUE(platform::WindowAlive(d));
    EXPECT_EQ(WDIsWindowVisible(d), 0);
    WDDisposeWindow(&hide);
}

short gClosed = 0;
short CountClose(WDLISTITEM*) { return ++gClosed; }

TEST_F(WindowTest, ShutDownSavesListedWindowsAndClosesPanesOfPaneWindows) {
    // The method table is global and outlives the test, so the entry is put back at the end. The
    // checks in between are EXPECTs, which carry on after a failure, so the restore is still
    // reached.
    MPANE_METHODS saved = PaneMethods[7];
    PaneMethods[7].Close = CountClose;
    WDLISTITEM p7[1] = {{1, 7, 0, nullptr}};
    WINDOWDEF pane = Def(kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault, 21);
    pane.panes = p7;
    pane.paneCount = 1;
    WINDOWDEF plainWin = Def(kWDFromTemplate | kWDVisibleByDefault, 22);
    // Both windows share one pane list, which leaves kWDPaneWindow as the difference that decides
    // whether the pane's Close is called.
    plainWin.panes = p7;
    plainWin.paneCount = 1;
    WINDOWDEF unlisted = Def(kWDFromTemplate | kWDNoWindowMenu | kWDVisibleByDefault, 23);
    WDOpenWindow(&pane);
    WDOpenWindow(&plainWin);
    WDOpenWindow(&unlisted);
    gMessages.clear();
    gClosed = 0;
    WDSendShutDownMessages();
    // One message 3 for each of the two listed windows. The third, kept out of the window menu, is
    // neither told nor saved.
    EXPECT_EQ(gMessages, (std::vector<short>{3, 3}));
    EXPECT_EQ(gClosed, 1);
    int32_t f = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(20, "AppWindows/WDFlags", 21, 4, &f));
    EXPECT_FALSE(GetIntegerWithKeyIndexPreferences(20, "AppWindows/WDFlags", 23, 4, &f));
    // Restored before the windows are disposed, so disposing them cannot reach CountClose.
    PaneMethods[7] = saved;
    for (WINDOWDEF* w : {&pane, &plainWin, &unlisted}) WDDisposeWindow(w);
}

TEST_F(WindowTest, DialogItemQueriesPreferOwnRectangles) {
    // The last four numbers are left, top, width and height: 5, 6, 30, 40 becomes the rectangle 5,
    // 6, 35, 46. The second entry gives no rectangle.
    WDLISTITEM own[2] = {{1, 0, 0, nullptr, 5, 6, 30, 40}, {2, 0, 0, nullptr}};
    WINDOWDEF wd = Def(kWDFromTemplate);
    wd.panes = own;
    wd.paneCount = 2;
    WDOpenWindow(&wd);
    // Filled with values that are not the answer, so the checks prove that the call wrote both.
    short kind = 99;
    void* h = &kind;
    Rect r;
    WDGetDialogItem(wd.dialog, 1, &kind, &h, &r);
    EXPECT_EQ(r, platform::MakeRect(5, 6, 35, 46));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(h, nullptr);
    // Item 4 is not in the pane list, so the answer comes from the dialog template, where it is a
    // control.
    WDGetDialogItem(wd.dialog, 4, &kind, &h, &r);
    EXPECT_EQ(kind, static_cast<short>(platform::ItemKind::kControl));
    EXPECT_NE(h, nullptr);
    // Unlike WDGetDialogItem, this returns the template's rectangle even for a pane that has its
    // own.
    WDGetDialogItemRect(wd.dialog, 1, &r);
    EXPECT_EQ(r, platform::MakeRect(10, 10, 110, 60));
    short mm[4];
    WDGetWindowMinMaxSize(wd.dialog, mm);
    // No limits were declared valid for this window, so these are the defaults.
    EXPECT_EQ((std::vector<short>{mm[0], mm[1], mm[2], mm[3]}), (std::vector<short>{64, 64, 1000, 1000}));
    WDDisposeWindow(&wd);
}

int gDraws[4] = {0, 0, 0, 0};
// Counts by item number, so items must be 1 to 3 and slot 0 stays unused.
void CountDraw(WDLISTITEM* p, DialogPtr) { ++gDraws[p->item]; }

TEST_F(WindowTest, RedrawOperations) {
    MPANE_METHODS saved = PaneMethods[7];
    PaneMethods[7].Draw = CountDraw;
    WDLISTITEM list[3] = {{1, 7, 0, nullptr}, {2, 7, kPaneRedrawWithTitles, nullptr}, {3, 7, kPaneNotDrawn, nullptr}};
    WINDOWDEF wd = Def(kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault, 41);
    wd.panes = list;
    WDOpenWindow(&wd);
    // Uses up the drawing that opening left pending, so the counts below belong to the calls under
    // test.
    Pump();
    std::fill(std::begin(gDraws), std::end(gDraws), 0);
    WDRedrawWindowItem(&wd, 1, 1);                  // draw now
    WDRedrawWindowItemList(&wd, 1, {0, 2, -1, 3});  // 0 skipped, the list ends at -1
    EXPECT_EQ((std::vector<int>{gDraws[1], gDraws[2], gDraws[3]}), (std::vector<int>{1, 1, 0}));
    // Drawing now does not also leave an update pending, which would draw the panes twice.
    EXPECT_TRUE(wd.dialog->UpdateRegion().Empty());
    WDRedrawWindowItem(&wd, 3, 2);  // invalidate only
    // The invalid area is the pane's own rectangle, although the pane is flagged as not drawn.
    EXPECT_EQ(wd.dialog->UpdateRegion().Bounds(), platform::MakeRect(10, 70, 290, 190));
    EXPECT_EQ(gDraws[3], 0);
    Pump();
    std::fill(std::begin(gDraws), std::end(gDraws), 0);
    WDRedrawListButtons(wd.dialog);
    // No Pump in between: the pane flagged to redraw with the titles is drawn at once, and the
    // others are left alone.
    EXPECT_EQ((std::vector<int>{gDraws[1], gDraws[2], gDraws[3]}), (std::vector<int>{0, 1, 0}));
    // A full redraw paints the window white and draws every pane but the undrawn one again.
    wd.dialog->GetPort().FillRect(wd.dialog->GetPort().Bounds(), 0x123456);
    // Takes the window ID given to Def, not the definition. The white is there straight away,
    // while the counts cleared next show the panes being drawn again by the update event.
    WDRedrawWindow(41);
    EXPECT_EQ(wd.dialog->GetPort().PixelAt(150, 100), 0xFFFFFFu);
    std::fill(std::begin(gDraws), std::end(gDraws), 0);
    Pump();
    EXPECT_EQ((std::vector<int>{gDraws[1], gDraws[2], gDraws[3]}), (std::vector<int>{1, 1, 0}));
    // Hidden windows are not drawn.
    wd.dialog->Hide();
    wd.flags |= kWDHidden;
    WDRedrawWindowItem(&wd, 1, 1);
    // Still 1 from the Pump above: the call added nothing.
    EXPECT_EQ(gDraws[1], 1);
    PaneMethods[7] = saved;
    WDDisposeWindow(&wd);
}

TEST_F(WindowTest, BadDefinitionsAreHarmless) {
    // Panes off the window, overlapping, with unknown types or without data; a missing template.
    WDLISTITEM odd[4] = {{1, 15, 0, nullptr, 900, 900, 50, 50}, {1, 11, 0, nullptr}, {2, 40, 0, nullptr}, {99, 8, 0, nullptr}};
    WINDOWDEF wd = Def(kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault);
    wd.panes = odd;
    wd.paneCount = 4;
    // Emptied first, so the lines found below come from this opening.
    clearLog(kLogStartup);
    EXPECT_EQ(WDOpenWindow(&wd), 1);
    std::string lines;
    for (const auto& l : CopyLogLines(findLog(kLogStartup))) lines += l + "\n";
    EXPECT_NE(lines.find("pane 1 lies outside the window"), std::string::npos) << lines;
    // The log counts panes by place in the list, not by item: pane 3 is the entry for item 2.
    EXPECT_NE(lines.find("pane 3: unknown pane type 40"), std::string::npos) << lines;
    EXPECT_NE(lines.find("pane 4: no dialog item 99"), std::string::npos) << lines;
    Pump();
    EventRecord e;
    e.where = G(wd.dialog, 20, 20);
    // The point 20, 20 falls in item 1's template rectangle, so the click lands on a pane without
    // data. This and the shrink to 10 by 10 pass if nothing crashes.
    WDMouseClick(wd.dialog, &e);
    WDSizeWindow(&wd, 10, 10);
    WDDisposeWindow(&wd);

    WINDOWDEF missing = Def(kWDFromTemplate);
    missing.dialogID = 30123;
    // Queued before the call, because the alert runs inside WDOpenWindow and waits there for a
    // key.
    orv::platform::ScriptKey(orv::platform::ScriptNowMs() + 50, platform::kChReturn);  // closes the stop alert
    EXPECT_EQ(WDOpenWindow(&missing), 0);
    EXPECT_FALSE(missing.flags & kWDOpen);
    EXPECT_EQ(WDIsWindowVisible(nullptr), 0);
    // Closing a definition that never opened, or none at all, must do nothing.
    WDCloseWDWindow(&missing);
    WDCloseWDWindow(nullptr);
    EXPECT_EQ(WDOpenWindow(nullptr), 0);
}

}  // namespace

// With no stored place, a window opens at its template's place; one placed for a larger screen,
// starting outside this one, moves onto the main screen whole (keeping its size) instead of
// opening where it is never seen. One whose corner lies on the screen but whose side does not
// moves as little as needed for all of it to show.
TEST_F(WindowTest, ATemplatePlaceOffTheScreenMovesOntoIt) {
    platform::LoadUiResourceText(R"(
dialog 1010 "Far" 1492 54 1912 164 document
    user 0 0 420 110
end
dialog 1011 "Near" 900 600 1300 700 document
    user 0 0 400 100
end
)", "placing");
    const Rect screen = platform::MainScreenBounds();
    // The expected places hold only if the first template starts beyond the right edge, so a
    // larger screen stops the test here.
    ASSERT_LT(screen.right, 1492) << "the test's screen is smaller than the one the place is for";
    WINDOWDEF far = Def(kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault);
    far.dialogID = 1010;
    // These templates have a single user item, so the three panes that Def supplies are switched
    // off.
    far.paneCount = 0;
    ASSERT_EQ(WDOpenWindow(&far), 1);
    const Rect g = far.dialog->GlobalBounds();
    // The right edge is set against the screen's and the width of 420 is kept. On a screen 1024
    // wide the window would span 604 to 1024. The top, 54, was already on the screen and stays.
    EXPECT_EQ(g, platform::MakeRect(screen.right - 420, 54, screen.right, 164));
    WINDOWDEF near = Def(kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault);
    near.dialogID = 1011;
    near.paneCount = 0;
    ASSERT_EQ(WDOpenWindow(&near), 1);
    // It starts at 900, on the screen, but would end at 1300. It moves left until its right edge
    // meets the screen's, so a 1024-wide screen puts it at 624.
    EXPECT_EQ(near.dialog->GlobalBounds(), platform::MakeRect(screen.right - 400, 600, screen.right, 700));
    WDCloseWDWindow(&far);
    WDCloseWDWindow(&near);
}
