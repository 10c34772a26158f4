// The machine control panel window in the offscreen window toolkit, in the program's wiring: it
// opens with the machine control device, its periodic update redraws the remote button and the
// network status that pixel mapping checks, and its name button edits the machine name in place.
#include <gtest/gtest.h>

#include <string>

#include "devices/framework/control_panels.h"
#include "pixelmap/pixel_line_device.h"
#include "pixelmap_world.h"
#include "remote/machine.h"
#include "remote/machine_panel.h"
#include "shell/eventloop.h"
#include "support/toolkit_fixture.h"

namespace orv {
namespace {

using platform::ScriptClick;
using platform::ScriptKey;
using platform::ScriptNowMs;

uint32_t gAddress = 0, gMask = 0;
bool ReadInjectedInterface(uint32_t* address, uint32_t* mask) {
    *address = gAddress;
    *mask = gMask;
    return true;
}

class MachinePanelWindow : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        orvtest::StartPixelMapWorld(dir.path() / "app");
        ResetMachineForTests();
        SetNetworkInterfaceReader(&ReadInjectedInterface);
        // The machine control device starts as start-up starts it.
        MakeOrvaneControlWindow();
        LoadControlPanelEnablePrefs();
        InitOrvaneOIBDevice();
        wd = GetOIBWindowDef();
    }
    void TearDown() override {
        if (wd->dialog) WDDisposeWindow(wd);
        ResetMachineForTests();
        orvtest::ClearPixelMapWorld();
        orvtest::ToolkitTest::TearDown();
    }
    // Lets the panel's periodic update run (it waits 6 ticks between runs).
    void Idle() {
        platform::AdvanceScriptClock(200);
        ApplUpdate(0);
        Pump(50);
    }
    uint32_t PixelIn(short item) {
        Rect r = wd->dialog->Item(item)->rect;
        return wd->dialog->GetPort().PixelAt(r.left + 3, r.bottom - 3);
    }
    Point ItemPoint(short item) {
        Rect r = wd->dialog->Item(item)->rect;
        return G(wd->dialog, r.left + 10, r.top + 8);
    }
    WINDOWDEF* wd = nullptr;
};

TEST_F(MachinePanelWindow, PeriodicUpdateRedrawsTheRemoteButtonAndTheNetworkStatus) {
    ASSERT_NE(wd->dialog, nullptr) << "the panel opened with its device";
    WDDrawContents(wd->dialog);
    EXPECT_EQ(PixelIn(7), 0x383B50u) << "Remote OFF";

    TheOIB.remotePreviewBroadcastMode.store(2);  // as do-command 71 from the web leaves it
    Idle();
    EXPECT_EQ(PixelIn(7), 0x38DC50u) << "Remote ON after the next update";

    struct Case {
        uint32_t address, mask;
        const char* status;
    };
    const Case cases[] = {
        {0x0A000005, 0xFF000000, "en0 10.0.0.5 (255.0.0.0) TCPIP OK"},
        {0xC0A80102, 0xFFFFFF00, "en0 192.168.1.2 (255.255.255.0)  *NON Artnet IP Address *"},
        {0x02010203, 0xFF000000, "en0 2.1.2.3 (255.0.0.0) TCPIP OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        gAddress = c.address;
        gMask = c.mask;
        Idle();
        EXPECT_EQ(MachineNetworkStatusText(), c.status) << "the panel's update ran the check";
        EXPECT_FALSE(GetNetworkConnectionHasChanged()) << "the update took the change and redrew item 6";
    }
}

TEST_F(MachinePanelWindow, TheNameButtonEditsTheNameInPlace) {
    ASSERT_NE(wd->dialog, nullptr);
    SetOrvaneName("Rig");
    ScriptClick(ScriptNowMs() + 20, ItemPoint(5));
    double at = ScriptNowMs() + 300;
    for (char ch : std::string("Stage left machine with a very long name")) ScriptKey(at += 30, static_cast<uint8_t>(ch));
    ScriptKey(at += 50, 13);
    Pump();
    EXPECT_EQ(GetOrvaneName(), "Stage left machine with a ver") << "cut to 29 characters";

    // Escape leaves the name as it was.
    ScriptClick(ScriptNowMs() + 20, ItemPoint(5));
    ScriptKey(ScriptNowMs() + 300, 'x');
    ScriptKey(ScriptNowMs() + 400, 27);
    Pump();
    EXPECT_EQ(GetOrvaneName(), "Stage left machine with a ver");
}

// The remote button pops up the remote menu (menu 2336, no title) at the button, kept on the
// screen, the current settings carrying the toolkit's check mark; dragging to an item chooses it.
TEST_F(MachinePanelWindow, TheRemoteButtonPopsUpTheRemoteMenuWithTheSettingsChecked) {
    ASSERT_NE(wd->dialog, nullptr);
    TheOIB.remotePreviewBroadcastMode.store(0);
    TheOIB.broadcastSubnetCode.store(0);
    TheOIB.doNotAcceptRemoteDoCommands.store(0);
    TheOIB.acceptPresets.store(1);
    TheOIB.sendPresets.store(0);
    ScriptClick(ScriptNowMs() + 20, ItemPoint(7));
    Pump();
    const platform::Menu& menu = platform::LastPopUpMenu();
    EXPECT_EQ(menu.id, 2336);
    EXPECT_EQ(menu.title, "");
    ASSERT_EQ(menu.items.size(), 46u);  // 38 items and 8 separators
    std::vector<std::string> checked;
    for (const platform::MenuItemDef& item : menu.items) {
        if (item.mark == 0) continue;
        EXPECT_EQ(item.mark, platform::kCheckMark) << item.text;
        checked.push_back(item.text);
    }
    EXPECT_EQ(checked, (std::vector<std::string>{"Broadcast to Remote Preview Off", "Use broadcast Address 255.x.x.x",
                                                 "Accept Remote Commands", "Accept Remote Preset Commands"}));
    // Press on the button, drag to the second item ("... All info "), let go.
    TheOIB.remotePreviewBroadcastMode.store(0);
    const platform::TbRect bounds = platform::LastPopUpBounds();
    const Point press = ItemPoint(7);
    const Point second{static_cast<short>(bounds.top + 18 + 9), static_cast<short>(bounds.left + 20)};
    platform::ScriptDrag(ScriptNowMs() + 20, {press, second});
    Pump();
    EXPECT_EQ(platform::LastPopUpMenu().items[1].text, "Broadcast to Remote Preview On - All info ");
    EXPECT_EQ(GetRemoteBroadcastMode(), 1);
}

}  // namespace
}  // namespace orv
