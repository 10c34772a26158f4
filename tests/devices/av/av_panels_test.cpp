// The panels of the 9-pin decks, disc players, video switchers and routers in the offscreen window
// toolkit, driven by scripted clicks and keys, with the device on one end of a socat pair whose
// other end a python deck or player (tests/peers) or the test itself holds: what a click sends,
// what the panes show of what came back, the disc player's clip options dialog, and the rows of
// the devices window.
#include "devices/av/av_panels.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/dmx_input_device.h"
#include "control/dmx_registry.h"
#include "devices/av/camera_control.h"
#include "devices/av/camera_panels.h"
#include "devices/av/disc_player.h"
#include "devices/av/register.h"
#include "devices/av/router_repeater.h"
#include "devices/av/sony_deck.h"
#include "devices/av/video_switcher.h"
#include "devices/framework/devices_window.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "sequencer/cue_searches.h"
#include "shell/register.h"
#include "shell/startup.h"
#include "shell/window/GridList.h"
#include "support/serial_device_fixture.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

constexpr uint32_t kGround = 0x262A30;

class AVPanels : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        if (!orvtest::HaveProgram("socat")) GTEST_SKIP() << "socat is not installed";
        RegisterShell();
        orvtest::ResetFramework();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        ASSERT_TRUE(port_.Open(dir.path(), "ttyAV", "farAV", false));
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
    }
    void TearDown() override {
        StopRealTimeProcess();
        peer_.Stop();
        ResetDevicesWindowForTests();
        ResetAVPanelsForTests();
        ResetSonyForTests();
        ResetLV4300ForTests();
        ResetExtronForTests();
        ResetRoutersForTests();
        SetNumDMXInputsForTest(0);
        port_.Close();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        orvtest::ResetFramework();
        ToolkitTest::TearDown();
    }
    // Starts `count` units of a kind the way start-up does.
    static void Start(long panelKind, short kindCode, short count, void (*init)()) {
        const PanelKindRow* row = PanelKinds().Find(panelKind);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kindCode, count), 1);
        init();
    }
    void Bind(SERIALDEVICE* out, SERIALDEVICE* in) { ASSERT_TRUE(port_.Bind(out, in)); }
    void StartPeer(const char* script, const std::string& extra = "") {
        if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
        ASSERT_TRUE(peer_.Start(script, "--port '" + port_.farPath() + "' " + extra, dir.path() / "peer.log"));
    }
    std::string Log() const { return peer_.Log(); }
    std::vector<std::string> Received() const { return peer_.Lines("RX "); }
    template <class F>
    static bool WaitFor(F done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The interface timer's pass over the panels, then what one pane shows.
    static std::vector<uint32_t> PanePixels(WINDOWDEF* wd, short item) {
        AVPanelsIdle(0);
        std::vector<uint32_t> pixels;
        const platform::DialogItem* it = wd->dialog->Item(item);
        if (it == nullptr) return pixels;
        for (short v = it->rect.top; v < it->rect.bottom; ++v)
            for (short h = it->rect.left; h < it->rect.right; ++h) pixels.push_back(wd->dialog->GetPort().PixelAt(h, v) & 0xFFFFFF);
        return pixels;
    }
    static bool Shows(const std::vector<uint32_t>& pixels, uint32_t colour) {
        for (uint32_t p : pixels)
            if (p == colour) return true;
        return false;
    }
    // A click at a point of a dialog made from its template (the dialog opens where its template
    // places it), `afterMs` from now on the scripted clock.
    static double ClickTemplateItem(short dialogID, short item, double afterMs) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(dialogID);
        const Rect r = t->items[static_cast<size_t>(item - 1)].rect;
        const double at = platform::ScriptNowMs() + afterMs;
        platform::ScriptClick(at, Point{static_cast<short>(t->bounds.top + r.top + 5), static_cast<short>(t->bounds.left + r.left + 5)});
        return at;
    }
    // Chooses item `index` (from 0) of the pop-up a press on the pane opens: a first press let go
    // beside the pop-up shows where it opens, a second is let go on the item.
    void ChooseFromPopUp(DialogPtr d, short item, int index) {
        const Point at = Middle(d, *d->Item(item));
        orvtest::ScriptPressDragRelease(at, Point{static_cast<short>(at.v + 400), static_cast<short>(at.h + 600)});
        Pump();
        const Rect shown = platform::LastPopUpBounds();
        const size_t count = platform::LastPopUpMenu().items.size();
        ASSERT_GT(count, static_cast<size_t>(index));
        const int itemHeight = shown.Height() / static_cast<int>(count);
        orvtest::ScriptPressDragRelease(
            at, Point{static_cast<short>(shown.top + itemHeight * index + itemHeight / 2), static_cast<short>(shown.left + 20)});
        Pump();
    }

    orvtest::SerialPortPair port_;
    orvtest::PeerScript peer_;
};

