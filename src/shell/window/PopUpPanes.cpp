// Pop-up menu panes.
#include "shell/window/PopUpPanes.h"

#include <array>
#include <string>

#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

// The cast is unchecked: pane->data must hold a USERPOPUP_DEF. Callers test the result for null.
USERPOPUP_DEF* Def(WDLISTITEM* pane) { return pane ? static_cast<USERPOPUP_DEF*>(pane->data) : nullptr; }

// The platform family the menus of pop-up panes use when the pane names no font.
constexpr short kPopUpMenuFamily = 21;
constexpr short kPopUpMenuSize = 9;

// Puts the pane's code into its own copy of the message, so callers may pass an empty one. Without
// a callback the answer is 0.
short Send(USERPOPUP_DEF* d, short message, UPUMessage m) {
    if (!d || !d->callback) return 0;
    m.code = d->code;
    return d->callback(message, m);
}

platform::Port* P() { return platform::CurrentPort(); }

// Reads the item's rectangle from the dialog again before each draw and pop-up, so that the
// definition follows an item that was moved or resized.
void RefreshRect(USERPOPUP_DEF* d, DialogPtr dialog, short item) {
    short kind = 0;
    void* handle = nullptr;
    Rect r = d->rect;
    WDGetDialogItem(dialog, item, &kind, &handle, &r);
    d->rect = r;
}

// Colours for texts: the definition's with flag 0x200, else the port's drawing colour code 1.
uint32_t TextColour(const USERPOPUP_DEF* d) { return (d->flags & kUPUOwnColours) ? static_cast<uint32_t>(d->textColour) : 1; }

// The 2000-pixel box leaves the width open; the clip UPUDrawPopup sets to the pane's rectangle
// does the cutting.
void TextAt(const std::string& text, short h, short v, uint32_t colour) {
    Rect at = platform::MakeRect(h, v, h + 2000, v + 1);
    DrawGenText(0, text.c_str(), &at, colour, colour, 0, 0);
}

// Items count from 1, so item 3 reads items[2]. A null menu or an item out of range gives an empty
// text.
std::string MenuItemText(MenuHandle menu, short item) {
    if (!menu || item < 1 || item > static_cast<short>(menu->items.size())) return {};
    return menu->items[item - 1].text;
}

}  // namespace

short UPUInitMethods(MPANE_METHODS* m) {
    m->Draw = UPUDraw;
    m->MouseClick = UPUMouseClick;
    m->Open = UPUOpen;
    return 0;
}

// The menu comes either from the callback, which writes it through menuOut, or from the resource
// menuID. If it stays null, UPUMouseClick ignores clicks.
void UPUOpen(WDLISTITEM* pane, DialogPtr dialog) {
    USERPOPUP_DEF* d = Def(pane);
    if (!d || !dialog) return;
    RefreshRect(d, dialog, pane->item);
    if (d->flags & kUPUBuildMenu) {
        UPUMessage m;
        m.menuOut = &d->menu;
        m.menuID = d->menuID;
        Send(d, 2, m);
    } else {
        d->menu = LoadListedMenu(d->menuID);
    }
}

void UPUDraw(WDLISTITEM* pane, DialogPtr dialog) {
    USERPOPUP_DEF* d = Def(pane);
    if (!d || !dialog) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    RefreshRect(d, dialog, pane->item);
    // The flag stays set in the definition, so later clicks see it too, and it gives the field its
    // fixed text and background colours in UPUDrawPopup.
    d->flags |= kUPUColour;
    UPUDrawPopup(d);
}

// With kUPUAskCurrent the callback's answer replaces the stored item at each call; otherwise the
// last choice is returned.
short UPUGetCurrentValue(USERPOPUP_DEF* d) {
    if (!d) return 0;
    if ((d->flags & kUPUAskCurrent) && d->callback) d->current = Send(d, 3, {});
    return d->current;
}

