/*
 * Keeps numbered keyframe texts in step between files, the key sets in memory and a web page where
 * they can be edited. The load-settings device message reads each set's file, or gives the set a
 * default text when the file cannot be read. The page handler picks a set from the page URL and
 * shows its file in a form; the post handler takes the set number from the form's field name, then
 * rewrites both the file and the set. Sets are counted from 0 in code, but from 1 in file names,
 * URLs and field names. Loads and posts mark the control panel as changed.
 */
#include "remote/aekeys_text.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/logs.h"
#include "core/text_case.h"
#include "devices/framework/control_panels.h"
#include "layers/aekeys.h"
#include "remote/http_server.h"
#include "remote/posted_text.h"
#include "remote/server_panel.h"
#include "remote/web_remote.h"

namespace orv {
namespace {

constexpr short kAEKeysPanel = 1056;
constexpr short kAEKeysDevice = 85;
// Keyframe texts of long animations run to a few megabytes; a larger file is not read.
constexpr size_t kMaxKeysFile = 32 * 1024 * 1024;

std::atomic<int16_t> numAEKeys{0};

// Takes the index counted from 0: index 0 is 001aekeystext.txt. Loading, the page and the post
// handler share this name, so changing the pattern leaves existing files unread.
std::string KeysFileName(int32_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "%03daekeystext.txt", index + 1);
    return name;
}


// The panel: which key sets hold keys, and the web server's status line.
constexpr const char* kPanelPage = "orvws/keys_animate.html";
short ConnectionPane(short message, const UTMessage& m) {
    if (message != 1 || !m.rect) return 0;
    std::string sets;
    int count = 0;
    for (int32_t i = 0; i < kAEKeySets; ++i) {
        const auto set = GetAEKeysSet(i);
        if (!set || set->lastFrameIndex == 0) continue;
        // The count goes on past 24 while the list stops there: with 30 filled sets the panel
        // names 24, adds "...", and still reports 30.
        if (count++ < 24) sets += (sets.empty() ? "" : " ") + std::to_string(i + 1);
    }
    if (count > 24) sets += " ...";
    char first[64];
    std::snprintf(first, sizeof first, "Key sets with keys %d of %d", count, kAEKeySets);
    const std::string second = count ? "Sets: " + sets : std::string("No keys yet");
    DrawServerPanelLines(m.rect, first, second.c_str(), "Files NNNaekeystext.txt beside the program");
    return 0;
}
// Message 1 draws the status line and message 3 opens the editing page; other messages are
// ignored.
short StatusPane(short message, const UTMessage& m) {
    if (message == 1 && m.rect) DrawServerPanelStatus(m.rect, WebServerStatusLine().c_str());
    if (message == 3) OpenUpOrvws(kPanelPage);
    return 0;
}
short CurrentInstance(short, short) { return 0; }
short PanelUpdate(WINDOWDEF*, GRID_VIEW*, GRID_ITEM*, short, short) { return 0; }
SERVER_PANEL gPanel(kAEKeysPanel, ConnectionPane, StatusPane, CurrentInstance, PanelUpdate);

}  // namespace

void LoadAllAEKeysFiles() {
    printToLog(kLogWrite, kLogStartup, 0, 0, "Loading AEKeys...");
    for (int32_t i = 0; i < kAEKeySets; ++i) {
        std::string text;
        if (ReadApplicationFile(KeysFileName(i).c_str(), &text, kMaxKeysFile)) {
            SetAEKeysSetText(i, text, true);
            const auto set = GetAEKeysSet(i);
            std::printf("AEKeys%d line count=%d\n", i, set ? set->lineCount : 1);
        } else {
            // A missing or unreadable file is no error.
            SetAEKeysDefaultTextIfNone(i);
        }
    }
    printToLog(kLogWrite, kLogStartup, 0, 0, "Loaded AEKeys...");
    gPanel.MarkChanged();
}

// Accepts page only as the first parameter after the first '&': "keys_animate.html&page=7" gives
// index 6. Anything unusable falls back to the first set, and numbers out of range are held to the
// nearest end, so the result is a valid set index.
int32_t AEKeysPageSetIndex(const char* url) {
    if (url == nullptr) return 0;
    const char* amp = std::strchr(url, '&');
    if (amp == nullptr) return 0;
    const char* eq = std::strchr(amp + 1, '=');
    if (eq == nullptr || eq[1] == 0) return 0;
    // The '=' must sit exactly five characters after the '&', which rejects longer names that
    // begin the same way, such as "pages=3".
    if (CompareNoCaseN(amp + 1, "page", 4) != 0 || eq != amp + 5) return 0;
    const long n = std::strtol(eq + 1, nullptr, 10) - 1;
    return n < 0 ? 0 : n > kAEKeySets - 1 ? kAEKeySets - 1 : static_cast<int32_t>(n);
}

