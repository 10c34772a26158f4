// Grid lists under the mouse: drops with their before/after hilite and automatic scrolling,
// rows dragged out, column edges dragged in the title band, the cursor over a list and
// still-mouse editing. Windows are offscreen; input is scripted and pixels are read back.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/seam.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "shell/keyboard.h"
#include "shell/register.h"
#include "shell/window/GridList.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptNowMs;
using platform::ScriptStep;

namespace {

struct Row {
    uint16_t flags = 0;
    short id = 0;
    short value = 0;
    char name[16] = {};
};

const char* CellText(GRID_ITEM* item, short, uint8_t*) { return static_cast<Row*>(item->element)->name; }
short RowState(short op, GRID_ITEM* item) {
    return ULMGeneralIsSelected(op, &static_cast<Row*>(item->element)->flags, item, 1);
}

struct DropSeen {
    short place;
    LISTNODE* node;
};
std::vector<short> gMessages;
std::vector<DropSeen> gDrops;
short gAccept = 1;
DRAGRECORD gStarted;  // the record as the owner completed it
short Messages(short message, const GRID_MESSAGE& m) {
    gMessages.push_back(message);
    if (message == 7) return gAccept;
    if (message == 8) {
        gDrops.push_back({m.value, m.item ? m.item->node : nullptr});
        return 42;
    }
    if (message == 15) {
        m.drag->payload[0] = 7;
        gStarted = *m.drag;
    }
    return 0;
}

// Still-mouse editing: each selected row's value moves by the vertical delta.
std::vector<short> gStillOps;
short gLastVertical = 0, gLastHorizontal = 0;
WINDOWDEF* gCloseOnStep = nullptr;
bool gCursorHiddenWhileEditing = false;
short StillMouse(short op, GRID_ITEM* item, void* arg) {
    gStillOps.push_back(op);
    if (op == 1) gCursorHiddenWhileEditing = platform::CursorHidden();
    if (op == 1 && gCloseOnStep) {
        WDCloseWDWindow(gCloseOnStep);
        gCloseOnStep = nullptr;
    }
    if (op == 1) {
        gLastVertical = item->stillDeltas[0];
        gLastHorizontal = item->stillDeltas[1];
    }
    if (op == 2) {
        static_cast<Row*>(item->element)->value = static_cast<short>(static_cast<Row*>(item->element)->value + gLastVertical);
        return 1;
    }
    if (op == 3) {
        std::snprintf(static_cast<char*>(arg), 256, "%d", gLastVertical);
        return 1;
    }
    return 0;  // op 4: the pane is not invalidated, so the in-place drawing stays to be seen
}

short gMovedCursor = 0;
short CellCursor(GRID_ITEM*, Rect*) { return gMovedCursor; }

const char* kListTemplate = R"(
dialog 1102 "Drag" 100 100 420 380 document
    user 10 10 310 260
end
)";

class GridListDragTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kListTemplate, "drag test");
        RegisterShell();
        RegisterDeviceFramework();
        gMessages.clear();
        gDrops.clear();
        gAccept = 1;
        gStarted = DRAGRECORD{};
        gStillOps.clear();
        gLastVertical = gLastHorizontal = 0;
        gMovedCursor = 0;
        gCloseOnStep = nullptr;
        view.textSize = 12;
    }
    void TearDown() override {
        if (wd.dialog) WDDisposeWindow(&wd);
        DeleteAllListElements(&list);
        if (view.clipboard) DeleteAllListElements(view.clipboard.get());
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    void Open(int rows, uint32_t flags) {
        for (int i = 1; i <= rows; ++i) {
            Row r;
            r.id = static_cast<short>(i);
            std::snprintf(r.name, sizeof r.name, "Row %d", i);
            AddNode(1, 0, &list, &r);
        }
        view.flags = flags;
        view.columns = columns;
        view.columnCount = 3;
        view.list = &list;
        view.rowState = RowState;
        view.messages = Messages;
        view.listId = 5;
        view.titleHeight = 20;
        wd.dialogID = 1102;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 1;
        wd.panes = panes;
        ASSERT_NE(WDOpenWindow(&wd), -1);
        WDDrawContents(wd.dialog);
    }
    LISTNODE* Node(int n) {
        LISTNODE* node = GetFirstNode(&list);
        for (int i = 1; node && i < n; ++i) node = GetNextNode(node);
        return node;
    }
    // A drag stage at a local point, as the drag tracking hands it to the pane.
    short Stage(short stage, int h, int v) {
        EventRecord e;
        e.where = Point{static_cast<short>(v), static_cast<short>(h)};
        drag.stage = stage;
        return PaneMethods[2].ReceiveDrag(&panes[0], &e, &drag);
    }
    int RowTop(int visible) { return view.rowsRect.top + (visible - 1) * view.lineHeight; }
    uint32_t Pixel(int h, int v) { return wd.dialog->GetPort().PixelAt(h, v); }

    LINKEDLIST list{kListUnsorted, sizeof(Row)};
    GRID_COLUMN columns[3] = {
        {1, kColShown | kColWidthFromField | kColDragOut | kColDragSelect, 4, 0, "Name", CellText},
        {2, kColShown | kColWidthFromField | kColResizable, 3, 0, "Id", CellText},
        {3, kColShown | kColWidthFromField | kColStillMouse | kColSelectFirst | kColResizable, 3, 0, "Value",
         CellText, nullptr, nullptr, nullptr, nullptr, StillMouse},
    };
    GRID_VIEW view;
    WDLISTITEM panes[1] = {{1, 2, 0, &view}};
    WINDOWDEF wd;
    DRAGRECORD drag;
};

