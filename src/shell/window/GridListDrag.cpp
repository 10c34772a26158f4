// Grid lists: rows dragged out and dropped in, column resizing by the title band, the cursor over
// a list and still-mouse editing (arrow keys adjust the selected rows while the button is held).
#include <algorithm>
#include <string>

#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/window/GridList.h"
#include "shell/window/SmallPanes.h"

namespace orv {

namespace {

constexpr short kCursorArrow = 1;
constexpr short kCursorDrag = 136;
constexpr short kCursorResize = 137;
constexpr short kHiliteBefore = 11;  // upper third of the row
constexpr short kHiliteAfter = 12;   // lower third

// One drag at a time crosses the lists.
struct DropTracking {
    // False until the first drag-over event after a reset. A leave or a drop clears the whole
    // record, so the next list the drag enters runs its own setup.
    bool begun = false;
    // Row and mode describe the insertion hilite now on screen. With either at 0 nothing is drawn,
    // and Hilite then does nothing.
    short row = 0;
    short mode = 0;
};
DropTracking gDrop;

GRID_VIEW* View(WDLISTITEM* pane) { return pane ? static_cast<GRID_VIEW*>(pane->data) : nullptr; }
bool Usable(GRID_VIEW* v) { return v && v->window && platform::WindowAlive(v->window); }

// A result of 0 means either that the owner answered 0 or that there is no message callback;
// callers cannot tell the two apart.
short Send(GRID_VIEW* v, short message, const GRID_MESSAGE& m = {}) {
    return v && v->messages ? v->messages(message, m) : 0;
}

void Hilite(GRID_VIEW* v, short row, short mode) {
    if (row <= 0 || mode == 0) return;
    GRID_ITEM item;
    item.visibleRow = row;
    ULMSelectDragGridItem(v, &item, mode);
}

// The drag-selection rule: beyond the rows the list scrolls one row plus one per 5 px.
short ScrollAmount(GRID_VIEW* v, Point where, short* target) {
    // The result is signed, positive for down. With the pointer 12 px below the last row it is 12
    // / 5 + 1 = 3, and 12 px above the rows it is -3. The target is the displayed row at the edge
    // the pointer left; inside the rows it is not written.
    if (where.v > v->lastRowBottom) {
        *target = v->displayedRows;
        return static_cast<short>((where.v - v->lastRowBottom) / 5 + 1);
    }
    if (where.v < v->rowsRect.top) {
        *target = 1;
        return static_cast<short>(-((v->rowsRect.top - where.v) / 5) - 1);
    }
    return 0;
}

void DragOver(GRID_VIEW* v, EventRecord* e) {
    // Runs once per entry into a list, because begun stays true until ULMReceiveDrag sees the drag
    // leave or drop. Resetting row and mode here means no hilite from before is inverted by
    // mistake.
    if (!gDrop.begun) {
        GRID_ITEM all;
        ULMSearchLinkedList(v, &all, 2, ULMHiliteRow);
        Send(v, 10);
        gDrop = DropTracking{true, 0, 0};
    }
    GRID_ITEM item;
    item.event = e;
    short row = 0, mode = 0;
    if (ULMFindGridItem(v, e->where, &item) && item.visibleRow > 0) {
        GRID_ITEM whole = item;
        // Column 0 makes ULMGetItemRect measure the row instead of one cell. The copy leaves the
        // found item as it was.
        whole.columnNumber = 0;
        Rect r;
        ULMGetItemRect(v, &whole, &r);
        row = item.visibleRow;
        // The choice splits the row at its middle, although the hilite drawn covers just a third.
        // For a row at 100 with height 12, a pointer at 105 means before and one at 106 means
        // after.
        mode = e->where.v < r.top + r.Height() / 2 ? kHiliteBefore : kHiliteAfter;
    } else {
        short target = 0;
        short amount = v->list ? ScrollAmount(v, e->where, &target) : 0;
        if (amount && ScrollLinkedList(true, v->list, v->topRow, v->displayedRows, amount)) {
            // The hilite has to go before the scroll, which moves pixels: an inverted band would
            // travel with its row, and inverting at the old position later would leave two marks.
            // Mode 0 then records that nothing is shown, and setting both rows to the target makes
            // the comparison below skip redrawing.
            Hilite(v, gDrop.row, gDrop.mode);
            ULMDoScroll(v, 0, amount);
            gDrop.row = target;
            gDrop.mode = 0;
            row = target;
        }
    }
    // Unchanged row and mode cause no drawing, which matters because a repeated inversion would
    // erase the hilite. Off the rows and without a scroll both are 0, so the old hilite is removed
    // and none replaces it.
    if (row != gDrop.row || mode != gDrop.mode) {
        Hilite(v, gDrop.row, gDrop.mode);  // inverting again removes it
        Hilite(v, row, mode);
        gDrop.row = row;
        gDrop.mode = mode;
    }
}

short Drop(GRID_VIEW* v, EventRecord* e, DRAGRECORD* drag) {
    GRID_ITEM item;
    item.event = e;
    short place = 0;
    bool onRow = ULMFindGridItem(v, e->where, &item) && item.visibleRow > 0;
    bool hasElement = false;
    if (onRow) {
        hasElement = ULMFindDataPointerForRelativeRow(v, &item) != 0;
        if (hasElement) {
            ULMSelectGridItem(v, &item, 1);
        } else {
            // A row with nothing behind it reaches the owner with null pointers, so the message
            // carries no leftover node.
            item.node = nullptr;
            item.element = nullptr;
        }
        // The owner receives 0 for a drop outside the rows, 2 for before the row's element and 1
        // for after it. A row without an element gives 1 whatever half the pointer was in.
        place = (hasElement && gDrop.mode == kHiliteBefore) ? 2 : 1;
    }
    GRID_MESSAGE m;
    m.view = v;
    m.item = &item;
    m.drag = drag;
    m.value = place;
    short result = Send(v, 8, m);
    // Cleared before the window check, since the owner may close the window while handling message
    // 8 and the early return must not leave tracking behind for the next drag.
    gDrop = DropTracking{};
    if (!Usable(v)) return result;
    if (hasElement && v->rowState) {
        // The owner may have moved the rows: the mark goes from the element the row had.
        v->rowState(2, &item);
    }
    ULMPDraw(v);
    return result;
}

// The widest character of the column's font at the list's text size.
short WidestCharacter(GRID_VIEW* v, const GRID_COLUMN* c) {
    // The list's family is the default and the column's font replaces it. The size and style that
    // GetFontDInfo returns are ignored: measuring uses the list's text size and style 0. The
    // characters run from 32 to 126, and the result is at least 1 because ULMResizeColumn divides
    // by it.
    short family = v->fontFamily, size = 0, style = 0;
    if (c->font > 0) GetFontDInfo(c->font, &family, &size, &style);
    char32_t chars[95];
    int16_t widths[95] = {};
    for (int i = 0; i < 95; ++i) chars[i] = static_cast<char32_t>(32 + i);
    platform::MeasureCharWidths(family, v->textSize, 0, chars, 95, widths);
    return std::max<short>(1, *std::max_element(widths, widths + 95));
}

// One step of still-mouse editing: every selected row takes the change, and the displayed ones
// show their new cell text inverted; the title band shows the owner's summary of the last row.
void StillMouseStep(GRID_VIEW* view, GRID_ITEM* item, GridStillMouseProc proc, uint8_t* text) {
    if (!Usable(view)) return;  // the owner closed the window
    GRID_COLUMN* col = item->column;
    platform::Port& port = view->window->GetPort();
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    platform::Region clip = port.Clip();
    SAVED_FONT_STATE font;
    GetFontD(&font);
    Rect area = view->paneRect;
    area.right = static_cast<short>(std::min<int>(col->right - view->hOffset, view->rowsRect.right));
    short last = 0;
    short visible = 0, listRow = 0;
    bool counting = false;
    LISTNODE* top = view->list && view->list->head ? GetListTopNode(view->list) : nullptr;
    for (LISTNODE* node = view->list ? GetFirstNode(view->list) : nullptr; node; node = GetNextNode(node)) {
        ++listRow;
        // Numbers the displayed rows from the list's top node. With the top at list row 5 and
        // three displayed rows, rows 5 to 7 get 1 to 3; row 8 raises the count to 4 and ends it.
        // Rows outside that span get 0, so they take the change but are not drawn.
        if (node == top) counting = true;
        if (counting) ++visible;
        if (visible > view->displayedRows) counting = false;
        GRID_ITEM row = *item;
        row.node = node;
        row.element = node->element();
        row.listRow = listRow;
        row.visibleRow = counting ? visible : 0;
        // State 4 asks whether the row is selected. Without a rowState callback no row counts as
        // selected and nothing changes.
        if (!view->rowState || !view->rowState(4, &row)) continue;
        last = proc(2, &row, nullptr);
        if (!last || row.visibleRow <= 0 || !col->cell || !Usable(view)) continue;
        Rect cell;
        ULMGetItemRect(view, &row, &cell);
        port.SetClipRect(platform::SectRects(area, cell));
        uint8_t scratch[256] = {};
        short family = view->fontFamily, size = 0, style = 0;
        if (col->font > 0) GetFontDInfo(col->font, &family, &size, &style);
        SetFont(view->textSize, family, style);
        const char* t = col->cell(&row, col->id, scratch);
        // The cell callback may close the window, after which its port must not be touched, not
        // even to restore the clip.
        if (!Usable(view)) return;
        port.FillRect(cell, 0xE6E6E6);
        if (t && *t) {
            port.MoveTo(cell.left + 4, cell.top + view->lineHeight - view->descent);
            port.DrawString(t);
        }
        port.InvertRect(cell);
    }
    // Here last holds the answer for the last selected row, so a 0 from that row suppresses the
    // summary even if earlier rows changed. Call 3 fills the text buffer. With the pane at 40 and
    // a title height of 30, the band covers 60 to 70.
    if (last && proc(3, item, text) && Usable(view)) {
        Rect band{static_cast<short>(view->paneRect.top + view->titleHeight - 10),
                  static_cast<short>(col->left - view->hOffset + 4),
                  static_cast<short>(view->paneRect.top + view->titleHeight), area.right};
        port.SetClipRect(band);
        port.FillRect(band, 0xFFFFFF);
        SetDFont(46);
        port.MoveTo(band.left, band.bottom - 1);
        port.DrawString(reinterpret_cast<const char*>(text));
    }
    if (!Usable(view)) return;
    SetFontD(&font);
    port.SetClip(clip);
    view->window->Present();
}

}  // namespace

// ---- drops ----

short ULMReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag) {
    GRID_VIEW* v = View(pane);
    if (!Usable(v) || !e || !drag || !v->messages) return 0;
    GRID_MESSAGE ask;
    ask.view = v;
    ask.drag = drag;
    ask.event = e;
    // The owner is asked on each call, whatever the stage, and a 0 ends the call before the port
    // or the clip is changed.
    if (!v->messages(7, ask)) return 0;
    platform::Port& port = v->window->GetPort();
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    platform::Region clip = port.Clip();
    port.SetClipRect(v->paneRect);
    short result = 0;
    switch (drag->stage) {
        case kDragOver: DragOver(v, e); break;
        case kDragLeaving:
            Hilite(v, gDrop.row, gDrop.mode);
            gDrop = DropTracking{};
            break;
        case kDragDropped: result = Drop(v, e, drag); break;
        default: break;
    }
    // Handling the drop can close the window, and the port reference would then be dead.
    if (Usable(v)) port.SetClip(clip);
    return result;
}