// Builds the whole page in memory and writes it to the stream in one go. The text area shows the
// set's file, while the link colours and the counts below it come from the set in memory.
int32_t ProcessRemoteAEKeysCommand(const char*, std::FILE* stream) {
    if (stream == nullptr) return 0;
    const int32_t index = AEKeysPageSetIndex(GetCurrentWebPageURL().c_str());
    const int32_t shown = index + 1;
    std::string page;
    page += "<style type=\"text/css\">#page-top { background-image: "
            "url(\"Scripts/images/Orvane-logo-151110-731x65.jpg\"); }\nbody.no-custom-banner h1 { margin-top: 82px; }</style>\n";
    char line[256];
    for (int32_t n = 1; n <= kAEKeySets; ++n) {
        const auto set = GetAEKeysSet(n - 1);
        std::snprintf(line, sizeof line, "<a href=\"keys_animate.html&page=%d\" class=\"%s\">%d</a>\n", n,
                      set && set->lastFrameIndex != 0 ? "libSelectGreen" : "libSelect", n);
        page += line;
    }
    // The number in the field name, such as aekeystext007, is what ProcessAEKeysTextPostInput
    // reads back, so the two must change together. snprintf cuts whatever does not fit in line, so
    // longer markup here needs a larger buffer.
    std::snprintf(line, sizeof line,
                  "<p></p>\n<p>Keyframe set %d</p>\n<form action=\"/forms/aekeytext2&page=%d\" method=\"post\" "
                  "enctype=\"text/plain\"><textarea rows=\"30\" cols=\"120\" id=\"aekeystext\" name=\"aekeystext%.03d\">",
                  shown, shown, shown);
    page += line;
    std::string text;
    if (ReadApplicationFile(KeysFileName(index).c_str(), &text, kMaxKeysFile) && !text.empty())
        AppendHTMLEscaped(page, text);  // the file's text, never markup of the page
    else
        page += "no keys\n";
    page += "</textarea><p></p><input type=\"submit\" value=\"Update Text\" /></form>";
    const auto set = GetAEKeysSet(index);
    std::snprintf(line, sizeof line, "<p>%zu chars %d lines</p>\n", set && set->hasSourceText ? set->sourceText.size() : 0,
                  set ? set->lineCount : 0);
    page += line;
    page += "<hr /><h2><span class=\"in\">Text</span></h2><p></p>\n";
    std::fwrite(page.data(), 1, page.size(), stream);
    return 0;
}

// For a body starting "aekeystext007=" the number is read from offset 10, the '=' is found at 13
// and the text starts at 14; it goes to index 6. The number scan is not given the length, so the
// body must hold a non-digit or a terminator after the digits.
int32_t ProcessAEKeysTextPostInput(const char*, std::FILE*, int32_t length, const char* body) {
    if (body == nullptr || length <= 11 || CompareNoCaseN(body, "aekeystext", 10) != 0) return 0;
    char* end = nullptr;
    const long number = std::strtol(body + 10, &end, 10);
    // end still at body + 10 means there were no digits at all.
    if (end == body + 10 || *end != '=' || number < 1 || number > kAEKeySets) {
        ORVWS_LOG("keyframe text post refused: no set 1 to 100\n");
        return 0;
    }
    const size_t offset = static_cast<size_t>(end + 1 - body);
    const std::string text = PostedFieldText(std::string_view(body + offset, static_cast<size_t>(length) - offset));
    const int32_t index = static_cast<int32_t>(number - 1);
    // The file is written as well as the set because the page and the next load read the text from
    // there.
    WriteApplicationFile(KeysFileName(index).c_str(), text);
    SetAEKeysSetText(index, text, false);
    gPanel.MarkChanged();
    return 0;
}

// Only registers the panel; InitAEKeysTextWebRemoteDevice is passed along as its set-up function
// and registers the device itself.
short MakeAEKeysTextWebRemoteControlWindow() {
    return RegisterControlPanel(kAEKeysPanel, 1, "AE Keys Text/http server#www#http#AEKeys web server",
                                InitAEKeysTextWebRemoteDevice);
}

void InitAEKeysTextWebRemoteDevice() {
    short n = GetNumberControlPanelDevices(kAEKeysPanel);
    // However many devices the panel reports, one is registered at most; with none, neither the
    // device nor the server panel is set up.
    if (n > 1) n = 1;
    numAEKeys.store(n);
    if (n <= 0) return;
    // The braces zero the record, so callbacks not assigned below are null rather than stack
    // garbage.
    CONTROL_DEVICE record{};
    record.ControlOut = AEKeysControl;
    record.DeviceString = AEKeysDeviceString;
    record.DeviceMessages = AEKeysDeviceMessages;
    record.commandCount = 1;
    record.deviceNumber = kAEKeysDevice;
    RegisterDevice(kAEKeysDevice, &record, 0);
    OpenServerPanel(&gPanel);
}

// The caller's buffer must hold at least 12 bytes, the 11 characters and the terminator; a null
// buffer is handed straight back.
char* AEKeysDeviceString(THE_SEQ_CUE*, char* text) {
    if (text) std::strcpy(text, "AEKeys Text");
    return text;
}

// Cues have nothing to send to this device, so it just answers 1.
short AEKeysControl(THE_SEQ_CUE*) { return 1; }

// The key files are read on this message, not when the device is registered, so a repeated message
// reads them all again and replaces the texts in memory.
short AEKeysDeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    if (message == kDeviceMsgLoadSettings) LoadAllAEKeysFiles();
    return 0;
}

}  // namespace orv