TEST_F(GridListDragTest, DropPlacesFollowTheHalfOfTheRow) {
    Open(20, kGridFromList | kGridTitles);
    static_cast<Row*>(Node(4)->element())->flags = 1;  // cleared when the drag enters
    gMessages.clear();
    const int h = columns[1].left + 5;
    const int lh = view.lineHeight;
    struct Case {
        const char* what;
        int v;
        short place;
        int row;  // list row the drop names, 0 for none
    };
    const Case cases[] = {
        {"upper half of row 2", RowTop(2) + 1, 2, 2},
        {"lower half of row 2", RowTop(2) + lh - 2, 1, 2},
        {"title band", view.paneRect.top + 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gDrops.clear();
        Stage(kDragOver, h, c.v);
        EXPECT_EQ(Stage(kDragDropped, h, c.v), 42);
        ASSERT_EQ(gDrops.size(), 1u);
        EXPECT_EQ(gDrops[0].place, c.place);
        EXPECT_EQ(gDrops[0].node, c.row ? Node(c.row) : nullptr);
    }
    // The drop's row is marked for the owner and cleared again afterwards; the entry cleared row 4.
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(static_cast<Row*>(Node(n)->element())->flags, 0) << n;
    EXPECT_EQ(gMessages[0], 7);
    EXPECT_EQ(gMessages[1], 10);
    // A list whose owner refuses the drag does nothing at all.
    gAccept = 0;
    gDrops.clear();
    EXPECT_EQ(Stage(kDragDropped, h, RowTop(2) + 1), 0);
    EXPECT_TRUE(gDrops.empty());
}

TEST_F(GridListDragTest, TheInsertionHiliteMovesBetweenThirds) {
    Open(20, kGridFromList | kGridTitles);
    const int h = columns[1].left + 5;
    const int lh = view.lineHeight;
    const uint32_t plain = Pixel(h, RowTop(3) + 1);
    const uint32_t plainBottom = Pixel(h, RowTop(3) + lh - 2);
    Stage(kDragOver, h, RowTop(3) + 2);  // upper half: the upper third is inverted
    EXPECT_NE(Pixel(h, RowTop(3) + 1), plain);
    EXPECT_EQ(Pixel(h, RowTop(3) + lh - 2), plainBottom);
    Stage(kDragOver, h, RowTop(3) + lh - 2);  // lower half: the hilite moves down
    EXPECT_EQ(Pixel(h, RowTop(3) + 1), plain);
    EXPECT_NE(Pixel(h, RowTop(3) + lh - 2), plainBottom);
    Stage(kDragLeaving, h, RowTop(3) + lh - 2);
    EXPECT_EQ(Pixel(h, RowTop(3) + lh - 2), plainBottom);
    EXPECT_EQ(Pixel(h, RowTop(3) + 1), plain);
}

TEST_F(GridListDragTest, DraggingBelowTheRowsScrollsWithoutHilite) {
    Open(200, kGridFromList | kGridTitles | kGridVScroll);
    const int h = columns[1].left + 5;
    Stage(kDragOver, h, RowTop(2) + 1);
    ASSERT_EQ(view.topRow, 1);
    // 12 px below the last whole row: (12 / 5) + 1 = 3 rows.
    Stage(kDragOver, h, view.lastRowBottom + 12);
    EXPECT_EQ(view.topRow, 4);
    gDrops.clear();
    EXPECT_EQ(Stage(kDragDropped, h, view.lastRowBottom + 12), 42);
    ASSERT_EQ(gDrops.size(), 1u);
    EXPECT_EQ(gDrops[0].place, 0);
}

TEST_F(GridListDragTest, ColumnEdgesAreDraggedInTheTitleBand) {
    Open(5, kGridFromList | kGridTitles);
    const int titleV = view.paneRect.top + 8;
    auto dragEdge = [&](int column, int dh, uint16_t modifiers = 0) {
        int from = columns[column].right - 2;
        Point a = G(wd.dialog, from, titleV), b = G(wd.dialog, from + dh, titleV);
        double t = ScriptNowMs() + 50;
        platform::ScriptInput({ScriptStep::kDown, t, a, 0, platform::kNoKeyCode, modifiers});
        platform::ScriptInput({ScriptStep::kMove, t + 30, b});
        platform::ScriptInput({ScriptStep::kUp, t + 60, b});
        Pump();
    };
    // Wider: the later column moves with the edge and the width field follows the font.
    short secondLeft = columns[1].left, thirdWidth = columns[2].right - columns[2].left;
    dragEdge(1, 40);
    EXPECT_EQ(columns[1].left, secondLeft);
    EXPECT_EQ(columns[1].right, secondLeft + 57 + 40);
    EXPECT_GT(columns[1].width, 3);
    EXPECT_EQ(columns[2].left, columns[1].right);
    EXPECT_EQ(columns[2].right - columns[2].left, thirdWidth);
    // Dragged far to the left the column keeps 4 px and, under 5 px, its width field is 0.
    dragEdge(1, -250);
    EXPECT_EQ(columns[1].right - columns[1].left, 4);
    EXPECT_EQ(columns[1].width, 0);
    EXPECT_EQ(columns[2].left, columns[1].right);
    // The narrowed column has no cells: its area now belongs to the next column's text.
    GRID_ITEM item;
    ASSERT_TRUE(ULMFindGridItem(&view, Point{static_cast<short>(RowTop(1) + 2), static_cast<short>(columns[2].left + 3)}, &item));
    EXPECT_EQ(item.columnNumber, 3);
    // The layout is saved with the new width field 0.
    WDShutDownWindow(&wd);
    SettingsBlock rec = LoadSettingsResource(0x6C697374, 5);
    ASSERT_TRUE(rec);
    int16_t width;
    std::memcpy(&width, rec->data() + 2 + 6, 2);
    EXPECT_EQ(width, 0);
}

TEST_F(GridListDragTest, CursorOverTheList) {
    columns[0].mouseMoved = CellCursor;
    Open(5, kGridFromList | kGridTitles | kGridGrowBox);
    auto cursorAt = [&](int h, int v, uint16_t modifiers) {
        EventRecord e;
        e.where = Point{static_cast<short>(v), static_cast<short>(h)};
        e.modifiers = modifiers;
        return PaneMethods[2].MouseMoved(&panes[0], &e);
    };
    const int row = RowTop(1) + 3;
    EXPECT_EQ(cursorAt(columns[0].left + 5, row, 0), 0);
    EXPECT_EQ(cursorAt(columns[1].left + 5, row, platform::kModOption), 0);  // no drag-out flag
    columns[0].mouseMoved = nullptr;
    EXPECT_EQ(cursorAt(columns[0].left + 5, row, platform::kModOption), 136);
    columns[0].mouseMoved = CellCursor;
    gMovedCursor = 44;  // the column's own answer comes last
    EXPECT_EQ(cursorAt(columns[0].left + 5, row, platform::kModOption), 44);
    EXPECT_EQ(cursorAt(columns[1].left + 5, view.paneRect.top + 5, 0), 137);  // resizable title
    EXPECT_EQ(cursorAt(columns[0].left + 5, view.paneRect.top + 5, 0), 0);
}

TEST_F(GridListDragTest, RowsAreDraggedOutWithTheirNode) {
    Open(5, kGridFromList | kGridTitles);
    Point start = G(wd.dialog, columns[0].left + 5, RowTop(3) + 3);
    Point end = G(wd.dialog, columns[0].left + 5, RowTop(1) + 3);
    double t = ScriptNowMs() + 50;
    platform::ScriptInput({ScriptStep::kDown, t, start, 0, platform::kNoKeyCode, platform::kModOption});
    platform::ScriptInput({ScriptStep::kMove, t + 30, end, 0, platform::kNoKeyCode, platform::kModOption});
    platform::ScriptInput({ScriptStep::kUp, t + 60, end, 0, platform::kNoKeyCode, platform::kModOption});
    Pump();
    EXPECT_EQ(gStarted.sourceKind, 2);
    EXPECT_EQ(gStarted.sourceID, 5);
    EXPECT_EQ(gStarted.element, Node(3));
    EXPECT_EQ(gStarted.payload[0], 7);
    // Dropped on the same list, over the upper half of row 1: before it.
    ASSERT_EQ(gDrops.size(), 1u);
    EXPECT_EQ(gDrops[0].node, Node(1));
    EXPECT_EQ(gDrops[0].place, 2);
    EXPECT_EQ(platform::CurrentCursorShape(), 1);
}

TEST_F(GridListDragTest, StillMouseEditingTakesArrowsWhileTheButtonIsHeld) {
    Open(5, kGridFromList | kGridTitles);
    static_cast<Row*>(Node(4)->element())->flags = 1;
    Point p = G(wd.dialog, columns[2].left + 5, RowTop(2) + 3);
    double t = ScriptNowMs() + 50;
    platform::ScriptInput({ScriptStep::kDown, t, p, 0, platform::kNoKeyCode, platform::kModShift});
    platform::ScriptKey(t + 20, platform::kChUp);
    platform::ScriptKey(t + 60, platform::kChUp);
    platform::ScriptKey(t + 100, platform::kChLeft);
    platform::ScriptInput({ScriptStep::kUp, t + 200, p});
    Pump();
    // Shift kept row 4 with row 2; both took the two up arrows; the left arrow moved sideways.
    EXPECT_EQ(static_cast<Row*>(Node(2)->element())->value, 2);
    EXPECT_EQ(static_cast<Row*>(Node(4)->element())->value, 2);
    EXPECT_EQ(gLastHorizontal, 1);
    EXPECT_EQ(gLastVertical, 0);
    // The selected rows show their new cell inverted; the title band carries the owner's text.
    EXPECT_EQ(Pixel(columns[2].right - 3, RowTop(2) + 2), 0x191919u);
    EXPECT_EQ(Pixel(columns[2].right - 3, RowTop(4) + 2), 0x191919u);
    EXPECT_NE(Pixel(columns[2].right - 3, RowTop(3) + 2), 0x191919u);
    EXPECT_EQ(Pixel(columns[2].right - 3, view.paneRect.top + view.titleHeight - 5), 0xFFFFFFu);
    ASSERT_GE(gStillOps.size(), 2u);
    EXPECT_EQ(gStillOps.front(), 0);
    EXPECT_EQ(gStillOps.back(), 4);
    // The cursor is hidden while the values change and back afterwards.
    EXPECT_TRUE(gCursorHiddenWhileEditing);
    EXPECT_FALSE(platform::CursorHidden());
}

TEST_F(GridListDragTest, AWindowClosedDuringStillMouseEditingEndsIt) {
    Open(5, kGridFromList | kGridTitles);
    gCloseOnStep = &wd;
    Point p = G(wd.dialog, columns[2].left + 5, RowTop(2) + 3);
    double t = ScriptNowMs() + 50;
    platform::ScriptInput({ScriptStep::kDown, t, p});
    platform::ScriptKey(t + 20, platform::kChUp);
    platform::ScriptKey(t + 60, platform::kChUp);
    platform::ScriptInput({ScriptStep::kUp, t + 200, p});
    Pump();
    EXPECT_EQ(wd.dialog, nullptr);
    // One step began before the window went; nothing ran on the closed list after it.
    EXPECT_EQ(std::count(gStillOps.begin(), gStillOps.end(), 1), 1);
    EXPECT_EQ(std::count(gStillOps.begin(), gStillOps.end(), 2), 0);
}

}  // namespace
