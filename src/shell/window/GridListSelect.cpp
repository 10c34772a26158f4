// Grid lists under the user's hands: hit testing, the row walk, selection (single, shift ranges,
// drag-selection with automatic scrolling), clicks by column flags, the Edit commands on the
// list's private clipboard, undo, keyboard focus and the arrow keys.
#include "shell/window/GridList.h"

#include <algorithm>

#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"

namespace orv {

namespace {

constexpr short kCursorArrow = 1;
constexpr short kCursorWatch = 4;
// Callers pay this wait in full when no second click comes, so they test the column or view flag
// before calling SecondClick.
constexpr short kSecondClickTicks = 20;

// The last Edit command outside undo: one undoable list command for the whole program.
GRID_VIEW* gLastEditView = nullptr;
// Written together with gLastEditView, and only when ULMClear runs outside an undo. The undo
// branch reads it to choose the opposite command and leaves it unchanged.
short gLastEditCode = 0;

// The view and code passed here are the remembered ones. ULMClear sees through IsUndo that an undo
// is running and swaps in the opposite command itself.
void UndoLastListCommand() {
    if (!gLastEditView) return;
    if (ULMClear(gLastEditView, gLastEditCode)) ULMPDraw(gLastEditView);
}
UNDO gListUndo{"List Edit", nullptr};

// A missing view or message handler gives 0, the same answer as a handler that has nothing to say,
// so callers can treat 0 as the default course.
short Send(GRID_VIEW* v, short message, const GRID_MESSAGE& m = {}) {
    return v && v->messages ? v->messages(message, m) : 0;
}

// A column's own state proc takes precedence over the view's. The item may be null but the view
// may not, and the result can still be null when neither has one.
GridRowStateProc RowStateFor(GRID_VIEW* v, const GRID_ITEM* item) {
    return item && item->column && item->column->rowState ? item->column->rowState : v->rowState;
}

// Lets the row walk run purely for what the state proc does with the op, with no drawing.
short Nothing(GRID_VIEW*, GRID_ITEM*, short) { return 0; }
// Returning -4999 ends the walk at once and leaves the item describing the row that matched.
short StopAtSought(GRID_VIEW*, GRID_ITEM* item, short) { return item->visibleRow == item->soughtRow ? -4999 : 0; }

// Every mark cleared, each change inverted where the row is shown.
void ClearAllWithHilite(GRID_VIEW* v) {
    // A separate item is needed because the walk overwrites the row fields of the one it is given.
    // Op 2 clears a mark, and the visitor is called only for rows whose state proc returns
    // nonzero.
    GRID_ITEM all;
    ULMSearchLinkedList(v, &all, 2, ULMHiliteRow);
}

// Leaves this row as the only marked one, unless keepWithShift is set and Shift was down in the
// item's event, when the other marks stay. Message 10 goes out after the marks are final.
void SelectRowAlone(GRID_VIEW* v, GRID_ITEM* item, bool keepWithShift) {
    bool shift = item->event && (item->event->modifiers & platform::kModShift);
    if (!(keepWithShift && shift)) ClearAllWithHilite(v);
    ULMSelectGridItem(v, item, 1);
    Send(v, 10);
}

// Waits up to 20 ticks for a second mouse-down.
bool SecondClick() {
    uint32_t start = platform::Ticks();
    platform::TbEvent e;
    // Unsigned subtraction keeps the elapsed time right even if the tick counter wraps during the
    // wait.
    while (platform::Ticks() - start < static_cast<uint32_t>(kSecondClickTicks)) {
        if (platform::TakePendingEvent(1u << platform::kEvMouseDown, e)) return true;
        platform::MouseButtonIsDown();  // lets time (and scripted input) move on
    }
    // One last look, for a mouse-down that arrived just as the time ran out.
    return platform::TakePendingEvent(1u << platform::kEvMouseDown, e);
}

// The cell font of a column for its callbacks: the column's family and style, the list's size.
void SetCellFont(GRID_VIEW* v, const GRID_COLUMN* c) {
    // A column without a font of its own (0 or less) gets the list's family in style 0.
    short family = v->fontFamily, style = 0;
    if (c && c->font > 0) {
        short size = 0;
        GetFontDInfo(c->font, &family, &size, &style);
    }
    SetFont(v->textSize, family, style);
}

bool Usable(GRID_VIEW* v) { return v && v->window && platform::WindowAlive(v->window); }

// Walks a list's rows from its head, telling each row's place in the list (from 1) and, while
// the row lies in the view, its place among the shown rows (from 1; 0 outside the view).
struct RowCounter {
    LISTNODE* top;
    short displayedRows;
    bool counting = false;
    short visible = 0;
    short listRow = 0;
    // Call once per node, in order from the head, before reading VisibleRow. With the third node
    // on top and two displayed rows, five nodes give visible rows 0, 0, 1, 2, 0 and list rows 1 to
    // 5.
    void Step(LISTNODE* node) {
        if (node == top) counting = true;
        if (counting && ++visible > displayedRows) {
            visible = 0;
            counting = false;
        }
        ++listRow;
    }
    short VisibleRow() const { return counting ? visible : 0; }
};

}  // namespace

// ---- hit test and the row walk ----

short ULMFindGridItem(GRID_VIEW* view, Point where, GRID_ITEM* item) {
    if (!view || !item) return 0;
    // Returns 1 only when both a row and a column are hit. The column can be filled in even when
    // the result is 0, and ULMMouseClickGV relies on that to recognise clicks on the titles.
    item->visibleRow = -1;
    item->columnNumber = -1;
    if (!view->paneRect.Contains(where)) return 0;
    for (short i = 0; view->columns && i < view->columnCount; ++i) {
        GRID_COLUMN& c = view->columns[i];
        // Both edges count as inside and the loop doesn't stop at a match, so the later column
        // wins a shared edge: with columns 0 to 50 and 50 to 90 and no offset, 50 belongs to the
        // second.
        if (c.left - view->hOffset <= where.h && where.h <= c.right - view->hOffset) {
            item->columnNumber = static_cast<short>(i + 1);
            item->column = &c;
        }
    }
    int d = where.v - view->rowsRect.top;
    // A point above the rows leaves visibleRow at -1 but keeps the column found above.
    if (d < 0) return 0;
    if (!(view->flags & kGridVariableRows)) {
        if (view->lineHeight <= 0) return 0;
        // With rows starting at 40 and a line height of 12, a point at 65 gives 25 / 12 = 2, which
        // is visible row 3.
        int row = d / view->lineHeight;
        if (row >= view->displayedRows) return 0;
        item->visibleRow = static_cast<short>(row + 1);
        return item->columnNumber > 0;
    }
    // Rows of varying height have to be summed from the top node. With heights 10, 20 and 10, an
    // offset of 25 falls in the second row, which covers 10 to 29.
    long sum = 0;
    short k = 1;
    for (LISTNODE* node = view->list && view->list->head ? GetListTopNode(view->list) : nullptr; node;
         node = GetNextNode(node), ++k) {
        short h = ULMRowHeight(view, node);
        if (sum <= d && d < sum + h) {
            item->visibleRow = k;
            return item->columnNumber > 0;
        }
        sum += h;
    }
    return 0;
}

// Runs the state proc with op on the rows from the head, and calls the visitor where it returns
// nonzero. A visitor result of -4999 stops there, -4998 also positions the list to display the
// node, and -5000 makes it the only selected row as well. Other results let the walk go on, and
// the last one is returned.
short ULMSearchLinkedList(GRID_VIEW* view, GRID_ITEM* item, short op, GridVisitor visitor) {
    if (!view || !item) return 0;
    item->visibleRow = 0;
    item->listRow = 0;
    LINKEDLIST* list = view->list;
    if (!list || !list->head || !view->rowState) return 0;
    LISTNODE* top = GetListTopNode(list);
    bool counting = false;
    short result = 0;
    for (LISTNODE* node = GetFirstNode(list); node;) {
        // Fetched before the callbacks, so the walk can continue even if the visitor takes this
        // node out of the list.
        LISTNODE* next = GetNextNode(node);
        if (node == top) counting = true;
        if (counting) {
            item->visibleRow = static_cast<short>(item->visibleRow + 1);
            if (item->visibleRow > view->displayedRows) {
                item->visibleRow = 0;
                counting = false;
            }
        }
        item->listRow = static_cast<short>(item->listRow + 1);
        item->element = node->element();
        item->node = node;
        // The state proc comes first in the test, so the op takes effect on the row even when no
        // visitor is given.
        if (view->rowState(op, item) && visitor) {
            result = visitor(view, item, op);
            short row = 0;
            if (result == -5000) {
                // The nested walk uses its own item so that the caller's row numbers survive. Its
                // visitor draws nothing, so the marks change here without any highlighting call.
                GRID_ITEM all;
                ULMSearchLinkedList(view, &all, 2, Nothing);
                // The visitor had the item by pointer and may have changed these, so they are set
                // back before the row is marked.
                item->element = node->element();
                item->node = node;
                view->rowState(1, item);
                FindNodeForDisplay(2, list, node, view->displayedRows, &row);
                item->node = node;
                return result;
            }
            if (result == -4999) {
                item->node = node;
                return result;
            }
            if (result == -4998) {
                FindNodeForDisplay(2, list, node, view->displayedRows, &row);
                item->node = node;
                return result;
            }
        }
        node = next;
    }
    return result;
}

// ---- selection ----

void ULMSelectGridItem(GRID_VIEW* view, GRID_ITEM* item, short op) {
    // Works from item->visibleRow, which must be set by the caller. A row with no element behind
    // it is ignored.
    if (!view || !item || !ULMFindDataPointerForRelativeRow(view, item)) return;
    // Both numbers count from 1: with topRow 5, visible row 3 is list row 7.
    item->listRow = static_cast<short>(view->topRow + item->visibleRow - 1);
    GridRowStateProc proc = RowStateFor(view, item);
    // Highlighting inverts, so it is done only when the state proc reports a change. Otherwise
    // selecting a marked row again would make it look unselected.
    if (proc && proc(op, item)) ULMHiliteItem(view, item, 1);
}

void ULMSelectBetweenRows(GRID_VIEW* view, GRID_ITEM* item, short op, short first, short last) {
    // Both ends are list rows counted from 1 and are included. A first row above the last means an
    // empty range and does nothing.
    if (!view || !item || !view->list || first > last) return;
    GridRowStateProc proc = RowStateFor(view, item);
    if (!proc) return;
    RowCounter rows{view->list->head ? GetListTopNode(view->list) : nullptr, view->displayedRows};
    for (LISTNODE* node = GetFirstNode(view->list); node; node = GetNextNode(node)) {
        rows.Step(node);
        if (rows.listRow < first || rows.listRow > last) continue;
        // The caller's item serves as a template and is copied for each row, so its event and
        // column reach the state proc while the original stays untouched.
        GRID_ITEM row = *item;
        row.visibleRow = rows.VisibleRow();
        row.listRow = rows.listRow;
        row.element = node->element();
        row.node = node;
        // Rows scrolled out of view still change state; they just have nothing on screen to
        // invert.
        if (proc(op, &row) && row.visibleRow > 0) ULMHiliteItem(view, &row, 1);
    }
}

// Always returns 0, so as a visitor it lets the walk run to the end. The column number is cleared
// in a copy because the walk goes on using the original item.
short ULMHiliteRow(GRID_VIEW* view, GRID_ITEM* item, short mode) {
    if (view && item && item->visibleRow != 0) {
        GRID_ITEM row = *item;
        row.columnNumber = 0;
        ULMHiliteItem(view, &row, mode == 2 ? 2 : 1);
    }
    return 0;
}

// Changes only the highlighting; the state proc isn't called, so the row's selection stays as it
// was.
void ULMSelectDragGridItem(GRID_VIEW* view, GRID_ITEM* item, short mode) {
    if (view && item && ULMFindDataPointerForRelativeRow(view, item)) ULMHiliteItem(view, item, mode);
}

short ULMFindFirstSelected(GRID_VIEW* view, GRID_ITEM* item) {
    if (!view || !item) return 0;
    // Cleared up front so that a result of 0 also leaves both pointers null.
    item->element = nullptr;
    item->node = nullptr;
    if (!view->list || !view->list->head || !view->rowState) return 0;
    RowCounter rows{GetListTopNode(view->list), view->displayedRows};
    for (LISTNODE* node = GetFirstNode(view->list); node; node = GetNextNode(node)) {
        rows.Step(node);
        // Op 4 asks whether the row is selected. The question is put on a copy, so the caller's
        // item changes only when a row is found.
        GRID_ITEM probe = *item;
        probe.element = node->element();
        probe.node = node;
        if (view->rowState(4, &probe)) {
            // This is 0 when the selected row lies outside the view, so callers that draw must
            // check it.
            item->visibleRow = rows.VisibleRow();
            item->listRow = rows.listRow;
            item->node = node;
            item->element = node;  // the node itself: callers insert after it
            return 1;
        }
    }
    return 0;
}

short ULMGetAbsoluteRow(GRID_VIEW* view, GRID_ITEM* item) {
    if (!view || !item) return 0;
    // The walk resets visibleRow, so the wanted value is moved to soughtRow first. The item is
    // overwritten along the way, which is why ULMOpenClick passes a copy.
    item->soughtRow = item->visibleRow;
    ULMSearchLinkedList(view, item, 5, StopAtSought);
    return item->listRow;
}

void ULMMouseDownSelect(GRID_VIEW* view, EventRecord* e) {
    if (!Usable(view)) return;
    short lastVisible = -1;
    // Rows count from 1, so 0 means there is no anchor.
    short anchor = 0;
    bool shiftSeen = false;
    // A last row below the first marks the range as empty, so no old rows are cleared on the first
    // pass.
    short rangeFirst = 0, rangeLast = -1;
    GRID_ITEM base;
    base.event = e;
    do {
        // Checked on every pass, because the callbacks made while the button is held may close the
        // window.
        if (!Usable(view)) return;
        Point local = view->window->ToLocal(platform::MouseGlobal());
        bool shift = (platform::KeyModifiers() & platform::kModShift) != 0;
        GRID_ITEM item = base;
        bool onRow = ULMFindGridItem(view, local, &item) && item.visibleRow > 0;
        if (!onRow && view->list) {
            short amount = 0, target = 0;
            if (local.v > view->lastRowBottom) {
                target = view->displayedRows;
                // Scrolling speeds up with distance: 12 pixels below the last row gives 12 / 5 + 1
                // = 3 rows per pass, and 12 pixels above the first gives -3.
                amount = static_cast<short>((local.v - view->lastRowBottom) / 5 + 1);
            } else if (local.v < view->rowsRect.top) {
                target = 1;
                amount = static_cast<short>(-((view->rowsRect.top - local.v) / 5) - 1);
            }
            // If the list can't scroll any further, this pass leaves the selection alone.
            // Otherwise the row now at the edge is marked, and without Shift it becomes the only
            // one.
            if (amount && ScrollLinkedList(true, view->list, view->topRow, view->displayedRows, amount)) {
                if (!shift) ClearAllWithHilite(view);
                ULMDoScroll(view, 0, amount);
                GRID_ITEM t = base;
                t.visibleRow = target;
                ULMSelectGridItem(view, &t, 1);
            }
            // In a do-while loop, continue goes to the condition at the bottom, so releasing the
            // button outside the rows still ends the drag.
            continue;
        }
        if (!onRow) continue;
        short current = static_cast<short>(view->topRow + item.visibleRow - 1);
        if (shift && !shiftSeen) {
            shiftSeen = true;
            anchor = current;
        }
        bool reset = false;
        // Acts only when the pointer reaches another row. Without this a still pointer would clear
        // and reselect the same row on every pass.
        if (item.visibleRow != lastVisible) {
            lastVisible = item.visibleRow;
            if (!shift) {
                ClearAllWithHilite(view);
                ULMSelectGridItem(view, &item, 3);
                anchor = 0;
                rangeFirst = 0, rangeLast = -1;
                reset = true;
            }
        }
        if (anchor && !reset) {
            short first = std::min(anchor, current), last = std::max(anchor, current);
            GRID_ITEM r = base;
            // Rows that dropped out of the range are cleared first. With anchor 5 and an old range
            // of 5 to 9, moving to row 7 clears 8 and 9; moving to row 3 clears 6 to 9 and then
            // marks 3 to 5.
            if (rangeLast >= rangeFirst) {
                if (rangeFirst < first) ULMSelectBetweenRows(view, &r, 2, rangeFirst, static_cast<short>(first - 1));
                if (rangeLast > last) ULMSelectBetweenRows(view, &r, 2, static_cast<short>(last + 1), rangeLast);
            }
            // The whole range is marked again on each pass. Rows already marked don't flicker as
            // long as the state proc reports no change for them.
            ULMSelectBetweenRows(view, &r, 1, first, last);
            rangeFirst = first;
            rangeLast = last;
        }
    } while (platform::MouseButtonIsDown());
}

// ---- clicks ----

void ULMOpenClick(GRID_VIEW* view, GRID_ITEM* item, EventRecord* e, uint32_t flags) {
    if (!Usable(view) || !item) return;
    // An item that already carries its element is used as it is; otherwise the element is looked
    // up from the visible row.
    if (!item->element && !ULMFindDataPointerForRelativeRow(view, item)) return;
    GRID_COLUMN* col = item->column;
    if (!col) return;
    Rect cell;
    ULMGetItemRect(view, item, &cell);
    item->event = e;
    // Done before the column's callback, so that the callback finds the clicked row already
    // selected.
    if (flags & kColSelectFirst) SelectRowAlone(view, item, true);
    platform::Port& port = view->window->GetPort();
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    SAVED_FONT_STATE font;
    GetFontD(&font);
    short action = 0;
    // If both flags are given, a column with a double-click callback uses that one and its click
    // callback isn't run.
    if ((flags & kColDoubleClick) && col->doubleClick) {
        SetCellFont(view, col);
        action = col->doubleClick(item, &cell);
        SetFontD(&font);
    } else if ((flags & kColClick) && col->click) {
        SetCellFont(view, col);
        GRID_ITEM row = *item;
        item->listRow = ULMGetAbsoluteRow(view, &row);
        if (view->flags & kGridHosted) cell.Offset(view->hostOffsetH, view->hostOffsetV);
        action = col->click(item, &cell);
        SetFontD(&font);
        // The callback may have closed the window, so the view is tested before any of the action
        // bits are acted on.
        if (!Usable(view)) return;
        // Posts a new mouse-down at the place of the original click, so that it comes through the
        // event queue again.
        if (action & 0x200) {
            platform::TbEvent down;
            down.what = platform::kEvMouseDown;
            down.message = 0;
            down.when = platform::Ticks();
            down.where = view->window->ToGlobal(e ? e->where : Point{});
            platform::PostToolboxEvent(down);
        }
        if (action & 0x2) {
            ClearAllWithHilite(view);
            ULMSelectGridItem(view, item, 1);
            Send(view, 10);
        }
    }
    if (!Usable(view)) return;
    // The action bits are independent and may be combined. For example, 0x804 draws the column at
    // this row, invalidates the row's strip and then reports message 11.
    if (action & 0x100) ULMDrawInColumn(0, view, col, 0);
    if (action & 0x800) ULMDrawInColumn(1, view, col, item->visibleRow);
    if (action & 0x4) {
        GRID_ITEM row = *item;
        row.columnNumber = 0;
        Rect r;
        ULMGetItemRect(view, &row, &r);
        // Keeps the row's top and bottom but stretches the rectangle over the full width of the
        // rows area.
        r.left = view->rowsRect.left;
        r.right = view->rowsRect.right;
        view->window->Invalidate(r);
    }
    if (action & (0x1 | 0x400 | 0x8)) view->window->Invalidate(view->window->LocalBounds());
    if (action) Send(view, 11);
}

// Returns 1 for scroll bars, the grow box and a click in a column below the titles that hits no
// row. A click that hits a row returns 0 even when it was handled, as does one on the titles.
short ULMMouseClickGV(GRID_VIEW* view, DialogPtr dialog, EventRecord* e) {
    if (!Usable(view) || !e) return 0;
    platform::Port& port = view->window->GetPort();
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    platform::Region clip = port.Clip();
    SAVED_FONT_STATE font;
    GetFontD(&font);
    uint32_t fore = port.ForeColour(), back = port.BackColour();
    // Restores through the window's own port, so it may run only while the window still exists;
    // the check at the end of the function sees to that.
    auto restore = [&] {
        port.SetClip(clip);
        SetFontD(&font);
        port.SetForeColour(fore);
        port.SetBackColour(back);
    };
    port.SetClipRect(view->frame);
    Point where = e->where;
    short result = 0;
    if (view->vScroll && view->vScrollRect.Contains(where)) {
        ULMUCMouseClick(1, view, view->vScroll, dialog ? dialog : view->window, e);
        result = 1;
    } else if (view->hScroll && view->hScrollRect.Contains(where)) {
        ULMUCMouseClick(2, view, view->hScroll, dialog ? dialog : view->window, e);
        result = 1;
    } else if ((view->flags & kGridGrowBox) && view->growRect.Contains(where)) {
        ULMGIMouseClick(view->window, e);
        // Tracking the grow box may end with the window gone. The list is resized first, then its
        // controls, and the redraw comes last so that it shows both.
        if (Usable(view)) {
            ULMItemResize(view, nullptr);
            ULMSetControllers(view);
            WDWindowRedrawDialogPtr(view->window);
        }
        result = 1;
    } else {
        GRID_ITEM item;
        short hit = ULMFindGridItem(view, where, &item);
        if (hit) {
            item.clickH = where.h;
            item.cursorChar = 0;
            item.event = e;
            bool hasElement = ULMFindDataPointerForRelativeRow(view, &item) != 0;
            GRID_COLUMN* col = item.column;
            if (!hasElement) {
                // A click below the last element. The flag is tested first so that lists without
                // this feature don't wait for a second click.
                if ((view->flags & kGridDoubleClickBelow) && SecondClick()) Send(view, 9);
            } else if (col->right - col->left > 4) {
                // Only columns wider than four pixels get here. The first matching branch wins, so
                // the order is the precedence: a column flagged for both click and drag-selection
                // never starts a drag-selection.
                bool option = (e->modifiers & platform::kModOption) != 0;
                if ((col->flags & kColDoubleClick) && SecondClick()) {
                    ULMOpenClick(view, &item, e, col->flags & 0x1080);
                } else if (option && (col->flags & kColDragOut)) {
                    ULMDragRowOut(view, &item);
                } else if (col->flags & kColStillMouse) {
                    if (col->flags & kColSelectFirst) SelectRowAlone(view, &item, true);
                    GRID_ITEM first = item;
                    if (ULMFindFirstSelected(view, &first)) {
                        // The first selected row is the one edited; its element is the node's data.
                        first.node = static_cast<LISTNODE*>(first.element);
                        first.element = first.node ? first.node->element() : nullptr;
                        ULMGeneralStillMouse(view, e, &first);
                    }
                } else if (col->flags & kColToOwner) {
                    if (col->flags & kColSelectFirst) SelectRowAlone(view, &item, true);
                    GRID_MESSAGE m;
                    m.view = view;
                    m.item = &item;
                    m.event = e;
                    m.columnFlags = col->flags;
                    Send(view, 6, m);
                } else if (col->flags & kColClick) {
                    ULMOpenClick(view, &item, e, col->flags & 0x1040);
                } else if (col->flags & kColDragSelect) {
                    ULMMouseDownSelect(view, e);
                    Send(view, 10);
                }
            }
        } else if (item.columnNumber > 0) {
            if (where.v < view->paneRect.top + view->titleHeight) {
                GRID_ITEM edge;
                // Looks one pixel to the left so that a click just past a column's right edge
                // still grabs that column. If one column ends at 100 and the next starts at 101, a
                // click at 101 resizes the first.
                Point left{where.v, static_cast<short>(where.h - 1)};
                ULMFindGridItem(view, left, &edge);
                if (edge.columnNumber > 0 && (edge.column->flags & kColResizable)) ULMResizeColumn(view, e, &edge);
                result = 0;
            } else {
                result = 1;
            }
        }
    }
    if (Usable(view)) restore();
    return result;
}

// ---- Edit commands ----

void ULMEditKey(GRID_VIEW* view, short code) {
    if (!view) return;
    GRID_ITEM item;
    // Code 2 moves the selected rows to the clipboard, 3 copies them there, 4 pastes and 5 moves
    // them like 2 but may ask first. Codes 6 and 7 mark and clear every row; 8 and 9 extend the
    // selection after or before the first selected row.
    switch (code) {
        case 1: Undo(); break;
        case 2:
        case 3:
        case 4:
        case 5:
            if (ULMClear(view, code)) ULMPDraw(view);
            break;
        case 6: ULMSearchLinkedList(view, &item, 1, ULMHiliteRow); break;
        case 7: ULMSearchLinkedList(view, &item, 2, ULMHiliteRow); break;
        case 8:
        case 9: {
            GRID_ITEM first;
            if (!ULMFindFirstSelected(view, &first)) break;
            // With row 4 the first one selected, code 8 marks row 5 onwards and code 9 marks rows
            // 1 to 3. Row 4 keeps its mark either way.
            LISTNODE* stop = first.node;
            bool after = false;
            RowCounter rows{GetListTopNode(view->list), view->displayedRows};
            for (LISTNODE* node = GetFirstNode(view->list); node; node = GetNextNode(node)) {
                rows.Step(node);
                if (node == stop) {
                    if (code == 9) break;
                    after = true;
                    continue;
                }
                if (code == 8 && !after) continue;
                GRID_ITEM row;
                row.visibleRow = rows.VisibleRow();
                row.listRow = rows.listRow;
                row.element = node->element();
                row.node = node;
                if (view->rowState(1, &row) && row.visibleRow > 0) ULMHiliteItem(view, &row, 1);
            }
            break;
        }
        default: break;
    }
}

short ULMClear(GRID_VIEW* view, short code) {
    ChangeCursor(kCursorWatch);
    short result = 0;
    // Every exit goes through here, so the arrow cursor comes back and message 12 is sent even
    // when nothing was done.
    auto finish = [&](GRID_VIEW* v) {
        ChangeCursor(kCursorArrow);
        Send(v, 12);
        return result;
    };
    short undo = IsUndo();
    if (undo == 1 || undo == 2) {
        if (!gLastEditView) return finish(view);
        view = gLastEditView;
        // Rows that were cut or cleared come back by pasting, and a paste is undone by cutting the
        // selected rows. A copy changed nothing in the list, so it has no opposite.
        switch (gLastEditCode) {
            case 2:
            case 5: code = 4; break;
            case 4: code = 2; break;
            default: return finish(view);
        }
    } else if (undo != 0) {
        return finish(view);
    } else {
        if (!view) return finish(view);
        gLastEditView = view;
        gLastEditCode = code;
        SetUndo(&gListUndo, UndoLastListCommand);
    }
    if (!view || !view->list || !view->clipboard || code < 2 || code > 5) return finish(view);
    LINKEDLIST* list = view->list;
    LINKEDLIST* clip = view->clipboard.get();
    LINKEDLIST* source = list;
    LINKEDLIST* destination = clip;
    if (code == 5 && (view->flags & kGridAskClear)) {
        ChangeCursor(kCursorArrow);
        GRID_MESSAGE m;
        m.view = view;
        m.source = list;
        short answer = Send(view, 5, m);
        // Only an answer of 10 goes ahead. Any other answer leaves the list and clipboard as they
        // are and becomes the result.
        if (answer != 10) {
            result = answer;
            return finish(view);
        }
    }
    if (code == 4) {
        source = clip;
        destination = list;
        if (view->flags & kGridOwnerPaste) {
            GRID_MESSAGE m;
            m.view = view;
            m.source = source;
            m.destination = destination;
            short answer = Send(view, 3, m);
            // A nonzero answer means the owner has dealt with the paste, and it becomes the
            // result. Zero falls through to the ordinary copy below.
            if (answer) {
                result = answer;
                return finish(view);
            }
        }
    } else {
        // Emptied before the rows are transferred, so the clipboard ends up with the rows of this
        // command alone.
        DeleteAllListElements(clip);
    }
    // Taken before the loop, because moving every row out would leave the source without a head.
    // It tells that the source had rows, not that one of them was selected.
    result = source->head ? 1 : 0;
    for (LISTNODE* node = GetFirstNode(source); node;) {
        // Must be read before MoveNode, which puts this node into the other list.
        LISTNODE* next = GetNextNode(node);
        GRID_ITEM row;
        row.element = node->element();
        row.node = node;
        // The same test applies when pasting, so only clipboard rows that still count as selected
        // are copied back.
        if (view->rowState && view->rowState(4, &row)) {
            switch (code) {
                case 2:
                case 5:
                    destination->flags = source->flags;
                    MoveNode(destination, source, node);
                    break;
                case 3:
                    destination->flags = source->flags;
                    CopyNode(destination, source, node);
                    break;
                default: CopyNode(destination, source, node); break;
            }
        }
        node = next;
    }
    return finish(view);
}

short ULMGetMenuEnables(GRID_VIEW* view) {
    if (!view) return 0;
    short enables = 0;
    if (view->flags & kGridEditCommands) {
        GRID_ITEM first;
        // Read as 1 << (code - 1), these bits match edit codes 2, 3 and 5, and 0x8 matches code 4.
        // A selection together with a filled clipboard gives 0x1E.
        if (ULMFindFirstSelected(view, &first)) enables |= 0x16;
        if (view->clipboard && view->clipboard->count > 0) enables |= 0x8;
    }
    // The owner's answer is merged with OR, so it can add commands but can't take any away.
    if (view->flags & kGridOwnerEnables) enables |= Send(view, 2);
    return enables;
}

// ---- focus and keys ----

short ULMEventFocus(short message, WDLISTITEM* pane, const FocusArgs& args) {
    auto* view = pane ? static_cast<GRID_VIEW*>(pane->data) : nullptr;
    if (!view) return 0;
    switch (message) {
        case 5: ULMKeyFocus(pane, args.event); return 0;
        case 6: ULMSetFont(view, platform::FindFontFamily("monaco"), static_cast<short>(args.value)); return 0;
        case 7: ULMEditKey(view, static_cast<short>(args.value)); return 0;
        case 8: return ULMGetMenuEnables(view);
        case 10:
        case 11: ULMShowListFocus(view, message); return 0;
        default: return 0;
    }
}

void ULMKeyFocus(WDLISTITEM* pane, EventRecord* e) {
    auto* view = pane ? static_cast<GRID_VIEW*>(pane->data) : nullptr;
    // Only key-up is turned away, so repeated events from a held arrow key keep moving the
    // selection.
    if (!view || !e || e->what == platform::kEvKeyUp) return;
    switch (static_cast<uint8_t>(e->message & 0xFF)) {
        case platform::kChUp: ULMScrollSelection(view, -1); break;
        case platform::kChDown: ULMScrollSelection(view, 1); break;
        default: break;
    }
}

void ULMShowListFocus(GRID_VIEW* view, short message) {
    if (!Usable(view) || (view->flags & kGridNoFocusRing)) return;
    Rect ring = view->paneRect;
    // Widens the frame to take in the scroll bars: a right edge of 200 becomes 215 here and 216
    // after the outset below.
    if (view->scrollBar || view->vScroll) ring.right = static_cast<short>(ring.right + 15);
    if (view->secondControl) ring.bottom = static_cast<short>(ring.bottom + 15);
    ring.Inset(-1, -1);
    platform::Port& port = view->window->GetPort();
    platform::PortSaver keep;
    platform::SetCurrentPort(&port);
    platform::Region clip = port.Clip();
    // The ring lies partly outside the pane, so the clip is opened to it for the drawing and put
    // back afterwards.
    port.SetClipRect(ring);
    // Black while the list has the focus, a light grey frame once it has lost it.
    port.FrameRectColour(ring, message == 10 ? 0x000000 : 0xBFBFBF);
    port.SetClip(clip);
}

void ULMScrollSelection(GRID_VIEW* view, short direction) {
    if (!view || !view->list) return;
    GRID_ITEM first;
    if (!ULMFindFirstSelected(view, &first) || !first.node) return;
    // Moves from the first selected row even if several are selected. At either end of the list
    // there is no target, and the selection stays as it is.
    LISTNODE* target = direction == 1 ? GetNextNode(first.node) : direction == -1 ? GetPriorNode(first.node) : nullptr;
    if (!target) return;
    short row = 0;
    // Nonzero means the list had to move to show the target, which is then taken as row 1. The
    // redraw has to come before the marks change, because clearing and selecting invert rows where
    // they stand on screen.
    if (FindNodeForDisplay(2, view->list, target, view->displayedRows, &row) != 0) {
        view->topRow = FindElementTopRowIndex(view->list);
        row = 1;
        ULMPDraw(view);
    }
    ClearAllWithHilite(view);
    GRID_ITEM item;
    item.visibleRow = row;
    // Gives the item a column so that the first column's own state proc is used if it has one.
    if (view->columns && view->columnCount > 0) {
        item.column = &view->columns[0];
        item.columnNumber = 1;
    }
    ULMSelectGridItem(view, &item, 1);
}

}  // namespace orv
