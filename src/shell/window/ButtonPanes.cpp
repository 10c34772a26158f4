// Button panes.
#include "shell/window/ButtonPanes.h"

#include <algorithm>
#include <cstring>

#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

// Draws push, icon and picture buttons in dialogs and turns clicks, pointer moves and drags into
// numbered messages to each button's callback. The toolkit enters through the methods that
// UBInitMethods installs; they find the BUTTON_DEF in the pane's data and pass it to the UBX
// functions, which need no pane. UBXDraw settles the selected state and UBXDrawSelect paints it
// into the current port, so callers set the port first. UBOpen has to run before drawing, because
// it records the home rect and line height that the painting code measures from. Hover and drop
// feedback live in variables shared by all buttons, so they follow one button at a time.
BUTTON_DEF* Def(WDLISTITEM* pane) { return pane ? static_cast<BUTTON_DEF*>(pane->data) : nullptr; }

// A missing button or callback answers 0, which reads as "not selected" for message 5, "no drag"
// for 14 and "keep tracking" for 0, so such a button still draws and tracks.
short Send(BUTTON_DEF* b, short message, const UBMessage& m = {}) {
    return b && b->callback ? b->callback(message, b->code, m) : 0;
}

// Program-wide hover and drop-target state.
short gHoverInside = 0;
// Set by UBMouseMoved because the toolkit reports back only a code, not a button. It isn't owned
// and stays set after the pointer leaves, so the BUTTON_DEF has to outlive the hover.
BUTTON_DEF* gHoverButton = nullptr;
// True while UBReceiveDrag has a button painted as drop target; it keeps repeated drag events from
// painting the same state again.
bool gDropTargetShown = false;

// The toolkit's hover tracking reports the pointer leaving with the button's code and rect.
short HoverLeft(short message, short code, Rect* r) {
    BUTTON_DEF* b = gHoverButton;
    // A leave report whose code differs from the last hovered button's is dropped, so it can't
    // reach the wrong callback.
    if (!b || !b->callback || b->code != code) return 0;
    UBMessage m;
    m.rect = r;
    return b->callback(message, code, m);
}

// Reads the item's present rect from the dialog, so a button whose item has moved is drawn and
// hit-tested where it now is. homeRect stays as it was.
void RefreshRect(BUTTON_DEF* b, DialogPtr dialog, short item) {
    if (!b || !dialog) return;
    short kind = 0;
    void* handle = nullptr;
    Rect r;
    WDGetDialogItem(dialog, item, &kind, &handle, &r);
    b->rect = r;
}

platform::Port* P() { return platform::CurrentPort(); }

void Line(short h1, short v1, short h2, short v2, uint32_t code) { DrawStraightLine2(h1, v1, h2, v2, code); }

// The bevel of a push button: light lines top and left, dark lines bottom and right.
void Bevel(const Rect& r, uint32_t fill, uint32_t light, uint32_t dark) {
    FrameColourRect(const_cast<Rect*>(&r), 1, 1);
    // The fill comes before the lines because it covers the pixels of the dark ones. For a rect of
    // 20 by 10 at 0,0 it spans 2 to 18 across and 2 to 8 down, and the dark lines then run at 18
    // across and 8 down.
    Rect in = platform::MakeRect(r.left + 2, r.top + 2, r.right - 1, r.bottom - 1);
    EraseCRect(&in, 0, fill);
    Line(r.left + 1, r.top + 1, r.right - 2, r.top + 1, light);
    Line(r.left + 1, r.top + 1, r.left + 1, r.bottom - 2, light);
    Line(r.left + 2, r.bottom - 2, r.right - 2, r.bottom - 2, dark);
    Line(r.right - 2, r.bottom - 2, r.right - 2, r.top + 2, dark);
}

// A colour icon (or a picture for ids of 5000 and above) at its natural size at (top, left).
void IconAt(short id, short top, short left) {
    // Id 0 means no icon, so a style can pass its icon fields on without testing them.
    if (!id) return;
    Rect r = platform::MakeRect(left, top, left, top);
    DrawColourIcon(id, &r, 0x1);
}
void IconFilling(short id, Rect r) {
    if (id) DrawColourIcon(id, &r, 0);
}

