// Grid lists: geometry, the saved column layout, drawing and scrolling, selection by scripted
// clicks and keys, and the Edit commands. Windows are offscreen; pixels are read back.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/seam.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "shell/register.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "support/toolkit_fixture.h"
#include "support/startup_log.h"

using namespace orv;
using platform::ScriptClick;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

constexpr long kListType = 0x6C697374;

struct Row {
    uint16_t flags = 0;
    short id = 0;
    char name[16] = {};
};

std::set<short> gDrawnRows;  // ids of rows whose cells were drawn
int gCellCalls = 0;
const char* CellText(GRID_ITEM* item, short, uint8_t*) {
    ++gCellCalls;
    auto* r = static_cast<Row*>(item->element);
    gDrawnRows.insert(r->id);
    return r->name;
}
short RowState(short op, GRID_ITEM* item) {
    return ULMGeneralIsSelected(op, &static_cast<Row*>(item->element)->flags, item, 1);
}

std::vector<short> gMessages;
short gClearAnswer = 0;
short gOwnerEnables = 0;
short gPasteAnswer = 0;
short Messages(short message, const GRID_MESSAGE&) {
    gMessages.push_back(message);
    if (message == 3) return gPasteAnswer;
    if (message == 5) return gClearAnswer;
    if (message == 2) return gOwnerEnables;
    return 0;
}

// Dialog 1100: one big user item for the list (10, 10) - (310, 260).
const char* kListTemplate = R"(
dialog 1100 "List" 100 100 420 380 document
    user 10 10 310 260
end
)";

short gAction = 0;
int gClicks = 0, gDoubleClicks = 0;
short gClickedListRow = 0;
WINDOWDEF* gCloseInClick = nullptr;
short ClickCell(GRID_ITEM* item, Rect*) {
    ++gClicks;
    if (gCloseInClick) WDCloseWDWindow(gCloseInClick);
    gClickedListRow = item->listRow;
    short a = gAction;
    gAction = 0;  // once: a posted mouse-down must not click for ever
    return a;
}
short DoubleClickCell(GRID_ITEM*, Rect*) {
    ++gDoubleClicks;
    return 0;
}

// Variable row heights: every third row is 0 px high, the others 20 px.
short VariableMessages(short message, const GRID_MESSAGE& m) {
    if (message == 13) return static_cast<Row*>(m.element)->id % 3 == 0 ? 0 : 20;
    return Messages(message, m);
}

class GridListTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kListTemplate, "grid test");
        RegisterShell();
        RegisterDeviceFramework();  // the settings records that keep the layouts
        gDrawnRows.clear();
        gCellCalls = 0;
        gMessages.clear();
        gClearAnswer = 0;
        gOwnerEnables = 0;
        gPasteAnswer = 0;
        gAction = 0;
        gClicks = gDoubleClicks = 0;
        gClickedListRow = 0;
        gCloseInClick = nullptr;
        ULMMarker(&view, 2, nullptr);
        view.textSize = 12;
    }
    void TearDown() override {
        if (wd.dialog) WDDisposeWindow(&wd);
        DeleteAllListElements(&list);
        if (view.clipboard) DeleteAllListElements(view.clipboard.get());
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    void Fill(int rows) {
        for (int i = 1; i <= rows; ++i) {
            Row r;
            r.id = static_cast<short>(i);
            std::snprintf(r.name, sizeof r.name, "Row %d", i);
            AddNode(1, 0, &list, &r);
        }
    }
    void Open(uint32_t flags, short listId = 0) {
        view.flags = flags;
        view.columns = columns;
        view.columnCount = 3;
        view.list = &list;
        view.rowState = RowState;
        view.messages = Messages;
        view.listId = listId;
        view.titleHeight = 20;
        wd.dialogID = 1100;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 1;
        wd.panes = panes;
        ASSERT_NE(WDOpenWindow(&wd), -1);
        ASSERT_NE(wd.dialog, nullptr);
        WDDrawContents(wd.dialog);
    }
    // As at application shut-down: the panes close (and save their layout), then the window goes.
    void Close() {
        WDShutDownWindow(&wd);
        WDDisposeWindow(&wd);
        wd.dialog = nullptr;
    }
    Row* RowAt(int n) {
        LISTNODE* node = GetFirstNode(&list);
        for (int i = 1; node && i < n; ++i) node = GetNextNode(node);
        return node ? static_cast<Row*>(node->element()) : nullptr;
    }
    std::vector<short> Selected() {
        std::vector<short> ids;
        for (LISTNODE* n = GetFirstNode(&list); n; n = GetNextNode(n))
            if (static_cast<Row*>(n->element())->flags & 1) ids.push_back(static_cast<Row*>(n->element())->id);
        return ids;
    }
    // Middle of visible row v in the first column, in global coordinates.
    Point RowPoint(int v, int column = 0) {
        int h = (columns[column].left + columns[column].right) / 2;
        int y = view.rowsRect.top + (v - 1) * view.lineHeight + view.lineHeight / 2;
        return G(wd.dialog, h, y);
    }
    uint32_t Pixel(int h, int v) { return wd.dialog->GetPort().PixelAt(h, v); }

    LINKEDLIST list{kListUnsorted, sizeof(Row)};
    GRID_COLUMN columns[3] = {
        {1, kColShown | kColWidthFromField | kColDragSelect, 4, 0, "Name", CellText},
        {2, kColShown | kColWidthFromField | kColFixedWidth | kColResizable, 60, 0, "Id", CellText},
        {3, kColShown | kColWidthFromField | kColResizable, 3, 0, "Note", CellText},
    };
    GRID_VIEW view;
    WDLISTITEM panes[1] = {{1, 2, 0, &view}};
    WINDOWDEF wd;
};

