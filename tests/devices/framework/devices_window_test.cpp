// The devices window: one row per control-panel instance, each row the instance's own panel.
#include "devices/framework/devices_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/tcpip_panel.h"
#include "shell/menus.h"
#include "shell/register.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/GridListSimple.h"
#include "shell/window/SmallPanes.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// A panel of one button, 120 by 40, that paints itself in its unit's colour. Unit 2 answers row
// height 0.
constexpr short kProbeDevice = 41;
constexpr short kPanelHeight = 40;
const char* kProbeTemplate = R"(
dialog 2410 "Probe Panel" 600 500 720 540 document
    user 0 0 120 40
end
)";

short gCurrent = 0;
std::vector<std::pair<short, short>> gInstanceCalls;  // (op, unit)
std::vector<short> gClickedUnits;

uint32_t UnitColour(short unit) { return 0x102030u + 0x300000u * static_cast<uint32_t>(unit + 1); }

// With boxes on, the panel is a ground with two rows of boxes that fill most of its right half
// and stop short of its right edge (a row of tabs over a row of fields).
bool gBoxes = false;
constexpr uint32_t kBoxGround = 0x262A30, kBoxFill = 0x3A4048;

short ProbeButton(short message, short, const UBMessage& m) {
    if (message == 1) gClickedUnits.push_back(gCurrent);  // released inside: a completed click
    if (message == 4 && m.rect != nullptr) {
        platform::Port* port = platform::CurrentPort();
        if (!gBoxes) {
            port->FillRect(*m.rect, UnitColour(gCurrent));
        } else {
            port->FillRect(*m.rect, kBoxGround);
            const short l = m.rect->left, t = m.rect->top;
            port->FillRect(platform::MakeRect(l + 4, t + 4, l + 114, t + 18), kBoxFill);
            port->FillRect(platform::MakeRect(l + 4, t + 22, l + 114, t + 36), kBoxFill);
        }
    }
    return 0;
}

short ProbeInstance(short op, short unit) {
    gInstanceCalls.emplace_back(op, unit);
    if (op == 2 || op == 3) gCurrent = unit;
    return gCurrent;
}

BUTTON_DEF MakeButton() {
    BUTTON_DEF b;
    b.code = 1;
    b.callback = ProbeButton;
    b.flags = kUBCustomDraw | kUBNoErase;
    return b;
}
BUTTON_DEF gButton = MakeButton();
WDLISTITEM gPanes[1] = {{1, 1, 0, &gButton, 0, 0, 0, 0}};

WINDOWDEF MakePanel() {
    WINDOWDEF wd;
    wd.dialogID = 2410;
    wd.flags = kWDPaneWindow | kWDFromTemplate | kWDVisibleByDefault;
    wd.paneCount = 1;
    wd.panes = gPanes;
    wd.windowID = 2411;
    wd.currentInstance = ProbeInstance;
    return wd;
}
WINDOWDEF gPanel = MakePanel();

char* ProbeName(THE_SEQ_CUE*, char* text) {
    std::strcpy(text, "Probe");
    return text;
}
short ProbeMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    if (message != kDeviceMsgRowHeight || args == nullptr) return 0;
    return args->unit == 2 ? 0 : kPanelHeight;
}

// A panel drawn like the machine panel: a picture under its first item only (its ground elsewhere
// is its erase colour) and a field (item 2) that reaches the panel's right end.
constexpr short kFramedDevice = 43;
constexpr uint32_t kFramedGround = 0x14202C, kFramedFrame = 0x3A6D8C, kFramedField = 0xC3E8FF;
const char* kFramedTemplate = R"(
dialog 2420 "Framed Probe" 600 560 720 600 document
    user 0 0 20 40
    user 20 5 120 15
end
)";

