// Grid lists: records, pane methods, geometry and the saved column layout.
#include "shell/window/GridList.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/logs.h"
#include "core/util.h"
#include "shell/window/SmallPanes.h"

namespace orv {

namespace {

// Layout records are filed in the window settings under this type and the view's listId. A record
// holds the text size, then three 16-bit values for each column: its width field and its left and
// right edges measured from the left of the rows rect. Three columns take 2 + 6 * 3 = 20 bytes.
constexpr long kListLayoutType = 0x6C697374;  // 'list'
constexpr short kCharUnit = 19;
// Bounds of a saved layout that is taken: point sizes a list is read in, and column edges well
// inside the 16-bit pixel range (the widest screens are a few thousand pixels).
constexpr short kMaxLayoutTextSize = 96;
constexpr short kMaxLayoutPixels = 8000;

// One pair of values serves all the grids, not one pair per view; ULMEditingSomethingInList is the
// way to read and set them.
short gEditClickedId = 0;
short gEditColumnId = 0;
// The row a grid is drawing belongs to the drawing thread: a device asked for its cue texts on
// another thread (the web server's pages) gets its plain texts and draws nothing into the grid.
thread_local DRAWGRIDITEM* gCurrentDrawItem = nullptr;

// The cast is unchecked, so a pane given these methods must carry a GRID_VIEW, or null, as its
// data.
GRID_VIEW* View(WDLISTITEM* pane) { return pane ? static_cast<GRID_VIEW*>(pane->data) : nullptr; }

// With edges held to 16000 either way, the difference of two clamped edges is at most 32000 and
// still fits a short.
short ClampShort(long v) { return static_cast<short>(std::clamp(v, -16000L, 16000L)); }

// Values are copied in the machine's own byte order, and Put16 writes them the same way.
short Get16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Put16(uint8_t* p, short v) {
    int16_t x = v;
    std::memcpy(p, &x, 2);
}

}  // namespace

// ---- pane methods ----

short ULMInitMethods(MPANE_METHODS* m) {
    m->Draw = ULMDraw;
    m->MouseClick = ULMMouseClick;
    m->Open = ULMOpen;
    m->Size = ULMWDLSize;
    m->EventFocus = ULMEventFocus;
    m->Close = ULMClose;
    m->MouseMoved = ULMMouseMoved;
    m->ReceiveDrag = ULMReceiveDrag;
    return 0;
}

void ULMDraw(WDLISTITEM* pane, DialogPtr) {
    GRID_VIEW* v = View(pane);
    if (!v || !v->window) return;
    v->flags |= kGridColour;
    // Geometry is worked out again before each draw, so a moved pane or a changed row count is
    // taken in and topRow is back in range before rows are drawn.
    ULMSize(v);
    ULMPDraw(v);
}

short ULMMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    GRID_VIEW* v = View(pane);
    return v && v->window ? ULMMouseClickGV(v, dialog, e) : 0;
}

void ULMOpen(WDLISTITEM* pane, DialogPtr dialog) {
    // No window is asked for here, unlike in the other pane methods, because ULMOpenInd is what
    // sets it.
    if (GRID_VIEW* v = View(pane)) ULMOpenInd(v, pane->item, dialog);
}

void ULMWDLSize(WDLISTITEM* pane, Rect* r) {
    if (GRID_VIEW* v = View(pane); v && v->window) ULMItemResize(v, r);
}

short ULMClose(WDLISTITEM* pane) {
    GRID_VIEW* v = View(pane);
    return v ? ULMIndClose(v) : 0;
}

// ---- open and close ----