TEST_F(GridListTest, RectsFollowTheListFlags) {
    Fill(5);
    struct Case {
        uint32_t flags;
        Rect rows, vbar, hbar, grow;
    };
    // Pane (10, 10) - (310, 260); rects are {top, left, bottom, right}.
    const Case cases[] = {
        {0, {15, 11, 260, 309}, {}, {}, {}},                                   // 4-px inset without titles
        {kGridTitles, {31, 11, 260, 309}, {}, {}, {}},                         // title height 20
        {kGridTitles | kGridCompactTitles, {23, 11, 260, 309}, {}, {}, {}},    // compact: 12
        {kGridVScroll, {15, 11, 260, 294}, {10, 295, 260, 310}, {}, {}},
        {kGridVScroll | kGridGrowBox, {15, 11, 260, 294}, {10, 295, 245, 310}, {}, {245, 295, 260, 310}},
        {kGridVScroll | kGridHScroll, {15, 11, 244, 294}, {10, 295, 260, 310}, {244, 10, 260, 295}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Open(c.flags);
        EXPECT_EQ(view.rowsRect, c.rows);
        if (c.flags & kGridVScroll) {
            EXPECT_EQ(view.vScrollRect, c.vbar);
            ASSERT_NE(view.vScroll, nullptr);
            EXPECT_EQ(view.vScroll->bounds, c.vbar);
        }
        if (c.flags & kGridHScroll) {
            EXPECT_EQ(view.hScrollRect, c.hbar);
        }
        if (c.flags & kGridGrowBox) {
            EXPECT_EQ(view.growRect, c.grow);
        }
        Close();
        view.titleHeight = 20;
    }
}

TEST_F(GridListTest, ColumnWidthsAndTextSize) {
    columns[2].width = 0;  // 4 px, laid out but never drawn
    view.textSize = 0;
    Fill(3);
    Open(kGridFromList, 0);
    EXPECT_EQ(view.textSize, 22);
    EXPECT_GT(view.lineHeight, 22);
    int left = view.rowsRect.left;
    EXPECT_EQ(columns[0].left, left);
    EXPECT_EQ(columns[0].right, left + 4 * 19);  // character units of 19 px
    EXPECT_EQ(columns[1].right - columns[1].left, 60);
    EXPECT_EQ(columns[2].right - columns[2].left, 4);
    // The zero-width column has no cells but keeps its right-edge line.
    gCellCalls = 0;
    WDDrawContents(wd.dialog);
    EXPECT_EQ(gCellCalls, 3 * 2);
    EXPECT_EQ(Pixel(columns[2].right, view.rowsRect.top + 3), ColourCodeToRGB(0));
}

TEST_F(GridListTest, LayoutIsSavedAndRestored) {
    Fill(3);
    view.textSize = 0;
    Open(kGridFromList | kGridTitles, 77);
    Close();
    SettingsBlock rec = LoadSettingsResource(kListType, 77);
    ASSERT_TRUE(rec);
    ASSERT_EQ(rec->size(), 2u + 6u * 3u);
    int16_t size;
    std::memcpy(&size, rec->data(), 2);
    EXPECT_EQ(size, 22);  // the replaced text size is what gets saved

    // The user made the first column 100 px and the last one 40 px wide, text size 10.
    auto put = [&](std::vector<uint8_t>& b, int at, int16_t v) { std::memcpy(b.data() + at, &v, 2); };
    std::vector<uint8_t> b = *rec;
    put(b, 0, 10);
    put(b, 2, 4), put(b, 4, 0), put(b, 6, 100);
    put(b, 8, 60), put(b, 10, 100), put(b, 12, 130);  // fixed width: the stored span is ignored
    put(b, 14, 2), put(b, 16, 160), put(b, 18, 200);
    ASSERT_EQ(UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(b), kListType, 77), 0);
    Open(kGridFromList | kGridTitles, 77);
    int left = view.rowsRect.left;
    EXPECT_EQ(view.textSize, 10);
    EXPECT_EQ(columns[0].right - columns[0].left, 100);
    EXPECT_EQ(columns[1].left, left + 100);
    EXPECT_EQ(columns[1].right - columns[1].left, 60);
    EXPECT_EQ(columns[1].width, 60);
    EXPECT_EQ(columns[2].left, left + 160);
    EXPECT_EQ(columns[2].right, left + 200);
    EXPECT_EQ(columns[2].width, 2);  // a resizable column takes its stored width field
    Close();

    // With a fixed font the positions come back but not the text size.
    ASSERT_EQ(UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(b), kListType, 77), 0);
    view.textSize = 12;
    Open(kGridFromList | kGridTitles | kGridFixedFont, 77);
    EXPECT_EQ(view.textSize, 12);
    EXPECT_EQ(columns[0].right - columns[0].left, 100);
    Close();
}