// Draws into the current port using d->rect as it stands, so a direct caller must have set up
// both, as UPUDraw does.
void UPUDrawPopup(USERPOPUP_DEF* d) {
    platform::Port* p = P();
    if (!d || !p) return;
    const short T = d->rect.top, L = d->rect.left, B = d->rect.bottom, R = d->rect.right;
    const platform::Region savedClip = p->Clip();
    p->SetClipRect(d->rect);
    SAVED_FONT_STATE savedFont;
    GetFontD(&savedFont);
    SetDFont(d->font);
    const uint32_t savedFore = p->ForeColour(), savedBack = p->BackColour();
    if (d->flags & kUPUOwnColours) {
        p->SetForeColour(ColourCodeToRGB(static_cast<uint32_t>(d->textColour)));
        p->SetBackColour(ColourCodeToRGB(static_cast<uint32_t>(d->backgroundColour)));
    }

    // The label is measured after SetDFont, since its width depends on the font. A label 40 wide
    // at L = 10 gives W = 45 and a field starting at 56; without one the field starts at 11.
    // UPUMouseClick later uses the stored width to place the menu and the highlights.
    short W = 0;
    if ((d->flags & kUPULabelLeft) && d->label) {
        W = static_cast<short>(p->StringWidth(d->label) + 5);
        Rect lr = platform::MakeRect(L, B - 4, L + W, B - 1);
        DrawGenText(64, d->label, &lr, TextColour(d), TextColour(d), 0, 0);
    }
    d->labelWidth = static_cast<uint16_t>(W);
    const short Lf = static_cast<short>(L + W + 1);
    const short Bf = static_cast<short>(B - 1);

    if (!(d->flags & kUPUNoField)) {
        DrawStraightLine2(Lf + 2, T + 1, R - 2, T + 1, 0);
        DrawStraightLine2(Lf + 2, T + 2, Lf + 2, Bf - 2, 0);
        Rect fill = platform::MakeRect(Lf + 3, T + 2, R - 2, Bf - 1);
        EraseCRect(&fill, 0, 24);
        DrawStraightLine2(Lf + 2, Bf - 1, R - 2, Bf - 1, 28);
        DrawStraightLine2(R - 2, Bf - 1, R - 2, T + 2, 28);
    }
    uint32_t textColour = TextColour(d);
    // From here the field has fixed colours; the label was drawn earlier and keeps the
    // definition's own.
    if (d->flags & kUPUColour) {
        p->SetForeColour(ColourCodeToRGB(1));
        p->SetBackColour(ColourCodeToRGB(24));
        textColour = 1;
    }

    // The callback's text comes first, then the label by kUPUShowLabel, then the current item,
    // with the label standing in when the item is 0.
    if (d->flags & kUPUAskText) {
        std::array<char, 256> text{};
        UPUMessage m;
        m.text = text.data();
        Send(d, 5, m);
        // Ends the text even when the callback has filled all 256 bytes.
        text.back() = 0;
        if (text[0]) TextAt(text.data(), Lf + 5, Bf - 5, textColour);
    } else if (d->flags & kUPUShowLabel) {
        if (d->label) TextAt(d->label, Lf + 5, Bf - 5, textColour);
    } else {
        short item = UPUGetCurrentValue(d);
        if (item != 0) {
            if (d->menu) TextAt(MenuItemText(d->menu, item), Lf + 5, Bf - 5, textColour);
        } else if (d->label) {
            TextAt(d->label, Lf + 5, Bf - 5, textColour);
        }
    }

    if (!(d->flags & kUPUNoArrow)) {
        Rect box = platform::MakeRect(R - 19, T + 3, R - 3, Bf - 2);
        EraseCRect(&box, 0, 24);
        // The icon and its offset depend on the height: at 18 or more icon 202 sits 5 below the
        // top, under that icon 204 sits 3 below.
        if (B - T >= 18) {
            Rect at = platform::MakeRect(R - 15, T + 5, R - 15, T + 5);
            DrawColourIcon(202, &at, 0x1);
        } else {
            Rect at = platform::MakeRect(R - 15, T + 3, R - 15, T + 3);
            DrawColourIcon(204, &at, 0x1);
        }
        DrawStraightLine(R - 20, Bf - 1, 18, 0, 38);
        DrawStraightLine(R - 2, Bf - 1, -2, -2, 38);
        DrawStraightLine(R - 2, Bf - 2, 0, -15, 38);
        DrawStraightLine2(R - 21, T + 1, R - 21, Bf - 1, 24);
        DrawStraightLine2(R - 20, T + 1, R - 2, T + 1, 24);
        DrawStraightLine(R - 20, Bf - 2, 0, -14, 0);
        DrawStraightLine(R - 20, T + 2, 16, 0, 0);
    }

    {
        uint32_t fore = p->ForeColour();
        // The frame goes on last, over the field and arrow edges, and starts at Lf so that the
        // label stays outside it.
        p->SetForeColour(ColourCodeToRGB(1));
        p->FrameRoundRect(platform::MakeRect(Lf, T, R, B), 4);
        p->SetForeColour(fore);
    }

    p->SetClip(savedClip);
    SetFontD(&savedFont);
    if (d->flags & kUPUColour) {
        p->SetForeColour(savedFore);
        p->SetBackColour(savedBack);
    }
}

