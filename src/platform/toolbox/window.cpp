// Windows in global coordinates, dialog items, controls and the one-line edit field.
#include <algorithm>
#include <cstdlib>
#include <cairo.h>

#include "platform/toolbox/internal.h"
#include "platform/toolbox/redraw_when_seen.h"
#include "platform/toolbox/window_places.h"

namespace orv::platform {

using detail::State;

namespace {
// The bar lies outside the window's bounds, directly above their top edge, so hit testing and
// placement have to add it to the content rectangle.
constexpr int kTitleBarHeight = 20;
// Length of each arrow along the bar, and also the shortest thumb. ThumbRect gives no thumb when
// the track between the arrows is no longer than this.
constexpr int kScrollArrow = 16;
}  // namespace

// The port gets at least one pixel each way even when g is empty, while global_ keeps g as given.
// unzoomed_ starts at the same bounds, so zooming in before any zoom out goes back to the opening
// place.
Window::Window(int id, const TbRect& g, const std::string& title, WindowStyle style)
    : id_(id), global_(g), title_(title), style_(style),
      port_(std::make_unique<Port>(std::max(1, g.Width()), std::max(1, g.Height()))) {
    port_->SetOwner(this);
    unzoomed_ = g;
}

Window::~Window() = default;

// Plain and alert windows have no bar and give an empty rectangle, which callers test with
// Empty(). For other styles a window whose top is 100 has its bar from 80 to 100.
TbRect Window::TitleBarGlobal() const {
    if (style_ == WindowStyle::kPlain || style_ == WindowStyle::kAlert) return TbRect{};
    return MakeRect(global_.left, global_.top - kTitleBarHeight, global_.right, global_.top);
}

// Showing is also when a window marked by PlaceWhenFirstShown gets its place. Erasing the mark and
// testing the count in one step makes this happen once per mark.
void Window::Show() {
    if (visible_) return;
    if (State().placeWhenShown.erase(this) != 0) {
        // While places are held the window appears at the bounds it has and waits in placePending;
        // PlaceHeldWindows settles it later.
        if (State().holdPlaces) State().placePending.push_back(this);
        else global_ = FindFreeWindowPlace(global_, !TitleBarGlobal().Empty(), this);
    }
    visible_ = true;
    Invalidate(LocalBounds());
    if (State().backend) State().backend->WindowChanged(*this);
}

void Window::Hide() {
    if (!visible_) return;
    visible_ = false;
    auto& pending = State().placePending;
    // A waiting window that is hidden leaves the queue, so PlaceHeldWindows does not handle a
    // window that is out of sight.
    if (auto it = std::find(pending.begin(), pending.end(), this); it != pending.end()) {
        pending.erase(it);  // placed when it shows again
        State().placeWhenShown.insert(this);
    }
    if (State().backend) State().backend->WindowChanged(*this);
}

// The order of State().windows is the stacking order, with the frontmost window first. Bringing a
// window forward means moving its entry to the beginning.
void Window::Select() {
    auto& ws = State().windows;
    auto it = std::find_if(ws.begin(), ws.end(), [this](const auto& p) { return p.get() == this; });
    if (it != ws.end() && it != ws.begin()) {
        // Ownership is moved out before the erase; erasing the entry while it still held the
        // pointer would destroy the window.
        auto keep = std::move(*it);
        ws.erase(it);
        ws.insert(ws.begin(), std::move(keep));
    }
    if (State().backend) State().backend->WindowChanged(*this);
}

// Takes the new top-left corner of the content, horizontal first, and keeps the size. Nothing is
// invalidated, because local coordinates do not change with a move.
void Window::MoveTo(int h, int v) {
    int w = global_.Width(), hgt = global_.Height();
    global_ = MakeRect(h, v, h + w, v + hgt);
    if (State().backend) State().backend->WindowChanged(*this);
}

// The top-left corner stays put and each side is at least 1. Bounds and port both have their new
// size before the invalidation, which then covers the whole new content.
void Window::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    global_.right = static_cast<short>(global_.left + width);
    global_.bottom = static_cast<short>(global_.top + height);
    port_->Resize(width, height);
    Invalidate(LocalBounds());
    if (State().backend) State().backend->WindowChanged(*this);
}

void Window::SetTitle(const std::string& t) {
    title_ = t;
    if (State().backend) State().backend->WindowChanged(*this);
}

// TbPoint holds v before h. With the window at left 100 and top 50, the global point h 130, v 60
// becomes h 30, v 10; ToGlobal adds the same offsets back.
TbPoint Window::ToLocal(TbPoint g) const {
    return TbPoint{static_cast<short>(g.v - global_.top), static_cast<short>(g.h - global_.left)};
}
TbPoint Window::ToGlobal(TbPoint l) const {
    return TbPoint{static_cast<short>(l.v + global_.top), static_cast<short>(l.h + global_.left)};
}

void Window::Invalidate(const TbRect& r) {
    TbRect c = SectRects(r, LocalBounds());
    // A rectangle wholly outside the content leaves updatePending as it was, so it asks for no
    // update.
    if (c.Empty()) return;
    update_.Add(c);
    updatePending = true;
}
void Window::Invalidate(const Region& r) {
    // Intersect changes the region in place, so the caller's region is copied first.
    Region c = r;
    c.Intersect(LocalBounds());
    if (c.Empty()) return;
    update_.Add(c);
    updatePending = true;
}
// Takes the area out of the update region but leaves updatePending as it is.
void Window::Validate(const TbRect& r) { update_.Subtract(r); }

void Window::Present() {
    if (State().backend && visible_) State().backend->Present(*this);
}

// False for a null or hidden window, and also when there is no backend; in that case
// RedrawWhenSeen holds its redraws.
bool WindowSeen(const Window* w) {
    return w != nullptr && w->Visible() && State().backend && State().backend->Seen(*w);
}

// Runs the redraw at once if the window can be seen and returns true; otherwise keeps it for
// BringWindowUpToDate and returns false. At most one redraw is held per window and key, the
// latest.
bool RedrawWhenSeen(Window* w, const void* key, std::function<void()> redraw) {
    if (w == nullptr || !redraw) return false;
    if (WindowSeen(w)) {
        // An older redraw held under this key is dropped first, or it could run later and paint
        // over the newer picture. A null key drops all that the window has held.
        ForgetStaleRedraw(w, key);
        redraw();
        return true;
    }
    auto& held = State().staleRedraws[w];
    auto it = std::find_if(held.begin(), held.end(), [key](const auto& p) { return p.first == key; });
    // Replacing in place keeps the key's position, so held redraws run in the order in which their
    // keys were first held.
    if (it != held.end()) it->second = std::move(redraw);
    else held.emplace_back(key, std::move(redraw));
    return false;
}

// Runs the window's held redraws in order. Does nothing if none are held or if this window's
// redraws are already running.
void BringWindowUpToDate(Window* w) {
    auto& st = State();
    auto found = st.staleRedraws.find(w);
    // A redraw that reads the window's own pixels (a copy within it) does not start it again.
    if (found == st.staleRedraws.end() || st.redrawingStale.count(w) != 0) return;
    // The list is taken out and its entry erased before any redraw runs, since a redraw may hold
    // new ones or change the map. Anything newly held goes into a fresh entry and is not touched
    // by the loop below.
    auto held = std::move(found->second);
    st.staleRedraws.erase(found);
    st.redrawingStale.insert(w);
    for (auto& entry : held) {
        entry.second();
        // A redraw may dispose of the window, and the remaining ones would then draw into
        // something that no longer exists.
        if (!WindowAlive(w)) break;
    }
    // Erasing by pointer value works even if the window is gone. A mark left behind would block
    // the redraws of a later window created at the same address.
    st.redrawingStale.erase(w);
}

