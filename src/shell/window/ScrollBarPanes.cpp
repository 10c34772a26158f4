// Scroll-bar control panes.
#include "shell/window/ScrollBarPanes.h"

namespace orv {

namespace {

// Runs scroll-bar controls for two kinds of owner: the UC methods serve a pane whose data is a
// CONTROL_VIEW, and the ULMUC ones serve callers that hold the control handle themselves. Opening
// creates or adopts the control and stores an owner in its reference, which the scroll actions
// read back later. A click finds the control part under the pointer, tracks it, and passes
// scrolling parts to an action or button parts to the view's callback. SetUpScrollUPPS must have
// run before the default actions are read, so both open methods call it first.
CONTROL_VIEW* View(WDLISTITEM* pane) { return pane ? static_cast<CONTROL_VIEW*>(pane->data) : nullptr; }

// The control of a view: its own, or the dialog item's when the item is itself a control.
ControlHandle ViewControl(CONTROL_VIEW* v) {
    if (!v) return nullptr;
    if (v->control) return v->control;
    if (!v->dialog || !platform::WindowAlive(v->dialog)) return nullptr;
    platform::DialogItem* it = v->dialog->Item(v->item);
    return it ? it->control : nullptr;
}

// A null procedure becomes an empty action, so tracking is never handed a wrapper that would call
// through a null pointer.
platform::ControlAction Wrap(ControlActionProc p) {
    if (!p) return nullptr;
    return [p](platform::Control* c, short part) { p(c, part); };
}

// The part's own action of a control (the label part of a pop-up).
void OwnAction(ControlHandle, short) {}

}  // namespace

short UCInitMethods(MPANE_METHODS* m) {
    m->Draw = GenDraw;  // the control draws itself
    m->MouseClick = UCMouseClick;
    m->Open = UCOpen;
    m->Size = UCSized;
    return 0;
}

void UCOpen(WDLISTITEM* pane, DialogPtr dialog) {
    short kind = 0;
    void* handle = nullptr;
    Rect r;
    WDGetDialogItem(dialog, pane ? pane->item : 0, &kind, &handle, &r);
    // Has to come before the last line of this method, because DefaultScrollGlueUPP is null until
    // this has run once.
    SetUpScrollUPPS();
    CONTROL_VIEW* v = View(pane);
    if (!v) return;
    WINDOWDEF* wd = WDGetWindowDef(dialog);
    v->dialog = wd && wd->dialog ? wd->dialog : dialog;
    platform::DialogItem* it = dialog ? dialog->Item(pane->item) : nullptr;
    // An item that is already a control is adopted: its range is cleared, it points back at the
    // pane, and v->control stays null. ViewControl then finds it through v->item, which is not
    // filled here and so must already name the same item as pane->item.
    if (it && it->control) {
        platform::SetControlRange(it->control, 0, 0, 0);
        it->control->reference = reinterpret_cast<std::uintptr_t>(pane);
        v->control = nullptr;
    } else {
        v->control = platform::NewControl(v->dialog, platform::ControlKind::kScrollBar, r, "", 0, 0, 0,
                                          reinterpret_cast<std::uintptr_t>(pane));
    }
    // An action handle that is already set survives reopening; otherwise the view's own action
    // wins over the default one.
    if (!v->actionHandle) v->actionHandle = v->action ? NewControlActionUPP(v->action) : DefaultScrollGlueUPP;
}

// Moves just the control made at open. For an adopted dialog item v->control is null and nothing
// happens here.
void UCSized(WDLISTITEM* pane, Rect* r) {
    CONTROL_VIEW* v = View(pane);
    if (v && v->control && r) platform::MoveSizeControl(v->control, *r);
}

short UCMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    CONTROL_VIEW* v = View(pane);
    if (!v || !dialog || !e) return 0;
    ControlHandle c = nullptr;
    short part = platform::FindControlUnder(dialog, e->where, &c);
    if (!c) return 0;
    switch (part) {
        // The empty action keeps tracking from scrolling anything; the callback follows afterwards
        // through UCPullDown.
        case 1:
            platform::TrackControlPart(c, e->where, Wrap(OwnAction));
            UCPullDown(c, part);
            break;
        case platform::kPartButton:
        case platform::kPartCheckBox:
            platform::TrackControlPart(c, e->where, nullptr);
            if (v->callback) v->callback(0, v->item);
            break;
        case platform::kPartUpArrow:
        case platform::kPartDownArrow:
        case platform::kPartPageUp:
        case platform::kPartPageDown: platform::TrackControlPart(c, e->where, Wrap(v->actionHandle)); break;
        // The thumb is dragged without an action, which then runs once with the thumb part after
        // tracking ends, while arrows and page areas run it during tracking.
        case platform::kPartThumb:
            platform::TrackControlPart(c, e->where, nullptr);
            if (v->actionHandle) v->actionHandle(c, platform::kPartThumb);
            break;
        default: platform::TrackControlPart(c, e->where, nullptr); break;
    }
    return 0;
}

