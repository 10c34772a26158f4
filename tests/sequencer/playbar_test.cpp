// Clocks of the play bar and of the lists, the clock-source menu and the play-bar buttons.
#include "devices/framework/services.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/register.h"
#include "seq_fixture.h"
#include "sequencer/cuetext.h"
#include "sequencer/register.h"
#include "sequencer/system_clock.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

namespace seqtest {
namespace {

// The wall clock and the 1/60 s system tick, set by the tests.
int16_t gHours = 0, gMins = 0, gSecs = 0, gDay = 1;
uint32_t gSystemTicks = 100000;
void TestTime(int16_t* h, int16_t* m, int16_t* s, int16_t* d) {
    *h = gHours;
    *m = gMins;
    *s = gSecs;
    *d = gDay;
}
// This counter stands still while Tick runs: it is local to this file and moves only where a test
// adds to it. Play-bar time and system time can therefore be advanced separately, which the
// fifteen-second and 30-tick tests rely on.
uint32_t TestTicks() { return gSystemTicks; }

// Puts the two fake clocks above in place of the sequencer's own. SetUp does not reset the
// globals, so their values carry over from one test to the next; tests add to gSystemTicks instead
// of assigning it and call SetWallClock before they depend on a time.
class PlayBarTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        SetSequencerClockForTests({TestTime, TestTicks});
    }
    // Changes the fake wall clock and at once copies it into the sequencer's time-of-day clock. A
    // test that wants the wall clock to move on unnoticed writes the globals directly, as the
    // whole-minute test does with gHours.
    void SetWallClock(int h, int m, int s, int day) {
        gHours = static_cast<int16_t>(h);
        gMins = static_cast<int16_t>(m);
        gSecs = static_cast<int16_t>(s);
        gDay = static_cast<int16_t>(day);
        SetTimeOfDayFromSystem();
    }
};

ENCODED_SMPTE_FRAME T(int h, int m, int s, int f) {
    return ENCODED_SMPTE_FRAME{static_cast<int16_t>(h), static_cast<int16_t>(m), static_cast<int16_t>(s),
                               static_cast<int16_t>(f)};
}

TEST_F(PlayBarTest, InternalClockAdvancesThreeTicksPerPlayBarTickOnlyWhilePlaying) {
    TRACK_DEF* playing = NewList("A");
    TRACK_DEF* stopped = NewList("B");
    StartSequence(playing);
    Tick(60);
    // One play-bar tick is 3 time ticks and a second has 120, so 60 ticks give 180: 1 second and
    // 60 frames. The cast binds the temporary to a const reference so that its address can be
    // taken; it lives until the end of this statement.
    EXPECT_EQ(CompareFrames(&playing->CurrentTime, &(const ENCODED_SMPTE_FRAME&)T(0, 0, 1, 60)), 0);
    EXPECT_EQ(TimeToTicks(stopped->CurrentTime), 0);
    EXPECT_EQ(TimeToTicks(GetPlayBarClocks().absolute), 180);
}

