// Input queues between threads, recording into the current list, insert modes, note-off lists.
#include <atomic>
#include <thread>

#include "app/wiring.h"
#include "devices/framework/settings.h"
#include "seq_fixture.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/timeline.h"
#include "shell/window/GridList.h"
#include "support/toolkit_fixture.h"

namespace seqtest {
namespace {

class QueuesTest : public SequencerTest {};

// Four producers race one consumer for 8000 cues. Data1 carries a producer's running number and
// Command the producer, so the fired cues alone show whether one was lost, doubled or overtaken by
// a later one from the same thread.
TEST_F(QueuesTest, CuesFromManyThreadsAllFireOnTheTickWithoutLossOrRace) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<int> refusedTotal{0};
    std::atomic<bool> producing{true};
    std::thread tick([&] {
        while (producing.load())
            ReadMidiInputConvertToCues();
        ReadMidiInputConvertToCues();
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([t, &refusedTotal] {
            for (int i = 0; i < kPerThread; ++i) {
                THE_SEQ_CUE cue = MakeCue(0, static_cast<short>(i));
                cue.Command = static_cast<short>(t);
                // A full ring refuses: the producer tries again, as a panel would on the next press.
                while (PutCueInControlPanelOutputBuffer(&cue) == 0) {
                    refusedTotal.fetch_add(1);
                    std::this_thread::yield();
                }
            }
        });
    }
    for (std::thread& p : producers)
        p.join();
    // Cleared only after the producers have ended. The consumer then leaves its loop and drains
    // once more, which picks up cues queued after its last pass; clearing it earlier could leave
    // cues in the ring.
    producing.store(false);
    tick.join();
    const std::vector<Fired> fired = TheRecorder().Take();
    ASSERT_EQ(fired.size(), static_cast<size_t>(kThreads * kPerThread));
    // Each producer's cues arrive in the order it queued them.
    std::vector<int> next(kThreads, 0);
    // Order is promised per producer only, as cues of different threads may mix freely. Each
    // counter holds the number expected next from its thread, so a gap, a repeat or a swap stops
    // the test at the first wrong cue.
    for (const Fired& f : fired) {
        ASSERT_EQ(f.data1, next[static_cast<size_t>(f.command)]) << "producer " << f.command;
        ++next[static_cast<size_t>(f.command)];
    }
    // Each failed try counts as one refusal, even when the same cue is accepted later. The
    // comparison is with the total and not with a difference, so the queue's counter has to be
    // zero when the test starts.
    EXPECT_EQ(CueQueueRefusals(), static_cast<uint64_t>(refusedTotal.load()));
}

TEST_F(QueuesTest, AFullRingRefusesTheNewestCueAndCountsIt) {
    int accepted = 0;
    for (short i = 0; i < kCueQueueCapacity + 10; ++i) {
        THE_SEQ_CUE cue = MakeCue(0, i);
        accepted += PutCueInControlPanelOutputBuffer(&cue);
    }
    // The ring holds one cue less than its capacity. Of capacity + 10 cues, capacity - 1 are taken
    // and 11 refused; as numbering starts at 0, the last one kept is capacity - 2.
    EXPECT_EQ(accepted, kCueQueueCapacity - 1);
    EXPECT_EQ(CueQueueRefusals(), 11u);
    Tick();
    const std::vector<short> ids = TheRecorder().Data1();
    ASSERT_EQ(ids.size(), static_cast<size_t>(kCueQueueCapacity - 1));
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), kCueQueueCapacity - 2) << "the oldest cues are kept";
}