void PictureAt(short id, short top, short left, const Rect& clip) {
    if (!id) return;
    // A braced Rect starts with top and left, the reverse of MakeRect's left, top order.
    Rect at{top, left, 0, 0};
    Rect c = clip;
    GenDrawPicture(id, 3 | 0x10000, &at, &c);
}

}  // namespace

// "Save#Writes the file" gives "Save"; a null text gives an empty label.
std::string UBLabelText(const char* text) {
    if (!text || text[0] == '#') return {};
    std::string s(text);
    std::size_t end = s.find_first_of("#\r\n");
    return end == std::string::npos ? s : s.substr(0, end);
}

// "Save#Writes the file" and "#Writes the file" both give "Writes the file", while "Save" gives an
// empty help text. Only the first separator splits: "A#b#c" gives "b#c".
std::string UBHelpText(const char* text) {
    if (!text) return {};
    std::string s(text);
    if (!s.empty() && s[0] == '#') return s.substr(1);
    std::size_t end = s.find_first_of("#\r\n");
    return end == std::string::npos ? std::string{} : s.substr(end + 1);
}

// Stands in for a missing callback once UBOpen has run. Its 0 leaves every question at its default
// answer.
short UBDefaultButtonMessage(short, short, const UBMessage&) { return 0; }

short UBInitMethods(MPANE_METHODS* m) {
    m->Draw = UBDraw;
    m->MouseClick = UBMouseClick;
    m->Open = UBOpen;
    m->MouseMoved = UBMouseMoved;
    m->ReceiveDrag = UBReceiveDrag;
    return 0;
}

void UBOpen(WDLISTITEM* pane, DialogPtr dialog) {
    BUTTON_DEF* b = Def(pane);
    if (!b || !dialog) return;
    RefreshRect(b, dialog, pane->item);
    if (!b->callback) b->callback = UBDefaultButtonMessage;
    // Picture styles measure from this opening position, so it is set once here while rect is
    // refreshed later.
    b->homeRect = b->rect;
    UBXOpen(b, dialog);
}

void UBXOpen(BUTTON_DEF* b, DialogPtr dialog) {
    if (!b || !dialog) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    SAVED_FONT_STATE saved;
    GetFontD(&saved);
    // The font has to be set before the metrics are read, since they come from the port's current
    // family, size and style. The old font is put back afterwards.
    SetDFont(b->font);
    short ascent = 0, descent = 0, leading = 0;
    platform::Port& port = dialog->GetPort();
    platform::FontLineMetrics(port.TextFamily(), port.TextSize(), port.TextStyle(), &ascent, &descent, &leading);
    b->lineHeight = static_cast<short>(ascent + descent);
    SetFontD(&saved);
}

void UBDraw(WDLISTITEM* pane, DialogPtr dialog) {
    BUTTON_DEF* b = Def(pane);
    if (!b || !dialog) return;
    RefreshRect(b, dialog, pane->item);
    // A button outside a pending update is left as it is, except one on a list's title band:
    // the list draws its titles over it whenever it draws itself, updated or not.
    const platform::Region& pending = dialog->UpdateRegion();
    // An empty update region means a draw outside an update, so nothing is skipped then.
    if (!pending.Empty() && !(pane->flags & kPaneRedrawWithTitles)) {
        Rect u = pending.Bounds();
        Rect r = b->rect;
        // Only the bounds of the update region are compared, so a button in a gap of the region is
        // still drawn. Touching edges don't count as overlap: an update ending at 10 and a button
        // starting at 10 give 10 >= 10, and the button is skipped.
        if (std::max(u.left, r.left) >= std::min(u.right, r.right) || std::max(u.top, r.top) >= std::min(u.bottom, r.bottom))
            return;
    }
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    // The flag stays set after this draw, so later direct redraws and click tracking also use the
    // button's own text colours.
    b->flags |= kUBCharColour;
    // Tells style 7 that this is a pane draw; it must be back to 0 before a direct redraw or click
    // tracking.
    b->paneDrawing = 1;
    UBXDraw(b);
    b->paneDrawing = 0;
}