// With a key, drops the redraw held under it; with null, drops all of the window's redraws.
void ForgetStaleRedraw(Window* w, const void* key) {
    auto& st = State();
    auto found = st.staleRedraws.find(w);
    if (found == st.staleRedraws.end()) return;
    auto& held = found->second;
    if (key != nullptr)
        held.erase(std::remove_if(held.begin(), held.end(), [key](const auto& p) { return p.first == key; }), held.end());
    // An emptied list is removed with its entry, because WindowStale tests only whether an entry
    // exists.
    if (key == nullptr || held.empty()) st.staleRedraws.erase(found);
}

bool WindowStale(const Window* w) { return State().staleRedraws.count(w) != 0; }

namespace detail {
void RedrawWindowsComeIntoSight() {
    // A redraw may open or close windows: the list is walked again after each.
    for (bool ran = true; ran;) {
        // Each pass brings at most one window up to date, nearest the front first. The loop ends
        // when nothing is held or a whole pass finds no window that is both stale and seen.
        ran = false;
        if (State().staleRedraws.empty()) return;
        for (const auto& p : State().windows) {
            if (WindowStale(p.get()) && WindowSeen(p.get())) {
                BringWindowUpToDate(p.get());
                ran = true;
                break;
            }
        }
    }
}
}  // namespace detail

// Item numbers start at 1, so 0 can stand for "no item", as in focusItem. The pointer leads into
// items_ and must not be kept across a change to the list.
DialogItem* Window::Item(short n) {
    if (n < 1 || n > static_cast<short>(items_.size())) return nullptr;
    return &items_[n - 1];
}

short Window::ItemAt(TbPoint local) const {
    // The first item in number order that contains the point.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].rect.Contains(local)) return static_cast<short>(i + 1);
    return 0;
}

// ---------------------------------------------------------------------------------------------

static Window* AddWindow(std::unique_ptr<Window> w, bool inFront) {
    auto& ws = State().windows;
    // The plain pointer is taken before the move, which leaves w empty.
    Window* raw = w.get();
    if (inFront) ws.insert(ws.begin(), std::move(w));
    else ws.push_back(std::move(w));
    return raw;
}

// Adds the window to the list at the front or the back, but does not show it; that takes a call to
// Show.
Window* NewToolboxWindow(const TbRect& g, const std::string& title, WindowStyle style, bool inFront) {
    TbRect r = g;
    if (r.Width() < 1 || r.Height() < 1) {
        ToolboxLog("TOOLBOX - window \"" + title + "\" has no size; made 1 by 1");
        // Only a side that lacks size is changed: left 10 and right 10 give right 11, while a
        // height of 50 stays 50.
        r.right = static_cast<short>(std::max<int>(r.right, r.left + 1));
        r.bottom = static_cast<short>(std::max<int>(r.bottom, r.top + 1));
    }
    auto w = std::make_unique<Window>(State().nextWindowId++, r, title, style);
    return AddWindow(std::move(w), inFront);
}

// Builds a window from the template, gives it its own copy of the items and creates controls for
// the kinds that need them. An unknown id returns null with -192 in error; success stores 0. error
// may be null.
Window* NewDialogFromTemplate(short id, bool inFront, short* error) {
    const DialogTemplate* t = FindDialogTemplate(id);
    if (!t) {
        if (error) *error = -192;
        return nullptr;
    }
    if (error) *error = 0;
    Window* w = NewToolboxWindow(t->bounds, t->title, t->style, inFront);
    w->isDialog = true;
    w->SetKind(2);  // the dialog kind until its owner says otherwise
    w->templateId = id;
    w->defaultItem = t->defaultItem;
    w->cancelItem = t->cancelItem;
    w->Items() = t->items;
    for (auto& it : w->Items()) {
        // The copied pointer is cleared, so items that get no control below keep null; code such
        // as SetItemText tests for that.
        it.control = nullptr;
        ControlKind k;
        switch (it.kind) {
            case ItemKind::kButton: k = ControlKind::kPushButton; break;
            case ItemKind::kCheckBox: k = ControlKind::kCheckBox; break;
            case ItemKind::kRadio: k = ControlKind::kRadio; break;
            case ItemKind::kControl: k = ControlKind::kScrollBar; break;
            // Leaves the switch and goes straight on to the next item, past the NewControl call.
            default: continue;
        }
        // Buttons, check boxes and radios run from 0 to 1. A scroll bar starts with the range 0 to
        // 0 and therefore has no thumb until SetControlRange gives it one.
        it.control = NewControl(w, k, it.rect, it.text, 0, 0, k == ControlKind::kScrollBar ? 0 : 1, 0);
    }
    // The first edit item in number order gets the focus with its whole text selected, so typing
    // replaces it.
    for (short i = 1; i <= w->ItemCount(); ++i) {
        if (w->Item(i)->kind == ItemKind::kEditText) {
            SelectEditItem(w, i);
            break;
        }
    }
    // Shown last, when the items, the controls and the focus are all in place.
    if (t->visible) w->Show();
    return w;
}

// Clears the references to the window held in State, then destroys it. A pointer that is not in
// the list is ignored before it is dereferenced.
void DisposeToolboxWindow(Window* w) {
    auto& ws = State().windows;
    auto it = std::find_if(ws.begin(), ws.end(), [w](const auto& p) { return p.get() == w; });
    if (it == ws.end()) return;
    // The current port would be destroyed with the window, so drawing falls back to the scratch
    // port.
    if (State().current == &w->GetPort()) State().current = State().scratch.get();
    // The backend is told while the window object still exists, because it is passed a reference
    // to it.
    if (State().backend) State().backend->WindowGone(*w);
    State().alerts.erase(w);
    State().placeWhenShown.erase(w);
    State().staleRedraws.erase(w);
    auto& pending = State().placePending;
    pending.erase(std::remove(pending.begin(), pending.end(), w), pending.end());
    // Events still queued for this window are dropped.
    auto& q = State().queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [w](const detail::QueuedEvent& q) {
                               // The kind is tested before the message, since only for these three
                               // kinds is the message compared as a window; in a key event, for
                               // instance, its low byte is a character.
                               const TbEvent& e = q.event;
                               return (e.what == kEvUpdate || e.what == kEvActivate || e.what == kEvCloseRequest) &&
                                      e.message == WindowMessage(w);
                           }),
            q.end());
    // The list owns the window, so this line destroys it along with its port and controls.
    ws.erase(it);
}

// Compares addresses and does not look inside w, so a pointer to a window already destroyed can be
// tested. A new window at the same address counts as alive.
bool WindowAlive(const Window* w) {
    if (!w) return false;
    for (const auto& p : State().windows)
        if (p.get() == w) return true;
    return false;
}

Window* FrontToolboxWindow() {
    for (const auto& p : State().windows)
        if (p->Visible()) return p.get();
    return nullptr;
}