// A press does two separate things: it queues the cue for the next tick, and it puts a copy into
// the current list if that list is recording. The first half shows the queue alone, the second the
// recording.
TEST_F(QueuesTest, PanelPressFiresOnTheNextTickAndIsRecordedOnlyWhileRecording) {
    TRACK_DEF* list = NewList();
    SetCurrentCueListTrack(list, nullptr);
    THE_SEQ_CUE cue = MakeCue(0, 7);
    ControlPanelButtonPress(&cue);
    EXPECT_TRUE(TheRecorder().Take().empty());
    Tick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{7}));
    EXPECT_EQ(GetLinkedListElementCount(list->Cues), 0);

    PlayBarButtonPress(4);  // record
    Tick(40);               // the list's time runs: 1 s
    cue.Data1 = 8;
    ControlPanelButtonPress(&cue);
    // No tick has run since the press, so the recording is done by the press itself. The copy
    // takes the list's time, 40 * 3 = 120 ticks, and not the 0 the cue came with.
    ASSERT_EQ(GetLinkedListElementCount(list->Cues), 1);
    const THE_SEQ_CUE* recorded = NodeCue(GetFirstNode(list->Cues));
    EXPECT_EQ(recorded->Data1, 8);
    EXPECT_EQ(CompareFrames(&recorded->CueStart, &list->CurrentTime), 0);
    EXPECT_EQ(TimeToTicks(recorded->CueStart), 120);
}

// The time is taken when the key is queued and not when the queue is read. The key goes in at 10 *
// 3 = 30 ticks and is handled at 60; the recorded cue must say 30, or a slow main thread would
// shift what was played.
TEST_F(QueuesTest, KeyPatchIsRecordedAtTheTimeItWasPressed) {
    TRACK_DEF* list = NewList();
    SetCurrentCueListTrack(list, nullptr);
    PlayBarButtonPress(4);
    Tick(10);
    THE_SEQ_CUE key = MakeCue(0, 3);
    PutKeyInKeyboardInputBuffer(&key);
    Tick(10);  // the main thread drains later
    DoMidiInputProcessing();
    ASSERT_EQ(GetLinkedListElementCount(list->Cues), 1);
    EXPECT_EQ(TimeToTicks(NodeCue(GetFirstNode(list->Cues))->CueStart), 30);
}

