// Searches over the show's cues, the cue a drag carries and the cues dragged out of buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "seq_fixture.h"
#include "sequencer/cue_searches.h"
#include "sequencer/internal_device.h"
#include "sequencer/key_patches.h"
#include "shell/keyboard.h"

namespace seqtest {
namespace {

// Runs the searches over the current list and the whole show, and builds the cues that a drag
// carries. Each test makes its lists through the SequencerTest base, sets one as current where the
// tested function takes no list, then reads the outcome back by walking the list's nodes.
// Selection flags and the Data1 number tell the cues apart after a change.
class CueSearchTest : public SequencerTest {
protected:
    // The key patches and the dragged cue are global state outside the track list, so each test
    // has to clear them or the next one would find them.
    void TearDown() override {
        ClearKeyPatchesForTests();
        ClearDraggedCueForTests();
        SequencerTest::TearDown();
    }
};

TEST_F(CueSearchTest, SelectedCuesOfOneDeviceOrOfAny) {
    TRACK_DEF* list = NewList();
    SetCurrentCueListTrack(list, nullptr);
    // (device, selected) per cue.
    const std::vector<std::pair<short, bool>> cues = {{23, true}, {23, false}, {40, true}, {23, true}};
    // Starts of 120, 240, 360 and 480 ticks keep the list in the table's order, which the expected
    // commands below rely on.
    long t = 0;
    for (auto [device, selected] : cues) {
        THE_SEQ_CUE cue = MakeCue(t += 120, 0, device);
        if (selected) cue.Flags |= kCueSelected;
        AddCue(list, cue);
    }
    // Change 4 sets the command. Only the first and last cue are both selected and on device 23,
    // so two change.
    EXPECT_EQ(SearchAllSelectedCuesCurrentSeq(4, 23, 2, nullptr), 2);
    std::vector<short> commands;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) commands.push_back(NodeCue(n)->Command);
    EXPECT_EQ(commands, (std::vector<short>{2, 1, 1, 2}));
    EXPECT_EQ(SearchAllSelectedCuesCurrentSeq(8, 0, 9, nullptr), 3) << "device 0: every selected cue";
    // Change 1 sets the DeviceID, here to 5 on the third cue, the only one on device 40.
    EXPECT_EQ(SearchAllSelectedCuesCurrentSeq(1, 40, 5, nullptr), 1);
    EXPECT_EQ(NodeCue(GetNextNode(GetNextNode(GetFirstNode(list->Cues))))->DeviceID, 5);
    EXPECT_EQ(SearchAllSelectedCuesCurrentSeq(64, 0, 1, nullptr), 3) << "an unknown change visits and changes nothing";
}

TEST_F(CueSearchTest, TheTimeEditorsArrowsMoveTheSelectedCuesAndKeepTheirOrder) {
    TRACK_DEF* list = NewList();
    SetCurrentCueListTrack(list, nullptr);
    // Data1 repeats the start second, so a cue is still recognised after its time moves.
    for (auto [secs, selected] : {std::pair{1, true}, std::pair{3, false}, std::pair{5, true}}) {
        THE_SEQ_CUE cue = MakeCue(secs * 120L, static_cast<short>(secs));
        if (selected) cue.Flags |= kCueSelected;
        AddCue(list, cue);
    }
    auto order = [&] {
        std::vector<std::pair<int, int>> out;
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
            out.emplace_back(NodeCue(n)->Data1, static_cast<int>(TimeToTicks(NodeCue(n)->CueStart) / 120));
        return out;
    };
    StepSelectedCueStarts(Secs(3), true);
    // Cue 1 goes to 4 and cue 5 to 8; cue 1 passes the unselected cue at 3, so the list has to be
    // reordered.
    EXPECT_EQ(order(), (std::vector<std::pair<int, int>>{{3, 3}, {1, 4}, {5, 8}}));
    StepSelectedCueStarts(Secs(6), false);  // cue 1 would go below zero: it stops at zero
    EXPECT_EQ(order(), (std::vector<std::pair<int, int>>{{1, 0}, {5, 2}, {3, 3}}));
}

TEST_F(CueSearchTest, TheWholeShowCountsListsAndKeyPatchesApart) {
    TRACK_DEF* list = NewList();
    AddCue(list, MakeCue(120, 7));
    MakeKeyboardControlWindow();
    THE_SEQ_CUE key = MakeCue(0, 7);
    SetKeyToCue(3, &key);
    auto isSeven = [](THE_SEQ_CUE* cue) -> int16_t { return cue->Data1 == 7; };
    // The second argument is a mask: 1 and 2 each cover one place and find one cue, 3 covers both
    // and finds two.
    EXPECT_EQ(SearchAllCues(0, 3, isSeven), 2);
    EXPECT_EQ(SearchAllCues(0, 1, isSeven), 1);
    EXPECT_EQ(SearchAllCues(0, 2, isSeven), 1);
    // The result counts the cues for which the callback answers nonzero, not the cues visited.
    EXPECT_EQ(SearchAllCues(0, 3, [](THE_SEQ_CUE*) -> int16_t { return 0; }), 0);
}

TEST_F(CueSearchTest, ADragOwnsItsCopyAndButtonsGiveCuesForTheCurrentList) {
    TRACK_DEF* list = NewList("Main");
    SetCurrentCueListTrack(list, nullptr);
    THE_SEQ_CUE start{};
    ASSERT_TRUE(MakeButtonDragCue(kDragStart, false, &start));
    EXPECT_EQ(start.DeviceType, kInternalDeviceNumber);
    EXPECT_EQ(start.Command, kInternalPlayAtCue);
    EXPECT_STREQ(start.Macro_s, list->Number);

    DRAGRECORD drag;
    // The drag must hold a deep copy, since the source's texts are freed on the next line.
    SetUpDraggingTheSeqCue(&drag, &start);
    DeleteTheSeqCue(&start);  // the source goes away mid-drag
    ASSERT_NE(DraggedCue(), nullptr);
    EXPECT_EQ(drag.element, DraggedCue());
    EXPECT_STREQ(DraggedCue()->Macro_s, list->Number) << "the drag kept its own text";

    THE_SEQ_CUE none{};
    EXPECT_FALSE(MakeButtonDragCue(9, false, &none)) << "rewind gives no drag";
    THE_SEQ_CUE go{};
    ASSERT_TRUE(MakeButtonDragCue(4, true, &go));
    EXPECT_EQ(go.Command, kInternalGotoCue);
    EXPECT_EQ(go.Macro2_s, nullptr);
    DeleteTheSeqCue(&go);
}

TEST_F(CueSearchTest, TheGoToPullDownOffersOnlyLabelledCues) {
    TRACK_DEF* list = NewList();
    SetCurrentCueListTrack(list, nullptr);
    long t = 0;
    // The cast lets the braced list deduce one element type; a bare nullptr would not match the
    // strings.
    for (const char* label : {"1", static_cast<const char*>(nullptr), "2.5"}) {
        THE_SEQ_CUE cue = MakeCue(t += 120, 1);
        cue.CueNumber = const_cast<char*>(label);
        AddCue(list, cue);
    }
    EXPECT_EQ(ShowCueLabels(nullptr), (std::vector<std::string>{"1", "2.5"}));
    EXPECT_TRUE(ShowCueLabels("no such list").empty());
    InitInternalDevice();
    // The jump is carried out by the internal device, so that is initialised first and NextCue is
    // read only after a tick.
    FireGotoCue("2.5");
    Tick();
    ASSERT_NE(list->NextCue, nullptr);
    EXPECT_STREQ(NodeCue(list->NextCue)->CueNumber, "2.5");
}

}  // namespace
}  // namespace seqtest