// Closed by its close box and opened again (the new window may lie where the old one was): the
// list lets go of the closed window's scroll bar, keeps its layout, and scrolls with a bar of the
// new window.
TEST_F(GridListTest, AWindowClosedAndOpenedAgainGivesTheListScrollBarsOfTheNewWindow) {
    Fill(200);
    Open(kGridFromList | kGridTitles | kGridVScroll, 78);
    ASSERT_NE(view.vScroll, nullptr);
    WDCloseWDWindow(&wd);
    EXPECT_EQ(view.vScroll, nullptr) << "the list still holds a scroll bar of the closed window";
    EXPECT_TRUE(LoadSettingsResource(kListType, 78)) << "the layout is saved when the window closes";
    for (int round = 0; round < 3; ++round) {
        Open(kGridFromList | kGridTitles | kGridVScroll, 78);
        ASSERT_NE(view.vScroll, nullptr);
        bool own = false;
        for (const auto& c : wd.dialog->Controls()) own = own || c.get() == view.vScroll;
        EXPECT_TRUE(own) << "round " << round << ": the scroll bar is not one of the window's controls";
        WDDrawContents(wd.dialog);
        EXPECT_EQ(view.vScroll->maximum, 200 - view.displayedRows + 1);
        WDCloseWDWindow(&wd);
    }
}