// Hidden windows are included. The result is a copy, so a caller may open or close windows while
// walking it, testing each with WindowAlive.
std::vector<Window*> WindowsFrontToBack() {
    std::vector<Window*> out;
    for (const auto& p : State().windows) out.push_back(p.get());
    return out;
}

// The event may have outlived its window, so the pointer in the message is looked up in the list
// before it is handed out.
Window* EventWindow(const TbEvent& e) {
    auto* w = reinterpret_cast<Window*>(e.message);
    return WindowAlive(w) ? w : nullptr;
}
std::uintptr_t WindowMessage(Window* w) { return reinterpret_cast<std::uintptr_t>(w); }

// Finds the part of the screen under a global point and stores its window in which, or null for
// the menu bar and the desktop. The menu bar comes first, then the visible windows from front to
// back, so a front window hides those behind it.
short WindowPartAt(TbPoint g, Window** which) {
    if (which) *which = nullptr;
    if (g.v < MainScreenBounds().top + MenuBarHeight() && MainScreenBounds().Contains(g)) return kPartMenuBar;
    for (const auto& p : State().windows) {
        Window* w = p.get();
        if (!w->Visible()) continue;
        TbRect c = w->GlobalBounds();
        TbRect tb = w->TitleBarGlobal();
        if (c.Contains(g)) {
            if (which) *which = w;
            // The last 15 pixels both ways at the bottom right corner of document windows: with
            // right at 300, h from 285 to 299.
            if (w->Style() == WindowStyle::kDocument && g.h >= c.right - 15 && g.v >= c.bottom - 15) return kPartGrow;
            return kPartContent;
        }
        if (!tb.Empty() && tb.Contains(g)) {
            if (which) *which = w;
            // Both boxes are 13 pixels wide and are tested across the bar only. In a bar from 100
            // to 300 the close box takes h 104 to 116 and the zoom box 283 to 295.
            if (w->HasCloseBox() && g.h >= tb.left + 4 && g.h < tb.left + 17) return kPartClose;
            if (w->HasZoomBox() && g.h >= tb.right - 17 && g.h < tb.right - 4)
                return w->Zoomed() ? kPartZoomIn : kPartZoomOut;
            return kPartDrag;
        }
    }
    return kPartDesktop;
}

short MouseDownPart(const TbEvent& e, Window** which) {
    // This message value overrides the position: the click counts as one on the desktop even if
    // one of our windows lies at that point.
    if (e.what == kEvMouseDown && e.message == kMouseDownOnOtherWindow) {
        if (which) *which = nullptr;
        return kPartDesktop;
    }
    return WindowPartAt(e.where, which);
}

// ---------------------------------------------------------------------------------------------
// Controls.

Control* NewControl(Window* w, ControlKind kind, const TbRect& bounds, const std::string& title, int32_t value,
                    int32_t minimum, int32_t maximum, std::uintptr_t reference) {
    if (!w) return nullptr;
    auto c = std::make_unique<Control>();
    c->kind = kind;
    c->owner = w;
    c->bounds = bounds;
    c->title = title;
    c->minimum = minimum;
    // std::clamp needs a lower bound that is not above the upper one, so the maximum is raised
    // first. Minimum 5, maximum 3 and value 9 become 5, 5 and 5.
    c->maximum = std::max(minimum, maximum);
    c->value = std::clamp(value, c->minimum, c->maximum);
    c->reference = reference;
    Control* raw = c.get();
    // The window owns the control from here on; the returned pointer lasts until DisposeControl or
    // the end of the window.
    w->Controls().push_back(std::move(c));
    w->Invalidate(bounds);
    return raw;
}

void DisposeControl(Control* c) {
    if (!c || !c->owner) return;
    auto& cs = c->owner->Controls();
    // Invalidated before the erase, which destroys the control and its bounds.
    c->owner->Invalidate(c->bounds);
    cs.erase(std::remove_if(cs.begin(), cs.end(), [c](const auto& p) { return p.get() == c; }), cs.end());
}

// Sets range and value together, with a maximum below the minimum raised to it and the value
// clamped between them.
void SetControlRange(Control* c, int32_t value, int32_t minimum, int32_t maximum) {
    if (!c) return;
    maximum = std::max(minimum, maximum);
    value = std::clamp(value, minimum, maximum);
    // A call that changes nothing causes no redraw and is not counted in rangeWrites.
    if (c->minimum == minimum && c->maximum == maximum && c->value == value) return;
    c->minimum = minimum;
    c->maximum = maximum;
    c->value = value;
    ++c->rangeWrites;
    if (c->owner) c->owner->Invalidate(c->bounds);
}

void SetControlValue32(Control* c, int32_t value) {
    if (!c) return;
    // Clamped to the range the control has now, so a wider range has to be set before a value that
    // needs it.
    value = std::clamp(value, c->minimum, c->maximum);
    if (value == c->value) return;
    c->value = value;
    ++c->rangeWrites;
    if (c->owner) c->owner->Invalidate(c->bounds);
}

void MoveSizeControl(Control* c, const TbRect& r) {
    if (!c) return;
    // The old place is invalidated as well as the new one, so that the control is cleared from
    // where it was.
    if (c->owner) c->owner->Invalidate(c->bounds);
    c->bounds = r;
    if (c->owner) c->owner->Invalidate(r);
}

namespace {

// A square control counts as vertical.
bool Vertical(const Control* c) { return c->bounds.Height() >= c->bounds.Width(); }

// The thumb rectangle of a scroll bar.
TbRect ThumbRect(const Control* c) {
    TbRect b = c->bounds;
    bool vert = Vertical(c);
    int len = vert ? b.Height() : b.Width();
    // The worked figures here and below use a vertical bar 200 high, range 0 to 300, viewSize 100
    // and value 150. The track between the arrows is 200 - 32 = 168.
    int track = len - 2 * kScrollArrow;
    // An empty result means that there is nothing to drag. Leaving here when maximum equals
    // minimum also keeps the position below from dividing by zero.
    if (track <= kScrollArrow || c->maximum <= c->minimum) return TbRect{};
    int thumb = kScrollArrow;
    if (c->viewSize > 0) {
        // The thumb takes the share of the track that the view has of the whole: 168 * 100 / 400 =
        // 42. Without a viewSize it stays at 16.
        long total = static_cast<long>(c->maximum - c->minimum) + c->viewSize;
        thumb = std::max<int>(kScrollArrow, static_cast<int>(static_cast<long>(track) * c->viewSize / total));
    }
    // The thumb travels over the track less its own length: 126 * 150 / 300 = 63, so it runs from
    // 79 to 121 below the bar's top. At the maximum it touches the far arrow.
    int pos = static_cast<int>(static_cast<long>(track - thumb) * (c->value - c->minimum) / (c->maximum - c->minimum));
    if (vert) return MakeRect(b.left, b.top + kScrollArrow + pos, b.right, b.top + kScrollArrow + pos + thumb);
    return MakeRect(b.left + kScrollArrow + pos, b.top, b.left + kScrollArrow + pos + thumb, b.bottom);
}

}  // namespace

