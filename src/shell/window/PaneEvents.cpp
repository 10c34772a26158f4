// Routing of mouse moves, clicks and drags to panes; the application's keyboard focus; the
// hover highlight of buttons.
#include "shell/keyboard.h"
#include "shell/window/WindowContents.h"

namespace orv {

// The focus is this pair: EventFocus sends nothing unless both pointers are set, the pane's type
// is in range and the window is alive. WDForgetWindow clears both together, so a closed window's
// pane isn't reached through TheFocusItem.
DialogPtr TheFocusWindow = nullptr;
WDLISTITEM* TheFocusItem = nullptr;

namespace {

// Drag tracking of WDFindMouse and of WDMaxListDrag, each its own.
struct DragTrack {
    // The last pane a drag was over, with its window. SendLeave needs both once the pointer has
    // moved on, because the new event no longer tells them.
    WDLISTITEM* pLastItem = nullptr;
    DialogPtr LastWindow = nullptr;
    short LastDrawCode = 0;
};
// Two tracks, so that a drag followed by WDMaxListDrag doesn't change which pane WDFindMouse
// believes it last visited.
DragTrack gFindTrack, gMaxTrack;

// Hover.
short trackIsValid = 0;
// The hover fields below are filled together by WDSetButtonHilite and mean something only while
// trackIsValid is not 0. The value 1 is a fresh rectangle and 2 is one already shifted for
// scrolling.
DialogPtr whichWindow = nullptr;
Rect insideRect;
ButtonHiliteProc theButtonMessages = nullptr;
short whichMessage = 0;
short buttonRefNum = 0;

// Indexes the table without a check, so the pane must have passed ValidPane first; FirstPane
// returns only such panes.
const MPANE_METHODS& M(const WDLISTITEM* p) { return PaneMethods[p->type]; }

bool ValidPane(const WDLISTITEM* p) { return p && p->type >= 0 && p->type < kPaneTypeCount; }

// Several panes may share an item number; the first with a type in range wins, and one with a bad
// type is passed over. Null when none fits.
WDLISTITEM* FirstPane(WINDOWDEF* wd, short item) {
    for (short i = 0; i < wd->paneCount; ++i)
        if (wd->panes[i].item == item && ValidPane(&wd->panes[i])) return &wd->panes[i];
    return nullptr;
}

// The stage is kDragLeaving only for the length of this call and goes back to kDragOver, so that
// the pane entered next sees a normal move. A window that has closed meanwhile gets no call.
void SendLeave(DragTrack& t, EventRecord* e, DRAGRECORD* drag) {
    if (!t.pLastItem || !drag) return;
    drag->stage = kDragLeaving;
    e->message = platform::WindowMessage(t.LastWindow);
    if (!t.LastWindow || platform::WindowAlive(t.LastWindow)) M(t.pLastItem).ReceiveDrag(t.pLastItem, e, drag);
    drag->stage = kDragOver;
}

// Keeps the track up to date, then passes the drag to the pane. A first entry is recorded without
// a leave, and its stage becomes kDragOver before the pane sees it. With any other stage, or a
// null drag, the track is left alone and the pane is still called.
short DragStages(DragTrack& t, WDLISTITEM* pane, DialogPtr d, EventRecord* e, DRAGRECORD* drag) {
    if (drag) {
        if (drag->stage == kDragEntered) {
            t.pLastItem = pane;
            t.LastWindow = d;
            t.LastDrawCode = pane->type;
            drag->stage = kDragOver;
        } else if (drag->stage == kDragOver) {
            if (pane != t.pLastItem && t.pLastItem) SendLeave(t, e, drag);
            t.pLastItem = pane;
            t.LastWindow = d;
            t.LastDrawCode = pane->type;
        }
    }
    // Set after the leave, because SendLeave has put the previous window into the same field.
    e->message = platform::WindowMessage(d);
    return M(pane).ReceiveDrag(pane, e, drag);
}

}  // namespace

// Shared routing for moves (mode 1), clicks (2) and drags (3). Panes are called with e->where in
// local coordinates and the window's messages with global ones. The global point is put back on
// each return after the conversion, so the caller's event keeps its position.
short WDFindMouse(short mode, WindowPtr window, EventRecord* e, DRAGRECORD* drag) {
    WINDOWDEF* wd = WDGetWindowDef(window);
    if (!wd || !e) return 0;
    DialogPtr d = wd->dialog ? wd->dialog : window;
    DialogPtr items = wd->itemDialog ? wd->itemDialog : d;
    Point global = e->where;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    Point local = d->ToLocal(global);
    e->where = local;
    short answer = 0;
    bool taken = false;
    WDLISTITEM* pane = nullptr;
    short item = items->ItemAt(local);
    if (item) {
        pane = FirstPane(wd, item);
        taken = pane != nullptr;
    } else if (mode == 1 || mode == 2) {
        // The window's own procedure is asked only where no item lies under the pointer: 12 for a
        // move, 9 for a click. If it handles a click the answer is 1 though no pane was called; a
        // handled move still answers 0.
        e->where = global;
        WDMessageArg arg{e, 0};
        short handled = wd->messages ? wd->messages(mode == 1 ? 12 : 9, wd, arg) : 0;
        e->where = local;
        if (handled) taken = true;
    }
    // The message just sent may have closed the window, so nothing below may use d before this
    // test.
    if (!platform::WindowAlive(d)) {
        e->where = global;
        return 0;
    }
    // Also reached for an item that has no pane, which gets its first message 9 here.
    if (mode == 2 && !taken) {
        // Offered to the window once more; the click still counts as not taken.
        e->where = global;
        WDMessageArg arg{e, 0};
        if (wd->messages) wd->messages(9, wd, arg);
        e->where = global;
        return 0;
    }
    if (taken) {
        if (mode == 2) {
            if (pane) {
                // Panes of types 2 and 14 take the focus before the click reaches them, so the
                // pane that had it is told to give it up first.
                if (pane->type == 2 || pane->type == 14) EventFocus(4, FocusArgs{d, pane});
                M(pane).MouseClick(pane, d, e);
            }
            answer = 1;
        } else if (mode == 1) {
            if (pane) {
                e->message = platform::WindowMessage(d);
                answer = M(pane).MouseMoved(pane, e);
            }
        } else if (mode == 3 && pane) {
            if (pane->type == 2 || pane->type == 14) EventFocus(4, FocusArgs{d, pane});
            answer = DragStages(gFindTrack, pane, d, e, drag);
        }
    } else if (mode == 3 && drag && drag->stage == kDragOver && gFindTrack.pLastItem) {
        // The pointer is over no pane, so the last one is told and the track emptied; otherwise
        // each further move would send another leave.
        SendLeave(gFindTrack, e, drag);
        gFindTrack = DragTrack{};
    }
    e->where = global;
    return answer;
}

short WDMouseMoved(WindowPtr window, EventRecord* e) { return WDFindMouse(1, window, e, nullptr); }
short WDMouseClick(WindowPtr window, EventRecord* e) { return WDFindMouse(2, window, e, nullptr); }

// Takes e->where as already local to the dialog, unlike WDFindMouse, and doesn't move the focus.
// The answer is 0 whether or not a pane was clicked.
short WDMaxListEditClick(DialogPtr, WINDOWDEF* wd, EventRecord* e) {
    if (!wd || !e || !wd->dialog || !platform::WindowAlive(wd->dialog)) return 0;
    short item = wd->dialog->ItemAt(e->where);
    if (!item) return 0;
    if (WDLISTITEM* p = FirstPane(wd, item)) M(p).MouseClick(p, wd->dialog, e);
    return 0;
}

short WDMaxListDrag(DialogPtr dialog, WINDOWDEF* wd, EventRecord* e, DRAGRECORD* drag) {
    if (!wd || !e || !wd->dialog || !platform::WindowAlive(wd->dialog)) return 0;
    short item = wd->dialog->ItemAt(e->where);
    WDLISTITEM* p = item ? FirstPane(wd, item) : nullptr;
    if (p) return DragStages(gMaxTrack, p, dialog, e, drag);
    if (drag && drag->stage == kDragOver && gMaxTrack.pLastItem) {
        SendLeave(gMaxTrack, e, drag);
        gMaxTrack = DragTrack{};
    }
    return 0;
}

// Messages 5 to 8 go on to the focused pane, but only 8 brings back its answer. Message 1 sets the
// focus silently, while 4 also tells the old and the new pane.
short EventFocus(short message, const FocusArgs& a) {
    auto send = [](short msg, const FocusArgs& args) -> short {
        if (!TheFocusWindow || !TheFocusItem || !ValidPane(TheFocusItem)) return 0;
        if (!platform::WindowAlive(TheFocusWindow)) return 0;
        platform::PortSaver keep;
        platform::SetCurrentPort(&TheFocusWindow->GetPort());
        FocusArgs out = args;
        out.dialog = TheFocusWindow;
        out.pane = TheFocusItem;
        return M(TheFocusItem).EventFocus(msg, TheFocusItem, out);
    };
    switch (message) {
        case 1:
            TheFocusWindow = a.dialog;
            TheFocusItem = a.pane;
            return 0;
        case 3:
            if (a.dialog && a.dialog == TheFocusWindow) send(10, {});
            return 0;
        case 4:
            if (a.pane == TheFocusItem) return 0;
            // Must come before the two assignments: send reads the globals, so afterwards 11 would
            // reach the new pane instead of the old one.
            send(11, {});
            TheFocusWindow = a.dialog;
            TheFocusItem = a.pane;
            if (a.dialog && a.pane) send(10, {});
            return 0;
        case 5: send(5, FocusArgs{nullptr, nullptr, a.event, 0}); return 0;
        case 6: send(6, FocusArgs{nullptr, nullptr, nullptr, a.value}); return 0;
        case 7: send(7, FocusArgs{nullptr, nullptr, nullptr, a.value}); return 0;
        case 8: return send(8, {});
        default: return 0;
    }
}

short WDSetButtonHilite(DialogPtr dialog, ButtonHiliteProc callback, short message, short code, Rect* r) {
    whichWindow = dialog;
    theButtonMessages = callback;
    whichMessage = message;
    buttonRefNum = code;
    insideRect = r ? *r : Rect{};
    trackIsValid = 1;
    return 0;
}

// Ends the hover when the pointer is in another window or outside insideRect. The event's point is
// global here and is converted only while the window is alive.
void WDTrackButtonHilite(DialogPtr dialog, EventRecord* e) {
    if (!trackIsValid || !e) return;
    bool leave = dialog != whichWindow || !platform::WindowAlive(whichWindow);
    if (!leave) leave = !insideRect.Contains(whichWindow->ToLocal(e->where));
    if (!leave) return;
    // Cleared before the callback runs, so a hover which the callback starts through
    // WDSetButtonHilite stays in force.
    trackIsValid = 0;
    if (!platform::WindowAlive(whichWindow)) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&whichWindow->GetPort());
    Rect r = insideRect;
    if (theButtonMessages) theButtonMessages(whichMessage, buttonRefNum, &r);
}

