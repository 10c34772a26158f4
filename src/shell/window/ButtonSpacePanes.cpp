// Button space panes and button grids.
#include "shell/window/ButtonSpacePanes.h"

#include <string>

#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

// The pane's data pointer is taken as the head of its element chain; a null pane gives null, which
// the callers test for.
CSPACE_DEF* First(WDLISTITEM* pane) { return pane ? static_cast<CSPACE_DEF*>(pane->data) : nullptr; }

platform::Port* P() { return platform::CurrentPort(); }

// Grid callbacks are reached only through here. A grid without a callback answers 0, the same as a
// callback that says "not selected" or "no".
short Send(BUTTONGRID* g, short message, short row, short column, const BGMessage& m = {}) {
    return g && g->callback ? g->callback(message, g->id, row, column, m) : 0;
}

// The one cell shown as a drop target, program-wide; (-1, -1) when none.
short gDropRow = -1, gDropColumn = -1;

// These adapters give the typed functions the one signature the table needs. The casts hold
// because head is the first member of each element struct, so kind must match the struct that was
// really allocated.
void DrawGridElement(DialogPtr d, short item, CSPACE_DEF* e) { DrawButtonGrid(d, item, reinterpret_cast<BUTTONGRID*>(e)); }
void DrawTextElement(DialogPtr d, short item, CSPACE_DEF* e) { DrawSpaceText(d, item, reinterpret_cast<SPACETEXT*>(e)); }
void DrawBoxElement(DialogPtr d, short item, CSPACE_DEF* e) { DrawSpaceBox(d, item, reinterpret_cast<SPACEBOX*>(e)); }
short ClickGridElement(CSPACE_DEF* e, EventRecord* ev) { return DoButtonPress(reinterpret_cast<BUTTONGRID*>(e), ev); }
short DragGridElement(CSPACE_DEF* e, EventRecord* ev, DRAGRECORD* drag) {
    return USButtonReceiveDrag(reinterpret_cast<BUTTONGRID*>(e), ev, drag);
}

// An unknown kind gives null, so callers skip that element instead of indexing past the table.
const USLookupRow* Row(const CSPACE_DEF* e) {
    if (!e || e->kind < 0 || e->kind >= static_cast<short>(USLookup.size())) return nullptr;
    return &USLookup[e->kind];
}

bool InGrid(const BUTTONGRID* g, short row, short column) {
    return g && row >= 1 && column >= 1 && row <= g->rows && column <= g->columns;
}

// Waits up to the double-press interval after `since` for a further mouse-down.
bool SecondPress(uint32_t since) {
    platform::TbEvent e;
    // The wait is counted from the press itself, not from this call: a press at tick 100 is given
    // up at tick 111, and if handling starts later than that the loop never runs and the press
    // counts as single.
    while (platform::Ticks() - since < kBGDoublePressTicks) {
        if (platform::TakePendingEvent(1u << platform::kEvMouseDown, e)) return true;
        platform::MouseButtonIsDown();  // lets time (and scripted input) move on
    }
    return false;
}

}  // namespace

// Indexed by CSPACE_DEF::kind, so the rows must stay in the order root, grid, text, box. Only
// grids take drags.
const std::array<USLookupRow, 4> USLookup = {{
    {DrawSpaceRoot, NullClick, nullptr},
    {DrawGridElement, ClickGridElement, DragGridElement},
    {DrawTextElement, NullClick, nullptr},
    {DrawBoxElement, NullClick, nullptr},
}};

void DrawSpaceRoot(DialogPtr, short, CSPACE_DEF*) {}
short NullClick(CSPACE_DEF*, EventRecord*) { return 0; }

short USInitMethods(MPANE_METHODS* m) {
    m->Draw = USDraw;
    m->MouseClick = USMouseClick;
    m->Open = USOpen;
    m->ReceiveDrag = USReceiveDrag;
    return 0;
}

void USOpen(WDLISTITEM*, DialogPtr) {}

void USDraw(WDLISTITEM* pane, DialogPtr dialog) {
    CSPACE_DEF* first = First(pane);
    if (!first || !dialog) return;
    platform::PortSaver keep;
    // Elements draw into the current port, so the dialog's port has to be in place before the
    // walk.
    platform::SetCurrentPort(&dialog->GetPort());
    short kind = 0;
    void* handle = nullptr;
    Rect r = first->rect;
    WDGetDialogItem(dialog, pane->item, &kind, &handle, &r);
    first->rect = r;
    // A chain longer than any real space is taken as a loop and cut there.
    int guard = 0;
    for (CSPACE_DEF* e = first; e && guard < 4096; e = e->next, ++guard) {
        // Drawing an element can move the pen, and grids, texts and pane-relative boxes take their
        // origin from it, so it goes back to the pane's corner before each one.
        P()->MoveTo(r.left, r.top);
        if (const USLookupRow* row = Row(e)) row->Draw(dialog, pane->item, e);
    }
}

