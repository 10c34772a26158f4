// The "Cue Lists" window in the offscreen toolkit, built through the program's registration:
// it opens on a loaded show's list, rows are selected and edited in place, rows and cues are
// dropped, the timeline replaces the grid and its boxes are dragged, and the edits are saved.
#include <algorithm>
#include <map>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/folders.h"
#include "core/seam.h"
#include "core/util.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "sequencer/cue_searches.h"
#include "sequencer/cueline.h"
#include "sequencer/fileref.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/cuetext.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/playbar.h"
#include "sequencer/hotkeys_window.h"
#include "sequencer/key_patches.h"
#include "sequencer/internal_device.h"
#include "sequencer/register.h"
#include "sequencer/seq_options.h"
#include "sequencer/sequence_list_window.h"
#include "sequencer/tracklist.h"
#include "sequencer/timeline.h"
#include "seq_fixture.h"
#include "shell/keyboard.h"
#include "shell/menus.h"
#include "shell/message_window.h"
#include "shell/register.h"
#include "shell/window/GridList.h"
#include "shell/window/Menus.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;
using platform::ScriptKey;
using platform::ScriptNowMs;

// A show like the demo folder's: list "1" ("Demo tour", absolute, stops at its end) of five
// cues of the recording device, 4 s apart.
std::string DemoShow() {
    std::string show = "=Track_List\r[1,Demo tour,ABS,16,0,0,0,3,0:0:0:0,0:0:0:0,0:0:0:0,0\r";
    const char* comments[] = {"First", "Second", "Third", "Fourth", "Fifth"};
    for (int i = 0; i < 5; ++i) {
        THE_SEQ_CUE cue = seqtest::MakeCue(i * 4 * 120L, static_cast<short>(i + 1));
        cue.Comment = const_cast<char*>(comments[i]);
        char line[2048];
        CueToLine(&cue, line, sizeof line);
        show += "@" + std::string(line) + "\r";
    }
    return show + "]\r\r";
}

class CueListsWindow : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        seqtest::InstallTestDevices();
        ResetSequencerSeams();
        CreateCueManagementBuffers();
        ClearCueQueuesForTests();
        ClearTrackListForTests();
        ResetPlayBarForTests();
        ResetShowStateForTests();
        ClearLoadSaveListForTests();
        ResetTimelineForTests();
        ResetCueListsWindowForTests();
        RegisterShell();
        RegisterSequencer();
        InitInternalDevice();
        MakeCueListsWindow();
        // The track list joins the show file once per run; the fixture cleared the registry.
        const auto registered = GetRegisteredLoadSaveLists();
        if (std::find(registered.begin(), registered.end(), GetTheTrackList()) == registered.end())
            RegisterLoadSaveDataList(GetTheTrackList());
        wd = GetCueListsWindowDef();
        ASSERT_NE(wd->dialog, nullptr) << "the window opened at start-up";
        LoadDemoShow();
    }
    void LoadDemoShow() {
        const std::string path = (dir.path() / "Demo.show").string();
        std::ofstream(path, std::ios::binary) << DemoShow();
        const FILE_SPEC spec = FileSpecFromPath(path);
        LINKEDLIST* registry = nullptr;
        ASSERT_TRUE(DoLoadFileFSSpec(0, &spec, 1, &registry));
        WaitMessage(8, nullptr);  // the end of start-up closes the splash the load showed
        list = FindSequence(5, "1", nullptr);
        ASSERT_NE(list, nullptr);
        ChangeToTrack(list);
        CueWindowThread(0);
        Pump();
    }
    void TearDown() override {
        WDCloseWDWindow(wd);
        ClearDraggedCueForTests();
        ClearTrackListForTests();
        ClearCueQueuesForTests();
        ClearLoadSaveListForTests();
        ResetShowStateForTests();
        ResetCueListsWindowForTests();
        ResetMessageWindow();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    THE_SEQ_CUE* CueAt(int index) {
        LISTNODE* n = GetFirstNode(list->Cues);
        for (int i = 0; n != nullptr && i < index; ++i) n = GetNextNode(n);
        return NodeCue(n);
    }
    std::vector<std::string> Comments() {
        std::vector<std::string> out;
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
            out.push_back(NodeCue(n)->Comment ? NodeCue(n)->Comment : "");
        return out;
    }
    // The window point of a cell: column id, 1-based row.
    Point CellPoint(short columnId, short row, short dx = 6) {
        GRID_VIEW* grid = GetTrackCuesList();
        GRID_COLUMN* col = ULMSearchForColumnID(grid, columnId);
        const short top = static_cast<short>(grid->rowsRect.top + (row - 1) * grid->lineHeight);
        return Point{static_cast<short>(top + grid->lineHeight / 2), static_cast<short>(col->left + dx)};
    }
    void Click(Point local, uint16_t modifiers = 0) {
        platform::ScriptClick(ScriptNowMs() + 20, wd->dialog->ToGlobal(local), modifiers);
        Pump();
    }
    TRACK_DEF* list = nullptr;
    WINDOWDEF* wd = nullptr;
};

TEST_F(CueListsWindow, OpensOnTheShowsListWithItsTitleAndPanes) {
    GRID_VIEW* grid = GetTrackCuesList();
    EXPECT_EQ(grid->list, list->Cues);
    EXPECT_EQ(grid->columnCount, 7);
    EXPECT_EQ(wd->paneCount, 25);
    EXPECT_EQ(wd->windowID, 2560);
    EXPECT_EQ(wd->dialog->Title(), "Cue List: Demo.show ") << "the title names the loaded show";

    // The grid shows the cues' texts through the cell callback.
    GRID_ITEM item;
    item.element = CueAt(2);
    item.listRow = 3;
    EXPECT_STREQ(ULMSearchForColumnID(grid, 11)->cell(&item, 11, nullptr), "Third");
    EXPECT_STREQ(ULMSearchForColumnID(grid, 6)->cell(&item, 6, nullptr), "  0: 0: 8:  0");
    // The list's number and name head the selector row.
    EXPECT_EQ(CueListSelectorText(list), "1 Demo tour");
    TRACK_DEF unnamed{};
    EXPECT_EQ(CueListSelectorText(&unnamed), " no name");
}