// ---- rows dragged out ----

short ULMDragRowOut(GRID_VIEW* view, GRID_ITEM* item) {
    if (!Usable(view) || !item || !ULMFindDataPointerForRelativeRow(view, item)) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&view->window->GetPort());
    DRAGRECORD drag;
    drag.sourceKind = 2;
    drag.sourceID = view->listId;
    drag.element = item->node;
    GRID_MESSAGE m;
    m.view = view;
    m.item = item;
    m.drag = &drag;
    // The owner sees the drag record before the drag starts, and may close the window in the
    // process, hence the check after it.
    Send(view, 15, m);
    if (!Usable(view)) return 0;
    Rect cell;
    ULMGetItemRect(view, item, &cell);
    Rect global = cell;
    // Converts one corner and shifts the cell by the difference, which keeps its size. A corner at
    // local left 10 that becomes global 210 moves the rect 200 px right.
    Point tl = view->window->ToGlobal(Point{cell.top, cell.left});
    global.Offset(static_cast<short>(tl.h - cell.left), static_cast<short>(tl.v - cell.top));
    ChangeCursor(kCursorDrag);
    WDDragObject(&drag, &global);
    ChangeCursor(kCursorArrow);
    return 1;
}

// ---- column resize ----

short ULMResizeColumn(GRID_VIEW* view, EventRecord* e, GRID_ITEM* item) {
    if (!Usable(view) || !e || !item || !item->column) return 1;
    ChangeCursor(kCursorResize);
    const Rect rows = view->rowsRect;
    Point start = view->window->ToLocal(platform::MouseGlobal());
    Point now = start;
    // A 2-px strip at the column's scrolled right edge, spanning the rows, follows the pointer
    // horizontally within the rows; it is drawn inverted so that drawing it again removes it.
    platform::Port& port = view->window->GetPort();
    const short edge = static_cast<short>(item->column->right - view->hOffset);
    // Marks that no strip is on screen yet. Once one is, shown holds the offset it was drawn at,
    // which is what must be inverted again to remove it.
    short shown = -32000;
    auto strip = [&](short dh) {
        const short h = std::clamp<short>(static_cast<short>(edge + dh), rows.left, static_cast<short>(rows.right - 2));
        port.InvertRect(platform::MakeRect(h, rows.top, h + 2, rows.bottom));
        return dh;
    };
    auto follow = [&](Point at) {
        // Both positions are clamped before subtracting, so travel outside the rows adds nothing.
        // With rows from 0 to 300 and a start at 250, a pointer at 340 gives 50.
        const short dh = static_cast<short>(std::clamp<short>(at.h, rows.left, rows.right) -
                                            std::clamp<short>(start.h, rows.left, rows.right));
        if (dh == shown) return;
        if (shown != -32000) strip(shown);
        shown = strip(dh);
        view->window->Present();
    };
    follow(start);
    while (platform::MouseButtonIsDown()) {
        if (!Usable(view)) return 1;
        now = view->window->ToLocal(platform::MouseGlobal());
        follow(now);
    }
    if (Usable(view) && shown != -32000) {
        strip(shown);
        view->window->Present();
    }
    if (!Usable(view)) return 1;
    now = view->window->ToLocal(platform::MouseGlobal());
    short h = std::clamp<short>(now.h, rows.left, rows.right);
    short d = static_cast<short>(h - std::clamp<short>(start.h, rows.left, rows.right));
    if (d != 0) {
        GRID_COLUMN* c = item->column;
        // A column keeps at least 4 px. With left 100, right 160 and a drag of -80, the new right
        // is 104 and the change is -56. Later columns move by that real change, not by the drag,
        // so their widths and spacing hold.
        short right = std::max<short>(static_cast<short>(c->left + 4), static_cast<short>(c->right + d));
        short change = static_cast<short>(right - c->right);
        c->right = right;
        short width = static_cast<short>(c->right - c->left);
        // The field width counts whole widest characters: 120 px at 9 px each gives 13. A column
        // under 5 px gets 0, which makes Drawable skip it if it takes its width from the field.
        c->width = width < 5 ? 0 : static_cast<short>(width / WidestCharacter(view, c));
        for (GRID_COLUMN* later = c + 1; later < view->columns + view->columnCount; ++later) {
            later->left = static_cast<short>(later->left + change);
            later->right = static_cast<short>(later->right + change);
        }
        // Comes before the redraw because it works out the horizontal range from the new column
        // edges and may set the offset back to 0.
        ULMSetControllers(view);
        WDWindowRedrawDialogPtr(view->window);
    }
    ChangeCursor(kCursorArrow);
    return 1;
}