// Shifts the rectangle once per hover: with dh 5 a left edge of 10 becomes 15, and a second call
// changes nothing because the state is then 2. WDTrackButtonHilite treats 2 like 1.
short WDAdjustHiliteForScrollingDevices(short dh, short dv) {
    if (trackIsValid == 1) {
        insideRect.Offset(dh, dv);
        trackIsValid = 2;
    }
    return 0;
}

short WDHoverState() { return trackIsValid; }
Rect WDHoverRect() { return insideRect; }

short WDDragObject(DRAGRECORD* drag, Rect* r) {
    platform::PortSaver keep;
    DoDragManagerDrag(drag, r);
    return 0;
}

// Drops pointers to a window by comparing addresses only. Null resets hover and both drag tracks
// but leaves the focus as it is.
void WDForgetWindow(DialogPtr d) {
    if (!d) {
        trackIsValid = 0;
        whichWindow = nullptr;
        gFindTrack = DragTrack{};
        gMaxTrack = DragTrack{};
        return;
    }
    if (TheFocusWindow == d) TheFocusWindow = nullptr, TheFocusItem = nullptr;
    if (whichWindow == d) trackIsValid = 0, whichWindow = nullptr;
    if (gFindTrack.LastWindow == d) gFindTrack = DragTrack{};
    if (gMaxTrack.LastWindow == d) gMaxTrack = DragTrack{};
}

}  // namespace orv