void FramedPicture(WDLISTITEM*, DialogPtr dialog) {
    platform::Port& port = dialog->GetPort();
    port.FillRect(platform::MakeRect(0, 0, 20, 40), kFramedGround);
    port.FrameRectColour(platform::MakeRect(0, 0, 20, 40), kFramedFrame);
}
USERCUSTOM_DEF gFramedPicture{FramedPicture, nullptr, nullptr, nullptr};
short FramedField(short message, short, const UBMessage& m) {
    if (message == 4 && m.rect != nullptr) platform::CurrentPort()->FillRect(*m.rect, kFramedField);
    return 0;
}
BUTTON_DEF MakeFramedButton(short code, short (*callback)(short, short, const UBMessage&)) {
    BUTTON_DEF b;
    b.code = code;
    b.callback = callback;
    b.flags = kUBCustomDraw | kUBNoErase;
    return b;
}
BUTTON_DEF gFramedField = MakeFramedButton(2, FramedField);
WDLISTITEM gFramedPanes[2] = {{1, 15, 0, &gFramedPicture, 0, 0, 0, 0}, {2, 1, 0, &gFramedField, 0, 0, 0, 0}};
WINDOWDEF MakeFramedPanel() {
    WINDOWDEF wd;
    wd.dialogID = 2420;
    wd.flags = kWDPaneWindow | kWDFromTemplate | kWDVisibleByDefault;
    wd.paneCount = 2;
    wd.panes = gFramedPanes;
    wd.windowID = 2421;
    return wd;
}
WINDOWDEF gFramedPanel = MakeFramedPanel();
char* FramedName(THE_SEQ_CUE*, char* text) {
    std::strcpy(text, "Framed");
    return text;
}

class DevicesWindow : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kProbeTemplate, "probe");
        platform::LoadUiResourceText(kFramedTemplate, "probe");
        RegisterShell();
        CreatePaneMethods();
        orvtest::ResetFramework();
        InitDeviceList();
        gPanel = MakePanel();
        gFramedPanel = MakeFramedPanel();
        gButton = MakeButton();
        gCurrent = 0;
        gBoxes = false;
        gInstanceCalls.clear();
        gClickedUnits.clear();
        SetDeviceControlWindowName("Orvane Control");
    }
    void TearDown() override {
        ResetDevicesWindowForTests();
        if (gPanel.dialog) WDDisposeWindow(&gPanel);
        if (gFramedPanel.dialog) WDDisposeWindow(&gFramedPanel);
        orvtest::ResetFramework();
        ClearWindowMenu();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // The probe kind with three units, its panel opened as a window of its own first, as the
    // device panels open theirs when they start.
    void RegisterProbe() {
        CONTROL_DEVICE record{};
        record.DeviceString = ProbeName;
        record.DeviceMessages = ProbeMessages;
        record.window = &gPanel;
        RegisterDevice(kProbeDevice, &record, 0);
        for (short unit = 0; unit < 3; ++unit) AddDeviceControlPanel(kProbeDevice, unit);
        ASSERT_EQ(WDOpenWindow(&gPanel), 1);
    }
    DialogPtr Window() { return GetDevicesWindowDef()->dialog; }
    Rect Rows() { return GetDevicesView()->rowsRect; }
    uint32_t Pixel(int h, int v) { return Window()->GetPort().PixelAt(h, v); }
};

}  // namespace

TEST_F(DevicesWindow, EveryInstanceHasARowDrawnForItsUnit) {
    RegisterProbe();
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->Title(), "Orvane Control");
    Pump();
    UpdateDisplayedBrixCommands();

    const Rect rows = Rows();
    EXPECT_EQ(Pixel(rows.left + 10, rows.top + 10), UnitColour(0));
    EXPECT_EQ(Pixel(rows.left + 10, rows.top + kPanelHeight + 10), UnitColour(1));
    // Unit 2 answers height 0: no space after unit 1's row. Beyond the panel's width each row
    // carries its panel's ground to the list's right edge, so every row is as wide as the window.
    EXPECT_EQ(Pixel(rows.left + 10, rows.top + 2 * kPanelHeight + 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(rows.left + 200, rows.top + 10), UnitColour(0));
    EXPECT_EQ(Pixel(rows.right - 2, rows.top + kPanelHeight + 10), UnitColour(1));

    // Drawing the rows leaves the kind's current instance as it was.
    EXPECT_EQ(gCurrent, 0);
    ProbeInstance(3, 1);
    UpdateDisplayedBrixCommands();
    EXPECT_EQ(gCurrent, 1);

    // Every row's drawing selected its unit first.
    EXPECT_NE(std::find(gInstanceCalls.begin(), gInstanceCalls.end(), std::make_pair(short{2}, short{0})),
              gInstanceCalls.end());
    EXPECT_NE(std::find(gInstanceCalls.begin(), gInstanceCalls.end(), std::make_pair(short{2}, short{1})),
              gInstanceCalls.end());

    // The panel no longer shows as a window of its own, and asking to open it leaves it hidden.
    ASSERT_NE(gPanel.dialog, nullptr);
    EXPECT_FALSE(gPanel.dialog->Visible());
    WDOpenWindow(&gPanel);
    EXPECT_FALSE(gPanel.dialog->Visible());
    EXPECT_TRUE(Window()->Visible());

    // The Window menu lists the devices window, not the hosted panel, and brings it back after
    // it was closed.
    short position = 0, found = 0;
    for (const WINDOW_MENU_ENTRY& e : WindowMenuEntries()) {
        ++position;
        EXPECT_NE(e.window, &gPanel);
        if (e.window == GetDevicesWindowDef()) found = position;
    }
    ASSERT_NE(found, 0);
    EXPECT_EQ(WindowMenuEntries()[static_cast<size_t>(found - 1)].name, "Orvane Control");
    WDCloseWDWindow(GetDevicesWindowDef());
    EXPECT_FALSE(Window()->Visible());
    DoWindowMenu(found);
    EXPECT_TRUE(Window()->Visible());
}