// Highlights the pane, pops the menu, or sends message 6 in its place, and then redraws. The
// dialog is tested again after each step that can close it.
short UPUMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord*) {
    USERPOPUP_DEF* d = Def(pane);
    if (!d || !dialog || !d->menu) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    short item = UPUGetCurrentValue(d);
    if ((d->flags & kUPUPrepareMenu) && d->callback) {
        UPUMessage m;
        m.menu = d->menu;
        d->current = Send(d, 4, m);
    }
    RefreshRect(d, dialog, pane->item);
    Rect r = d->rect;
    Point at{r.top, static_cast<short>(r.left + d->labelWidth)};
    // The menu starts at the field's bottom instead of its top, and the item goes to PopUpWithFont
    // negated, so 3 is passed as -3.
    if (d->flags & kUPUHangBelow) {
        at.v = r.bottom;
        item = static_cast<short>(-item);
    }
    at = dialog->ToGlobal(at);

    // Done after the pop-up point was taken, so the inset keeps the highlight off the frame
    // without moving the menu.
    r.Inset(1, 1);
    const bool colour = (d->flags & kUPUColour) != 0;
    if (d->flags & kUPULabelLeft) {
        Rect label = platform::MakeRect(r.left, r.top, r.left + d->labelWidth - 1, r.bottom);
        InvertCRect(&label, colour, static_cast<uint32_t>(d->backgroundColour), 1);
    }
    Rect field = platform::MakeRect(r.left + d->labelWidth + 1, r.top, r.right, r.bottom);
    InvertCRect(&field, 0, 0, 0);

    // The callback takes over the whole click: no menu is popped and current changes only if the
    // callback does it.
    if (d->flags & kUPUClickMessage) {
        UPUMessage m;
        m.rect = &field;
        Send(d, 6, m);
    } else {
        short family = kPopUpMenuFamily, size = kPopUpMenuSize;
        if (d->menuFont != 0) {
            short style = 0;
            GetFontDInfo(d->menuFont, &family, &size, &style);
        }
        long result = PopUpWithFont(d->menu, at.v, at.h, (d->flags & kUPUNoMark) ? 0 : item, family, size);
        // The pop-up is modal and the window may have closed meanwhile, so the definition isn't
        // touched before this test.
        if (!platform::WindowAlive(dialog)) return 0;
        // The item is the low half of the result: 20000 * 65536 + 3 gives 3. With nothing chosen
        // it is 0, so current stays and message 1 isn't sent.
        short chosen = static_cast<short>(result & 0xFFFF);
        if (chosen > 0) {
            d->current = chosen;
            UPUMessage m;
            m.result = result;
            Send(d, 1, m);
            if (!platform::WindowAlive(dialog)) return 0;
        }
    }
    if (platform::WindowAlive(dialog)) UPUDraw(pane, dialog);
    return 0;
}

}  // namespace orv