// The panels with a python deck or player at the far end.
class AVPanelsPeer : public AVPanels {};

// The deck panel on a python deck: the transport buttons send their packets, the poll button
// starts the time polls whose replies the time display shows, Goto cues up to the typed time and
// the frame-rate button is saved with the deck.
TEST_F(AVPanelsPeer, TheDeckPanelDrivesTheDeckAndShowsItsTime) {
    Start(kPanelSonySerial, kSonyPanelKind, 1, InitSonyDevice);
    Bind(GetSonyOutputPort(0), GetSonyInputPort(0));
    SetSonyFlags(0, 0);
    WINDOWDEF* wd = SonyWindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    ASSERT_TRUE(wd->dialog->Visible());
    StartPeer("ninepin_deck.py", "--start 01:02:03:15");
    InitRealTimeProcess();

    // Polling on: the deck's time reply reaches the time display.
    const std::vector<uint32_t> before = PanePixels(wd, kSonyItemTime);
    ASSERT_TRUE(ClickItem(wd->dialog, kSonyItemPoll));
    EXPECT_EQ(GetSonyFlags(0) & 1, 1);
    char text[32];
    ASSERT_TRUE(WaitFor([&] { return std::string(SonyPanelTimeText(0, text)) == " 1: 2: 3:15"; }, 5)) << Log();
    EXPECT_NE(PanePixels(wd, kSonyItemTime), before) << "the time display was drawn again";
    ASSERT_TRUE(ClickItem(wd->dialog, kSonyItemPoll));
    EXPECT_EQ(GetSonyFlags(0) & 1, 0);

    // The transport buttons (the deck's time runs while it plays).
    ASSERT_TRUE(ClickItem(wd->dialog, kSonyItemPlay));
    ASSERT_TRUE(WaitFor([&] { return Log().find("RX 20 01 21") != std::string::npos; }, 5)) << Log();
    ASSERT_TRUE(ClickItem(wd->dialog, kSonyItemStop));
    ASSERT_TRUE(WaitFor([&] { return Log().find("RX 20 00 20") != std::string::npos; }, 5)) << Log();

    // Goto: pressed on the tens of hours, "010203" typed and Return: a cue-up to 1:02:03:00.
    const platform::DialogItem* go = wd->dialog->Item(kSonyItemGoto);
    platform::ScriptClick(platform::ScriptNowMs() + 20, G(wd->dialog, go->rect.left + 2, go->rect.top + 6));
    double t = platform::ScriptNowMs() + 300;
    for (char c : std::string("010203")) platform::ScriptKey(t += 40, static_cast<uint8_t>(c));
    platform::ScriptKey(t + 40, 13);
    Pump(600);
    ASSERT_TRUE(WaitFor([&] { return Log().find("RX 24 31 00 03 02 01 5b") != std::string::npos; }, 5)) << Log();
    EXPECT_EQ(GetSonyGotoTime(0).mins, 2);

    // The frame-rate button: 25 fps, kept in the settings at once.
    ASSERT_TRUE(ClickItem(wd->dialog, kSonyItemFrameRate));
    EXPECT_EQ(GetSonyFlags(0) & 2, 2);
    int16_t saved = 0;
    ASSERT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Sony/SavedFlags", 0, 2, &saved));
    EXPECT_EQ(saved & 2, 2);
}