ControlHandle ULMOpenInd(GRID_VIEW* view, short item, WindowPtr window) {
    if (!view) return nullptr;
    // Scroll controls die with their window; a window opened again needs new ones. A new window
    // may lie where a disposed one was: the bars kept must be among this window's controls.
    auto owned = [window](ControlHandle c) {
        if (!c || !window) return false;
        // Only addresses are compared, so a kept pointer to a control that is already gone is not
        // dereferenced.
        for (const auto& own : window->Controls())
            if (own.get() == c) return true;
        return false;
    };
    if (view->window != window || !window || !platform::WindowAlive(window)) {
        view->vScroll = nullptr;
        view->hScroll = nullptr;
    }
    if (!owned(view->vScroll)) view->vScroll = nullptr;
    if (!owned(view->hScroll)) view->hScroll = nullptr;
    view->window = window;
    view->itemNumber = item;
    short applied = ULMLoadListVariables(view);
    ULMResetListLineSpace(view);
    ULMSize(view);
    // A layout that was applied has already set the column edges; laying out the defaults here
    // would overwrite them.
    if (!applied) ULMSetColumnSizes(view);
    // The clipboard is made once per view. Closing leaves it in place, so a later open finds the
    // same one.
    if (view->list && !view->clipboard) {
        // A header like the list's with no nodes; cut, copy and clear fill it, paste reads it.
        view->clipboard = std::make_unique<LINKEDLIST>();
        view->clipboard->flags = view->list->flags;
        view->clipboard->elementSize = view->list->elementSize;
        view->clipboard->compare = view->list->compare;
        view->clipboard->deleteProc = view->list->deleteProc;
        view->clipboard->messages = view->list->messages;
    }
    // The first column with the flag wins. The pointer goes into the owner's column array, which
    // must therefore stay where it is.
    view->hiliteColumn = nullptr;
    for (short c = 0; c < view->columnCount && view->columns; ++c) {
        if (view->columns[c].flags & kColHilite) {
            view->hiliteColumn = &view->columns[c];
            break;
        }
    }
    if ((view->flags & kGridVScroll) && !view->vScroll && window) {
        view->vScroll = ULMUCOpen(window, &view->vScrollRect);
        if (view->vScroll) {
            // The mouse wheel over the window scrolls the list as its arrows do: three rows a
            // step, one where rows have their own heights (a row may be a whole panel).
            view->vScroll->reference = reinterpret_cast<std::uintptr_t>(view);
            view->vScroll->wheel = [](ControlHandle c, short part) {
                const auto* v = reinterpret_cast<const GRID_VIEW*>(c->reference);
                const int rows = v != nullptr && (v->flags & kGridVariableRows) ? 1 : 3;
                for (int i = 0; i < rows; ++i) ULMUCControlScroll(c, part);
            };
        }
    }
    if ((view->flags & kGridHScroll) && !view->hScroll && window) view->hScroll = ULMUCOpen(window, &view->hScrollRect);
    return view->hScroll;
}

// The layout is saved first, while the column edges and rows rect still stand. Bars are disposed
// of only while the window lives; with a dead window they are already gone and are merely
// forgotten.
short ULMIndClose(GRID_VIEW* view) {
    if (!view) return 0;
    ULMSaveListVariables(view);
    bool alive = view->window && platform::WindowAlive(view->window);
    if (view->vScroll && alive) platform::DisposeControl(view->vScroll);
    if (view->hScroll && alive) platform::DisposeControl(view->hScroll);
    ULMForgetWindow(view);
    return 0;
}

void ULMForgetWindow(GRID_VIEW* view) {
    view->vScroll = nullptr;
    view->hScroll = nullptr;
    view->window = nullptr;
}

// ---- geometry ----

void ULMResetListLineSpace(GRID_VIEW* view) {
    if (!view) return;
    if (view->textSize <= 0) view->textSize = 22;
    short ascent = 0, descent = 0, leading = 0;
    platform::FontLineMetrics(view->fontFamily, view->textSize, 0, &ascent, &descent, &leading);
    // One extra pixel is added to the font's own line: ascent 17, descent 5 and leading 0 give
    // rows of 23.
    view->lineHeight = static_cast<short>(ascent + descent + leading + 1);
    if ((view->flags & kGridMinLine17) && view->lineHeight < 17) view->lineHeight = 17;
    view->descent = descent;
}

short ULMRowHeight(GRID_VIEW* view, LISTNODE* node) {
    if (!view) return 0;
    if (!(view->flags & kGridVariableRows)) return view->lineHeight;
    if (!node || !view->messages) return 0;
    GRID_MESSAGE m;
    m.view = view;
    m.element = node->element();
    // A negative answer from the owner counts as 0, so adding up row heights can never go
    // backwards.
    return std::max<short>(0, view->messages(13, m));
}

