// The control-input panels in the offscreen window toolkit: the MIDI controller panel (one unit at
// a time; its type pop-up, channel field and last message) and the interface-box panel.
#include <gtest/gtest.h>

#include "control/midi_controller.h"
#include "control/oib_panel.h"
#include "control/usb_dmx.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "shell/eventloop.h"
#include "shell/register.h"
#include "shell/startup.h"
#include "control/register.h"
#include "shell/window/GridList.h"
#include "shell/window/Menus.h"
#include "support/toolkit_fixture.h"

namespace orv {
namespace {

// ChooseFromPopUp turns a distance in menu items into pixels with this, so it must match the
// height at which the menu lays out its rows, or the release lands on another item.
constexpr int kMenuItemHeight = 18;

// The units, the interface box, the device list and the seams are global state that outlives a
// test, so the fixture resets them on both sides of each one. Modifiers and motion settings are
// not among them; tests that touch those reset them themselves.
class ControlPanels : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        RegisterControl();  // the panel kinds, as the program declares them
        ResetMidiControllersForTests();
        ResetOIBOnlyForTests();
        ResetDeviceListForTests();
        InitDeviceList();
    }
    void TearDown() override {
        ShutdownOIB();
        ResetMidiControllersForTests();
        ResetOIBOnlyForTests();
        ResetDeviceListForTests();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Looks the kind up in the table that SetUp's registration filled, so it works only after
    // that. The check keeps a kind with no row from being called through a null pointer.
    static void MakePanelKind(PanelKind kind) {
        const PanelKindRow* row = PanelKinds().Find(kind);
        ASSERT_NE(row, nullptr);
        row->make();
    }
    // Follows the order of a program start: the kind is made, the number of units is set, then the
    // units are initialised. Tests rely on the panel's dialog existing once this returns.
    void StartMidiUnits(short n) {
        MakePanelKind(kPanelTZMidiController);
        SetNumberControlPanelDevices(kMidiControllerPanelKind, n);
        InitTZMidiControllers();
    }
    // Matches on the item number a pane carries, not on its place in the array. An unknown number
    // gives null, and PaneRect passes the result on unchecked, so tests must ask for items the
    // panel has.
    static WDLISTITEM* Pane(WINDOWDEF* wd, short item) {
        for (short i = 0; i < wd->paneCount; ++i)
            if (wd->panes[i].item == item) return &wd->panes[i];
        return nullptr;
    }
    static Rect PaneRect(WINDOWDEF* wd, short item) { return WDPaneRect(wd->dialog, Pane(wd, item)); }
    // The offsets count from the pane's top-left corner. The mask drops the top byte, so expected
    // colours are written as plain 24-bit values.
    static uint32_t PixelIn(WINDOWDEF* wd, short item, int dh, int dv) {
        const Rect r = PaneRect(wd, item);
        return wd->dialog->GetPort().PixelAt(r.left + dh, r.top + dv) & 0xFFFFFF;
    }
    // A press on a pop-up field, a move to the menu item `item` (the menu opens over the field,
    // item `current` on its top-left corner) and a release there.
    void ChooseFromPopUp(WINDOWDEF* wd, short fieldItem, short current, short item) {
        const Rect r = PaneRect(wd, fieldItem);
        const Point press = G(wd->dialog, r.left + 10, r.top + 8);
        const Point top = G(wd->dialog, r.left, r.top);
        // The half row aims at the middle of the item. From item 1 to item 3 that is 2 * 18 + 9 =
        // 45 pixels below the field's top; from item 3 to item 6 it is 63. Point takes the
        // vertical value first.
        const Point at{static_cast<short>(top.v + (item - current) * kMenuItemHeight + kMenuItemHeight / 2),
                       static_cast<short>(top.h + 20)};
        orvtest::ScriptPressDragRelease(press, at, 20);
        Pump(400);
    }
};

TEST_F(ControlPanels, MidiPanelOpensWithTheUnitsAndStepsThroughThem) {
    StartMidiUnits(3);
    WINDOWDEF* wd = GetMidiControllerWindowDef();
    ASSERT_NE(wd->dialog, nullptr) << "the panel opened with the device";
    EXPECT_TRUE(WDIsWindowVisible(wd->dialog));
    EXPECT_EQ(IsDeviceRegistered(kMidiControllerDevice), 1);
    EXPECT_EQ(SendDeviceMessage(kMidiControllerDevice, kDeviceMsgRowHeight, nullptr), 96) << "the picture's height";
    // The unit number steps through the three units and back to the first.
    const Rect number = PaneRect(wd, 5);
    // Units count from 0 and the panel starts on unit 0, so the first click shows unit 1 and the
    // third wraps round to 0.
    for (short expected : {1, 2, 0}) {
        platform::ScriptClick(platform::ScriptNowMs() + 20, G(wd->dialog, number.left + 5, number.top + 5));
        Pump();
        EXPECT_EQ(GetMidiControllerPanelUnit(), expected);
    }
}

TEST_F(ControlPanels, TypePopUpSetsTheSurfaceAndTheChannelFieldFollows) {
    StartMidiUnits(2);
    WINDOWDEF* wd = GetMidiControllerWindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    ONEMIDICONTROLLER* unit = GetMidiController(0);
    WDDrawContents(wd->dialog);
    EXPECT_EQ(PixelIn(wd, 4, 3, 3), 0xE4E4E4u) << "a channel field";

    // "Mackie Control Layer 1->8" is item 3; "No device" (item 1) is current.
    ChooseFromPopUp(wd, 3, 1, 3);
    EXPECT_EQ(unit->typeCode.load(), kSurfaceMackie);
    // Masking first leaves the other flag bits out of the comparison.
    EXPECT_EQ(unit->typeFlags.load() & kSurfaceAnyChannel, kSurfaceAnyChannel);
    EXPECT_EQ(PixelIn(wd, 4, 3, 3), 0x5A5A5Au) << "no channel for a surface that takes every channel";

    // The first call reports the change and uses it up, which is why the same call straight after
    // returns 0.
    EXPECT_EQ(UpdateMidiControllerDisplayed(wd, 0), 1) << "the type change is seen once";
    EXPECT_EQ(UpdateMidiControllerDisplayed(wd, 0), 0);

    // A separator row (item 6) clears the type; the second unit is untouched.
    ChooseFromPopUp(wd, 3, 3, 6);
    EXPECT_EQ(unit->typeCode.load(), kSurfaceNone);
    // The index goes back to 0 and does not stay at the separator's own number.
    EXPECT_EQ(unit->typeIndex.load(), 0);
    EXPECT_EQ(GetMidiController(1)->typeCode.load(), kSurfaceNone);
    EXPECT_EQ(PixelIn(wd, 4, 3, 3), 0xE4E4E4u);
}

TEST_F(ControlPanels, LastMessagePaneRedrawsOnlyWhenTheMessageChanges) {
    StartMidiUnits(1);
    WINDOWDEF* wd = GetMidiControllerWindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    ONEMIDICONTROLLER* unit = GetMidiController(0);
    unit->inputPort.MidiChannel = 1;
    // Uses up any change left from the set-up, so the 1 expected further down can only come from
    // the message.
    UpdateMidiControllerDisplayed(wd, 0);
    WDDrawContents(wd->dialog);
    const Rect pane = PaneRect(wd, 8);
    // Counts the pixels in the text's exact colour over the whole pane, so the test does not
    // depend on where the letters fall.
    auto lit = [&] {
        int n = 0;
        for (int v = pane.top; v < pane.bottom; ++v)
            for (int h = pane.left; h < pane.right; ++h)
                if ((wd->dialog->GetPort().PixelAt(h, v) & 0xFFFFFF) == 0x25C130) ++n;
        return n;
    };
    EXPECT_EQ(lit(), 0) << "nothing received yet";
    MIDICOMMAND m{};
    m.unit = 0;
    m.kind = kMidiControlChange;
    m.channel = 0;
    m.data1 = 7;
    m.data2 = 100;
    THE_SEQ_CUE cue{};
    EXPECT_EQ(TZStandardMidiInput(&m, &cue), 1);
    EXPECT_EQ(UpdateMidiControllerDisplayed(wd, 0), 1);
    EXPECT_GT(lit(), 0) << "the message text is drawn";
}

TEST_F(ControlPanels, UnitPopUpOfTheCueListsListsTheUnits) {
    StartMidiUnits(3);
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMidiControllerDevice;
    cue.DeviceID = 1;
    // One record serves all four requests, chosen by the first argument: 0 gives the last item's
    // index, 1 writes the text of item index, 2 returns the current item and 3 applies the choice
    // in result.
    PULLDOWNMENU b;
    char text[kPullDownTextSize] = {};
    b.text = text;
    b.value = &cue;
    ASSERT_EQ(TZMidiDevicePullDown(0, &b), 1);
    EXPECT_EQ(b.count, 2) << "items 0 to 2";
    b.index = 2;
    ASSERT_EQ(TZMidiDevicePullDown(1, &b), 1);
    EXPECT_STREQ(text, "Device 3");
    // Three units have indexes 0 to 2, so 3 is the first one refused.
    b.index = 3;
    EXPECT_EQ(TZMidiDevicePullDown(1, &b), 0);
    // Here items count from 1, while DeviceID counts from 0: ID 1 is item 2.
    EXPECT_EQ(TZMidiDevicePullDown(2, &b), 2) << "the cue's unit is current";
    // The menu's ID sits above the low 16 bits and the item within them. Item 3 becomes DeviceID
    // 2.
    b.result = kTemporaryPullDownMenuID * 65536 + 3;
    EXPECT_EQ(TZMidiDevicePullDown(3, &b), 1);
    EXPECT_EQ(cue.DeviceID, 2);
    // Item 4 would be DeviceID 3, which three units do not have, so the call returns 0 and the cue
    // keeps ID 2.
    b.result = kTemporaryPullDownMenuID * 65536 + 4;  // past the units
    EXPECT_EQ(TZMidiDevicePullDown(3, &b), 0);
    EXPECT_EQ(cue.DeviceID, 2);
}

TEST_F(ControlPanels, InterfaceBoxPanelFollowsTheBox) {
    auto scripted = std::make_shared<platform::usb::ScriptedUsb>();
    // The scripted USB is in place before the device is made. The test keeps its own shared
    // pointer so that it can plug and unplug boxes later.
    SetOIBTransport(scripted);
    MakePanelKind(kPanelOrvaneOIBOnly);
    SetNumberControlPanelDevices(kOIBOnlyPanelKind, 1);
    InitOrvaneOIBOnlyDevice();
    WINDOWDEF* wd = GetOIBOnlyWindowDef();
    ASSERT_NE(wd->dialog, nullptr) << "the panel opened with the device";
    EXPECT_EQ(SendDeviceMessage(kOIBOnlyDevice, kDeviceMsgRowHeight, nullptr), 40);
    WDDrawContents(wd->dialog);
    EXPECT_STREQ(OIBOnlyStatusText(), "No OIB");
    EXPECT_EQ(PixelIn(wd, 2, 4, 4), 0x2A3A2Au) << "the indicator is dark";

    // A runtime box arrives: the idle pass lights the indicator.
    platform::usb::ScriptedDeviceSpec spec;
    spec.info = {kOIBVendor, kOIBRuntimeProduct, 0, 0};
    const uint32_t box = scripted->Plug(spec);
    // The test runs both passes by hand, the read cycle first and the idle pass after it, and
    // looks at the panel only when both are done.
    RunDMXReadCycleForTests();
    ApplUpdate(0);  // the interface timer's pass
    EXPECT_STREQ(OIBOnlyStatusText(), "OIB OK");
    EXPECT_EQ(PixelIn(wd, 2, 4, 4), 0x38DC50u) << "the indicator is lit";
    // Unplugged: dark again at the next idle pass.
    scripted->Unplug(box);
    RunDMXReadCycleForTests();
    ApplUpdate(0);
    EXPECT_STREQ(OIBOnlyStatusText(), "No OIB");
    EXPECT_EQ(PixelIn(wd, 2, 4, 4), 0x2A3A2Au);
    // TearDown calls this again, so shutting down twice in a row must stay harmless.
    ShutdownOIB();
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A cue list's cells: drawn in place of the text while a grid cell is being drawn.
TEST_F(ControlPanels, CueCellsAreDrawnInsteadOfTheirText) {
    StartMidiUnits(2);
    platform::Port port(300, 40);
    // Made before the current port is changed, and declared after port so that it is destroyed
    // first.
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    DRAWGRIDITEM item;
    item.cell = platform::MakeRect(0, 0, 260, 20);
    item.lineHeight = 16;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMidiControllerDevice;
    cue.DeviceID = 1;
    cue.Command = kMidiCueNote;
    cue.Data1 = 60;
    cue.Data2 = 100;
    // Starts with a visible text, so the empty string expected below proves that the call cleared
    // it.
    char text[256] = "unchanged";
    SetCurrentDrawItem(&item);
    TZStandardMidiCommandString(&cue, text);
    EXPECT_STREQ(text, "") << "the cell is drawn, no text given";
    EXPECT_EQ(port.PixelAt(88, 4) & 0xFFFFFF, 0xCECECEu) << "the note's value box";
    EXPECT_EQ(port.PixelAt(168, 4) & 0xFFFFFF, 0xEEBBB5u) << "the length label's box";
    TZStandardMidiDeviceString(&cue, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(port.PixelAt(250, 4) & 0xFFFFFF, 0xB6DEE6u);
    // Without a current item the same two functions give text instead of drawing. It also drops
    // the pointer to item, a local that ends with this test.
    SetCurrentDrawItem(nullptr);
    TZStandardMidiCommandString(&cue, text);
    EXPECT_STREQ(text, "Note  60 @ 100");
    TZStandardMidiDeviceString(&cue, text);
    EXPECT_STREQ(text, "Midi 2");
}

}  // namespace
}  // namespace orv

#include "control/inputs_hud.h"
#include "control/modifiers.h"
#include "control/motion_settings.h"

namespace orv {
namespace {

// The inputs HUD's editors open at the click and store what is typed.
TEST_F(ControlPanels, InputsHudEditorsStoreWhatIsTyped) {
    ResetModifiersForTests();
    ResetMotionSettings();
    EventRecord click;
    click.what = platform::kEvMouseDown;
    click.where = Point{200, 300};
    // Queues the keys ahead of time, because the editor runs inside the HUD call that follows and
    // the result is checked as soon as that returns. For "42" the keys come 50 and 90 ms from now
    // and Return at 170.
    auto type = [](const char* text) {
        double t = platform::ScriptNowMs() + 50;
        for (const char* c = text; *c; ++c, t += 40) platform::ScriptKey(t, static_cast<uint8_t>(*c));
        platform::ScriptKey(t + 40, '\r');
    };
    type("42");
    HUDClickControllersInput(nullptr, 0, &click, kClickGCInputMin + 1, 3, 2003, nullptr);
    GEN_CONTROLLER_VIEW v{};
    ASSERT_TRUE(GetGeneralController(3, &v));
    EXPECT_EQ(v.inputMax, 42.0f) << "input maximum of gc4";
    EXPECT_EQ(v.inputMin, 0.0f);

    type("500000");  // past the limits: refused, then cancelled
    // The typed text ends with its Return 330 ms after it was queued, so Escape at about 600
    // reaches an editor that is still open after the refusal.
    platform::ScriptKey(platform::ScriptNowMs() + 600, 0x1B);
    HUDClickControllersInput(nullptr, 0, &click, kClickGCOutputMax, 3, 2003, nullptr);
    ASSERT_TRUE(GetGeneralController(3, &v));
    EXPECT_EQ(v.outputMax, 20000.0f);

    type("Wind");
    HUDClickControllersInput(nullptr, 0, &click, kClickGCName, 3, 2003, nullptr);
    ASSERT_TRUE(GetGeneralController(3, &v));
    EXPECT_STREQ(v.name, "Wind");

    type("1.5");
    HUDClickMotionHUD(nullptr, 0, &click, 131338u, 4, 0, nullptr);
    EXPECT_EQ(GetKinesysInputAxis(4)->scaling[1], 1.5f);
    type("239.1.2.3");
    HUDClickMotionHUD(nullptr, 0, &click, static_cast<unsigned long>(kClickMotionAddress), 0, 0, nullptr);
    EXPECT_STREQ(GetKinesysIPAddress(), "239.1.2.3");
    // The fixture's TearDown does not cover this state, so it is put back here for the tests that
    // follow.
    ResetInputsHudForTests();
    ResetModifiersForTests();
    ResetMotionSettings();
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Dragging a controller's input: one unit a pixel upwards from where the press began.
TEST_F(ControlPanels, InputsHudDragMovesTheControllerInput) {
    ResetModifiersForTests();
    SetGeneralControllersOn(true);
    const Point press{300, 200};
    double t = platform::ScriptNowMs() + 5;
    platform::ScriptStep s;
    s.kind = platform::ScriptStep::kMove;
    s.atMs = t;
    s.where = press;
    platform::ScriptInput(s);
    // The step record is reused, so the press keeps the position of the move before it, and the
    // release below keeps the dragged one.
    s.kind = platform::ScriptStep::kDown;
    s.atMs = t + 5;
    platform::ScriptInput(s);
    s.kind = platform::ScriptStep::kMove;
    s.atMs = t + 60;
    s.where = Point{270, 200};  // 30 pixels up
    platform::ScriptInput(s);
    s.kind = platform::ScriptStep::kUp;
    s.atMs = t + 120;
    platform::ScriptInput(s);
    // Waits until the scripted press has taken effect; the drag must begin with the button down.
    while (!platform::MouseButtonIsDown()) {
    }
    // The press is the event the HUD's click came from.
    EventRecord click;
    // Skips events queued ahead of the press, such as the move. The loop also ends when no event
    // is left, which the check after it catches.
    while (platform::NextEvent(click, 0) && click.what != platform::kEvMouseDown) {
    }
    ASSERT_EQ(click.what, platform::kEvMouseDown);
    HUDClickControllersInput(nullptr, 0, &click, kClickGCDrag, 5, 2005, nullptr);
    GEN_CONTROLLER_VIEW v{};
    ASSERT_TRUE(GetGeneralController(5, &v));
    // The pointer went from 300 up to 270, so an input that began at 0 ends at 30.
    EXPECT_EQ(v.input, 30.0f);
    EXPECT_EQ(v.source, kGCSourceHUD);
    // The click call follows the drag to its end, so the scripted release has already happened
    // when it returns.
    EXPECT_FALSE(platform::MouseButtonIsDown());
    ResetModifiersForTests();
}

}  // namespace
}  // namespace orv