// The DMX status pane: "DMX OFF" until a DMX input slot drives the deck, then the arm, the mode of
// the command level, the time and the last cue sent (with its time for a search).
TEST_F(AVPanels, TheDeckPanelsDMXPaneFollowsTheDesk) {
    ResetDMXInputRegistryForTest();
    Start(kPanelSonySerial, kSonyPanelKind, 1, InitSonyDevice);
    WINDOWDEF* wd = SonyWindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    char lines[6][32];
    ASSERT_EQ(SonyDMXStatusLines(0, lines), 1);
    EXPECT_STREQ(lines[0], "DMX OFF");
    const std::vector<uint32_t> off = PanePixels(wd, kSonyItemDMX);

    SetNumDMXInputsForTest(1);
    TheDMXInputs[0].on.store(1);
    TheDMXInputs[0].deviceType.store(kSonyDevice);
    TheDMXInputs[0].unit.store(0);
    for (auto [channel, value] : {std::pair{1, 0}, {2, 65}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {1, 255}, {6, 4}})
        SetSonyParamFromDMXInput(0, static_cast<short>(channel), false, value);
    const int n = SonyDMXStatusLines(0, lines);
    ASSERT_EQ(n, 6);
    EXPECT_STREQ(lines[0], "DMX");
    EXPECT_STREQ(lines[1], "Armed");
    EXPECT_STREQ(lines[2], "Search");
    EXPECT_STREQ(lines[3], " 1: 2: 3: 4");
    EXPECT_STREQ(lines[4], "Search");
    EXPECT_STREQ(lines[5], " 1: 2: 3: 4");
    const std::vector<uint32_t> on = PanePixels(wd, kSonyItemDMX);
    EXPECT_NE(on, off);
    EXPECT_TRUE(Shows(on, 0x2E7D32)) << "the last cue's box is lit while fresh";
    // The light goes out as the activity counts down; a command of 70 and up reads "N/A".
    SetSonyParamFromDMXInput(0, 1, false, 0);
    SetSonyParamFromDMXInput(0, 2, false, 200);
    for (int i = 0; i < 25; ++i) AVPanelsIdle(0);
    SonyDMXStatusLines(0, lines);
    EXPECT_STREQ(lines[2], "N/A");
    EXPECT_FALSE(Shows(PanePixels(wd, kSonyItemDMX), 0x2E7D32));
    ResetDMXInputRegistryForTest();
}

