// Grid lists shown in a list control.
#include "shell/window/DataBrowser.h"

#include <algorithm>
#include <array>
#include <memory>

#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

// The list controls made so far; those of closed windows are dropped when the next one is made.
std::vector<std::unique_ptr<DataBrowserControl>>& Controls() {
    // Held by unique_ptr so that a control keeps its address when the vector grows; the grid view
    // and the item's drawing procedure both store that address.
    static std::vector<std::unique_ptr<DataBrowserControl>> all;
    return all;
}

// A click or draw request for one cell: the node's element and the cell widened as the list
// panes' callbacks expect it (10 px to the left, 12 px to the right).
GRID_ITEM CellItem(LISTNODE* node, const Rect& r) {
    GRID_ITEM item;
    item.node = node;
    item.element = node ? node->element() : nullptr;
    item.cellRect = platform::MakeRect(r.left - 10, r.top, r.right + 12, r.bottom);
    return item;
}

// Undoes the numbering of AddColumnsToDataBrowser: property minus base is the column id.
// Properties below the base are refused first, as the unsigned subtraction would wrap.
GRID_COLUMN* ColumnOf(DataBrowserRef control, uint32_t property) {
    GRID_VIEW* view = control ? control->reference : nullptr;
    if (!view || !view->columns || property < kDataBrowserPropertyBase) return nullptr;
    const long id = static_cast<long>(property - kDataBrowserPropertyBase);
    for (short i = 0; i < view->columnCount; ++i)
        if (view->columns[i].id == id) return &view->columns[i];
    return nullptr;
}

// Looked up afresh on each call, so the control follows its dialog item. A closed window or absent
// item gives an empty rectangle.
Rect Bounds(DataBrowserRef control) {
    platform::DialogItem* it = control && platform::WindowAlive(control->window) ? control->window->Item(control->item) : nullptr;
    return it ? it->rect : Rect{};
}

// The cell of (row index, column index) in window coordinates.
Rect CellRect(DataBrowserRef control, std::size_t row, std::size_t column) {
    // The column index must be a valid one. With widths 40 and 60, the third column starts at
    // b.left + 101; with rows of 12, row index 3 starts at b.top + 16 + 36 = b.top + 52.
    const Rect b = Bounds(control);
    int left = b.left + 1;
    for (std::size_t c = 0; c < column; ++c) left += control->columns[c].maxWidth;
    const int top = b.top + kDataBrowserHeaderHeight + static_cast<int>(row) * control->rowHeight;
    return platform::MakeRect(left, top, left + control->columns[column].maxWidth, top + control->rowHeight);
}

}  // namespace

DataBrowserRef GetDataBrowserByID(DialogPtr window, uint32_t signature, short id) {
    const short item = platform::FindItemByControlID(window, signature, id);
    if (!item) return nullptr;
    auto& all = Controls();
    // This sweep runs on each lookup that finds an item, even if the control exists already. It
    // deletes the controls of closed windows, so a reference must not be kept past its window's
    // life.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const std::unique_ptr<DataBrowserControl>& c) { return !platform::WindowAlive(c->window); }),
              all.end());
    for (auto& c : all)
        if (c->window == window && c->item == item) return c.get();
    all.push_back(std::make_unique<DataBrowserControl>());
    all.back()->window = window;
    all.back()->item = item;
    return all.back().get();
}