// ---- the cursor ----

short ULMMouseMoved(WDLISTITEM* pane, EventRecord* e) {
    GRID_VIEW* v = View(pane);
    if (!Usable(v) || !e) return 0;
    Point where = e->where;
    if ((v->flags & kGridGrowBox) && v->growRect.Contains(where)) return GIMouseMoved(pane, e);
    GRID_ITEM item;
    item.event = e;
    short cursor = 0;
    if (ULMFindGridItem(v, where, &item) && item.visibleRow > 0) {
        GRID_COLUMN* c = item.column;
        if ((e->modifiers & platform::kModOption) && (c->flags & kColDragOut)) cursor = kCursorDrag;
        if (c->mouseMoved && ULMFindDataPointerForRelativeRow(v, &item)) {
            Rect cell;
            ULMGetItemRect(v, &item, &cell);
            // The column's callback has the last word: its answer replaces the drag cursor, even
            // with 0.
            cursor = c->mouseMoved(&item, &cell);
        }
    } else if (item.columnNumber > 0 && where.v < v->paneRect.top + v->titleHeight &&
               (v->flags & kGridTitles) && (item.column->flags & kColResizable)) {
        cursor = kCursorResize;
    }
    return cursor;
}

// ---- still-mouse editing ----

short ULMGetColumnCursorCharacter(GRID_VIEW*, GRID_ITEM*) { return 0; }