// The disc player panel on a python player: a button sends its line; Clip opens the options,
// whose choices (play, a stop frame typed into the number editor) make the clip sent on OK; Test
// sends the working copy at once and Cancel keeps the clip as it was; the status display shows
// the polled frame.
TEST_F(AVPanelsPeer, TheDiscPlayerPanelAndItsClipOptions) {
    Start(kPanelLV4300, kLV4300PanelKind, 1, InitLV4300Device);
    Bind(GetLV4300OutputPort(0), GetLV4300InputPort(0));
    SetDiscModeFlags(0, 6);
    WINDOWDEF* wd = LV4300WindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    StartPeer("disc_player.py", "--frame 1830");
    InitRealTimeProcess();

    ASSERT_TRUE(ClickItem(wd->dialog, kLDVItemPlay));
    ASSERT_TRUE(WaitFor([&] { return Received().size() >= 1; }, 5)) << Log();
    EXPECT_EQ(Received().back(), "PL");

    // Clip: Play, Stop at frame, the stop frame 2000 typed, OK.
    const platform::DialogItem* clip = wd->dialog->Item(kLDVItemClip);
    platform::ScriptClick(platform::ScriptNowMs() + 20, Middle(wd->dialog, *clip));
    ClickTemplateItem(kLV4300ClipDialog, kClipPlayCheck, 400);
    ClickTemplateItem(kLV4300ClipDialog, kClipStopCheck, 600);
    double t = ClickTemplateItem(kLV4300ClipDialog, kClipStop, 800);
    for (char c : std::string("2000")) platform::ScriptKey(t += 300, static_cast<uint8_t>(c));
    platform::ScriptKey(t += 60, 13);
    ClickTemplateItem(kLV4300ClipDialog, kClipOK, t + 500 - platform::ScriptNowMs());
    Pump(600);
    EXPECT_EQ(LV4300PanelCue()->Command, 7);
    EXPECT_EQ(LV4300PanelCue()->Data4, 1 | 0x10);
    EXPECT_EQ(LV4300PanelCue()->lData6, 2000);
    ASSERT_TRUE(WaitFor([&] { return Received().size() >= 4; }, 10)) << Log();
    EXPECT_EQ(Received(), (std::vector<std::string>{"PL", "FR", "PL", "2000SM"}));

    // Test sends the working copy (Play unchecked: the search and the stop marker); Cancel keeps
    // the panel's clip as it was.
    platform::ScriptClick(platform::ScriptNowMs() + 20, Middle(wd->dialog, *clip));
    ClickTemplateItem(kLV4300ClipDialog, kClipPlayCheck, 400);
    ClickTemplateItem(kLV4300ClipDialog, kClipTest, 600);
    platform::ScriptKey(platform::ScriptNowMs() + 900, 27);  // Escape: Cancel
    Pump(1200);
    ASSERT_TRUE(WaitFor([&] { return Received().size() >= 6; }, 10)) << Log();
    EXPECT_EQ(Received()[4], "FR");
    EXPECT_EQ(Received()[5], "2000SM");
    EXPECT_EQ(LV4300PanelCue()->Command, 0) << "left without OK: the panel's cue is not fired";
    EXPECT_EQ(LV4300PanelCue()->Data4, 1 | 0x10) << "the options stay as last confirmed";

    // Poll: the frame of the player's answers in the status display.
    const std::vector<uint32_t> before = PanePixels(wd, kLDVItemStatus);
    ASSERT_TRUE(ClickItem(wd->dialog, kLDVItemPoll));
    EXPECT_TRUE(GetLV4300Polling(0));
    char text[64];
    ASSERT_TRUE(WaitFor([&] { return std::string(LV4300StatusLine(0, text)) == "Frame 0001830  OK"; }, 5)) << Log();
    EXPECT_NE(PanePixels(wd, kLDVItemStatus), before);
}

// The switcher panel: a destination's pop-up routes a source (sent within the sender's period), the
// model pop-up changes the switcher, and a smaller model draws only its own destinations.
TEST_F(AVPanels, TheSwitcherPanelRoutesAndChangesModel) {
    Start(kPanelExtron, kExtronPanelKind, 1, InitExtronDevice);
    Bind(GetExtronOutputPort(0), GetExtronInputPort(0));
    WINDOWDEF* wd = ExtronWindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    const int far = orvtest::SocatPair::OpenFarEnd(port_.farPath());
    ASSERT_GE(far, 0);
    InitRealTimeProcess();

    const std::vector<uint32_t> before = PanePixels(wd, kExtronItemFirstDest + 2);
    ChooseFromPopUp(wd->dialog, kExtronItemFirstDest + 2, 4);  // destination 3: "Source 5"
    EXPECT_EQ(GetWantedSource(0, 2), 5);
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 6, 3000), "s5;d3\r");
    EXPECT_NE(PanePixels(wd, kExtronItemFirstDest + 2), before);

    // "Kramer 8 x 8" (the eleventh model): 8 destinations, the ninth button not drawn.
    ChooseFromPopUp(wd->dialog, kExtronItemType, 10);
    EXPECT_EQ(GetSwitcherTypeId(0), 80);
    EXPECT_EQ(GetSwitcherDestinations(0), 8);
    for (uint32_t p : PanePixels(wd, kExtronItemFirstDest + 8)) ASSERT_EQ(p, kGround);
    EXPECT_FALSE(PanePixels(wd, kExtronItemFirstDest + 7).empty());
    EXPECT_NE(PanePixels(wd, kExtronItemFirstDest + 7), PanePixels(wd, kExtronItemFirstDest + 8));
    ::close(far);
}

