// Grow box, split bar and background box, custom and window-bar panes; scroll actions.
#include "shell/window/SmallPanes.h"

#include <algorithm>

#include "shell/fonts.h"
#include "shell/eventloop.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {
// Implements several small pane types and the actions that scroll bars run. Each pane type has an
// init method that fills the method table; its handlers then read their definition from the pane's
// data and tolerate a missing one. A split bar loads its offset from a settings record on opening
// and writes it back on closing, while a custom pane passes calls on to optional handlers. The
// scroll glue reads the owner from the control's reference and forwards to the list routines in
// the shared seam, or steps the value itself.
constexpr long kLuswType = ('l' << 24) | ('u' << 16) | ('s' << 8) | 'w';
// The single instance that ListScroll() hands out by reference; the glue functions below call
// whatever routines have been put into it.
ListScrollSeam gListScroll;
}  // namespace

// ---- grow box ----

short GIInitMethods(MPANE_METHODS* m) {
    m->Draw = GIDraw;
    m->MouseClick = GIMouseClick;
    m->MouseMoved = GIMouseMoved;
    return 0;
}

// Without pane data the icon is 128. With data, its first short decides: 1 draws icon 188 and
// other values draw nothing.
void GIDraw(WDLISTITEM* pane, DialogPtr dialog) {
    if (!pane || !dialog) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    Rect r = WDPaneRect(dialog, pane);
    if (!pane->data) DrawColourIcon(128, &r, 0);
    else if (*static_cast<short*>(pane->data) == 1) DrawColourIcon(188, &r, 0);
}

short GIMouseMoved(WDLISTITEM* pane, EventRecord*) { return pane && pane->data ? 310 : 0; }

short GIMouseClick(WDLISTITEM*, DialogPtr dialog, EventRecord* e) {
    ULMGIMouseClick(dialog, e);
    return 0;
}

void ULMGIDraw(Rect* r) {
    if (r) DrawColourIcon(128, r, 0);
}

// The event carries a local point, which is converted because growing works with global ones. The
// redraw comes after growing, so it uses the new size.
short ULMGIMouseClick(DialogPtr dialog, EventRecord* e) {
    if (!dialog || !e || !platform::WindowAlive(dialog)) return 0;
    Point g = dialog->ToGlobal(e->where);
    GrowTheWindow(dialog, g);
    WDWindowRedrawDialogPtr(dialog);
    return 0;
}

// ---- split bar and background box ----

short USWInitMethods(MPANE_METHODS* m) {
    m->Draw = USWDraw;
    m->MouseClick = USWMouseClick;
    m->Open = USWOpen;
    m->MouseMoved = USWMouseMoved;
    m->Close = USWClose;
    return 0;
}

void USWDraw(WDLISTITEM* pane, DialogPtr dialog) {
    auto* def = pane ? static_cast<USERSPLIT_DEF*>(pane->data) : nullptr;
    if (!def || !dialog) return;
    platform::PortSaver keep;
    platform::Port& port = dialog->GetPort();
    platform::SetCurrentPort(&port);
    Rect r = WDPaneRect(dialog, pane);
    auto clip = CreateClipToRectRgn(r);
    // Flag 0x8 leaves the background untouched. Flag 0x10 has two roles: it fills with a colour
    // instead of erasing, and without 0x2 it also selects the picture frame below.
    if (!(def->flags & 0x8)) {
        if (def->flags & 0x10) port.FillRect(r, ColourCodeToRGB(def->fillColour));
        else port.EraseRect(r);
    }
    if (def->flags & 0x2) {
        // A bar two pixels high across the middle: a pane from 0 to 8 gets rows 3 and 4. Framing a
        // rectangle this thin leaves no interior.
        Rect bar = platform::MakeRect(r.left, r.top + r.Height() / 2 - 1, r.right, r.top + r.Height() / 2 + 1);
        platform::PenPattern pat = port.GetPenPattern();
        port.SetPenPattern(platform::PenPattern::kBlack);
        port.FrameRect(bar);
        port.SetPenPattern(pat);
    } else if (def->flags & 0x10) {
        // The picture's corner is placed at left and top, and the strip decides which part of it
        // shows.
        auto tile = [&](short left, short top, const Rect& strip) {
            Rect at{top, left, 0, 0};
            Rect c = strip;
            GenDrawPicture(def->framePicture, 3 | 0x10000, &at, &c);
        };
        // Top and bottom strips: tiles every 94 pixels.
        for (int k = 0;; ++k) {
            short left = static_cast<short>(r.left + 94 * k);
            // Later tiles skip their first 3 pixels, which would otherwise repeat the picture's
            // corner inside the edge. For a pane from 0 to 200 the tiles sit at 0, 94 and 188 and
            // paint from 0, 97 and 191; the next would start at 285 and ends the loop.
            short edge = k == 0 ? r.left : static_cast<short>(left + 3);
            if (edge >= r.right) break;
            tile(left, r.top, platform::MakeRect(edge, r.top, r.right, r.top + 3));
            // Placing the picture 50 above the bottom makes its rows 47 to 49 fall into the
            // 3-pixel strip.
            tile(left, static_cast<short>(r.bottom - 50), platform::MakeRect(edge, r.bottom - 3, r.right, r.bottom));
        }
        // Left and right strips: tiles every 44 pixels.
        for (int k = 0;; ++k) {
            short top = static_cast<short>(r.top + 44 * k);
            short edge = k == 0 ? r.top : static_cast<short>(top + 3);
            if (edge >= r.bottom) break;
            tile(r.left, top, platform::MakeRect(r.left, edge, r.left + 3, r.bottom));
            // Here the picture starts 100 left of the right edge, so its columns 97 to 99 show.
            tile(static_cast<short>(r.right - 100), top, platform::MakeRect(r.right - 3, edge, r.right, r.bottom));
        }
    } else {
        DrawGenHiliteBox(1, static_cast<short>(def->boxFlags), def->fillColour, def->frameColour,
                         static_cast<short>(def->topLeftFlags), def->topLeftColour,
                         static_cast<short>(def->bottomRightFlags), def->bottomRightColour, &r);
    }
    DisposeClipToRectRgn(std::move(clip));
}