// The inserted copy takes its time from the cue it is placed beside, never from itself. Next to
// cue 2 that is 240, at the head 120 and after the last cue 360. In a relative list, where times
// are delays, it gets 0 and so follows the last cue directly.
TEST_F(QueuesTest, InsertModesPlaceTheCopyAndItsTime) {
    struct Case {
        const char* what;
        int16_t mode;
        int16_t source;
        int selected;  // index of the selected cue, -1 none
        bool relative;
        std::vector<short> order;  // Data1 of the list after the insert
        long newTicks;             // CueStart of the inserted cue (id 9), -1 when not inserted
    };
    const Case cases[] = {
        {"after the selection", 1, kSourcePanel, 1, false, {1, 2, 9, 3}, 240},
        {"before the first selected cue: at the head", 2, kSourcePanel, 0, false, {9, 1, 2, 3}, 120},
        {"no selection, not dropped: nothing", 1, kSourcePanel, -1, false, {1, 2, 3}, -1},
        {"no selection, dropped: appended", 1, kSourceDrop, -1, false, {1, 2, 3, 9}, 360},
        {"after the last cue", 3, kSourcePanel, -1, false, {1, 2, 3, 9}, 360},
        {"relative, after the last cue: zero delay", 3, kSourcePanel, -1, true, {1, 2, 3, 9}, 0},
        {"unknown mode", 7, kSourcePanel, 0, false, {1, 2, 3}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTrackListForTests();
        TRACK_DEF* list = NewList();
        // The list is made relative while it is still empty, so the times added below are taken as
        // delays as they stand and are not converted.
        if (c.relative)
            SetTrackRelativeMode(list, true);
        for (short i = 1; i <= 3; ++i) {
            THE_SEQ_CUE cue = MakeCue(i * 120L, i);
            if (i - 1 == c.selected)
                cue.Flags = kCueSelected;
            AddCue(list, cue);
        }
        // At 5000 the cue lies far behind the others, so keeping its own time, or sorting by it,
        // would show in both the order and newTicks.
        THE_SEQ_CUE incoming = MakeCue(5000, 9);
        InsertCueIntoCueList(c.mode, c.source, list, &incoming);
        std::vector<short> order;
        long newTicks = -1;
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) {
            order.push_back(NodeCue(n)->Data1);
            if (NodeCue(n)->Data1 == 9)
                newTicks = static_cast<long>(TimeToTicks(NodeCue(n)->CueStart));
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(newTicks, c.newTicks);
    }
}

// In a relative list the new cue's delay is the time since the last cue fired. Cue 1 fires on tick
// 1 and 20 more ticks make 60, which becomes the delay of cue 9. Cue 2, with its delay of 12000,
// is still waiting, so the new cue goes in before it.
TEST_F(QueuesTest, RecordingIntoARelativeListInsertsBeforeTheNextCueWithTheElapsedDelay) {
    TRACK_DEF* list = NewList();
    SetTrackRelativeMode(list, true);
    AddCue(list, MakeCue(0, 1));
    AddCue(list, MakeCue(100 * 120, 2));
    SetCurrentCueListTrack(list, nullptr);
    StartSequence(list);
    list->PlayingState = kTrackRecording;
    Tick(21);  // first cue fires on tick 1, then 20 ticks of delay (60/120 s)
    THE_SEQ_CUE cue = MakeCue(0, 9);
    InsertCueIntoCueList(100, kSourceInput, list, &cue);
    std::vector<short> order;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        order.push_back(NodeCue(n)->Data1);
    EXPECT_EQ(order, (std::vector<short>{1, 9, 2}));
    EXPECT_EQ(TimeToTicks(NodeCue(GetNextNode(GetFirstNode(list->Cues)))->CueStart), 60);
    // The list's time starts again at 0, because delays now count from the cue just recorded;
    // otherwise the next recorded cue would include these 60 ticks a second time.
    EXPECT_EQ(TimeToTicks(list->CurrentTime), 0);
}

TEST_F(QueuesTest, InsertModeMenuAndGroupTimeUndo) {
    SetTrackInsertMode(3);
    EXPECT_EQ(SetTrackInsertMode(3), 0) << "the same item again";
    EXPECT_EQ(SetTrackInsertMode(1), 0) << "item 1 stores mode 0";
    EXPECT_EQ(GetTrackInsertMode(), 0);

    TRACK_DEF* list = NewList();
    SetCurrentCueListTrack(list, nullptr);
    THE_SEQ_CUE cue = MakeCue(120, 1);
    cue.Flags = kCueSelected;
    AddCue(list, cue);
    // Operation 2 saves the selected cues' times and operation 8 exchanges them with the list's.
    // After the edit to 600 the first exchange brings back 120 and keeps 600 in the copy; the next
    // two give 600 and then 120 again, so undo also serves as redo.
    MainCueListUndo(2);  // take the undo copy
    NodeCue(GetFirstNode(list->Cues))->CueStart = Secs(5);
    MainCueListUndo(8);
    EXPECT_EQ(TimeToTicks(NodeCue(GetFirstNode(list->Cues))->CueStart), 120);
    MainCueListUndo(8);
    MainCueListUndo(8);
    EXPECT_EQ(TimeToTicks(NodeCue(GetFirstNode(list->Cues))->CueStart), 120) << "the exchange is its own inverse";
}

// ---------------------------------------------------------------------------------------------
// Note-offs and held notes

std::mutex gNotesLock;
std::vector<std::vector<unsigned char>> gNotes;
// Stands in for the MIDI output: each call adds one complete message to gNotes. The bytes are
// copied, so a stored message does not depend on the caller's buffer, and the lock keeps writers
// on different threads from changing the vector together.
void RecordNote(const unsigned char* bytes, int16_t count, void*) {
    std::lock_guard<std::mutex> g(gNotesLock);
    gNotes.emplace_back(bytes, bytes + count);
}

// Catches the note-offs the sequencer sends. The messages and the installed writer are global, so
// SetUp empties the first and TearDown takes out the second; otherwise one test's notes would turn
// up in the next.
class NoteOffTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        gNotes.clear();
        SetMidiOffWriter(RecordNote);
    }
    void TearDown() override {
        SetMidiOffWriter(nullptr);
        SequencerTest::TearDown();
    }
    // Gives the second byte of each message, the note number, in the order sent.
    static std::vector<int> Notes() {
        std::vector<int> out;
        for (const auto& n : gNotes)
            out.push_back(n[1]);
        return out;
    }
};

