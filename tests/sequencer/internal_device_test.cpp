// Device 0: the cue-list, key-patch, window and input commands as cues of lists, panels and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/framework/device_lists.h"
#include "platform/toolbox/toolbox.h"
#include "seq_fixture.h"
#include "sequencer/internal_device.h"
#include "sequencer/key_patches.h"

namespace seqtest {
namespace {

// Fires device 0 cues and checks what they do to lists, key patches and the event queue. Tests
// build a cue with Internal and fire it with no list, as a panel does, or with the list that fires
// it; that choice decides which list an unnamed command acts on. Auto-locate state, the pool and
// the track lists are shared by all tests, so SetUp and TearDown reset them. Some commands only
// record a request: a list switch needs CueWindowThread, and mouse and key commands need
// InternalNullProcess, before their result can be checked.
class InternalDeviceTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        InitInternalDevice();
        ResetInternalPoolForTests();
        // 1 is the state in which list commands act; after InternalAutoLocate(0) they do nothing.
        InternalAutoLocate(1);
    }
    // An ASSERT can end a test while the auto-locate state is still 0, so it is put back to 1 here
    // and not only at the end of the test.
    void TearDown() override {
        InternalAutoLocate(1);
        ResetInternalPoolForTests();
        SequencerTest::TearDown();
    }
    // The cue only borrows both strings, so they must outlive it. The casts are there because the
    // fields are not const; a null list means that no list is named.
    static THE_SEQ_CUE Internal(int16_t command, const char* list = nullptr, const char* lx = nullptr) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = 0;
        cue.Command = command;
        cue.Macro_s = const_cast<char*>(list);
        cue.Macro2_s = const_cast<char*>(lx);
        return cue;
    }
    // A cue fired as a control panel or key fires it: no list is firing it.
    static short FireFromPanel(THE_SEQ_CUE cue) { return ProcessSequencerOutputWithJumps(nullptr, &cue); }
    static short FireFromList(TRACK_DEF* list, THE_SEQ_CUE cue) { return ProcessSequencerOutputWithJumps(list, &cue); }
    // Cues are placed one second (120 ticks) apart, with ids counting from 1: for {"1", "2",
    // "5A"}, cue "5A" gets time 360 and id 360 / 120 = 3.
    TRACK_DEF* ListWithCues(const char* name, std::vector<const char*> numbers) {
        TRACK_DEF* list = NewList(name);
        long t = 0;
        for (const char* n : numbers) {
            t += 120;
            THE_SEQ_CUE cue = MakeCue(t, static_cast<short>(t / 120));
            cue.CueNumber = const_cast<char*>(n);
            AddCue(list, cue);
        }
        return list;
    }
};

TEST_F(InternalDeviceTest, TheCommandMenuListsTheTenNamedCommandsSorted) {
    THE_SEQ_CUE cue = Internal(kInternalPlay);
    const COMMAND_MENU menu = BuildCommandMenu(&cue, 4);
    EXPECT_EQ(menu.items, (std::vector<std::string>{"Beep", "Blank Cue", "Goto Cue", "Open", "Play", "Play At Cue",
                                                     "Record", "Set Clock", "Set Time", "Stop"}));
}