short USWMouseClick(WDLISTITEM*, DialogPtr, EventRecord*) { return 0; }

short USWMouseMoved(WDLISTITEM* pane, EventRecord*) {
    auto* def = pane ? static_cast<USERSPLIT_DEF*>(pane->data) : nullptr;
    return def && (def->flags & 0x2) ? 138 : 0;
}

// Only a split bar (flag 0x2) with a non-zero settings ID remembers its position; USWClose applies
// the same test.
void USWOpen(WDLISTITEM* pane, DialogPtr dialog) {
    auto* def = pane ? static_cast<USERSPLIT_DEF*>(pane->data) : nullptr;
    if (!def || !(def->flags & 0x2) || def->settingsID == 0) return;
    uint8_t b[2];
    // A record of another length is ignored and the bar stays where the layout put it.
    if (WindowSettingsRecords().Load(kLuswType, def->settingsID, b, 2) != 2) return;
    // The byte is read as signed, so 0xF6 means -10.
    short offset = static_cast<int8_t>(b[0]);
    // The offset goes in by address, and whatever it holds after the call is what the definition
    // keeps.
    WDSplitGrow(dialog, 0, &offset, pane->item, 0);
    def->offset = offset;
}

short USWClose(WDLISTITEM* pane) {
    auto* def = pane ? static_cast<USERSPLIT_DEF*>(pane->data) : nullptr;
    if (!def || !(def->flags & 0x2) || def->settingsID == 0) return 0;
    // One signed byte holds the offset, so -128 to 127 survive the round trip. The second byte
    // pads the record to the two bytes that USWOpen insists on.
    uint8_t b[2] = {static_cast<uint8_t>(def->offset & 0xFF), 0};
    WindowSettingsRecords().Update(b, 2, kLuswType, def->settingsID);
    return 0;
}

// ---- custom pane ----

short UCustomInit(MPANE_METHODS* m) {
    m->Draw = CustomDraw;
    m->MouseClick = CustomMouseClick;
    m->Open = CustomOpen;
    m->Size = CustomSize;
    m->ReceiveDrag = CustomReceiveDrag;
    return 0;
}

static USERCUSTOM_DEF* Custom(WDLISTITEM* p) { return p ? static_cast<USERCUSTOM_DEF*>(p->data) : nullptr; }

void CustomDraw(WDLISTITEM* pane, DialogPtr dialog) {
    if (auto* d = Custom(pane); d && d->draw) d->draw(pane, dialog);
}
// The handler's own result is dropped and 0 returned; of the custom handlers, only the one for
// drags has its result passed back.
short CustomMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    if (auto* d = Custom(pane); d && d->click) d->click(pane, dialog, e);
    return 0;
}
void CustomOpen(WDLISTITEM* pane, DialogPtr dialog) {
    if (auto* d = Custom(pane); d && d->open) d->open(pane, dialog);
}
void CustomSize(WDLISTITEM* pane, Rect* r) {
    if (auto* d = Custom(pane); d && d->size) d->size(pane, r);
}
short CustomReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag) {
    if (auto* d = Custom(pane); d && d->receiveDrag) return d->receiveDrag(pane, e, drag);
    return 0;
}