short ControlPartAt(const Control* c, TbPoint p) {
    // A hilite of 255 makes the control answer to no click, just as if it were hidden.
    if (!c || !c->visible || c->hilite == 255 || !c->bounds.Contains(p)) return 0;
    switch (c->kind) {
        case ControlKind::kPushButton: return kPartButton;
        case ControlKind::kCheckBox:
        case ControlKind::kRadio: return kPartCheckBox;
        case ControlKind::kScrollBar: break;
    }
    TbRect b = c->bounds;
    bool vert = Vertical(c);
    int at = vert ? p.v - b.top : p.h - b.left;
    int len = vert ? b.Height() : b.Width();
    // The arrows are tested before the thumb, so they work even in a bar without one. In a bar 200
    // long they take positions 0 to 15 and 184 to 199. Horizontal bars use the same codes, with
    // "up" for left.
    if (at < kScrollArrow) return kPartUpArrow;
    if (at >= len - kScrollArrow) return kPartDownArrow;
    TbRect t = ThumbRect(c);
    if (t.Empty()) return 0;  // an inactive bar has only its arrows
    if (t.Contains(p)) return kPartThumb;
    int thumbAt = vert ? t.top - b.top : t.left - b.left;
    // With the thumb at 79 to 121, a click at 50 pages up and one at 150 pages down.
    return at < thumbAt ? kPartPageUp : kPartPageDown;
}

short FindControlUnder(Window* w, TbPoint local, Control** found) {
    if (found) *found = nullptr;
    if (!w) return 0;
    auto& cs = w->Controls();
    // Searched from the last control to the first, because they are drawn in list order and a
    // later one covers an earlier one.
    for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
        short part = ControlPartAt(it->get(), local);
        if (part) {
            if (found) *found = it->get();
            return part;
        }
    }
    return 0;
}

// Follows the mouse in its own loop until the button is released. Returns the part if the release
// was still on it, otherwise 0; a thumb drag returns kPartThumb wherever it ends. start is in the
// window's local coordinates.
short TrackControlPart(Control* c, TbPoint start, const ControlAction& action) {
    if (!c || !c->owner) return 0;
    Window* w = c->owner;
    short part = ControlPartAt(c, start);
    if (!part) return 0;
    TbPoint p = start;
    // The thumb as it was at the start is kept for the whole drag. Each value is worked out from
    // it and the total distance moved, so rounding does not add up.
    TbRect thumb0 = ThumbRect(c);
    // Marks the pressed part, which DrawControlNow shows in a different colour.
    c->hilite = part;
    DrawControlNow(c);
    bool down = true;
    // The button is tested at the end of the pass, so even a very short click runs the action
    // once.
    while (down) {
        if (!WindowAlive(w)) return 0;
        p = w->ToLocal(MouseGlobal());
        if (part == kPartThumb) {
            bool vert = Vertical(c);
            int len = (vert ? c->bounds.Height() : c->bounds.Width()) - 2 * kScrollArrow;
            int thumbLen = vert ? thumb0.Height() : thumb0.Width();
            int moved = vert ? p.v - start.v : p.h - start.h;
            int span = std::max(1, len - thumbLen);
            int pos0 = vert ? thumb0.top - c->bounds.top - kScrollArrow : thumb0.left - c->bounds.left - kScrollArrow;
            // The reverse of the position sum in ThumbRect. From a thumb at 63 with a span of 126
            // and a range of 0 to 300, a move of 21 gives 84 * 300 / 126 = 200. The clamp holds
            // the thumb at the ends of the track.
            long v = c->minimum + static_cast<long>(std::clamp(pos0 + moved, 0, span)) * (c->maximum - c->minimum) / span;
            if (c->maximum > c->minimum) SetControlValue32(c, static_cast<int32_t>(v));
        } else if (action && ControlPartAt(c, p) == part) {
            // Called on each pass while the pointer is on the pressed part; it pauses when the
            // pointer slides off and goes on when it returns. Thumb drags do not call it.
            action(c, part);
        }
        // The action may have closed the window, and the control with it, so this comes before c
        // is used again.
        if (!WindowAlive(w)) return 0;
        // Drawn and presented on each pass, so the change is seen while the button is still down.
        DrawControlNow(c);
        w->Present();
        down = MouseButtonIsDown();
    }
    // The release ends the tracking; its mouse-up event is consumed here.
    FlushEvents(1u << kEvMouseUp);
    c->hilite = 0;
    DrawControlNow(c);
    if (part == kPartThumb) return kPartThumb;
    return ControlPartAt(c, w->ToLocal(MouseGlobal())) == part ? part : 0;
}

// Draws straight into the port without waiting for an update event. The clip is set to the whole
// port and put back at the end, so a narrower clip set by the caller does not limit the control.
void DrawControlNow(Control* c) {
    if (!c || !c->owner || !c->visible) return;
    Port& port = c->owner->GetPort();
    Region savedClip = port.Clip();
    port.SetClipRect(port.Bounds());
    TbRect b = c->bounds;
    switch (c->kind) {
        case ControlKind::kScrollBar: {
            bool vert = Vertical(c);
            port.FillRect(b, 0xE8E8E8);
            port.FrameRectColour(b, 0x707070);
            TbRect a1 = vert ? MakeRect(b.left, b.top, b.right, b.top + kScrollArrow)
                             : MakeRect(b.left, b.top, b.left + kScrollArrow, b.bottom);
            TbRect a2 = vert ? MakeRect(b.left, b.bottom - kScrollArrow, b.right, b.bottom)
                             : MakeRect(b.right - kScrollArrow, b.top, b.right, b.bottom);
            port.FillRect(a1, c->hilite == kPartUpArrow ? 0x808080 : 0xC8C8C8);
            port.FillRect(a2, c->hilite == kPartDownArrow ? 0x808080 : 0xC8C8C8);
            port.FrameRectColour(a1, 0x707070);
            port.FrameRectColour(a2, 0x707070);
            TbRect t = ThumbRect(c);
            if (!t.Empty()) {
                port.FillRect(t, c->hilite == kPartThumb ? 0x6080B0 : 0x90A8D0);
                port.FrameRectColour(t, 0x506080);
            }
            break;
        }
        case ControlKind::kPushButton: {
            // The button is painted and framed with the port's foreground colour, so the caller's
            // colour is saved and restored.
            uint32_t saveFore = port.ForeColour();
            port.SetForeColour(c->hilite ? 0x404040 : 0xF4F4F4);
            port.PaintRoundRect(b, 4);
            port.SetForeColour(0x000000);
            port.FrameRoundRect(b, 4);
            cairo_t* cr = port.BeginVector();
            if (c->hilite) cairo_set_source_rgb(cr, 1, 1, 1);
            else cairo_set_source_rgb(cr, 0, 0, 0);
            double tw = MeasureText(0, 12, 0, c->title);
            // The title is centred by its measured width: in a button 80 wide, a text of 50 starts
            // 15 from the left.
            DrawTextAt(cr, "DejaVu Sans", 12, 0, b.left + (b.Width() - tw) / 2, b.top + b.Height() / 2 + 4, c->title);
            port.EndVector();
            port.SetForeColour(saveFore);
            break;
        }
        case ControlKind::kCheckBox:
        case ControlKind::kRadio: {
            // A box of 12 by 12, centred in height: in a control 18 high it starts 3 below the
            // top. Radios are drawn with the same square box.
            TbRect box = MakeRect(b.left + 2, b.top + (b.Height() - 12) / 2, b.left + 14, b.top + (b.Height() - 12) / 2 + 12);
            port.FillRect(b, port.BackColour());
            port.FillRect(box, 0xFFFFFF);
            port.FrameRectColour(box, 0x000000);
            if (c->value) {
                TbRect in = box;
                // The mark is what is left of the box after 3 pixels on each side, 6 by 6.
                in.Inset(3, 3);
                port.FillRect(in, 0x000000);
            }
            cairo_t* cr = port.BeginVector();
            cairo_set_source_rgb(cr, 0, 0, 0);
            DrawTextAt(cr, "DejaVu Sans", 12, 0, b.left + 18, b.top + b.Height() / 2 + 4, c->title);
            port.EndVector();
            break;
        }
    }
    port.SetClip(savedClip);
}

