// Progress bar panes.
#include "shell/window/ProgressBarPanes.h"

#include <algorithm>

#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

// The cast is unchecked: pane->data must hold a USERPROGRESS_DEF.
USERPROGRESS_DEF* Def(WDLISTITEM* pane) { return pane ? static_cast<USERPROGRESS_DEF*>(pane->data) : nullptr; }

bool Horizontal(const USERPROGRESS_DEF* d) { return d->flags & kUPBHorizontal; }

// Pixels the bar's length can take: the inner height, or the inner width of a horizontal bar.
int Span(const USERPROGRESS_DEF* d) { return Horizontal(d) ? d->inner.Width() : d->inner.Height(); }

// Pixel length of a value; the caller makes sure maximum differs from minimum.
short Length(const USERPROGRESS_DEF* d, int v) {
    // The product is formed in 64 bits so that it can't overflow. With a span of 100 and a range
    // of 0 to 200, value 50 gives 25. The result is held only to the range of a short, so callers
    // that need it inside the box clamp it to the span.
    long long n = static_cast<long long>(Span(d)) * (v - d->minimum) / (d->maximum - d->minimum);
    return static_cast<short>(std::clamp<long long>(n, -32768, 32767));
}

// The first threshold belongs to zone 1 and the second to zone 3: with lengths 30 and 70, 30 is
// zone 1, 31 is zone 2 and 70 is zone 3.
short Zone(const USERPROGRESS_DEF* d, int n) {
    if (n <= d->threshold1Length) return 1;
    if (n < d->threshold2Length) return 2;
    return 3;
}

// The part of the inner box between lengths lo and hi, measured from the bottom (or the left
// of a horizontal bar), optionally narrowed by `inset` at both sides.
Rect Band(const USERPROGRESS_DEF* d, int lo, int hi, int inset = 0) {
    const Rect& in = d->inner;
    if (Horizontal(d)) return platform::MakeRect(in.left + lo, in.top + inset, in.left + hi, in.bottom - inset);
    // Lengths grow upwards, so hi gives the top edge: with the inner bottom at 101, lengths 0 to
    // 25 cover 76 to 101.
    return platform::MakeRect(in.left + inset, in.bottom - hi, in.right - inset, in.bottom - lo);
}

// The one-pixel line across the bar at length n (inner left to inner right - 1).
Rect LineAt(const USERPROGRESS_DEF* d, int n) {
    const Rect& in = d->inner;
    if (Horizontal(d)) return platform::MakeRect(in.left + n, in.top, in.left + n + 1, in.bottom - 1);
    return platform::MakeRect(in.left, in.bottom - n, in.right - 1, in.bottom - n + 1);
}

uint32_t ZoneRGB(const USERPROGRESS_DEF* d, short zone) {
    return ColourCodeToRGB(d->zoneColours[std::clamp<short>(zone, 1, 3) - 1]);
}

}  // namespace

short UPBInitMethods(MPANE_METHODS* m) {
    m->Draw = UPBDraw;
    m->MouseClick = UPBMouseClick;
    m->Open = UPBOpen;
    return 0;
}

void UPBOpen(WDLISTITEM*, DialogPtr) {}

// The setup must come before the drawing, which relies on the rectangles and threshold lengths it
// stores.
void UPBDraw(WDLISTITEM* pane, DialogPtr dialog) {
    USERPROGRESS_DEF* d = Def(pane);
    if (!d || !dialog) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    short kind = 0;
    void* handle = nullptr;
    Rect r;
    WDGetDialogItem(dialog, pane->item, &kind, &handle, &r);
    UPBXSetUpDraw(d, &r, dialog);
    UPBXDraw(d, dialog);
}

short UPBMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    USERPROGRESS_DEF* d = Def(pane);
    if (!d || !dialog || !e) return 0;
    Point where = e->where;
    UPBXMouseClick(d, dialog, &where);
    return 0;
}