// Clicks are tested against the rect stored in each element, which for a grid is the one its last
// drawing left there. The walk goes on after a hit, so overlapping elements each get the click.
short USMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    CSPACE_DEF* first = First(pane);
    if (!first || !dialog || !e) return 0;
    int guard = 0;
    for (CSPACE_DEF* el = first; el && guard < 4096; el = el->next, ++guard) {
        if (el->kind == kSpaceRoot || !el->rect.Contains(e->where)) continue;
        if (const USLookupRow* row = Row(el)) row->Click(el, e);
        // A grid callback may close the dialog, so the walk must stop before it touches the next
        // element.
        if (!platform::WindowAlive(dialog)) return 0;
    }
    return 0;
}

// Only the first element of the chain is offered the drag; a pane whose chain starts with a root,
// text or box answers 0.
short USReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag) {
    CSPACE_DEF* first = First(pane);
    const USLookupRow* row = Row(first);
    return row && row->Drag ? row->Drag(first, e, drag) : 0;
}

// Rows and columns count from 1, and the gap follows the cell without belonging to it. With the
// grid at left 100, cells 20 wide and a gap of 4, column 3 runs from 148 to 168.
void GetButtonRect(BUTTONGRID* g, Rect* r, short row, short column) {
    if (!g || !r) return;
    const int left = g->head.rect.left + (g->cellWidth + g->horizontalGap) * (column - 1);
    const int top = g->head.rect.top + (g->cellHeight + g->verticalGap) * (row - 1);
    *r = platform::MakeRect(left, top, left + g->cellWidth, top + g->cellHeight);
}

// Inverse of GetButtonRect, except that a gap counts with the cell before it: with left 100, width
// 20 and gap 4, both h 118 and h 122 give column 1, and h 147 gives column 2. A zero pitch gives
// 0. The result is not limited to the grid's size, so it must pass InGrid before use.
void FindButton(BUTTONGRID* g, Point where, short* row, short* column) {
    if (!g) return;
    const int pitchH = g->cellWidth + g->horizontalGap, pitchV = g->cellHeight + g->verticalGap;
    if (column) *column = pitchH > 0 ? static_cast<short>((where.h - g->head.rect.left) / pitchH + 1) : 0;
    if (row) *row = pitchV > 0 ? static_cast<short>((where.v - g->head.rect.top) / pitchV + 1) : 0;
}

void DrawButtonGrid(DialogPtr, short, BUTTONGRID* g) {
    platform::Port* p = P();
    if (!g || !p) return;
    SetDFont(16);
    p->SetTextMode(platform::kTextOr);
    short ascent = 0, descent = 0, leading = 0;
    platform::FontLineMetrics(p->TextFamily(), p->TextSize(), p->TextStyle(), &ascent, &descent, &leading);
    g->buttonTemplate.lineHeight = static_cast<short>(ascent + descent);
    // Set on every drawing, so DrawButton hands the matching flag to the template whatever flags
    // the grid was made with.
    g->flags |= kBGCharColour;
    // The pen stands at the pane's corner here. The grid's place is worked out from it anew on
    // each drawing, and presses, drags and single-cell redraws all depend on the rect stored now.
    const Point pen = p->Pen();
    g->head.rect.top = static_cast<short>(pen.v + g->verticalOffset);
    g->head.rect.left = static_cast<short>(pen.h + g->horizontalOffset);
    Rect last;
    // Needs top and left already set. The last cell's far corner closes the grid, so no gap is
    // counted after the last row or column.
    GetButtonRect(g, &last, g->rows, g->columns);
    g->head.rect.bottom = last.bottom;
    g->head.rect.right = last.right;
    if (!g->callback) return;
    // Raised only while the whole grid is drawn; cells redrawn singly after a press, key or drag
    // see 0.
    g->buttonTemplate.paneDrawing = 1;
    for (short row = 1; row <= g->rows; ++row)
        for (short column = 1; column <= g->columns; ++column)
            DrawButton(g, row, column, Send(g, 1, row, column) ? 1 : 0);
    g->buttonTemplate.paneDrawing = 0;
}

