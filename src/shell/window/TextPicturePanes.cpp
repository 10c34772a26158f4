// Text and picture panes.
#include "shell/window/TextPicturePanes.h"

#include <array>

#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

// Draws text panes and picture panes, answers clicks on them, and lets an owner callback supply
// state, text or content through numbered messages. The two init functions fill a method table.
// Its draw and click handlers take the definition from the pane's data pointer and make the
// dialog's port current. UTXDraw and UPXDraw then paint from the definition alone, so the port and
// rectangle must be set before they are called directly. A callback may close the dialog, so the
// click handlers check that the window is alive before they go on using it.
USERTEXT_DEF* TextDef(WDLISTITEM* pane) { return pane ? static_cast<USERTEXT_DEF*>(pane->data) : nullptr; }
USERPICT_DEF* PictDef(WDLISTITEM* pane) { return pane ? static_cast<USERPICT_DEF*>(pane->data) : nullptr; }

platform::Port* P() { return platform::CurrentPort(); }

// The message is taken by value, so stamping the pane's code on it leaves the caller's copy alone.
// Without a callback the answer is 0, the same as an owner that asks for nothing.
short Send(USERTEXT_DEF* d, short message, UTMessage m = {}) {
    if (!d || !d->callback) return 0;
    m.code = d->code;
    return d->callback(message, m);
}

// The result starts as the fallback, so the previous rectangle survives when the lookup writes
// none.
Rect ItemRect(DialogPtr dialog, short item, const Rect& fallback) {
    short kind = 0;
    void* handle = nullptr;
    Rect r = fallback;
    WDGetDialogItem(dialog, item, &kind, &handle, &r);
    return r;
}

// The selected state as the owner tells it (flag 0x200), kept in flag 0x2.
void RefreshSelected(USERTEXT_DEF* d) {
    // Without the flag or a callback the stored bit stands. When the owner is asked, the value
    // starts at 0, so an owner that writes nothing counts as not selected.
    if (!(d->flags & kUTAskSelected) || !d->callback) return;
    short value = 0;
    UTMessage m;
    m.selected = &value;
    Send(d, 4, m);
    if (value) d->flags |= kUTSelected;
    else d->flags &= static_cast<uint16_t>(~kUTSelected);
}

void CustomBackground(USERTEXT_DEF* d) {
    UTMessage m;
    m.colour = (d->flags & kUTColour) ? 1 : 0;
    m.isSelected = (d->flags & kUTSelected) ? 1 : 0;
    m.rect = &d->rect;
    Send(d, 6, m);
}

}  // namespace

short UTInitMethods(MPANE_METHODS* m) {
    m->Draw = UTDraw;
    m->MouseClick = UTMouseClick;
    m->Open = UTOpen;
    m->Size = UTSize;
    return 0;
}

void UTOpen(WDLISTITEM* pane, DialogPtr dialog) {
    USERTEXT_DEF* d = TextDef(pane);
    if (d && dialog) d->rect = ItemRect(dialog, pane->item, d->rect);
}

void UTSize(WDLISTITEM* pane, Rect* r) {
    USERTEXT_DEF* d = TextDef(pane);
    if (d && r) d->rect = *r;
}

void UTDraw(WDLISTITEM* pane, DialogPtr dialog) {
    USERTEXT_DEF* d = TextDef(pane);
    if (!d || !dialog) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    // The flag is never cleared here, so later redraws that go straight to UTXDraw, such as those
    // after a click, also use the definition's own colours.
    d->flags |= kUTColour;
    d->rect = ItemRect(dialog, pane->item, d->rect);
    UTXDraw(d);
}