// Two switchers as rows of the devices window: a destination's pop-up on the second row routes
// the second switcher only.
TEST_F(AVPanels, EachSwitcherRowRoutesItsOwnUnit) {
    Start(kPanelExtron, kExtronPanelKind, 2, InitExtronDevice);
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    DialogPtr window = GetDevicesWindowDef()->dialog;
    const Rect rows = GetDevicesView()->rowsRect;
    const short rowHeight = AVPanelRowHeight(kExtronPanelDialog);
    const platform::DialogTemplate* t = platform::FindDialogTemplate(kExtronPanelDialog);
    const Rect dest = t->items[kExtronItemFirstDest - 1].rect;  // destination 1
    const Point at = G(window, rows.left + (dest.left + dest.right) / 2, rows.top + rowHeight + (dest.top + dest.bottom) / 2);
    orvtest::ScriptPressDragRelease(at, Point{static_cast<short>(at.v + 400), static_cast<short>(at.h + 600)});
    Pump();
    const Rect shown = platform::LastPopUpBounds();
    const size_t count = platform::LastPopUpMenu().items.size();
    ASSERT_EQ(count, 32u) << "the sources of a Leitch 32 x 16";
    const int itemHeight = shown.Height() / static_cast<int>(count);
    orvtest::ScriptPressDragRelease(at, Point{static_cast<short>(shown.top + itemHeight + itemHeight / 2), static_cast<short>(shown.left + 20)});
    Pump();
    EXPECT_EQ(GetWantedSource(1, 0), 2);
    EXPECT_EQ(GetWantedSource(0, 0), 0) << "the first switcher keeps its crosspoints";
}

