// Dialog item operations and the in-place value editors.
#include "shell/window/DialogItems.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "core/colour.h"
#include "core/logs.h"
#include "core/util.h"
#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"

namespace orv {

// Gets and sets the text, value and state of dialog items, and edits a number or name by laying a
// small dialog over a given rectangle. ItemOf and GetControlByID return null for a closed window
// or a missing item, and their callers then change nothing. An editor places the dialog, waits in
// RunDialogModal until item 1 or 2 comes back, copies the text out and disposes of the dialog. The
// caller's port must be current when an editor starts, since the rectangle is converted from it.
// The edit font, two text rules and one undo record are shared state.
short TextEditFontNumber = 0;
short TextEditFontSize = 0;

namespace {

constexpr short kOK = 1, kCancel = 2, kField = 3;

platform::DialogItem* ItemOf(DialogPtr d, short item) {
    return d && platform::WindowAlive(d) ? d->Item(item) : nullptr;
}

bool IsControl(const platform::DialogItem* it) {
    return it && (it->kind == platform::ItemKind::kButton || it->kind == platform::ItemKind::kCheckBox ||
                  it->kind == platform::ItemKind::kRadio || it->kind == platform::ItemKind::kControl);
}

std::string CutUtf8(std::string s, std::size_t limit) {
    if (s.size() <= limit) return s;
    // The limit counts bytes and must not split a character: "aé" is 61 C3 A9, and with limit 2
    // the byte at index 2 is a continuation byte, so the cut moves back to 1 and leaves "a".
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

// Reads a whole number the way "%ld" does: leading blanks, a sign, digits; the rest ignored.
bool ParseLong(const std::string& text, long* out) {
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number. "12abc" gives 12, while "abc" stops where it began and leaves *out alone.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    if (errno == ERANGE) return false;  // 40 digits are no number
    *out = v;
    return true;
}

bool ParseFloat(const std::string& text, float* out) {
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return false;
    *out = v;
    return true;
}

// The name-edit undo record: the undo entry, the window the last edit was made over, the texts
// before and after it (copies of the editor's own) and the caller's way of putting a text back.
struct O_EditName {
    UNDO undo;
    // Owns the characters undo.text points at, so it may change only while the entry is not
    // installed.
    std::string undoText;
    platform::Window* window = nullptr;
    std::string before, after;
    std::function<void(const char*)> apply;
};
O_EditName gEditName;

// The null arguments are not touched on an undo or redo, and on a plain call the missing name
// returns before a dialog opens.
void UndoNameEdit() { EditNameWithUndo(nullptr, nullptr, 0, nullptr); }

// These rules are static because the dialog stores a bare pointer to them, which must stay valid
// for as long as the dialog lives.
NUMTEXTDEF sTextNum{{nullptr, kNumberTextRule, kCancel, 0}, 0};
ALPHATEXTDEF sTextNameInLine{{nullptr, kAlphaTextRule, kCancel, 0}, 0, 0, nullptr};

// Opens dialog 259 in front over `rect` (coordinates of the current port) with `text` in its
// field, all of it selected.
DialogPtr OpenInPlace(Rect* rect, const std::string& text, TEXTRULE* rule) {
    DialogPtr d = LOADDIALOG(kInPlaceDialogID, nullptr, -1);
    if (!d) return nullptr;
    SizeDialogToRect(d, rect);
    platform::SetItemText(d, kField, text);
    SetDefaultEditText(d, kField);
    d->Show();
    d->Select();
    InstallCustomTextHandler(0, d, rule);
    return d;
}

}  // namespace

short SetDialogEditFonts(short flags, short fontIndex, short family, short size) {
    // Flag 4 takes number and size from the indexed font entry and drops its style; flag 8 takes
    // them from the arguments. With both set (12) the arguments win, as they are stored last.
    if (flags & 4) {
        short style = 0;
        GetFontDInfo(fontIndex, &TextEditFontNumber, &TextEditFontSize, &style);
    }
    if (flags & 8) {
        TextEditFontNumber = family;
        TextEditFontSize = size;
    }
    return 0;
}

short InstallDefaultButton(DialogPtr, short) { return 0; }

short GetItemRect(DialogPtr d, short item, Rect* out) {
    if (platform::DialogItem* it = ItemOf(d, item); it && out) *out = it->rect;
    return 0;
}

short SetControl(DialogPtr d, short item, bool value) {
    if (platform::DialogItem* it = ItemOf(d, item); it && it->control) {
        platform::SetControlValue32(it->control, value ? 1 : 0);
        d->Invalidate(it->rect);
    }
    return 0;
}

short GetControl(DialogPtr d, short item) {
    platform::DialogItem* it = ItemOf(d, item);
    // Only the low byte is reported, so a control value of 256 reads as 0; a missing control also
    // reads as 0.
    return it && it->control ? static_cast<short>(it->control->value & 0xFF) : 0;
}

short ToggleControl(DialogPtr d, short item) {
    SetControl(d, item, (GetControl(d, item) ^ 1) != 0);
    return 0;
}

short SetDialogCText(DialogPtr d, short item, const char* text) {
    if (!ItemOf(d, item)) return 0;
    platform::SetItemText(d, item, CutUtf8(text ? std::string(text).substr(0, 1023) : std::string(), kDialogTextMax));
    return 0;
}

short GetDialogCTextWithMaxLen(DialogPtr d, short item, bool heap, void* destination, short length) {
    if (!d || !destination || !ItemOf(d, item)) return 0;
    std::string text = CutUtf8(platform::GetItemText(d, item), kDialogTextMax);
    if (heap) {
        char** s = static_cast<char**>(destination);
        // The caller's pointer is handed to freeNULLCheck before it is overwritten, so it must be
        // initialised. This branch ignores length, and the new string belongs to the caller.
        freeNULLCheck(s);
        *s = mystrdup(text.c_str());
        return 0;
    }
    // length counts the closing zero: 10 leaves room for 9 bytes of text. Zero must return here,
    // because length - 1 would turn into a huge unsigned limit.
    if (length <= 0) return 0;
    text = CutUtf8(text, static_cast<std::size_t>(length - 1));
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return 0;
}

short GetDialogCText(DialogPtr d, short item, bool heap, void* destination) {
    return GetDialogCTextWithMaxLen(d, item, heap, destination, static_cast<short>(kDialogTextBuffer));
}

short SetDefaultEditText(DialogPtr d, short item) {
    platform::SelectEditItem(d, item);
    return 0;
}

short DialogItemEnableDisable(DialogPtr d, short item, bool enable) {
    platform::DialogItem* it = ItemOf(d, item);
    if (!it) return 0;
    it->enabled = enable;
    if (IsControl(it) && it->control) it->control->hilite = enable ? 0 : 255;
    d->Invalidate(it->rect);
    return 0;
}

namespace {

// The separator-line and frame procedures of user items, drawn in colour code 2 with the
// foreground colour kept.
enum class ItemOrnament { kLine, kBox };

void DrawItemOrnament(DialogPtr d, short item, ItemOrnament what) {
    platform::DialogItem* it = ItemOf(d, item);
    if (!it) return;
    platform::PortSaver keep;
    // AppColour takes no port, so the dialog's port has to be current before the call; the colour
    // is then read back from that port.
    platform::SetCurrentPort(&d->GetPort());
    platform::Port& port = d->GetPort();
    AppColour(6, 2);
    const uint32_t rgb = port.ForeColour();
    if (what == ItemOrnament::kLine) port.Line(it->rect.left, it->rect.top, it->rect.right - 1, it->rect.top, rgb);
    else port.FrameRectColour(it->rect, rgb);
    AppColour(1, 0);
}

short InstallOrnament(DialogPtr d, short item, ItemOrnament what) {
    platform::DialogItem* it = ItemOf(d, item);
    if (!it || it->kind != platform::ItemKind::kUser || !it->enabled) return 0;
    it->userDraw = [what](platform::Window* w, short n) { DrawItemOrnament(w, n, what); };
    d->Invalidate(it->rect);
    return 0;
}

}  // namespace

short InstallLine(DialogPtr d, short item) { return InstallOrnament(d, item, ItemOrnament::kLine); }
short InstallBox(DialogPtr d, short item) { return InstallOrnament(d, item, ItemOrnament::kBox); }
void DrawLineInItem(DialogPtr d, short item) { DrawItemOrnament(d, item, ItemOrnament::kLine); }
void DrawBoxInItem(DialogPtr d, short item) { DrawItemOrnament(d, item, ItemOrnament::kBox); }

platform::DialogItem* GetControlByID(WindowPtr w, uint32_t code, short number) {
    if (!w || !platform::WindowAlive(w)) return nullptr;
    const short item = platform::FindItemByControlID(w, code, number);
    return item ? w->Item(item) : nullptr;
}

void InvalidateControl(WindowPtr w, const platform::DialogItem* it) {
    if (!w || !it || !platform::WindowAlive(w)) return;
    w->Invalidate(it->control ? it->control->bounds : it->rect);
}

short SetNIBDialogCEditText(WindowPtr w, uint32_t code, const char* text) {
    platform::DialogItem* it = GetControlByID(w, code);
    if (!it) return 0;
    it->text = text ? text : "";
    if (it->control) it->control->title = it->text;
    // The old caret and selection could lie past the end of a shorter text, so they go back to the
    // start.
    it->caret = it->selStart = it->selEnd = 0;
    InvalidateControl(w, it);
    return 1;
}

short GetNIBDialogCEditText(WindowPtr w, uint32_t code, short mode, void* destination) {
    const platform::DialogItem* it = GetControlByID(w, code);
    if (!it) return 0;
    const std::string text = CutUtf8(it->text, 32767);
    if (mode == 1 && destination) {
        // No buffer size is passed, so in mode 1 the caller must provide for up to 32768 bytes,
        // the closing zero included. Modes other than 1 and 2 copy nothing but still return 1 when
        // the item exists.
        std::memcpy(destination, text.c_str(), text.size() + 1);
    } else if (mode == 2 && destination) {
        char** s = static_cast<char**>(destination);
        freeNULLCheck(s);
        *s = mystrdup(text.c_str());
    }
    return 1;
}

short SetNIBControl(WindowPtr w, uint32_t code, short value) {
    platform::DialogItem* it = GetControlByID(w, code);
    if (!it || !it->control) return 0;
    platform::SetControlValue32(it->control, value);
    InvalidateControl(w, it);
    return 1;
}

short GetNIBControl(WindowPtr w, uint32_t code) {
    const platform::DialogItem* it = GetControlByID(w, code);
    return it && it->control ? static_cast<short>(it->control->value) : 0;
}

short EnableNIBControl(WindowPtr w, uint32_t code, bool enable) {
    platform::DialogItem* it = GetControlByID(w, code);
    if (!it) return 0;
    it->enabled = enable;
    if (it->control) it->control->hilite = enable ? 0 : 255;
    InvalidateControl(w, it);
    return 1;
}

short Draw1NIBControl(WindowPtr w, uint32_t code) {
    platform::DialogItem* it = GetControlByID(w, code);
    if (!it) return 0;
    if (it->control) platform::DrawControlNow(it->control);
    InvalidateControl(w, it);
    return 1;
}

short GetDialogNumber(DialogPtr d, short item, short kind, void* destination) {
    if (!ItemOf(d, item) || !destination) return 0;
    const std::string text = platform::GetItemText(d, item);
    bool ok = false;
    long l = 0;
    float f = 0;
    // kind fixes the type behind destination: 1 and 4 short, 2 long, 3 float, 5 uint16_t; a wrong
    // pairing writes the wrong number of bytes. The destination is written only when the entry is
    // accepted.
    switch (kind) {
        case 1:
            if ((ok = ParseLong(text, &l))) *static_cast<short*>(destination) = static_cast<short>(l);
            break;
        case 2:
            if ((ok = ParseLong(text, &l))) *static_cast<long*>(destination) = l;
            break;
        case 3:
            if ((ok = ParseFloat(text, &f))) *static_cast<float*>(destination) = f;
            break;
        case 4:
            // Accepts 1 to 512 only; 0 or 513 counts as a failed entry and leaves the destination
            // alone.
            if ((ok = ParseLong(text, &l) && l >= 1 && l <= 512)) *static_cast<short*>(destination) = static_cast<short>(l);
            break;
        case 5:
            // Wraps to 16 bits, so -1 is stored as 65535.
            if ((ok = ParseLong(text, &l))) *static_cast<uint16_t*>(destination) = static_cast<uint16_t>(l & 0xFFFF);
            break;
        default: break;
    }
    if (ok) return 1;
    SetDefaultEditText(d, item);
    return 0;
}

short SetDialogNumber(DialogPtr d, short item, short kind, const void* source) {
    if (!ItemOf(d, item) || !source) return 0;
    char text[64] = "";
    switch (kind) {
        case 1: std::snprintf(text, sizeof text, "%d", *static_cast<const short*>(source)); break;
        case 2: std::snprintf(text, sizeof text, "%ld", *static_cast<const long*>(source)); break;
        // Shows two decimals, so an unchanged entry can come back altered: 1.239 is shown as 1.24
        // and read as 1.24.
        case 3: std::snprintf(text, sizeof text, "%.2f", static_cast<double>(*static_cast<const float*>(source))); break;
        case 5: std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(*static_cast<const uint16_t*>(source))); break;
        default: break;
    }
    platform::SetItemText(d, item, text);
    return 0;
}

void SizeDialogToRect(DialogPtr d, Rect* rect) {
    if (!d || !rect) return;
    Rect grown = *rect;
    // The dialog is one pixel larger on each side than rect, and the field is set in by one: a
    // rect from 10 to 110 gives a dialog from 9 to 111, width 102, and a field from 1 to 101,
    // which lies on the rect again.
    grown.Inset(-1, -1);
    Point corner{grown.top, grown.left};
    platform::Port* port = platform::CurrentPort();
    if (port && port->Owner()) corner = port->Owner()->ToGlobal(corner);
    d->MoveTo(corner.h, corner.v);
    d->Resize(grown.Width(), grown.Height());
    if (platform::DialogItem* it = d->Item(kField))
        it->rect = platform::MakeRect(1, 1, grown.Width() - 1, grown.Height() - 1);
}

short SizeDialogItemToRectFromFont(DialogPtr d, short item, Rect* rect, short flags, const char* text) {
    if (!d || !rect) return 0;
    if ((flags & 1) && text) {
        const double w = platform::MeasureText(TextEditFontNumber, TextEditFontSize > 0 ? TextEditFontSize : 12, 0, text);
        // Changes the caller's rect: the measured width is cut to whole pixels and 6 added, so
        // left 20 and a width of 43.7 give right 69.
        rect->right = static_cast<short>(rect->left + static_cast<int>(w) + 6);
    }
    Point corner{rect->top, rect->left};
    platform::Port* port = platform::CurrentPort();
    if (port && port->Owner()) corner = port->Owner()->ToGlobal(corner);
    d->MoveTo(corner.h, corner.v);
    d->Resize(rect->Width(), rect->Height());
    if (platform::DialogItem* it = d->Item(item))
        it->rect = platform::MakeRect(1, 1, rect->Width() - 1, rect->Height() - 1);
    return static_cast<short>(rect->Width());
}

short EditNumber(short* value, Rect* rect) {
    if (!value || !rect) return 0;
    platform::PortSaver keep;
    DialogPtr d = OpenInPlace(rect, std::to_string(*value), &sTextNum.rule);
    if (!d) return 0;
    // The answers are 0 for cancelled or not opened, 1 for accepted and 2 for an emptied field, in
    // which case *value is not changed.
    short result = 0;
    for (;;) {
        short item = RunDialogModal(d, FilterProcWithClickReturnUPP);
        // The dialog may have been closed during the wait; it is gone then, so neither its text
        // nor the dispose call below may be used.
        if (!platform::WindowAlive(d)) return 0;
        if (item == kOK) {
            const std::string text = platform::GetItemText(d, kField);
            if (text.empty()) {
                result = 2;
            } else {
                long v = 0;
                if (ParseLong(text, &v)) *value = static_cast<short>(v);
                result = 1;
            }
            break;
        }
        if (item == kCancel) break;
    }
    platform::DisposeToolboxWindow(d);
    return result;
}

short EditNumberWithLimits(short, long* value, Rect* rect, long minimum, long maximum) {
    if (!value || !rect) return 0;
    platform::PortSaver keep;
    // Cancel leaves the caller's value as it was when the editor opened, whatever was rejected.
    const long opening = *value;
    DialogPtr d = OpenInPlace(rect, std::to_string(*value), &sTextNum.rule);
    if (!d) return 0;
    platform::SetCurrentPort(&d->GetPort());
    SetDialogEditFonts(4, 46, 0, 0);
    short result = 0;
    for (;;) {
        short item = RunDialogModal(d, FilterProcWithClickReturnUPP);
        if (!platform::WindowAlive(d)) {
            *value = opening;
            return 0;
        }
        if (item == kOK) {
            const std::string text = platform::GetItemText(d, kField);
            if (text.empty()) {
                result = 2;
                break;
            }
            // An entry that is no number, or too long for one (40 digits), is refused like one
            // outside the limits: accepting it would close the editor and drop what was typed.
            long v = 0;
            const bool parsed = ParseLong(text, &v);
            // The entry is stored before the limits are checked: with 5 on opening and limits 1 to
            // 10, typing 50 puts 50 in *value, is refused and leaves the field selected, and
            // Cancel then brings back 5.
            if (parsed) *value = v;
            if (parsed && *value >= minimum && *value <= maximum) {
                result = 1;
                break;
            }
            printToLog(kLogWrite, kLogStartup, 0, 0, "\"%.40s\" is no number from %ld to %ld: not taken\n", text.c_str(),
                       minimum, maximum);
            SetDefaultEditText(d, kField);
            continue;
        }
        if (item == kCancel) {
            *value = opening;
            break;
        }
    }
    platform::DisposeToolboxWindow(d);
    return result;
}

short EditFloatWithLimits(short, float* value, Rect* rect, float minimum, float maximum) {
    if (!value || !rect) return 0;
    platform::PortSaver keep;
    // Opened empty because SetDialogNumber writes the value in its two-decimal form right after;
    // the new text then has to be selected again.
    DialogPtr d = OpenInPlace(rect, "", &sTextNum.rule);
    if (!d) return 0;
    SetDialogNumber(d, kField, 3, value);
    SetDefaultEditText(d, kField);
    short result = 0;
    for (;;) {
        short item = RunDialogModal(d, FilterProcWithClickReturnUPP);
        if (!platform::WindowAlive(d)) return 0;
        if (item == kOK) {
            GetDialogNumber(d, kField, 3, value);
            // Both limits are allowed values: with 0.5 to 2, an entry of 2 closes the editor,
            // while 2.5 selects the field for another try.
            if (*value >= minimum && *value <= maximum) {
                result = 1;
                break;
            }
            SetDefaultEditText(d, kField);
            continue;
        }
        if (item == kCancel) break;
    }
    platform::DisposeToolboxWindow(d);
    return result;
}

// Names (design names among them) hold up to 256 bytes, one more than other texts of a dialog.
constexpr std::size_t kNameEditMax = 256;

short EditNameWithUndo(char** name, const char* undoText, short, Rect* rect,
                       std::function<void(const char* text)> apply) {
    // Undo enters through this same function, so the test precedes any use of the arguments, which
    // are null then.
    const short undoing = IsUndo();
    if (undoing == 1 || undoing == 2) {
        // Undo and redo swap the texts and hand the restored one to the caller's field.
        if (gEditName.apply) {
            // After "A" was changed to "B", undo makes after "A" and puts it back; redo swaps once
            // more and puts "B".
            std::swap(gEditName.before, gEditName.after);
            const std::function<void(const char*)> put = gEditName.apply;
            put(gEditName.after.c_str());
            if (gEditName.window && platform::WindowAlive(gEditName.window))
                gEditName.window->Invalidate(gEditName.window->LocalBounds());
        }
        return 1;
    }
    if (undoing) return 1;
    if (!name || !rect) return 1;
    // Read before the dialog's port becomes current; afterwards it would name the dialog, not the
    // window to redraw on undo.
    platform::Window* over = platform::CurrentPort() ? platform::CurrentPort()->Owner() : nullptr;
    platform::PortSaver keep;
    DialogPtr d = LOADDIALOG(kInPlaceDialogID, nullptr, -1);
    if (!d) return 1;
    // Must precede SetCurrentPort: rect belongs to the caller's port, and converting it through
    // the dialog's own port would misplace the dialog.
    SizeDialogToRect(d, rect);
    platform::SetCurrentPort(&d->GetPort());
    // Copied now because OK frees the caller's string, and the undo still needs the old text.
    const std::string before = *name ? CutUtf8(*name, kNameEditMax) : std::string();
    if (*name) platform::SetItemText(d, kField, before);
    SetDefaultEditText(d, kField);
    d->Show();
    d->Select();
    InstallCustomTextHandler(0, d, &sTextNameInLine.rule);
    for (;;) {
        short item = RunDialogModal(d, FilterProcWithClickReturnUPP);
        if (!platform::WindowAlive(d)) return 1;
        if (item == kOK) {
            freeNULLCheck(name);
            *name = mystrdupNONULL(CutUtf8(platform::GetItemText(d, kField), kNameEditMax).c_str());
            // The undo keeps its own texts, never the place of the caller's: only a caller that
            // says how to put a text back gets an Undo.
            if (apply) {
                // An installed entry points into undoText, which the next line may reallocate, so
                // it is withdrawn first.
                if (pTheUndo == &gEditName.undo) ClearUndo();
                gEditName.undoText = undoText ? undoText : "";
                gEditName.undo.text = gEditName.undoText.c_str();
                gEditName.window = over;
                gEditName.before = before;
                gEditName.after = *name;
                gEditName.apply = std::move(apply);
                SetUndo(&gEditName.undo, UndoNameEdit);
            }
            break;
        }
        if (item == kCancel) break;
    }
    platform::DisposeToolboxWindow(d);
    // The result is 1 on every path, so it does not tell an accepted name from a cancelled one.
    return 1;
}

}  // namespace orv
