// Simple lists: rows of owner-painted variable heights scrolled by pixels, hit testing, clicks
// and drops. Windows are offscreen; the rows' pixels are read back.
#include <cstdio>
#include <set>
#include <vector>

#include "core/seam.h"
#include "shell/keyboard.h"
#include "shell/register.h"
#include "shell/window/GridListSimple.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptClick;
using platform::ScriptNowMs;

namespace {

struct Row {
    short id = 0;
    short height = 0;
};

uint32_t RowColour(short id) { return 0x104080u + static_cast<uint32_t>(id) * 0x0a0000u; }

std::set<short> gDrawn;
std::vector<Rect> gDrawnCells;
const char* PaintRow(GRID_ITEM* item, short, uint8_t*) {
    auto* r = static_cast<Row*>(item->element);
    gDrawn.insert(r->id);
    DRAWGRIDITEM* d = GetCurrentDrawItem();
    EXPECT_EQ(d, item);  // the request is the current draw item while the cell paints
    if (d) {
        gDrawnCells.push_back(d->cell);
        platform::CurrentPort()->FillRect(d->cell, RowColour(r->id));
    }
    return "ignored";
}

std::vector<short> gClicked;
Rect gClickedCell;
short ClickRow(GRID_ITEM* item, Rect* cell) {
    gClicked.push_back(static_cast<Row*>(item->element)->id);
    gClickedCell = *cell;
    return 0;
}

std::vector<short> gMessages;
short Messages(short message, const GRID_MESSAGE& m) {
    if (message == 13) return static_cast<Row*>(m.element)->height;
    gMessages.push_back(message);
    return 0;
}

// Dialog 1101: one user item (10, 10) - (310, 260) for the list.
const char* kSimpleTemplate = R"(
dialog 1101 "Simple" 100 100 420 380 document
    user 10 10 310 260
end
)";

class SimpleListTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kSimpleTemplate, "simple test");
        RegisterShell();
        CreatePaneMethods();
        gDrawn.clear();
        gDrawnCells.clear();
        gClicked.clear();
        gMessages.clear();
    }
    void TearDown() override {
        if (wd.dialog) WDDisposeWindow(&wd);
        DeleteAllListElements(&list);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Rows 1..n; every third row has height 0, the others alternate 40 and 60 px.
    void Fill(int n, short fixedHeight = 0) {
        for (int i = 1; i <= n; ++i) {
            Row r;
            r.id = static_cast<short>(i);
            r.height = fixedHeight ? fixedHeight : static_cast<short>(i % 3 == 0 ? 0 : (i % 2 ? 40 : 60));
            AddNode(1, 0, &list, &r);
        }
    }
    void Open(uint32_t flags) {
        view.flags = flags;
        view.columns = columns;
        view.columnCount = 2;
        view.list = &list;
        view.messages = Messages;
        wd.dialogID = 1101;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 1;
        wd.panes = panes;
        ASSERT_NE(WDOpenWindow(&wd), -1);
        ASSERT_NE(wd.dialog, nullptr);
        WDDrawContents(wd.dialog);
    }
    void Close() {
        WDShutDownWindow(&wd);
        WDDisposeWindow(&wd);
        wd.dialog = nullptr;
    }
    // Top of row `id` in the window with the current scroll offset.
    int RowTop(short id) {
        int y = view.rowsRect.top - view.scrollOffset;
        for (LISTNODE* n = GetFirstNode(&list); n; n = GetNextNode(n)) {
            auto* r = static_cast<Row*>(n->element());
            if (r->id == id) return y;
            y += r->height;
        }
        return y;
    }
    uint32_t Pixel(int h, int v) { return wd.dialog->GetPort().PixelAt(h, v); }
    void Scroll(short part) { ULMSimple_UCDefaultScrollGlue(view.vScroll, part); }

    LINKEDLIST list{kListUnsorted, sizeof(Row)};
    GRID_COLUMN columns[2] = {
        // The second column paints from 100 px in; the first is hidden by its zero width.
        {1, kColShown, 0, 0, nullptr, PaintRow},
        {2, kColShown | kColClick, 5, 0, nullptr, PaintRow, nullptr, ClickRow},
    };
    GRID_VIEW view;
    WDLISTITEM panes[1] = {{1, 18, 0, &view}};
    WINDOWDEF wd;
};

