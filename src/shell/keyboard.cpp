// Keyboard dispatch, undo and in-application drag-and-drop.
#include "shell/keyboard.h"

#include "shell/window/WindowContents.h"

namespace orv {

// Sends key presses to the hooks and the focused pane, keeps one undo action, and turns the
// toolkit's drag messages into pane events. DoDragManagerDrag copies the source's record into
// gDragRefBlock; Tracking and Receive then pass that record on with a stage. InteruptKeysEnabled
// gates the key path.
short InteruptKeysEnabled = 1;
UNDO* pTheUndo = nullptr;
short UndoState = 0;
DRAG_REF_BLOCK gDragRefBlock;

namespace {
KeyHooksSeam gKeyHooks;
}  // namespace

uint8_t KeyChecking(short op) {
    switch (op) {
        case 0: InteruptKeysEnabled = 0; return 0;
        case 1: InteruptKeysEnabled = 1; return 0;
        case 2: {
            // Op 2 answers 1 only while keys are enabled and the front window exists with a kind
            // other than 2.
            if (!InteruptKeysEnabled) return 0;
            platform::Window* front = platform::FrontToolboxWindow();
            return front && front->Kind() != 2 ? 1 : 0;
        }
        default: return 0;
    }
}

void DoKeyPress(EventRecord* e) {
    if (!e || InteruptKeysEnabled == 0) return;
    // Auto-repeats skip the hooks but still reach EventFocus.
    if (e->what != autoKey) {
        const bool taken = KeyHooks().dotmuraPresetButtonOveride(e) != 0;
        if (!taken) KeyHooks().QuorlaPresetButton(e);
    }
    EventFocus(5, FocusArgs{nullptr, nullptr, e, 0});
}

KeyHooksSeam& KeyHooks() { return gKeyHooks; }

short CheckAbort(short) {
    EventRecord e;
    // Takes at most one key press from the queue, whether or not it means abort.
    if (!platform::TakePendingEvent(1u << keyDown, e)) return 0;
    uint8_t ch = static_cast<uint8_t>(e.message & 0xFF);
    return (ch == 27 || (ch == 46 && (e.modifiers & cmdKey))) ? 1 : 0;
}

short InteruptCheckForSpaceBar() { return 0; }

short SetUndo(UNDO* u, void (*fn)()) {
    if (u) u->undo = fn;
    // Keeps the pointer, so the UNDO must stay alive until it is replaced or cleared.
    pTheUndo = u;
    return 0;
}
short ClearUndo() {
    pTheUndo = nullptr;
    return 0;
}
const char* UndoAvailable() { return pTheUndo ? pTheUndo->text : nullptr; }
void Undo() {
    if (!pTheUndo || !pTheUndo->undo) return;
    // Nonzero only while the action runs, so code it calls can ask IsUndo.
    UndoState = 1;
    pTheUndo->undo();
    UndoState = 0;
}
short IsUndo() { return UndoState; }

// ---- drag and drop ----

namespace {

void RouteDrag(platform::Window* w, Point where, short stage) {
    if (!w) return;
    EventRecord e;
    e.what = nullEvent;
    e.where = where;
    e.when = platform::Ticks();
    e.message = platform::WindowMessage(w);
    gDragRefBlock.record.stage = stage;
    platform::PortSaver keep;
    platform::SetCurrentPort(&w->GetPort());
    WDFindMouse(3, w, &e, &gDragRefBlock.record);
}

short Tracking(short message, platform::Window* w, Point where) {
    switch (message) {
        // Makes the next in-window message count as the entry: enter, in, in gives stages 1 and
        // then 2.
        case platform::kDragEnterWindow: gDragRefBlock.prefix[0] = 0; break;
        case platform::kDragInWindow: {
            // The first message inside a window enters its pane area; later ones are over it.
            short stage = gDragRefBlock.prefix[0] == 0 ? kDragEntered : kDragOver;
            gDragRefBlock.prefix[0] = 1;
            RouteDrag(w, where, stage);
            break;
        }
        default: break;
    }
    return 0;
}

short Receive(platform::Window* w, Point where) {
    RouteDrag(w, where, kDragDropped);
    return 0;
}

}  // namespace

short MyInitDragManager() {
    if (!platform::DragHandlersInstalled()) platform::SetDragHandlers(platform::DragHandlers{Tracking, Receive});
    return 0;
}

short DoDragManagerDrag(DRAGRECORD* record, Rect* bounds) {
    if (!record) return -50;
    MyInitDragManager();
    EventRecord e;
    e.where = platform::MouseGlobal();
    // Must be in place before RunAppDrag, because the handlers read the record from here.
    gDragRefBlock.record = *record;
    Rect outline = bounds ? *bounds : Rect{};
    return platform::RunAppDrag(outline);
}

}  // namespace orv