void ULMPlaceGrowBoxAndVScroll(GRID_VIEW* view, Rect* pane, Rect* rows) {
    if (view->flags & kGridGrowBox) {
        // The grow box is cut from the pane before the scroll bar narrows it, so both share the
        // right edge. For a pane ending at right 200 and bottom 100, the box starts at 185, 85,
        // the bar runs from 185 to 200 and stops at 85, and the pane and rows then end at 185.
        view->growRect = *pane;
        view->growRect.left = static_cast<short>(pane->right - 15);
        view->growRect.top = static_cast<short>(pane->bottom - 15);
    }
    if (view->flags & kGridVScroll) {
        view->vScrollRect = *pane;
        view->vScrollRect.left = static_cast<short>(pane->right - 15);
        if (view->flags & kGridGrowBox) view->vScrollRect.bottom = static_cast<short>(pane->bottom - 15);
        pane->right = static_cast<short>(pane->right - 15);
        rows->right = static_cast<short>(rows->right - 15);
    }
}

void ULMSetListRectSize(GRID_VIEW* view) {
    if (!view) return;
    Rect pane;
    if (view->flags & kGridHosted) {
        pane = view->hostBounds;
    } else if (view->flags & kGridOwnFrame) {
        pane = view->frame;
    } else {
        WDGetDialogItem(view->window, view->itemNumber, nullptr, nullptr, &pane);
        // The dialog item's rect replaces the stored frame here; only kGridOwnFrame makes the
        // stored frame the source.
        view->frame = pane;
    }
    if (view->flags & kGridCompactTitles) view->titleHeight = 12;
    Rect rows = pane;
    ULMPlaceGrowBoxAndVScroll(view, &pane, &rows);
    // The horizontal bar stays inside paneRect and only the rows give up its 16 pixels. As the
    // pane is already narrowed, this bar ends where the vertical one begins.
    if (view->flags & kGridHScroll) {
        view->hScrollRect = pane;
        view->hScrollRect.top = static_cast<short>(pane.bottom - 16);
        rows.bottom = static_cast<short>(rows.bottom - 16);
    }
    view->paneRect = pane;
    rows.left = static_cast<short>(rows.left + 1);
    rows.top = static_cast<short>(rows.top + 1);
    rows.right = static_cast<short>(rows.right - 1);
    // For a pane from 0, 0 to 200, 100 with a vertical bar and titles 12 high, the rows rect is
    // left 1, top 13, right 184, bottom 100. Without titles, 4 pixels are left instead and top is
    // 5.
    rows.top = static_cast<short>(rows.top + ((view->flags & kGridTitles) ? view->titleHeight : 4));
    view->rowsRect = rows;
}

void ULMSetNumberOfDisplayedRows(GRID_VIEW* view) {
    if (!view) return;
    int height = view->rowsRect.Height();
    if (!(view->flags & kGridVariableRows)) {
        // Only whole rows count: a height of 230 with lines of 23 shows 10, and 240 still shows
        // 10. A line height of 0 gives no rows instead of a division by zero.
        view->displayedRows = view->lineHeight > 0 ? static_cast<short>(std::max(0, height) / view->lineHeight) : 0;
        return;
    }
    short count = 0;
    long sum = 0;
    LISTNODE* node = view->list && view->list->head ? GetListTopNode(view->list) : nullptr;
    for (; node; node = GetNextNode(node)) {
        sum += ULMRowHeight(view, node);
        ++count;
        // The row that crosses the bottom edge is counted too: at height 100, rows of 40 add up to
        // 40, 80, 120 and the count is 3.
        if (sum > height) break;
    }
    view->displayedRows = std::max<short>(count, 1);
    view->lastRowBottom = view->rowsRect.bottom;
}

void ULMSize(GRID_VIEW* view) {
    if (!view) return;
    ULMSetListRectSize(view);
    ULMSetNumberOfDisplayedRows(view);
    // The last page is the furthest scroll: 100 rows with 10 displayed allow topRow up to 91. When
    // the rows all fit, the result is 1.
    view->topRow = static_cast<short>(std::max(1, std::min<int>(view->topRow, view->rowCount - view->displayedRows + 1)));
    view->lastRowBottom = static_cast<short>(
        std::min<int>(view->rowsRect.bottom, view->rowsRect.top + view->lineHeight * view->displayedRows - 1));
}

// The rect passed in is ignored. ULMSize finds the pane's place itself, and must run first because
// the bars are then fitted to the rects it sets.
void ULMItemResize(GRID_VIEW* view, Rect*) {
    if (!view) return;
    ULMSize(view);
    if (view->vScroll) ULMUCSized(view->vScroll, &view->vScrollRect);
    if (view->hScroll) ULMUCSized(view->hScroll, &view->hScrollRect);
}

