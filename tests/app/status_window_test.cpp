// The capture monitor's Status window in the running program (offscreen windows): made with the
// other windows, it lists what was captured and its check boxes switch capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/capture.h"
#include "devices/framework/device_table.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/port_list.h"
#include "devices/framework/settings.h"
#include "shell/window/GridList.h"
#include "shell/window/WindowContents.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/tracklist.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// The captured records are the rows of a grid list (list id 15): two titled columns, the row
// number, source and time on a light grey band in the first, the record's device and command
// texts in the second; a click selects a row, and the column layout is saved when the window
// closes.
TEST(StatusWindow, OpensWithTheWindowsAndShowsTheCapturedRecordsAsAGridList) {
    std::string display;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    ::unsetenv("DISPLAY");
    orvtest::TempDir dir;
    ResetPreferencesStore();
    SetApplicationFolders(dir.str());
    LoadPreferencesFile(kPrefsSettings);  // the store of the saved column layouts
    ASSERT_TRUE(WireProgram());
    InitDeviceList();
    ResetCaptureForTests();
    const PanelKindRow* maker = PanelKinds().Find(kPanelCapture);
    ASSERT_NE(maker, nullptr);
    maker->make();
    platform::Window* w = platform::FrontToolboxWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title(), "Status");
    GRID_VIEW* view = CaptureListView();
    ASSERT_EQ(view->columnCount, 2);
    EXPECT_EQ(view->listId, 15);
    EXPECT_STREQ(view->columns[0].title, "Cue     Source");
    EXPECT_STREQ(view->columns[1].title, "Cue     Type");
    EXPECT_EQ(view->list, CapturedCuesList());
    const auto rowBand = [&](int row) {
        int n = 0;
        const int v = view->rowsRect.top + (row - 1) * view->lineHeight + view->lineHeight / 2;
        for (int h = view->columns[0].left; h < view->columns[0].right - 2; ++h)
            if (w->GetPort().PixelAt(h, v) == 0xD7D7D7u) ++n;
        return n;
    };
    RefreshCaptureWindow(true);
    EXPECT_EQ(rowBand(1), 0) << "nothing captured yet";

    CaptureButtonPress(1);
    CaptureForDebug("AE do script ", 11);
    CaptureForDebug("AE remote command: ", 22);
    CaptureNullProcess();
    RefreshCaptureWindow(true);
    EXPECT_EQ(w->Item(1)->control->value, 1) << "the Input box shows input capture on";
    EXPECT_EQ(view->rowCount, 2);
    EXPECT_GT(rowBand(1), 40) << "the first record's row is drawn on its band";
    EXPECT_GT(rowBand(2), 40);
    EXPECT_EQ(rowBand(3), 0);
    // The second column holds the record's label and its value text in dark ink.
    int ink = 0;
    const int v2 = view->rowsRect.top + view->lineHeight + view->lineHeight / 2;
    for (int h = view->columns[1].left; h < std::min<int>(view->columns[1].right, view->rowsRect.right); ++h)
        for (int v = v2 - 5; v < v2 + 5; ++v)
            if ((w->GetPort().PixelAt(h, v) & 0xFF) < 0x80) ++ink;
    EXPECT_GT(ink, 30) << "device and command texts";

    // A click on the second row selects it (and only it).
    const Point rowTwo{static_cast<short>(v2), static_cast<short>(view->columns[1].left + 40)};
    platform::ScriptClick(platform::ScriptNowMs() + 20, w->ToGlobal(rowTwo));
    {
        const double end = platform::ScriptNowMs() + 200;
        platform::TbEvent e;
        while (!platform::ScriptDone() || platform::ScriptNowMs() < end)
            if (platform::NextEvent(e, 1)) DispatchApplicationEvent(&e);
    }
    std::vector<uint16_t> flags;
    for (const THE_SEQ_CUE& cue : CapturedCues()) flags.push_back(cue.Flags & kCueSelected);
    EXPECT_EQ(flags, (std::vector<uint16_t>{0, kCueSelected}));

    // Shut-down saves the column layout under list id 15: a text size and two columns.
    WINDOWDEF* status = WDGetWindowDef(static_cast<DialogPtr>(w));
    ASSERT_NE(status, nullptr);
    WDShutDownWindow(status);
    SettingsBlock layout = LoadSettingsResource(0x6C697374, 15);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->size(), 2u + 6u * 2u);

    ResetCaptureForTests();
    ResetDeviceListForTests();
    UnwireProgram();
    ResetPreferencesStore();
    SetApplicationFolders("");
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