void UPBXSetUpDraw(USERPROGRESS_DEF* d, Rect* r, DialogPtr) {
    if (!d || !r) return;
    d->rect = *r;
    // One pixel is left on each side for the frame, so painting the bar doesn't touch it.
    d->inner = platform::MakeRect(r->left + 1, r->top + 1, r->right - 1, r->bottom - 1);
    // Length divides by the range. When that is 0 the old lengths stay, and UPBXDrawBarValue
    // returns before using them.
    if (d->maximum != d->minimum) {
        d->threshold1Length = Length(d, d->threshold1);
        d->threshold2Length = Length(d, d->threshold2);
    }
}

// The outline erases the whole rectangle, so the bar has to follow it and be forced to repaint
// from 0.
void UPBXDraw(USERPROGRESS_DEF* d, DialogPtr dialog) {
    if (!d || !platform::CurrentPort()) return;
    auto clip = CreateClipToRectRgn(d->rect);
    UPBXDrawOutline(d, dialog);
    UPBXDrawBarValue(d, 1);
    DisposeClipToRectRgn(std::move(clip));
}

void UPBXDrawOutline(USERPROGRESS_DEF* d, DialogPtr) {
    platform::Port* port = platform::CurrentPort();
    if (!d || !port) return;
    // Makes the bar and thumb use colour codes from now on instead of the port's own colours.
    d->colour = 1;
    uint32_t fore = port->ForeColour(), back = port->BackColour();
    // Code 3 is also what UPBXDrawBarValue paints where the bar shrinks, so the uncovered part
    // matches the erased box.
    port->SetBackColour(ColourCodeToRGB((d->flags & kUPBShowValue) ? 3 : 2));
    port->SetForeColour(ColourCodeToRGB(1));
    port->EraseRect(d->rect);
    port->FrameRect(d->rect);
    port->SetForeColour(fore);
    port->SetBackColour(back);
}

// Paints only the difference from drawnLength, then the peak line and the thumb above it. Without
// kUPBShowValue, or with an empty range, nothing is drawn, not even the thumb.
void UPBXDrawBarValue(USERPROGRESS_DEF* d, short force) {
    platform::Port* port = platform::CurrentPort();
    if (!d || !port || !(d->flags & kUPBShowValue) || d->maximum == d->minimum) return;
    // A value outside minimum ... maximum fills the box and no more.
    const short n = static_cast<short>(std::clamp<int>(Length(d, d->value), 0, Span(d)));

    bool erasePeak = false;
    short oldPeakLength = 0, p = 0;
    const bool peakHold = (d->flags & kUPBPeakHold) && d->holdTime > 0;
    if (peakHold) {
        short peak = std::max(d->peakValue, d->value);
        uint32_t now = platform::Ticks();
        // The hold runs from the last reset, not from the moment the peak was reached.
        if (now - d->peakTime > static_cast<uint32_t>(d->holdTime)) {
            peak = d->value;
            d->peakTime = now;
        }
        short oldPeak = d->peakValue;
        d->peakValue = peak;
        p = static_cast<short>(std::clamp<int>(Length(d, peak), 0, Span(d)));
        oldPeakLength = static_cast<short>(std::clamp<int>(Length(d, oldPeak), 0, Span(d)));
        // The old line needs erasing only if the peak moved and the bar ends below it. With the
        // old peak at 80 and the bar at 50 it is wiped; a bar reaching 80 has no need of it.
        erasePeak = peak != oldPeak && n < oldPeakLength;
        d->peakLength = p;
    }

    // Treats the box as empty, so the bar is painted from 0 and the shrinking branch can't run.
    if (force) d->drawnLength = 0;
    const bool colour = d->colour != 0;
    const uint32_t fore = port->ForeColour(), back = port->BackColour();
    const uint32_t emptyRGB = colour ? ColourCodeToRGB(3) : back;

    if (n > d->drawnLength) {
        // Paint only what grew, zone by zone.
        const short from = d->drawnLength;
        // With thresholds at 30 and 70, growing from 20 to 80 paints 20 to 30, 30 to 70 and 70 to
        // 80, each in its zone's colour.
        for (short z = Zone(d, from); z <= Zone(d, n); ++z) {
            int lo = z == 1 ? 0 : z == 2 ? d->threshold1Length : d->threshold2Length;
            int hi = z == 1 ? std::min<int>(d->threshold1Length, n) : z == 2 ? std::min<int>(d->threshold2Length, n) : n;
            lo = std::max<int>(lo, from);
            if (n > 0 && hi > lo) port->FillRect(Band(d, lo, hi), ZoneRGB(d, z));
        }
    } else if (n < d->drawnLength) {
        port->FillRect(Band(d, n, d->drawnLength), emptyRGB);
    }
    d->drawnLength = n;

    // Comes after the bar so that the line lies on top of it; a peak of length 0 has no line.
    if (peakHold) {
        if (erasePeak && oldPeakLength > 0) port->FillRect(LineAt(d, oldPeakLength), emptyRGB);
        if (p > 0) port->FillRect(LineAt(d, p), ZoneRGB(d, Zone(d, p)));
    }
    port->SetForeColour(fore);
    port->SetBackColour(back);
    // Forced, because the bar may just have been painted over a thumb that hasn't moved.
    if (d->flags & kUPBThumb) UPBXDrawThumbBarValue(d, 1);
}