// A note-off leaves on the first tick whose clock is past its time; being equal is not enough. The
// one for 6 waits while the clock reads 6 and goes out at 9; those for 9 go out at 12, in the
// order they were put in.
TEST_F(NoteOffTest, NoteOffsGoOutAfterTheirTimeInScheduledOrder) {
    // The absolute clock reads 3, 6, 9 ... after each tick.
    PutInpNoteOffBuffer(60, 0, 0, 1, nullptr, &(const ENCODED_SMPTE_FRAME&)TicksToTime(6));
    const ENCODED_SMPTE_FRAME t9 = TicksToTime(9);
    PutInpNoteOffBuffer(61, 1, 0, 1, nullptr, &t9);
    PutInpNoteOffBuffer(62, 1, 0, 1, nullptr, &t9);
    PutInpNoteOffBuffer(63, 1, 0, 0, nullptr, &t9);  // flag bit 0 clear: leaves silently
    Tick(2);  // now 6: the one due at 6 waits for the next tick
    EXPECT_TRUE(gNotes.empty());
    Tick();
    EXPECT_EQ(Notes(), (std::vector<int>{60}));
    Tick();
    EXPECT_EQ(Notes(), (std::vector<int>{60, 61, 62}));
    // The first byte is the MIDI note-off status 0x80 with channel 1 in its low four bits,
    // followed by note 61 and velocity 0.
    EXPECT_EQ(gNotes[1], (std::vector<unsigned char>{0x81, 61, 0}));
    // An empty list shows that note 63 is gone too, although with its flag clear it never reached
    // the writer.
    EXPECT_FALSE(PeekFirstActiveSNode(&NoteOffBuffer, nullptr));
}

// When no entry is free, the note-off is sent early instead of being dropped, as a lost one would
// leave the note sounding. Stopping everything then sends all waiting entries whatever their time,
// so the count is the whole pool plus the one sent at once.
TEST_F(NoteOffTest, AFullPoolSendsTheNoteOffAtOnceAndStopAllReleasesEveryNote) {
    const ENCODED_SMPTE_FRAME later = Secs(100);
    for (int i = 0; i < kNoteOffCapacity; ++i)
        PutInpNoteOffBuffer(static_cast<int16_t>(i % 128), 0, 0, 1, nullptr, &later);
    EXPECT_TRUE(gNotes.empty());
    // The counter is read first and compared as a difference, so overflows from earlier tests do
    // not matter.
    const uint64_t overflows = NoteOffPoolOverflows();
    PutInpNoteOffBuffer(100, 0, 0, 1, nullptr, &later);
    EXPECT_EQ(Notes(), (std::vector<int>{100}));
    EXPECT_EQ(NoteOffPoolOverflows(), overflows + 1);
    StopAllSequences();
    EXPECT_EQ(gNotes.size(), static_cast<size_t>(kNoteOffCapacity + 1));
}

