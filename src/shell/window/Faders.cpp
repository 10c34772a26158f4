// Drag faders.
#include "shell/window/Faders.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/logs.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

// Edits an integer by dragging, in one of two modal loops that do not return until the edit is
// over. Both loops fill a fader record on their own stack and hand it to the callback, so a
// callback must not keep that pointer. The pop-up loop recomputes the value from an anchor plus
// the distance dragged, redraws its small window and writes the target on each pass. The
// windowless loop adds each movement to the value and writes the target once, after the drag. Both
// test the range first, because the knob arithmetic divides by it.
constexpr short kSlotPicture = 5200;
constexpr short kKnobIcon = 154;

// Screen y grows downward, so the offset is taken from the travel: the minimum sits at 87 and the
// maximum at 0. With a range of 0 to 100 and a value of 50, the offset is 50 * 87 / 100 = 43 and
// the knob top is 44. The value must already be clamped, and the minimum must be below the
// maximum.
int KnobTop(const ONE_MOVINGFADER& f) {
    const int offset = (f.value - f.minimum) * kFaderTravel / (f.maximum - f.minimum);
    return kFaderTravel - offset;
}

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Events the windowless fader has seen since the last mouse-up: the first two drags only settle.
int gWindowlessEvents = 0;

// True means the caller must give up. Equal bounds are refused too, since the maximum less the
// minimum is a divisor.
bool RefuseRange(int minimum, int maximum) {
    if (minimum < maximum) return false;
    printToLog(kLogWrite, kLogStartup, 0, 0, "FADER - refused: minimum %d is not below maximum %d", minimum, maximum);
    return true;
}

}  // namespace

// Takes the place of a null callback in the pop-up fader, so the loop can call without testing.
// Its 0 to message 2 makes the loop show the plain number.
intptr_t FaderNullPosMessages(ONE_MOVINGFADER*, short) { return 0; }

short UFInitMethods(MPANE_METHODS* m) {
    m->Draw = UFDraw;
    m->MouseClick = UFMouseClick;
    m->Open = UFOpen;
    return 0;
}

void UFDraw(WDLISTITEM* pane, DialogPtr dialog) {
    if (!pane || !dialog) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    short kind = 0;
    void* handle = nullptr;
    Rect r;
    WDGetDialogItem(dialog, pane->item, &kind, &handle, &r);
    platform::CurrentPort()->EraseRect(r);
    platform::CurrentPort()->FrameRect(r);
}

short UFMouseClick(WDLISTITEM*, DialogPtr, EventRecord*) { return 0; }
void UFOpen(WDLISTITEM*, DialogPtr) {}

void DrawFaderSliderGWorld(Rect* knob) {
    platform::Port* p = platform::CurrentPort();
    if (!p || !knob) return;
    platform::Port off(kFaderWindowWidth, kFaderWindowHeight);
    {
        platform::PortSaver keep;
        platform::SetCurrentPort(&off);
        const platform::PictureResource* slot = platform::FindPicture(kSlotPicture);
        if (slot) off.DrawPicture(kSlotPicture, platform::MakeRect(0, 0, slot->width, slot->height));
        // DrawColourIcon with flag 0x1 writes the icon's size back into the rectangle it gets, so
        // it is given a copy and the caller's knob stays as it was.
        Rect at = *knob;
        DrawColourIcon(kKnobIcon, &at, 0x1);
    }
    const Rect all = platform::MakeRect(0, 0, kFaderWindowWidth, kFaderWindowHeight);
    // Slot and knob are composed off screen and arrive in one copy, so the window does not show
    // the slot without its knob while dragging.
    p->CopyFrom(off, all, all);
}