void DrawAllControls(Window* w) {
    if (!w) return;
    for (auto& c : w->Controls()) DrawControlNow(c.get());
}

void DrawGrowBox(Window* w) {
    if (!w) return;
    Port& p = w->GetPort();
    // The same 15 by 15 corner that WindowPartAt reports as kPartGrow.
    TbRect r = MakeRect(p.Width() - 15, p.Height() - 15, p.Width(), p.Height());
    p.FillRect(r, 0xE0E0E0);
    for (int i = 4; i <= 12; i += 4) p.Line(r.right - i, r.bottom - 2, r.right - 2, r.bottom - i, 0x606060);
}

// ---------------------------------------------------------------------------------------------
// Dialog items and the one-line edit field.

constexpr const char* kStaticTextFace = "DejaVu Sans";
constexpr double kStaticTextSize = 12;

// Splits the text into the lines to draw: each CR or LF ends a line, and longer paragraphs are
// broken at spaces. An empty paragraph gives an empty line, so blank lines keep their height.
static std::vector<std::string> WrapStaticText(const std::string& text, int width) {
    std::vector<std::string> lines;
    const auto fits = [width](const std::string& line) {
        return MeasureTextInFace(kStaticTextFace, kStaticTextSize, 0, line) <= width;
    };
    std::size_t start = 0;
    // The end of the text is included as a start, so empty text gives one empty line and text
    // ending in a break gives an empty last line.
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Words go on the line while they fit; a word wider than the item has a line of its own.
        std::string line;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            const std::size_t space = paragraph.find(' ', at);
            const std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
            // If "one two" fits but "one two three" does not, the lines are "one two" and "three".
            // Spaces at the start of a line drop out, because an empty line takes the word without
            // a space before it.
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && !fits(longer)) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            if (space == std::string::npos) break;
            at = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// What an edit field shows: its text, or for a password field one '*' per character (the
// selection and caret offsets are mapped to the same characters).
static std::string ShownEditText(const DialogItem* it, std::size_t upTo) {
    const std::string part = it->text.substr(0, std::min(upTo, it->text.size()));
    if (!it->masked) return part;
    std::size_t chars = 0;
    // Counts the bytes that do not continue a UTF-8 character, so a character of two or three
    // bytes shows as one star.
    for (unsigned char c : part) chars += (c & 0xC0) != 0x80;
    return std::string(chars, '*');
}

// The caller must pass the number of an existing item; it is not tested here. DrawDialogItems has
// set the clip.
static void DrawEditItem(Window* w, short n) {
    DialogItem* it = w->Item(n);
    Port& port = w->GetPort();
    TbRect frame = it->rect;
    // The frame lies 3 pixels outside the item, which is why an edit invalidates a rectangle
    // larger by 3 on each side.
    frame.Inset(-3, -3);
    port.FillRect(it->rect, 0xFFFFFF);
    port.FrameRectColour(frame, 0x808080);
    bool focused = w->focusItem == n;
    // The stored offsets are limited to the text's length, in case the text has become shorter
    // since they were set.
    std::size_t s = std::min(it->selStart, it->text.size()), e = std::min(it->selEnd, it->text.size());
    // The baseline is 12 below the top, or 3 above the bottom in a low field: a height of 10 gives
    // 7.
    int base = it->rect.top + std::min<int>(it->rect.Height() - 3, 12);
    if (focused && e > s) {
        // Measured on the shown text, so in a password field the highlight falls on the stars. It
        // is filled before the text is drawn, or it would cover it.
        int x0 = static_cast<int>(MeasureText(0, 12, 0, ShownEditText(it, s)));
        int x1 = static_cast<int>(MeasureText(0, 12, 0, ShownEditText(it, e)));
        port.FillRect(MakeRect(it->rect.left + 1 + x0, it->rect.top, it->rect.left + 1 + x1, it->rect.bottom),
                      port.HiliteColour());
    }
    cairo_t* cr = port.BeginVector();
    cairo_rectangle(cr, it->rect.left, it->rect.top, it->rect.Width(), it->rect.Height());
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    DrawTextAt(cr, "DejaVu Sans", 12, 0, it->rect.left + 1, base, ShownEditText(it, it->text.size()));
    port.EndVector();
    // The caret is shown only in the focused field and only when nothing is selected.
    if (focused && e == s) {
        int x = it->rect.left + 1 + static_cast<int>(MeasureText(0, 12, 0, ShownEditText(it, it->caret)));
        port.Line(x, it->rect.top + 1, x, it->rect.bottom - 2, 0x000000);
    }
}

