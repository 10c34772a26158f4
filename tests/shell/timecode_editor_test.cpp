// Timecode editors: the typed-entry dialog's reading of free-form times, and the in-place editor
// driven by the pointer and keys on the scripted timeline, with the framework's arithmetic.
#include <string>
#include <vector>

#include "core/seam.h"
#include "devices/framework/register.h"
#include "devices/framework/timecode.h"
#include "sequencer/register.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/register.h"
#include "shell/window/TimecodeEditors.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

class TimecodeEditorTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        RegisterDeviceFramework();
        DisplayTimeFrameMode(2, 3);  // 25 frames per second
    }
    void TearDown() override {
        ClearTrackListForTests();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Keys 40 ms apart from now.
    static double Keys(const std::vector<uint8_t>& keys, double startMs = 50) {
        double t = ScriptNowMs() + startMs;
        for (uint8_t k : keys) {
            ScriptKey(t, k);
            t += 40;
        }
        return t;
    }
    static bool Same(const SMPTE_FIELDS& a, int h, int m, int s, int f) {
        return a.hours == h && a.mins == m && a.secs == s && a.frames == f;
    }
    Rect cell = platform::MakeRect(200, 200, 300, 218);
};

TEST_F(TimecodeEditorTest, TypedTimesFillFromTheRight) {
    struct Case {
        const char* text;
        bool ok;
        int h, m, s, f;
    };
    for (const Case& c : {Case{"5", true, 0, 0, 0, 5}, Case{"1.2", true, 0, 0, 1, 2}, Case{"1:2:3:4:5", true, 1, 2, 3, 4},
                          Case{"-1:0:0:0", true, 1, 0, 0, 0}, Case{"0:60:0", false, 0, 0, 0, 0}, Case{"25", false, 0, 0, 0, 0}, Case{"24", true, 0, 0, 0, 24},
                          Case{"127:0:0:0", false, 0, 0, 0, 0}, Case{"", true, 0, 0, 0, 0},
                          Case{"1234567890123456789012345678901234567890", false, 0, 0, 0, 0}, Case{"12abc", true, 0, 0, 0, 12}}) {
        SMPTE_FIELDS t{9, 9, 9, 9};
        EXPECT_EQ(ParseTypedTimecode(c.text, 25, &t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(Same(t, c.h, c.m, c.s, c.f)) << c.text;
        }
    }
}

TEST_F(TimecodeEditorTest, TypedEntryDialogConvertsFramesToTicks) {
    SMPTE_FIELDS t{};
    double at = Keys({8});
    for (char c : std::string("1.12")) ScriptKey(at += 40, static_cast<uint8_t>(c));
    ScriptKey(at + 40, 13);
    EditSMPTENumber(&t, &cell);
    EXPECT_TRUE(Same(t, 0, 0, 1, ConvertFramesForTimeEditing(12)));

    // An out-of-range entry keeps the dialog open; Escape then leaves the time alone.
    SMPTE_FIELDS kept{1, 2, 3, 4};
    at = Keys({8});
    for (char c : std::string("0:0:60:0")) ScriptKey(at += 40, static_cast<uint8_t>(c));
    ScriptKey(at + 40, 13);
    ScriptKey(at + 200, 27);
    EXPECT_EQ(EditSMPTENumberWithFrames(&kept, 25, &cell), 0);
    EXPECT_TRUE(Same(kept, 1, 2, 3, 4));
}

TEST_F(TimecodeEditorTest, InPlaceDigitsArrowsAndWrap) {
    SMPTE_FIELDS t{};
    // The press that opened the editor lies on the first character: the tens of hours.
    platform::WarpMouse(Point{static_cast<short>(cell.top + 5), static_cast<short>(cell.left + 2)});
    Keys({platform::kChRight, platform::kChRight, '7', '3', platform::kChLeft, platform::kChLeft, platform::kChLeft,
          platform::kChLeft, '5', '1', 13});
    EXPECT_EQ(NewEditSMPTENumber(&t, 0, 16, &cell), 4);
    // 7 was refused at the tens of minutes; left from the tens of hours wrapped to the frames,
    // whose digit then wrapped the cursor to the tens of hours.
    EXPECT_TRUE(Same(t, 10, 30, 0, ConvertFramesForTimeEditing(5))) << t.hours << ":" << t.mins << ":" << t.secs
                                                                    << ":" << t.frames;
}

TEST_F(TimecodeEditorTest, ArrowsStepTheTimeAndTheSelectedCues) {
    // The sequencer steps the current list's selected cues with each arrow, as the program wires it:
    // a selected cue at 0 s and one at 2 s, and one not selected at 5 s.
    RegisterSequencer();
    ClearTrackListForTests();
    TRACK_DEF* list = CreateTrack(0, "Steps");
    ASSERT_NE(list, nullptr);
    SetCurrentCueListTrack(list, nullptr);
    for (auto [secs, selected] : {std::pair{0, true}, std::pair{2, true}, std::pair{5, false}}) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = 1;
        cue.Command = 1;
        cue.Data1 = static_cast<short>(secs);
        cue.CueStart = TicksToTime(secs * 120L);
        if (selected) cue.Flags |= kCueSelected;
        std::lock_guard lock(SequencerMutex());
        ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1);
    }
    SMPTE_FIELDS t{0, 0, 5, 0};
    platform::WarpMouse(Point{static_cast<short>(cell.top + 5), static_cast<short>(cell.left + 2)});
    // Right five times reaches the ones of seconds; two ups, one down.
    Keys({platform::kChRight, platform::kChRight, platform::kChRight, platform::kChRight, platform::kChRight,
          platform::kChUp, platform::kChUp, platform::kChDown, 13});
    EXPECT_EQ(NewEditSMPTENumber(&t, 1, 16, &cell), 4);
    EXPECT_TRUE(Same(t, 0, 0, 6, 0));
    // Up, up, down by the second the cursor is on: the selected cues end one second later
    // (the down step last, so an add taken for a subtract or a lost step shows); the other stays.
    std::vector<std::pair<int, long>> starts;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        starts.emplace_back(NodeCue(n)->Data1, static_cast<long>(TimeToTicks(NodeCue(n)->CueStart)));
    EXPECT_EQ(starts, (std::vector<std::pair<int, long>>{{0, 120}, {2, 360}, {5, 600}}));
}

TEST_F(TimecodeEditorTest, ClickOutsideStoresTheTypedTime) {
    SMPTE_FIELDS t{};
    platform::WarpMouse(Point{static_cast<short>(cell.top + 5), static_cast<short>(cell.left + 2)});
    double at = Keys({'2'});
    platform::ScriptClick(at + 60, Point{700, 900});
    EXPECT_EQ(NewEditSMPTENumber(&t, 2, 16, &cell), 0x604);
    EXPECT_TRUE(Same(t, 20, 0, 0, 0));
}

TEST_F(TimecodeEditorTest, WithNoDigitSelectedKeysDoNothing) {
    SMPTE_FIELDS t{1, 2, 3, 4};
    platform::WarpMouse(Point{700, 900});  // the opening press was not on the field
    Keys({'5', platform::kChUp, platform::kChRight, 13});
    EXPECT_EQ(NewEditSMPTENumber2013(&t, 0, 16, &cell), 4);
    EXPECT_TRUE(Same(t, 1, 2, 3, 4));
}

}  // namespace
