// The sequence engine on the play-bar tick: cues fire once, in order, at their time; jumps,
// wait points, hand steps and stop behave as the operator expects.
#include "seq_fixture.h"

#include <atomic>
#include <cstdlib>

#include "app/wiring.h"
#include "core/seam.h"
#include "devices/av/sony_deck.h"
#include "sequencer/fileref.h"
#include "sequencer/framework_glue.h"
#include "support/movie_players.h"
#include "support/serial_device_fixture.h"

namespace seqtest {
namespace {

using EngineTest = SequencerTest;

// The clock devices as the program wires them: 9-pin deck 1 (source 100) on a pseudo-terminal
// with the python deck at the far end, moved by cue-ups, and movie player 1 (source 200) on a
// still movie clock, moved by goto cues. The tests step the play-bar tick themselves; the deck's
// replies are read between ticks as the tick reads them.
std::atomic<double> gMovieNow{1000.0};
double MovieNow() { return gMovieNow.load(); }

class ClockDevicesTest : public SequencerTest {
protected:
    // The base set-up has already installed the recording devices, but the framework is reset
    // after it, so they are registered again before the program is wired. The deck and the movie
    // come last because they need the wiring, the panel kinds and the settings folder.
    void SetUp() override {
        SequencerTest::SetUp();
        // Fresh settings in the test's folder, and no port, panel or device of an earlier test.
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        orvtest::ResetFramework();
        InstallTestDevices();
        WireProgram(WiringOptions{.startWindowToolkit = false});
        SetMovieClockForTests(&MovieNow);
        // A skip returns from SetUp here, yet the framework still runs TearDown, so TearDown also
        // has to work when the port, the peer script and the movie player were not started.
        if (!orvtest::HaveProgram("python3") || !orvtest::HaveProgram("socat") || !orvtest::HaveProgram("ffmpeg"))
            GTEST_SKIP() << "python3, socat or ffmpeg missing";
        // A fatal assertion inside a helper returns from that helper alone. This wrapper ends
        // SetUp as well, so the movie is not started after a deck that failed.
        ASSERT_NO_FATAL_FAILURE(StartDeck());
        ASSERT_NO_FATAL_FAILURE(StartMovie());
    }
    void TearDown() override {
        // The deck's threads end before the script and the port they talk through go away. The
        // base TearDown runs last, after the program is unwired and the seams are reset.
        StopSonyDeckThreads();
        peer_.Stop();
        port_.Close();
        ResetSonyForTests();
        orvtest::ResetMoviePlayers();
        SetMovieClockForTests(nullptr);
        PanelKinds().Clear();
        UnwireProgram();
        orvtest::ResetFramework();
        ResetAllSeams();
        ResetPreferencesStore();
        SetApplicationFolders("");
        SequencerTest::TearDown();
    }
    void StartDeck() {
        ASSERT_TRUE(port_.Open(dir_.path(), "ttyDeck", "farDeck", false));
        const PanelKindRow* decks = PanelKinds().Find(kPanelSonySerial);
        ASSERT_NE(decks, nullptr);
        // The order matters: the panel kind makes its parts, one deck is configured, and
        // InitSonyDevice then brings up the deck whose port numbers Bind asks for. The script
        // starts at the far end once the near end is bound.
        decks->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kSonyPanelKind, 1), 1);
        InitSonyDevice();
        ASSERT_EQ(GetNumSony(), 1);
        ASSERT_TRUE(port_.Bind(GetSonyOutputPort(0), GetSonyInputPort(0)));
        ASSERT_TRUE(peer_.Start("ninepin_deck.py", "--port '" + port_.farPath() + "'", dir_.path() / "deck.log"));
        SetSonyFlags(0, 1);  // polled, 30 frames a second
    }
    void StartMovie() {
        ASSERT_NO_FATAL_FAILURE(orvtest::StartMoviePlayers(1));
        // One minute, a frame a second: long enough for every time the cases use.
        const std::string path = (dir_.path() / "minute.mov").string();
        // With 600 time units a second, one tick of 1/120 s is exactly 5 units, so a time such as
        // Secs(12, 10), 1450 ticks, falls on a whole unit (7250) and can be compared for equality.
        // The tool's output is thrown away, so its exit status is what reports a failure.
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"nullsrc=s=32x24:r=1:d=60,format=rgb24\" "
                                    "-c:v qtrle -movie_timescale 600 '" + path + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        FILE_SPEC spec = FileSpecFromPath(path);
        THE_SEQ_CUE load = orvtest::MovieCue(0, 6);
        load.SpecialCueData = &spec;
        orvtest::SendMovieCue(load);
        ASSERT_TRUE(MoviePlayer(0)->movie) << path;
    }
    // Cues the deck up to `t` (whole frames) and reads its replies until the program's deck clock
    // says `t`.
    void DeckTo(ENCODED_SMPTE_FRAME t) {
        THE_SEQ_CUE cue = MakeSonyPanelCue(0, 6, &t);
        ProcessSequencerOutput(&cue);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        ENCODED_SMPTE_FRAME now{};
        // Replies arrive in their own time, so the loop reads the port, compares, and sleeps 2 ms
        // between tries. The test is for exact equality and a frame is 4 ticks at 30 frames a
        // second: a `t` that is not a multiple of 4 ticks could not match and would run into the
        // 30-second deadline.
        for (;;) {
            SeqPollSerialPorts();
            ClockSeam().GetSonyTime(0, &now);
            if (CompareFrames(&now, &t) == 0) return;
            ASSERT_LT(std::chrono::steady_clock::now(), until)
                << "the deck's clock reads " << TimeToTicks(now) << " ticks, not " << TimeToTicks(t) << "\n" << peer_.Log();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Moves the movie to `t` as a goto cue does.
    static void MovieTo(ENCODED_SMPTE_FRAME t) {
        // A goto cue takes its target from CueEnd; CueStart plays no part in where the movie goes.
        THE_SEQ_CUE go = orvtest::MovieCue(0, 9);
        go.CueEnd = t;
        orvtest::SendMovieCue(go);
    }
    static ENCODED_SMPTE_FRAME MovieTime() {
        ENCODED_SMPTE_FRAME t{};
        ClockSeam().GetThisMovieTime(0, &t);
        return t;
    }
    // A playing list on the deck's clock.
    TRACK_DEF* DeckList(uint16_t flags = 0) {
        // The list is started while it is still empty. A test that adds cues afterwards therefore
        // sets NextCue to the first node itself.
        TRACK_DEF* list = NewList("Deck");
        list->ClockSource = kClockSony9Pin;
        list->Flags = flags;
        StartSequence(list);
        return list;
    }
    orvtest::TempDir dir_;
    orvtest::SerialPortPair port_;
    orvtest::PeerScript peer_;
};

TEST_F(EngineTest, CuesFireOnceInOrderOnTheTickThatReachesTheirTime) {
    TRACK_DEF* list = NewList();
    AddCue(list, MakeCue(3 * 120, 3));
    AddCue(list, MakeCue(1 * 120, 1));
    AddCue(list, MakeCue(2 * 120, 2));
    StartSequence(list);
    // The cues went in as 3, 1, 2 and are expected back in time order. The last one is due on tick
    // 120, so 80 further ticks run after it, and a cue fired twice would raise the count above 3.
    Tick(200);  // 5 s
    const std::vector<Fired> fired = TheRecorder().Take();
    ASSERT_EQ(fired.size(), 3u);
    // 3 ticks of 1/120 s per play-bar tick: 1 s is reached on play-bar tick 40.
    EXPECT_EQ(fired[0].data1, 1);
    EXPECT_EQ(fired[0].playBarTick, 40);
    EXPECT_EQ(fired[1].data1, 2);
    EXPECT_EQ(fired[1].playBarTick, 80);
    EXPECT_EQ(fired[2].data1, 3);
    EXPECT_EQ(fired[2].playBarTick, 120);
    EXPECT_EQ(list->NextCue, nullptr);
}

TEST_F(EngineTest, CuesDueTogetherKeepListOrderAndTheBudgetCarriesThemOver) {
    TRACK_DEF* list = NewList();
    // One tick sends at most 10 cues. Of the 12 that are due, 0 to 9 go out on tick 1, and 10 and
    // 11 follow on tick 2, still in list order.
    for (short i = 0; i < 12; ++i)
        AddCue(list, MakeCue(3, i));  // all due on the first tick, inserted in order
    StartSequence(list);
    Tick();
    EXPECT_EQ(TheRecorder().Take().size(), 10u);
    Tick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(TheRecorder().Take().back().playBarTick, 2);
}

TEST_F(ClockDevicesTest, ClockJumpsRepositionWithoutFiringTheSkippedCues) {
    struct Case {
        const char* what;
        uint16_t flags;
        std::vector<short> expected;
    };
    const Case cases[] = {
        {"forward: first cue at or after the new time", 0, {10}},
        {"forward with jump-to-previous: the last cue before fires", kTrackJumpToPrevious, {10, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTrackListForTests();
        TheRecorder().Clear();
        TRACK_DEF* list = DeckList(c.flags);
        for (short s : {10, 20, 35, 45, 50})
            AddCue(list, MakeCue(s * 120L, s));
        list->NextCue = GetFirstNode(list->Cues);
        ASSERT_NO_FATAL_FAILURE(DeckTo(Secs(10)));
        // Without this the first tick would see the clock go from 0 to 10 s, which is over the
        // 5-second limit, and treat it as a jump of its own.
        list->PreviousTime = Secs(10);
        Tick();
        // No play-bar tick runs while the deck is on its way, so the list sees the move from 10 s
        // to 40 s as one step. The cue at 20 s is skipped in both cases; the one at 35 s is the
        // last before 40 s and fires just when the jump-to-previous flag is set.
        ASSERT_NO_FATAL_FAILURE(DeckTo(Secs(40)));
        Tick();
        EXPECT_EQ(TheRecorder().Data1(), c.expected);
    }
}

TEST_F(ClockDevicesTest, ClockGoingBackRefiresCuesAsItPassesThemAgain) {
    TRACK_DEF* list = DeckList();
    for (short s : {5, 20, 30})
        AddCue(list, MakeCue(s * 120L, s));
    list->NextCue = GetFirstNode(list->Cues);
    // Steps of 4 s stay below the jump limit, so the list chases the clock normally: the cue at 5
    // s fires when the deck reads 8, the one at 20 s on 20, and the one at 30 s on 32.
    for (int s = 0; s <= 40; s += 4) {  // under the 5-second jump limit
        ASSERT_NO_FATAL_FAILURE(DeckTo(Secs(s)));
        Tick();
    }
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{5, 20, 30}));
    ASSERT_NO_FATAL_FAILURE(DeckTo(Secs(10)));  // backwards: a jump
    Tick();
    EXPECT_EQ(TheRecorder().Data1().size(), 3u) << "nothing fires at the jump itself";
    // After the jump back to 10 s the cue at 20 s is next again. It fires when the deck reads 22
    // and the one at 30 s when it reads 30; the cue at 5 s lies before the new position and is not
    // repeated.
    for (int s = 14; s <= 34; s += 4) {
        ASSERT_NO_FATAL_FAILURE(DeckTo(Secs(s)));
        Tick();
    }
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{5, 20, 30, 20, 30}));
}