void UPBXDrawThumbBarValue(USERPROGRESS_DEF* d, short force) {
    platform::Port* port = platform::CurrentPort();
    if (!d || !port || d->maximum == d->minimum) return;
    // The thumb is 4 pixels long with 1 free at each end, hence 6. A span of 100 leaves 94
    // positions of travel, and at the maximum the thumb covers 95 to 99.
    const int room = std::max(0, Span(d) - 6);
    long long t = static_cast<long long>(room) * (d->thumbValue - d->minimum) / (d->maximum - d->minimum);
    const short pos = static_cast<short>(std::clamp<long long>(t, 0, room));
    if (!force && pos == d->thumbPosition) return;
    const bool colour = d->colour != 0;
    // The old place is wiped before thumbPosition is overwritten, as that field is the only record
    // of it.
    port->FillRect(Band(d, d->thumbPosition + 1, d->thumbPosition + 5, 1),
                   colour ? ColourCodeToRGB(0) : port->BackColour());
    d->thumbPosition = pos;
    port->FillRect(Band(d, pos + 1, pos + 5, 1), colour ? ColourCodeToRGB(18) : port->ForeColour());
}

// Holds control until the button is released. The callback gets 1 at the start, 2 with the value
// at each new pointer position and 3 at the end. A button released before the first pass gives 1
// and 3 with no 2.
short UPBXMouseClick(USERPROGRESS_DEF* d, DialogPtr dialog, Point* where) {
    if (!d || !dialog || !(d->flags & kUPBClickable)) return 0;
    const int span = Span(d);
    // The span is a divisor below, and an empty range has no value to choose.
    if (span <= 0 || d->maximum == d->minimum) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    if (d->callback) d->callback(1, d->code, 0);
    d->value = d->maximum;
    int last = -32768;
    (void)where;
    while (platform::MouseButtonIsDown()) {
        // The window may close under the drag: stop following the pointer then.
        if (!platform::WindowAlive(dialog)) return 0;
        Point local = dialog->ToLocal(platform::MouseGlobal());
        int at = Horizontal(d) ? local.h : local.v;
        // Only movement along the bar counts, so a resting pointer causes no redraw or callback.
        // The starting value of last lets the first pass through.
        if (at == last) continue;
        last = at;
        int dist = Horizontal(d) ? at - d->inner.left : d->inner.bottom - at;
        // The reverse of Length: with a span of 100 and a range of 0 to 200, a pointer 25 pixels
        // from the start gives 50. The pointer may leave the bar, so the result is clamped; the
        // min and max also allow a maximum below the minimum.
        long long v = d->minimum + static_cast<long long>(d->maximum - d->minimum) * dist / span;
        short value = static_cast<short>(std::clamp<long long>(v, std::min(d->minimum, d->maximum),
                                                              std::max(d->minimum, d->maximum)));
        // The drag moves the thumb if there is one, otherwise the first threshold.
        if (d->flags & kUPBThumb) d->thumbValue = value;
        else d->threshold1 = value;
        UPBXDrawBarValue(d, 1);
        if (d->callback) d->callback(2, d->code, value);
    }
    if (d->callback && platform::WindowAlive(dialog)) d->callback(3, d->code, 0);
    return 0;
}

}  // namespace orv