TEST_F(GridListTest, BadSavedLayoutsAreIgnored) {
    Fill(3);
    auto record = [](std::initializer_list<int16_t> values) {
        auto b = std::make_unique<std::vector<uint8_t>>(values.size() * 2);
        int i = 0;
        for (int16_t v : values) std::memcpy(b->data() + 2 * i++, &v, 2);
        return b;
    };
    struct Case {
        const char* what;
        std::initializer_list<int16_t> values;
    };
    const Case cases[] = {
        {"one column fewer", {12, 4, 0, 76, 60, 76, 136}},
        {"one column more", {12, 4, 0, 76, 60, 76, 136, 3, 136, 193, 1, 193, 200}},
        {"right before left", {12, 4, 0, 76, 60, 76, 136, 3, 193, 136}},
        {"negative width field", {12, -4, 0, 76, 60, 76, 136, 3, 136, 193}},
        {"left far off the pane", {12, 4, -2000, 76, 60, 76, 136, 3, 136, 193}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(UpdateSettingsResource(record(c.values), kListType, 90), 0);
        columns[0].width = 4, columns[2].width = 3;
        Open(kGridFromList, 90);
        EXPECT_EQ(columns[0].right - columns[0].left, 4 * 19);  // default layout
        EXPECT_EQ(columns[2].right - columns[2].left, 3 * 19);
        Close();
    }
}

// Well-formed layouts with values no user could have dragged would draw an empty list: each is
// refused with one log line, the list shows its rows in the default layout, and close saves that
// default rather than the bad record.
TEST_F(GridListTest, OutOfRangeSavedLayoutsAreRefusedAndNotSavedBack) {
    Fill(3);
    auto record = [](std::initializer_list<int16_t> values) {
        auto b = std::make_unique<std::vector<uint8_t>>(values.size() * 2);
        int i = 0;
        for (int16_t v : values) std::memcpy(b->data() + 2 * i++, &v, 2);
        return b;
    };
    struct Case {
        const char* what;
        std::initializer_list<int16_t> values;
    };
    const Case cases[] = {
        {"huge columns", {12, 4, 0, 30000, 60, 30000, 30060, 3, 30060, 32000}},
        {"huge text size", {30000, 4, 0, 76, 60, 76, 136, 3, 136, 193}},
        {"first column beyond the pane", {12, 4, 2000, 2076, 60, 2076, 2136, 3, 2136, 2193}},
        {"huge width field", {12, 4, 0, 76, 60, 76, 136, 20000, 136, 193}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(UpdateSettingsResource(record(c.values), kListType, 91), 0);
        columns[0].width = 4, columns[2].width = 3;
        view.textSize = 12;
        const auto refusals = [] { return static_cast<int>(orvtest::StartupLogLinesWith("saved layout of list 91 is out of range").size()); };
        const int before = refusals();
        Open(kGridFromList | kGridTitles, 91);
        EXPECT_EQ(refusals(), before + 1) << "one log line";
        EXPECT_EQ(view.textSize, 12);
        EXPECT_EQ(columns[0].left, view.rowsRect.left);
        EXPECT_EQ(columns[0].right - columns[0].left, 4 * 19);
        EXPECT_EQ(columns[2].width, 3);
        EXPECT_GE(view.displayedRows, 3);
        gDrawnRows.clear();
        WDDrawContents(wd.dialog);
        EXPECT_EQ(gDrawnRows, (std::set<short>{1, 2, 3}));
        Close();
        SettingsBlock saved = LoadSettingsResource(kListType, 91);
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->size(), 2u + 6u * 3u);
        int16_t v[10];
        std::memcpy(v, saved->data(), sizeof v);
        EXPECT_EQ(v[0], 12);
        EXPECT_EQ(v[3], 4 * 19);  // first column's right edge: the default
        EXPECT_EQ(v[7], 3);
    }
}

TEST_F(GridListTest, PixelsOfTitlesLinesHiliteAndMarker) {
    Fill(20);
    RowAt(2)->flags = 1;
    Open(kGridFromList | kGridTitles | kGridMarker);
    const Rect& rows = view.rowsRect;
    // Title band (RGB ebebeb) above a title strip in colour code 25; rows in RGB e6e6e6.
    EXPECT_EQ(Pixel(rows.left + 2, view.paneRect.top + 2), 0xEBEBEBu);
    EXPECT_EQ(Pixel(columns[0].right - 3, view.paneRect.top + view.titleHeight - 2), ColourCodeToRGB(25));
    EXPECT_EQ(Pixel(columns[0].right - 3, rows.top + 2), 0xE6E6E6u);
    EXPECT_EQ(Pixel(columns[0].right, rows.top + 2), ColourCodeToRGB(0));  // column line
    // Row 2 is selected: its background shows the hilite colour.
    int row2 = rows.top + view.lineHeight + view.lineHeight / 2;
    EXPECT_EQ(Pixel(columns[1].right - 3, row2), ColourCodeToRGB(6));
    EXPECT_EQ(Pixel(columns[1].right - 3, row2 + view.lineHeight), 0xE6E6E6u);
    // Inverting again restores the row.
    GRID_ITEM item;
    item.visibleRow = 2;
    ULMHiliteItem(&view, &item, 2);
    EXPECT_EQ(Pixel(columns[1].right - 3, row2), 0xE6E6E6u);

    // The marker on row 3: icon 237 five pixels in from the row's corner; removing it erases.
    LISTNODE* third = GetNextNode(GetNextNode(GetFirstNode(&list)));
    ULMMarker(&view, 1, third);
    int top3 = rows.top + 2 * view.lineHeight;
    EXPECT_EQ(Pixel(rows.left + 1 + 5 + 1, top3 + 5 + 4), 0x2060D0u);
    ULMMarker(&view, 1, nullptr);
    EXPECT_EQ(Pixel(rows.left + 1 + 5 + 1, top3 + 5 + 4), 0xF0F0F0u);
    ULMMarker(&view, 2, nullptr);

    // Older titles: the top of the band in colour code 1; titles off: no band at all.
    Close();
    Open(kGridFromList | kGridTitles | kGridOldTitles);
    EXPECT_EQ(Pixel(view.paneRect.left + 2, view.paneRect.top + 5), ColourCodeToRGB(1));
    Close();
    Open(kGridFromList);
    EXPECT_NE(Pixel(view.paneRect.left + 2, view.paneRect.top + 2), 0xEBEBEBu);
}

TEST_F(GridListTest, ScrollingMovesPixelsAndDrawsOneRow) {
    Fill(1000);
    Open(kGridFromList | kGridTitles | kGridVScroll);
    short shown = view.displayedRows;
    ASSERT_GT(shown, 3);
    ASSERT_NE(view.vScroll, nullptr);
    EXPECT_EQ(view.vScroll->minimum, 1);
    EXPECT_EQ(view.vScroll->maximum, 1000 - shown + 1);
    EXPECT_EQ(view.vScroll->value, 1);

    // Remember row 2's pixels; after a one-row scroll they are where row 1 was.
    const Rect& rows = view.rowsRect;
    std::vector<uint32_t> before;
    for (int h = rows.left; h < rows.right; ++h)
        for (int k = 0; k < view.lineHeight; ++k) before.push_back(Pixel(h, rows.top + view.lineHeight + k));
    gDrawnRows.clear();
    gCellCalls = 0;
    EXPECT_EQ(ULMDoScroll(&view, 0, 1), 1);
    EXPECT_EQ(view.topRow, 2);
    EXPECT_EQ(gDrawnRows, (std::set<short>{static_cast<short>(shown + 1)}));  // only the uncovered row
    EXPECT_EQ(gCellCalls, 3);
    std::vector<uint32_t> after;
    for (int h = rows.left; h < rows.right; ++h)
        for (int k = 0; k < view.lineHeight; ++k) after.push_back(Pixel(h, rows.top + k));
    EXPECT_EQ(after, before);
    EXPECT_EQ(view.vScroll->value, 2);
    // Smooth scrolling ends with the same picture.
    before.clear();
    for (int h = rows.left; h < rows.right; ++h)
        for (int k = 0; k < view.lineHeight; ++k) before.push_back(Pixel(h, rows.top + view.lineHeight + k));
    gDrawnRows.clear();
    EXPECT_EQ(ULMDoScroll(&view, 1, 1), 1);
    EXPECT_EQ(gDrawnRows, (std::set<short>{static_cast<short>(shown + 2)}));
    after.clear();
    for (int h = rows.left; h < rows.right; ++h)
        for (int k = 0; k < view.lineHeight; ++k) after.push_back(Pixel(h, rows.top + k));
    EXPECT_EQ(after, before);

    // Past the end it stops; once there nothing more moves.
    EXPECT_EQ(ULMDoScroll(&view, 0, 5000), 1);
    EXPECT_EQ(view.topRow, 1000 - shown + 1);
    gCellCalls = 0;
    EXPECT_EQ(ULMDoScroll(&view, 0, 1), 0);
    EXPECT_EQ(gCellCalls, 0);

    // The scroll bar's arrows and pages go through the program's scroll hooks.
    ULMDoScroll(&view, 0, -5000);
    view.vScroll->reference = reinterpret_cast<std::uintptr_t>(&view);
    ULMUCDefaultScrollGlue(view.vScroll, platform::kPartPageDown);
    EXPECT_EQ(view.topRow, 1 + shown);
    ULMUCDefaultScrollGlue(view.vScroll, platform::kPartUpArrow);
    EXPECT_EQ(view.topRow, shown);
    // A scripted click on the bar's down arrow scrolls a row for each step the arrow is held.
    const Rect& bar = view.vScrollRect;
    ScriptClick(ScriptNowMs() + 50, G(wd.dialog, bar.left + 7, bar.bottom - 4));
    Pump();
    EXPECT_GT(view.topRow, shown);
    EXPECT_LE(view.topRow, shown + 3);
    EXPECT_EQ(view.vScroll->value, view.topRow);
}

TEST_F(GridListTest, TheMouseWheelOverTheWindowScrollsTheList) {
    Fill(200);
    Open(kGridFromList | kGridTitles | kGridVScroll);
    ASSERT_NE(view.vScroll, nullptr);
    EXPECT_EQ(view.topRow, 1);
    auto moveTo = [](double at, Point p) {
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kMove;
        s.atMs = at;
        s.where = p;
        platform::ScriptInput(s);
    };
    // Three lines a step towards the user, back again away from the user; the bar follows.
    moveTo(ScriptNowMs() + 10, RowPoint(2));
    platform::ScriptWheel(ScriptNowMs() + 30, -2);
    Pump();
    EXPECT_EQ(view.topRow, 7);
    EXPECT_EQ(view.vScroll->value, 7);
    platform::ScriptWheel(ScriptNowMs() + 10, 1);
    Pump();
    EXPECT_EQ(view.topRow, 4);
    // It stops at the head and at the end of the list, however far the wheel turns.
    platform::ScriptWheel(ScriptNowMs() + 10, 30000);
    Pump();
    EXPECT_EQ(view.topRow, 1);
    platform::ScriptWheel(ScriptNowMs() + 10, -30000);
    Pump();
    EXPECT_EQ(view.topRow, 200 - view.displayedRows + 1);
    // Off every window the wheel does nothing.
    const short end = view.topRow;
    moveTo(ScriptNowMs() + 10, Point{-500, -500});
    platform::ScriptWheel(ScriptNowMs() + 30, 3);
    Pump();
    EXPECT_EQ(view.topRow, end);
}

TEST_F(GridListTest, TheWheelStepsOneRowWhereRowsHaveHeightsOfTheirOwn) {
    Fill(60);
    Open(kGridFromList | kGridTitles | kGridVScroll | kGridVariableRows);
    view.messages = VariableMessages;
    WDDrawContents(wd.dialog);
    ASSERT_NE(view.vScroll, nullptr);
    platform::ScriptStep s;
    s.kind = platform::ScriptStep::kMove;
    s.atMs = ScriptNowMs() + 10;
    s.where = G(wd.dialog, 20, view.rowsRect.top + 5);
    platform::ScriptInput(s);
    platform::ScriptWheel(ScriptNowMs() + 30, -2);
    Pump();
    EXPECT_EQ(view.topRow, 3);
}

TEST_F(GridListTest, TheWheelLeavesAListThatFitsAlone) {
    Fill(3);
    Open(kGridFromList | kGridTitles | kGridVScroll);
    platform::ScriptStep s;
    s.kind = platform::ScriptStep::kMove;
    s.atMs = ScriptNowMs() + 10;
    s.where = RowPoint(1);
    platform::ScriptInput(s);
    platform::ScriptWheel(ScriptNowMs() + 30, -5);
    Pump();
    EXPECT_EQ(view.topRow, 1);
}

TEST_F(GridListTest, HorizontalScrollBarShiftsTheColumns) {
    columns[2].width = 20;  // 380 px: the columns are wider than the rows area
    Fill(5);
    Open(kGridFromList | kGridVScroll | kGridHScroll);
    int span = columns[2].right - columns[0].left;
    ASSERT_EQ(view.hMaximum, span - view.rowsRect.Width());
    EXPECT_EQ(view.hScroll->minimum, 1);
    EXPECT_EQ(view.hScroll->maximum, view.hMaximum + 1);
    view.hScroll->reference = reinterpret_cast<std::uintptr_t>(&view);
    ULMUCDefaultHorizScrollGlue(view.hScroll, platform::kPartPageDown);
    EXPECT_EQ(view.hOffset, 10);
    EXPECT_EQ(view.hScroll->value, 11);
    ULMUCDefaultHorizScrollGlue(view.hScroll, platform::kPartUpArrow);
    EXPECT_EQ(view.hOffset, 9);
    // The column line moved left with the offset.
    EXPECT_EQ(Pixel(columns[0].right - 9, view.rowsRect.top + 3), ColourCodeToRGB(0));
    platform::SetControlValue32(view.hScroll, 1);  // thumb at its leftmost position
    ULMUCDefaultHorizScrollGlue(view.hScroll, platform::kPartThumb);
    EXPECT_EQ(view.hOffset, 0);
    for (int i = 0; i < 100; ++i) ULMUCDefaultHorizScrollGlue(view.hScroll, platform::kPartPageDown);
    EXPECT_EQ(view.hOffset, view.hMaximum);
}

TEST_F(GridListTest, ShortListScrolledDownReturnsToItsHead) {
    Fill(30);
    Open(kGridFromList);
    ULMDoScroll(&view, 0, 10);
    ASSERT_GT(view.topRow, 1);
    // Most rows go away; the next full redraw shows the list from its head.
    for (int i = 0; i < 27; ++i) DeleteListNode(&list, GetLastNode(&list));
    ULMPDraw(&view);
    EXPECT_EQ(view.topRow, 1);
    EXPECT_EQ(FindElementTopRowIndex(&list), 1);
}

TEST_F(GridListTest, ScriptedClicksSelectRows) {
    Fill(1000);
    Open(kGridFromList | kGridTitles | kGridVScroll);
    // A click selects one row; a shift-click adds another; a plain click leaves just one.
    ScriptClick(ScriptNowMs() + 50, RowPoint(3));
    Pump();
    EXPECT_EQ(Selected(), (std::vector<short>{3}));
    ScriptClick(ScriptNowMs() + 50, RowPoint(6), platform::kModShift);
    Pump();
    EXPECT_EQ(Selected(), (std::vector<short>{3, 6}));
    ScriptClick(ScriptNowMs() + 50, RowPoint(5));
    Pump();
    EXPECT_EQ(Selected(), (std::vector<short>{5}));
    EXPECT_NE(std::find(gMessages.begin(), gMessages.end(), 10), gMessages.end());

    // Dragging 12 px below the last row scrolls 12 / 5 + 1 = 3 rows a step and selects the
    // last shown row.
    Point start = RowPoint(2);
    Point below = G(wd.dialog, (columns[0].left + columns[0].right) / 2, view.lastRowBottom + 12);
    double t = ScriptNowMs() + 50;
    platform::ScriptInput({platform::ScriptStep::kDown, t, start});
    platform::ScriptInput({platform::ScriptStep::kMove, t + 30, below});
    platform::ScriptInput({platform::ScriptStep::kUp, t + 120, below});
    Pump();
    EXPECT_GT(view.topRow, 1);
    EXPECT_EQ((view.topRow - 1) % 3, 0);
    EXPECT_EQ(Selected(), (std::vector<short>{static_cast<short>(view.topRow + view.displayedRows - 1)}));

    // Arrows move the selection and stop at the ends of the list.
    ULMDoScroll(&view, 0, -5000);
    ScriptClick(ScriptNowMs() + 50, RowPoint(1));
    Pump();
    ScriptKey(ScriptNowMs() + 50, platform::kChUp);
    Pump();
    EXPECT_EQ(Selected(), (std::vector<short>{1}));
    ScriptKey(ScriptNowMs() + 50, platform::kChDown);
    Pump();
    EXPECT_EQ(Selected(), (std::vector<short>{2}));
    ULMDoScroll(&view, 0, 5000);
    ScriptClick(ScriptNowMs() + 50, RowPoint(view.displayedRows));
    Pump();
    ASSERT_EQ(Selected(), (std::vector<short>{1000}));
    ScriptKey(ScriptNowMs() + 50, platform::kChDown);
    Pump();
    EXPECT_EQ(Selected(), (std::vector<short>{1000}));
    ScriptKey(ScriptNowMs() + 50, platform::kChUp);
    Pump();
    EXPECT_EQ(Selected(), (std::vector<short>{999}));
}

TEST_F(GridListTest, HitTestOnBordersAndOutside) {
    Fill(10);
    Open(kGridFromList | kGridTitles);
    GRID_ITEM item;
    int y = view.rowsRect.top + 2;
    ASSERT_TRUE(ULMFindGridItem(&view, Point{static_cast<short>(y), columns[0].right}, &item));
    EXPECT_EQ(item.columnNumber, 2);  // the right-hand column takes its left border
    EXPECT_EQ(item.visibleRow, 1);
    EXPECT_FALSE(ULMFindGridItem(&view, Point{static_cast<short>(view.paneRect.top + 3), 50}, &item));
    EXPECT_EQ(item.visibleRow, -1);
    EXPECT_FALSE(ULMFindGridItem(&view, Point{5, 5}, &item));
}

TEST_F(GridListTest, EditCommandsThroughTheFocus) {
    Fill(10);
    Open(kGridFromList | kGridEditCommands | kGridAskClear | kGridVScroll);
    auto edit = [](short code) { EventFocus(7, FocusArgs{nullptr, nullptr, nullptr, code}); };
    auto enables = [] { return EventFocus(8); };
    ScriptClick(ScriptNowMs() + 50, RowPoint(2));
    Pump();
    ASSERT_EQ(TheFocusItem, &panes[0]);
    EXPECT_EQ(enables(), 0x16);

    // Cut, then undo puts the rows back into the same list.
    ScriptClick(ScriptNowMs() + 50, RowPoint(3), platform::kModShift);
    Pump();
    edit(2);
    EXPECT_EQ(list.count, 8);
    EXPECT_EQ(view.clipboard->count, 2);
    EXPECT_EQ(enables(), 0x8);
    edit(1);
    EXPECT_EQ(list.count, 10);

    // Paste twice inserts the clipboard rows twice; copy is not undone.
    edit(4);
    edit(4);
    EXPECT_EQ(list.count, 14);
    EXPECT_EQ(view.clipboard->count, 2);
    EXPECT_EQ(enables(), 0x16 | 0x8);
    edit(3);
    edit(1);
    EXPECT_EQ(list.count, 14);

    // An owner that takes the paste leaves the list to it.
    view.flags |= kGridOwnerPaste;
    gPasteAnswer = 1;
    edit(4);
    EXPECT_EQ(list.count, 14);
    EXPECT_NE(std::find(gMessages.begin(), gMessages.end(), 3), gMessages.end());
    view.flags &= ~kGridOwnerPaste;

    // Clear asks the owner: anything but 10 keeps the rows.
    edit(7);
    ScriptClick(ScriptNowMs() + 50, RowPoint(1));
    Pump();
    gClearAnswer = 0;
    edit(5);
    EXPECT_EQ(list.count, 14);
    gClearAnswer = 10;
    edit(5);
    EXPECT_EQ(list.count, 13);
    EXPECT_NE(std::find(gMessages.begin(), gMessages.end(), 12), gMessages.end());

    // Select all, then a list without Edit commands offers only what its owner adds.
    edit(6);
    EXPECT_EQ(Selected().size(), 13u);
    view.flags &= ~kGridEditCommands;
    EXPECT_EQ(enables(), 0);
    view.flags |= kGridOwnerEnables;
    gOwnerEnables = 0x40;
    EXPECT_EQ(enables(), 0x40);
}

TEST_F(GridListTest, ClickCallbacksAndTheirActions) {
    columns[0].flags = kColShown | kColWidthFromField | kColDoubleClick;
    columns[0].doubleClick = DoubleClickCell;
    columns[1].flags = kColShown | kColWidthFromField | kColFixedWidth | kColToOwner | kColSelectFirst;
    columns[2].flags = kColShown | kColWidthFromField | kColClick;
    columns[2].click = ClickCell;
    Fill(40);
    Open(kGridFromList | kGridTitles);
    ULMDoScroll(&view, 0, 2);
    auto has = [](short m) { return std::count(gMessages.begin(), gMessages.end(), m); };

    // Action 0x2 leaves only the clicked row selected; the callback saw its list row.
    EventFocus(7, FocusArgs{nullptr, nullptr, nullptr, 6});
    ULMEditKey(&view, 6);
    gAction = 0x2;
    ScriptClick(ScriptNowMs() + 50, RowPoint(4, 2));
    Pump();
    EXPECT_EQ(gClicks, 1);
    EXPECT_EQ(gClickedListRow, 6);
    EXPECT_EQ(Selected(), (std::vector<short>{6}));
    EXPECT_EQ(has(10), 1);
    EXPECT_EQ(has(11), 1);

    // Action 0x200 posts a mouse-down back: the cell is clicked once more.
    gAction = 0x200;
    ScriptClick(ScriptNowMs() + 50, RowPoint(2, 2));
    Pump();
    EXPECT_EQ(gClicks, 3);

    // Action 0x4 invalidates the row across the rows area.
    gAction = 0x4;
    Point local{static_cast<short>(view.rowsRect.top + view.lineHeight / 2), static_cast<short>(columns[2].left + 5)};
    EventRecord e;
    e.what = mouseDown;
    e.where = local;
    ULMMouseClickGV(&view, wd.dialog, &e);
    EXPECT_TRUE(wd.dialog->UpdateRegion().Contains(Point{local.v, static_cast<short>(view.rowsRect.left + 2)}));

    // A column that hands clicks to the owner selects the row first.
    gMessages.clear();
    ScriptClick(ScriptNowMs() + 50, RowPoint(5, 1));
    Pump();
    EXPECT_EQ(has(6), 1);
    EXPECT_EQ(Selected(), (std::vector<short>{7}));

    // A double click within 20 ticks opens; a single click there does nothing.
    ScriptClick(ScriptNowMs() + 50, RowPoint(1, 0));
    ScriptClick(ScriptNowMs() + 150, RowPoint(1, 0));
    Pump();
    EXPECT_EQ(gDoubleClicks, 1);
    ScriptClick(ScriptNowMs() + 50, RowPoint(1, 0));
    Pump(600);
    EXPECT_EQ(gDoubleClicks, 1);

    // A callback that closes the window, asking for a redraw of its row: nothing more happens.
    gCloseInClick = &wd;
    gAction = 0x4 | 0x100 | 0x2;
    ScriptClick(ScriptNowMs() + 50, RowPoint(3, 2));
    Pump();
    EXPECT_EQ(wd.dialog, nullptr);
    EXPECT_EQ(gClicks, 5);
}

TEST_F(GridListTest, DoubleClickBelowTheRowsTellsTheOwner) {
    Fill(3);
    Open(kGridFromList | kGridDoubleClickBelow);
    ScriptClick(ScriptNowMs() + 50, RowPoint(6));
    ScriptClick(ScriptNowMs() + 150, RowPoint(6));
    Pump();
    EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), 9), 1);
}