TEST_F(InternalDeviceTest, TextsOfTheColumns) {
    struct Row {
        int16_t command;
        const char* macro;
        const char* device;
        const char* command_text;
        const char* sub;
    } rows[] = {
        {kInternalStop, nullptr, "Cue List current CueList", "Stop", ""},
        {kInternalPlay, "3", "Cue List 3", "Play", ""},
        {kInternalSwitchList, nullptr, "Cue List", "", "no CueList"},
        {kInternalSwitchList, "7", "Cue List", "", "7"},
        {kInternalSound, nullptr, "Sound", "", "no sound"},
        {kInternalOpenKeyPatch, "2", "Keyboard", "", "2"},
        {kInternalOpenKeyPatch, nullptr, "Keyboard", "", "no keypatch"},
        {23, nullptr, "Window", "", "Window not Enabled"},
        {kInternalMouseClick, nullptr, "Mouse", "", ""},
        {kInternalBlank, nullptr, "Blank Cue", "Blank Cue", ""},
        {0, nullptr, "Internal", "", ""},
        {45, nullptr, "Internal", "", ""},
    };
    // The texts are compared through the returned pointer. The buffer is emptied before each call
    // so that text left by the previous call cannot be taken for an answer.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        THE_SEQ_CUE cue = Internal(r.command, r.macro);
        char buffer[256] = "";
        EXPECT_STREQ(GetDeviceString(&cue, buffer), r.device);
        buffer[0] = '\0';
        EXPECT_STREQ(GetCommandString(&cue, buffer), r.command_text);
        buffer[0] = '\0';
        EXPECT_STREQ(GetSubTypeString(&cue, buffer), r.sub);
    }
    THE_SEQ_CUE ip = Internal(kInternalIPEvent);
    // The value is shown in lower-case hex without a prefix.
    ip.lData5 = 0xbeef;
    char buffer[256] = "";
    EXPECT_STREQ(GetSubTypeString(&ip, buffer), "IP Event beef");
}

TEST_F(InternalDeviceTest, StopActsOnTheFiringListElseTheCurrentOneElseTheNamedOne) {
    TRACK_DEF* a = NewList("A");
    TRACK_DEF* b = NewList("B");
    SetCurrentCueListTrack(a, nullptr);
    // Both lists play before each group of checks, so stopping the wrong one shows up as well as
    // failing to stop the right one.
    SetTrackPlayingState(a, kTrackPlaying);
    SetTrackPlayingState(b, kTrackPlaying);

    FireFromList(b, Internal(kInternalStop));
    EXPECT_EQ(b->PlayingState, kTrackStopped) << "fired by a playing list: that list";
    EXPECT_EQ(a->PlayingState, kTrackPlaying);
    FireFromPanel(Internal(kInternalStop));
    EXPECT_EQ(a->PlayingState, kTrackStopped) << "from a panel or key: the current list";

    SetTrackPlayingState(a, kTrackPlaying);
    SetTrackPlayingState(b, kTrackPlaying);
    FireFromPanel(Internal(kInternalStop, b->Number));
    EXPECT_EQ(b->PlayingState, kTrackStopped);
    EXPECT_EQ(a->PlayingState, kTrackPlaying);
    // A name that matches no list does not fall back to the current list, which is why A must
    // still be playing.
    FireFromPanel(Internal(kInternalStop, "no such list"));  // nothing happens
    EXPECT_EQ(a->PlayingState, kTrackPlaying);
}

TEST_F(InternalDeviceTest, PlayAtAWaitCueRunsTheGoStepFirstUnlessTheListsTimeCanBeSet) {
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative ? "relative list: its time cannot be set" : "internal clock: only the state");
        // Each pass starts without the list of the pass before, so the wait cue is again the first
        // cue of the only list.
        ClearTrackListForTests();
        TRACK_DEF* list = NewList("A");
        SetTrackRelativeMode(list, relative);
        THE_SEQ_CUE wait = Internal(kInternalWait);
        AddCue(list, wait);
        AddCue(list, MakeCue(relative ? 0 : 240, 7));
        SetCurrentCueListTrack(list, nullptr);
        StepSequence(list, 6, nullptr);  // rewind: the wait cue is next
        ASSERT_NE(list->NextCue, nullptr);
        ASSERT_EQ(ISWAITCOMMAND(NodeCue(list->NextCue)), 1);

        FireFromPanel(Internal(kInternalPlay));
        EXPECT_EQ(list->PlayingState, kTrackPlaying);
        const THE_SEQ_CUE* next = list->NextCue ? NodeCue(list->NextCue) : nullptr;
        // In the relative list the next cue is no longer a wait cue. With the internal clock Play
        // changes only the state, so the wait cue is still next and the comparison gives false,
        // equal to relative.
        EXPECT_EQ(ISWAITCOMMAND(next) == 0, relative) << "the go step moves past the wait cue";

        // Play-or-stop toggles a list whose time can be set.
        if (!relative) {
            FireFromPanel(Internal(kInternalPlayOrStop));
            EXPECT_EQ(list->PlayingState, kTrackStopped);
        }
    }
}