// Buttons dragged out of their pane carry their cue for a cue list: the deck's and the player's
// transport buttons, the deck's Goto (a zero time, edited in the list), the player's Goto (a clip
// that searches) and, with Option held, a switcher destination's crosspoint.
TEST_F(AVPanels, ButtonsDraggedOutOfTheirPaneBecomeCues) {
    Start(kPanelSonySerial, kSonyPanelKind, 1, InitSonyDevice);
    Start(kPanelLV4300, kLV4300PanelKind, 1, InitLV4300Device);
    Start(kPanelExtron, kExtronPanelKind, 1, InitExtronDevice);
    struct Case {
        const char* what;
        WINDOWDEF* panel;
        short item;
        uint16_t modifiers;
        short device, command, data1, data2, data4;
    };
    const Case cases[] = {
        {"deck Rewind", SonyWindowDef(), kSonyItemRewind, 0, kSonyDevice, 11, 0, 0, 0},
        {"deck Jog +", SonyWindowDef(), kSonyItemJogForward, 0, kSonyDevice, 13, 0, 0, 0},
        {"deck Goto", SonyWindowDef(), kSonyItemGoto, 0, kSonyDevice, 6, 0, 0, 0},
        {"player Still", LV4300WindowDef(), kLDVItemStill, 0, kLV4300Device, 1, 0, 0, 0},
        {"player Goto", LV4300WindowDef(), kLDVItemGoto, 0, kLV4300Device, 7, 0, 0, 4},
        {"switcher destination 5", ExtronWindowDef(), kExtronItemFirstDest + 4, platform::kModOption, kExtronDevice, 1, 4, 1, 0},
    };
    for (const Case& c : cases) {
        ClearDraggedCueForTests();
        DialogPtr window = c.panel->dialog;
        ASSERT_NE(window, nullptr) << c.what;
        window->Select();
        Pump(20);
        const Rect r = window->Item(c.item)->rect;
        const Point press = G(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const Point away{press.v, static_cast<short>(press.h + r.Width() + 300)};
        double t = platform::ScriptNowMs() + 5;
        for (auto [kind, where] : {std::pair{platform::ScriptStep::kMove, press}, {platform::ScriptStep::kDown, press},
                                   {platform::ScriptStep::kMove, away}, {platform::ScriptStep::kUp, away}}) {
            platform::ScriptStep step;
            step.kind = kind;
            step.atMs = t += 40;
            step.where = where;
            step.modifiers = c.modifiers;
            platform::ScriptInput(step);
        }
        Pump();
        const THE_SEQ_CUE* cue = DraggedCue();
        ASSERT_NE(cue, nullptr) << c.what;
        EXPECT_EQ(cue->DeviceType, c.device) << c.what;
        EXPECT_EQ(cue->DeviceID, 0) << c.what;
        EXPECT_EQ(cue->Command, c.command) << c.what;
        EXPECT_EQ(cue->Data1, c.data1) << c.what;
        EXPECT_EQ(cue->Data2, c.data2) << c.what;
        EXPECT_EQ(cue->Data4, c.data4) << c.what;
    }
    // A plain drag off a switcher destination is no drag: its press pops the sources up.
    ClearDraggedCueForTests();
    DialogPtr switcher = ExtronWindowDef()->dialog;
    const Rect r = switcher->Item(kExtronItemFirstDest)->rect;
    const Point press = G(switcher, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    orvtest::ScriptPressDragRelease(press, Point{press.v, static_cast<short>(press.h + 600)}, 5);
    Pump();
    EXPECT_EQ(DraggedCue(), nullptr);
    EXPECT_EQ(GetWantedSource(0, 0), 0);
    ClearDraggedCueForTests();
}

// The command cells of cue lists: a click in the right part of a player's Goto Frame cell opens
// the clip options (the cue becomes a clip that searches), of a deck's Goto Frame cell the time
// editor; the left part stays the command menu.
TEST_F(AVPanels, CommandCellsOpenTheClipOptionsAndTheTimeEditor) {
    Start(kPanelSonySerial, kSonyPanelKind, 1, InitSonyDevice);
    Start(kPanelLV4300, kLV4300PanelKind, 1, InitLV4300Device);
    DialogPtr window = SonyWindowDef()->dialog;
    ASSERT_NE(window, nullptr);
    platform::SetCurrentPort(&window->GetPort());
    Rect cell = platform::MakeRect(10, 40, 400, 58);
    // A press at `dx` into the cell held until the editor reads it, let go there.
    auto press = [&](short dx) {
        const Point at = G(window, cell.left + dx, 49);
        orvtest::ScriptPressDragRelease(at, at, 5);
        while (!platform::MouseButtonIsDown()) {
        }
        platform::FlushEvents(1u << platform::kEvMouseDown);
    };

    THE_SEQ_CUE go{};
    go.DeviceType = kLV4300Device;
    go.Command = 4;
    go.lData5 = 1234;
    press(150);
    ClickTemplateItem(kLV4300ClipDialog, kClipPlayCheck, 300);
    ClickTemplateItem(kLV4300ClipDialog, kClipOK, 500);
    EXPECT_EQ(LV4300EditType(8, &go, &cell), 1);
    Pump();
    EXPECT_EQ(go.Command, 7);
    EXPECT_EQ(go.Data4, 4 | 1);
    EXPECT_EQ(go.lData5, 1234);
    EXPECT_EQ(LV4300CueLines(go), "FR1234SE\rPL\r");
    // Cancel leaves the clip as it was.
    press(150);
    ClickTemplateItem(kLV4300ClipDialog, kClipPlayCheck, 300);
    platform::ScriptKey(platform::ScriptNowMs() + 600, 27);
    EXPECT_EQ(LV4300EditType(8, &go, &cell), 0);
    Pump();
    EXPECT_EQ(go.Data4, 4 | 1);

    // The deck's Goto Frame: "000510" typed into the time editor, Return.
    THE_SEQ_CUE cueUp{};
    cueUp.DeviceType = kSonyDevice;
    cueUp.Command = 6;
    press(122);
    double t = platform::ScriptNowMs() + 300;
    for (char c : std::string("000510")) platform::ScriptKey(t += 40, static_cast<uint8_t>(c));
    platform::ScriptKey(t + 40, 13);
    EXPECT_EQ(SonySerialEditType(2, &cueUp, &cell), 1);
    Pump();
    EXPECT_EQ(cueUp.CueEnd.mins, 5);
    EXPECT_EQ(cueUp.CueEnd.secs, 10);
    EXPECT_EQ(cueUp.Command, 6);
}

// The router's row in the devices window: bytes arriving on its source light the source light of
// that row, and they leave on the destination (the same port here: they come back).
TEST_F(AVPanels, TheRouterRowLightsWithTheBytesItRoutes) {
    Start(kPanelRouter, kRouterPanelKind, 1, InitRouterDevice);
    SERIALDEVICE* source = GetRouterSource(0);
    Bind(source, GetRouterSourceInput(0));
    RouterSourceChosen(0);
    Bind(GetRouterDestination(0), nullptr);
    ASSERT_EQ(OpenBrixCommandsWindow(), 1);
    Pump();
    DialogPtr window = GetDevicesWindowDef()->dialog;
    const Rect rows = GetDevicesView()->rowsRect;
    const platform::DialogTemplate* t = platform::FindDialogTemplate(kRouterPanelDialog);
    const Rect light = t->items[kRouterItemSourceLight - 1].rect;
    auto lightPixel = [&] {
        UpdateDisplayedBrixCommands();
        return window->GetPort().PixelAt(rows.left + light.left + 3, rows.top + light.top + 3) & 0xFFFFFF;
    };
    EXPECT_EQ(lightPixel(), 0x1E3A1Eu) << "dark before any byte";
    const int far = orvtest::SocatPair::OpenFarEnd(port_.farPath());
    ASSERT_GE(far, 0);
    InitRealTimeProcess();
    ASSERT_EQ(::write(far, "route", 5), 5);
    EXPECT_TRUE(WaitFor([&] { return lightPixel() == 0x4CFF4Cu; }, 5)) << "lit by the routed bytes";
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 5, 3000), "route");
    ::close(far);
}