TEST_F(ClockDevicesTest, AMoveJustUnderFiveSecondsIsNoJump) {
    TRACK_DEF* list = DeckList();
    for (short i = 0; i < 15; ++i)
        AddCue(list, MakeCue(120 + i * 30, i));
    list->NextCue = GetFirstNode(list->Cues);
    ASSERT_NO_FATAL_FAILURE(DeckTo(Secs(0)));
    Tick();
    // The move is 596 ticks, 4 short of the 600 that make five seconds. The cues lie at 120 to 540
    // ticks, so all 15 are due at once: 10 go out on this tick and 5 on the next, although the
    // deck stands still. Taken as a jump, the move would have skipped them.
    ASSERT_NO_FATAL_FAILURE(DeckTo(Secs(4, 116)));  // 4 s and frame 29: the deck counts whole frames
    Tick();
    EXPECT_EQ(TheRecorder().Take().size(), 10u);
    Tick();
    EXPECT_EQ(TheRecorder().Take().size(), 15u);
}

TEST_F(EngineTest, WaitPointStopsTheListAndOnlyAHandStepPassesIt) {
    TRACK_DEF* list = NewList();
    AddCue(list, MakeCue(10 * 120, 1));
    THE_SEQ_CUE wait = MakeCue(60 * 120, 2);
    wait.Flags = kCueWaitPoint;
    AddCue(list, wait);
    AddCue(list, MakeCue(61 * 120, 3));
    StartSequence(list);
    // The tick that fires the first cue at 10 s makes the wait point the next cue, and the list
    // stops there and then. It does not run on to 60 s first, although the time it shows is
    // already 60 s.
    Tick(400);  // 10 s
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1}));
    EXPECT_EQ(list->PlayingState, kTrackStopped);
    EXPECT_EQ(CompareFrames(&list->CurrentTime, &wait.CueStart), 0) << "shown at the wait point's time";

    PlayBarButtonPress(3);  // play: still waits
    SetCurrentCueListTrack(list, nullptr);
    Tick(2);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1}));
    EXPECT_EQ(list->PlayingState, kTrackStopped);

    StepSequence(list, 1, nullptr);  // go: fires the wait point, stays stopped
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1, 2}));
    EXPECT_EQ(list->PlayingState, kTrackStopped);
    EXPECT_EQ(NodeCue(list->NextCue)->Data1, 3);

    StepSequence(list, 9, nullptr);  // back onto the wait point
    StepSequence(list, 3, nullptr);  // continue: fires it and plays on from 60 s
    EXPECT_EQ(list->PlayingState, kTrackPlaying);
    Tick(40);
    // Cue 2 appears three times, once for each hand step: go, back and continue. Playing on from
    // 60 s, the cue at 61 s is 120 ticks away, which is the 40 play-bar ticks just run.
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1, 2, 2, 2, 3}));
}