// The start cell of a row draws its wait sign and, on a day-of-week clock, the day's glyph; a
// wait point of a relative list shows the wait sign in place of a delay.
TEST_F(CueListsWindow, StartCellsDrawWaitSignsAndDayGlyphs) {
    constexpr uint32_t kWaitRed = 0xD04020, kDayBlue = 0x9CCFFF, kNoWaitFrame = 0xB0B0B0;
    GRID_VIEW* grid = GetTrackCuesList();
    const GRID_COLUMN* start = ULMSearchForColumnID(grid, kCueColumnStart);
    // The colours met across the middle rows of row `row`'s start cell, left to right, each once.
    auto coloursAcross = [&](short row) {
        const short middle = CellPoint(kCueColumnStart, row).v;
        std::vector<uint32_t> seen;
        for (short v = static_cast<short>(middle - 2); v <= middle + 2; ++v)
            for (short h = static_cast<short>(start->left + 4); h < start->right - 2; ++h) {
                const uint32_t rgb = wd->dialog->GetPort().PixelAt(h, v) & 0xFFFFFF;
                if (std::find(seen.begin(), seen.end(), rgb) == seen.end()) seen.push_back(rgb);
            }
        return seen;
    };
    auto has = [](const std::vector<uint32_t>& seen, uint32_t rgb) {
        return std::find(seen.begin(), seen.end(), rgb) != seen.end();
    };
    auto redraw = [&] {
        WDRedrawWindowItem(wd, kCueItemGrid, 3);
        Pump();
    };

    CueAt(0)->Flags |= kCueWaitPoint;
    list->ClockSource = kClockDayOfWeek;
    CueAt(0)->CueStart = ENCODED_SMPTE_FRAME{49, 10, 0, 0};
    redraw();
    std::vector<uint32_t> first = coloursAcross(1), second = coloursAcross(2);
    EXPECT_TRUE(has(first, kWaitRed)) << "a wait point shows its sign";
    EXPECT_TRUE(has(first, kDayBlue)) << "a day-of-week time starts with its day";
    EXPECT_FALSE(has(second, kWaitRed));
    EXPECT_TRUE(has(second, kNoWaitFrame)) << "a cue that does not wait shows the clear sign";
    GRID_ITEM item;
    item.element = CueAt(0);
    item.listRow = 1;
    EXPECT_STREQ(start->cell(&item, kCueColumnStart, nullptr), "W Tue   1:10: 0:  0")
        << "outside drawing the cell is its text: the day, then the hour of that day";

    // In a relative list the wait point's sign replaces the delay: a wide red sign, no digits.
    list->ClockSource = 0;
    SetTrackRelativeMode(list, true);
    redraw();
    first = coloursAcross(1);
    int red = 0;
    const short middle = CellPoint(kCueColumnStart, 1).v;
    for (short h = static_cast<short>(start->left + 4); h < start->right; ++h)
        red += (wd->dialog->GetPort().PixelAt(h, middle) & 0xFFFFFF) == kWaitRed;
    EXPECT_GT(red, 30) << "the relative wait sign is drawn after the wait icon";
    EXPECT_FALSE(has(first, kDayBlue));
}