void UCSetControllers(CONTROL_VIEW* view, short value, short minimum, short maximum) {
    ControlHandle c = ViewControl(view);
    if (!c) return;
    // Unchanged settings stop here, so callers may repeat the call freely without touching the
    // control.
    if (c->minimum == minimum && c->maximum == maximum && c->value == value) return;
    platform::SetControlRange(c, value, minimum, maximum);
}

// The control starts with reference 0, and the ULMUC scroll glue ignores it until ULMUCMouseClick
// has stored an owner.
ControlHandle ULMUCOpen(WindowPtr window, Rect* r) {
    SetUpScrollUPPS();
    if (!window || !r) return nullptr;
    return platform::NewControl(window, platform::ControlKind::kScrollBar, *r, "", 0, 0, 0, 0);
}

void ULMUCSized(ControlHandle control, Rect* r) {
    if (control && r) platform::MoveSizeControl(control, *r);
}

// Takes long values but keeps 16 bits of each, so they must lie within -32768 to 32767; 40000
// would arrive as -25536. Larger ranges belong in ULMUCSet32BitControllers. The last argument is
// ignored.
void ULMUCSetControllers(ControlHandle c, long value, long minimum, long maximum, long) {
    if (!c) return;
    auto v = static_cast<int16_t>(value), lo = static_cast<int16_t>(minimum), hi = static_cast<int16_t>(maximum);
    if (c->minimum == lo && c->maximum == hi && c->value == v) return;
    platform::SetControlRange(c, v, lo, hi);
}

void ULMUCSet32BitControllers(ControlHandle c, long value, long minimum, long maximum, long viewSize) {
    if (!c) return;
    auto v = static_cast<int32_t>(value), lo = static_cast<int32_t>(minimum), hi = static_cast<int32_t>(maximum);
    if (!(c->minimum == lo && c->maximum == hi && c->value == v)) platform::SetControlRange(c, v, lo, hi);
    // The view size is written straight into the control, apart from SetControlRange, so this
    // branch has to count the write and invalidate the bounds itself.
    if (c->viewSize != static_cast<int32_t>(viewSize)) {
        c->viewSize = static_cast<int32_t>(viewSize);
        ++c->rangeWrites;
        if (c->owner) c->owner->Invalidate(c->bounds);
    }
}

short ULMUCMouseClick(short kind, void* owner, ControlHandle control, DialogPtr dialog, EventRecord* e) {
    if (!control || !dialog || !e) return 0;
    // Must precede tracking, since the glue actions do nothing for a control whose reference is
    // zero.
    control->reference = reinterpret_cast<std::uintptr_t>(owner);
    const auto& timeline = ListScroll().TimelineHorizControlScroll;
    ControlActionProc action = nullptr;
    // An unknown kind, or kind 3 while no timeline routine is filled in, leaves the action null.
    // The control is then still tracked, but nothing is scrolled by an action.
    switch (kind) {
        case 1: action = ULMUCDefaultScrollGlueUPP; break;
        case 2: action = ULMUCDefaultHorizScrollGlueUPP; break;
        case 3: action = timeline.filled() ? timeline.get() : nullptr; break;
        case 4: action = ULMSimple_UCDefaultScrollGlueUPP; break;
        default: break;
    }
    ControlHandle c = nullptr;
    short part = platform::FindControlUnder(dialog, e->where, &c);
    if (!c) return 0;
    switch (part) {
        case 1:
            platform::TrackControlPart(c, e->where, Wrap(OwnAction));
            UCPullDown(c, part);
            break;
        case platform::kPartButton:
        case platform::kPartCheckBox: platform::TrackControlPart(c, e->where, nullptr); break;
        case platform::kPartThumb:
            platform::TrackControlPart(c, e->where, nullptr);
            if (action) action(c, platform::kPartThumb);
            break;
        default: platform::TrackControlPart(c, e->where, Wrap(action)); break;
    }
    return 0;
}

void UCPullDown(ControlHandle control, short) {
    if (!control) return;
    auto* pane = reinterpret_cast<WDLISTITEM*>(control->reference);
    // The type test must come before View: only a type 3 pane is known to carry a CONTROL_VIEW in
    // its data.
    if (!pane || pane->type != 3) return;
    CONTROL_VIEW* v = View(pane);
    if (v && v->callback) v->callback(0, v->item);
}

}  // namespace orv