// Columns are placed left to right, each starting at the right edge of the one before. From x = 1,
// a shown column of 5 character units runs to 1 + 19 * 5 = 96. A hidden one gets equal edges and
// takes no room. A column with neither kColWidthFromField nor a widthProc keeps its edges and does
// not move x.
void ULMSetColumnSizes(GRID_VIEW* view) {
    if (!view || !view->columns) return;
    long x = view->rowsRect.left;
    for (short i = 0; i < view->columnCount; ++i) {
        GRID_COLUMN& c = view->columns[i];
        if (c.flags & kColWidthFromField) {
            c.left = ClampShort(x);
            if (!(c.flags & kColShown)) c.right = c.left;
            else if (c.flags & kColFixedWidth) c.right = ClampShort(x + c.width);
            else c.right = ClampShort(c.width == 0 ? x + 4 : x + static_cast<long>(kCharUnit) * c.width);
            x = c.right;
        } else if (c.widthProc) {
            c.left = ClampShort(x);
            c.right = ClampShort(x + c.widthProc(c.id));
            x = c.right;
        }
    }
}

// A new font changes the line height, and with it the displayed rows, so metrics and geometry are
// renewed before the controllers are set and the list is drawn. Column edges are laid out again
// from their width sources, replacing those a saved layout gave.
void ULMSetFont(GRID_VIEW* view, short family, short size) {
    if (!view || (view->flags & kGridFixedFont)) return;
    view->fontFamily = family;
    view->textSize = size;
    ULMResetListLineSpace(view);
    ULMSize(view);
    ULMSetColumnSizes(view);
    ULMSetControllers(view);
    ULMPDraw(view);
}

// ---- saved layout ----

short ULMLoadListVariables(GRID_VIEW* view) {
    if (!view || view->listId == 0) return 0;
    const long expected = 2 + 6L * std::max<short>(0, view->columnCount);
    std::vector<uint8_t> record(static_cast<std::size_t>(expected));
    long size = WindowSettingsRecords().Load(kListLayoutType, view->listId, record.data(), expected);
    if (size < 0) {
        ULMSetListRectSize(view);
        return 0;
    }
    // The size must match exactly: a 20-byte record of three columns is not taken by a view that
    // now has four and expects 26.
    if (size != expected || !view->columns) return 0;
    ULMSetListRectSize(view);
    const long rowsLeft = view->rowsRect.left;
    // k selects the width field (0), the left edge (1) or the right edge (2); at(1, 2) reads at
    // byte 2 + 6 + 4 = 12.
    auto at = [&](short n, int k) { return Get16(record.data() + 2 + 6 * n + 2 * k); };
    for (short n = 0; n < view->columnCount; ++n) {
        short width = at(n, 0), left = at(n, 1), right = at(n, 2);
        if (right < left || width < 0 || left + rowsLeft < 0 || right + rowsLeft < 0) return 0;
    }
    // A record that is well formed but out of any range a user could have dragged (a text size no
    // one reads, columns thousands of pixels wide, a first column beyond the pane) would draw an
    // empty list and be saved back as it is on close: it is refused as a whole, once in the log,
    // and the default layout (which close then saves) is used.
    const short storedTextSize = Get16(record.data());
    bool inRange = storedTextSize >= 0 && storedTextSize <= kMaxLayoutTextSize &&
                   (view->columnCount == 0 ||
                    at(0, 1) <= std::max<long>(0, view->rowsRect.right - view->rowsRect.left - 1));
    // Left edges need no upper test here, since none was allowed to exceed its right edge above.
    for (short n = 0; inRange && n < view->columnCount; ++n)
        inRange = at(n, 0) <= kMaxLayoutPixels && at(n, 2) <= kMaxLayoutPixels;
    if (!inRange) {
        InitPrintfDEBUG_INIT("LIST - saved layout of list %d is out of range; default layout used\n", view->listId);
        return 0;
    }
    // A stored size of 0 passes the checks and becomes 22 when ULMResetListLineSpace runs.
    if (!(view->flags & kGridFixedFont)) view->textSize = storedTextSize;
    // Only the first column's stored left edge is used as a position; later columns follow on from
    // the one before, so no gaps open. With stored edges 0 to 95 and 95 to 171, a first column now
    // fixed at 30 pixels takes 0 to 30 and the second 30 to 106, before rowsLeft is added.
    long x = at(0, 1);
    for (short n = 0; n < view->columnCount; ++n) {
        GRID_COLUMN& c = view->columns[n];
        c.storedWidth = static_cast<short>(at(n, 2) - at(n, 1));
        long w = (c.flags & kColFixedWidth) ? c.width : c.storedWidth;
        c.left = ClampShort(rowsLeft + x);
        c.right = ClampShort(rowsLeft + x + w);
        // Other columns keep the width their owner declared, whatever the record says.
        if (c.flags & kColResizable) c.width = at(n, 0);
        x = std::clamp(x + w, -16000L, 16000L);
    }
    return 1;
}