void UTXDraw(USERTEXT_DEF* d) {
    platform::Port* p = P();
    if (!d || !p) return;
    // This comes before any font or colour is touched, so leaving early has nothing to put back.
    auto clip = CreateClipToRectRgn(d->rect);
    if (!clip || !clip->port) return;
    SAVED_FONT_STATE savedFont;
    GetFontD(&savedFont);
    const uint32_t fore = p->ForeColour(), back = p->BackColour();
    if (d->flags & kUTColour) {
        if (d->flags & kUTOwnColours) {
            p->SetForeColour(ColourCodeToRGB(d->textColour));
            p->SetBackColour(ColourCodeToRGB(d->backgroundColour));
        }
    }
    // Must come before any drawing: the background message, the icon choice and the inversion
    // below all read the selected bit.
    RefreshSelected(d);
    // The owner paints the whole content here: message 6 for the background, then message 1 for
    // the foreground. The erase, frame and text steps below are skipped.
    if (d->flags & kUTCustom) {
        if (d->callback) {
            CustomBackground(d);
            UTMessage m;
            m.rect = &d->rect;
            Send(d, 1, m);
        }
        DisposeClipToRectRgn(std::move(clip));
        SetFontD(&savedFont);
        return;
    }
    if (!(d->flags & kUTNoErase)) p->EraseRect(d->rect);
    if (d->flags & kUTFramed) p->FrameRect(d->rect);
    // Sent after the erase and the frame but before the text, so the owner's background covers the
    // first two and lies under the text.
    if (d->flags & kUTCustomBackground) CustomBackground(d);

    SetDFont(d->font);
    p->SetTextMode(platform::kTextCopy);
    std::array<char, kUTTextSize> asked{};
    // Stays null when the owner should be asked but there is no callback; the icon or the
    // inversion is then drawn without text.
    const char* text = nullptr;
    if (d->flags & kUTAskText) {
        if (d->callback) {
            UTMessage m;
            m.text = asked.data();
            m.rect = &d->rect;
            Send(d, 5, m);
            // Ends the text even if the owner filled all 300 bytes, so at most 299 characters are
            // shown.
            asked.back() = 0;
            text = asked.data();
        }
    } else {
        text = d->text;
    }
    const bool selected = (d->flags & kUTSelected) != 0;
    const uint32_t options = (selected ? 4u : 0u) | ((d->flags & kUTInert) ? 2u : 0u);
    // The text colour: the definition's with its own colours, else black.
    const uint32_t colour = ((d->flags & kUTColour) && (d->flags & kUTOwnColours)) ? d->textColour : 1;
    if (d->flags & kUTCheckBox) {
        Rect at = platform::MakeRect(d->rect.left, d->rect.top, d->rect.left, d->rect.top);
        DrawColourIcon(selected ? 151 : 149, &at, 0x1);
        // The text starts 19 to the right of the pane's edge to clear the icon: a pane at left 10,
        // top 20 gets its text rectangle at 29, 32.
        Rect tr = platform::MakeRect(d->rect.left + 19, d->rect.top + 12, d->rect.right, d->rect.bottom);
        if (text) DrawGenText(options, text, &tr, colour, colour, 0, 0);
    } else {
        Rect tr = platform::MakeRect(d->rect.left, d->rect.top + 12, d->rect.right, d->rect.bottom);
        if (text) DrawGenText(options, text, &tr, colour, colour, 0, 0);
        // Inverting has to follow the text so that both are reversed. The inset of 1 leaves the
        // outermost pixels, where a frame runs, as they are. Check boxes show the state by their
        // icon instead.
        if (selected) {
            Rect in = d->rect;
            in.Inset(1, 1);
            p->InvertRect(in);
        }
    }
    if (d->flags & kUTColour) {
        p->SetForeColour(fore);
        p->SetBackColour(back);
    }
    SetFontD(&savedFont);
    DisposeClipToRectRgn(std::move(clip));
}

// A positive state selects, 0 deselects and a negative one toggles. The owner is asked first, so
// the comparison uses its current state, and nothing is redrawn when the state does not change.
short UTSelect(USERTEXT_DEF* d, short state) {
    if (!d) return 0;
    RefreshSelected(d);
    const bool was = (d->flags & kUTSelected) != 0;
    const bool now = state > 0 ? true : state == 0 ? false : !was;
    if (now == was) return 0;
    if (now) d->flags |= kUTSelected;
    else d->flags &= static_cast<uint16_t>(~kUTSelected);
    // An owner that is asked for the state would answer the old one while redrawing.
    const uint16_t ask = d->flags & kUTAskSelected;
    d->flags &= static_cast<uint16_t>(~kUTAskSelected);
    UTXDraw(d);
    d->flags |= ask;
    return 0;
}

short UTMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    USERTEXT_DEF* d = TextDef(pane);
    if (!d || !dialog || (d->flags & kUTInert)) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    short answer = 0;
    if ((d->flags & kUTClickMessage) && d->callback) {
        UTMessage m;
        m.rect = &d->rect;
        m.event = e;
        answer = Send(d, 3, m);
        if (!platform::WindowAlive(dialog)) return 0;
    }
    // Waits up to 15 ticks for a second press, counted from the time of the first click, so time
    // spent in the callback above is part of it. The unsigned subtraction stays right when the
    // tick counter wraps.
    if (d->flags & kUTDoubleClick) {
        const uint32_t start = e ? e->when : platform::Ticks();
        platform::TbEvent ev;
        bool second = false;
        while (!second && platform::Ticks() - start < kUTDoubleClickTicks) {
            second = platform::TakePendingEvent(1u << platform::kEvMouseDown, ev);
            if (!second) platform::MouseButtonIsDown();  // lets time (and scripted input) move on
        }
        if (second && d->callback) {
            UTMessage m;
            m.rect = &d->rect;
            Send(d, 2, m);
            if (!platform::WindowAlive(dialog)) return 0;
        }
    }
    if (d->flags & kUTToggle) UTSelect(d, -1);
    if (answer & 0x1) UTXDraw(d);
    return 0;
}

