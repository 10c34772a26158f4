// The event loop: the interface timer, event handlers, keyboard dispatch and undo.
#include <cmath>
#include <set>

#include "app/wiring.h"
#include "devices/framework/device_table.h"
#include "library/presets.h"
#include "sequencer/key_patches.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/register.h"
#include "sequencer/tracklist.h"
#include "shell/keyboard.h"
#include "shell/menus.h"
#include "shell/window/Alerts.h"
#include "support/idle_pass_probe.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptClick;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

// The program's own wiring: the interface timer's work is the sequencer's; its device idle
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
        ASSERT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));  // the fixture runs the toolkit
        RegisterDevice(kIdleDevice, &idle, 0);
        CreateCueManagementBuffers();
        ResetPresetStore();
        ClearKeyPatchesForTests();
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
        ClearKeyPatchesForTests();
        ResetPresetStore();
        InitDeviceList();
        UnwireProgram();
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

// Keypad Clear opens the go-to-cue dialog (a modal dialog of the cue lists); the interface timer
// keeps running under it. The dialog's own filter runs the idle pass on its null events as well,
// so the timer's passes are told by their times: the timer ticks at 60 ms and every 80 ms after.
constexpr short kGotoCueDialog = 162;
std::set<long> gTimerTimesUnderDialog;
int gPassesUnderDialog = 0;
void CountUnderDialog(short) {
    platform::Window* front = platform::FrontToolboxWindow();
    if (front == nullptr || front->templateId != kGotoCueDialog) return;
    ++gPassesUnderDialog;
    const long ms = std::lround(ScriptNowMs());
    if (std::fabs(ScriptNowMs() - static_cast<double>(ms)) < 0.01 && (ms - 60) % 80 == 0) gTimerTimesUnderDialog.insert(ms);
}

TEST_F(EventLoopTest, TimerKeepsRunningWhileAModalDialogIsOpen) {
    WINDOWDEF wd;
    wd.dialogID = 1000;
    wd.flags = kWDFromTemplate | kWDVisibleByDefault;
    WDOpenWindow(&wd);
    platform::ScriptStep clear;
    clear.kind = platform::ScriptStep::kKeyDown;
    clear.atMs = 100;
    clear.ch = platform::kChEscape;
    clear.keyCode = 71;  // keypad Clear
    platform::ScriptInput(clear);
    clear.kind = platform::ScriptStep::kKeyUp;
    clear.atMs = 120;
    platform::ScriptInput(clear);
    ScriptKey(2100, 13);  // the dialog is up from 0.1 s to 2.1 s
    gPassesUnderDialog = 0;
    gTimerTimesUnderDialog.clear();
    const uint64_t before = IdlePassCount();
    orvtest::SetIdlePassProbe(CountUnderDialog);
    EventLoop(2.3);
    orvtest::SetIdlePassProbe(nullptr);
    EXPECT_GE(gTimerTimesUnderDialog.size(), 24u);
    EXPECT_LE(gTimerTimesUnderDialog.size(), 26u);
    EXPECT_GE(gPassesUnderDialog, static_cast<int>(gTimerTimesUnderDialog.size()));
    // Every pass, the dialog's included, reaches the devices' idle work once.
    EXPECT_EQ(static_cast<uint64_t>(gTicks), IdlePassCount() - before);
    EXPECT_GE(gTicks, 28);
    platform::Window* front = platform::FrontToolboxWindow();
    EXPECT_TRUE(front == nullptr || front->templateId != kGotoCueDialog) << "Return closed it";
    WDDisposeWindow(&wd);
}

// What the focused pane saw of each key, and what the program's two key hooks had done by then:
// the preset keys' hook (control and a key of the key patch rows: a preset request) and the key
// patches' hook (a key of those rows held down).
std::vector<std::string> gKeyCalls;
short FocusKey(short m, WDLISTITEM*, const FocusArgs& a) {
    if (m == 5)
        gKeyCalls.push_back(std::string("pane:") + char(a.event->message & 0xFF) +
                            (a.event->what == autoKey ? "+" : (a.event->what == keyUp ? "^" : "")) +
                            " held " + std::to_string(GetKeyState().keysDown) + " presets " +
                            std::to_string(GetPresetQueueCount()));
    return 0;
}