// A camera cue's value typed into a number dialog in its cell, held to the parameter's range: a
// number out of range keeps the dialog open, Escape leaves the cue as it was.
TEST_F(AVPanels, ACameraCuesValueIsTypedInANumberDialog) {
    const PanelKindRow* row = PanelKinds().Find(kPanelCamera);
    ASSERT_NE(row, nullptr);
    row->make();
    ASSERT_EQ(SetNumberControlPanelDevices(kCameraPanelKind, 1), 1);
    InitCameraDevice();
    ASSERT_EQ(GetNumCameras(), 1);
    SetCameraType(0, 21);
    THE_SEQ_CUE cue{};
    cue.DeviceType = kCameraDevice;
    cue.DeviceID = 0;
    cue.Command = 1;
    cue.Data1 = kCamZoom;
    cue.lData5 = 100;
    Rect cell = platform::MakeRect(100, 100, 260, 118);
    double t = platform::ScriptNowMs() + 60;
    for (char c : std::string("999999")) platform::ScriptKey(t += 40, static_cast<uint8_t>(c));
    platform::ScriptKey(t += 40, 13);  // out of range: the dialog stays open with it selected
    for (char c : std::string("500")) platform::ScriptKey(t += 40, static_cast<uint8_t>(c));
    platform::ScriptKey(t += 40, 13);
    EXPECT_EQ(CameraEditType(2, &cue, &cell), 1);
    EXPECT_EQ(cue.lData5, 500);
    platform::ScriptKey(platform::ScriptNowMs() + 100, 27);
    CameraEditType(2, &cue, &cell);
    EXPECT_EQ(cue.lData5, 500);
    ResetCameraPanelsForTests();
    ResetCamerasForTests();
}

}  // namespace