// A row is drawn whole: beside its panel the row shows its panel's ground carried across again,
// whatever was there before (after a scroll, the pieces of a wider row that had been there).
TEST_F(DevicesWindow, ARowLeavesNoPiecesOfWhatWasDrawnBeforeBesideItsPanel) {
    RegisterProbe();
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    UpdateDisplayedBrixCommands();
    const Rect rows = Rows();
    Window()->GetPort().FillRect(rows, 0xC02020);  // what a wider row had left here
    UpdateDisplayedBrixCommands();
    EXPECT_EQ(Pixel(rows.left + 10, rows.top + 10), UnitColour(0));
    EXPECT_EQ(Pixel(rows.left + 200, rows.top + 10), UnitColour(0)) << "beside the first row's panel";
    EXPECT_EQ(Pixel(rows.right - 2, rows.top + kPanelHeight + 10), UnitColour(1)) << "beside the second row's panel";
}

// Beside a panel whose right half is mostly boxes, the row shows the panel's ground, not boxes
// that are not there.
TEST_F(DevicesWindow, BesideAPanelOfBoxesTheRowShowsItsGroundNotABox) {
    gBoxes = true;
    RegisterProbe();
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    UpdateDisplayedBrixCommands();
    const Rect rows = Rows();
    ASSERT_EQ(Pixel(rows.left + 60, rows.top + 10), kBoxFill) << "the panel's box";
    for (short v : {10, 30}) {
        EXPECT_EQ(Pixel(rows.left + 200, rows.top + v), kBoxGround) << "beside the panel, in a row of boxes at " << v;
        EXPECT_EQ(Pixel(rows.right - 10, rows.top + v), kBoxGround) << "at the row's right end, " << v;
    }
    EXPECT_EQ(Pixel(rows.left + 200, rows.top + 2), kBoxGround) << "a pixel row of ground only";
}

// A panel with no picture beside its items (its ground is its erase colour) whose field reaches its
// right end: the row beside it shows that ground; the field ends where the panel ends.
TEST_F(DevicesWindow, AWidenedRowCutsAFieldAtItsPanelsRightEnd) {
    CONTROL_DEVICE record{};
    record.DeviceString = FramedName;
    record.DeviceMessages = ProbeMessages;
    record.window = &gFramedPanel;
    RegisterDevice(kFramedDevice, &record, 0);
    AddDeviceControlPanel(kFramedDevice, 0);
    ASSERT_EQ(WDOpenWindow(&gFramedPanel), 1);
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    UpdateDisplayedBrixCommands();
    const Rect rows = Rows();
    const int top = rows.top;
    for (int x : {rows.left + 21, rows.left + 119}) EXPECT_EQ(Pixel(x, top + 10), kFramedField) << "the field as drawn, x " << x;
    const uint32_t ground = Pixel(rows.left + 60, top + 25);
    EXPECT_NE(ground, kFramedField);
    for (int x : {rows.left + 120, rows.left + 200, rows.left + 400, rows.right - 2})
        EXPECT_EQ(Pixel(x, top + 10), ground) << "beside the field, x " << x;
    EXPECT_EQ(Pixel(rows.right - 2, top + 25), ground);
}

