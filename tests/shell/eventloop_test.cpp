// The event loop: the interface timer, event handlers, keyboard dispatch and undo.
#include "devices/framework/device_table.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/register.h"
#include "sequencer/tracklist.h"
#include "shell/keyboard.h"
#include "shell/window/Alerts.h"
#include "support/idle_pass_probe.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptClick;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

// The interface timer's work is the sequencer's, registered as the program does: its device idle
// work reaches this device's null process once per pass (gTicks), and its cue window work records
// the cues that input left for the main thread into the current cue list, which records.
constexpr short kIdleDevice = 40;
int gTicks = 0;
short CountTicks() {
    ++gTicks;
    return 0;
}
TRACK_DEF* gRecording = nullptr;
THE_SEQ_CUE InputCue() {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kIdleDevice;
    cue.Command = 1;
    return cue;
}
// The cues the cue window work has recorded.
int Recorded() {
    SeqLock lock(SequencerMutex());
    return static_cast<int>(GetLinkedListElementCount(gRecording->Cues));
}
// After each pass, one more cue from input waits for the next pass's cue window work.
void LeaveOneInputCue(short) {
    const THE_SEQ_CUE cue = InputCue();
    PutCueInProcessedCueBuffer(&cue);
}

class EventLoopTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        gTicks = 0;
        InitDeviceList();
        CONTROL_DEVICE idle{};
        idle.NullProcess = &CountTicks;
        idle.commandCount = 2;
        RegisterDevice(kIdleDevice, &idle, 0);
        RegisterSequencer();
        CreateCueManagementBuffers();
        ClearCueQueuesForTests();
        ClearTrackListForTests();
        gRecording = CreateTrack(0, "Recording");
        ASSERT_NE(gRecording, nullptr);
        SetCurrentCueListTrack(gRecording, nullptr);
        gRecording->PlayingState = kTrackRecording;
    }
    void TearDown() override {
        ClearTrackListForTests();
        ClearCueQueuesForTests();
        InitDeviceList();
        ResetAllSeams();
        KeyChecking(1);
        ClearUndo();
        ToolkitTest::TearDown();
    }
};

TEST_F(EventLoopTest, InterfaceTimerRunsTheIdlePassAt12Point5Hz) {
    const THE_SEQ_CUE first = InputCue();
    PutCueInProcessedCueBuffer(&first);  // waiting for the first pass
    orvtest::SetIdlePassProbe(&LeaveOneInputCue);
    uint64_t before = IdlePassCount();
    EventLoop(2.0);
    orvtest::SetIdlePassProbe(nullptr);
    EXPECT_EQ(IdlePassCount() - before, 25u);
    EXPECT_EQ(gTicks, 25);
    EXPECT_EQ(Recorded(), 25);  // the cue window work ran on every pass
    EXPECT_EQ(running, 1);
}

// A key opens an information alert (no filter of the program's); the timer keeps running.
uint8_t OpenAlert(EventRecord* e) {
    if ((e->message & 0xFF) == 'a') VaAlert(0, "busy");
    return 0;
}

int gPassesUnderAlert = 0;
void CountUnderAlert(short) {
    platform::Window* front = platform::FrontToolboxWindow();
    if (front && front->templateId == 140) ++gPassesUnderAlert;
}

TEST_F(EventLoopTest, TimerKeepsRunningWhileAModalDialogIsOpen) {
    WINDOWDEF wd;
    wd.dialogID = 1000;
    wd.flags = kWDFromTemplate | kWDVisibleByDefault;
    WDOpenWindow(&wd);
    // A stand-in for a preset key hook of the libraries above the shell.
    SeamFiller(Subsystem::Test)(KeyHooks().QuorlaPresetButton, &OpenAlert);
    ScriptKey(100, 'a');
    ScriptKey(2100, 13);  // the alert is up from 0.1 s to 2.1 s
    gPassesUnderAlert = 0;
    orvtest::SetIdlePassProbe(CountUnderAlert);
    EventLoop(2.3);
    orvtest::SetIdlePassProbe(nullptr);
    EXPECT_GE(gPassesUnderAlert, 24);
    EXPECT_LE(gPassesUnderAlert, 26);
    EXPECT_GE(gTicks, 28);
    EXPECT_LE(gTicks, 29);
    WDDisposeWindow(&wd);
}

std::vector<std::string> gKeyCalls;
uint8_t PixelHook(EventRecord* e) {
    gKeyCalls.push_back("pixel");
    return (e->message & 0xFF) == 'p';
}
uint8_t PresetHook(EventRecord*) {
    gKeyCalls.push_back("preset");
    return 1;
}
short FocusKey(short m, WDLISTITEM*, const FocusArgs& a) {
    if (m == 5)
        gKeyCalls.push_back(std::string("pane:") + char(a.event->message & 0xFF) +
                            (a.event->what == autoKey ? "+" : (a.event->what == keyUp ? "^" : "")));
    return 0;
}