// Redraws the items in number order, then the controls, then the default button's frame. area
// limits the drawing of items; null means the whole port.
void DrawDialogItems(Window* w, const Region* area) {
    if (!w) return;
    Port& port = w->GetPort();
    Region saved = port.Clip();
    if (area) port.SetClip(*area);
    else port.SetClipRect(port.Bounds());
    for (short n = 1; n <= w->ItemCount(); ++n) {
        DialogItem* it = w->Item(n);
        if (it->rect.top < 0) continue;  // moved out of sight
        switch (it->kind) {
            case ItemKind::kStaticText: {
                // The background is filled first, so that a shorter text does not leave parts of
                // the old one behind.
                port.FillRect(it->rect, port.BackColour());
                cairo_t* cr = port.BeginVector();
                cairo_rectangle(cr, it->rect.left, it->rect.top, it->rect.Width(), it->rect.Height());
                cairo_clip(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                // Lines are broken at CR/LF and where the next word would pass the item's right
                // edge; each line is drawn from the item's left edge.
                int base = it->rect.top + 12;
                for (const std::string& line : WrapStaticText(it->text, it->rect.Width())) {
                    DrawTextAt(cr, kStaticTextFace, kStaticTextSize, 0, it->rect.left, base, line);
                    // Baselines lie 12, 27, 42 and so on below the item's top.
                    base += 15;
                }
                port.EndVector();
                break;
            }
            case ItemKind::kEditText: DrawEditItem(w, n); break;
            case ItemKind::kUser:
                if (it->userDraw) {
                    PortSaver keep;
                    // The item's own drawing function gets its window's port as the current one.
                    SetCurrentPort(&port);
                    it->userDraw(w, n);
                }
                break;
            case ItemKind::kIcon:
                // If the icon cannot be drawn, a red frame marks its place; pictures below are
                // treated the same way.
                if (!port.DrawIcon(it->resourceId, it->rect)) port.FrameRectColour(it->rect, 0xFF0000);
                break;
            case ItemKind::kPicture:
                if (!port.DrawPicture(it->resourceId, it->rect)) port.FrameRectColour(it->rect, 0xFF0000);
                break;
            default: break;
        }
    }
    // Buttons, check boxes, radios and scroll bars are drawn here from the control list, not in
    // the switch above.
    for (auto& c : w->Controls()) DrawControlNow(c.get());
    // The default button carries a heavier frame.
    if (DialogItem* d = w->Item(w->defaultItem); d && d->kind == ItemKind::kButton && d->rect.top >= 0) {
        TbRect r = d->rect;
        r.Inset(-3, -3);
        // A frame 2 pixels thick, 3 outside the button. The pen is then set to 1 by 1, whatever it
        // was before.
        port.SetPenSize(2, 2);
        port.FrameRectColour(r, 0x000000);
        port.SetPenSize(1, 1);
    }
    port.SetClip(saved);
}

// Moves the focus to an edit item and selects its whole text. Other kinds and numbers out of range
// leave the focus where it is.
void SelectEditItem(Window* w, short item) {
    if (!w) return;
    DialogItem* it = w->Item(item);
    if (!it || it->kind != ItemKind::kEditText) return;
    if (w->focusItem && w->focusItem != item) {
        // The field that loses the focus is redrawn with its frame, to take away its caret or
        // selection.
        if (DialogItem* old = w->Item(w->focusItem)) w->Invalidate(MakeRect(old->rect.left - 3, old->rect.top - 3, old->rect.right + 3, old->rect.bottom + 3));
    }
    w->focusItem = item;
    it->selStart = 0;
    it->selEnd = it->text.size();
    it->caret = it->text.size();
    w->Invalidate(it->rect);
}

void SetItemText(Window* w, short item, const std::string& text) {
    if (!w) return;
    DialogItem* it = w->Item(item);
    if (!it) return;
    it->text = text;
    // Controls are drawn from their own title, so it has to follow the item's text.
    if (it->control) it->control->title = text;
    // The caret stays where it was but not past the new end: caret 5 with the new text "abc"
    // becomes 3. In the focused field the next line selects everything instead.
    it->caret = it->selStart = it->selEnd = std::min(it->caret, text.size());
    if (w->focusItem == item) { it->selStart = 0; it->selEnd = it->caret = text.size(); }
    w->Invalidate(it->rect);
}

// Returns the item's number, or 0 if there is none. A signature of 0 matches nothing, so items
// without one are not found by their id alone.
short FindItemByControlID(Window* w, uint32_t signature, short id) {
    if (!w || !WindowAlive(w)) return 0;
    for (short i = 1; i <= w->ItemCount(); ++i) {
        const DialogItem* it = w->Item(i);
        if (it && it->signature == signature && signature != 0 && it->controlId == id) return i;
    }
    return 0;
}

std::string GetItemText(Window* w, short item) {
    if (!w) return {};
    DialogItem* it = w->Item(item);
    return it ? it->text : std::string();
}

// Steps back one whole UTF-8 character by passing over continuation bytes: in "aé", three bytes
// long, offset 3 goes to 1. NextCharStart goes from 1 to 3.
static std::size_t PrevCharStart(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}
static std::size_t NextCharStart(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Applies a key to the focused edit item. True means the key was used up; false leaves it to the
// caller, as happens with no focus or with a control character not handled here.
bool EditItemKey(Window* w, const TbEvent& e) {
    if (!w || !w->focusItem) return false;
    DialogItem* it = w->Item(w->focusItem);
    if (!it || it->kind != ItemKind::kEditText) return false;
    uint8_t ch = static_cast<uint8_t>(e.message & 0xFF);
    std::size_t s = std::min(it->selStart, it->text.size()), en = std::min(it->selEnd, it->text.size());
    if (ch == kChLeft || ch == kChRight) {
        // With a selection, an arrow key goes to that end of it and does not step a character
        // further.
        if (en > s) it->caret = ch == kChLeft ? s : en;
        else it->caret = ch == kChLeft ? PrevCharStart(it->text, it->caret) : NextCharStart(it->text, it->caret);
        it->selStart = it->selEnd = it->caret;
    } else if (ch == kChBackspace || ch == kChDelete) {
        // Backspace and Delete both remove a selection and nothing else, leaving the caret where
        // it began.
        if (en > s) it->text.erase(s, en - s), it->caret = s;
        else if (ch == kChBackspace && it->caret > 0) {
            std::size_t p = PrevCharStart(it->text, it->caret);
            it->text.erase(p, it->caret - p);
            it->caret = p;
        } else if (ch == kChDelete && it->caret < it->text.size()) {
            it->text.erase(it->caret, NextCharStart(it->text, it->caret) - it->caret);
        }
        it->selStart = it->selEnd = it->caret;
    } else if (ch == kChTab) {
        // Tab moves to the next edit item.
        short n = w->focusItem;
        for (short k = 1; k <= w->ItemCount(); ++k) {
            // Starts with the item after the focused one and wraps round: with 5 items and the
            // focus on 4 it tries 5, 1, 2, 3 and last 4 itself.
            short cand = static_cast<short>((n + k - 1) % w->ItemCount() + 1);
            if (w->Item(cand)->kind == ItemKind::kEditText) {
                SelectEditItem(w, cand);
                break;
            }
        }
        // Returns before the invalidation below, because SelectEditItem has already invalidated
        // both fields.
        return true;
    } else if (ch >= 32) {
        // Key events carry one byte; bytes of 128 and above are Mac Roman characters.
        std::string add;
        if (ch < 128) add = std::string(1, static_cast<char>(ch));
        else {
            char32_t cp = detail::MacRomanHigh(ch);
            // The text is kept as UTF-8: code points below 0x800 take two bytes, the others here
            // three. For 0xE9 the bytes are 0xC3 and 0xA9.
            if (cp < 0x800) add = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
            else add = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (cp & 0x3F))};
        }
        if (en > s) it->text.erase(s, en - s), it->caret = s;
        // The limit counts bytes, so an accented character uses two or three of them. A key that
        // no longer fits is used up without being inserted.
        if (it->text.size() + add.size() > 256) return true;  // one-line fields hold at most 256 bytes
        it->text.insert(std::min(it->caret, it->text.size()), add);
        it->caret += add.size();
        it->selStart = it->selEnd = it->caret;
    } else {
        return false;
    }
    w->Invalidate(MakeRect(it->rect.left - 3, it->rect.top - 3, it->rect.right + 3, it->rect.bottom + 3));
    return true;
}