// The status window lists every cue list with its texts; its open column switches the cue-list
// window to the clicked list, and the status mark follows the list's play state.
TEST_F(CueListsWindow, TheStatusWindowShowsEveryListAndOpensOne) {
    WINDOWDEF* status = GetSequenceListWindowDef();
    ASSERT_NE(status->dialog, nullptr) << "made with the cue-list window at start-up";
    GRID_VIEW* rows = GetSequenceListView();
    EXPECT_EQ(rows->list, GetTheTrackList());
    TRACK_DEF* other = CreateTrack(0, "Other");  // number 0.1 sorts before 1
    ASSERT_NE(other, nullptr);
    THE_SEQ_CUE cue = seqtest::MakeCue(0, 1);
    seqtest::AddCue(other, cue);
    TRACK_DEF unnamed{};
    struct Case {
        const char* what;
        TRACK_DEF* list;
        short column;
        std::string text;
    };
    const Case cases[] = {
        {"name", list, kTrackColumnName, "1 Demo tour"},
        {"no number nor name", &unnamed, kTrackColumnName, "None No Name"},
        {"count", list, kTrackColumnCount, "5 Cues"},
        {"one cue", other, kTrackColumnCount, "1 Cue"},
        {"time without its first character", list, kTrackColumnTime, " 0: 0: 0:  0"},
        {"open mark has no text", list, kTrackColumnOpen, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TrackCellText(c.list, c.column), c.text) << c.what;

    WDRedrawWindowItem(status, 1, 3);
    Pump();
    const GRID_COLUMN* open = ULMSearchForColumnID(rows, kTrackColumnOpen);
    const Point otherRow{static_cast<short>(rows->rowsRect.top + rows->lineHeight / 2), static_cast<short>(open->left + 10)};
    platform::ScriptClick(ScriptNowMs() + 20, status->dialog->ToGlobal(otherRow), 0);
    Pump();
    EXPECT_EQ(GetCurrentCueListTrack(), other);
    EXPECT_EQ(GetTrackCuesList()->list, other->Cues) << "the cue-list window shows the opened list";

    // The status column of the second row ("1 Demo tour"): the playing mark's green appears
    // once the list plays.
    const GRID_COLUMN* state = ULMSearchForColumnID(rows, kTrackColumnStatus);
    auto greenInStatus = [&] {
        const short v = static_cast<short>(rows->rowsRect.top + rows->lineHeight + rows->lineHeight / 2);
        for (short h = state->left; h < state->left + 24; ++h)
            if ((status->dialog->GetPort().PixelAt(h, v) & 0xFFFFFF) == 0x30B040) return true;
        return false;
    };
    EXPECT_FALSE(greenInStatus());
    SetTrackPlayingState(list, kTrackPlaying);
    WDRedrawWindowItem(status, 1, 3);
    Pump();
    EXPECT_TRUE(greenInStatus());
    SetTrackPlayingState(list, kTrackStopped);
}

TEST_F(CueListsWindow, ClickSelectsARowAndTheCommentIsEditedInPlaceAndSaved) {
    Click(CellPoint(1, 2));
    EXPECT_TRUE(CueAt(1)->Flags & kCueSelected);
    EXPECT_FALSE(CueAt(0)->Flags & kCueSelected);

    // A click in the comment cell opens the name editor over it; typed text replaces the
    // comment on Return.
    double t = ScriptNowMs() + 200;
    for (char c : std::string("Fog on")) {
        ScriptKey(t, static_cast<uint8_t>(c));
        t += 40;
    }
    ScriptKey(t, 13);
    Click(CellPoint(11, 2));
    EXPECT_EQ(Comments(), (std::vector<std::string>{"First", "Fog on", "Third", "Fourth", "Fifth"}));
    EXPECT_NE(ShowText().find("Fog on"), std::string::npos) << "the edited comment is saved with the show";
}

TEST_F(CueListsWindow, TheMarkerColumnMakesACueTheNextCue) {
    Click(CellPoint(2, 4));
    EXPECT_EQ(list->NextCue, GetNextNode(GetNextNode(GetNextNode(GetFirstNode(list->Cues)))));
}

TEST_F(CueListsWindow, RowDropsMoveOnlyWhenTheyChangeThePlace) {
    struct Case {
        const char* name;
        int moved;   // index of the dragged row
        int target;  // index of the target row, -1 for none (below the last row)
        short place; // 1 after the target, 2 before it
        std::vector<std::string> order;
        int newStartSecs;  // start of the moved cue afterwards
    };
    const std::vector<Case> cases = {
        {"onto itself", 1, 1, 1, {"First", "Second", "Third", "Fourth", "Fifth"}, 4},
        {"just after the row it follows", 1, 0, 1, {"First", "Second", "Third", "Fourth", "Fifth"}, 4},
        {"just before the row it precedes", 1, 2, 2, {"First", "Second", "Third", "Fourth", "Fifth"}, 4},
        {"below the last row", 1, -1, 2, {"First", "Third", "Fourth", "Fifth", "Second"}, 16},
        {"before the first row", 3, 0, 2, {"Fourth", "First", "Second", "Third", "Fifth"}, 0},
    };
    for (const Case& c : cases) {
        LoadDemoShow();
        LISTNODE* moved = GetFirstNode(list->Cues);
        for (int i = 0; i < c.moved; ++i) moved = GetNextNode(moved);
        GRID_ITEM target;
        if (c.target >= 0) {
            target.node = GetFirstNode(list->Cues);
            for (int i = 0; i < c.target; ++i) target.node = GetNextNode(target.node);
        }
        DRAGRECORD drag;
        drag.sourceKind = 2;
        drag.element = moved;
        GRID_MESSAGE m;
        m.drag = &drag;
        m.item = c.target >= 0 ? &target : nullptr;
        m.value = c.place;
        EXPECT_EQ(CueListMessages(7, m), 1) << c.name;
        EXPECT_EQ(CueListMessages(8, m), 0) << c.name;
        EXPECT_EQ(Comments(), c.order) << c.name;
        EXPECT_EQ(TimeToTicks(NodeCue(moved)->CueStart), c.newStartSecs * 120) << c.name;
    }
}

TEST_F(CueListsWindow, ADroppedCueGoesIntoTheListAndADraggedButtonGivesAnInternalCue) {
    // The stop button dragged out carries an internal "Stop" naming the shown list.
    DRAGRECORD drag;
    UBMessage m;
    m.drag = &drag;
    EXPECT_EQ(PlayBarButtonMessages(14, 0, m), 1);
    ASSERT_EQ(drag.sourceKind, 1);
    const auto* carried = static_cast<const THE_SEQ_CUE*>(drag.element);
    EXPECT_EQ(carried->DeviceType, 0);
    EXPECT_EQ(carried->Command, kInternalStop);
    EXPECT_STREQ(carried->Macro_s, "1");
    // Dropped on the third row it becomes a sixth cue of the list; a drag of anything else is
    // refused.
    GRID_ITEM target;
    target.node = GetNextNode(GetNextNode(GetFirstNode(list->Cues)));
    GRID_MESSAGE drop;
    drop.drag = &drag;
    drop.item = &target;
    drop.value = 1;
    EXPECT_EQ(CueListMessages(8, drop), 1);
    EXPECT_EQ(GetLinkedListElementCount(list->Cues), 6);
    DRAGRECORD other;
    other.sourceKind = 9;
    drop.drag = &other;
    EXPECT_EQ(CueListMessages(7, drop), 0);
    EXPECT_EQ(CueListMessages(8, drop), 0);
    EXPECT_EQ(GetLinkedListElementCount(list->Cues), 6);
}

TEST_F(CueListsWindow, TheTimelineFlagSwapsTheGridForTheTimelineWithinOneTick) {
    Rect grid, timeline;
    WDGetDialogItemRect(wd->dialog, kCueItemGrid, &grid);
    WDGetDialogItemRect(wd->dialog, kCueItemTimeline, &timeline);
    EXPECT_GE(grid.top, 0);
    EXPECT_LT(timeline.top, 0) << "the timeline starts hidden";
    list->Flags |= kTrackShowTimeline;
    CueWindowThread(0);
    WDGetDialogItemRect(wd->dialog, kCueItemGrid, &grid);
    WDGetDialogItemRect(wd->dialog, kCueItemTimeline, &timeline);
    EXPECT_LT(grid.top, 0);
    EXPECT_GE(timeline.top, 0);
    // A second list without the flag brings the grid back when it becomes current.
    TRACK_DEF* other = CreateTrack(0, "Other");
    ChangeToTrack(other);
    CueWindowThread(0);
    WDGetDialogItemRect(wd->dialog, kCueItemGrid, &grid);
    EXPECT_GE(grid.top, 0);
}

// The values of the button bar (the current list in the "CueList" box, the clock source in the
// "Clock" box) and the timeline's start time are light text on their dark grounds: they were
// drawn in a colour index past the palette, which came out black on black.
TEST_F(CueListsWindow, ButtonBarValuesAndTheTimelineStartAreReadable) {
    auto lightPixels = [&](short item, short fromLeft) {
        Rect r;
        WDGetDialogItemRect(wd->dialog, item, &r);
        int light = 0;
        for (short v = r.top; v < r.bottom; ++v)
            for (short h = static_cast<short>(r.left + fromLeft); h < r.right; ++h) {
                const uint32_t c = wd->dialog->GetPort().PixelAt(h, v);
                light += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) > 3 * 160;
            }
        return light;
    };
    WDWindowRedraw(wd);
    Pump();
    EXPECT_GE(lightPixels(13, 40), 20) << "the list's number and name after \"CueList\"";
    EXPECT_GE(lightPixels(1, 40), 20) << "the clock source after \"Clock\"";
    list->Flags |= kTrackShowTimeline;
    CueWindowThread(0);
    WDWindowRedraw(wd);
    Pump();
    EXPECT_GE(lightPixels(26, 0), 20) << "the timeline's start time";
}