TEST_F(SimpleListTest, RectsRowsAndScrollRange) {
    columns[1].left = 100;
    Fill(12);  // eight rows of height: 40 60 . 40 60 . 40 60 . 40 60 .
    Open(kGridFromList | kGridVariableRows | kGridVScroll | kGridGrowBox);
    // No insets and no title band; the bar stops above the grow box.
    EXPECT_EQ(view.paneRect, (Rect{10, 10, 260, 295}));
    EXPECT_EQ(view.rowsRect, (Rect{10, 10, 260, 295}));
    EXPECT_EQ(view.vScrollRect, (Rect{10, 295, 245, 310}));
    EXPECT_EQ(view.growRect, (Rect{245, 295, 260, 310}));
    EXPECT_EQ(view.contentHeight, 4 * (40 + 60));
    ASSERT_NE(view.vScroll, nullptr);
    EXPECT_EQ(view.vScroll->minimum, 0);
    EXPECT_EQ(view.vScroll->maximum, 400 - 250);
    EXPECT_EQ(view.vScroll->viewSize, 250);
    // Zero-height rows are never painted; rows below the area are not asked for either.
    EXPECT_EQ(gDrawn, (std::set<short>{1, 2, 4, 5, 7, 8}));
    for (const Rect& c : gDrawnCells) EXPECT_EQ(c.left, 110);
    // Each row paints its own band of pixels from the column's left.
    EXPECT_EQ(Pixel(150, RowTop(2) + 1), RowColour(2));
    EXPECT_EQ(Pixel(150, RowTop(4)), RowColour(4));  // row 3 takes no space
    EXPECT_EQ(Pixel(150, RowTop(4) - 1), RowColour(2));
}

TEST_F(SimpleListTest, ScrollActionsMoveByPixels) {
    columns[1].left = 0;
    Fill(24);
    Open(kGridFromList | kGridVariableRows | kGridVScroll);
    ASSERT_NE(view.vScroll, nullptr);
    view.vScroll->reference = reinterpret_cast<std::uintptr_t>(&view);
    const int visible = view.rowsRect.Height();
    const int maximum = 800 - visible;
    struct Step {
        short part;
        int32_t thumb;
        int32_t offset;
    };
    const Step steps[] = {
        {platform::kPartDownArrow, 0, 30},
        {platform::kPartDownArrow, 0, 60},
        {platform::kPartUpArrow, 0, 30},
        {platform::kPartUpArrow, 0, 0},
        {platform::kPartUpArrow, 0, 0},  // stops at the top
        {platform::kPartPageDown, 0, visible},
        {platform::kPartPageDown, 0, 2 * visible},
        {platform::kPartPageDown, 0, maximum},  // stops with the last row at the bottom
        {platform::kPartPageUp, 0, maximum - visible},
        {platform::kPartThumb, 77, 77},  // the thumb sets the offset directly
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.part);
        if (s.part == platform::kPartThumb) platform::SetControlValue32(view.vScroll, s.thumb);
        // Through the scroll bar's glue, which reaches the list by the program's scroll hook.
        Scroll(s.part);
        EXPECT_EQ(view.scrollOffset, s.offset);
        EXPECT_EQ(view.vScroll->value, s.offset);
        // Row 1 started at the area's top: its band moved up by the offset.
        int top2 = view.rowsRect.top + 40 - s.offset;
        if (top2 > view.rowsRect.top && top2 + 1 < view.rowsRect.bottom) {
            EXPECT_EQ(Pixel(50, top2 + 1), RowColour(2));
        }
    }
    // A scripted click on the bar's down arrow is tracked and scrolls by 30 px steps.
    platform::SetControlValue32(view.vScroll, 0);
    Scroll(platform::kPartThumb);
    ASSERT_EQ(view.scrollOffset, 0);
    const Rect& bar = view.vScrollRect;
    ScriptClick(ScriptNowMs() + 50, G(wd.dialog, bar.left + 7, bar.bottom - 4));
    Pump();
    EXPECT_GT(view.scrollOffset, 0);
    EXPECT_EQ(view.scrollOffset % 30, 0);
    GRID_ITEM top;
    ASSERT_EQ(ULMSimpleFindGridItem(&view, Point{static_cast<short>(view.rowsRect.top + 1), 50}, &top), 1);
    EXPECT_EQ(Pixel(50, view.rowsRect.top + 1), RowColour(static_cast<Row*>(top.element)->id));
}

TEST_F(SimpleListTest, ShortListEndsFlushWithTheBottomAfterAScroll) {
    Fill(2);  // 100 px in a 250-px area
    Open(kGridFromList | kGridVariableRows | kGridVScroll);
    EXPECT_EQ(Pixel(50, view.rowsRect.top + 1), RowColour(1));  // from the top until scrolled
    view.vScroll->reference = reinterpret_cast<std::uintptr_t>(&view);
    Scroll(platform::kPartUpArrow);
    EXPECT_EQ(view.scrollOffset, 100 - view.rowsRect.Height());
    EXPECT_EQ(Pixel(50, view.rowsRect.bottom - 1), RowColour(2));
    EXPECT_EQ(Pixel(50, view.rowsRect.bottom - 61), RowColour(1));
}