TEST_F(EngineTest, RelativeListFiresEachCueItsDelayAfterThePrevious) {
    TRACK_DEF* list = NewList();
    // The mode is set before the cues go in, since a relative list appends them. Sorted by time,
    // the delay of 30 ticks would come before the one of 240.
    SetTrackRelativeMode(list, true);
    AddCue(list, MakeCue(0, 1));
    AddCue(list, MakeCue(2 * 120, 2));
    AddCue(list, MakeCue(30, 3));
    StartSequence(list);
    Tick(200);
    const std::vector<Fired> fired = TheRecorder().Take();
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].playBarTick, 1);
    EXPECT_EQ(fired[1].playBarTick, 81);  // 2 s (80 ticks) after the first
    EXPECT_EQ(fired[2].playBarTick, 91);  // 30/120 s (10 ticks) later
}

TEST_F(EngineTest, HandStepsMoveAndFireAsAsked) {
    TRACK_DEF* list = NewList();
    for (short i = 1; i <= 4; ++i)
        AddCue(list, MakeCue(i * 120L, i));
    // Starting puts the list on its first cue, and stopping keeps that position, so the hand steps
    // begin from a known place with no tick run and nothing fired.
    StartSequence(list);
    StopSequence(list);

    StepSequence(list, 9, nullptr);  // back on the first cue: nothing
    EXPECT_TRUE(TheRecorder().Take().empty());
    StepSequence(list, 1, nullptr);  // go
    StepSequence(list, 1, nullptr);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1, 2}));
    EXPECT_EQ(CompareFrames(&list->CurrentTime, &NodeCue(GetPriorNode(list->NextCue))->CueStart), 0);
    StepSequence(list, 9, nullptr);  // back: fires the second and stays on it
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1, 2, 2}));
    EXPECT_EQ(NodeCue(list->NextCue)->Data1, 2);

    // NextCue is on cue 2 after the step back, so two nodes further is cue 4. The jump moves there
    // without firing; the go after it fires cue 4 and leaves the list at its end, where a step
    // back finds nothing to do.
    LISTNODE* fourth = GetNextNode(GetNextNode(list->NextCue));
    StepSequence(list, 5, fourth);  // jump
    EXPECT_EQ(list->NextCue, fourth);
    EXPECT_EQ(CompareFrames(&list->CurrentTime, &NodeCue(fourth)->CueStart), 0);
    StepSequence(list, 1, nullptr);
    StepSequence(list, 9, nullptr);  // at the end: nothing
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1, 2, 2, 4}));

    StepSequence(list, 6, nullptr);  // rewind
    EXPECT_EQ(NodeCue(list->NextCue)->Data1, 1);
    StepSequence(list, 8, nullptr);  // locate to zero
    const ENCODED_SMPTE_FRAME zero{};
    EXPECT_EQ(CompareFrames(&list->CurrentTime, &zero), 0);
    StepSequence(list, 2, nullptr);  // not a step mode
    EXPECT_EQ(TheRecorder().Take().size(), 4u);
}

