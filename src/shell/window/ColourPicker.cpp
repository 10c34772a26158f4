/*
 * Lets the user edit a colour as three decimal numbers in a modal dialog. The dialog function
 * writes the current channels into the fields, waits for OK or Cancel, and on OK passes the texts
 * to the field reader, which stores each channel that parses straight into the caller's colour.
 * The reader needs no dialog and can be called alone.
 */
#include "shell/window/ColourPicker.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/logs.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"

namespace orv {

namespace {

enum : short { kItemOK = 1, kItemCancel = 2, kItemRed = 4, kItemGreen = 6, kItemBlue = 8 };

// One channel: false when the text is not a whole number (the channel stays).
bool ReadChannel(const char* text, uint8_t* channel, bool* clamped) {
    if (!text) return false;
    char* end = nullptr;
    // strtol sets errno only on overflow, so an old ERANGE would be mistaken for one of this
    // number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    while (*end == ' ') ++end;
    // Trailing spaces are accepted, anything else after the digits is not: "12 " is 12, while
    // "12a" and "3.5" are refused.
    if (*end != 0) return false;
    // "300" becomes 255 and "-4" becomes 0; a number too long for a long goes to the end its sign
    // points to.
    const long c = errno == ERANGE ? (v < 0 ? 0 : 255) : v < 0 ? 0 : v > 255 ? 255 : v;
    if (c != v || errno == ERANGE) *clamped = true;
    *channel = static_cast<uint8_t>(c);
    return true;
}

}  // namespace

// All three fields are read before the verdict, so good channels are stored even when another
// fails: "300", "x", "7" gives red 255, green unchanged, blue 7, and the answer false.
bool ReadPickerColourFields(const char* red, const char* green, const char* blue, PICKER_COLOUR* colour) {
    if (!colour) return false;
    bool clamped = false;
    const bool r = ReadChannel(red, &colour->red, &clamped);
    const bool g = ReadChannel(green, &colour->green, &clamped);
    const bool b = ReadChannel(blue, &colour->blue, &clamped);
    if (clamped || !r || !g || !b)
        printToLog(kLogWrite, kLogStartup, 0, 0, "Picker Colour - channels are whole numbers 0 to 255; %s",
                   clamped ? "clamped" : "a field that is not a number was left as it was");
    return r && g && b && !clamped;
}

bool DoPickerColourDialog(const char* title, PICKER_COLOUR* colour) {
    if (!colour || !platform::ToolboxStarted()) return false;
    DialogPtr d = LOADDIALOG(kPickerColourDialogID, nullptr, -1);
    if (!d) return false;
    if (title && *title) {
        // A leading line break of a caller's title is not shown.
        std::string t = title;
        while (!t.empty() && (t.front() == '\r' || t.front() == '\n')) t.erase(0, 1);
        if (!t.empty()) d->SetTitle(t);
    }
    char text[3][16];
    std::snprintf(text[0], sizeof text[0], "%u", static_cast<unsigned>(colour->red));
    std::snprintf(text[1], sizeof text[1], "%u", static_cast<unsigned>(colour->green));
    std::snprintf(text[2], sizeof text[2], "%u", static_cast<unsigned>(colour->blue));
    SetDialogCText(d, kItemRed, text[0]);
    SetDialogCText(d, kItemGreen, text[1]);
    SetDialogCText(d, kItemBlue, text[2]);
    d->Show();
    d->Select();
    SetDefaultEditText(d, kItemRed);
    short item = 0;
    for (;;) {
        item = RunDialogModal(d, FilterProcUPP);
        // Other items keep the dialog running; an item of 0 or below ends it like Cancel.
        if (item == kItemOK || item == kItemCancel || item <= 0) break;
    }
    bool taken = false;
    if (item == kItemOK) {
        char r[64] = {}, g[64] = {}, b[64] = {};
        GetDialogCTextWithMaxLen(d, kItemRed, false, r, sizeof r - 1);
        GetDialogCTextWithMaxLen(d, kItemGreen, false, g, sizeof g - 1);
        GetDialogCTextWithMaxLen(d, kItemBlue, false, b, sizeof b - 1);
        // The answer is not used: OK counts as taken even when a field was clamped or left as it
        // was.
        ReadPickerColourFields(r, g, b, colour);
        taken = true;
    }
    platform::DisposeToolboxWindow(d);
    return taken;
}

}  // namespace orv