// A redraw of a few panes (the transport buttons when a list starts, the grid each time its
// rows change) leaves the rest of the window as it was: the button bar's picture used to paint
// its whole width over buttons outside the update, and the grid's titles over the Timeline and
// Sound buttons that sit on them.
TEST_F(CueListsWindow, PartialRedrawsLeaveTheOtherButtonsDrawn) {
    auto pixels = [&](short item) {
        Rect r;
        WDGetDialogItemRect(wd->dialog, item, &r);
        std::vector<uint32_t> out;
        for (short v = r.top; v < r.bottom; ++v)
            for (short h = r.left; h < r.right; ++h) out.push_back(wd->dialog->GetPort().PixelAt(h, v) & 0xFFFFFF);
        return out;
    };
    WDWindowRedraw(wd);
    Pump();
    const short kept[] = {kCueItemCueList, kCueItemClock, kCueItemGo, kCueItemOptions, kCueItemTimelineOnOff, kCueItemSound};
    std::map<short, std::vector<uint32_t>> before;
    for (short item : kept) before[item] = pixels(item);
    // The transport buttons and the time, as when the list's playing state changes.
    WDItemMove(wd->dialog, 4, {kCueItemStart, kCueItemTime, kCueItemRecord});
    Pump();
    for (short item : kept) EXPECT_EQ(pixels(item), before[item]) << "item " << item << " after the transport's redraw";
    // The grid, as when the current cue moves.
    UpdateCueListInWindow();
    Pump();
    for (short item : kept) EXPECT_EQ(pixels(item), before[item]) << "item " << item << " after the grid's redraw";
}

TEST_F(CueListsWindow, DraggingATimelineBoxMovesTheSelectedCues) {
    list->Flags |= kTrackShowTimeline;
    CueWindowThread(0);
    Pump();
    ASSERT_EQ(TheTimeline.Scale, 2);
    // The list's timeline runs from 0 to 5 minutes past its last cue; a cue 4 s in stands at
    // pixel 240.
    EXPECT_EQ(CueAt(1)->TimelineX, 240);
    EXPECT_EQ(TimeToTicks(list->TimelineTimes[1]), 5 * 60 * 120);
    auto boxPoint = [&](THE_SEQ_CUE* cue, short into) {
        return Point{static_cast<short>(TheTimeline.CueRect.top + cue->TimelineRow - 10),
                     static_cast<short>(TheTimeline.CueRect.left + cue->TimelineX - TheTimeline.Scroll + into)};
    };
    // A plain click selects one box alone; shift adds another, which is then dragged 60 px left.
    Click(boxPoint(CueAt(2), 8));
    Click(boxPoint(CueAt(0), 8));
    EXPECT_TRUE(CueAt(0)->Flags & kCueSelected);
    EXPECT_FALSE(CueAt(2)->Flags & kCueSelected) << "a plain click deselects the others";
    const Point from = boxPoint(CueAt(2), 8);
    const Point to{from.v, static_cast<short>(from.h - 60)};
    double t = ScriptNowMs() + 20;
    auto step = [&](platform::ScriptStep::Kind kind, Point p) {
        platform::ScriptStep s;
        s.kind = kind;
        s.atMs = t;
        s.where = wd->dialog->ToGlobal(p);
        s.modifiers = platform::kModShift;
        platform::ScriptInput(s);
        t += 30;
    };
    step(platform::ScriptStep::kDown, from);
    step(platform::ScriptStep::kMove, Point{from.v, static_cast<short>(from.h - 30)});
    step(platform::ScriptStep::kMove, to);
    step(platform::ScriptStep::kUp, to);
    Pump();
    EXPECT_TRUE(CueAt(0)->Flags & kCueSelected);
    EXPECT_TRUE(CueAt(2)->Flags & kCueSelected) << "shift added the dragged box";
    EXPECT_EQ(TimeToTicks(CueAt(0)->CueStart), 0) << "a start cannot go below zero";
    EXPECT_EQ(TimeToTicks(CueAt(1)->CueStart), 4 * 120) << "an unselected cue stays";
    EXPECT_EQ(TimeToTicks(CueAt(2)->CueStart), 7 * 120);
    EXPECT_NE(ShowText().find("0:0:7:0"), std::string::npos) << "the moved times are saved";
}

TEST_F(CueListsWindow, ClosingHidesItAndTheWindowMenuShowsItAgain) {
    short position = 0;
    const std::vector<WINDOW_MENU_ENTRY> entries = WindowMenuEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].window == wd) position = static_cast<short>(i + 1);
    ASSERT_NE(position, 0) << "the window is listed in the Window menu";
    EXPECT_EQ(entries[static_cast<std::size_t>(position - 1)].id, kCueListsWindowID);
    WDCloseWDWindow(wd);
    EXPECT_FALSE(CueListsWindowVisible());
    ASSERT_NE(wd->dialog, nullptr) << "closing hides the window";
    DoWindowMenu(position);
    EXPECT_TRUE(CueListsWindowVisible());
    EXPECT_EQ(GetTrackCuesList()->list, list->Cues);
}