TEST_F(GridListTest, ExtendingTheSelectionAndRedrawnSelection) {
    Fill(10);
    Open(kGridFromList | kGridRedrawSelected);
    auto select = [&](int visible) {
        GRID_ITEM item;
        item.visibleRow = static_cast<short>(visible);
        ULMSelectGridItem(&view, &item, 1);
    };
    gDrawnRows.clear();
    select(4);
    // Shown by redrawing the row through its cells, with no inversion.
    EXPECT_EQ(gDrawnRows, (std::set<short>{4}));
    EXPECT_EQ(Pixel(columns[1].right - 3, view.rowsRect.top + 3 * view.lineHeight + 3), 0xE6E6E6u);
    ULMEditKey(&view, 8);
    EXPECT_EQ(Selected(), (std::vector<short>{4, 5, 6, 7, 8, 9, 10}));
    ULMEditKey(&view, 7);
    select(6);
    ULMEditKey(&view, 9);
    EXPECT_EQ(Selected(), (std::vector<short>{1, 2, 3, 4, 5, 6}));
    ULMEditKey(&view, 7);
    ULMEditKey(&view, 9);  // nothing selected: nothing to extend
    EXPECT_TRUE(Selected().empty());
}

TEST_F(GridListTest, FocusRingFollowsTheFocus) {
    Fill(5);
    Open(kGridFromList | kGridVScroll);
    int mid = (view.paneRect.top + view.paneRect.bottom) / 2;
    auto blackOnLeftEdge = [&] {
        int n = 0;
        for (int v = view.paneRect.top; v < view.paneRect.bottom; ++v) n += Pixel(view.paneRect.left - 1, v) == 0;
        return n;
    };
    ScriptClick(ScriptNowMs() + 50, RowPoint(1));
    Pump();
    EXPECT_EQ(blackOnLeftEdge(), view.paneRect.Height());  // solid black while focused
    EXPECT_EQ(Pixel(view.paneRect.right + 15, mid), 0x000000u);  // widened over the scroll bar
    ULMShowListFocus(&view, 11);
    EXPECT_EQ(blackOnLeftEdge(), 0);  // grey once lost
}