TEST_F(EngineTest, StopAtEndStopsOnTheTickTheLastCueFires) {
    TRACK_DEF* list = NewList();
    list->Flags |= kTrackStopAtEnd;
    AddCue(list, MakeCue(6, 1));
    // The cue is due at 6 ticks, two play-bar ticks away. The first tick leaves the list playing
    // and the second both fires the cue and stops the list.
    StartSequence(list);
    Tick();
    EXPECT_EQ(list->PlayingState, kTrackPlaying);
    Tick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1}));
    EXPECT_EQ(list->PlayingState, kTrackStopped);
}

TEST_F(EngineTest, StopAllLeavesNoListPlayingAndStartRewinds) {
    TRACK_DEF* a = NewList("A");
    TRACK_DEF* b = NewList("B");
    AddCue(a, MakeCue(3, 1));
    AddCue(b, MakeCue(120, 2));
    StartSequence(a);
    StartSequence(b);
    Tick();
    StopAllSequences();
    for (TRACK_DEF* list : {a, b}) {
        EXPECT_EQ(list->PlayingState, kTrackStopped);
        EXPECT_EQ(list->NextCue, nullptr);
    }
    // List B's cue is due at 120 ticks, so 40 play-bar ticks would have reached it had the list
    // still been playing. Its absence from the log shows that the stop took hold.
    Tick(50);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1}));
    StartSequence(a);
    Tick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1, 1}));
}