// Answers exactly 0 or 1, whatever the callback returns, because click tracking negates the result
// and compares it with the state last shown. With kUBAskSelected the callback decides and the
// kUBSelected flag is ignored.
short UBIsSelected(BUTTON_DEF* b) {
    if (!b) return 0;
    if (b->flags & kUBAskSelected) {
        UBMessage m;
        m.rect = &b->rect;
        return Send(b, 5, m) ? 1 : 0;
    }
    return (b->flags & kUBSelected) ? 1 : 0;
}

void UBXDraw(BUTTON_DEF* b) {
    if (!b) return;
    // Message 11 goes out before the selected state is asked for, so changes the callback makes to
    // the button count in this same draw.
    if (b->flags & kUBBeforeDraw) {
        UBMessage m;
        m.rect = &b->rect;
        Send(b, 11, m);
    }
    UBXDrawSelect(b, UBIsSelected(b));
}

// Paints at once, at the rect last stored and whatever the update region holds; the caller's port
// comes back on return.
void UBRedraw(DialogPtr dialog, BUTTON_DEF* b) {
    if (!dialog || !b || !platform::WindowAlive(dialog)) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    UBXDraw(b);
}

// Takes `selected` as given, so tracking and drop feedback can show a state the button doesn't
// have. The style paints the background and picks the label colours, then the label or custom
// drawing goes on top.
void UBXDrawSelect(BUTTON_DEF* b, short selected) {
    platform::Port* port = P();
    if (!b || !port) return;
    Rect r = b->rect;
    auto clip = CreateClipToRectRgn(r);
    if (!clip) return;
    SAVED_FONT_STATE font;
    GetFontD(&font);
    const uint32_t fore = port->ForeColour(), back = port->BackColour();
    port->SetForeColour(ColourCodeToRGB(1));
    port->SetBackColour(ColourCodeToRGB(0));
    // Reset on each draw, because the picture styles and the default case choose no label colours
    // and would otherwise keep old ones.
    b->labelColour = 1;
    b->labelBackground = 0;
    if (!(b->flags & kUBNoErase)) port->EraseRect(r);

    bool icon = false;
    auto label = [b](uint32_t colour, uint32_t background) {
        b->labelColour = colour;
        b->labelBackground = background;
    };
    switch (b->style) {
        case 2:
            Bevel(r, selected ? 29 : 24, 0, 29);
            selected ? label(0, 29) : label(1, 24);
            break;
        case 3:
            if (b->pictureB) {
                IconAt(b->pictureB, r.top, r.left);
                icon = true;
            }
            FrameColourRect(&r, 1, 1);
            if (selected) {
                Rect in = platform::MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
                port->InvertRect(in);
            }
            selected ? label(0, 1) : label(1, 0);
            break;
        case 4:
            EraseCRect(&r, 0, 1);
            FrameColourRect(&r, 1, 1);
            Line(r.left + 2, r.bottom - 2, r.right - 2, r.bottom - 2, 1);
            Line(r.right - 2, r.bottom - 2, r.right - 2, r.top + 2, 1);
            label(1, 3);
            break;
        case 5:
            if (!selected) {
                // Icon A fills the button and icon B lies over it at its natural size, shifted by
                // offsets stored vertical first.
                IconFilling(b->pictureA, r);
                IconAt(b->pictureB, r.top + b->iconBOffset[0], r.left + b->iconBOffset[1]);
            } else {
                IconFilling(b->selectedIconA, r);
                IconAt(b->selectedIconB, r.top + b->selectedIconBOffset[0], r.left + b->selectedIconBOffset[1]);
            }
            icon = true;
            if (b->flags & kUBBevel) {
                if (selected) Bevel(r, 29, 29, 0);
                else Bevel(r, 24, 0, 29);
                selected ? label(0, 29) : label(1, 24);
            }
            // From here on a selected label of this style is drawn in the Bic text mode by
            // DrawTextInButton, unless kUBCharColour is set.
            b->flags |= kUBBicSelected;
            break;
        case 6:
            // A picture covering the whole window, of which the button shows its part.
            PictureAt(selected ? b->pictureA : b->pictureB, r.top - b->homeRect.top, r.left - b->homeRect.left, r);
            break;
        case 7:
            // The picture stays at the home position even if the button moves. A pane draw leaves
            // out the unselected picture; direct redraws and click tracking paint it to replace
            // the selected one.
            if (selected) PictureAt(b->pictureA, b->homeRect.top, b->homeRect.left, r);
            else if (!b->paneDrawing) PictureAt(b->pictureB, b->homeRect.top, b->homeRect.left, r);
            break;
        case 8: {
            Rect sheet;
            WINDOWDEF* wd = port->Owner() ? WDGetWindowDef(port->Owner()) : nullptr;
            DialogPtr d = wd && wd->itemDialog ? wd->itemDialog : port->Owner();
            // The low 16 bits of `reference` name the dialog item whose corner anchors the
            // picture. With that item's top at 40, a home top of 50 and a present top of 60, the
            // picture's top is 40 + (60 - 50) = 50, so it moves along with the button.
            if (d) WDGetDialogItemRect(d, static_cast<short>(b->reference & 0xFFFF), &sheet);
            PictureAt(selected ? b->pictureA : b->pictureB, sheet.top + (r.top - b->homeRect.top),
                      sheet.left + (r.left - b->homeRect.left), r);
            break;
        }
        case 9:
            DrawGenCGTextBox(0x31, "", b->font, &r, selected ? 59 : 28, selected ? 28 : 59, 31);
            selected ? label(0, 59) : label(0, 1);
            break;
        default: break;
    }

    // Or mode paints only the letters, so the icon shows between them.
    if (icon) port->SetTextMode(platform::kTextOr);
    SetDFont(b->font);
    port->SetForeColour(ColourCodeToRGB(b->labelColour));
    port->SetBackColour(ColourCodeToRGB(b->labelBackground));
    if (b->flags & kUBCustomDraw) {
        UBMessage m;
        m.rect = &r;
        m.value = static_cast<long>(b->flags & kUBCharColour);
        m.selected = selected;
        Send(b, 3, m);
        // The background message may have moved the pen, so it is set again at the label position
        // before the foreground message.
        port->MoveTo(r.left + 3, r.bottom - 3);
        Send(b, 4, m);
    } else {
        std::string text;
        if (b->flags & kUBAskLabel) {
            // Zeroed first, so a callback that writes nothing yields an empty label; the last byte
            // is forced to zero below so the text ends inside the buffer.
            char buffer[256] = {};
            UBMessage m;
            m.text = buffer;
            Send(b, 8, m);
            buffer[255] = 0;
            text = buffer;
        } else {
            text = UBLabelText(b->text);
        }
        if (!text.empty()) DrawTextInButton(b, selected, text.c_str(), static_cast<short>(std::min<std::size_t>(text.size(), 255)));
    }
    if (icon) port->SetTextMode(platform::kTextCopy);
    if (b->style == 3 && selected) {
        Rect in = platform::MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        InvertCRect(&in, 1, b->labelBackground, 31);
    }
    port->SetForeColour(fore);
    port->SetBackColour(back);
    SetFontD(&font);
    DisposeClipToRectRgn(std::move(clip));
}