TEST_F(GridListTest, ListAsLongAsListsGo) {
    // Asked for 100,000 rows a list keeps 32,767; the pane scrolls to its end and selects all.
    for (int i = 1; i <= 100000; ++i) {
        Row r;
        r.id = static_cast<short>(i);
        if (!AddNode(2, 0, &list, &r, list.lastAdded)) break;
    }
    ASSERT_EQ(list.count, kMaxListElements);
    Open(kGridFromList | kGridVScroll | kGridEditCommands);
    short shown = view.displayedRows;
    EXPECT_EQ(view.vScroll->maximum, kMaxListElements - shown + 1);
    for (int k = 0; k < 10 && ULMDoScroll(&view, 0, 30000); ++k) {
    }
    EXPECT_EQ(view.topRow, kMaxListElements - shown + 1);
    EXPECT_EQ(view.vScroll->value, view.topRow);
    ULMEditKey(&view, 6);
    EXPECT_EQ(ULMGetMenuEnables(&view), 0x16);
    EXPECT_EQ(Selected().size(), static_cast<std::size_t>(kMaxListElements));
}

TEST_F(GridListTest, VariableRowHeights) {
    Fill(60);
    Open(kGridFromList | kGridVariableRows);
    view.messages = VariableMessages;
    WDDrawContents(wd.dialog);
    // 245 px of rows: 12 rows of 20 px and the 13th partly shown, plus the zero-height rows.
    EXPECT_EQ(view.displayedRows, 19);
    GRID_ITEM item;
    auto at = [&](int dv) {
        ULMFindGridItem(&view, Point{static_cast<short>(view.rowsRect.top + dv), 20}, &item);
        return item.visibleRow;
    };
    EXPECT_EQ(at(5), 1);
    EXPECT_EQ(at(25), 2);
    EXPECT_EQ(at(45), 4);  // row 3 has no height: never hit
    Rect r;
    item.visibleRow = 4;
    item.columnNumber = 0;
    ULMGetItemRect(&view, &item, &r);
    EXPECT_EQ(r.top, view.rowsRect.top + 40);
    EXPECT_EQ(r.Height(), 20);
    // Cells of zero-height rows are never drawn.
    gDrawnRows.clear();
    ULMPDraw(&view);
    EXPECT_EQ(gDrawnRows.count(2), 1u);
    EXPECT_EQ(gDrawnRows.count(3), 0u);
    EXPECT_EQ(ULMDoScroll(&view, 0, 3), 1);
    EXPECT_EQ(view.topRow, 4);
    EXPECT_EQ(at(5), 1);
}

TEST_F(GridListTest, EmptyListAndClosedWindowAreHarmless) {
    Open(kGridFromList | kGridTitles | kGridEditCommands | kGridVScroll);
    EXPECT_EQ(view.rowCount, 0);
    EXPECT_EQ(view.vScroll->maximum, 0);
    ScriptClick(ScriptNowMs() + 50, RowPoint(1));
    Pump();
    EventFocus(7, FocusArgs{nullptr, nullptr, nullptr, 2});
    EventFocus(7, FocusArgs{nullptr, nullptr, nullptr, 4});
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(ULMDoScroll(&view, 0, 3), 0);
    Close();
    ULMPDraw(&view);
    GRID_ITEM item;
    ULMSearchLinkedList(&view, &item, 5, nullptr);
}

}  // namespace
