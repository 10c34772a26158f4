// Simple lists: rects, drawing through the owner's cells, pixel scrolling and hit testing.
#include "shell/window/GridListSimple.h"

#include <algorithm>

#include "shell/keyboard.h"
#include "shell/window/ScrollBarPanes.h"
#include "shell/window/SmallPanes.h"

namespace orv {

namespace {

// In pixels. The wheel repeats this step, so one notch moves 90 pixels, or 30 when
// kGridVariableRows is set.
constexpr int32_t kArrowStep = 30;

// A missing pane gives null, so callers test the view rather than the pane.
GRID_VIEW* View(WDLISTITEM* pane) { return pane ? static_cast<GRID_VIEW*>(pane->data) : nullptr; }

// Asked again after calls that run owner code, because a cell or click callback may close the
// window.
bool Usable(GRID_VIEW* v) { return v && v->window && platform::WindowAlive(v->window); }

// A row's height from its owner (message 13); rows without an answer take no space.
int32_t RowHeight(GRID_VIEW* v, LISTNODE* node) {
    if (!v->messages || !node) return 0;
    GRID_MESSAGE m;
    m.view = v;
    m.element = node->element();
    // A negative answer counts as 0, so summed row positions can only grow down the list.
    return std::max<short>(0, v->messages(13, m));
}

// An empty list has a null head, which is tested before the top node is asked for.
LISTNODE* TopNode(GRID_VIEW* v) { return v->list && v->list->head ? GetListTopNode(v->list) : nullptr; }

int32_t VisibleHeight(GRID_VIEW* v) { return v->rowsRect.bottom - v->rowsRect.top; }

// Edges that only touch do not meet: a row ending at 100 is not drawn in an area starting at 100.
bool Meets(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Row positions are summed in 32 bits, but a Rect holds shorts. A row at 40000 would wrap to
// -25536 and could seem to lie above the area; clamped to 32000 it stays below it.
short Clamp16(int32_t v) { return static_cast<short>(std::clamp<int32_t>(v, -32000, 32000)); }

}  // namespace

// ---- pane methods ----

short ULMSimpleInitMethods(MPANE_METHODS* m) {
    m->Draw = ULMSimpleDraw;
    m->MouseClick = ULMSimpleMouseClick;
    m->Open = ULMSimpleOpen;
    m->Size = ULMSimple_WDLSize;
    m->ReceiveDrag = ULMSimpleReceiveDrag;
    m->Close = ULMSimpleClose;
    return 0;
}

// The scroll control goes with the window; the pane forgets it so that a window opened again at
// the same address never reaches a dead control. The scroll offset is kept.
short ULMSimpleClose(WDLISTITEM* pane) {
    GRID_VIEW* v = View(pane);
    if (!v) return 0;
    // Only a live window still has the control to dispose; a dead one took it along.
    if (v->vScroll && Usable(v)) platform::DisposeControl(v->vScroll);
    ULMForgetWindow(v);
    return 0;
}

void ULMSimpleDraw(WDLISTITEM* pane, DialogPtr) {
    GRID_VIEW* v = View(pane);
    if (!Usable(v)) return;
    ULMSimpleSize(v);
    ULMSimplePDraw(v);
}

short ULMSimpleMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    if (GRID_VIEW* v = View(pane); Usable(v)) ULMSimpleMouseClickGV(v, dialog, e);
    return 0;
}

void ULMSimpleOpen(WDLISTITEM* pane, DialogPtr dialog) {
    // Usable is not asked here, since the view gets its window only in this call.
    if (GRID_VIEW* v = View(pane)) ULMSimpleOpenInd(v, pane->item, dialog);
}

void ULMSimple_WDLSize(WDLISTITEM* pane, Rect*) {
    if (GRID_VIEW* v = View(pane); Usable(v)) ULMSimpleItemResize(v);
}

short ULMSimpleReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag) {
    GRID_VIEW* v = View(pane);
    if (!v || !v->messages) return 0;
    GRID_MESSAGE m;
    m.view = v;
    m.drag = drag;
    m.event = e;
    // The owner handles the drag through message 7; its answer is not passed on.
    v->messages(7, m);
    return 0;
}

// ---- open and geometry ----

void ULMSimpleOpenInd(GRID_VIEW* view, short item, WindowPtr window) {
    if (!view) return;
    // Scroll controls die with their window; a window opened again needs new ones. The scroll
    // offset is kept: the list comes back where the user left it.
    if (view->window != window || !window || !platform::WindowAlive(window)) {
        view->vScroll = nullptr;
        view->hScroll = nullptr;
    }
    view->window = window;
    view->itemNumber = item;
    // Needs window and itemNumber set first, and must come before ULMUCOpen, which is given
    // vScrollRect.
    ULMSimpleSetListRectSize(view);
    if ((view->flags & kGridVScroll) && !view->vScroll && window) {
        view->vScroll = ULMUCOpen(window, &view->vScrollRect);
        if (view->vScroll) {
            // The mouse wheel over the window scrolls the list as its arrows do: three rows a
            // step, one where rows have their own heights (a row may be a whole panel).
            view->vScroll->reference = reinterpret_cast<std::uintptr_t>(view);
            view->vScroll->wheel = [](ControlHandle c, short part) {
                const auto* v = reinterpret_cast<const GRID_VIEW*>(c->reference);
                const int rows = v != nullptr && (v->flags & kGridVariableRows) ? 1 : 3;
                for (int i = 0; i < rows; ++i) ULMSimple_UCControlScroll(c, part);
            };
        }
    }
}