// Draws the text as runs split at three control bytes, which place the pen or add an icon. Pen
// colours and text mode are restored at the end.
void DrawTextInButton(BUTTON_DEF* b, short selected, const char* text, short length) {
    platform::Port* port = P();
    if (!b || !port || !text || length <= 0) return;
    const Rect& r = b->rect;
    const std::string s(text, static_cast<std::size_t>(length));
    int dh = 4, dv = r.Height() - 3;
    if (b->flags & kUBCentred) {
        // A 50-wide label in an 80-wide button starts at 15; one wider than the button starts at
        // 0. Vertically, a line height of 12 in a height of 20 puts the baseline at 12 + 4 = 16.
        dh = std::max(0, (r.Width() - port->StringWidth(s)) / 2);
        dv = b->lineHeight + (r.Height() - b->lineHeight) / 2;
    }
    const short mode = port->TextModeValue();
    if (selected) {
        dv += b->selectedTextOffset[0];
        dh += b->selectedTextOffset[1];
        if (!(b->flags & kUBCharColour) && (b->flags & kUBBicSelected)) port->SetTextMode(platform::kTextBic);
    }
    port->MoveTo(r.left + dh, r.top + dv);
    const uint32_t fore = port->ForeColour(), back = port->BackColour();
    std::string run;
    // Draws the bytes gathered so far and empties the run. It has to be called before the pen is
    // moved, or the waiting text would land at the new place.
    auto flush = [&] {
        if (run.empty()) return;
        if (b->flags & kUBCharColour) {
            port->SetBackColour(ColourCodeToRGB(b->labelBackground));
            if (selected) port->SetForeColour(ColourCodeToRGB(b->selectedTextColour));
            else if (b->flags & kUBTextColour) port->SetForeColour(ColourCodeToRGB(b->textColour));
        }
        port->DrawString(run);
        run.clear();
    };
    // The unsigned type matters: where char is signed, a byte such as 0xA7 would be negative and
    // match no case.
    for (unsigned char c : s) {
        switch (c) {
            // 0xA7 continues on a line near the top, 0xB6 on one at the bottom, and 0xC6 puts an
            // icon at the right edge; none of the three bytes is printed.
            case 0xA7: flush(); port->MoveTo(r.left + 3, r.top + 10); break;
            case 0xB6: flush(); port->MoveTo(r.left + 3, r.bottom - 3); break;
            case 0xC6: flush(); IconAt(136, r.top + 3, r.right - 15); break;
            default: run.push_back(static_cast<char>(c)); break;
        }
    }
    flush();
    port->SetForeColour(fore);
    port->SetBackColour(back);
    port->SetTextMode(mode);
}