// Binds a grid view to the window's list control, linking each to the other. Binding again reuses
// the same control, which is why columns and items are emptied before they are filled. A null view
// leaves an empty list.
short ULMInitDataBrowserFromGridView(DialogPtr window, uint32_t signature, short id, GRID_VIEW* view) {
    DataBrowserRef control = GetDataBrowserByID(window, signature, id);
    if (!control) return kControlNotFoundErr;
    control->reference = view;
    if (view) view->dataBrowser = control;
    SetDataBrowserHasScrollBars(control, false, true);
    SetDataBrowserTableViewRowHeight(control, kDataBrowserRowHeight);
    control->sortOrder = 1;
    control->selectionFlags = 2;
    control->columns.clear();
    control->items.clear();
    if (view) {
        AddColumnsToDataBrowser(control, view);
        AddListToDataBrowser(control, view->list);
    }
    if (platform::DialogItem* it = window->Item(control->item)) {
        // The procedure holds the bare control pointer, which stays valid as long as the window
        // lives, since the control is dropped only after that.
        it->userDraw = [control](platform::Window*, short) { DrawDataBrowser(control); };
        window->Invalidate(it->rect);
    }
    return 0;
}

void SetDataBrowserHasScrollBars(DataBrowserRef control, bool horizontal, bool vertical) {
    if (!control) return;
    control->horizontalScrollBar = horizontal;
    control->verticalScrollBar = vertical;
}

void SetDataBrowserTableViewRowHeight(DataBrowserRef control, short height) {
    // Heights of 0 or less are ignored, because DataBrowserClick divides by the row height.
    if (control && height > 0) control->rowHeight = height;
}

short AddDataBrowserListViewColumn(DataBrowserRef control, const DataBrowserColumn& column, int position) {
    if (!control) return kControlNotFoundErr;
    auto& cols = control->columns;
    // With three columns, position 1 makes the new one second, while 3 or -1 puts it last.
    if (position < 0 || static_cast<size_t>(position) >= cols.size()) cols.push_back(column);
    else cols.insert(cols.begin() + position, column);
    return 0;
}

// Appends the columns in the view's order. A grid width is multiplied by the view's text size to
// get pixels: width 8 at size 10 gives 80.
short AddColumnsToDataBrowser(DataBrowserRef control, GRID_VIEW* view) {
    if (!control || !view || !view->columns) return 0;
    for (short i = 0; i < view->columnCount; ++i) {
        const GRID_COLUMN& c = view->columns[i];
        DataBrowserColumn col;
        col.property = kDataBrowserPropertyBase + static_cast<uint32_t>(c.id);
        // The user cannot resize it: minimum and maximum are the same.
        col.minWidth = col.maxWidth = static_cast<short>(c.width * view->textSize);
        col.title = c.title ? c.title : "";
        AddDataBrowserListViewColumn(control, col, -1);
    }
    return 0;
}

// Copies node pointers, not nodes, so the nodes must exist as long as the control shows them, and
// nodes added to the list later appear only after a new binding.
short AddListToDataBrowser(DataBrowserRef control, LINKEDLIST* list) {
    if (!control || !list) return 0;
    // The node count bounds the walk, so a damaged chain cannot loop.
    int guard = 0;
    for (LISTNODE* n = list->head; n && guard <= list->count; n = n->next, ++guard) control->items.push_back(n);
    return 0;
}

short MySimpleDataCallback(DataBrowserRef, LISTNODE*, uint32_t) { return 0; }
void MySimpleNotificationCallback(DataBrowserRef, LISTNODE*, short) {}

// Draws one cell by handing the grid column's own callback the same kind of item a list pane
// would. A column without a cell callback stays blank and is not counted in drawRequests.
void DBCustomDrawProc(DataBrowserRef control, LISTNODE* node, uint32_t property, short, Rect* rect) {
    if (!control || !node || !rect) return;
    GRID_COLUMN* column = ColumnOf(control, property);
    if (!column || !column->cell) return;
    GRID_ITEM item = CellItem(node, *rect);
    item.column = column;
    std::array<uint8_t, 256> scratch{};
    ++control->drawRequests;
    column->cell(&item, column->id, scratch.data());  // the callback draws; its text is not drawn
}