void ULMSaveListVariables(GRID_VIEW* view) {
    if (!view || view->listId == 0 || view->columnCount < 0 || (view->columnCount && !view->columns)) return;
    std::vector<uint8_t> record(2 + 6 * static_cast<std::size_t>(view->columnCount));
    Put16(record.data(), view->textSize);
    for (short n = 0; n < view->columnCount; ++n) {
        const GRID_COLUMN& c = view->columns[n];
        uint8_t* p = record.data() + 2 + 6 * n;
        Put16(p, c.width);
        // Edges are stored relative to the rows rect, so the layout still fits when the pane has
        // moved in its window.
        Put16(p + 2, static_cast<short>(c.left - view->rowsRect.left));
        Put16(p + 4, static_cast<short>(c.right - view->rowsRect.left));
    }
    WindowSettingsRecords().Update(record.data(), static_cast<long>(record.size()), kListLayoutType, view->listId);
}

// ---- lookups and small state ----

GRID_COLUMN* ULMFindColumnForColumnID(GRID_VIEW* view, short id) {
    for (short i = 0; view->columns && i < view->columnCount; ++i)
        if (view->columns[i].id == id) return &view->columns[i];
    return nullptr;
}

GRID_COLUMN* ULMSearchForColumnID(GRID_VIEW* view, short id) {
    return view ? ULMFindColumnForColumnID(view, id) : nullptr;
}

// Walks visibleRow - 1 steps on from the node GetListTopNode gives. If the row is below 1 or the
// list ends first, the result is 0 and the item is left untouched.
short ULMFindDataPointerForRelativeRow(GRID_VIEW* view, GRID_ITEM* item) {
    if (!view || !item || !view->list || !view->list->head || item->visibleRow < 1) return 0;
    LISTNODE* node = GetListTopNode(view->list);
    for (short k = 1; node && k < item->visibleRow; ++k) node = GetNextNode(node);
    if (!node) return 0;
    item->node = node;
    item->element = node->element();
    return 1;
}

// Ops 1 and 2 set and clear the mask and return 1 only if that changed the state: with word 1 and
// mask 4, op 1 makes it 5 and returns 1, and a second call returns 0. Both take a mask of several
// bits as set when any of them is.
short ULMGeneralIsSelected(short op, uint16_t* flagsWord, GRID_ITEM*, uint16_t mask) {
    if (!flagsWord) return 0;
    uint16_t& w = *flagsWord;
    switch (op) {
        case 1: {
            bool was = (w & mask) != 0;
            w = static_cast<uint16_t>(w | mask);
            return was ? 0 : 1;
        }
        case 2: {
            bool was = (w & mask) != 0;
            w = static_cast<uint16_t>(w & ~mask);
            return was ? 1 : 0;
        }
        case 3: w = static_cast<uint16_t>(w ^ mask); return 1;
        // The result is the masked bits themselves, not 0 or 1, and is negative when bit 15 is
        // among them, so test it against zero.
        case 4: return static_cast<short>(w & mask);
        case 5: return 1;
        default: return 0;
    }
}

// Ops 0 and 1 store the clicked id and the column id, 2 and 3 read them back, and 4 resets both to
// 0. The value argument matters only to the storing ops.
short ULMEditingSomethingInList(short op, short value) {
    switch (op) {
        case 0: gEditClickedId = value; return 0;
        case 1: gEditColumnId = value; return 0;
        case 2: return gEditClickedId;
        case 3: return gEditColumnId;
        case 4: gEditClickedId = gEditColumnId = 0; return 0;
        default: return 0;
    }
}

DRAWGRIDITEM* GetCurrentDrawItem() { return gCurrentDrawItem; }
// The pointer is kept as given, so the item must stay alive until the same thread sets another or
// null.
void SetCurrentDrawItem(DRAWGRIDITEM* item) { gCurrentDrawItem = item; }

}  // namespace orv
