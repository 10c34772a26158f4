// Alerts and message dialogs.
#include "shell/window/Alerts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/logs.h"
#include "core/textcodec.h"
#include "platform/toolbox/modal_work.h"
#include "shell/window/DialogFilters.h"

namespace orv {

namespace {

std::string Format(std::size_t max, const char* format, va_list ap) {
    if (!format) return {};
    std::string buf(max + 1, '\0');
    int n = std::vsnprintf(buf.data(), buf.size(), format, ap);
    if (n < 0) return {};
    buf.resize(std::min<std::size_t>(static_cast<std::size_t>(n), max));
    // Alerts show at most 255 bytes, never cut inside a character.
    buf.resize(Utf8PrefixLength(buf, kAlertTextMax));
    return buf;
}

// Headless runs have nobody to read an alert: its text also goes to the start-up log.
void LogAlert(const char* kind, const std::string& text) {
    printToLog(kLogWrite, kLogStartup, 0, 0, "ALERT %s - %s", kind, text.c_str());
}

short StopAlert(const std::string& text) {
    LogAlert("stop", text);
    short item = platform::RunAlert(3020, {text, "", "", ""});
    if (item < 0) printToLog(kLogWrite, kLogStartup, 0, 0, "ALERT - the stop alert itself is missing");
    return item;
}

}  // namespace

DialogPtr LOADDIALOG(short id, void*, long behind) {
    short err = 0;
    DialogPtr d = platform::NewDialogFromTemplate(id, behind == -1, &err);
    if (!d) {
        char text[96];
        std::snprintf(text, sizeof text, "Cant Load Dialog %d ResError%d", id, err);
        StopAlert(text);
    }
    return d;
}

namespace {
// Loads message dialog `id`, puts `text` in item `textItem` and shows it app-modal, item 1 the
// default, in the current port; the text also goes to the log. Null when the dialog is missing
// (LOADDIALOG has said so).
DialogPtr OpenAppModalAlert(short id, const char* kind, short textItem, const std::string& text) {
    DialogPtr d = LOADDIALOG(id, nullptr, -1);
    if (!d) return nullptr;
    LogAlert(kind, text);
    platform::SetCurrentPort(&d->GetPort());
    d->appModal = true;
    platform::MarkAsAlert(d);
    platform::SetItemText(d, textItem, text);
    d->defaultItem = 1;
    d->Show();
    d->Select();
    return d;
}
}  // namespace

void VaAlert(short mode, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = Format(1023, format, ap);
    va_end(ap);
    platform::PortSaver keep;
    DialogPtr d = OpenAppModalAlert(140, "note", 2, text);
    if (!d) return;
    SetUpModalDialogUPP();
    if (mode == 1) ResetModalDialogTickCountForDispose();
    for (;;) {
        short item = RunDialogModal(d, mode == 1 ? FilterProcWith5SecondDisposeUPP : nullptr);
        if (item == 1 || platform::QuitRequested() || !platform::WindowAlive(d)) break;
    }
    if (platform::WindowAlive(d)) {
        d->appModal = false;
        platform::DisposeToolboxWindow(d);
    }
}

short NewVaStopAlert(short, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = Format(1023, format, ap);
    va_end(ap);
    return StopAlert(text);
}

namespace {
// Escape and Command-period mean Cancel here, never the second button (Delete): the standard
// key handling would press item 2, which in this dialog deletes.
bool CancelDeleteFilter(DialogPtr d, EventRecord* e, short* item) {
    if (e->what == platform::kEvKeyDown) {
        uint8_t ch = static_cast<uint8_t>(e->message & 0xFF);
        if (ch == platform::kChEscape || ((e->modifiers & platform::kModCommand) && ch == '.')) {
            *item = 1;
            return true;
        }
    }
    return FilterProc(d, e, item);
}
}  // namespace

short VaAlertCancelDelete(short, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string text = Format(255, format, ap);
    va_end(ap);
    platform::PortSaver keep;
    DialogPtr d = OpenAppModalAlert(194, "confirm", 4, text);
    if (!d) return 0;
    short result = 0;
    for (;;) {
        short item = RunDialogModal(d, CancelDeleteFilter);
        if (item == 1) { result = 0; break; }
        if (item == 2) { result = 1; break; }
        if (platform::QuitRequested() || !platform::WindowAlive(d)) break;
    }
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    return result;
}

void ShowAssertWithStopAlert(const char* file, unsigned line) { VaAlert(0, "%s:%u: failed assertion\r", file ? file : "", line); }

}  // namespace orv