// Two notes with the same channel and number are held, and the note-off pairs with the one added
// first: velocity 100, start 120 and length 300 - 120 = 180. A note-off on another channel finds
// no match and returns 0.
TEST_F(NoteOffTest, HeldNotesGiveTheLengthOfTheOldestMatch) {
    auto note = [](int channel, int number, int velocity, int ticks) {
        MIDICOMMAND m{};
        m.channel = static_cast<uint8_t>(channel);
        m.data1 = static_cast<int16_t>(number);
        m.data2 = static_cast<int16_t>(velocity);
        m.recordTime = TicksToTime(ticks);
        return m;
    };
    MIDICOMMAND first = note(0, 60, 100, 120);
    MIDICOMMAND second = note(0, 60, 50, 240);
    ASSERT_NE(AddToNoteOnList(&first), nullptr);
    ASSERT_NE(AddToNoteOnList(&second), nullptr);
    int16_t velocity = 0;
    ENCODED_SMPTE_FRAME start{}, length{};
    MIDICOMMAND off = note(0, 60, 0, 300);
    ASSERT_EQ(SetNoteLengthFromNoteOnList(&off, &velocity, &start, &length), 1);
    EXPECT_EQ(velocity, 100);
    EXPECT_EQ(TimeToTicks(start), 120);
    EXPECT_EQ(TimeToTicks(length), 180);
    MIDICOMMAND other = note(1, 60, 0, 300);
    EXPECT_EQ(SetNoteLengthFromNoteOnList(&other, &velocity, &start, &length), 0);
    // Counting from 1 fills the list exactly: the second note is still held, and the match above
    // freed the place of the first. If a matched note stayed in the list, the last of these
    // additions would already fail.
    for (int i = 1; i < kHeldNoteCapacity; ++i)
        ASSERT_NE(AddToNoteOnList(&first), nullptr);
    EXPECT_EQ(AddToNoteOnList(&first), nullptr) << "30 notes held: the next is not held";
}

// An off command takes two ticks to come out: the first tick past its time moves it to the cue
// queue, the next one fires it. Due at 6, it is queued when the clock reads 9 on tick 3 and fires
// on tick 4. The entries due after 60 seconds only fill the buffer.
TEST_F(NoteOffTest, CommandOffsAreQueuedOnceTheirTimeHasPassed) {
    THE_SEQ_CUE cue = MakeCue(0, 5);
    const ENCODED_SMPTE_FRAME t = TicksToTime(6);
    ASSERT_EQ(PutCueInCommandOffBuffer(&cue, &t), 1);
    const ENCODED_SMPTE_FRAME later = Secs(60);
    for (int i = 1; i < kCommandOffCapacity; ++i)
        ASSERT_EQ(PutCueInCommandOffBuffer(&cue, &later), 1);
    const uint64_t refused = CommandOffRefusals();
    EXPECT_EQ(PutCueInCommandOffBuffer(&cue, &later), 0) << "30 entries wait";
    EXPECT_EQ(CommandOffRefusals(), refused + 1);
    Tick(3);  // passed at tick 3 (clock 9): queued, fired on tick 4
    EXPECT_TRUE(TheRecorder().Take().empty());
    Tick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{5}));
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

