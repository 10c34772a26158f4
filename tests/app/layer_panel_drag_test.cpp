// Dragging out of a layer panel in the program's wiring: the drawing-and-editing area hands the
// cue lists a cue of the media-server device that selects the panel's layer, and the Cue Lists
// window takes it when it is dropped there.
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "devices/framework/cue.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "sequencer/cue_searches.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/window/GridList.h"
#include "support/engine_test_support.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

class LayerPanelDrag : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        orvtest::ResetEngineState();
        ASSERT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
        CreateCueManagementBuffers();
        ClearCueQueuesForTests();
        ClearTrackListForTests();
        ClearDraggedCueForTests();
        list = CreateAFirstTrack();
        ASSERT_NE(list, nullptr);
        ChangeToTrack(list);
        SetCurrentEdit(2, kLayer);  // the panel instance being handled
        ASSERT_NE(WDOpenWindow(GetOrvWindowDef()), 0);
        MakeCueListsWindow();
        ASSERT_NE(GetCueListsWindowDef()->dialog, nullptr);
        Pump();
    }
    void TearDown() override {
        WDCloseWDWindow(GetCueListsWindowDef());
        if (GetOrvWindowDef()->dialog) WDDisposeWindow(GetOrvWindowDef());
        ClearDraggedCueForTests();
        ClearTrackListForTests();
        ClearCueQueuesForTests();
        UnwireProgram();
        orvtest::ResetEngineState();
        ToolkitTest::TearDown();
    }
    std::vector<THE_SEQ_CUE> Cues() const {
        std::vector<THE_SEQ_CUE> out;
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) out.push_back(*NodeCue(n));
        return out;
    }
    static constexpr int16_t kLayer = 2;
    TRACK_DEF* list = nullptr;
};

TEST_F(LayerPanelDrag, ACueDraggedOutOfTheAreaArrivesInTheCueList) {
    DialogPtr panel = GetOrvWindowDef()->dialog;
    DialogPtr cues = GetCueListsWindowDef()->dialog;
    panel->MoveTo(40, 320);  // on the test's 1024 x 768 screen, with room beside it
    cues->MoveTo(panel->GlobalBounds().right + 20, 60);  // side by side
    const size_t before = Cues().size();
    // A spot of the area below the file page's controls (no row there), dragged onto the cue
    // list's rows.
    const Point press = G(panel, 300, 104);
    GRID_VIEW* grid = GetTrackCuesList();
    ASSERT_NE(grid, nullptr);
    const Point drop = G(cues, (grid->rowsRect.left + grid->rowsRect.right) / 2, grid->rowsRect.top + 4);
    orvtest::ScriptPressDragRelease(press, drop, 5);
    Pump();

    const THE_SEQ_CUE* dragged = DraggedCue();
    ASSERT_NE(dragged, nullptr) << "leaving the area started a drag";
    const std::vector<THE_SEQ_CUE> after = Cues();
    ASSERT_EQ(after.size(), before + 1) << "the cue list took the dropped cue";
    const THE_SEQ_CUE* arrived = nullptr;
    for (const THE_SEQ_CUE& c : after)
        if (c.DeviceType == kMediaServerDevice) arrived = &c;
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->DeviceID, kLayer) << "the panel's layer";
    EXPECT_EQ(arrived->Command, 1);
    // Everything else of the cue starts cleared.
    for (int16_t d : {arrived->Data1, arrived->Data2, arrived->Data3, arrived->Data4}) EXPECT_EQ(d, 0);
    for (int32_t d : {arrived->lData5, arrived->lData6, arrived->lData7, arrived->lData8}) EXPECT_EQ(d, 0);
    EXPECT_EQ(arrived->Comment, nullptr);
    EXPECT_EQ(arrived->SpecialCueData, nullptr);
}

// A press that stays inside the area is a click on it, not a drag: no cue is handed out.
TEST_F(LayerPanelDrag, APressReleasedInsideTheAreaStartsNoDrag) {
    DialogPtr panel = GetOrvWindowDef()->dialog;
    const size_t before = Cues().size();
    orvtest::ScriptPressDragRelease(G(panel, 300, 104), G(panel, 310, 106), 5);
    Pump();
    EXPECT_EQ(DraggedCue(), nullptr);
    EXPECT_EQ(Cues().size(), before);
}

}  // namespace