TEST_F(SimpleListTest, EmptyAndHugeLists) {
    Open(kGridFromList | kGridVariableRows | kGridVScroll);
    EXPECT_EQ(view.contentHeight, 0);
    view.vScroll->reference = reinterpret_cast<std::uintptr_t>(&view);
    Scroll(platform::kPartPageDown);
    EXPECT_LE(view.scrollOffset, 0);
    GRID_ITEM item;
    EXPECT_EQ(ULMSimpleFindGridItem(&view, Point{50, 50}, &item), 0);
    Close();
    // 30,000 rows of 40 px: more content than 16 bits hold; the offset and the bar stay 32-bit.
    Fill(30000, 40);
    Open(kGridFromList | kGridVariableRows | kGridVScroll);
    EXPECT_EQ(view.contentHeight, 1200000);
    view.vScroll->reference = reinterpret_cast<std::uintptr_t>(&view);
    platform::SetControlValue32(view.vScroll, 1000000);
    Scroll(platform::kPartThumb);
    EXPECT_EQ(view.scrollOffset, 1000000);
    EXPECT_EQ(view.vScroll->value, 1000000);
    gDrawnCells.clear();
    Scroll(platform::kPartDownArrow);
    EXPECT_EQ(view.scrollOffset, 1000030);
    // Only the rows on screen paint (the zero-width column never): seven 40-px rows meet 250 px.
    EXPECT_EQ(gDrawnCells.size(), 7u);
}

TEST_F(SimpleListTest, HitTestingAndClicks) {
    columns[1].left = 0;
    Fill(12);
    Open(kGridFromList | kGridVariableRows | kGridVScroll);
    // A click on row 4 (60 px; row 3 between has no height) calls the click callback with its cell.
    ScriptClick(ScriptNowMs() + 50, G(wd.dialog, 60, RowTop(4) + 5));
    Pump();
    ASSERT_EQ(gClicked, (std::vector<short>{4}));
    EXPECT_EQ(gClickedCell, (Rect{static_cast<short>(RowTop(4)), view.rowsRect.left,
                                  static_cast<short>(RowTop(4) + 60), view.rowsRect.right}));
    // The boundary between rows 2 and 4 belongs to row 4; the last pixel of row 2 to row 2.
    GRID_ITEM item;
    ASSERT_EQ(ULMSimpleFindGridItem(&view, Point{static_cast<short>(RowTop(4)), 60}, &item), 1);
    EXPECT_EQ(static_cast<Row*>(item.element)->id, 4);
    EXPECT_EQ(item.visibleRow, 4);
    EXPECT_EQ(item.columnNumber, 2);  // always the last column
    ASSERT_EQ(ULMSimpleFindGridItem(&view, Point{static_cast<short>(RowTop(4) - 1), 60}, &item), 1);
    EXPECT_EQ(static_cast<Row*>(item.element)->id, 2);
    // Outside the rows and, without variable heights, nothing is hit.
    EXPECT_EQ(ULMSimpleFindGridItem(&view, Point{5, 60}, &item), 0);
    EXPECT_EQ(item.visibleRow, -1);
    view.flags &= ~kGridVariableRows;
    EXPECT_EQ(ULMSimpleFindGridItem(&view, Point{static_cast<short>(RowTop(4) + 5), 60}, &item), 0);
    view.flags |= kGridVariableRows;

    // Scrolled, a click below the last row hits nothing and calls nothing.
    view.vScroll->reference = reinterpret_cast<std::uintptr_t>(&view);
    for (int i = 0; i < 5; ++i) Scroll(platform::kPartPageDown);
    gClicked.clear();
    Row* last = static_cast<Row*>(GetPriorNode(GetLastNode(&list))->element());
    ASSERT_EQ(last->height, 40);
    last->height = 0;  // the list now ends 40 px above the area's bottom
    WDDrawContents(wd.dialog);
    ScriptClick(ScriptNowMs() + 50, G(wd.dialog, 60, view.rowsRect.bottom - 3));
    Pump();
    EXPECT_TRUE(gClicked.empty());

    // The item rect of a node follows the offset and says whether it is on screen.
    item = GRID_ITEM{};
    item.node = GetFirstNode(&list);
    Rect r;
    EXPECT_EQ(ULMGetSimpleItemRect(&view, &item, &r), 0);  // scrolled off the top
    EXPECT_EQ(r.top, view.rowsRect.top - view.scrollOffset);
    EXPECT_EQ(item.listRect, view.rowsRect);
}

TEST_F(SimpleListTest, DropsAskTheOwnerAndTheOffsetSurvivesReopening) {
    Fill(12);
    Open(kGridFromList | kGridVariableRows | kGridVScroll);
    DRAGRECORD drag;
    EventRecord e;
    for (short stage : {2, 3, 4}) {
        drag.stage = stage;
        EXPECT_EQ(PaneMethods[18].ReceiveDrag(&panes[0], &e, &drag), 0);
    }
    EXPECT_EQ(gMessages, (std::vector<short>{7, 7, 7}));
    view.vScroll->reference = reinterpret_cast<std::uintptr_t>(&view);
    Scroll(platform::kPartDownArrow);
    Close();
    Open(kGridFromList | kGridVariableRows | kGridVScroll);
    EXPECT_EQ(view.scrollOffset, 30);
    ASSERT_NE(view.vScroll, nullptr);
    EXPECT_EQ(view.vScroll->value, 30);
}

}  // namespace