void SelectRect(Rect* r) {
    if (r && P()) P()->InvertRect(*r);
}

void UBXDrawCustomForeground(DialogPtr dialog, BUTTON_DEF* b, bool background) {
    if (!dialog || !b || !platform::WindowAlive(dialog)) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    // Looks the item up by the button's code rather than a pane's item, so this works only for
    // buttons whose code is their dialog item number.
    RefreshRect(b, dialog, b->code);
    auto clip = CreateClipToRectRgn(b->rect);
    if (!clip) return;
    if (b->callback) {
        UBMessage m;
        m.rect = &b->rect;
        if (background) {
            m.value = static_cast<long>(b->flags & kUBCharColour);
            // Taken from the flag alone; message 5 isn't sent here, even for a button with
            // kUBAskSelected.
            m.selected = (b->flags & kUBSelected) ? 1 : 0;
            b->callback(3, b->code, m);
        }
        UBMessage fg;
        fg.rect = &b->rect;
        b->callback(4, b->code, fg);
    }
    DisposeClipToRectRgn(std::move(clip));
}

short UBMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e) {
    BUTTON_DEF* b = Def(pane);
    if (!b || !dialog || !e) return 0;
    RefreshRect(b, dialog, pane->item);
    UBXMouseClick(b, dialog, e->where, e->modifiers);  // the toolkit hands panes local positions
    return 0;
}