// The column's procedure is driven by number: 0 starts, 1 announces a key step, 2 changes one
// selected row, 3 writes the summary and 4 ends. The loop runs until the button is released or the
// window closes, and the result is 1 on each path.
short ULMGeneralStillMouse(GRID_VIEW* view, EventRecord* e, GRID_ITEM* item) {
    if (!Usable(view) || !item || !item->column || !item->column->stillMouse) return 1;
    GRID_COLUMN* col = item->column;
    GridStillMouseProc proc = col->stillMouse;
    item->event = e;
    platform::HideCursorUntilMoved();
    if (col->flags & kColCursorChar) item->cursorChar = ULMGetColumnCursorCharacter(view, item);
    short cursorChar = item->cursorChar;
    proc(0, item, &cursorChar);
    short deltas[2] = {0, 0};
    // Points at a local array through which the procedure reads the step, vertical first and
    // horizontal second. It is set back to null before returning so the item does not keep a dead
    // pointer.
    item->stillDeltas = deltas;
    uint8_t text[256] = {};
    while (Usable(view)) {
        // Cleared on each pass so that one key event makes one step; repeats come from auto-key
        // events.
        deltas[0] = deltas[1] = 0;
        EventRecord ev;
        bool up = false;
        if (platform::TakePendingEvent((1u << platform::kEvMouseUp) | (1u << platform::kEvKeyDown) |
                                           (1u << platform::kEvAutoKey),
                                       ev)) {
            if (ev.what == platform::kEvMouseUp) {
                up = true;
            } else {
                switch (static_cast<uint8_t>(ev.message & 0xFF)) {
                    case 28: deltas[1] = 1; break;   // left arrow
                    case 29: deltas[1] = -1; break;  // right arrow
                    case 30: deltas[0] = 1; break;   // up arrow
                    case 31: deltas[0] = -1; break;  // down arrow
                    default: break;
                }
            }
        } else if (!platform::MouseButtonIsDown()) {
            // Ends the loop when no mouse-up event is waiting but the button is already up.
            up = true;
        }
        if (deltas[0] || deltas[1]) {
            proc(1, item, nullptr);
            StillMouseStep(view, item, proc, text);
        }
        if (up) break;
    }
    item->stillDeltas = nullptr;
    platform::ShowCursorAgain();
    ChangeCursor(kCursorArrow);
    // The closing call is skipped if the window is gone. Bit 0 of its answer asks for the pane to
    // be redrawn.
    if (Usable(view) && (proc(4, item, nullptr) & 1)) view->window->Invalidate(view->paneRect);
    return 1;
}

}  // namespace orv