// The tick chases lists while the main thread edits, steps, loads and deletes them and other
// threads press panel buttons: nothing is lost or raced (run under ThreadSanitizer in CI).
TEST_F(QueuesTest, TheTickAndTheMainThreadShareTheListsSafely) {
    RegisterLoadSaveDataList(GetTheTrackList());
    TRACK_DEF* list = NewList("Busy");
    // The cues lie 3 ticks apart, the length of one play-bar tick, so a cue falls due on nearly
    // every pass of the tick thread while the main thread is changing the lists.
    for (short i = 0; i < 50; ++i)
        AddCue(list, MakeCue(i * 3L, i));
    StartSequence(list);
    std::atomic<bool> running{true};
    std::thread tick([&] {
        while (running.load())
            PlayBarTick();
    });
    // The value 999 marks the panel's cues, so they can be counted among those the lists fire; the
    // cues this test adds to lists have Data1 from 0 to 49.
    std::thread panel([&] {
        THE_SEQ_CUE cue = MakeCue(0, 999);
        for (int i = 0; i < 500; ++i)
            ControlPanelButtonPress(&cue);
    });
    const std::string show = "=Track_List\r[1,Loaded,ABS\r@0,40,1,5,0,0:0:0:3,0:0:0:0\r]\r\r";
    std::vector<char> buffer(kListLineBufferSize);
    LINKEDLIST* registry[1] = {nullptr};
    for (int round = 0; round < 50; ++round) {
        TRACK_DEF* made = CreateTrack(0, "Made");
        THE_SEQ_CUE cue = MakeCue(round, 1);
        InsertCueIntoCueList(3, kSourcePanel, made, &cue);
        StartSequence(made);
        StepSequence(made, 1, nullptr);
        PlayBarButtonPress(3);
        // Every tenth round, five times in all, a show is also loaded and all lists are stopped
        // while the tick thread keeps running.
        if (round % 10 == 0) {
            DataFSFileLoadParse(1, show, buffer.data(), 1, registry);
            StopAllSequences();
        }
        {
            SeqLock lock(SequencerMutex());  // the tick reads Flags too
            made->Flags |= kTrackSelected;
        }
        DeleteSequence(0);
    }
    // The order matters: the panel thread must have made its last press before the tick thread
    // stops, and the final drain then fires what is still queued. Only after that does every press
    // count either as fired or as refused, which adds up to 500.
    panel.join();
    running.store(false);
    tick.join();
    ReadMidiInputConvertToCues();
    size_t panelCues = 0;
    for (const Fired& f : TheRecorder().Take())
        panelCues += f.data1 == 999 ? 1 : 0;
    EXPECT_EQ(panelCues + CueQueueRefusals(), 500u);
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

// The Cue Lists window of the program's own wiring, offscreen: what the queue asks of the list's
// view shows in the window's activity counts (redraws, scrolls and their rows, timeline
// redraws) and in its insertion marker.
class ShowTimeTest : public orvtest::ToolkitTest {
protected:
    // The state of earlier tests is cleared before the program is wired and the window opened. The
    // list is made last, since it has to be the window's current list before its rows can be
    // counted.
    void SetUp() override {
        ToolkitTest::SetUp();
        InstallTestDevices();
        CreateCueManagementBuffers();
        ClearCueQueuesForTests();
        ClearTrackListForTests();
        ResetPlayBarForTests();
        ResetShowStateForTests();
        ResetTimelineForTests();
        ResetCueListsWindowForTests();
        ASSERT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));  // the fixture runs the toolkit
        MakeCueListsWindow();
        ASSERT_TRUE(CueListsWindowVisible());
        list = CreateTrack(0, "Test");
        ASSERT_NE(list, nullptr);
        ChangeToTrack(list);
        Pump();
        // Read after Pump, when the window has handled its pending events. The cases below are
        // worked out from this number, so they hold for any window height of at least 4 rows. With
        // 3 rows, scrolling in one step and row by row would both be a single scroll and could not
        // be told apart.
        rows = GetTrackCuesList()->displayedRows;
        ASSERT_GE(rows, 4) << "the window shows a few rows";
        // Enough cues below the shown rows that the view can scroll by nearly a page.
        for (short i = 1; i <= 2 * rows + 6; ++i) AddCue(list, MakeCue(i * 120L, i));
        // Goes back to the head and lets pending drawing finish before Mark, so the tests count
        // neither the filling of the list nor this move.
        SetTopRowToListHead(list->Cues);
        Pump();
        Mark();
    }
    // The window is closed while its list still exists, and the lists and queues are cleared after
    // that. The scrolling setting is put back to 0 because it is global and would change how the
    // next test follows playback.
    void TearDown() override {
        CueScrollingState(2, 0);
        WDCloseWDWindow(GetCueListsWindowDef());
        ClearTrackListForTests();
        ClearCueQueuesForTests();
        ResetShowStateForTests();
        ResetCueListsWindowForTests();
        UnwireProgram();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Counts from 0 at the head of the list and gives null when the index lies past the end.
    LISTNODE* Node(int index) {
        LISTNODE* n = GetFirstNode(list->Cues);
        for (int i = 0; i < index && n != nullptr; ++i) n = GetNextNode(n);
        return n;
    }
    // The window's activity since the last Mark().
    void Mark() { since = GetCueWindowActivity(); }
    // The window's counters only grow, so this and the next three functions give the difference
    // from the last Mark; calling Mark starts them at zero again.
    int Redraws() const { return static_cast<int>(GetCueWindowActivity().gridRedraws - since.gridRedraws); }
    int Scrolls() const { return static_cast<int>(GetCueWindowActivity().scrolls - since.scrolls); }
    int RowsScrolled() const { return static_cast<int>(GetCueWindowActivity().rowsScrolled - since.rowsScrolled); }
    int Timelines() const { return static_cast<int>(GetCueWindowActivity().timelineRedraws - since.timelineRedraws); }

    TRACK_DEF* list = nullptr;
    int16_t rows = 0;
    CUE_WINDOW_ACTIVITY since;
};