TEST_F(EventLoopTest, KeysReachHooksAndTheFocusedPane) {
    MPANE_METHODS saved = PaneMethods[7];
    PaneMethods[7].EventFocus = FocusKey;
    WDLISTITEM panes[1] = {{1, 7, 0, nullptr}};
    WINDOWDEF wd;
    wd.dialogID = 1000;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
    wd.panes = panes;
    wd.paneCount = 1;
    WDOpenWindow(&wd);
    EventFocus(1, FocusArgs{wd.dialog, &panes[0]});
    // The shell's own order of dispatch, seen with stand-ins: the first key hook (the preset
    // list's in the program), then the second, then the focused pane. The program's own hook,
    // which runs presets and records nothing, is covered through the program's wiring
    // (tests/app/wiring_test.cpp, ControlAndAPresetKeyRunThatPresetThroughTheKeyboard).
    SeamFiller fill(Subsystem::Test);
    fill(KeyHooks().dotmuraPresetButtonOveride, &PixelHook);
    fill(KeyHooks().QuorlaPresetButton, &PresetHook);
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> calls;
    } cases[] = {
        // Key-up events are dispatched as well.
        {"both hooks", [] { ScriptKey(ScriptNowMs() + 10, 'k'); },
         {"pixel", "preset", "pane:k", "pixel", "preset", "pane:k^"}},
        {"pixel hook takes it", [] { ScriptKey(ScriptNowMs() + 10, 'p'); }, {"pixel", "pane:p", "pixel", "pane:p^"}},
        {"repeats skip the hooks", [] { ScriptKey(ScriptNowMs() + 10, 'r', 0, 560); },
         {"pixel", "preset", "pane:r", "pane:r+", "pixel", "preset", "pane:r^"}},
        {"key handling off", [] {
             KeyChecking(0);
             ScriptKey(ScriptNowMs() + 10, 'k');
         }, {}},
    };
    for (const auto& c : cases) {
        KeyChecking(1);
        gKeyCalls.clear();
        c.setup();
        Pump();
        EXPECT_EQ(gKeyCalls, c.calls) << c.name;
    }
    KeyChecking(1);
    // A plain dialog in front keeps keys away from this dispatch.
    platform::Window* plain = platform::NewDialogFromTemplate(1001, true);
    plain->Show();
    EXPECT_EQ(KeyChecking(2), 0);
    gKeyCalls.clear();
    ScriptKey(ScriptNowMs() + 10, 'k');
    Pump();
    EXPECT_TRUE(gKeyCalls.empty());
    platform::DisposeToolboxWindow(plain);
    PaneMethods[7] = saved;
    WDDisposeWindow(&wd);
}

uint8_t gMenuCommand = 0;
long gLastCommand = 0;
uint8_t HandleMenu(long cmd) {
    gLastCommand = cmd;
    return gMenuCommand;
}

TEST_F(EventLoopTest, CommandKeysGoToMenusAndCommandQQuits) {
    platform::InsertMenuIntoBar(platform::Menu{129, "Edit", true, {{"Undo", 'Z'}, {"Copy", 'C'}}});
    // A stand-in for the application's menus, which the program does not have yet.
    SeamFiller(Subsystem::Test)(ApplicationMenus().mainApplicationMenuHandle, &HandleMenu);
    ScriptKey(100, 'c', cmdKey);
    ScriptKey(200, 'q', cmdKey);
    double start = ScriptNowMs();
    EventLoop(5.0);
    EXPECT_EQ(gLastCommand, 129L * 65536 + 2);
    EXPECT_LT(ScriptNowMs() - start, 1000);  // the loop ended at Command-Q
    ApplicationMenus().Reset();
    platform::ClearMenuBar();
}

TEST_F(EventLoopTest, CheckAbortTakesOnlyKeys) {
    EXPECT_EQ(CheckAbort(0), 0);
    EventRecord click;
    click.what = mouseDown;
    platform::PostToolboxEvent(click);
    EventRecord esc;
    esc.what = keyDown;
    esc.message = 27;
    platform::PostToolboxEvent(esc);
    EXPECT_EQ(CheckAbort(0), 1);
    EventRecord cmdDot = esc;
    cmdDot.message = '.';
    cmdDot.modifiers = cmdKey;
    platform::PostToolboxEvent(cmdDot);
    EXPECT_EQ(CheckAbort(0), 1);
    EventRecord left;
    EXPECT_TRUE(platform::TakePendingEvent(1u << mouseDown, left));  // the click is still there
}

int gUndone = 0;
void UndoIt() {
    gUndone += IsUndo();
}

TEST_F(EventLoopTest, OneUndoIsKept) {
    UNDO u{"Move Cue"};
    EXPECT_EQ(UndoAvailable(), nullptr);
    SetUndo(&u, UndoIt);
    EXPECT_STREQ(UndoAvailable(), "Move Cue");
    Undo();
    Undo();
    EXPECT_EQ(gUndone, 2);  // the undo stays current; IsUndo was 1 while it ran
    EXPECT_EQ(IsUndo(), 0);
    UNDO other{"Delete"};
    SetUndo(&other, UndoIt);
    EXPECT_STREQ(UndoAvailable(), "Delete");
    ClearUndo();
    EXPECT_EQ(UndoAvailable(), nullptr);
    Undo();
    EXPECT_EQ(gUndone, 2);
}