short NewEditMovingFader(short, Rect* rect, int* target, int minimum, int maximum, FaderCallback callback,
                         void* userData) {
    if (!target || !rect || RefuseRange(minimum, maximum)) return 0;
    ONE_MOVINGFADER f;
    f.value = *target;
    f.target = target;
    f.minimum = minimum;
    f.maximum = maximum;
    f.userData = userData;
    f.callback = callback ? callback : FaderNullPosMessages;
    f.rect = *rect;
    platform::Port* callerPort = platform::CurrentPort();
    // With no window behind the current port, the rectangle is taken as global already and nothing
    // is invalidated at the end.
    platform::Window* caller = callerPort ? callerPort->Owner() : nullptr;
    platform::PortSaver keep;

    // The window opens with the knob under the pointer.
    const Point mouse = platform::MouseGlobal();
    Point corner{rect->top, rect->left};
    if (caller) corner = caller->ToGlobal(corner);
    // Only the horizontal place comes from the rectangle; the vertical one follows the pointer.
    corner.v = mouse.v;
    // The target may hold a value outside the limits, and an unclamped one would place the window
    // away from the pointer. For a range of 0 to 100 and a value of 25, the offset is 21, so the
    // window's top goes 87 - 21 = 66 pixels above the pointer, which then meets the knob's top.
    const int clampedForPlace = Clamp(f.value, minimum, maximum);
    const int offset = (clampedForPlace - minimum) * kFaderTravel / (maximum - minimum);
    corner.v = static_cast<short>(corner.v - (kFaderTravel - offset));
    const Rect global = platform::MakeRect(corner.h, corner.v, corner.h + kFaderWindowWidth, corner.v + kFaderWindowHeight);
    platform::Window* w = platform::NewToolboxWindow(global, "", platform::WindowStyle::kPlain, true);
    if (!w) return 0;
    w->Show();
    platform::SetCurrentPort(&w->GetPort());
    const Point start = mouse;
    platform::HideCursorUntilMoved();
    // The drag distance is added to this anchor, not to the last value, so a pass that reads the
    // same pointer position gives the same value again.
    int anchor = f.value;
    bool drawn = false;

    for (;;) {
        int step = 0;
        bool keyStep = false, changed = false, ended = false;
        platform::TbEvent e;
        const uint32_t mask = (1u << platform::kEvMouseDown) | (1u << platform::kEvMouseUp) |
                              (1u << platform::kEvKeyDown) | (1u << platform::kEvAutoKey);
        if (platform::TakePendingEvent(mask, e)) {
            if (e.what == platform::kEvMouseDown || e.what == platform::kEvMouseUp) ended = true;
            const uint8_t ch = static_cast<uint8_t>(e.message & 0xFF);
            if (ch == platform::kChUp) step = 1, keyStep = true;
            else if (ch == platform::kChDown) step = -1, keyStep = true;
        } else {
            const bool down = platform::MouseButtonIsDown();
            // Upward movement lowers v and so gives a positive step.
            step = start.v - platform::MouseGlobal().v;
            if (!down && !platform::TakePendingEvent(1u << platform::kEvMouseUp, e)) ended = true;
        }
        // Leaves before the step is applied, so movement seen in the ending pass is dropped. If
        // this happens on the first pass, the target has not been written at all.
        if (ended || !platform::WindowAlive(w) || platform::QuitRequested()) break;
        if (keyStep || step != 0) {
            f.value = anchor + step;
            f.step = step;
            f.stepMultiplier = 1;
            if (!(platform::KeyModifiers() & platform::kModShift)) f.callback(&f, 4);
            step *= f.stepMultiplier;
            if (keyStep) anchor += step;
            // Folds a long drag into the anchor and puts the pointer back, so the screen edge does
            // not stop the drag. With the start at 300, the pointer at 199 and an anchor of 50,
            // the step is 101: the anchor becomes 151 and the next distance is measured from 300
            // again.
            if (step > kFaderReanchor || step < -kFaderReanchor) {
                platform::WarpMouse(start);
                anchor += step;
                step = 0;
            }
            changed = true;
        }
        if (!drawn || changed) {
            // Clamped before KnobTop and before the target is written, so the knob stays within
            // its travel and the target within its limits.
            f.value = Clamp(f.value, minimum, maximum);
            Rect knob = platform::MakeRect(5, KnobTop(f), 5, KnobTop(f));
            DrawFaderSliderGWorld(&knob);
            // The answer is copied into a string at once, so the callback's buffer need not
            // outlive this statement.
            const auto* asked = reinterpret_cast<const char*>(f.callback(&f, 2));
            std::string text = asked ? std::string(asked).substr(0, 255) : std::to_string(f.value);
            // DrawGenText takes no font number and draws in the last font set, so this has to come
            // first.
            SetDFont(16);
            Rect at = platform::MakeRect(3, 126, kFaderWindowWidth, 129);
            DrawGenText(97, text.c_str(), &at, 58, 58, 0, 0);
            w->Present();
            drawn = true;
        }
        *target = f.value;
        // Sent on each pass, changed or not, and after the target is written, so the callback can
        // read either one. It may also close the window, hence the test that follows.
        f.callback(&f, 1);
        if (!platform::WindowAlive(w)) break;
    }
    if (platform::WindowAlive(w)) {
        // Leaves the pointer on the knob. The conversion needs the window, so it comes before the
        // disposal.
        if (drawn) platform::WarpMouse(w->ToGlobal(Point{static_cast<short>(KnobTop(f)), 6}));
        platform::DisposeToolboxWindow(w);
    }
    platform::ShowCursorAgain();
    // The callback may have closed the caller's window during the edit, so it is tested before it
    // is used.
    if (caller && platform::WindowAlive(caller)) caller->Invalidate(*rect);
    return 0;
}