// An insertion only raises a flag; the view moves when ShowTime(2) finds it, and the flag is then
// lowered, so a second call does nothing. Operation 5 touches the timeline alone, and operation 6
// refreshes even with the flag down.
TEST_F(ShowTimeTest, ARefreshBringsTheLastAddedCueIntoViewOnceAfterItIsRaised) {
    ShowTime(2);
    EXPECT_EQ(Redraws(), 0) << "nothing raised: nothing redrawn";
    THE_SEQ_CUE incoming = MakeCue(50000, 99);
    InsertCueIntoCueList(3, kSourcePanel, list, &incoming);  // raises the refresh
    ShowTime(2);
    EXPECT_EQ(list->Cues->topRow, list->Cues->lastAdded) << "the new last cue was below the shown rows";
    EXPECT_EQ(Redraws(), 1);
    EXPECT_EQ(Timelines(), 1);
    ShowTime(2);
    EXPECT_EQ(Redraws(), 1) << "the flag was lowered";
    ShowTime(5);
    EXPECT_EQ(Timelines(), 2);
    EXPECT_EQ(Redraws(), 1) << "op 5 redraws the timeline only";
    // Moves the view away from the new cue, so that operation 6 has something to bring back.
    SetTopRowToListHead(list->Cues);
    ShowTime(6);
    EXPECT_EQ(list->Cues->topRow, list->Cues->lastAdded) << "op 6 whatever the flag";
    EXPECT_EQ(Redraws(), 2);
}

// The view follows only when the next cue is hidden or on the last shown row. With 4 rows, index 7
// is out of view and becomes the top row by a redraw. Index 3 is the last row: the view scrolls by
// 2, which puts the cue on row 2 with one row of context above it. A cue already on row 2 moves
// nothing.
TEST_F(ShowTimeTest, FollowingPlaybackKeepsTheNextCueInView) {
    struct Case {
        const char* what;
        short scrolling;  // the cue-list scrolling settings: 2 scroll with playback, 1 in one step
        int next;         // index of the next cue; the window shows rows 1 to `rows` from the head
        int scrolls;      // scroll steps, and the rows they moved together
        int rowsScrolled;
        int topIndex;  // index of the top row after
        int redraws;
    };
    const int last = rows - 1;  // the index of the last shown row
    const Case cases[] = {
        {"out of view: becomes the top row", 0, rows + 3, 0, 0, rows + 3, 1},
        {"last row, scrolling in one step", 3, last, 1, rows - 2, rows - 2, 0},
        {"last row, scrolling row by row", 2, last, rows - 2, rows - 2, rows - 2, 0},
        {"last row, no scrolling", 0, last, 0, 0, 0, 0},
        {"row 2: close enough", 3, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTopRowToListHead(list->Cues);
        // Forgets the cue followed last. Three cases in a row use the same next cue, and without
        // this the second and third would count as unchanged and would not scroll.
        list->MarkedCue = nullptr;
        CueScrollingState(2, c.scrolling);
        list->NextCue = Node(c.next);
        Mark();
        ShowTime(4);
        EXPECT_EQ(Scrolls(), c.scrolls);
        EXPECT_EQ(RowsScrolled(), c.rowsScrolled);
        // The function counts rows from 1 while the table's index starts at 0, hence the 1 added.
        EXPECT_EQ(FindElementTopRowIndex(list->Cues), c.topIndex + 1);
        EXPECT_EQ(Redraws(), c.redraws);
        EXPECT_EQ(ULMMarkerNode(), Node(c.next));
        // The same next cue again: only the marker is set.
        Mark();
        ShowTime(4);
        EXPECT_EQ(Scrolls(), 0);
        EXPECT_EQ(Redraws(), 0);
        EXPECT_EQ(ULMMarkerNode(), Node(c.next));
    }
}

}  // namespace
}  // namespace seqtest