TEST_F(CueListsWindow, InternalWindowCuesReopenMoveAndSizeTheWindow) {
    auto run = [](short command, short window, short a = 0, short b = 0) {
        THE_SEQ_CUE cue{};
        cue.Command = command;
        cue.Data1 = window;
        cue.Data2 = a;
        cue.Data3 = b;
        WindowsSeam().RunWindowCommand(cue);
    };
    EXPECT_EQ(WindowsSeam().WindowMenuText(kCueListsWindowID), "\tCue Lists");
    EXPECT_EQ(WindowsSeam().WindowMenuText(4242), "") << "no such window";
    run(24, kCueListsWindowID);
    EXPECT_FALSE(CueListsWindowVisible());
    run(23, kCueListsWindowID);
    EXPECT_TRUE(CueListsWindowVisible());
    run(31, kCueListsWindowID, 500, 400);
    EXPECT_EQ(wd->dialog->LocalBounds().right, 500);
    EXPECT_EQ(wd->dialog->LocalBounds().bottom, 400);
    run(31, kCueListsWindowID, 0, -3);  // refused
    EXPECT_EQ(wd->dialog->LocalBounds().right, 500);
    run(23, 4242);  // no such window: nothing
}

TEST_F(CueListsWindow, TheOptionsDialogCancelsAndAnEmptyNumberLeavesNone) {
    const uint16_t flags = list->Flags;
    const short scrolling = CueScrollingState(1, 0);
    // Cancel after toggling two boxes: nothing changes.
    const Point box = Point{static_cast<short>(160 + 150), static_cast<short>(260 + 30)};
    platform::ScriptClick(ScriptNowMs() + 50, box);
    platform::ScriptClick(ScriptNowMs() + 150, Point{static_cast<short>(160 + 176), static_cast<short>(260 + 30)});
    ScriptKey(ScriptNowMs() + 300, 27);
    EXPECT_EQ(DoChangeSequenceDialog(1, list), 0);
    EXPECT_EQ(list->Flags, flags);
    EXPECT_EQ(CueScrollingState(1, 0), scrolling);
    EXPECT_STREQ(list->Number, "1");

    // OK with the box toggled and the number emptied.
    platform::ScriptClick(ScriptNowMs() + 50, box);
    double t = ScriptNowMs() + 150;
    ScriptKey(t, 9);  // to the number
    for (int i = 0; i < 4; ++i) ScriptKey(t += 40, 8);
    ScriptKey(t + 40, 13);
    EXPECT_EQ(DoChangeSequenceDialog(1, list), 1);
    EXPECT_EQ(list->Number, nullptr) << "an empty text is stored as none";
    EXPECT_STREQ(list->Name, "Demo tour");
    EXPECT_EQ(list->Flags, flags ^ kTrackStopAtEnd);
    EXPECT_EQ(FindSequence(5, "1", nullptr), nullptr) << "a list without a number is not found by it";
}

TEST_F(CueListsWindow, ChoosingInternalRelativeConvertsOnOk) {
    SequenceOptionsWork() = SEQ_OPTIONS_WORK{list->Flags, list->NextCueShow, kClockRelative, 0, list};
    // The conversion asks first (alert 3011): Return converts.
    ScriptKey(ScriptNowMs() + 50, 13);
    ApplySequenceOptions(1, list, "Demo tour", "1");
    EXPECT_TRUE(GetIsTrackRelative(list));
    // Delays after the previous cue: 0, 4, 4, 4, 4.
    std::vector<long> delays;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
        delays.push_back(static_cast<long>(TimeToTicks(NodeCue(n)->CueStart) / 120));
    EXPECT_EQ(delays, (std::vector<long>{0, 4, 4, 4, 4}));
}

TEST_F(CueListsWindow, ACueDroppedOnTheTimelineTakesTheTimeUnderTheMouse) {
    list->Flags |= kTrackShowTimeline;
    CueWindowThread(0);
    Pump();
    THE_SEQ_CUE cue = seqtest::MakeCue(0, 77);
    DRAGRECORD drag;
    SetUpDraggingTheSeqCue(&drag, &cue);
    WDLISTITEM* pane = nullptr;
    for (short i = 0; i < wd->paneCount; ++i)
        if (wd->panes[i].item == kCueItemTimeline) pane = &wd->panes[i];
    ASSERT_NE(pane, nullptr);
    struct Case {
        short x;  // window pixels
        long ticks;
    };
    // 10 s is 600 px in; a drop left of the start gets zero time.
    for (const Case& c : {Case{static_cast<short>(TheTimeline.CueRect.left + 600), 10 * 120L}, Case{-40, 0}}) {
        EventRecord e{};
        e.where = Point{static_cast<short>(TheTimeline.CueRect.top + 50), c.x};
        drag.stage = 4;
        EXPECT_EQ(PaneMethods[14].ReceiveDrag(pane, &e, &drag), 1);
        bool found = false;
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n))
            if (NodeCue(n)->Data1 == 77 && TimeToTicks(NodeCue(n)->CueStart) == c.ticks) found = true;
        EXPECT_TRUE(found) << c.x;
    }
    DRAGRECORD other;
    other.sourceKind = 2;
    other.stage = 4;
    EventRecord e{};
    EXPECT_EQ(PaneMethods[14].ReceiveDrag(pane, &e, &other), 0) << "only cues are dropped on the timeline";
}

