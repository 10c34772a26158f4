// Selector panes.
#include "shell/window/SelectorPanes.h"

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

// Draws a row of overlapping tabs and lets the pointer choose one. Drawing and clicking both first
// refresh the stored rectangle from the dialog item, and the tab geometry and hit test work from
// that rectangle. The callback may supply count, selection and labels, and it hears of changes,
// double clicks and each tab drawn. The time and place of the last mouse-down are shared by all
// selectors. Because a callback may close the window, the click code checks that the window is
// alive before it goes on using it.
USERSELECTOR_DEF* Def(WDLISTITEM* pane) { return pane ? static_cast<USERSELECTOR_DEF*>(pane->data) : nullptr; }

// Without a definition or callback the answer is 0, which a caller asking for the count reads as
// no tabs and one asking for the selection reads as the first tab.
short Send(USERSELECTOR_DEF* d, short message, const USelMessage& m = {}) {
    return d && d->callback ? d->callback(message, m) : 0;
}

short Pitch(const USERSELECTOR_DEF* d) { return static_cast<short>(d->tabWidth + 18); }

// Tab fill colours: direct colours, dark blue for the selected tab, pale blue for the others.
constexpr uint32_t kSelectedTabColour = 0xFF273A6B;
constexpr uint32_t kTabColour = 0xFFD4DAF5;

// The last mouse-down on any selector, for double clicks.
uint32_t gLastDownWhen = 0;
Point gLastDown{-32000, -32000};
// False until the first mouse-down, so the starting values of the time and point above cannot pass
// for an earlier click.
bool gHadDown = false;

// The local rectangle starts as the stored one, so the old value stays if the lookup writes
// nothing.
void RefreshRect(USERSELECTOR_DEF* d, DialogPtr dialog, short item) {
    short kind = 0;
    void* handle = nullptr;
    Rect r = d->rect;
    WDGetDialogItem(dialog, item, &kind, &handle, &r);
    d->rect = r;
}

// A closed outline from (h, v) along relative steps, filled and/or stroked on pixel centres.
void Outline(short h, short v, std::initializer_list<std::pair<int, int>> steps, const uint32_t* fill,
             const uint32_t* frame) {
    platform::Port* p = platform::CurrentPort();
    cairo_t* cr = p->BeginVector();
    // Built anew for the fill and for the frame, because filling in cairo clears the current path.
    auto path = [&] {
        double x = h + 0.5, y = v + 0.5;
        platform::draw::MoveTo(cr, x, y);
        for (auto [dh, dv] : steps) {
            x += dh;
            y += dv;
            platform::draw::LineTo(cr, x, y);
        }
        platform::draw::ClosePath(cr);
    };
    // Takes the colour as 0xRRGGBB and ignores the top byte: 0xFF273A6B gives 39, 58 and 107 out
    // of 255, fully opaque.
    auto rgb = [&](uint32_t c) {
        platform::draw::SetSourceRGBA(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1);
    };
    if (fill) {
        path();
        rgb(*fill);
        platform::draw::Fill(cr);
    }
    if (frame) {
        path();
        rgb(*frame);
        platform::draw::SetLineWidth(cr, 1);
        platform::draw::Stroke(cr);
    }
    p->EndVector();
}

// Each tab is 6 pixels wider than the pitch, so neighbours overlap. With left 0, first 0, margin
// 10 and tabWidth 62 the pitch is 80, and tab 1 runs from 87 to 173 while tab 0 ends at 93.
Rect TabRect(const USERSELECTOR_DEF* d, short tab) {
    const Rect& R = d->rect;
    const int P = Pitch(d);
    return platform::MakeRect(R.left + (tab - d->first) * P + d->margin - 3, R.top,
                              R.left + (tab - d->first + 1) * P + d->margin + 3, R.bottom);
}

}  // namespace

short DummySelectorMessages(short, const USelMessage&) { return 0; }

short USelInitMethods(MPANE_METHODS* m) {
    m->Draw = USelDraw;
    m->MouseClick = USelMouseClick;
    m->Open = USelOpen;
    m->MouseMoved = USelMouseMoved;
    return 0;
}

void USelOpen(WDLISTITEM* pane, DialogPtr) {
    USERSELECTOR_DEF* d = Def(pane);
    if (d && !d->callback) d->callback = DummySelectorMessages;
}