// Sends message 0 on the press, 2 while the button is held, then 7 for a toggle and 1 for a
// completed click. A callback may close the dialog, so the window is checked after each before the
// dialog is used again.
short UBXMouseClick(BUTTON_DEF* b, DialogPtr dialog, Point where, long modifiers) {
    if (!b || !dialog || !platform::WindowAlive(dialog)) return 0;
    const bool dragModifier =
        (b->flags & kUBDragWithModifier) && (modifiers & (platform::kModCommand | platform::kModOption));
    if (b->flags & kUBInert) {
        // Holding on until the release uses up the whole press without drawing or sending
        // anything.
        platform::WaitButtonRelease();
        return 0;
    }
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    // A toggle previews the state the click would give it, so one that is selected looks
    // unselected while pressed.
    const short pressed = (b->flags & kUBToggle) ? !UBIsSelected(b) : 1;
    // -1 matches neither state, so the first call paints; later calls paint only on a change.
    short shown = -1;
    auto show = [&](short state) {
        if (shown == state || !platform::WindowAlive(dialog)) return;
        UBXDrawSelect(b, state);
        shown = state;
    };
    show(pressed);

    Point final = where;
    short answer = 0;
    // With the drag modifier held, message 0 is skipped and the press goes straight to tracking,
    // where leaving the rect can start a drag.
    if (!dragModifier) {
        Rect r = b->rect;
        UBMessage m;
        m.rect = &r;
        m.where = where;
        m.modifiers = modifiers;
        answer = Send(b, 0, m);
        if (!platform::WindowAlive(dialog)) return 0;
        // The callback may have tracked the mouse itself and used up the release. If the button is
        // already up, tracking counts as finished, since waiting for another release could hang on
        // to a press that is over.
        if (!(answer & 0x1) && !platform::MouseButtonIsDown()) answer |= 0x1;
        if (answer & 0x1) final = dialog->ToLocal(platform::MouseGlobal());
    }
    bool completed = true;
    if (!(answer & 0x1)) {
        platform::TbEvent e;
        for (;;) {
            bool up = platform::TakePendingEvent(1u << platform::kEvMouseUp, e);
            if (!platform::WindowAlive(dialog)) return 0;
            Point at = up ? dialog->ToLocal(e.where) : dialog->ToLocal(platform::MouseGlobal());
            final = at;
            if (up) break;
            // Further presses during tracking are taken off the queue and dropped, so they don't
            // act as new clicks later.
            platform::TakePendingEvent(1u << platform::kEvMouseDown, e);
            {
                Rect r = b->rect;
                UBMessage m;
                m.rect = &r;
                m.where = at;
                Send(b, 2, m);
                if (!platform::WindowAlive(dialog)) return 0;
            }
            if (b->rect.Contains(at)) {
                // Coming back inside restores the pressed look, so the click can still complete.
                show(pressed);
            } else if (((b->flags & kUBDragOut) || dragModifier) && b->callback) {
                DRAGRECORD drag{};
                Rect r = b->rect;
                UBMessage m;
                m.rect = &r;
                m.drag = &drag;
                // The callback fills in the drag record, and a nonzero answer starts the drag.
                // Either way the click is over once the pointer has left such a button.
                if (Send(b, 14, m)) {
                    platform::SetCursorShape(280);
                    WDDragObject(&drag, &r);
                    platform::SetCursorShape(1);
                }
                completed = false;
                break;
            } else {
                show(static_cast<short>(!pressed));
            }
            if (!platform::MouseButtonIsDown()) {
                // The release may already be queued: take it with its position.
                if (platform::TakePendingEvent(1u << platform::kEvMouseUp, e)) final = dialog->ToLocal(e.where);
                break;
            }
        }
    }
    if (!platform::WindowAlive(dialog)) return 0;
    // A click counts only if no drag branch ended it, the answer to message 0 lacks bit 0x2 and
    // the release lies inside the button. An answer of 0x3 therefore ends tracking without a
    // click.
    if (completed && !(answer & 0x2) && b->rect.Contains(final)) {
        if (b->flags & kUBToggle) {
            // The flag flips before messages 7 and 1 go out, so both handlers see the new state.
            b->flags ^= kUBSelected;
            UBMessage m;
            m.value = (b->flags & kUBSelected) ? 1 : 0;
            Send(b, 7, m);
        }
        Rect r = b->rect;
        UBMessage m;
        m.rect = &r;
        m.where = final;
        // The click handler may change the current port; this restores the dialog's port before
        // the redraw below.
        platform::PortSaver again;
        Send(b, 1, m);
    }
    if (!platform::WindowAlive(dialog)) return 0;
    // Replaces the pressed look with the real state, also after a click that was given up.
    if (!(b->flags & kUBNoRedrawAfterClick)) UBXDrawSelect(b, UBIsSelected(b));
    if (b->flags & kUBInvalAfterClick) dialog->Invalidate(b->rect);
    return 0;
}