TEST_F(InternalDeviceTest, GotoCueAnswersZeroOnItsOwnListAndOneOnAnother) {
    TRACK_DEF* a = ListWithCues("A", {"1", "2", "5A"});
    TRACK_DEF* b = ListWithCues("B", {"1", "2"});
    SetCurrentCueListTrack(a, nullptr);
    // The reference "5a" finds cue "5A", so letter case does not matter in the search.
    EXPECT_EQ(FireFromList(a, Internal(kInternalGotoCue, a->Number, "5a")), 0);
    ASSERT_NE(a->NextCue, nullptr);
    EXPECT_STREQ(NodeCue(a->NextCue)->CueNumber, "5A");
    // The answer 1 does not tell whether the cue was found, since the missing "99" below gives 1
    // too. The check of B's next cue is what proves the jump.
    EXPECT_EQ(FireFromList(a, Internal(kInternalGotoCue, b->Number, "2")), 1);
    EXPECT_STREQ(NodeCue(b->NextCue)->CueNumber, "2");
    EXPECT_EQ(FireFromList(a, Internal(kInternalGotoCue, b->Number, "99")), 1) << "not found";

    // Play At Cue without a reference plays the named list.
    FireFromPanel(Internal(kInternalPlayAtCue, b->Number));
    EXPECT_EQ(b->PlayingState, kTrackPlaying);
}

TEST_F(InternalDeviceTest, ListCommandsDoNothingWhileAutoLocating) {
    TRACK_DEF* a = ListWithCues("A", {"1", "2"});
    TRACK_DEF* b = NewList("B");
    SetCurrentCueListTrack(a, nullptr);
    // This gives A a known position, so that a goto which wrongly went through to cue "2" would be
    // seen.
    StepSequence(a, 6, nullptr);  // rewound: cue "1" is next
    InternalAutoLocate(0);
    FireFromPanel(Internal(kInternalStartList, b->Number));
    EXPECT_EQ(b->PlayingState, kTrackStopped);
    // Even a goto on the firing list's own cues answers 1 here, where it would answer 0 outside
    // auto-locate.
    EXPECT_EQ(FireFromList(a, Internal(kInternalGotoCue, a->Number, "2")), 1);
    ASSERT_NE(a->NextCue, nullptr);
    EXPECT_STREQ(NodeCue(a->NextCue)->CueNumber, "1");
    FireFromPanel(Internal(kInternalSwitchList, b->Number));
    // A list switch waits for this tick, so without the call the check below would pass even if
    // the switch had been recorded.
    CueWindowThread(0);
    EXPECT_EQ(GetCurrentCueListTrack(), a);

    // The engine raises and lowers the state around the auto-locate cues.
    InternalAutoLocate(1);
    // The same command that was ignored above now starts B, which shows that the state held it
    // back and not the cue.
    FireFromPanel(Internal(kInternalStartList, b->Number));
    EXPECT_EQ(b->PlayingState, kTrackPlaying);
}

TEST_F(InternalDeviceTest, SwitchingListsHappensOnTheNextTimerTick) {
    TRACK_DEF* a = NewList("A");
    TRACK_DEF* b = ListWithCues("B", {"1", "2"});
    SetCurrentCueListTrack(a, nullptr);
    THE_SEQ_CUE link = Internal(kInternalSwitchList);
    link.Macro_s = nullptr;
    // Rewind (low byte 1) and continue (high byte of Data2: 1), as the link dialog sets them.
    char* number = b->Number;
    ASSERT_EQ(InternalSetLinkOptions(&link, number, 1, 2, 2), 4);
    EXPECT_EQ(link.Data1, 1);
    // 256 is 1 in the high byte and 0 in the low byte.
    EXPECT_EQ(link.Data2, 256);
    FireFromPanel(link);
    EXPECT_EQ(GetCurrentCueListTrack(), a) << "only recorded on the tick";
    CueWindowThread(0);
    EXPECT_EQ(GetCurrentCueListTrack(), b);
    // InternalSetLinkOptions put the list number into the cue, and the test has to free that
    // string once the cue has been fired for the last time.
    FreeString(link.Macro_s);
}