short USelMouseMoved(WDLISTITEM*, EventRecord*) { return 0; }

short GetSelectorItemCount(USERSELECTOR_DEF* d) {
    if (!d) return 0;
    return (d->flags & kUSelAskCount) ? Send(d, 4) : d->count;
}

// Draws into the current port with the rectangle of the last draw or click, so the caller sets the
// port when asking for a redraw. With kUSelAskSelected the callback's answer then replaces the
// given tab. Message 1 is not sent.
short USelXSetSelectedItem(USERSELECTOR_DEF* d, short tab, short redraw) {
    if (!d) return 0;
    d->selected = tab;
    if (redraw) {
        if (d->flags & kUSelAskSelected) d->selected = Send(d, 5);
        DrawAllSelectors(d);
    }
    return 0;
}

// Returns the tab number counted from 1, or 0 for no tab. With left 0, margin 10, pitch 80 and 3
// tabs, h = 90 gives (90 - 7) / 80 + 1 = 2, the tab with index 1; h = 250 gives 4, which is past
// the count and becomes 0.
short GetSelectorRect(USERSELECTOR_DEF* d, Point where) {
    if (!d) return 0;
    const short count = GetSelectorItemCount(d);
    const int P = Pitch(d);
    if (P <= 0) return 0;
    const Rect& R = d->rect;
    Rect area = platform::MakeRect(R.left + d->margin - 3, R.top, R.left + d->margin + P * (count + 1) + 3, R.bottom);
    if (!area.Contains(where)) return 0;
    int n = (where.h - area.left) / P + 1;
    return n > count ? 0 : static_cast<short>(n);
}

void DrawOneSelectorItem(USERSELECTOR_DEF* d, short tab) {
    platform::Port* p = platform::CurrentPort();
    if (!d || !p || tab < d->first) return;
    Rect r = TabRect(d, tab);
    const bool selected = tab == d->selected;
    const uint32_t fore = p->ForeColour(), back = p->BackColour();
    p->SetForeColour(ColourCodeToRGB(1));
    p->SetBackColour(ColourCodeToRGB(0));
    const int w = d->tabWidth;
    const uint32_t fill = ColourCodeToRGB(selected ? kSelectedTabColour : kTabColour);
    const uint32_t frame = ColourCodeToRGB(1), inner = ColourCodeToRGB(24);
    // The horizontal steps add up to w + 24, the full width of the tab rectangle, and the vertical
    // ones rise 16 pixels and come back down. The inner line below starts one pixel further in,
    // spans w + 22 and rises 15. Changing one step means rebalancing its outline.
    Outline(r.left, r.bottom, {{3, -10}, {1, -2}, {1, -2}, {1, -1}, {2, -1}, {w + 8, 0}, {2, 1}, {1, 1}, {1, 2}, {1, 2}, {3, 10}},
            &fill, &frame);
    Outline(static_cast<short>(r.left + 1), r.bottom,
            {{3, -10}, {1, -2}, {1, -2}, {2, -1}, {w + 8, 0}, {2, 1}, {1, 2}, {1, 2}, {3, 10}}, nullptr, &inner);
    DrawStraightLine2(r.left + 1, r.bottom, r.right - 1, r.bottom, selected ? 28 : 1);
    if (d->flags & kUSelAskLabels) {
        std::array<char, 256> text{};
        USelMessage m;
        m.tab = tab;
        m.text = text.data();
        Send(d, 2, m);
        // Ends the label even if the callback filled all 256 bytes.
        text.back() = 0;
        SAVED_FONT_STATE saved;
        GetFontD(&saved);
        SetDFont(38);
        Rect lr = platform::MakeRect(r.left + 13, r.bottom - 4, r.left + 13 + w, r.bottom);
        // The selected tab's label is light on the dark fill, the others dark on the pale one.
        DrawGenText(225, text.data(), &lr, selected ? 0 : 1, selected ? 0 : 1, 0,
                    selected ? kSelectedTabColour : kTabColour);
        SetFontD(&saved);
    }
    USelMessage m;
    m.tab = tab;
    m.rect = &r;
    m.selected = selected ? 1 : 0;
    // Sent before the port's colours are put back, so the callback can add to the finished tab.
    // The rectangle is a local and is valid only during the call.
    Send(d, 6, m);
    p->SetForeColour(fore);
    p->SetBackColour(back);
}

