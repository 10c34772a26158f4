// Grid lists: drawing the titles, column lines, rows and hilite; scrolling by moving pixels and
// redrawing only the uncovered strip; the scroll bars; the insertion marker.
#include "shell/window/GridList.h"

#include <algorithm>

#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"

namespace orv {

namespace {

constexpr uint32_t kRowsBackground = 0xffe6e6e6;
constexpr uint32_t kTitleBackground = 0xffebebeb;
constexpr uint32_t kMarkerBackground = 0xfff0f0f0;
constexpr short kMarkerIcon = 237;

// One marker node serves the lists together. A list in which the node is not displayed gets row 0
// from DisplayedRowOf and draws nothing.
LISTNODE* gMarkerNode = nullptr;
// While the rows are redrawn after a scroll, drawing is limited to the uncovered strip.
const Rect* gDrawLimit = nullptr;

// Null means there is no window or it has closed. Drawing routines test this before touching a
// port, so a callback that closes the window must be followed by a fresh check.
platform::Port* PortOf(GRID_VIEW* v) {
    return v && v->window && platform::WindowAlive(v->window) ? &v->window->GetPort() : nullptr;
}

Rect Limited(Rect r) { return gDrawLimit ? platform::SectRects(r, *gDrawLimit) : r; }

// Clips set while rows are drawn have to go through here. A direct SetClipRect would let a scroll
// redraw paint beyond the uncovered strip and over pixels that were already moved into place.
void ClipTo(platform::Port& port, const Rect& r) { port.SetClipRect(Limited(r)); }

// A shown column can still have no room: depending on its flag, either the field width or the
// distance between its edges decides.
bool Drawable(const GRID_COLUMN& c) {
    if (!(c.flags & kColShown)) return false;
    return (c.flags & kColWidthFromField) ? c.width > 0 : c.right > c.left;
}

// Pointer subtraction, so the column must belong to this view's own array. The result counts from
// 0, while columnNumber in the items counts from 1.
short IndexOf(GRID_VIEW* v, const GRID_COLUMN* c) { return static_cast<short>(c - v->columns); }

// Baseline of the first displayed row: with rows starting at 50, a line height of 12 and a descent
// of 3 it is 59.
short Baseline(GRID_VIEW* v) { return static_cast<short>(v->rowsRect.top + v->lineHeight - v->descent); }

bool RowSelected(GRID_VIEW* v, GRID_ITEM* item) { return v->rowState && v->rowState(4, item) != 0; }

// One cell of one row: the cell callback, then its text.
void DrawCell(GRID_VIEW* v, platform::Port& port, DRAWGRIDITEM* d, GRID_COLUMN* col) {
    d->columnNumber = static_cast<short>(IndexOf(v, col) + 1);
    d->column = col;
    // The rect is taken first and its left edge then replaced by the text start, 4 px inside the
    // column. The clip ends at the column's right edge or that of the rows, whichever comes first,
    // so long text does not run into the next column.
    ULMGetItemRect(v, d, &d->cell);
    d->clip = v->rowsRect;
    d->clip.right = static_cast<short>(std::min<int>(v->rowsRect.right, col->right - v->hOffset));
    d->cell.left = static_cast<short>(col->left - v->hOffset + 4);
    d->drawFlag = 1;
    d->lineHeight = v->lineHeight;
    // The current item is set just for the span of this cell and cleared at the end, because it
    // lives on the caller's stack.
    SetCurrentDrawItem(d);
    ClipTo(port, d->clip);
    uint8_t scratch = 0;
    const char* text = col->cell ? col->cell(d, col->id, &scratch) : nullptr;
    if (text && *text) {
        port.MoveTo(d->cell.left, d->baseline);
        // The font is chosen anew for each cell with text, since the cell before may have used
        // another one.
        if (col->font) {
            SetDFont(col->font);
            d->fontUsed = col->font;
        } else {
            SetFont(v->textSize, v->fontFamily, 0);
            d->fontUsed = 0;
        }
        port.SetForeColour(0x000000);
        port.DrawString(text);
    }
    SetCurrentDrawItem(nullptr);
}

void ColumnLines(GRID_VIEW* v, platform::Port& port) {
    if (!v->columns || v->columnCount <= 0) return;
    uint32_t rgb = (v->flags & kGridColour) ? ColourCodeToRGB(0) : 0x808080;
    auto line = [&](const GRID_COLUMN& c) {
        int x = c.right - v->hOffset;
        port.Line(x, v->rowsRect.top, x, v->rowsRect.bottom - 1, rgb);
    };
    for (short i = 0; i < v->columnCount; ++i)
        if (v->columns[i].flags & kColShown) line(v->columns[i]);
    // The line after the last column is drawn whether or not that column is shown.
    line(v->columns[v->columnCount - 1]);
}

void DrawTitles(GRID_VIEW* v, platform::Port& port) {
    if (!(v->flags & kGridTitles)) return;
    const Rect& pane = v->paneRect;
    Rect band = pane;
    // One pixel more than the title height, which leaves room for the closing line at the bottom.
    band.bottom = static_cast<short>(pane.top + v->titleHeight + 1);
    band.right = v->rowsRect.right;
    ClipTo(port, band);
    uint32_t line = ColourCodeToRGB(1);
    if (v->flags & kGridOldTitles) {
        Rect top = band;
        top.bottom = static_cast<short>(std::min<int>(band.bottom, band.top + 16));
        EraseCRect(&top, 1, 1);
        port.Line(band.left, band.top + 1, band.right - 1, band.top + 1, ColourCodeToRGB(8));
        port.Line(band.left, band.top + 2, band.right - 1, band.top + 2, ColourCodeToRGB(9));
        Rect rest = band;
        rest.top = top.bottom;
        EraseCRect(&rest, 1, 25);
        Rect clip = pane;
        clip.bottom = static_cast<short>(pane.top + v->titleHeight);
        clip.Inset(1, 0);
        SetDFont(31);
        for (short i = 0; v->columns && i < v->columnCount; ++i) {
            const GRID_COLUMN& c = v->columns[i];
            if (!(c.flags & kColShown)) continue;
            Rect cc = clip;
            cc.right = static_cast<short>(std::min<int>(v->rowsRect.right, c.right - v->hOffset + 1));
            // The clip reaches one pixel past the column's edge to let its line through. A right
            // edge of 120 scrolled by 20 puts the line at 100, so the clip must end at 101.
            ClipTo(port, cc);
            port.SetForeColour(ColourCodeToRGB(0));
            port.MoveTo(c.left - v->hOffset + 4, clip.top + 12);
            if (c.title) port.DrawString(c.title);
            int x = c.right - v->hOffset;
            port.Line(x, clip.bottom, x, clip.top + 3, line);
            port.Line(c.left - v->hOffset + 4, clip.top + 16, c.right - v->hOffset - 3, clip.top + 16,
                      ColourCodeToRGB(31));
        }
        return;
    }
    if (!(v->flags & kGridCompactTitles)) {
        EraseCRect(&band, 1, kTitleBackground);
        if (v->messages) {
            GRID_MESSAGE m;
            // The owner gets the band itself, not a copy, so changes it makes to the rect carry
            // into the lines drawn below. The clip is set again afterwards because the callback
            // may have altered it, and likewise after the buttons.
            m.rect = &band;
            m.view = v;
            v->messages(1, m);
            ClipTo(port, band);
        }
        WDRedrawListButtons(v->window);
        ClipTo(port, band);
        port.Line(band.left, band.bottom - 12, band.right - 1, band.bottom - 12, line);
    }
    port.Line(band.left, band.bottom - 1, band.right - 1, band.bottom - 1, line);
    Rect strip = pane;
    strip.bottom = static_cast<short>(pane.top + v->titleHeight);
    // The column titles take the lowest 10 px of the title height. With the pane at 40 and a title
    // height of 30 they lie from 60 to 70, between the line drawn at 59 and the one at 70.
    strip.top = static_cast<short>(strip.bottom - 10);
    strip.Inset(1, 0);
    ClipTo(port, strip);
    EraseCRect(&strip, 1, 25);
    SetDFont(31);
    for (short i = 0; v->columns && i < v->columnCount; ++i) {
        const GRID_COLUMN& c = v->columns[i];
        if (!(c.flags & kColShown)) continue;
        Rect cc = strip;
        cc.right = static_cast<short>(std::min<int>(v->rowsRect.right, c.right - v->hOffset + 1));
        ClipTo(port, cc);
        port.SetForeColour(line);
        port.MoveTo(c.left - v->hOffset + 4, strip.bottom - 2);
        if (c.title) port.DrawString(c.title);
        int x = c.right - v->hOffset;
        port.Line(x, strip.bottom, x, strip.bottom - 12, line);
    }
}

// The rows area, or the part of it that meets gDrawLimit.
void DrawRows(GRID_VIEW* v, platform::Port& port) {
    ClipTo(port, v->paneRect);
    if (!(v->flags & kGridNoRowsErase)) {
        Rect r = Limited(v->rowsRect);
        EraseCRect(&r, 1, kRowsBackground);
    }
    port.SetTextMode(platform::kTextOr);
    ColumnLines(v, port);
    // Has to come before the row count below, which depends on displayedRows being current.
    ULMSetNumberOfDisplayedRows(v);
    LINKEDLIST* list = v->list;
    if ((v->flags & kGridFromList) && list && list->count > 0 && v->columns) {
        // Stops at the end of the list: with 40 rows, the top at 36 and room for 10, five rows are
        // drawn.
        int n = std::min<int>(v->displayedRows, v->rowCount - v->topRow + 1);
        SetFont(v->textSize, v->fontFamily, 0);
        DRAWGRIDITEM d;
        d.baseline = Baseline(v);
        LISTNODE* node = GetListTopNode(list);
        for (int k = 1; k <= n && node; ++k, node = GetNextNode(node)) {
            d.visibleRow = static_cast<short>(k);
            d.listRow = static_cast<short>(v->topRow + k - 1);
            d.element = node->element();
            d.node = node;
            d.clip = v->rowsRect;
            d.background = kRowsBackground;
            d.columnNumber = 0;
            Rect rowRect;
            ULMGetItemRect(v, &d, &rowRect);
            // Variable-height rows put their text on their own bottom; a row of no height shows nothing.
            if (v->flags & kGridVariableRows) d.baseline = static_cast<short>(rowRect.bottom - v->descent);
            // During a scroll, rows outside the strip are not drawn, but the loop still walks past
            // them to keep the node and baseline in step.
            bool meets = !rowRect.Empty() && (!gDrawLimit || !platform::SectRects(rowRect, *gDrawLimit).Empty());
            if (meets) {
                for (short c = 0; c < v->columnCount; ++c)
                    if (Drawable(v->columns[c])) DrawCell(v, port, &d, &v->columns[c]);
                port.SetPenPattern(platform::PenPattern::kBlack);
                // DrawCell left the number of the last column drawn. Setting it to 0 makes the
                // state query concern the row as a whole.
                d.columnNumber = 0;
                if (!(v->flags & kGridRedrawSelected) && RowSelected(v, &d)) {
                    // ULMHiliteItem cuts its rect to the port's clip, and DrawCell left that
                    // ending at one column's edge. Without widening it again the hilite could stop
                    // short.
                    ClipTo(port, v->rowsRect);
                    ULMHiliteItem(v, &d, 1);
                }
            }
            if (!(v->flags & kGridVariableRows)) d.baseline = static_cast<short>(d.baseline + v->lineHeight);
        }
    }
    // The marker is drawn last because erasing and drawing the rows would cover it.
    if (v->flags & kGridMarker) ULMMarker(v, 6, nullptr);
    ClipTo(port, v->paneRect);
}

void DrawMarkerAt(GRID_VIEW* v, short row, bool show) {
    platform::Port* port = PortOf(v);
    // Row 0 is how DisplayedRowOf reports a marker that is not in view, so such calls end here.
    if (!port || row < 1 || !v->columns || v->columnCount <= 0) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(port);
    platform::Region clip = port->Clip();
    uint32_t fore = port->ForeColour(), back = port->BackColour();
    port->SetBackColour(ColourCodeToRGB(kMarkerBackground));
    port->SetForeColour(ColourCodeToRGB(1));
    GRID_ITEM item;
    item.visibleRow = row;
    Rect area;
    ULMGetItemRect(v, &item, &area);
    area.right = static_cast<short>(v->columns[0].right - 1);
    ClipTo(*port, v->rowsRect);
    if (show) {
        Rect at{static_cast<short>(area.top + 5), static_cast<short>(area.left + 5), area.bottom, area.right};
        CUSTOM_VIEW_ICON_ARGS a;
        a.r = &at;
        a.flags = 1;
        a.mask = 1;
        a.iconWhenSet = a.iconWhenClear = kMarkerIcon;
        CustomViewIcon(0, a);
    } else {
        // Hiding paints plain colour over the place instead of inverting it, so it does not matter
        // whether a marker was there.
        Rect e = area;
        e.Inset(0, 1);
        EraseCRect(&e, 1, kMarkerBackground);
    }
    port->SetClip(clip);
    port->SetForeColour(fore);
    port->SetBackColour(back);
}

// Turns a node into its displayed row. A null node, a missing list or a failed search gives 0,
// which callers take as nothing to draw.
short DisplayedRowOf(GRID_VIEW* v, LISTNODE* node) {
    short row = 0;
    if (!node || !v->list) return 0;
    if (FindNodeForDisplay(1, v->list, node, v->displayedRows, &row) != 0) return 0;
    return row;
}

void ScrollVertically(GRID_VIEW* v, short part, int32_t controlValue) {
    short delta;
    switch (part) {
        case platform::kPartUpArrow: delta = -1; break;
        case platform::kPartDownArrow: delta = 1; break;
        case platform::kPartPageUp: delta = static_cast<short>(-v->displayedRows); break;
        case platform::kPartPageDown: delta = v->displayedRows; break;
        // The bar's value and topRow use the same scale, as set by ULMSetControllers, so the
        // difference is the number of rows to move: a thumb at 20 with the top at 12 scrolls by 8.
        case platform::kPartThumb: delta = static_cast<short>(controlValue - v->topRow); break;
        default: delta = 0; break;
    }
    if (delta) ULMDoScroll(v, 0, delta);
}

}  // namespace

// ---- full redraw ----

void ULMPDraw(GRID_VIEW* view) {
    if (!view || !view->window || !WDIsWindowVisible(view->window)) return;
    platform::Port* port = PortOf(view);
    if (!port) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(port);
    uint32_t fore = port->ForeColour(), back = port->BackColour();
    // The owner may have added or removed rows since the last drawing, so the count and top row
    // are read back from the list first. If fewer rows remain than fit while the top is still
    // further down, the list is scrolled back by its top index to fill the pane.
    if ((view->flags & kGridFromList) && view->list) {
        view->rowCount = GetLinkedListElementCount(view->list);
        view->topRow = FindElementTopRowIndex(view->list);
        if (view->rowCount < view->displayedRows && view->topRow > 1)
            view->topRow = static_cast<short>(
                ScrollLinkedList(false, view->list, view->topRow, view->displayedRows, -view->topRow));
    }
    // The scroll bars follow the list because drawing the rows brings displayedRows up to date,
    // and the bars' range is computed from it.
    ULMDrawList(view);
    ULMSetControllers(view);
    if (view->flags & kGridGrowBox) ULMGIDraw(&view->growRect);
    port->SetForeColour(fore);
    port->SetBackColour(back);
}

// Draws titles and rows from the counts as they stand. After a change to the list itself ULMPDraw
// is the one to call, since it refreshes them and the scroll bars too.
void ULMDrawList(GRID_VIEW* view) {
    platform::Port* port = PortOf(view);
    if (!port) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(port);
    platform::Region clip = port->Clip();
    ClipTo(*port, view->paneRect);
    DrawTitles(view, *port);
    DrawRows(view, *port);
    port->SetClip(clip);
}

void ULMDrawGridList(GRID_VIEW* view) {
    platform::Port* port = PortOf(view);
    if (!port) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(port);
    DrawRows(view, *port);
}

// Mode 0 redraws the whole column, mode 1 one cell, with row counted from the top of the pane, and
// mode 2 a row counted from the start of the list. With topRow 11, row 3 in mode 1 and row 13 in
// mode 2 are the same row. Mode 2 draws the row's drawable columns; the column passed in just
// decides whether to draw.
void ULMDrawInColumn(short mode, GRID_VIEW* view, GRID_COLUMN* column, short row) {
    platform::Port* port = PortOf(view);
    if (!port || !column || !view->columns) return;
    if (column->left - view->hOffset >= view->rowsRect.right || !Drawable(*column)) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(port);
    platform::Region clip = port->Clip();
    Rect area = view->rowsRect;
    // Starting one pixel in and ending before the right edge keeps the erase off the column lines,
    // including that of a neighbour ending where this column starts.
    area.left = static_cast<short>(column->left - view->hOffset + 1);
    area.right = static_cast<short>(std::min<int>(view->rowsRect.right, column->right - view->hOffset));
    area.bottom = static_cast<short>(area.bottom - 1);
    SetFont(view->textSize, view->fontFamily, 0);
    DRAWGRIDITEM d;
    d.baseline = Baseline(view);
    int n = std::min<int>(view->displayedRows, view->rowCount - view->topRow + 1);
    LISTNODE* node = view->list && view->list->head ? GetListTopNode(view->list) : nullptr;
    // The row comes from d, not from the argument, so d.visibleRow must be set before the call.
    auto cellOf = [&](short k) {
        Rect r;
        d.columnNumber = static_cast<short>(IndexOf(view, column) + 1);
        d.column = column;
        ULMGetItemRect(view, &d, &r);
        (void)k;
        return r;
    };
    if (mode == 0) {
        ClipTo(*port, area);
        EraseCRect(&area, 1, kRowsBackground);
    }
    for (short k = 1; k <= n && node; ++k, node = GetNextNode(node)) {
        d.visibleRow = k;
        d.listRow = static_cast<short>(view->topRow + k - 1);
        d.element = node->element();
        d.node = node;
        bool wanted = mode == 0 || (mode == 1 && k == row) || (mode == 2 && d.listRow == row);
        if (wanted) {
            // Mode 0 has already erased the column in one go; a single cell is erased here unless
            // its column asks to be left alone.
            if (mode == 1 && !(column->flags & kColNoCellErase)) {
                Rect cell = platform::SectRects(cellOf(k), area);
                ClipTo(*port, area);
                EraseCRect(&cell, 1, kRowsBackground);
            }
            if (mode == 2) {
                for (short c = 0; c < view->columnCount; ++c)
                    if (Drawable(view->columns[c])) DrawCell(view, *port, &d, &view->columns[c]);
            } else {
                DrawCell(view, *port, &d, column);
                d.columnNumber = 0;
                if (!(view->flags & kGridRedrawSelected) && RowSelected(view, &d)) {
                    ClipTo(*port, view->rowsRect);
                    GRID_ITEM h = d;
                    ULMHiliteItem(view, &h, 1);
                }
            }
        }
        if (!(view->flags & kGridVariableRows)) d.baseline = static_cast<short>(d.baseline + view->lineHeight);
    }
    port->SetClip(clip);
}

void ULMDrawInRow(short mode, GRID_VIEW* view, short listRow) {
    if (mode != 2 || !view || !view->columns) return;
    for (short c = 0; c < view->columnCount; ++c) {
        if (!Drawable(view->columns[c])) continue;
        ULMDrawInColumn(2, view, &view->columns[c], listRow);
    }
}

// ---- rects and hilite ----

short ULMGetItemRect(GRID_VIEW* view, GRID_ITEM* item, Rect* r) {
    if (!view || !item || !r) return 0;
    const Rect& rows = view->rowsRect;
    GRID_COLUMN* col = item->column;
    // A valid column number wins over the column pointer, which counts just when the number is
    // nonzero and out of range. Number 0 means the row across the full list. Numbers start at 1.
    if (item->columnNumber > 0 && view->columns && item->columnNumber <= view->columnCount)
        col = &view->columns[item->columnNumber - 1];
    if (item->columnNumber != 0 && col) {
        r->left = static_cast<short>(col->left - view->hOffset);
        r->right = static_cast<short>(col->right - view->hOffset);
    } else {
        r->left = static_cast<short>(rows.left + 1);
        r->right = rows.right;
    }
    // The right edge is held inside the rows but the left is not, so a column scrolled partly off
    // to the left keeps a left edge outside them.
    r->right = std::min(r->right, rows.right);
    int top, height;
    if (!(view->flags & kGridVariableRows)) {
        // With rows starting at 50 and a line height of 12, displayed row 3 runs from 74 to 86.
        top = rows.top + (item->visibleRow - 1) * view->lineHeight;
        height = view->lineHeight;
    } else {
        // Variable heights have to be added up from the top node, so the cost grows with the row
        // number. The sum is held at 32000 because the edges are stored as short.
        long sum = 0;
        LISTNODE* node = view->list && view->list->head ? GetListTopNode(view->list) : nullptr;
        for (short k = 1; node && k < item->visibleRow; ++k, node = GetNextNode(node)) sum += ULMRowHeight(view, node);
        top = static_cast<int>(std::min<long>(rows.top + sum, 32000));
        height = ULMRowHeight(view, node);
    }
    r->top = static_cast<short>(top);
    // A last row that does not fit is cut at the bottom of the rows area.
    r->bottom = static_cast<short>(std::min<int>(rows.bottom, top + height));
    return r->right;
}

void ULMHiliteItem(GRID_VIEW* view, GRID_ITEM* item, short mode) {
    if (!view || !item) return;
    // These lists show selection through their cell callbacks, so the row is drawn again instead
    // of inverted. That relies on item->listRow, not on visibleRow.
    if (view->flags & kGridRedrawSelected) {
        ULMDrawInRow(2, view, item->listRow);
        return;
    }
    Rect r;
    if (mode == 1 || mode == 2) {
        // Works on a copy so that the caller's item keeps its column; the hilite covers the list's
        // hilite column if there is one, or else the row. The drag modes below do write column 0
        // into the caller's item.
        GRID_ITEM copy = *item;
        if (view->hiliteColumn) {
            copy.columnNumber = static_cast<short>(IndexOf(view, view->hiliteColumn) + 1);
            copy.column = view->hiliteColumn;
        } else {
            copy.columnNumber = 0;
        }
        ULMGetItemRect(view, &copy, &r);
        if (view->flags & kGridOwnerHilite) {
            GRID_MESSAGE m;
            m.value = mode;
            m.rect = &r;
            m.item = item;
            m.view = view;
            if (view->messages) view->messages(14, m);
            // With the owner doing the hilite nothing is inverted here, even if there is no
            // message callback.
            return;
        }
    } else if (mode == 11 || mode == 12) {
        item->columnNumber = 0;
        ULMGetItemRect(view, item, &r);
        // A row 16 px high gets a band of 5 px at its top for mode 11 or at its bottom for mode
        // 12.
        int third = r.Height() / 3;
        if (mode == 11) r.bottom = static_cast<short>(r.top + third);
        else r.top = static_cast<short>(r.bottom - third);
    } else {
        return;
    }
    platform::Port* port = PortOf(view);
    if (!port) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(port);
    // Keeping to the strip matters for a selected row that lies partly outside it: that part was
    // moved already inverted, and inverting it again would undo the hilite.
    r = Limited(platform::SectRects(r, port->Clip().Bounds()));
    if (r.Empty()) return;
    InvertCRect(&r, (view->flags & kGridColour) ? 1 : 0, 6, kRowsBackground);
}

// ---- scrolling ----

short ULMDoScroll(GRID_VIEW* view, short smooth, short delta) {
    if (!view) return 0;
    short oldTop = view->topRow;
    // Taken before the list scrolls, since the top node changes with it. Variable heights need the
    // old top to measure how far the rows moved.
    LISTNODE* oldNode = view->list && view->list->head ? GetListTopNode(view->list) : nullptr;
    if ((view->flags & kGridFromList) && view->list) {
        view->topRow = static_cast<short>(
            ScrollLinkedList(false, view->list, view->topRow, view->displayedRows, delta));
    } else {
        // The last possible top row leaves a full pane: 40 rows with 10 displayed gives 31. The
        // lower limit of 1 covers lists shorter than the pane.
        int most = std::max(1, view->rowCount - view->displayedRows + 1);
        view->topRow = static_cast<short>(std::clamp<int>(view->topRow + delta, 1, most));
    }
    if (view->topRow == oldTop) return 0;
    long distance = 0;
    if (!(view->flags & kGridVariableRows)) {
        // Negative moves the pixels up. Going from top row 5 to 8 at 12 px a line gives -36.
        distance = static_cast<long>(view->lineHeight) * (oldTop - view->topRow);
    } else {
        int rows = std::abs(view->topRow - oldTop);
        // Measures the rows that were passed: from the old top when going down, from the new top
        // when going up. Rows without height are walked over without being counted.
        LISTNODE* node = view->topRow > oldTop ? oldNode : GetListTopNode(view->list);
        for (int counted = 0; node && counted < rows; node = GetNextNode(node)) {
            short h = ULMRowHeight(view, node);
            if (h <= 0) continue;
            distance += h;
            ++counted;
        }
        if (view->topRow > oldTop) distance = -distance;
    }
    platform::Port* port = PortOf(view);
    // A hidden list still has its top row changed, and the result says so; the drawing waits for
    // the next redraw.
    if (!port || !WDIsWindowVisible(view->window)) return 1;
    platform::PortSaver keep;
    platform::SetCurrentPort(port);
    Rect area = view->rowsRect;
    // Limits the moved area to whole rows. In 100 px with 8 rows of 12 px, 96 px move and the rest
    // below stays still.
    if (!(view->flags & kGridVariableRows))
        area.bottom = static_cast<short>(std::min<int>(view->rowsRect.bottom,
                                                      view->rowsRect.top + view->lineHeight * view->displayedRows));
    // Starts as the whole area, which stays the redraw region when the scroll is as large as the
    // area and no pixels can be reused.
    Rect strip = area;
    if (std::abs(distance) < area.Height()) {
        if (smooth) {
            // Steps of 3 px; each step leaves the uncovered side out of the next one.
            Rect moving = area;
            long left = distance;
            while (left != 0) {
                int step = static_cast<int>(std::clamp(left, -3L, 3L));
                port->ScrollRect(moving, 0, step);
                if (step < 0) moving.bottom = static_cast<short>(moving.bottom + step);
                else moving.top = static_cast<short>(moving.top + step);
                left -= step;
                view->window->Present();
            }
        } else {
            port->ScrollRect(area, 0, static_cast<int>(distance));
        }
        // For an area from 50 to 146, a distance of -36 uncovers 110 to 146 and one of 36 uncovers
        // 50 to 86.
        if (distance < 0) strip.top = static_cast<short>(area.bottom + distance);
        else strip.bottom = static_cast<short>(area.top + distance);
    }
    strip = platform::SectRects(strip, port->Bounds());
    if (!strip.Empty()) {
        // The limit points at a local rect, so it must be cleared again before this function ends.
        gDrawLimit = &strip;
        DrawRows(view, *port);
        gDrawLimit = nullptr;
    }
    // DrawRows leaves the clip cut down to the strip. The clip from before the call is not put
    // back, so a caller with its own must set it again.
    port->ResetClip();
    ULMSetControllers(view);
    view->window->Present();
    return 1;
}

void ULMSetControllers(GRID_VIEW* view) {
    if (!view || (!view->scrollBar && !view->vScroll)) return;
    platform::Port* port = PortOf(view);
    platform::Region clip;
    if (port) {
        clip = port->Clip();
        port->SetClipRect(view->frame);
    }
    short value = 0, minimum = 0, maximum = 0;
    // A list that fits and stands at its top gets 0 for value and range. Otherwise the value is
    // the top row itself, so 40 rows with 10 displayed give a range of 1 to 31.
    if (view->displayedRows < view->rowCount || view->topRow > 1) {
        value = view->topRow;
        minimum = 1;
        maximum = static_cast<short>(std::max(1, view->rowCount - view->displayedRows + 1));
    }
    if (view->vScroll) ULMUCSetControllers(view->vScroll, value, minimum, maximum, view->displayedRows);
    else UCSetControllers(view->scrollBar, value, minimum, maximum);
    if (view->hScroll && view->columns && view->columnCount > 0) {
        int span = view->columns[view->columnCount - 1].right - view->columns[0].left;
        // Columns spanning 500 px in a view of 300 can shift by 200. The bar runs from 1 to 201,
        // one above the offset, and ULMUCHorizControlScroll takes that 1 off again. If the columns
        // fit, the offset returns to 0.
        view->hMaximum = static_cast<short>(std::max(0, span - view->rowsRect.Width()));
        if (view->hMaximum < 1) {
            view->hOffset = 0;
            ULMUCSetControllers(view->hScroll, 1, 0, 0, 0);
        } else {
            ULMUCSetControllers(view->hScroll, view->hOffset + 1, 1, view->hMaximum + 1, view->rowsRect.Width());
        }
    }
    if (port) port->SetClip(clip);
}

void ULMUCControlScroll(ControlHandle control, short part) {
    auto* view = control ? reinterpret_cast<GRID_VIEW*>(control->reference) : nullptr;
    // The control's reference is the view here, and the comparison makes sure that this is the
    // view's own vertical bar. ULMControlScroll differs: there the reference is a pane whose data
    // is the view.
    if (!view || view->vScroll != control) return;
    ScrollVertically(view, part, control->value);
}

void ULMUCHorizControlScroll(ControlHandle control, short part) {
    auto* view = control ? reinterpret_cast<GRID_VIEW*>(control->reference) : nullptr;
    if (!view || view->hScroll != control) return;
    short change;
    switch (part) {
        case platform::kPartUpArrow: change = -1; break;
        case platform::kPartDownArrow: change = 1; break;
        case platform::kPartPageUp: change = -10; break;
        case platform::kPartPageDown: change = 10; break;
        // With the thumb at 51 and an offset of 20, the change is 51 - 1 - 20 = 30 px.
        case platform::kPartThumb: change = static_cast<short>(control->value - 1 - view->hOffset); break;
        default: change = 0; break;
    }
    if (view->hOffset < 0 || view->hOffset > view->hMaximum) return;
    short before = view->hOffset;
    view->hOffset = static_cast<short>(std::clamp<int>(view->hOffset + change, 0, view->hMaximum));
    // A sideways move shifts the titles as well as the rows, so the whole list is drawn again, but
    // not when the offset was already at its limit.
    if (view->hOffset != before) ULMPDraw(view);
}

void ULMControlScroll(ControlHandle control, short part) {
    if (!control) return;
    auto* pane = reinterpret_cast<WDLISTITEM*>(control->reference);
    // The pane type has to be checked before the cast, because data is an untyped pointer.
    if (!pane || pane->type != 2 || !pane->data) return;
    auto* view = static_cast<GRID_VIEW*>(pane->data);
    ScrollVertically(view, part, control->value);
}

// ---- insertion marker ----

LISTNODE* ULMMarkerNode() { return gMarkerNode; }

// Operation 1 moves the marker on screen, 2 records the node without drawing, and 6 draws the
// current marker again after the rows were repainted.
void ULMMarker(GRID_VIEW* view, short op, LISTNODE* node) {
    if (!view) return;
    switch (op) {
        case 1: {
            // Both rows are found before the node is replaced. A null node gives row 0, so the old
            // marker is removed and none drawn; two nodes giving the same row cause no drawing,
            // but the new node is still stored.
            short oldRow = DisplayedRowOf(view, gMarkerNode);
            short newRow = DisplayedRowOf(view, node);
            if (oldRow != newRow) {
                if (oldRow >= 1) DrawMarkerAt(view, oldRow, false);
                if (node && newRow >= 1) DrawMarkerAt(view, newRow, true);
            }
            gMarkerNode = node;
            break;
        }
        case 2: gMarkerNode = node; break;
        case 6:
            if (gMarkerNode) DrawMarkerAt(view, DisplayedRowOf(view, gMarkerNode), true);
            break;
        default: break;
    }
}

}  // namespace orv