// The selector's third tab turns the window to the port status page: every port's row, whose
// status the idle pass redraws when the port reports a change (and takes the report).
TEST(StatusWindow, TheSerialPortsPageFollowsEachPortsStatus) {
    std::string display;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    ::unsetenv("DISPLAY");
    orvtest::TempDir dir;
    ResetPreferencesStore();
    SetApplicationFolders(dir.str());
    ASSERT_TRUE(WireProgram());
    InitDeviceList();
    ResetCaptureForTests();
    ResetTCPIPPortsForTest();
    setSocketsTCPIPPortParameter(0, "127.0.0.1", "Lights", 47201, 1, kUDPPort);
    setSocketsTCPIPPortParameter(1, "127.0.0.1", "Sound", 47202, 1, kUDPPort);
    SetTCPIPPortCountForTest(2);
    AddAllPortsToSerialPortList();
    PanelKinds().Find(kPanelCapture)->make();
    platform::Window* w = platform::FrontToolboxWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Title(), "Status");
    ONETCPIPPORT* lights = GetTCPIPSocketPortForStatus(0);
    ASSERT_NE(lights, nullptr);

    // On the capture page the status view is not shown, and nothing takes the port's report.
    lights->statusChanged.store(1);
    CaptureWindowIdle();
    EXPECT_EQ(lights->statusChanged.load(), 1);
    EXPECT_EQ(GetCaptureWindowMode(), 0);

    // A click on "Serial Ports" (third tab: 4 + 2 * 108 pixels right of the selector's left).
    platform::DialogItem* selector = w->Item(13);
    ASSERT_NE(selector, nullptr);
    const platform::TbPoint tab = w->ToGlobal(platform::TbPoint{static_cast<short>(selector->rect.top + 10),
                                                                static_cast<short>(selector->rect.left + 4 + 216 + 30)});
    platform::ScriptClick(platform::ScriptNowMs() + 10, tab);
    for (int i = 0; i < 100 && GetCaptureWindowMode() != 2; ++i) {
        platform::TbEvent e;
        if (platform::NextEvent(e, 1)) DispatchApplicationEvent(&e);
    }
    ASSERT_EQ(GetCaptureWindowMode(), 2);
    platform::TbEvent e;
    while (platform::NextEvent(e, 0)) DispatchApplicationEvent(&e);
    platform::DialogItem* status = w->Item(6);
    ASSERT_NE(status, nullptr);
    EXPECT_GE(status->rect.top, 0) << "the status view is shown";
    int drawn = 0;
    for (int h = status->rect.left + 2; h < status->rect.right - 20; ++h)
        if (w->GetPort().PixelAt(h, status->rect.top + 30) != w->GetPort().PixelAt(status->rect.left + 2, status->rect.top + 30)) ++drawn;
    EXPECT_GT(drawn, 10) << "the first port's row is drawn";

    CaptureWindowIdle();
    EXPECT_EQ(lights->statusChanged.load(), 0) << "the row in view took the report and was redrawn";

    ResetCaptureForTests();
    ResetTCPIPPortsForTest();
    ResetDeviceListForTests();
    UnwireProgram();
    ResetPreferencesStore();
    SetApplicationFolders("");
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

// The selector's second tab shows the cue lists, one row per list, drawn by the sequencer's grid.
TEST(StatusWindow, TheCueListsPageShowsARowPerCueList) {
    std::string display;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    ::unsetenv("DISPLAY");
    orvtest::TempDir dir;
    ResetPreferencesStore();
    SetApplicationFolders(dir.str());
    ASSERT_TRUE(WireProgram());
    InitDeviceList();
    ResetCaptureForTests();
    ClearTrackListForTests();
    CreateTrack(0, "Act One");
    CreateTrack(0, "Act Two");
    CreateTrack(0, "Act Three");
    PanelKinds().Find(kPanelCapture)->make();
    platform::Window* w = platform::FrontToolboxWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Title(), "Status");
    platform::DialogItem* page = w->Item(5);
    ASSERT_NE(page, nullptr);
    EXPECT_LT(page->rect.top, 0) << "hidden on the capture page";

    SetCaptureWindowMode(1);
    platform::TbEvent e;
    while (platform::NextEvent(e, 0)) DispatchApplicationEvent(&e);
    ASSERT_EQ(GetCaptureWindowMode(), 1);
    EXPECT_GE(page->rect.top, 0) << "the cue-list grid is shown";
    EXPECT_LT(w->Item(6)->rect.top, 0) << "the port status is hidden";
    CaptureWindowIdle();
    // Rows below the grid's title line: three rows are drawn, the space below them is blank.
    const auto inked = [&](int v) {
        int n = 0;
        const uint32_t bg = w->GetPort().PixelAt(page->rect.right - 30, page->rect.bottom - 30);
        for (int h = page->rect.left + 2; h < page->rect.right - 20; ++h)
            if (w->GetPort().PixelAt(h, v) != bg) ++n;
        return n;
    };
    int rowsInked = 0;
    for (int v = page->rect.top + 20; v < page->rect.top + 140; v += 4) rowsInked += inked(v) > 10 ? 1 : 0;
    EXPECT_GT(rowsInked, 3) << "the lists' rows are drawn";
    EXPECT_LT(inked(page->rect.bottom - 30), 10) << "no rows past the last list (column lines only)";

    ClearTrackListForTests();
    ResetCaptureForTests();
    ResetDeviceListForTests();
    UnwireProgram();
    ResetPreferencesStore();
    SetApplicationFolders("");
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