void ULMSimpleSize(GRID_VIEW* view) { ULMSimpleSetListRectSize(view); }

void ULMSimpleSetListRectSize(GRID_VIEW* view) {
    if (!view || !view->window) return;
    Rect pane;
    WDGetDialogItem(view->window, view->itemNumber, nullptr, nullptr, &pane);
    view->frame = pane;
    // Rows start as the whole pane, and the placing call gets both rects to adjust. The frame
    // keeps the full dialog item.
    Rect rows = pane;
    ULMPlaceGrowBoxAndVScroll(view, &pane, &rows);
    view->paneRect = pane;
    view->rowsRect = rows;
}

void ULMSimpleItemResize(GRID_VIEW* view) {
    if (!view) return;
    ULMSimpleSetListRectSize(view);
    // The control keeps its own geometry, so it is told after vScrollRect has been worked out
    // again.
    if (view->vScroll) ULMUCSized(view->vScroll, &view->vScrollRect);
}

// ---- drawing ----

void ULMSimplePDraw(GRID_VIEW* view) {
    if (!Usable(view) || !WDIsWindowVisible(view->window)) return;
    platform::Port& port = view->window->GetPort();
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    // Kept because drawing the cells sets the clip to the rows area; the grow box is drawn under
    // the restored clip.
    platform::Region clip = port.Clip();
    ULMSimpleDrawList(view);
    port.SetClip(clip);
    if (view->flags & kGridGrowBox) ULMGIDraw(&view->growRect);
    // Taken after the rows are drawn, as that pass measures contentHeight. With 500 pixels of
    // content and 200 visible, the bar's maximum is 300.
    int32_t visible = VisibleHeight(view);
    if (view->vScroll)
        ULMUCSet32BitControllers(view->vScroll, view->scrollOffset, 0, view->contentHeight - visible, visible);
}

void ULMSimpleDrawList(GRID_VIEW* view) { ULMSimpleDrawGridList(view); }

void ULMSimpleDrawGridList(GRID_VIEW* view) {
    if (!Usable(view) || !(view->flags & kGridFromList) || !view->list) return;
    platform::Port& port = view->window->GetPort();
    const Rect rows = view->rowsRect;
    // With the area's top at 50 and an offset of 120, the first row starts at -70.
    int32_t y = rows.top - view->scrollOffset;
    int32_t content = 0;
    for (LISTNODE* node = TopNode(view); node; node = GetNextNode(node)) {
        int32_t h = RowHeight(view, node);
        if (h <= 0) continue;
        // Rows outside the area are counted too, and the loop does not stop at the area's bottom,
        // because the scroll range needs the height of the whole list.
        content += h;
        Rect cell{Clamp16(y), rows.left, Clamp16(y + h), rows.right};
        if (Meets(cell, rows)) {
            for (short c = 0; c < view->columnCount && view->columns; ++c) {
                GRID_COLUMN& col = view->columns[c];
                if (!(col.flags & kColShown) || col.width <= 0 || !col.cell) continue;
                DRAWGRIDITEM item;
                item.element = node->element();
                item.node = node;
                item.column = &col;
                item.columnNumber = static_cast<short>(c + 1);
                item.cell = cell;
                // Only the left edge moves to the column; the right edge stays that of the list,
                // so a cell may paint across the rest of the row.
                item.cell.left = static_cast<short>(rows.left + col.left);
                item.cellRect = item.cell;
                item.clip = rows;
                item.listRect = rows;
                item.baseline = Clamp16(y);
                item.lineHeight = Clamp16(h);
                item.drawFlag = 1;
                item.visible = 1;
                uint8_t scratch[256] = {};
                // The owner paints the whole row; it is kept inside the list's area for it.
                port.SetClipRect(rows);
                // Put back after the callback, so a cell that itself draws another list does not
                // lose the outer item.
                DRAWGRIDITEM* before = GetCurrentDrawItem();
                SetCurrentDrawItem(&item);
                col.cell(&item, col.id, scratch);
                SetCurrentDrawItem(before);
                // The callback may have closed the window. Drawing then stops, and contentHeight
                // keeps its earlier value.
                if (!Usable(view)) return;
            }
        }
        y += h;
    }
    view->contentHeight = content;
}

// ---- scrolling ----

