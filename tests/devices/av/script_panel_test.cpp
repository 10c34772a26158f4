// The script device's row in the devices window (offscreen window toolkit): its status line reads
// "Applescript not available", and its cue button dragged out is a script cue without a file.
#include <gtest/gtest.h>

#include <vector>

#include "devices/av/register.h"
#include "devices/av/script_device.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/devices_window.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "sequencer/cue_searches.h"
#include "shell/register.h"
#include "shell/startup.h"
#include "shell/window/GridList.h"
#include "shell/window/GridListSimple.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// Fixture that brings up the device framework and exactly one script device under the offscreen
// toolkit. Setup runs from preferences and sequencer to kind registration, then the device itself;
// teardown closes the devices window state before the device it lists, and stops the sequencer
// before the toolkit goes.
class ScriptPanel : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        orvtest::ResetFramework();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        InitDeviceList();
        // Emptying the table first means the lookup below can only find a row that
        // RegisterAVDevices added.
        PanelKinds().Clear();
        RegisterAVDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelApplescript);
        ASSERT_NE(row, nullptr);
        row->make();
        // The count is set before InitScriptDevice, the same order the device's other tests use.
        ASSERT_EQ(SetNumberControlPanelDevices(kScriptPanelKind, 1), 1);
        InitScriptDevice();
    }
    void TearDown() override {
        ResetDevicesWindowForTests();
        ResetScriptDeviceForTests();
        PanelKinds().Clear();
        // The dragged cue outlives the window, so it is dropped here to keep it from a later test.
        ClearDraggedCueForTests();
        orvtest::StopTheSequencer();
        orvtest::ToolkitTest::TearDown();
    }
};

}  // namespace

TEST_F(ScriptPanel, TheRowShowsTheStatusAndItsButtonDragsOutAScriptCue) {
    RegisterShell();
    CreatePaneMethods();
    SetDeviceControlWindowName("Orvane Control");
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    DialogPtr w = GetDevicesWindowDef()->dialog;
    ASSERT_NE(w, nullptr);
    Pump();
    UpdateDisplayedBrixCommands();
    GRID_VIEW* view = GetDevicesView();
    // Stays empty if no listed device matches, so the height check after the loop also proves that
    // the script row was found.
    Rect row{};
    for (LISTNODE* n = GetFirstNode(view->list); n != nullptr; n = GetNextNode(n)) {
        const auto* e = static_cast<const BRIX_DEVICE*>(n->element());
        if (e->deviceIndex != kScriptDevice) continue;
        GRID_ITEM item;
        item.node = n;
        item.element = n->element();
        ASSERT_TRUE(ULMGetSimpleItemRect(view, &item, &row));
    }
    ASSERT_EQ(row.Height(), 30);
    EXPECT_EQ(GetScriptStatusText(), "Applescript not available");
    // The status line is drawn: its frame and text stand out from the panel's ground.
    const uint32_t ground = w->GetPort().PixelAt(row.left + 300, row.top + 15) & 0xFFFFFFu;
    int drawn = 0;
    // Scans 22 lines of 310 pixels. The ground sample lies inside this area and must hit a blank
    // spot, or the count would measure ground instead of drawing.
    for (int v = row.top + 4; v < row.top + 26; ++v)
        for (int h = row.left + 136; h < row.left + 446; ++h) drawn += (w->GetPort().PixelAt(h, v) & 0xFFFFFFu) != ground;
    // The frame alone gives about 650, so passing needs some 250 more pixels from the text.
    EXPECT_GT(drawn, 900) << "its frame (about 650 pixels) and its text";

    const Point press = G(w, row.left + 60, row.top + 15);
    // Point takes v before h; the drag moves 400 pixels right at constant height.
    orvtest::ScriptPressDragRelease(press, Point{press.v, static_cast<short>(press.h + 400)}, 5);
    Pump();
    const THE_SEQ_CUE* cue = DraggedCue();
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->DeviceType, kScriptDevice);
    EXPECT_EQ(cue->DeviceID, 0);
    EXPECT_EQ(cue->Command, 1);
    EXPECT_EQ(cue->SpecialCueData, nullptr);
    // A click does nothing.
    ClearDraggedCueForTests();
    // The earlier cue was cleared first, so a null result here can only mean that the click
    // created none.
    platform::ScriptClick(platform::ScriptNowMs() + 20, press);
    Pump();
    EXPECT_EQ(DraggedCue(), nullptr);
}