// Draws one cell by lending it the shared template: the cell's rectangle, and for a default cell
// its label, are put into the template just before it is drawn. Nothing of the cell's look is kept
// between calls, so the caller passes the selected state.
void DrawButton(BUTTONGRID* g, short row, short column, short selected) {
    platform::Port* p = P();
    if (!g || !p || !g->callback) return;
    Rect cell;
    GetButtonRect(g, &cell, row, column);
    auto clip = CreateClipToRectRgn(cell);
    if (!clip) return;
    BUTTON_DEF& t = g->buttonTemplate;
    // A template of style 0 draws nothing, but the clip made above is still disposed of at the
    // end.
    if (t.style != 0) {
        t.rect = cell;
        t.homeRect = Rect{};
        if (g->flags & kBGCharColour) t.flags |= kUBCharColour;
        else t.flags &= ~kUBCharColour;
        BGMessage m;
        m.rect = &cell;
        // Custom drawing wins over the template label when both flags are set; with neither, the
        // callback supplies a short text for the template to show.
        if (g->flags & kBGCustomDraw) {
            Send(g, 2, row, column, m);
        } else if (g->flags & kBGTemplateLabel) {
            UBXDrawSelect(&t, selected);
            p->SetTextMode(platform::kTextOr);
            const bool colour = (g->flags & kBGCharColour) && (t.flags & kUBTextColour);
            const uint32_t fore = p->ForeColour();
            if (colour) p->SetForeColour(ColourCodeToRGB(t.textColour));
            Send(g, 8, row, column, m);
            if (colour) p->SetForeColour(fore);
        } else {
            std::array<char, 4> label{};
            m.label = label.data();
            Send(g, 0, row, column, m);
            // The callback has four bytes and the last is forced to zero, so at most three
            // characters show: "Play" becomes "Pla".
            label.back() = 0;
            const char* saved = t.text;
            t.text = label.data();
            UBXDrawSelect(&t, selected);
            // The label lives only in this block, so the template must not keep pointing at it.
            t.text = saved;
        }
    }
    DisposeClipToRectRgn(std::move(clip));
}

// Sends the message for one cell and redraws it. Double presses and key messages end there; a
// plain press (3) goes on to follow the mouse until release or drag-out.
short ButtonPressAction(short message, BUTTONGRID* g, short row, short column) {
    if (!g || !g->callback || !InGrid(g, row, column)) return 0;
    platform::Port* port = P();
    // The window is remembered before the callback runs, because the callback may close it; each
    // later drawing step first checks that it is still alive. A port without an owner counts as
    // alive.
    platform::Window* window = port ? port->Owner() : nullptr;
    Rect cell;
    GetButtonRect(g, &cell, row, column);
    BGMessage m;
    m.rect = &cell;
    const short answer = Send(g, message, row, column, m);
    if (answer < 0) return 0;
    auto alive = [&] { return !window || platform::WindowAlive(window); };
    if (!alive()) return 0;
    // Key messages show the state the callback reports afterwards, while a press or double press
    // shows the cell selected at once.
    if (message == 6 || message == 7) DrawButton(g, row, column, Send(g, 1, row, column) ? 1 : 0);
    else DrawButton(g, row, column, 1);
    if (message != 3) return 0;

    bool dragged = false;
    while (platform::MouseButtonIsDown()) {
        if (!alive()) return 0;
        const Point at = window ? window->ToLocal(platform::MouseGlobal()) : platform::MouseGlobal();
        // Without the drag-out flag, leaving the cell changes nothing: the loop waits for the
        // release, and message 4 is sent even if that happens outside the cell.
        if (cell.Contains(at) || !(g->flags & kBGDragOut)) continue;
        platform::SetCursorShape(280);
        DRAGRECORD drag{};
        BGMessage dm;
        dm.drag = &drag;
        // The callback fills the record and may also close the window, so both its answer and the
        // window are checked before the drag starts.
        if (Send(g, 11, row, column, dm) && alive()) {
            Rect r = cell;
            WDDragObject(&drag, &r);
        }
        platform::SetCursorShape(1);
        dragged = true;
        break;
    }
    platform::TbEvent e;
    platform::TakePendingEvent(1u << platform::kEvMouseUp, e);
    if (!alive()) return 0;
    if (answer == 0) DrawButton(g, row, column, 0);
    // A press that turned into a drag sends no release message.
    if (!dragged) Send(g, 4, row, column, m);
    return 0;
}

short DoButtonPress(BUTTONGRID* g, EventRecord* e) {
    if (!g || !e || !g->callback) return 0;
    short row = 0, column = 0;
    FindButton(g, e->where, &row, &column);
    short message = 3;
    // Only grids with the flag pay for the wait: their single press reaches the callback as
    // message 3 after the interval has run out, other grids get it at once.
    if ((g->flags & kBGDoublePress) && SecondPress(e->when)) message = 5;
    return ButtonPressAction(message, g, row, column);
}