TEST_F(InternalDeviceTest, InputAndWindowCommandsCrossToTheMainThreadThroughAPoolOf25) {
    // Events left over from earlier would spoil the counts of mouse downs and ups below.
    platform::FlushEvents(0xFFFF);
    // The first 25 of the 30 clicks fill the pool; the other 5 are counted as dropped and are not
    // kept for later.
    for (int i = 0; i < 30; ++i) FireFromPanel(Internal(kInternalMouseClick));
    INTERNAL_POOL_COUNTS counts = GetInternalPoolCounts();
    EXPECT_EQ(counts.waiting, 25);
    EXPECT_EQ(counts.dropped, 5u);
    FireFromPanel(Internal(kInternalKeyPress));  // full: dropped too
    // This runs what is waiting and empties the pool, so there is room again for the key press
    // further down.
    InternalNullProcess();
    counts = GetInternalPoolCounts();
    EXPECT_EQ(counts.waiting, 0);
    EXPECT_EQ(counts.run, 25u);
    int downs = 0, ups = 0;
    platform::TbEvent e;
    // Each click gives one down and one up. Taking events until none is left also clears the
    // queue, so the next event taken must come from the key press.
    while (platform::TakePendingEvent(0xFFFF, e)) {
        downs += e.what == platform::kEvMouseDown;
        ups += e.what == platform::kEvMouseUp;
    }
    EXPECT_EQ(downs, 25);
    EXPECT_EQ(ups, 25);

    FireFromPanel(Internal(kInternalKeyPress));
    InternalNullProcess();
    ASSERT_TRUE(platform::TakePendingEvent(0xFFFF, e));
    EXPECT_EQ(e.what, platform::kEvKeyDown);
    // The low byte 0x20 is the space character and the byte above it, 0x31, is key code 49, the
    // space bar.
    EXPECT_EQ(e.message, 0x3120u);
}

TEST_F(InternalDeviceTest, SetTimeSetClockAndKeyPatchCommands) {
    TRACK_DEF* a = NewList("A");
    SetCurrentCueListTrack(a, nullptr);
    THE_SEQ_CUE set = Internal(kInternalSetTime);
    // Set Time takes the new time from the cue's end time: 42 seconds become 42 * 120 = 5040 ticks
    // on the list.
    set.CueEnd = Secs(42);
    FireFromPanel(set);
    EXPECT_EQ(TimeToTicks(a->CurrentTime), 42 * 120);
    THE_SEQ_CUE clock = Internal(kInternalSetClock);
    // This only writes the clock source into the cue; the list takes it over when the cue is
    // fired.
    ASSERT_EQ(InternalSetClockSource(&clock, 250), 4);
    FireFromPanel(clock);
    EXPECT_EQ(a->ClockSource, 250);

    ClearKeyPatchesForTests();
    CreatePatch(3, "Three", &MakeDefaultKeys);
    CreatePatch(1, "One", &MakeDefaultKeys);
    // Patch 1 is current at this point, so opening patch 3 has to make a visible change.
    EXPECT_STREQ(GetCurrentKeyPatch()->number, "1");
    FireFromPanel(Internal(kInternalOpenKeyPatch, "3"));
    EXPECT_STREQ(GetCurrentKeyPatch()->number, "3");
    FireFromPanel(Internal(kInternalOpenKeyPatch, "8"));  // no such patch: unchanged
    EXPECT_STREQ(GetCurrentKeyPatch()->number, "3");
    // TearDown of this fixture does not clear key patches itself, so the test removes the ones it
    // made.
    ClearKeyPatchesForTests();
}

}  // namespace
}  // namespace seqtest