// ---- window bar ----

short UWBInitMethods(MPANE_METHODS* m) {
    m->Draw = UWBDraw;
    m->MouseClick = UWBMouseClick;
    m->Open = UWBOpen;
    return 0;
}

void UWBDraw(WDLISTITEM* pane, DialogPtr dialog) {
    auto* def = pane ? static_cast<WINDOWBAR_DEF*>(pane->data) : nullptr;
    if (!def || !dialog) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    // The rectangle must be stored before GetCloseBoxRect is called, because that works from the
    // definition and not from the pane.
    def->dialog = dialog;
    def->rect = WDPaneRect(dialog, pane);
    Rect r = def->rect;
    EraseCRect(&r, 1, 7);
    Rect box;
    GetCloseBoxRect(def, &box);
    FrameColourRect(&box, 1, 0);
    // The picture begins 15 pixels in, two past the right edge of the close box.
    Rect at{r.top, static_cast<short>(r.left + 15), r.bottom, r.right};
    GenDrawPicture(128, 2, &at, nullptr);
}

// Gives a 9 by 9 box, 4 pixels in from the bar's top left; a bar at 0, 0 yields 4, 4, 13, 13. It
// relies on the rectangle stored by the last draw.
void GetCloseBoxRect(WINDOWBAR_DEF* bar, Rect* r) {
    if (!bar || !r) return;
    *r = platform::MakeRect(bar->rect.left + 4, bar->rect.top + 4, bar->rect.left + 13, bar->rect.top + 13);
}

short UWBMouseClick(WDLISTITEM*, DialogPtr, EventRecord*) { return 0; }
void UWBOpen(WDLISTITEM*, DialogPtr) {}

// ---- scroll actions ----

ControlActionProc DefaultScrollGlueUPP = nullptr;
ControlActionProc ULMUCDefaultScrollGlueUPP = nullptr;
ControlActionProc ULMUCDefaultHorizScrollGlueUPP = nullptr;
ControlActionProc ULMSimple_UCDefaultScrollGlueUPP = nullptr;

// The procedure is its own handle, so nothing is allocated and there is nothing to release.
ControlActionProc NewControlActionUPP(ControlActionProc proc) { return proc; }

void SetUpScrollUPPS() {
    // The first pointer stands for all four, which are set together; later calls return at once.
    if (DefaultScrollGlueUPP) return;
    DefaultScrollGlueUPP = NewControlActionUPP(DefaultScrollGlue);
    ULMUCDefaultScrollGlueUPP = NewControlActionUPP(ULMUCDefaultScrollGlue);
    ULMUCDefaultHorizScrollGlueUPP = NewControlActionUPP(ULMUCDefaultHorizScrollGlue);
    ULMSimple_UCDefaultScrollGlueUPP = NewControlActionUPP(ULMSimple_UCDefaultScrollGlue);
}

ListScrollSeam& ListScroll() { return gListScroll; }

void DefaultScrollGlue(ControlHandle control, short part) {
    if (!control) return;
    auto* pane = reinterpret_cast<WDLISTITEM*>(control->reference);
    // A type 2 pane with data goes to the list routine in the seam. If that slot is not filled,
    // the control is stepped like a plain scroll bar.
    if (pane && pane->type == 2 && pane->data && gListScroll.ULMControlScroll.filled()) {
        gListScroll.ULMControlScroll(control, part);
        return;
    }
    int32_t step;
    switch (part) {
        case platform::kPartUpArrow: step = -10; break;
        case platform::kPartDownArrow: step = 10; break;
        case platform::kPartPageUp: step = -1; break;
        case platform::kPartPageDown: step = 1; break;
        // Other parts change nothing, including the thumb part that UCMouseClick reports once a
        // drag has ended.
        default: return;
    }
    // Keeps the result in range: 95 plus a step of 10 with a maximum of 100 gives 100. The range 0
    // to 0 set at open leaves the value at 0.
    platform::SetControlValue32(control, std::clamp(control->value + step, control->minimum, control->maximum));
}

// A zero reference means no owner has been stored yet, so there is no list to scroll. The two
// variants below apply the same test and differ in the seam routine they call.
void ULMUCDefaultScrollGlue(ControlHandle control, short part) {
    if (control && control->reference) gListScroll.ULMUCControlScroll(control, part);
}
void ULMUCDefaultHorizScrollGlue(ControlHandle control, short part) {
    if (control && control->reference) gListScroll.ULMUCHorizControlScroll(control, part);
}
void ULMSimple_UCDefaultScrollGlue(ControlHandle control, short part) {
    if (control && control->reference) gListScroll.ULMSimple_UCControlScroll(control, part);
}

}  // namespace orv