void DrawAllSelectors(USERSELECTOR_DEF* d) {
    platform::Port* p = platform::CurrentPort();
    if (!d || !p) return;
    const platform::Region saved = p->Clip();
    p->SetClipRect(d->rect);
    const short count = GetSelectorItemCount(d);
    // Tabs left of the selection go up and those right of it go down, so each overlaps its outer
    // neighbour and the selected tab, drawn last, lies over both sides. A selection of -1 or one
    // past the end still draws every tab from first on, none highlighted.
    for (short t = 0; t < d->selected && t < count; ++t) DrawOneSelectorItem(d, t);
    for (short t = static_cast<short>(count - 1); t > d->selected; --t) DrawOneSelectorItem(d, t);
    if (d->selected >= 0 && d->selected < count) DrawOneSelectorItem(d, d->selected);
    p->SetClip(saved);
}

void USelDraw(WDLISTITEM* pane, DialogPtr dialog) {
    USERSELECTOR_DEF* d = Def(pane);
    if (!d || !dialog) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    platform::Port* p = platform::CurrentPort();
    RefreshRect(d, dialog, pane->item);
    const platform::Region saved = p->Clip();
    p->SetClipRect(d->rect);
    Rect r = d->rect;
    DrawGenHiliteBox(1, 34, 28, 1, 12, 24, 3, 29, &r);
    // Asked before the tabs are drawn, so the highlight matches the callback's current selection.
    if (d->flags & kUSelAskSelected) d->selected = Send(d, 5);
    DrawAllSelectors(d);
    p->SetClip(saved);
}

short USelMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    USERSELECTOR_DEF* d = Def(pane);
    if (!d || !dialog || !e) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    RefreshRect(d, dialog, pane->item);

    // Both limits are exclusive: 29 ticks and 4 pixels still count as a double click, 30 ticks or
    // 5 pixels do not.
    const bool isDouble = e->what == mouseDown && gHadDown && e->when - gLastDownWhen < kSelectorDoubleClickTicks &&
                          std::abs(e->where.h - gLastDown.h) < 5 && std::abs(e->where.v - gLastDown.v) < 5;
    if (e->what == mouseDown) {
        gLastDownWhen = e->when;
        gLastDown = e->where;
        gHadDown = true;
    }
    if (isDouble) {
        const Rect& R = d->rect;
        const int P = Pitch(d);
        Rect r = platform::MakeRect(R.left + d->margin + d->selected * P - 3, R.top,
                                    R.left + d->margin + (d->selected + 1) * P + 3, R.bottom);
        USelMessage m;
        m.tab = d->selected;
        m.rect = &r;
        // The callback may have closed the window, so a redraw it asks for happens only if the
        // window is still alive.
        if (Send(d, 3, m) && platform::WindowAlive(dialog)) DrawAllSelectors(d);
        return 0;
    }

    // Every tab the pointer passes while the button is held becomes the selected one.
    auto follow = [&](Point global) {
        short n = GetSelectorRect(d, dialog->ToLocal(global));
        // Off the tabs or on the tab already selected, tracking simply goes on and no message is
        // sent.
        if (!n || n - 1 == d->selected) return true;
        d->selected = static_cast<short>(n - 1);
        DrawAllSelectors(d);
        USelMessage m;
        m.tab = d->selected;
        Send(d, 1, m);
        return platform::WindowAlive(dialog);
    };
    platform::TbEvent ev;
    for (;;) {
        const bool up = platform::TakePendingEvent(1u << platform::kEvMouseUp, ev);
        // A release is judged by the position stored in its event, not by where the pointer has
        // moved since. The body runs at least once, so even a very short click selects its tab.
        if (!follow(up ? ev.where : platform::MouseGlobal()) || up) break;
        platform::TakePendingEvent(1u << platform::kEvMouseDown, ev);
        if (!platform::MouseButtonIsDown() || !platform::WindowAlive(dialog)) {
            // The button can come up between the two checks; its release event is taken here so
            // that the final position still counts.
            if (platform::WindowAlive(dialog) && platform::TakePendingEvent(1u << platform::kEvMouseUp, ev)) follow(ev.where);
            break;
        }
    }
    return 0;
}

}  // namespace orv