// The Hot keys window's patch selectors show each patch's number and name; the selected one
// stands out (a light box, dark text) among the others (dark boxes, light text).
TEST_F(CueListsWindow, EveryPatchSelectorShowsItsTextAndTheSelectedOneStandsOut) {
    ClearKeyPatchesForTests();
    MakeKeyboardControlWindow();
    OpenHotKeysWindow();
    WINDOWDEF* keys = GetHotKeysWindowDef();
    ASSERT_NE(keys->dialog, nullptr);
    WDWindowRedraw(keys);
    Pump();
    auto brightness = [&](short h, short v) {
        const uint32_t c = keys->dialog->GetPort().PixelAt(h, v);
        return static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
    };
    for (short item = 9; item <= 12; ++item) {
        Rect r;
        WDGetDialogItemRect(keys->dialog, item, &r);
        const bool selected = PatchSelected(5, item) != 0;
        // The ground is the commonest level of the box; the text is what differs from it by far.
        std::map<int, int> levels;
        for (short v = static_cast<short>(r.top + 2); v < r.bottom - 2; ++v)
            for (short h = static_cast<short>(r.left + 2); h < r.right - 2; ++h) levels[brightness(h, v) / 16]++;
        int ground = 0, most = 0;
        for (const auto& [level, count] : levels)
            if (count > most) most = count, ground = level * 16;
        int text = 0;
        for (const auto& [level, count] : levels) text += std::abs(level * 16 - ground) >= 96 ? count : 0;
        EXPECT_GE(text, 15) << "selector " << item << " shows its text";
        if (selected) EXPECT_GT(ground, 140) << "the selected patch's box is light";
        else EXPECT_LT(ground, 100) << "selector " << item << " is dark";
    }
    EXPECT_NE(PatchSelected(5, 9), 0) << "the first patch is selected at start";
}

TEST_F(CueListsWindow, AHotKeyIsClickedToEditItsCueInTheKeyEditDialog) {
    ClearKeyPatchesForTests();
    MakeKeyboardControlWindow();
    // The key patches join the show file once per run; the fixture cleared the registry.
    const auto registered = GetRegisteredLoadSaveLists();
    if (std::find(registered.begin(), registered.end(), GetTheKeyPatchList()) == registered.end())
        RegisterLoadSaveDataList(GetTheKeyPatchList());
    OpenHotKeysWindow();
    WINDOWDEF* keys = GetHotKeysWindowDef();
    ASSERT_NE(keys->dialog, nullptr);
    THE_SEQ_CUE cue = seqtest::MakeCue(0, 5);
    SetKeyToCue(10, &cue);  // Q
    // Key Q is the first key of the second row; the dialog takes a comment and OK.
    double t = ScriptNowMs() + 300;
    for (char c : std::string("Blackout")) {
        ScriptKey(t, static_cast<uint8_t>(c));
        t += 40;
    }
    ScriptKey(t, 13);
    platform::ScriptStep move;
    move.kind = platform::ScriptStep::kMove;
    move.atMs = ScriptNowMs() + 10;
    move.where = keys->dialog->ToGlobal(Point{60, 30});
    platform::ScriptInput(move);
    platform::ScriptClick(ScriptNowMs() + 20, move.where);
    Pump();
    ASSERT_NE(GetCurrentKeyPatch()->keys[10], nullptr);
    EXPECT_STREQ(GetCurrentKeyPatch()->keys[10]->Comment, "Blackout");
    EXPECT_EQ(GetCurrentKeyPatch()->keys[10]->Data1, 5);
    EXPECT_NE(ShowText().find("Blackout"), std::string::npos) << "the key patches are saved with the show";
    WDCloseWDWindow(keys);
    ClearKeyPatchesForTests();
}

TEST_F(CueListsWindow, ThePullDownsOfferTheListsAndOnlyLabelledCues) {
    TRACK_DEF* other = CreateTrack(0, "Other");
    THE_SEQ_CUE cue{};
    PULLDOWN_ITEMS lists = CueListMenuItems(&cue);
    ASSERT_EQ(lists.items.size(), 2u);
    EXPECT_EQ(lists.current, 0);
    // In list order: the new list's "0.1" sorts before "1".
    EXPECT_EQ(lists.items[1].substr(0, 20), "1          Demo tour");
    ASSERT_TRUE(ApplyCueListChoice(&cue, 2));
    EXPECT_STREQ(cue.Macro_s, "1");
    EXPECT_EQ(CueListMenuItems(&cue).current, 2);
    EXPECT_FALSE(ApplyCueListChoice(&cue, 3)) << "no third list";

    // Labels: the list named by Macro_s offers only its labelled cues.
    EXPECT_TRUE(LXRefMenuItems(&cue).items.empty()) << "no labelled cue: an empty menu";
    CueAt(1)->CueNumber = mystrdup("B");
    CueAt(3)->CueNumber = mystrdup("D");
    PULLDOWN_ITEMS labels = LXRefMenuItems(&cue);
    EXPECT_EQ(labels.items, (std::vector<std::string>{"B", "D"}));
    ASSERT_TRUE(ApplyLXRefChoice(&cue, 2));
    EXPECT_STREQ(cue.Macro2_s, "D");
    EXPECT_EQ(LXRefMenuItems(&cue).current, 2);
    free(cue.Macro_s);
    cue.Macro_s = mystrdup(other->Number);
    EXPECT_TRUE(LXRefMenuItems(&cue).items.empty()) << "the other list has no labels";
    DeleteTheSeqCue(&cue);
}

TEST_F(CueListsWindow, TheSizeWindowCueIsEditedInItsDialog) {
    THE_SEQ_CUE cue{};
    cue.Command = 31;
    cue.Data1 = kCueListsWindowID;
    cue.Data2 = 300;
    cue.Data3 = 200;
    // The width field is selected: typed digits replace it; Tab goes to the height.
    double t = ScriptNowMs() + 50;
    for (char c : std::string("640")) ScriptKey(t += 40, static_cast<uint8_t>(c));
    ScriptKey(t += 40, 9);
    for (char c : std::string("480")) ScriptKey(t += 40, static_cast<uint8_t>(c));
    ScriptKey(t + 40, 13);
    // The internal device's sub-command column opens it.
    EXPECT_EQ(GetEditType(9, &cue, nullptr), 4);
    EXPECT_EQ(cue.Data2, 640);
    EXPECT_EQ(cue.Data3, 480);
    EXPECT_EQ(cue.Data1, kCueListsWindowID);
    // Escape leaves the cue as it was.
    ScriptKey(ScriptNowMs() + 50, 27);
    EXPECT_EQ(EditWindowCueDialog(&cue), 0);
    EXPECT_EQ(cue.Data2, 640);
}

int16_t gSearched = 0;
int16_t CountSearched(THE_SEQ_CUE*) {
    ++gSearched;
    return 0;
}

