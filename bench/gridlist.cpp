// LIBS: orv_shell
// A grid list of 10,000 rows by 6 columns in a 600 x 400 pane: full redraw, one-row scroll and
// select-all times. Prints scroll / full redraw (target at most 0.15) and the cells drawn per
// one-row scroll (target: one row's cells).
#include <chrono>
#include <cstdio>
#include <string>

#include "shell/register.h"
#include "shell/window/GridList.h"

using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

// One list element. The ids run from 1 to 10,000, which fits int16_t; a list of more than 32,767
// rows would need a wider id.
struct Row {
    uint16_t flags = 0;
    int16_t id = 0;
};

long gCells = 0;
// Counts each call, which is how the cells per scroll are measured. The text lives in one static
// buffer that the next call overwrites, so a caller has to use it before asking for another cell.
const char* Cell(GRID_ITEM* item, short column, uint8_t*) {
    static char text[32];
    ++gCells;
    std::snprintf(text, sizeof text, "%d.%d", static_cast<Row*>(item->element)->id, column);
    return text;
}
// Passes the address of the row's own flags, so the selection state is kept in the list element
// and not in the view.
short RowState(short op, GRID_ITEM* item) {
    return ULMGeneralIsSelected(op, &static_cast<Row*>(item->element)->flags, item, 1);
}

// Mean milliseconds per call. The callback gets the pass number, which lets the scroll and select
// cases alternate direction.
template <typename F>
double MsPer(int times, F f) {
    auto t0 = Clock::now();
    for (int i = 0; i < times; ++i) f(i);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / times;
}

}  // namespace

int main() {
    platform::ToolboxSettings s;
    s.scriptedClock = true;
    platform::InitToolbox(s);
    platform::SetToolboxLogSink([](const std::string&) {});
    // The template must be loaded before WDOpenWindow, which looks for dialog 3001. Its user item
    // spans 610 - 10 = 600 by 410 - 10 = 400, the pane size measured.
    platform::LoadUiResourceText("dialog 3001 \"Bench\" 0 40 640 480 document\n    user 10 10 610 410\nend\n", "bench");
    RegisterShell();
    CreatePaneMethods();

    LINKEDLIST list{kListUnsorted, sizeof(Row)};
    for (int i = 1; i <= 10000; ++i) {
        Row r;
        r.id = static_cast<int16_t>(i);
        AddNode(2, 0, &list, &r, list.lastAdded);
    }
    GRID_COLUMN columns[6];
    for (short c = 0; c < 6; ++c) {
        columns[c].id = static_cast<short>(c + 1);
        columns[c].flags = kColShown | kColWidthFromField | kColDragSelect;
        columns[c].width = 5;
        columns[c].cell = Cell;
    }
    GRID_VIEW view;
    view.flags = kGridFromList | kGridTitles | kGridVScroll;
    view.textSize = 12;
    view.columns = columns;
    view.columnCount = 6;
    view.list = &list;
    view.rowState = RowState;
    view.titleHeight = 20;
    WDLISTITEM pane{1, 2, 0, &view};
    WINDOWDEF wd;
    wd.dialogID = 3001;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
    wd.panes = &pane;
    wd.paneCount = 1;
    WDOpenWindow(&wd);
    WDDrawContents(wd.dialog);

    double full = MsPer(50, [&](int) { ULMPDraw(&view); });
    // Clears the cells counted by the opening draw and the 50 full redraws, leaving only those of
    // the scrolls.
    gCells = 0;
    const int scrolls = 400;
    // Goes 100 steps one way and 100 back, twice over, so the position stays near its start and
    // does not run through the list. One row of 6 cells per step would give 2,400 cells, or 6.00
    // per scroll.
    double scroll = MsPer(scrolls, [&](int i) { ULMDoScroll(&view, 0, i % 200 < 100 ? 1 : -1); });
    double cellsPerScroll = static_cast<double>(gCells) / scrolls;
    // Alternating the two keys makes each call change the selection again; the figure is the mean
    // of 10 calls of each.
    double selectAll = MsPer(20, [&](int i) { ULMEditKey(&view, i % 2 == 0 ? 6 : 7); });

    std::printf("rows shown: %d of %d, columns: 6\n", view.displayedRows, view.rowCount);
    std::printf("full redraw: %.3f ms\n", full);
    std::printf("one-row scroll: %.3f ms (baseline: the full redraw; ratio %.3f, target <= 0.15)\n", scroll,
                scroll / full);
    std::printf("cells drawn per one-row scroll: %.2f (target: one row, 6 cells)\n", cellsPerScroll);
    std::printf("select all / deselect all over 10,000 rows: %.3f ms\n", selectAll);

    // The window goes first because its view still points to the list.
    WDDisposeWindow(&wd);
    DeleteAllListElements(&list);
    platform::ShutdownToolbox();
    return 0;
}