// Unlike the pop-up, this needs a callback, since nothing else shows the value while it changes. A
// null rectangle is allowed and means a vertical drag.
short NewGLEditMovingFader(short mode, Rect* rect, int* target, int minimum, int maximum, FaderCallback callback,
                           void* userData) {
    if (!target || !callback || RefuseRange(minimum, maximum)) return 0;
    const Point home = platform::MouseGlobal();
    ONE_MOVINGFADER f;
    f.value = *target;
    f.target = target;
    f.minimum = minimum;
    f.maximum = maximum;
    f.userData = userData;
    f.callback = callback;
    if (rect) f.rect = *rect;
    f.horizontal = mode == 1 && rect && rect->Width() > rect->Height();
    platform::Port* port = platform::CurrentPort();
    f.window = port ? port->Owner() : nullptr;

    platform::HideCursorUntilMoved();
    Point last = platform::MouseGlobal();
    // Clamping after each event means no overshoot builds up: turning back at a limit changes the
    // value at once.
    auto settle = [&] {
        f.value = std::min(std::max(f.value, minimum), maximum);
        f.callback(&f, 1);
    };
    platform::TbEvent e;
    for (;;) {
        if (platform::TakePendingEvent(1u << platform::kEvMouseUp, e)) {
            gWindowlessEvents = 0;
            break;
        }
        if (platform::TakePendingEvent((1u << platform::kEvKeyDown) | (1u << platform::kEvAutoKey), e)) {
            ++gWindowlessEvents;
            const uint8_t ch = static_cast<uint8_t>(e.message & 0xFF);
            if (ch >= '1' && ch <= '9') f.value += ch - '1';
            else if (ch == platform::kChUp) f.value += 1;
            else if (ch == platform::kChDown) f.value -= 1;
            settle();
            continue;
        }
        if (platform::TakePendingEvent(1u << platform::kEvMouseWheel, e)) {
            ++gWindowlessEvents;
            f.value += static_cast<int>(platform::WheelDelta(e));
            settle();
            continue;
        }
        const bool down = platform::MouseButtonIsDown();
        const Point now = platform::MouseGlobal();
        if (now.h != last.h || now.v != last.v) {
            ++gWindowlessEvents;
            // Movement up or to the right raises the value: going from v 200 to 195 adds 5. Key
            // and wheel events count toward the threshold as well. The last position is updated
            // even for ignored movement, so that distance is not added later.
            if (gWindowlessEvents > 2) f.value += f.horizontal ? now.h - last.h : -(now.v - last.v);
            last = now;
            settle();
        }
        if (platform::QuitRequested()) break;
        if (!down && !platform::TakePendingEvent(1u << platform::kEvMouseUp, e)) {
            // The release came with no event (the button was never down here): the drag is over.
            gWindowlessEvents = 0;
            break;
        }
        // A release is found here only when the test just above took it from the queue; an earlier
        // one would already have ended the loop.
        if (e.what == platform::kEvMouseUp) {
            gWindowlessEvents = 0;
            break;
        }
    }
    platform::ShowCursorAgain();
    // The target still holds its old value during this message, so the callback must read the
    // final one from the fader.
    f.callback(&f, 2);
    *target = f.value;
    platform::WarpMouse(home);
    return 0;
}

}  // namespace orv