// Finds the item by the definition's code, so the code must be the item number here. Only message
// 1 is sent: no erase, background, font or colour is set up.
void UTXDrawCustomForeground(DialogPtr dialog, USERTEXT_DEF* d) {
    if (!dialog || !d) return;
    WDGetDialogItemRect(dialog, d->code, &d->rect);
    auto clip = CreateClipToRectRgn(d->rect);
    if (d->callback) {
        UTMessage m;
        m.rect = &d->rect;
        Send(d, 1, m);
    }
    DisposeClipToRectRgn(std::move(clip));
}

// Picture panes.

short UPDefaultButtonMessage(short, short, Rect*) { return 0; }

short UPInitMethods(MPANE_METHODS* m) {
    m->Draw = UPDraw;
    m->MouseClick = UPMouseClick;
    m->Open = UPOpen;
    return 0;
}

void UPOpen(WDLISTITEM* pane, DialogPtr dialog) {
    USERPICT_DEF* d = PictDef(pane);
    // A definition that brings its own callback is left untouched; its dialog and rectangle are
    // filled in when UPDraw runs.
    if (!d || d->callback) return;
    d->item = pane->item;
    d->dialog = dialog;
    if (dialog) d->rect = ItemRect(dialog, pane->item, d->rect);
    d->callback = UPDefaultButtonMessage;
}

void UPXDraw(USERPICT_DEF* d, short selected) {
    if (!d) return;
    // The choice is recorded even when the picture cannot be found, in which case nothing is
    // drawn.
    d->pictureHandle = selected ? d->selectedPicture : d->picture;
    if (!platform::FindPicture(d->pictureHandle)) return;
    Rect at = d->rect;
    GenDrawPicture(d->pictureHandle, 2, &at, nullptr);
}

void UPDraw(WDLISTITEM* pane, DialogPtr dialog) {
    USERPICT_DEF* d = PictDef(pane);
    if (!d || !dialog || (d->flags & kUPHidden)) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    platform::Port* p = P();
    d->dialog = dialog;
    d->rect = ItemRect(dialog, pane->item, d->rect);
    Rect drawing = d->rect;
    // The extra height widens only the update test and the clip; the picture itself is still
    // placed in the definition's rectangle.
    drawing.bottom = static_cast<short>(drawing.bottom + d->extraHeight);
    // Panes outside a pending update are left as they are.
    const platform::Region& pending = dialog->UpdateRegion();
    if (!pending.Empty() && platform::SectRects(pending.Bounds(), drawing).Empty()) return;
    const platform::Region saved = p->Clip();
    platform::Region clip = saved;
    clip.Intersect(drawing);
    // Within an update only the updated area: a picture under other panes (a button bar's
    // ground) must not paint over the panes outside it, which are not drawn again.
    if (!pending.Empty()) clip.Intersect(pending);
    p->SetClip(clip);
    UPXDraw(d, (d->flags & kUPSelected) ? 1 : 0);
    p->SetClip(saved);
}

short UPMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord*) {
    USERPICT_DEF* d = PictDef(pane);
    if (!d || !dialog || !(d->flags & kUPClickable)) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    Rect r = d->rect;
    // Answers whether the window survived, not what the callback returned. The callback gets a
    // copy of the rectangle, so changing it does not move the pane.
    auto send = [&](short message) {
        if (d->callback) d->callback(message, d->code, &r);
        return platform::WindowAlive(dialog);
    };
    if (!send(1)) return 0;
    const bool track = !(d->flags & kUPNoTrackHilite);
    if (track) UPXDraw(d, 1);
    // Without the tracking hilite (flag 0x2) the press counts wherever it is released.
    bool inside = true;
    // Redraws only when the pointer crosses the edge. Without tracking it returns at once, and
    // inside stays true.
    auto follow = [&](Point global) {
        if (!track) return;
        const bool now = d->rect.Contains(dialog->ToLocal(global));
        if (now != inside) UPXDraw(d, now ? 1 : 0);
        inside = now;
    };
    platform::TbEvent ev;
    for (;;) {
        // A queued release carries its own position, which is more exact than where the pointer
        // has moved since.
        if (platform::TakePendingEvent(1u << platform::kEvMouseUp, ev)) {
            follow(ev.where);
            break;
        }
        follow(platform::MouseGlobal());
        platform::TakePendingEvent(1u << platform::kEvMouseDown, ev);
        const bool down = platform::MouseButtonIsDown();
        if (!platform::WindowAlive(dialog)) return 0;
        // The button can come up after the queue was checked above, so the queue is tried once
        // more before falling back on the pointer's position.
        if (!down) {
            follow(platform::TakePendingEvent(1u << platform::kEvMouseUp, ev) ? ev.where : platform::MouseGlobal());
            break;
        }
    }
    if (inside) send(2);
    return 0;
}

short UPGetHeight(USERPICT_DEF* d) { return d ? static_cast<short>(d->rect.bottom - d->rect.top) : 0; }

}  // namespace orv