short UBMouseMoved(WDLISTITEM* pane, EventRecord* e) {
    BUTTON_DEF* b = Def(pane);
    if (!b || !e) return 0;
    // The toolkit hands the event with the window in its message and a local position.
    DialogPtr dialog = platform::EventWindow(*e);
    if (dialog && !platform::WindowAlive(dialog)) dialog = nullptr;
    if (b->flags & (kUBHoverHilite | kUBReportMoves)) {
        if (dialog) RefreshRect(b, dialog, pane->item);
    }
    if ((b->flags & kUBHoverHilite) && dialog) {
        Rect r = b->rect;
        UBMessage m;
        m.rect = &r;
        Send(b, 15, m);
        // Has to be set before HoverLeft is handed to the toolkit, since HoverLeft finds its
        // callback through it.
        gHoverButton = b;
        WDSetButtonHilite(dialog, HoverLeft, 16, b->code, &b->rect);
    }
    if (b->flags & kUBReportMoves) {
        Rect r = b->rect;
        UBMessage m;
        m.rect = &r;
        m.where = e->where;
        Send(b, 15, m);
    }
    return 0;  // the arrow
}

// Hover feedback for callbacks to pass their messages on to: 15 draws the box, 16 removes it, and
// 4 notes that the button's foreground is being redrawn.
short UBTrackHilite(short kind, short message, short, Rect* r) {
    platform::Port* port = P();
    if (!r) return 0;
    switch (message) {
        case 15:
            // Message 15 comes with each pointer move, so the box is drawn only on the first one
            // inside.
            if (gHoverInside || !port) break;
            DrawGenHiliteBox(1, 0, 1, 0, 3, 29, 12, 30, r);
            if (kind == 0) IconAt(233, r->top + 1, r->right - 8);
            gHoverInside = 1;
            break;
        case 16:
            if (!gHoverInside) break;
            if (port && port->Owner()) {
                platform::Window* w = port->Owner();
                // Removal goes through the window's next update: the four one-pixel edges and, for
                // kind 0, the eight-pixel strip that holds the icon are invalidated, not the whole
                // rect.
                w->Invalidate(platform::MakeRect(r->left, r->top, r->right, r->top + 1));
                w->Invalidate(platform::MakeRect(r->left, r->bottom - 1, r->right, r->bottom));
                w->Invalidate(platform::MakeRect(r->left, r->top, r->left + 1, r->bottom));
                w->Invalidate(platform::MakeRect(r->right - 1, r->top, r->right, r->bottom));
                if (kind == 0) w->Invalidate(platform::MakeRect(r->right - 8, r->top, r->right, r->bottom));
            }
            gHoverInside = 0;
            break;
        // A redraw paints over the box, so the state is cleared and the next move draws it again.
        case 4: gHoverInside = 0; break;
        default: break;
    }
    return 0;
}

short UBReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag) {
    BUTTON_DEF* b = Def(pane);
    if (!b || !e || !drag) return 0;
    // The event's message field carries the window pointer here; a window that has since closed is
    // ignored.
    auto* dialog = reinterpret_cast<DialogPtr>(e->message);
    if (!dialog || !platform::WindowAlive(dialog)) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    UBMessage m;
    m.drag = drag;
    switch (drag->stage) {
        case 2:
            // The callback is asked first, so it gets message 12 on every stage 2 event, even when
            // the target is already shown.
            if (Send(b, 12, m) && !gDropTargetShown) {
                UBXDrawSelect(b, 1);
                gDropTargetShown = true;
            }
            break;
        case 3:
            if (Send(b, 12, m) && gDropTargetShown) {
                UBXDrawSelect(b, 0);
                gDropTargetShown = false;
            }
            break;
        case 4:
            // A nonzero answer to the drop message redraws the button in its real state, which
            // also removes the target look.
            if (Send(b, 13, m)) UBRedraw(dialog, b);
            gDropTargetShown = false;
            break;
        default: break;
    }
    return 0;
}

}  // namespace orv