TEST_F(CueListsWindow, TheSearchDialogSearchesSkipsOrCancels) {
    struct Case {
        uint8_t key;   // Return searches, Escape cancels
        short answer;
        int16_t visited;
    };
    for (const Case& c : {Case{13, 1, 5}, Case{27, 0, 0}}) {
        gSearched = 0;
        ScriptKey(ScriptNowMs() + 50, c.key);
        EXPECT_EQ(SearchAllCuesDialog("Change device 23 in the whole show?", &CountSearched), c.answer);
        EXPECT_EQ(gSearched, c.visited) << "every cue of the show's list";
    }
}

// ---- the timeline's arithmetic ------------------------------------------------------------

TEST(TimelineTimes, PixelsScalesAndSnapping) {
    ResetTimelineForTests();
    const ENCODED_SMPTE_FRAME zero{};
    const ENCODED_SMPTE_FRAME tenSecs{0, 0, 10, 0};
    EXPECT_EQ(CueTimeToPixels(&zero, &tenSecs), 600);
    EXPECT_EQ(CueTimeToPixels(&tenSecs, &zero), -600);
    TheTimeline.Scale = 1;
    EXPECT_EQ(CueTimeToPixels(&zero, &tenSecs), 1200);
    const ENCODED_SMPTE_FRAME big{1, 2, 3, 4};
    EXPECT_EQ(CueTimeToFrameCount(&zero, &big), 432000 + 2 * 7200 + 3 * 120 + 4);

    struct SnapCase {
        int16_t snap;
        ENCODED_SMPTE_FRAME in, out;
    };
    for (const SnapCase& c : {SnapCase{1, {0, 0, 1, 115}, {0, 0, 2, 0}}, SnapCase{1, {0, 0, 1, 5}, {0, 0, 1, 0}},
                              SnapCase{2, {0, 0, 1, 31}, {0, 0, 1, 60}}, SnapCase{3, {0, 0, 1, 60}, {0, 0, 1, 0}},
                              SnapCase{3, {0, 0, 1, 61}, {0, 0, 2, 0}}, SnapCase{3, {0, 59, 59, 61}, {1, 0, 0, 0}},
                              SnapCase{0, {0, 0, 1, 7}, {0, 0, 1, 7}}}) {
        TheTimeline.Snap = c.snap;
        ENCODED_SMPTE_FRAME t = c.in;
        UTLQuantiseTime(&t);
        EXPECT_EQ(CompareFrames(&t, &c.out), 0) << c.snap << " " << c.in.secs << ":" << c.in.frames;
    }
    // A scale change keeps the time at the left edge: 2 -> 5 turns 1,000 into 400.
    EXPECT_EQ(ScrollForScale(1000, 2, 5), 400);
    TheTimeline.Scale = 2;
    TheTimeline.Scroll = 1000;
    EXPECT_TRUE(ChooseTimelineScale(3));
    EXPECT_EQ(TheTimeline.Scale, 5);
    EXPECT_EQ(TheTimeline.Scroll, 400);
    EXPECT_FALSE(ChooseTimelineScale(8)) << "outside the table";
    EXPECT_EQ(TheTimeline.Scale, 5);
    ResetTimelineForTests();
}

class TimelineRange : public seqtest::SequencerTest {};

TEST_F(TimelineRange, TheRangeIsCutToWholeMinutesAndRowsFoldBack) {
    ResetTimelineForTests();
    TRACK_DEF* list = NewList();
    seqtest::AddCue(list, seqtest::MakeCue((62 * 60 + 30) * 120L, 1));
    seqtest::AddCue(list, seqtest::MakeCue((70 * 60 + 15) * 120L, 2));
    EXPECT_EQ(UpdateTimelineTimes(list, 0), 1);
    EXPECT_EQ(TimeToTicks(list->TimelineTimes[0]), 62 * 60 * 120L);
    EXPECT_EQ(TimeToTicks(list->TimelineTimes[1]), 75 * 60 * 120L);
    EXPECT_EQ(UpdateTimelineTimes(list, 0), 0) << "set times stay";

    // Rows: boxes 40 px apart stack, one more than 52 px right goes back to the first row.
    TRACK_DEF* rows = NewList("Rows");
    for (long px : {0L, 40L, 80L, 200L}) seqtest::AddCue(rows, seqtest::MakeCue(px * 2, static_cast<short>(px)));
    SetCurrentCueListTrack(rows, nullptr);
    TheTimeline.CueRect = platform::MakeRect(0, 34, 800, 400);
    UTLLayoutCues();
    std::vector<int> got;
    for (LISTNODE* n = GetFirstNode(rows->Cues); n != nullptr; n = GetNextNode(n)) got.push_back(NodeCue(n)->TimelineRow);
    EXPECT_EQ(got, (std::vector<int>{22, 44, 66, 22}));
    ResetTimelineForTests();
}

TEST(CueListsWindowTexts, TitleAndDayOfWeekTime) {
    EXPECT_EQ(CueWindowTitleFor("Main Show"), "Cue List: Main Show ");
    EXPECT_EQ(CueWindowTitleFor(""), "Cue Lists Window :No Show ");
    const TIME_TEXT_PARTS day = TimeTextParts(ENCODED_SMPTE_FRAME{49, 10, 0, 0}, kClockDayOfWeek);
    EXPECT_EQ(day.day, "Tue");
    EXPECT_EQ(day.hours, " 1:");
    const TIME_TEXT_PARTS plain = TimeTextParts(ENCODED_SMPTE_FRAME{49, 10, 0, 0}, kClockInternal);
    EXPECT_EQ(plain.day, "");
    EXPECT_EQ(plain.hours, " 49:");
}

}  // namespace