std::vector<short> gMsgs;
short Msgs(short m, WINDOWDEF*, const WDMessageArg&) {
    gMsgs.push_back(m);
    return m == 2;
}

TEST_F(EventLoopTest, WindowFrameClicks) {
    WINDOWDEF wd;
    wd.dialogID = 1000;
    wd.flags = kWDFromTemplate | kWDVisibleByDefault;
    wd.messages = Msgs;
    WDOpenWindow(&wd);
    Pump();
    gMsgs.clear();
    // A click in a background application first brings it to the front.
    inBackground = 1;
    ScriptClick(ScriptNowMs() + 10, G(wd.dialog, 5, 65));
    Pump();
    EXPECT_EQ(inBackground, 0);
    EXPECT_EQ(gMsgs, (std::vector<short>{9, 9}));
    // Dragging the title bar moves the window and tells it.
    gMsgs.clear();
    Point start = G(wd.dialog, 50, -10);
    platform::ScriptDrag(ScriptNowMs() + 10, {start, Point{static_cast<short>(start.v + 40), static_cast<short>(start.h + 30)}}, 40);
    Pump();
    EXPECT_EQ(wd.dialog->GlobalBounds().left, 130);
    EXPECT_EQ(wd.dialog->GlobalBounds().top, 140);
    EXPECT_EQ(gMsgs, (std::vector<short>{8}));
    // A zoom released outside the box changes nothing.
    Rect before = wd.dialog->GlobalBounds();
    Point zoom = G(wd.dialog, 290, -10);
    platform::ScriptDrag(ScriptNowMs() + 10, {zoom, Point{400, 700}}, 40);
    Pump();
    EXPECT_EQ(wd.dialog->GlobalBounds(), before);
    // A grow that ends where it started leaves the panes alone; a real one resizes.
    Point grow = G(wd.dialog, 295, 195);
    gMsgs.clear();
    platform::ScriptDrag(ScriptNowMs() + 10, {grow, grow}, 40);
    Pump();
    EXPECT_TRUE(gMsgs.empty());
    platform::ScriptDrag(ScriptNowMs() + 10, {grow, Point{static_cast<short>(grow.v + 50), static_cast<short>(grow.h + 20)}}, 40);
    Pump();
    EXPECT_EQ(wd.dialog->GlobalBounds().Width(), 320);
    EXPECT_EQ(wd.dialog->GlobalBounds().Height(), 250);
    EXPECT_EQ(gMsgs, (std::vector<short>{11, 10}));  // resized, then drawn
    // The close box closes it.
    gMsgs.clear();
    ScriptClick(ScriptNowMs() + 10, G(wd.dialog, 8, -10));
    Pump();
    EXPECT_EQ(gMsgs, (std::vector<short>{2}));
    EXPECT_FALSE(wd.flags & kWDOpen);
}

// The application going to the background and coming back (another application took the focus)
// reaches the foreground state in the main loop and in any other event wait (a tracking loop),
// and the wait time of the classic next-event call follows it.
std::vector<short> gForeground;
void RecordForeground(short) { gForeground.push_back(GetIsForeGroudApp()); }

TEST_F(EventLoopTest, ActivationEventsSetTheForegroundState) {
    const double t0 = ScriptNowMs();
    std::string script = std::to_string(int(t0 + 100)) + " suspend\n" + std::to_string(int(t0 + 300)) + " resume\n";
    ASSERT_EQ(platform::LoadInputScript(script), 2);
    gForeground.clear();
    orvtest::SetIdlePassProbe(&RecordForeground);
    EventLoop(0.45);
    orvtest::SetIdlePassProbe(nullptr);
    // Passes at 60, 140, 220, 300, 380... ms.
    ASSERT_GE(gForeground.size(), 5u);
    EXPECT_EQ(gForeground[0], 1);
    EXPECT_EQ(gForeground[1], 0);
    EXPECT_EQ(gForeground[2], 0);
    EXPECT_EQ(gForeground.back(), 1);

    // A tracking loop's own wait: the event is handed on, and the state has already changed.
    ASSERT_EQ(platform::LoadInputScript(std::to_string(int(ScriptNowMs() + 20)) + " suspend\n"), 1);
    EventRecord e{};
    for (int i = 0; i < 10 && e.what != platform::kEvSuspend; ++i) GetEvent(&e);
    EXPECT_EQ(e.what, platform::kEvSuspend);
    EXPECT_EQ(GetIsForeGroudApp(), 0);
    // In the background the next-event call waits 10 ticks, not for ever.
    const double before = ScriptNowMs();
    GetEvent(&e);
    EXPECT_EQ(e.what, nullEvent);
    EXPECT_NEAR(ScriptNowMs() - before, 10 * 1000.0 / 60.0, 20.0);
    ASSERT_EQ(platform::LoadInputScript(std::to_string(int(ScriptNowMs() + 20)) + " resume\n"), 1);
    for (int i = 0; i < 10 && e.what != platform::kEvResume; ++i) GetEvent(&e);
    EXPECT_EQ(GetIsForeGroudApp(), 1);
}

}  // namespace