// Day 1 is Sunday, and a day-of-week list runs on (day - 1) * 24 + hour. Tuesday, day 3, at 10:00
// is 48 + 10 = 58; Saturday at 23:00 is 144 + 23 = 167, after which the week starts again at 0.
TEST_F(PlayBarTest, TimeOfDayWrapsAtMidnightAndDayOfWeekCountsHoursFromSunday) {
    struct Case {
        const char* what;
        int16_t source;
        int day;
        ENCODED_SMPTE_FRAME start;     // the time-of-day clock before the tick
        ENCODED_SMPTE_FRAME expected;  // the list's time after one tick
    };
    const Case cases[] = {
        {"time of day passes midnight", kClockTimeOfDay, 1, T(23, 59, 59, 119), T(0, 0, 0, 2)},
        {"day of week on a Tuesday at 10:00", kClockDayOfWeek, 3, T(10, 0, 0, 0), T(58, 0, 0, 3)},
        {"day of week passes from Tuesday's hour 71 to 72", kClockDayOfWeek, 3, T(23, 59, 59, 119), T(72, 0, 0, 2)},
        {"day of week passes from Saturday's hour 167 to Sunday's 0", kClockDayOfWeek, 7, T(23, 59, 59, 119),
         T(0, 0, 0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTrackListForTests();
        SetWallClock(c.start.hours, c.start.mins, c.start.secs, c.day);
        // Just set: the next tick does not set it again from the wall clock.
        TRACK_DEF* list = NewList();
        list->ClockSource = c.source;
        // The state is written directly, so the list is playing without StartSequence having
        // touched its time or its cues; the tick below derives the list's time from the clock
        // source.
        list->PlayingState = kTrackPlaying;
        // The wall clock gives whole seconds: run the shared clocks up to the start's ticks
        // (119 is no multiple of 3, so the last 2 ticks are added to the result instead).
        for (int i = 0; i < c.start.frames / 3; ++i)
            UpdateAbsoluteClock();
        ENCODED_SMPTE_FRAME tod{};
        GetTimeOfDay(&tod);
        // With 119 start frames the loop makes 39 updates, which is 117 ticks, so 2 are missing.
        // The tick then lands exactly on midnight, and 0 + 2 equals the expected 0:0:0:2. For a
        // start with 0 frames nothing is missing.
        const int64_t missing = TimeToTicks(c.start) - TimeToTicks(tod);
        // These two bounds prove that the shared clock really stands at the case's start, less the
        // remainder of the division by 3. Without them a wrong start could be hidden by adding the
        // difference to the result.
        ASSERT_GE(missing, 0);
        ASSERT_LT(missing, 3);
        Tick();
        const int64_t got = TimeToTicks(list->CurrentTime);
        EXPECT_EQ(got + missing, TimeToTicks(c.expected)) << list->CurrentTime.hours << ":" << list->CurrentTime.mins
                                                          << ":" << list->CurrentTime.secs << ":"
                                                          << list->CurrentTime.frames;
    }
}

// Two conditions must meet before the wall clock is read again: the running clock is at a whole
// minute, and more than fifteen seconds of system ticks have gone by since the last setting. The
// first Tick meets only the first condition, the second Tick meets both.
TEST_F(PlayBarTest, TimeOfDayIsSetAgainFromTheWallClockOnlyAtAWholeMinuteAfterFifteenSeconds) {
    SetWallClock(12, 0, 59, 2);
    TRACK_DEF* list = NewList();
    list->ClockSource = kClockTimeOfDay;
    list->PlayingState = kTrackPlaying;
    SetWallClock(12, 0, 59, 2);
    gHours = 18;  // the wall clock moved on meanwhile
    Tick(40);     // reaches 12:01:00: too soon after the last setting, keeps counting
    EXPECT_EQ(list->CurrentTime.hours, 12);
    // Fifteen seconds are 900 system ticks at 60 a second, so 901 is just past the limit. The 2400
    // play-bar ticks that follow are 60 seconds and carry the clock from 12:01:00 to 12:02:00.
    gSystemTicks += 901;
    Tick(40 * 60);  // the next whole minute: set from the wall clock
    EXPECT_EQ(list->CurrentTime.hours, 18);
}

TEST_F(PlayBarTest, ClockMenuOffersOnlyRegisteredSourcesAndNamesThem) {
    const std::vector<ClockMenuItem>& menu = SetupClockSourceMenu();
    std::vector<std::string> texts;
    for (const auto& item : menu)
        texts.push_back(item.text);
    // Menu items are numbered from 1 in this order, which gives item 3 for the time of day and 4
    // for the day of week below. A source that is not on the menu, such as time code before a
    // reader is registered, maps to item 0.
    EXPECT_EQ(texts, (std::vector<std::string>{"Internal", "Internal-Relative", "Time of Day", "Day Of Week"}));
    EXPECT_STREQ(GetClockStatusString(kClockTimeOfDay), "Time of Day");
    EXPECT_STREQ(GetClockStatusString(9), "Not available");
    EXPECT_EQ(GetClockModeFromMenuItem(3), kClockTimeOfDay);
    EXPECT_EQ(GetMenuItemFromClockSource(kClockDayOfWeek), 4);
    EXPECT_EQ(GetMenuItemFromClockSource(kClockMTC), 0);

    // A registered reader with two instances adds a separator and two items.
    CONTROL_DEVICE reader{};
    reader.commandCount = 1;
    RegisterDevice(29, &reader, 0);
    // The MIDI devices count their time code readers, as the program wires them.
    RegisterMidiDevices();
    ResetMTCReadersForTests(2);
    const std::vector<ClockMenuItem>& more = SetupClockSourceMenu();
    // Four fixed items, the separator and two readers make seven. The separator takes number 5, so
    // the readers are items 6 and 7, and item 7 stands for the second reader, kClockMTC + 1.
    ASSERT_EQ(more.size(), 7u);
    EXPECT_EQ(more[4].text, "(-");
    EXPECT_EQ(more[6].text, "Midi Time Code 2");
    EXPECT_EQ(GetClockModeFromMenuItem(7), kClockMTC + 1);
    // The reader count and the device registration outlive the test, so both are undone here;
    // otherwise later tests would find the extra menu items.
    ResetMTCReadersForTests(0);
    ClearDevices(29);
}

// A relative list stores each cue's delay after the one before it, and keeps the first cue's time
// apart as the base. Cues at 240, 600 and 1080 ticks become 0, 360 and 480 with base 240; going
// back adds them up again, 240 + 0 + 360 + 480 = 1080.
TEST_F(PlayBarTest, ChoosingRelativeConvertsToDelaysAndBack) {
    SetupClockSourceMenu();
    TRACK_DEF* list = NewList();
    for (int s : {2, 5, 9})
        AddCue(list, MakeCue(s * 120L, static_cast<short>(s)));
    ChangeTrackClockSourceFromMenu(list, GetMenuItemFromClockSource(kClockRelative));
    EXPECT_TRUE(GetIsTrackRelative(list));
    // Relative is a property of the list and not a clock source of its own: choosing it leaves the
    // source at internal, so code that needs to know must ask GetIsTrackRelative.
    EXPECT_EQ(list->ClockSource, kClockInternal);
    std::vector<int64_t> delays;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        delays.push_back(TimeToTicks(NodeCue(n)->CueStart));
    EXPECT_EQ(delays, (std::vector<int64_t>{0, 360, 480})) << "the first cue's time is the list's base";
    EXPECT_EQ(TimeToTicks(list->baseTime), 240);
    ChangeTrackClockSourceFromMenu(list, GetMenuItemFromClockSource(kClockTimeOfDay));
    EXPECT_FALSE(GetIsTrackRelative(list));
    EXPECT_EQ(list->ClockSource, kClockTimeOfDay);
    EXPECT_EQ(TimeToTicks(NodeCue(GetLastNode(list->Cues))->CueStart), 9 * 120);
}

// The steps run one after another on the same list, so each row depends on those before it, and
// `fired` is everything fired since the start. No tick runs in the loop: the cues that go, back
// and continue fire come from the button press itself.
TEST_F(PlayBarTest, PlayBarButtonsActOnTheCurrentList) {
    TRACK_DEF* list = NewList();
    AddCue(list, MakeCue(120, 1));
    AddCue(list, MakeCue(240, 2));
    SetCurrentCueListTrack(list, nullptr);
    struct Step {
        int16_t code;
        int16_t state;
        std::vector<short> fired;
    };
    list->NextCue = GetFirstNode(list->Cues);
    const Step steps[] = {
        {3, kTrackPlaying, {}},      // play
        {0, kTrackStopped, {}},      // stop
        {1, kTrackStopped, {1}},     // go
        {2, kTrackStopped, {1, 1}},  // back
        {4, kTrackRecording, {1, 1}},
        {20, kTrackStopped, {1, 1}},
        {18, kTrackPlaying, {1, 1, 1}},  // continue
        {9, kTrackPlaying, {1, 1, 1}},   // rewind
        {99, kTrackPlaying, {1, 1, 1}},
    };
    for (const Step& s : steps) {
        PlayBarButtonPress(s.code);
        EXPECT_EQ(list->PlayingState, s.state) << "code " << s.code;
        EXPECT_EQ(TheRecorder().Data1(), s.fired) << "code " << s.code;
    }
    // After the rewind the first cue is next again, and the unknown code 99 that follows leaves
    // both the next cue and the playing state alone.
    EXPECT_EQ(NodeCue(list->NextCue)->Data1, 1);
}

TEST_F(PlayBarTest, AListOnTheSharedClockNeverPlaysAndRecordTimeIsTheCurrentList) {
    TRACK_DEF* list = NewList();
    list->ClockSource = kClockShared;
    StartSequence(list);
    EXPECT_EQ(GetTrackPlayingState(list), kTrackStopped);
    TRACK_DEF* other = NewList("Other");
    SetCurrentCueListTrack(other, nullptr);
    StartSequence(other);
    Tick(5);
    // A value the clock cannot have reached, so the check fails if GetRealRecordTime leaves its
    // argument untouched. Five ticks of the current list give 5 * 3 = 15.
    ENCODED_SMPTE_FRAME t = Secs(99);
    GetRealRecordTime(&t);
    EXPECT_EQ(TimeToTicks(t), 15);
}

TEST_F(PlayBarTest, RegistrationHandsThePlayBarTickToTheRealTimeTick) {
    RegisterSequencer();
    TRACK_DEF* list = NewList();
    AddCue(list, MakeCue(3, 1));
    StartSequence(list);
    // The tick is called through the service table, not directly. One tick brings the list to time
    // 3, where its cue lies, so the cue must fire on this very call and the absolute clock must
    // read 3.
    SequencerServices().PlayBarTick();
    EXPECT_EQ(TheRecorder().Data1(), (std::vector<short>{1}));
    ENCODED_SMPTE_FRAME t{};
    SequencerServices().GetAbsoluteTime(&t);
    EXPECT_EQ(TimeToTicks(t), 3);
    EXPECT_EQ(EventLoopWork().CueWindowThread.get(), &CueWindowThread);
    EXPECT_EQ(EventLoopWork().CueWindowThread.filledBy(), Subsystem::Sequencer);
    ASSERT_NE(PanelKinds().Find(kPanelCueLists), nullptr);
    // Registration filled four tables shared by the whole program; they are emptied so that the
    // next test does not run with the sequencer still registered.
    SequencerServices().Reset();
    SequencerStartup().Reset();
    EventLoopWork().Reset();
    PanelKinds().Clear();
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

// On the day-of-week clock an hour count is split into a day and an hour of that day: 49 gives 49
// / 24 = 2 for the glyph and 49 % 24 = 1 for the hour, padded to two places. Other clocks have no
// day, which is glyph -1.
TEST_F(PlayBarTest, CueRowTextsFollowTheListsClock) {
    THE_SEQ_CUE cue = MakeCue(0, 1);
    cue.CueStart = ENCODED_SMPTE_FRAME{49, 10, 0, 0};
    const CUE_CELL day = CueCellText(&cue, kCueColumnStart, 1, kClockDayOfWeek);
    EXPECT_EQ(day.dayGlyph, 2);
    EXPECT_EQ(day.text.find("49"), std::string::npos);
    EXPECT_NE(day.text.find(" 1:10:"), std::string::npos) << day.text;
    EXPECT_EQ(CueCellText(&cue, kCueColumnStart, 1, kClockInternal).dayGlyph, -1);
    cue.Flags = kCueWaitPoint;
    EXPECT_TRUE(CueCellText(&cue, kCueColumnStart, 1, kClockRelative).text.empty()) << "a waiting relative cue shows its icon";
    EXPECT_EQ(CueCellText(&cue, kCueColumnRow, 7, kClockInternal).text, "7");
    EXPECT_EQ(CueCellText(&cue, kCueColumnDevice, 1, kClockInternal).text, "Recorder");
    // No device is known under this type, and the device, command and sub-command columns each
    // have to say so instead of reading from a missing device.
    cue.DeviceType = 90;
    for (int16_t column : {kCueColumnDevice, kCueColumnCommand, kCueColumnSubCommand})
        EXPECT_EQ(CueCellText(&cue, column, 1, kClockInternal).text, "Not Known");
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

// UpdateDisplayedCue returns the bits of what changed since its last call and remembers the new
// state, so each call affects the next. The cue lies at 600 ticks and the loop ends at 240, so
// nothing fires and only the time can change: 80 ticks are 2 seconds, hence two redraws.
TEST_F(PlayBarTest, TheSequenceListShowsAPlayingListsTimeOnceASecond) {
    TRACK_DEF* list = NewList();
    list->NextCueShow = 1;
    AddCue(list, MakeCue(600, 1));
    StartSequence(list);
    EXPECT_EQ(UpdateDisplayedCue(list), kActivityCount | kActivityStatus | kActivityNextCue);
    int redraws = 0;
    for (int i = 0; i < 80; ++i) {  // 2 s
        Tick();
        redraws += (UpdateDisplayedCue(list) & kActivityTime) != 0 ? 1 : 0;
    }
    EXPECT_EQ(redraws, 2);
    StopSequence(list);
    EXPECT_EQ(UpdateDisplayedCue(list), kActivityStatus);
    list->CurrentTime.frames = 5;  // a stopped list shows every tick change
    EXPECT_EQ(UpdateDisplayedCue(list), kActivityTime);

    // Steps past the 30-tick limit, so that the first request is answered at once. The second
    // request comes at the same system tick and gets 0, but it is not dropped: 30 ticks later it
    // is returned.
    gSystemTicks += 100;
    ShowTrackActivity(8);
    EXPECT_EQ(ShowTrackActivity(1), kActivityTime);
    ShowTrackActivity(2);
    EXPECT_EQ(ShowTrackActivity(1), 0) << "at most every 30 system ticks";
    gSystemTicks += 30;
    EXPECT_EQ(ShowTrackActivity(1), kActivityCount);
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

TEST_F(PlayBarTest, ClockPopUpAndListMenusActOnTheirList) {
    TRACK_DEF* list = NewList();
    SetCurrentCueListTrack(list, nullptr);
    char text[64];
    SetClockMode(4, 0, nullptr, 0);
    // The source is changed behind the pop-up's back to a number without a clock. The pop-up's
    // text is then "Not loaded", unlike GetClockStatusString, which answers "Not available" for
    // the same number.
    list->ClockSource = 9;  // no such source
    SetClockMode(5, 0, text, sizeof text);
    EXPECT_STREQ(text, "Not loaded");
    list->ClockSource = kClockInternal;
    SetClockMode(4, 0, nullptr, 0);
    EXPECT_EQ(GetCheckedClockMenuItem(), 1);
    SetClockMode(1, 3, nullptr, 0);  // "Time of Day"
    EXPECT_EQ(list->ClockSource, kClockTimeOfDay);
    EXPECT_EQ(SetClockMode(3, 0, nullptr, 0), 3);
    SetClockMode(5, 0, text, sizeof text);
    EXPECT_STREQ(text, "Time of Day");
    list->ClockSource = kClockInternal;

    for (short i = 1; i <= 3; ++i)
        AddCue(list, MakeCue(i * 120L, i));
    struct Step {
        int16_t item;
        int16_t state;
        int next;  // Data1 of the next cue
    };
    // Starting at the last cue shows which items move the next cue: item 1 plays on from cue 3,
    // while item 3 goes back to cue 1. The steps build on each other, and the item numbers are not
    // the play bar's codes: there code 3 is play.
    list->NextCue = GetLastNode(list->Cues);
    const Step steps[] = {{1, kTrackPlaying, 3}, {3, kTrackPlaying, 1}, {8, kTrackPlaying, 2}, {5, kTrackStopped, 2},
                          {4, kTrackPlaying, 1}, {2, kTrackStopped, 1}, {7, kTrackPlaying, 2}};
    for (const Step& s : steps) {
        TrackStatusMenuChoice(list, s.item);
        EXPECT_EQ(list->PlayingState, s.state) << "item " << s.item;
        EXPECT_EQ(NodeCue(list->NextCue)->Data1, s.next) << "item " << s.item;
    }
    TrackStatusMenuChoice(list, 11);
    EXPECT_EQ(list->TimelineOption, 1);
    list->NextCueShow = 0;
    TrackDisplayMenuChoice(list, 3);
    TrackDisplayMenuChoice(list, 7);
    // Item 3 switches bit 0x40 and item 7 bit 0x10, together 0x50. Choosing item 3 a second time
    // clears only its own bit and leaves 0x10.
    EXPECT_EQ(list->NextCueShow, 0x50);
    TrackDisplayMenuChoice(list, 3);
    EXPECT_EQ(list->NextCueShow, 0x10);
}

// The return value tells three outcomes apart: 0 when no cue is selected, 4 when the selected cue
// already stands in the right place, 1 when it was moved. Moving cue 1 from 120 to 1200 ticks puts
// it behind the cues at 240 and 360.
TEST_F(PlayBarTest, SortingAfterATimeEditOfTheSelectedCues) {
    TRACK_DEF* list = NewList();
    SetCurrentCueListTrack(list, nullptr);
    for (short i = 1; i <= 3; ++i)
        AddCue(list, MakeCue(i * 120L, i));
    EXPECT_EQ(SortCurrentTrackSelectedCues(), 0);
    THE_SEQ_CUE* first = NodeCue(GetFirstNode(list->Cues));
    first->Flags |= kCueSelected;
    EXPECT_EQ(SortCurrentTrackSelectedCues(), 4) << "in its place already";
    first->CueStart = Secs(10);
    EXPECT_EQ(SortCurrentTrackSelectedCues(), 1);
    EXPECT_EQ(NodeCue(GetLastNode(list->Cues))->Data1, 1);
}

}  // namespace
}  // namespace seqtest

namespace seqtest {
namespace {

TEST_F(PlayBarTest, TheAbsoluteClockRunsPastThreeHundredHours) {
    PLAYBAR_CLOCKS clocks{};
    clocks.absolute = T(299, 59, 59, 119);
    clocks.timeOfDay = T(23, 59, 59, 119);
    // The clocks are set by hand, since reaching 300 hours by ticking would take 43,200,000 ticks.
    // Three ticks add 9: 299:59:59:119 becomes 300:0:0:8, while the time of day starts again at 0
    // hours.
    SetPlayBarClocksForTests(clocks);
    // A note-off due after the 300th hour still goes out.
    const ENCODED_SMPTE_FRAME due = T(300, 0, 0, 3);
    PutInpNoteOffBuffer(60, 0, 0, 0, nullptr, &due);  // flag clear: nothing is written
    Tick(3);
    ENCODED_SMPTE_FRAME t{};
    GetAbsoluteTime(&t);
    EXPECT_EQ(TimeToTicks(t), TimeToTicks(T(300, 0, 0, 8)));
    EXPECT_FALSE(PeekFirstActiveSNode(&NoteOffBuffer, nullptr)) << "the note-off left the list";
    ENCODED_SMPTE_FRAME tod{};
    GetTimeOfDay(&tod);
    EXPECT_LT(tod.hours, 24);
}

}  // namespace
}  // namespace seqtest