TEST_F(EngineTest, DisabledAndUnknownDeviceCuesAreNeverSent) {
    TRACK_DEF* list = NewList();
    THE_SEQ_CUE disabled = MakeCue(3, 1);
    disabled.Flags = kCueDisabled | kCueWaitPoint;  // a disabled wait point does not wait either
    // These four cues are due together, with the one that can be sent placed last. It is reached
    // just when the disabled wait point, slot 90 (which the fixture does not register) and slot -1
    // are passed over without holding up the list.
    AddCue(list, disabled);
    AddCue(list, MakeCue(3, 2, 90));
    AddCue(list, MakeCue(3, 3, -1));
    AddCue(list, MakeCue(3, 4));
    StartSequence(list);
    Tick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{4}));
    EXPECT_EQ(list->NextCue, nullptr);
}

TEST_F(EngineTest, ACueThatRepositionsItsListEndsTheChaseForThatTick) {
    TRACK_DEF* list = NewList();
    // The test device answers 0 but moves nothing, so NextCue shows what the engine does by
    // itself: it stops sending for this tick, leaving the second due cue unsent, and stays on the
    // first.
    AddCue(list, MakeCue(3, 1, kRepositioner));
    AddCue(list, MakeCue(3, 2));
    StartSequence(list);
    Tick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1}));
    EXPECT_EQ(NodeCue(list->NextCue)->Data1, 1) << "the engine does not move past it itself";
}

TEST_F(EngineTest, ShowCueSearchPlaysOnlyInTheFirstListThatHoldsTheLabel) {
    TRACK_DEF* first = NewList("First");
    TRACK_DEF* second = NewList("Second");
    for (TRACK_DEF* list : {first, second}) {
        THE_SEQ_CUE cue = MakeCue(600, list == first ? 1 : 2);
        cue.CueNumber = const_cast<char*>("12.5");
        AddCue(list, cue);
    }
    // The current list does not hold the label, so the search has to go through the others. It
    // finds the label in First before Second and makes First the current list.
    TRACK_DEF* other = NewList("Other");
    SetCurrentCueListTrack(other, nullptr);
    EXPECT_EQ(SearchAllTracksForShowCueAndPlay("12.5"), 1);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1})) << "fired at once, on the calling thread";
    EXPECT_EQ(first->PlayingState, kTrackPlaying);
    EXPECT_EQ(second->PlayingState, kTrackStopped);
    EXPECT_EQ(GetCurrentCueListTrack(), first);
    EXPECT_EQ(SearchAllTracksForShowCueAndPlay("99"), 0);
    EXPECT_EQ(TheRecorder().Data1().size(), 1u);
}

TEST_F(EngineTest, FindingCuesByLabel) {
    TRACK_DEF* list = NewList();
    const char* labels[] = {"5", "6", "8", "5A"};
    for (short i = 0; i < 4; ++i) {
        THE_SEQ_CUE cue = MakeCue((i + 1) * 120L, static_cast<short>(i + 1));
        cue.CueNumber = const_cast<char*>(labels[i]);
        if (i == 3)
            cue.Macro2_s = const_cast<char*>("5a");  // a jump cue naming itself
        AddCue(list, cue);
    }
    SetCurrentCueListTrack(list, nullptr);
    EXPECT_EQ(FindLXCue(0, nullptr, "6", nullptr), 1);
    EXPECT_EQ(NodeCue(list->NextCue)->Data1, 2);
    EXPECT_EQ(FindLXCue(0, nullptr, "5a", nullptr), 1) << "labels match without regard to case";
    EXPECT_EQ(NodeCue(list->NextCue)->Data1, 2) << "a cue naming itself does not jump";
    // No cue is labelled 7.5. Mode 4 comes out at cue 6, the label below it, and not at 8, then
    // fires it and plays the list.
    EXPECT_EQ(FindLXCue(4, list, "7.5", nullptr), 1);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{2})) << "cue 6 fired";
    EXPECT_EQ(list->PlayingState, kTrackPlaying);
    EXPECT_EQ(FindLXCue(50, list, "8", nullptr), 1);
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{2, 3}));
    EXPECT_EQ(FindLXCue(1, list, "none", nullptr), 0);
    EXPECT_EQ(FindLXCue(1, nullptr, "5", "no such list"), 0);
}