namespace {

using namespace orv;

// The keypad's Clear key opens the go-to-cue dialog; the label typed there makes that cue the
// next cue of its list.
TEST_F(CueListsWindow, KeypadClearOpensTheGotoCueDialog) {
    THE_SEQ_CUE* third = CueAt(2);
    ASSERT_NE(third, nullptr);
    third->CueNumber = mystrdup("7");
    double t = ScriptNowMs() + 80;
    ScriptKey(t, '7');
    ScriptKey(t + 40, 13);
    platform::TbEvent clear;
    clear.what = platform::kEvKeyDown;
    clear.message = 27 | (71u << 8);
    KeyboardPressFromScanCode(&clear);
    seqtest::Tick(3);
    ASSERT_NE(list->NextCue, nullptr);
    EXPECT_EQ(NodeCue(list->NextCue), third);
}

// A modal dialog stays up while other windows are redrawn behind it: the first update of
// another window (the Cue Lists window waits for one here, as it does whenever a list plays)
// used to end the dialog's loop with no item, which closed both dialogs before they were seen.
TEST_F(CueListsWindow, GotoAndSwitchListDialogsStayUpWhileOtherWindowsRedraw) {
    THE_SEQ_CUE* third = CueAt(2);
    ASSERT_NE(third, nullptr);
    third->CueNumber = mystrdup("7");
    wd->dialog->Invalidate(wd->dialog->LocalBounds());
    double t = ScriptNowMs() + 80;
    ScriptKey(t, '7');
    ScriptKey(t + 40, 13);
    EXPECT_EQ(DoGotoCueDialog(), 1);
    seqtest::Tick(3);
    ASSERT_NE(list->NextCue, nullptr);
    EXPECT_EQ(NodeCue(list->NextCue), third);

    THE_SEQ_CUE cue{};
    cue.Command = kInternalSwitchList;
    wd->dialog->Invalidate(wd->dialog->LocalBounds());
    t = ScriptNowMs() + 80;
    ScriptKey(t, '2');
    ScriptKey(t + 40, 13);
    EXPECT_EQ(LinkSequenceDialog(&cue), 1);
    ASSERT_NE(cue.Macro_s, nullptr);
    EXPECT_STREQ(cue.Macro_s, "2");
    std::free(cue.Macro_s);
}

// The switch-list cue's options: the dialog shows the list number and the three options the cue
// holds; OK stores the typed list number and keeps the options, Escape changes nothing.
TEST_F(CueListsWindow, TheSwitchListCueIsEditedInItsDialog) {
    THE_SEQ_CUE cue{};
    cue.Command = kInternalSwitchList;
    cue.Data1 = 0x0001;  // rewind the new list
    cue.Data2 = 0x0100;  // and play on
    double t = ScriptNowMs() + 80;
    ScriptKey(t, '2');
    ScriptKey(t + 40, 13);
    // The internal device's sub-command column opens it.
    EXPECT_EQ(GetEditType(9, &cue, nullptr), 4);
    ASSERT_NE(cue.Macro_s, nullptr);
    EXPECT_STREQ(cue.Macro_s, "2");
    EXPECT_EQ(cue.Data1, 0x0001);
    EXPECT_EQ(cue.Data2, 0x0100);
    ScriptKey(ScriptNowMs() + 80, 27);
    EXPECT_EQ(LinkSequenceDialog(&cue), 0);
    EXPECT_STREQ(cue.Macro_s, "2");
    std::free(cue.Macro_s);
}

// Each option of the switch-list dialog pops its menu up over its own button, whichever window's
// port was current when the dialog opened (the Cue Lists window's, from a cell): the second
// option's menu opened hundreds of pixels away, where the button's place lay in that window.
TEST_F(CueListsWindow, TheSwitchListOptionsPopUpAtTheirButtons) {
    const platform::DialogTemplate* t = platform::FindDialogTemplate(212);
    ASSERT_NE(t, nullptr);
    platform::SetCurrentPort(&wd->dialog->GetPort());
    THE_SEQ_CUE cue{};
    cue.Command = kInternalSwitchList;
    cue.Data1 = 0x0001;  // the second option's second item ("At its first cue") is current
    for (short item : {4, 5, 6}) {
        const Rect button = t->items[static_cast<size_t>(item - 1)].rect;
        const Point at{static_cast<short>(t->bounds.top + button.top), static_cast<short>(t->bounds.left + button.left)};
        double when = ScriptNowMs() + 80;
        platform::ScriptClick(when, Point{static_cast<short>(at.v + 5), static_cast<short>(at.h + 5)});
        ScriptKey(when + 300, 27);  // closes the menu, chosen nothing
        ScriptKey(when + 600, 27);  // cancels the dialog
        EXPECT_EQ(LinkSequenceDialog(&cue), 0) << item;
        const Rect menu = platform::LastPopUpBounds();
        const int current = item == 5 ? 2 : 1;
        EXPECT_EQ(menu.left, at.h) << "option " << item;
        EXPECT_EQ(menu.top, at.v - (current - 1) * platform::LastPopUpRowHeight()) << "option " << item;
    }
}

// The sound cue's pop-up offers the sounds of the application folder's "Sounds" folder (then the
// desktop theme's) by name; the chosen name becomes the cue's Macro_s.
TEST_F(CueListsWindow, TheSoundCueChoosesASoundByName) {
    SetApplicationFolders(dir.str());
    const auto sounds = dir.path() / "Sounds";
    std::filesystem::create_directories(sounds);
    for (const char* f : {"Glass.wav", "Basso.aiff", "notes.txt"}) std::ofstream(sounds / f) << "x";
    const std::vector<std::string> names = SystemSoundNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Basso");
    EXPECT_EQ(names[1], "Glass");
    EXPECT_EQ(std::find(names.begin(), names.end(), "notes"), names.end());
    THE_SEQ_CUE cue{};
    cue.Command = kInternalSound;
    PULLDOWNMENU block;
    char text[kPullDownTextSize] = {};
    block.text = text;
    block.value = &cue;
    ASSERT_EQ(EditSound(0, &block), 1);
    block.index = 1;
    ASSERT_EQ(EditSound(1, &block), 1);
    EXPECT_STREQ(text, "Glass");
    EXPECT_EQ(EditSound(2, &block), 0);
    block.result = kTemporaryPullDownMenuID * 65536 + 2;
    EXPECT_EQ(EditSound(3, &block), 1);
    ASSERT_NE(cue.Macro_s, nullptr);
    EXPECT_STREQ(cue.Macro_s, "Glass");
    std::free(cue.Macro_s);
    SetApplicationFolders("");
}

}  // namespace