namespace detail {

// The characters of Mac OS Roman bytes 128 to 255: key events carry one byte.
static const char32_t kHigh[128] = {
                0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
                0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
                0x2020, 0xB0, 0xA2, 0xA3, 0xA7, 0x2022, 0xB6, 0xDF, 0xAE, 0xA9, 0x2122, 0xB4, 0xA8, 0x2260, 0xC6, 0xD8,
                0x221E, 0xB1, 0x2264, 0x2265, 0xA5, 0xB5, 0x2202, 0x2211, 0x220F, 0x3C0, 0x222B, 0xAA, 0xBA, 0x3A9, 0xE6, 0xF8,
                0xBF, 0xA1, 0xAC, 0x221A, 0x192, 0x2248, 0x2206, 0xAB, 0xBB, 0x2026, 0xA0, 0xC0, 0xC3, 0xD5, 0x152, 0x153,
                0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xF7, 0x25CA, 0xFF, 0x178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
                0x2021, 0xB7, 0x201A, 0x201E, 0x2030, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
                0xF8FF, 0xD2, 0xDA, 0xDB, 0xD9, 0x131, 0x2C6, 0x2DC, 0xAF, 0x2D8, 0x2D9, 0x2DA, 0xB8, 0x2DD, 0x2DB, 0x2C7};

char32_t MacRomanHigh(uint8_t byte) { return byte < 128 ? byte : kHigh[byte - 128]; }

// The reverse of MacRomanHigh, by a search through the table. A character that has no byte gives
// 0.
uint8_t UnicodeToMacRomanByte(char32_t cp) {
    if (cp < 128) return static_cast<uint8_t>(cp);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == cp) return static_cast<uint8_t>(128 + i);
    return 0;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Window frame tracking.

void TrackWindowDrag(Window* w, TbPoint start, const TbRect& limit) {
    if (!WindowAlive(w)) return;
    // Each position is worked out from the bounds at the start and the total distance, not from
    // the previous step.
    TbRect g0 = w->GlobalBounds();
    while (MouseButtonIsDown()) {
        if (!WindowAlive(w)) return;
        TbPoint p = MouseGlobal();
        // The limit holds the pointer, not the window, so part of the window may pass it. An empty
        // rectangle sets no limit.
        if (!limit.Empty()) {
            p.h = static_cast<short>(std::clamp<int>(p.h, limit.left, limit.right - 1));
            p.v = static_cast<short>(std::clamp<int>(p.v, limit.top, limit.bottom - 1));
        }
        // With the left edge at 100, a press at h 150 and the pointer now at 180, the window moves
        // to 130.
        w->MoveTo(g0.left + (p.h - start.h), g0.top + (p.v - start.v));
    }
    FlushEvents(1u << kEvMouseUp);
}

// Waits for the release and returns true only if it falls on the same part of the same window, so
// sliding off the box cancels the click.
bool TrackWindowBox(Window* w, TbPoint, short part) {
    while (MouseButtonIsDown()) {
    }
    FlushEvents(1u << kEvMouseUp);
    // Tested after the wait, since the window may have gone in the meantime.
    if (!WindowAlive(w)) return false;
    Window* under = nullptr;
    return WindowPartAt(MouseGlobal(), &under) == part && under == w;
}

// Does not resize the window: it returns the size wanted, with the height in the upper 16 bits and
// the width in the lower, or 0 if it is unchanged. The caller passes it on to Resize.
long TrackWindowGrow(Window* w, TbPoint start, const TbRect& lim) {
    if (!WindowAlive(w)) return 0;
    TbRect g = w->GlobalBounds();
    while (MouseButtonIsDown()) {
    }
    FlushEvents(1u << kEvMouseUp);
    TbPoint p = MouseGlobal();
    // lim holds sizes, not places: left and top are the smallest width and height, right and
    // bottom the largest. The inner max keeps the clamp's bounds in order.
    int width = std::clamp<int>(g.Width() + (p.h - start.h), lim.left, std::max<int>(lim.left, lim.right));
    int height = std::clamp<int>(g.Height() + (p.v - start.v), lim.top, std::max<int>(lim.top, lim.bottom));
    if (width == g.Width() && height == g.Height()) return 0;
    // A window of 300 by 200 dragged by 20 and 10 gives 210 << 16 | 320.
    return (static_cast<long>(height) << 16) | (width & 0xFFFF);
}

void ZoomWindowTo(Window* w, bool zoomOut) {
    if (!WindowAlive(w)) return;
    if (zoomOut) {
        // Saved before the move, as these are the bounds that zooming in goes back to. Zoom out
        // only a window that is not zoomed yet, or the large bounds are saved in their place.
        w->SetUnzoomedBounds(w->GlobalBounds());
        TbRect s = MainScreenBounds();
        // Leaves 4 pixels at the sides and the bottom, and room for the title bar under the menu
        // bar. On a screen of 1024 by 768 at the origin the content runs from 4, 44 to 1020, 764.
        TbRect to = MakeRect(s.left + 4, s.top + MenuBarHeight() + 22, s.right - 4, s.bottom - 4);
        w->MoveTo(to.left, to.top);
        w->Resize(to.Width(), to.Height());
        w->SetZoomed(true);
    } else {
        TbRect to = w->UnzoomedBounds();
        w->MoveTo(to.left, to.top);
        w->Resize(to.Width(), to.Height());
        w->SetZoomed(false);
    }
}

// ---------------------------------------------------------------------------------------------

std::vector<ScreenInfo> Screens() {
    if (State().backend) return State().backend->GetScreens();
    // Without a backend there is one main screen of 1024 by 768, so placing and hit testing still
    // have bounds to work with.
    return {ScreenInfo{MakeRect(0, 0, 1024, 768), true}};
}

TbRect MainScreenBounds() {
    for (const auto& s : Screens())
        if (s.main) return s.bounds;
    return MakeRect(0, 0, 1024, 768);
}

short MenuBarHeight() { return 22; }

// ---------------------------------------------------------------------------------------------
// Window places.

void SetOtherWindowFrames(std::function<std::vector<TbRect>()> frames) { State().otherWindowFrames = std::move(frames); }

// The global rectangles a new window should keep clear of, title bars included. Skipped are self,
// hidden windows, plain windows and those still waiting for a place.
std::vector<TbRect> ShownWindowFrames(const Window* self) {
    std::vector<TbRect> frames;
    const auto& pending = State().placePending;
    for (const auto& w : State().windows) {
        if (w.get() == self || !w->Visible() || w->Style() == WindowStyle::kPlain) continue;
        if (std::find(pending.begin(), pending.end(), w.get()) != pending.end()) continue;  // not placed yet
        // The bar is joined to the content: a content top of 100 gives a frame top of 80. A window
        // without a bar is joined with itself and stays the same.
        frames.push_back(UnionRects(w->GlobalBounds(), w->TitleBarGlobal().Empty() ? w->GlobalBounds() : w->TitleBarGlobal()));
    }
    // These come after the program's own windows; FindFreeWindowPlace relies on that order.
    if (State().otherWindowFrames)
        for (const TbRect& r : State().otherWindowFrames())
            if (!r.Empty()) frames.push_back(r);
    return frames;
}

namespace {

constexpr int kPlaceGap = 4;        // between a placed window and its neighbours
constexpr int kCascadeStep = 24;    // a title bar and a little: each cascaded title stays in sight

// Content of `size` at (left, top), moved as little as needed onto the area (below the menu bar
// on the main screen); a window larger than the area keeps its top-left corner in it.
TbRect KeptInArea(const TbRect& size, int left, int top, const TbRect& area) {
    // The right and bottom limits are applied first and the left and top ones last, so the latter
    // win. In an area from 0 to 1024, left 900 with width 300 becomes 724; width 1200 gives -176
    // and then 0.
    left = std::min(left, area.right - size.Width());
    top = std::min(top, area.bottom - size.Height());
    left = std::max<int>(left, area.left);
    top = std::max<int>(top, area.top);
    return MakeRect(left, top, left + size.Width(), top + size.Height());
}

}  // namespace

// Has to be called before Show; a window already visible keeps its place.
void PlaceWhenFirstShown(Window* w) {
    if (WindowAlive(w) && !w->Visible()) State().placeWhenShown.insert(w);
}

// Releasing does not place anything yet, it only sets placeWhenIdle. holdPlaces stays set until
// PlaceHeldWindows runs, so windows shown in between still join the queue. Holding again calls the
// planned placing off.
void HoldWindowPlaces(bool hold) {
    auto& st = State();
    if (hold) {
        st.holdPlaces = true;
        st.placeWhenIdle = false;
    } else if (st.holdPlaces) {
        st.placeWhenIdle = true;
    }
}

void detail::PlaceHeldWindows() {
    auto& st = State();
    st.holdPlaces = false;
    st.placeWhenIdle = false;
    // First every window whose own place is free keeps it (the first windows' places are laid
    // out not to meet), in the order they were shown; then the others take free places among
    // them. Placed in one pass, an early panel took the place of a main window shown after it.
    std::vector<Window*> moving;
    // A copy, because the loop changes placePending.
    const std::vector<Window*> order = st.placePending;
    for (Window* w : order) {
        // Once out of the queue, the window counts as shown for those tested after it, so a place
        // that is kept is taken from then on.
        st.placePending.erase(std::find(st.placePending.begin(), st.placePending.end(), w));
        const TbRect place = FindFreeWindowPlace(w->GlobalBounds(), !w->TitleBarGlobal().Empty(), w);
        if (place == w->GlobalBounds()) continue;
        moving.push_back(w);
        st.placePending.push_back(w);  // counts as no window until it has its place
    }
    for (Window* w : moving) {
        st.placePending.erase(std::find(st.placePending.begin(), st.placePending.end(), w));
        // Each window leaves the queue just before it is placed, so the next ones see it at its
        // new place.
        const TbRect place = FindFreeWindowPlace(w->GlobalBounds(), !w->TitleBarGlobal().Empty(), w);
        if (place != w->GlobalBounds()) w->MoveTo(place.left, place.top);
    }
}

// Takes and returns content bounds. Tries in turn the wanted place moved onto the area, the
// nearest free place beside a shown window or the area's edges, and the place on a coarse grid
// that covers least; failing all that, it returns the first of these.
TbRect FindFreeWindowPlace(const TbRect& wanted, bool titleBar, const Window* self) {
    const int bar = titleBar ? kTitleBarHeight : 0;
    TbRect area = MainScreenBounds();
    area.top = static_cast<short>(area.top + MenuBarHeight());  // the content starts below the menu bar
    const TbRect start = KeptInArea(wanted, wanted.left, wanted.top, area);
    const std::vector<TbRect> shown = ShownWindowFrames(self);
    // Places are chosen by content but compared by frame, so the new window's title bar has to be
    // free as well.
    auto frameOf = [bar](const TbRect& content) {
        TbRect f = content;
        f.top = static_cast<short>(f.top - bar);
        return f;
    };
    auto free = [&](const TbRect& content) {
        const TbRect f = frameOf(content);
        for (const TbRect& s : shown)
            if (!SectRects(f, s).Empty()) return false;
        return true;
    };
    auto fits = [&](const TbRect& c) {
        return c.left >= area.left && c.top >= area.top && c.right <= area.right && c.bottom <= area.bottom;
    };
    if (free(start)) return start;
    // Places beside the shown windows (right of, below, left of and above each) and along the
    // area's edges; the nearest free one wins.
    std::vector<int> lefts = {start.left, area.left + kPlaceGap}, tops = {start.top, area.top};
    for (const TbRect& s : shown) {
        // Take a frame from 100, 80 to 400, 300 and a new window of 200 by 100 with a title bar.
        // The lefts added are 404, -104 and 100, the tops 324, -24 and 100; fits later drops the
        // negative ones. The bar is added below a frame to leave room for the new title bar.
        lefts.push_back(s.right + kPlaceGap);
        lefts.push_back(s.left - kPlaceGap - start.Width());
        lefts.push_back(s.left);
        tops.push_back(s.bottom + kPlaceGap + bar);
        tops.push_back(s.top - kPlaceGap - start.Height());
        tops.push_back(s.top + bar);
    }
    bool found = false;
    TbRect best;
    long bestDistance = 0;
    for (int left : lefts) {
        for (int top : tops) {
            const TbRect c = MakeRect(left, top, left + start.Width(), top + start.Height());
            if (!fits(c) || !free(c)) continue;
            const long dh = left - start.left, dv = top - start.top;
            // The squared distance is enough, since it is only compared. On a tie the place found
            // first stays.
            const long d = dh * dh + dv * dv;
            if (!found || d < bestDistance) {
                found = true;
                best = c;
                bestDistance = d;
            }
        }
    }
    if (found) return best;
    // No free place: the place that covers least of the shown windows, stepping 24 pixels
    // (a title bar) over the screen; the outputs' windows count ten times (a window under an
    // output's picture is not seen at all), and a place where a shown window has its corner is
    // passed over, so that every title bar stays in sight. Ties go to the nearest.
    std::vector<bool> other(shown.size(), false);
    {
        const std::size_t own = shown.size() - (State().otherWindowFrames ? State().otherWindowFrames().size() : 0);
        for (std::size_t k = own; k < shown.size(); ++k) other[k] = true;
    }
    auto covered = [&](const TbRect& c) {
        const TbRect f = frameOf(c);
        long area = 0;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const TbRect m = SectRects(f, shown[k]);
            if (m.Empty()) continue;
            // Less than 12 pixels apart both ways counts as the same corner: frames at 100, 80 and
            // 108, 86 clash, while 124, 104 is far enough.
            if (std::abs(shown[k].left - f.left) < kCascadeStep / 2 && std::abs(shown[k].top - f.top) < kCascadeStep / 2)
                return -1L;  // on a corner
            // An overlap of 50 by 40 costs 2000, or 20000 under an output's window. Overlaps with
            // several windows are added up.
            area += static_cast<long>(m.Width()) * m.Height() * (other[k] ? 10 : 1);
        }
        return area;
    };
    // Negative means that no place has been chosen yet; bestDistance is not read before the first
    // one is.
    long bestCover = -1;
    // The grid starts at the area's top-left corner and stops where the window would pass its
    // edges, so no test with fits is needed. A window larger than the area gets no grid place at
    // all.
    for (int top = area.top; top + start.Height() <= area.bottom; top += kCascadeStep) {
        for (int left = area.left; left + start.Width() <= area.right; left += kCascadeStep) {
            const TbRect c = MakeRect(left, top, left + start.Width(), top + start.Height());
            const long cover = covered(c);
            if (cover < 0) continue;
            const long dh = left - start.left, dv = top - start.top;
            const long d = dh * dh + dv * dv;
            if (bestCover < 0 || cover < bestCover || (cover == bestCover && d < bestDistance)) {
                bestCover = cover;
                best = c;
                bestDistance = d;
            }
        }
    }
    if (bestCover >= 0) return best;
    // Reached when the window is larger than the area or each grid place falls on some window's
    // corner.
    return start;
}

}  // namespace orv::platform