short DBCustomTracking(DataBrowserRef control, LISTNODE* node, uint32_t property, Rect* rect, Point start, uint16_t) {
    if (!control || !node || !control->reference || !rect) return 1;
    GRID_ITEM item = CellItem(node, *rect);
    // Measured from the real cell's left edge, not the widened one: a click at 130 in a cell
    // starting at 100 gives 30.
    item.clickH = static_cast<short>(start.h - rect->left);
    GRID_COLUMN* column = ColumnOf(control, property);
    if (column && column->click) {
        item.column = column;
        column->click(&item, &item.cellRect);
    }
    // Redraws the whole control even when the column has no click callback, so the newly selected
    // row shows.
    DrawDataBrowser(control);
    return 1;
}

void DrawDataBrowser(DataBrowserRef control) {
    if (!control || !platform::WindowAlive(control->window)) return;
    platform::PortSaver keep;
    platform::Port& p = control->window->GetPort();
    platform::SetCurrentPort(&p);
    const Rect b = Bounds(control);
    const platform::Region saved = p.Clip();
    // Keeps long titles and a partly visible last row inside the control; the old clip is put back
    // at the end.
    p.SetClipRect(b);
    p.FillRect(b, 0xFFFFFF);
    p.FrameRectColour(b, 0x808080);
    // The header: the column titles.
    Rect header = platform::MakeRect(b.left + 1, b.top + 1, b.right - 1, b.top + kDataBrowserHeaderHeight);
    p.FillRect(header, 0xE8E8E8);
    int left = b.left + 1;
    for (const auto& c : control->columns) {
        Rect t = platform::MakeRect(left + 3, b.top + 12, left + c.maxWidth, b.top + 13);
        SetDFont(16);
        DrawGenText(0, c.title.c_str(), &t, 1, 1, 0, 0);
        left += c.maxWidth;
    }
    // Rows on alternating backgrounds, each cell drawn by its column.
    for (std::size_t r = 0; r < control->items.size(); ++r) {
        // CellRect reads the column it is given, so there must be at least one.
        if (control->columns.empty()) break;
        Rect row = CellRect(control, r, 0);
        // Rows run downwards, so the first one starting at or below the bottom ends the loop. In a
        // control 100 high with rows of 12, index 7 starts at 16 + 84 = 100, and indexes 0 to 6
        // are drawn.
        if (row.top >= b.bottom) break;
        // The background runs on past the last column to the inside of the frame.
        row.right = static_cast<short>(b.right - 1);
        p.FillRect(row, control->items[r] == control->selected ? 0xB0C8F0 : (r % 2 ? 0xF0F4FA : 0xFFFFFF));
        for (std::size_t c = 0; c < control->columns.size(); ++c) {
            Rect cell = CellRect(control, r, c);
            if (cell.Width() <= 0) continue;
            DBCustomDrawProc(control, control->items[r], control->columns[c].property, 0, &cell);
        }
    }
    p.SetClip(saved);
}

short DataBrowserClick(DataBrowserRef control, Point local, uint16_t modifiers) {
    if (!control || control->columns.empty()) return 0;
    const Rect b = Bounds(control);
    // Clicks in the header do nothing. This test also keeps the difference below from going
    // negative before it is cast to an unsigned index.
    if (!b.Contains(local) || local.v < b.top + kDataBrowserHeaderHeight) return 0;
    // A click 45 below the top gives (45 - 16) / 12 = 2, the third row.
    const std::size_t row = static_cast<std::size_t>((local.v - b.top - kDataBrowserHeaderHeight) / control->rowHeight);
    if (row >= control->items.size()) return 0;
    // Selected before the column's click callback runs, so the callback already finds the new
    // selection in place.
    control->selected = control->items[row];
    for (std::size_t c = 0; c < control->columns.size(); ++c) {
        Rect cell = CellRect(control, row, c);
        if (cell.Contains(local)) return DBCustomTracking(control, control->items[row], control->columns[c].property, &cell, local, modifiers);
    }
    // Reached when the click lies right of the last column: the row is still selected, but no
    // callback runs.
    DrawDataBrowser(control);
    return 1;
}

}  // namespace orv