TEST_F(EngineTest, CueListFindCuePositionsByMode) {
    TRACK_DEF* list = NewList();
    for (short s : {10, 20, 30})
        AddCue(list, MakeCue(s * 120L, s));
    struct Case {
        int16_t mode;
        int at;
        int expectedNext;  // Data1 of the next cue, 0 for none
    };
    // Mode 1 takes the cue after the time, mode 0 the one at or before it: at 15 s they give 20
    // and 10. Before the first cue mode 0 still gives the first, and past the last cue both modes
    // leave no next cue.
    const Case cases[] = {{1, 15, 20}, {0, 15, 10}, {0, 20, 20}, {0, 5, 10}, {1, 35, 0}, {0, 35, 0}};
    for (const Case& c : cases) {
        const ENCODED_SMPTE_FRAME t = Secs(c.at);
        CueListFindCue(c.mode, list, &t);
        EXPECT_EQ(list->NextCue != nullptr ? NodeCue(list->NextCue)->Data1 : 0, c.expectedNext)
            << "mode " << c.mode << " at " << c.at;
    }
}

TEST_F(ClockDevicesTest, LocatesReachClockDevicesWhoseTimeCanBeSetAndNoOthers) {
    TRACK_DEF* movie = NewList("Movie");
    movie->ClockSource = kClockMovie;
    AddCue(movie, MakeCue(600, 1));
    AddCue(movie, MakeCue(1200, 2));
    // A locate takes several steps: the hand step records the target, the next tick passes it to
    // the player, the player pass moves the movie, and the tick after that reads the new time back
    // into the list. PreviousTime is already set to the target, so the move does not look like a
    // clock jump.
    StepSequence(movie, 5, GetLastNode(movie->Cues));  // jump: the movie is told to go there
    EXPECT_EQ(TimeToTicks(movie->PreviousTime), 1200) << "the next tick sees no jump";
    Tick();  // the tick hands the locate to the player
    xUpdateAnyMovies();  // the main thread's pass over the players
    EXPECT_EQ(TimeToTicks(MovieTime()), 1200) << "the movie itself went there";
    Tick();
    EXPECT_EQ(TimeToTicks(movie->CurrentTime), 1200) << "and the list reads it back";

    // Locate to zero on a clock that cannot be set: the list stays on its clock, the movie stays.
    TRACK_DEF* timecode = DeckList();
    ASSERT_NO_FATAL_FAILURE(DeckTo(Secs(30)));
    Tick();
    StepSequence(timecode, 8, nullptr);
    EXPECT_EQ(TimeToTicks(timecode->CurrentTime), 30 * 120);
    Tick();
    xUpdateAnyMovies();
    EXPECT_EQ(TimeToTicks(MovieTime()), 1200);
}

TEST_F(ClockDevicesTest, ListsThatShareAClockSeeTheIdenticalTime) {
    TRACK_DEF* a = NewList("A");
    TRACK_DEF* b = NewList("B");
    a->ClockSource = b->ClockSource = kClockMovie;
    const ENCODED_SMPTE_FRAME at = Secs(12, 10);
    MovieTo(at);
    const ENCODED_SMPTE_FRAME moved = MovieTime();
    // Checked before the lists are, so a movie that did not arrive exactly at 1450 ticks is not
    // mistaken for lists that disagree about the time.
    ASSERT_EQ(CompareFrames(&at, &moved), 0) << "the movie went there";
    Tick();
    EXPECT_EQ(CompareFrames(&a->CurrentTime, &at), 0) << "a stopped list still follows its clock";
    EXPECT_EQ(CompareFrames(&b->CurrentTime, &at), 0);
    EXPECT_EQ(CompareFrames(&a->CurrentTime, &b->CurrentTime), 0);
}

}  // namespace
}  // namespace seqtest