void ULMSimple_UCControlScroll(ControlHandle control, short part) {
    auto* view = control ? reinterpret_cast<GRID_VIEW*>(control->reference) : nullptr;
    // Acts only for the bar the view now holds; a control the view has let go of is ignored.
    if (!view || view->vScroll != control) return;
    int32_t visible = VisibleHeight(view);
    // 64 bits, so that adding a page to a large offset cannot overflow before the limits are
    // applied.
    int64_t offset = view->scrollOffset;
    switch (part) {
        case platform::kPartUpArrow: offset -= kArrowStep; break;
        case platform::kPartDownArrow: offset += kArrowStep; break;
        case platform::kPartPageUp: offset -= visible; break;
        case platform::kPartPageDown: offset += visible; break;
        // The thumb gives an absolute position, while the other parts move relative to the current
        // offset.
        case platform::kPartThumb: offset = control->value; break;
        default: return;
    }
    // The upper limit comes last: a list shorter than its area ends flush with the area's bottom.
    offset = std::max<int64_t>(offset, 0);
    // Content of 100 in an area of 300 gives an offset of -200, so the first row is drawn 200
    // pixels below the top. contentHeight is the value from the last complete draw.
    offset = std::min<int64_t>(offset, int64_t{view->contentHeight} - visible);
    view->scrollOffset = static_cast<int32_t>(offset);
    ULMSimplePDraw(view);
    // Drawing ran the owner's callbacks, so the window is checked again before it is presented.
    if (Usable(view)) view->window->Present();
}

// ---- hit testing and clicks ----

short ULMSimpleFindGridItem(GRID_VIEW* view, Point where, GRID_ITEM* item) {
    if (!view || !item) return 0;
    item->visibleRow = -1;
    item->columnNumber = -1;
    const Rect rows = view->rowsRect;
    if (!rows.Contains(where)) return 0;
    item->visible = 1;
    item->listRect = rows;
    // The horizontal position selects no column: the loop leaves the last one in the item, and its
    // click callback then gets the hits of the whole row.
    for (short c = 0; c < view->columnCount && view->columns; ++c) {
        item->columnNumber = static_cast<short>(c + 1);
        item->column = &view->columns[c];
    }
    item->cellRect.left = rows.left;
    item->cellRect.right = rows.right;
    // Without this flag no row is looked up and every click counts as a miss.
    if (!(view->flags & kGridVariableRows)) return 0;
    int32_t y = rows.top - view->scrollOffset;
    short visibleRow = 0;
    for (LISTNODE* node = TopNode(view); node; node = GetNextNode(node)) {
        // Counts from the top of the list, including rows scrolled away or without height. With
        // heights 40, 0 and 60 and no scrolling, a point 50 pixels down hits row 3.
        ++visibleRow;
        int32_t h = RowHeight(view, node);
        // The bottom edge belongs to the next row, so neighbours never both match and a row of
        // height 0 cannot be hit.
        if (y <= where.v && where.v < y + h) {
            item->node = node;
            item->element = node->element();
            item->cellRect.top = Clamp16(y);
            item->cellRect.bottom = Clamp16(y + h);
            item->visibleRow = visibleRow;
            return 1;
        }
        y += h;
    }
    return 0;
}

short ULMGetSimpleItemRect(GRID_VIEW* view, GRID_ITEM* item, Rect* r) {
    if (!view || !item || !r) return 0;
    r->left = view->rowsRect.left;
    r->right = view->rowsRect.right;
    // Top and bottom are written only when the node is found in the list; otherwise the caller's
    // values stay and decide the visible flag.
    if (view->flags & kGridVariableRows) {
        int32_t y = view->rowsRect.top - view->scrollOffset;
        for (LISTNODE* node = TopNode(view); node; node = GetNextNode(node)) {
            int32_t h = RowHeight(view, node);
            if (node == item->node) {
                r->top = Clamp16(y);
                r->bottom = Clamp16(y + h);
                break;
            }
            y += h;
        }
    }
    item->listRect = view->rowsRect;
    // A row that is partly in view counts as visible.
    item->visible = Meets(*r, view->rowsRect) ? 1 : 0;
    return item->visible;
}

short ULMSimpleMouseClickGV(GRID_VIEW* view, DialogPtr dialog, EventRecord* e) {
    if (!Usable(view) || !e) return 0;
    Point where = e->where;
    // The scroll bar is tried first, then the grow box, and only then the rows.
    if (view->vScroll && view->vScrollRect.Contains(where)) {
        ULMUCMouseClick(4, view, view->vScroll, dialog ? dialog : view->window, e);
    } else if ((view->flags & kGridGrowBox) && view->growRect.Contains(where)) {
        ULMGIMouseClick(view->window, e);
        // Tracking the grow box may end with the window gone; if it lives, the layout is worked
        // out again before the redraw.
        if (Usable(view)) {
            ULMSimpleItemResize(view);
            WDWindowRedrawDialogPtr(view->window);
        }
    } else {
        GRID_ITEM item;
        if (ULMSimpleFindGridItem(view, where, &item)) {
            item.event = e;
            item.listRect = view->rowsRect;
            item.clickH = where.h;
            GRID_COLUMN* col = item.column;
            // The column must both carry kColClick and have a callback; otherwise the hit does
            // nothing.
            if (col && (col->flags & kColClick) && col->click) col->click(&item, &item.cellRect);
        }
    }
    return 0;
}

}  // namespace orv