short USBGKeyButtonPress(BUTTONGRID* g, short message, short row, short column) {
    platform::Port* p = P();
    if (!p) return 0;
    // DrawButton clips to the cell, so the port's clip is copied first and put back afterwards.
    const platform::Region saved = p->Clip();
    ButtonPressAction(message, g, row, column);
    p->SetClip(saved);
    return 0;
}

void USBGRedrawButton(BUTTONGRID* g, short row, short column) {
    if (InGrid(g, row, column)) DrawButton(g, row, column, Send(g, 1, row, column) ? 1 : 0);
}

short USButtonReceiveDrag(BUTTONGRID* g, EventRecord* e, DRAGRECORD* drag) {
    if (!g || !e || !drag || !g->callback) return 0;
    // For a drag the event's message field carries the dialog pointer, which must be found alive
    // before its port is used.
    auto* dialog = reinterpret_cast<DialogPtr>(e->message);
    if (!dialog || !platform::WindowAlive(dialog)) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    short row = 0, column = 0;
    FindButton(g, e->where, &row, &column);
    BGMessage m;
    m.drag = drag;
    switch (drag->stage) {
        case kDragOver:
            // The callback is asked on each move, but drawing happens only when the target cell
            // changes. The old target is drawn unselected before the new one is marked and
            // remembered.
            if (InGrid(g, row, column) && Send(g, 9, row, column, m) && (row != gDropRow || column != gDropColumn)) {
                if (InGrid(g, gDropRow, gDropColumn)) DrawButton(g, gDropRow, gDropColumn, 0);
                DrawButton(g, row, column, 1);
                gDropRow = row;
                gDropColumn = column;
            }
            break;
        case kDragLeaving:
            if (InGrid(g, gDropRow, gDropColumn)) DrawButton(g, gDropRow, gDropColumn, 0);
            gDropRow = gDropColumn = -1;
            break;
        case kDragDropped:
            // An accepted drop redraws the cell from its real state, which replaces the drop
            // highlight.
            if (InGrid(g, row, column) && Send(g, 10, row, column, m)) USBGRedrawButton(g, row, column);
            gDropRow = gDropColumn = -1;
            break;
        default: break;
    }
    return 0;
}

void DrawSpaceText(DialogPtr, short, SPACETEXT* t) {
    platform::Port* p = P();
    if (!t || !p || !t->text) return;
    const uint32_t fore = p->ForeColour(), back = p->BackColour();
    // The text colour takes effect only together with a background colour.
    if (t->backgroundColour) {
        p->SetForeColour(ColourCodeToRGB(t->textColour));
        p->SetBackColour(ColourCodeToRGB(t->backgroundColour));
    }
    SAVED_FONT_STATE saved;
    GetFontD(&saved);
    SetDFont(t->font);
    p->SetTextMode(platform::kTextOr);
    const Point pen = p->Pen();
    p->MoveTo(pen.h + t->head.rect.left, pen.v + t->head.rect.top);
    // The first byte is the length, so {3, 'a', 'b', 'c'} draws "abc" and no terminator is needed.
    p->DrawString(std::string(reinterpret_cast<const char*>(t->text + 1), t->text[0]));
    // Only bottom and right are written; top and left are the offsets the next drawing reads
    // again.
    t->head.rect.bottom = t->head.rect.top;
    t->head.rect.right = t->head.rect.left;
    SetFontD(&saved);
    if (t->backgroundColour) {
        p->SetForeColour(fore);
        p->SetBackColour(back);
    }
}

void DrawSpaceBox(DialogPtr dialog, short item, SPACEBOX* b) {
    platform::Port* p = P();
    if (!b || !p) return;
    // Works on a copy: the stored rect is relative to the pane, and writing the shifted one back
    // would move the box at each drawing.
    Rect r = b->head.rect;
    if (b->flags & kBoxPaneRect) {
        short kind = 0;
        void* handle = nullptr;
        WDGetDialogItem(dialog, item, &kind, &handle, &r);
    } else {
        r.Offset(p->Pen().h, p->Pen().v);
    }
    // The fill comes first, or it would cover the frame.
    if (b->flags & kBoxFilled) EraseCRect(&r, 0, 4);
    p->FrameRect(r);
    if (b->flags & kBoxDoubleFrame) {
        r.Inset(1, 1);
        p->FrameRect(r);
    }
}

}  // namespace orv