// More rows than the window holds: paging down ends with the last row whole inside the list, its
// panel drawn there, and the list's ground beside it.
TEST_F(DevicesWindow, PagingDownBringsTheLastRowWholeIntoView) {
    RegisterProbe();
    for (short unit = 3; unit < 24; ++unit) AddDeviceControlPanel(kProbeDevice, unit);
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    GRID_VIEW* view = GetDevicesView();
    const Rect rows = Rows();
    ASSERT_GT(22 * kPanelHeight, rows.Height()) << "the rows do not all fit";
    ASSERT_NE(view->vScroll, nullptr);
    // Clicks in the scroll bar's track below the thumb, as the user pages down.
    const Point track = G(Window(), static_cast<short>(view->vScrollRect.right - 7), static_cast<short>(view->vScrollRect.bottom - 20));
    for (int page = 0; page < 6; ++page) {
        orvtest::ScriptPressDragRelease(track, track);
        Pump();
    }
    GRID_ITEM last;
    for (LISTNODE* n = GetFirstNode(view->list); n != nullptr; n = GetNextNode(n)) last.node = n;
    ASSERT_NE(last.node, nullptr);
    Rect r;
    ASSERT_TRUE(ULMGetSimpleItemRect(view, &last, &r));
    EXPECT_GE(r.top, rows.top);
    EXPECT_LE(r.bottom, rows.bottom) << "the last row ends inside the list";
    EXPECT_EQ(r.Height(), kPanelHeight);
    EXPECT_NE(Pixel(rows.left + 10, r.bottom - 3), 0xFFFFFFu) << "its panel is drawn";
    EXPECT_NE(Pixel(rows.left + 200, r.bottom - 3), 0xFFFFFFu) << "its ground carried beside its panel";
}

// A press and release on a row is tracked by the panel's button in panel coordinates, for that
// row's unit; the space below the last row answers no click.
TEST_F(DevicesWindow, ClicksReachThePanelOfTheRowUnderTheMouse) {
    RegisterProbe();
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    const Rect rows = Rows();
    const Point second = G(Window(), rows.left + 60, rows.top + kPanelHeight + 20);
    orvtest::ScriptPressDragRelease(second, second);
    Pump();
    ASSERT_EQ(gClickedUnits.size(), 1u);
    EXPECT_EQ(gClickedUnits[0], 1);

    const Point first = G(Window(), rows.left + 5, rows.top + 5);
    orvtest::ScriptPressDragRelease(first, first);
    Pump();
    ASSERT_EQ(gClickedUnits.size(), 2u);
    EXPECT_EQ(gClickedUnits[1], 0);

    const Point below = G(Window(), rows.left + 60, rows.top + 2 * kPanelHeight + 20);
    orvtest::ScriptPressDragRelease(below, below);
    Pump();
    EXPECT_EQ(gClickedUnits.size(), 2u);
}

// Rows follow the instance list: a rebuild that empties it leaves an empty window, and a
// device without a panel gets a row that draws nothing.
TEST_F(DevicesWindow, RowsFollowTheInstanceList) {
    RegisterProbe();
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    const Rect rows = Rows();
    EXPECT_EQ(Pixel(rows.left + 10, rows.top + 10), UnitColour(0));

    DeleteAllBrixDeviceEntries();
    Pump();
    EXPECT_EQ(Pixel(rows.left + 10, rows.top + 10), 0xFFFFFFu);

    CONTROL_DEVICE bare{};
    bare.DeviceString = ProbeName;
    bare.DeviceMessages = ProbeMessages;
    RegisterDevice(kProbeDevice + 1, &bare, 1);
    Pump();
    UpdateDisplayedBrixCommands();
    EXPECT_EQ(Pixel(rows.left + 10, rows.top + 10), 0xFFFFFFu);
}

// The IP port panels as the program makes them: one row per port, and a click on a row's counts
// resets that port's counts only.
TEST_F(DevicesWindow, EachIPPortRowAnswersForItsOwnPort) {
    ResetTCPIPPortsForTest();
    ResetTCPIPPanelForTests();
    setSocketsTCPIPPortParameter(0, "127.0.0.1", "Lights", 47301, 1, kUDPPort);
    setSocketsTCPIPPortParameter(1, "127.0.0.1", "Sound", 47302, 1, kUDPPort);
    SetTCPIPPortCountForTest(2);
    InitTCPIPDevice();
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    ONETCPIPPORT* first = GetTCPIPSocketPortForStatus(0);
    ONETCPIPPORT* second = GetTCPIPSocketPortForStatus(1);
    ASSERT_TRUE(first && second);
    first->txTotal.store(11);
    second->txTotal.store(22);
    const short row = RouterSerialDeviceMessages(kDeviceMsgRowHeight, nullptr);
    const Rect rows = Rows();
    // The counts pane (474..720 across the panel) of the second row.
    const Point counts = G(Window(), rows.left + 600, rows.top + row + row / 2);
    orvtest::ScriptPressDragRelease(counts, counts);
    Pump();
    EXPECT_EQ(first->txTotal.load(), 11u);
    EXPECT_EQ(second->txTotal.load(), 0u);
    ResetTCPIPPanelForTests();
    ResetTCPIPPortsForTest();
}