// What the pane sees of a held key: its press, `repeats` repeats and its release.
std::vector<std::string> Held(const char* press, const char* repeat, int repeats, const char* release) {
    std::vector<std::string> calls{press};
    calls.insert(calls.end(), static_cast<size_t>(repeats), repeat);
    calls.emplace_back(release);
    return calls;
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
    // The shell's order of dispatch with the program's hooks: the preset keys' hook first (a
    // key it takes goes no further), then the key patches' hook, then the focused pane; key-ups
    // go through the hooks as well, held-key repeats only to the pane.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> calls;
    } cases[] = {
        {"both hooks: the key patches' hook holds the key before the pane sees it, and lets go",
         [] { ScriptKey(ScriptNowMs() + 10, 'k'); },
         {"pane:k held 1 presets 0", "pane:k^ held 0 presets 0"}},
        {"the preset keys' hook takes control 3: one request, the key is not held",
         [] { ScriptKey(ScriptNowMs() + 10, '3', platform::kModControl); },
         {"pane:3 held 0 presets 1", "pane:3^ held 0 presets 1"}},
        // Held for 1.46 s: the first repeat at 0.5 s and one every 0.1 s, ten in all.
        {"repeats skip the hooks", [] { ScriptKey(ScriptNowMs() + 10, '3', platform::kModControl, 1460); },
         Held("pane:3 held 0 presets 1", "pane:3+ held 0 presets 1", 10, "pane:3^ held 0 presets 1")},
        {"repeats of a held key", [] { ScriptKey(ScriptNowMs() + 10, 'r', 0, 1460); },
         Held("pane:r held 1 presets 0", "pane:r+ held 1 presets 0", 10, "pane:r^ held 0 presets 0")},
        {"key handling off", [] {
             KeyChecking(0);
             ScriptKey(ScriptNowMs() + 10, 'k');
         }, {}},
    };
    for (const auto& c : cases) {
        KeyChecking(1);
        ResetPresetStore();
        gKeyCalls.clear();
        c.setup();
        Pump();
        EXPECT_EQ(gKeyCalls, c.calls) << c.name;
        EXPECT_EQ(GetKeyState().keysDown, 0) << c.name;
    }
    KeyChecking(1);
    // A plain dialog in front keeps keys away from this dispatch.
    platform::Window* plain = platform::NewDialogFromTemplate(1001, true);
    plain->Show();
    EXPECT_EQ(KeyChecking(2), 0);
    ResetPresetStore();
    gKeyCalls.clear();
    ScriptKey(ScriptNowMs() + 10, '3', platform::kModControl);
    Pump();
    EXPECT_TRUE(gKeyCalls.empty());
    EXPECT_EQ(GetPresetQueueCount(), 0);
    platform::DisposeToolboxWindow(plain);
    PaneMethods[7] = saved;
    WDDisposeWindow(&wd);
}

int gUndone = 0;
void UndoIt() {
    gUndone += IsUndo();
}

TEST_F(EventLoopTest, CommandKeysGoToMenusAndCommandQQuits) {
    // The Edit menu as the program's menu handler knows it: its first item undoes.
    platform::InsertMenuIntoBar(platform::Menu{kEditMenuID, "Edit", true, {{"Undo", 'Z'}, {"Copy", 'C'}}});
    UNDO u{"Move Cue"};
    SetUndo(&u, UndoIt);
    gUndone = 0;
    ScriptKey(100, 'c', cmdKey);  // item 2: nothing to undo
    ScriptKey(150, 'z', cmdKey);  // item 1: the undo
    ScriptKey(200, 'q', cmdKey);
    double start = ScriptNowMs();
    EventLoop(5.0);
    EXPECT_EQ(gUndone, 1);
    EXPECT_LT(ScriptNowMs() - start, 1000);  // the loop ended at Command-Q
    ClearUndo();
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

TEST_F(EventLoopTest, OneUndoIsKept) {
    gUndone = 0;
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
