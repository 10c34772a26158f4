// Edits of whole cue lists: the four paste modes, relative and absolute times, cue searches by
// number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seq_dialogs.h"
#include "seq_fixture.h"

namespace seqtest {
namespace {

// Checks edits that touch a whole cue list: pasting a clipboard, changing between relative and
// absolute times, and finding a cue by number. Lists and clipboard are built from pairs of seconds
// and id, and Cues reads a list back in the same form, so expected results can be written as plain
// pairs. The paste mode is a setting that outlives a test, and the clipboard belongs to the
// fixture, so TearDown resets the one and empties the other.
class ListEditsTest : public SequencerTest {
protected:
    void TearDown() override {
        CuePasteMode(2, kPasteAfter);
        DeleteAllListElements(&clipboard);
        SequencerTest::TearDown();
    }
    // (time in seconds, id) of every cue of a list, in list order.
    static std::vector<std::pair<int, int>> Cues(const TRACK_DEF* list) {
        std::vector<std::pair<int, int>> out;
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
            out.emplace_back(static_cast<int>(TimeToTicks(NodeCue(n)->CueStart) / 120), NodeCue(n)->Data1);
        return out;
    }
    TRACK_DEF* ListOf(std::vector<std::pair<int, int>> cues) {
        TRACK_DEF* list = NewList();
        for (auto [secs, id] : cues) AddCue(list, MakeCue(secs * 120L, static_cast<short>(id)));
        return list;
    }
    // The index counts from 0 and must be smaller than the number of cues, as the walk does not
    // check for the end of the list.
    static void Select(TRACK_DEF* list, int index) {
        LISTNODE* n = GetFirstNode(list->Cues);
        for (int i = 0; i < index; ++i) n = GetNextNode(n);
        NodeCue(n)->Flags |= kCueSelected;
    }
    void FillClipboard(std::vector<std::pair<int, int>> cues) {
        // The list must stay unsorted, or the cues would be put in time order and the paste tests
        // could not tell clipboard order from time order.
        clipboard.flags = kListUnsorted;
        for (auto [secs, id] : cues) {
            THE_SEQ_CUE cue = MakeCue(secs * 120L, static_cast<short>(id));
            AddNode(1, 1, &clipboard, &cue);
        }
    }
    LINKEDLIST clipboard{kListUnsorted, static_cast<int16_t>(sizeof(THE_SEQ_CUE)), &TimeCompare, &DeleteTheSeqCue,
                         &CueLinkedListMessages};
};

TEST_F(ListEditsTest, PasteModes) {
    struct Case {
        const char* name;
        int16_t mode;
        int selected;  // -1: none
        std::vector<std::pair<int, int>> destination;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"after the selected cue, at its time, in clipboard order", kPasteAfter, 1, {{5, 1}, {10, 2}, {20, 3}},
         {{5, 1}, {10, 2}, {10, 91}, {10, 92}, {10, 93}, {20, 3}}},
        {"before the first cue: at the head", kPasteBefore, 0, {{5, 1}, {10, 2}},
         {{5, 91}, {5, 92}, {5, 93}, {5, 1}, {10, 2}}},
        {"no selection: nothing", kPasteAfter, -1, {{5, 1}}, {{5, 1}}},
        {"empty list: by time", kPasteBefore, -1, {}, {{1, 93}, {30, 92}, {40, 91}}},
        {"merge by time", kPasteMerge, -1, {{5, 1}, {35, 2}}, {{1, 93}, {5, 1}, {30, 92}, {35, 2}, {40, 91}}},
    };
    // The times run backwards on purpose. Pasting at a selected cue keeps the order 91, 92, 93 and
    // gives all three that cue's time, while pasting by time turns it into 93, 92, 91. The
    // clipboard is filled once for all cases, so a paste has to leave it intact.
    FillClipboard({{40, 91}, {30, 92}, {1, 93}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTrackListForTests();
        TRACK_DEF* list = ListOf(c.destination);
        SetCurrentCueListTrack(list, nullptr);
        if (c.selected >= 0) Select(list, c.selected);
        ListCustomPaste(nullptr, c.mode, &clipboard, list->Cues, nullptr);
        EXPECT_EQ(Cues(list), c.expected);
    }
    // Mode 4: the caller places each copy.
    ClearTrackListForTests();
    TRACK_DEF* list = ListOf({{5, 1}});
    // The callback captures nothing, so its counter has to be static; it is set to 0 separately
    // because a static keeps its value if the test runs again in the same process.
    static int placed;
    placed = 0;
    ListCustomPaste(nullptr, kPastePlaced, &clipboard, list->Cues,
                    [](LINKEDLIST*, LINKEDLIST* destination, LISTNODE* node) {
                        ++placed;
                        AddNode(0, 1, destination, NodeCue(node));
                    });
    EXPECT_EQ(placed, 3);
    // One cue was there before and the callback added three.
    EXPECT_EQ(Cues(list).size(), 4u);
    EXPECT_EQ(CuePasteMode(1, 0), kPasteAfter);
    // With 2 as first argument the call sets the mode; with 1 or 4 it answers the mode in force.
    CuePasteMode(2, kPasteMerge);
    EXPECT_EQ(CuePasteMode(4, 0), kPasteMerge);
    CuePasteMode(2, 9);  // not a mode: kept
    EXPECT_EQ(CuePasteMode(1, 0), kPasteMerge);
}

TEST_F(ListEditsTest, RelativeTimesAndBackWithTheBaseTime) {
    TRACK_DEF* list = ListOf({{10, 1}, {12, 2}, {17, 3}});
    ASSERT_TRUE(ConvertCueListToRelativeTimes(list));
    // The first cue's time becomes the base and is taken off every cue: 10, 12, 17 with base 10
    // give 0, 2, 5. Going back adds the base again.
    EXPECT_EQ(Cues(list), (std::vector<std::pair<int, int>>{{0, 1}, {2, 2}, {5, 3}}));
    EXPECT_EQ(TimeToTicks(list->baseTime), 10 * 120);
    EXPECT_FALSE(ConvertCueListToRelativeTimes(list)) << "already relative";
    ASSERT_TRUE(ConvertCueListToAbsoluteTimes(list));
    EXPECT_EQ(Cues(list), (std::vector<std::pair<int, int>>{{10, 1}, {12, 2}, {17, 3}}));

    // The base-time dialog's answer moves the list: the program's own dialog, where the user
    // types 20 seconds over the base it shows and presses Return.
    ASSERT_TRUE(ConvertCueListToRelativeTimes(list));
    {
        ProgramDialogs dialogs;
        // The keys are scripted before the conversion is called, because the call returns only
        // after the dialog has been answered. The first key is due 90 ms from now, the others
        // follow 40 ms apart, and Return comes last.
        double at = platform::ScriptNowMs() + 50;
        for (char c : std::string("0:0:20:0")) platform::ScriptKey(at += 40, static_cast<uint8_t>(c));
        platform::ScriptKey(at + 40, 13);
        ASSERT_TRUE(ConvertCueListToAbsoluteTimes(list));
        // The typed base of 20 replaces the old 10, so the relative times 0, 2, 5 become 20, 22,
        // 27.
        EXPECT_EQ(Cues(list), (std::vector<std::pair<int, int>>{{20, 1}, {22, 2}, {27, 3}}));
        EXPECT_TRUE(ProgramDialogs::NoWindowLeft());

        // Cancelled in the relative-times question: nothing changes.
        ProgramDialogs::Answer(3011, 2);
        // The list is absolute again at this point, so the refusal comes from the cancelled dialog
        // and not from the list being relative already.
        EXPECT_FALSE(ConvertCueListToRelativeTimes(list));
        EXPECT_FALSE(GetIsTrackRelative(list));
        EXPECT_TRUE(ProgramDialogs::NoWindowLeft());
    }

    // An empty list gets base zero.
    TRACK_DEF* empty = NewList("Empty");
    // This removes the scripted answers, so the cancel above cannot reach the conversion of the
    // empty list.
    DialogSeam().Reset();
    ASSERT_TRUE(ConvertCueListToRelativeTimes(empty));
    EXPECT_EQ(TimeToTicks(empty->baseTime), 0);
}

TEST_F(ListEditsTest, NumericSearchTakesTheCueAtOrBeforeTheNumber) {
    TRACK_DEF* list = NewList();
    long t = 0;
    for (const char* number : {"5", "6", "8"}) {
        t += 120;
        THE_SEQ_CUE cue = MakeCue(t, static_cast<short>(t / 120));
        cue.CueNumber = const_cast<char*>(number);
        AddCue(list, cue);
    }
    SetCurrentCueListTrack(list, nullptr);
    // No cue is numbered 7.5; the nearest one not above it is 6, between 5 and 8. The search then
    // steps the list from there, which fires 6 and leaves 8 as the next cue.
    EXPECT_EQ(FindLXCue(4, list, "7.5", nullptr), 1);
    EXPECT_EQ(list->PlayingState, kTrackPlaying);
    TheRecorder().Clear();
    // The go step fired cue 6 and moved on.
    ASSERT_NE(list->NextCue, nullptr);
    EXPECT_STREQ(NodeCue(list->NextCue)->CueNumber, "8");
}

}  // namespace
}  // namespace seqtest
