// The splash and the message window.
#include "shell/message_window.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "core/logs.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/menus.h"
#include "shell/window/Alerts.h"

namespace orv {

namespace {

// Statics are made on the main thread before main runs: the thread that runs the windows.
const std::thread::id theWindowThread = std::this_thread::get_id();

short theDialogID = 255;
short theDialogTextItem = 2;
unsigned char messagesEnabled = 1;
unsigned char canDoCloseMessageAfterStartup = 0;
DialogPtr theDialog = nullptr;

std::mutex theHistoryLock;
std::deque<std::string> theHistory;

void Remember(short code, const char* text) {
    std::string line = std::to_string(code);
    if (text != nullptr) line.append(" ").append(text);
    std::lock_guard<std::mutex> g(theHistoryLock);
    if (theHistory.size() >= kMessageHistoryLength) theHistory.pop_front();
    theHistory.push_back(std::move(line));
}

bool WindowOpen() { return theDialog != nullptr && platform::WindowAlive(theDialog); }

void CloseMessageWindow() {
    if (WindowOpen()) platform::DisposeToolboxWindow(theDialog);
    theDialog = nullptr;
}

// Shows the window (made on first use) and answers it; null when nothing can be shown.
DialogPtr ShowMessageWindow() {
    if (!messagesEnabled || !platform::ToolboxStarted()) return nullptr;
    if (!WindowOpen()) {
        theDialog = LOADDIALOG(theDialogID, nullptr, -1);
        if (theDialog == nullptr) return nullptr;
    }
    theDialog->Show();
    theDialog->Select();
    platform::DrawDialogItems(theDialog);
    if (!canDoCloseMessageAfterStartup) SetUpAboutDialogInfo(theDialog, 4);
    return theDialog;
}

void SetText(DialogPtr d, const char* text) {
    if (d == nullptr) return;
    platform::SetItemText(d, theDialogTextItem, text ? text : "");
    platform::DrawDialogItems(d);
    if (!canDoCloseMessageAfterStartup) SetUpAboutDialogInfo(d, 4);
    d->Present();  // the event loop may not run for a while
}

}  // namespace

void SetMessageDialogToAbout(unsigned char splash) {
    if (splash == 1) {
        theDialogID = 255;
        theDialogTextItem = 2;
        canDoCloseMessageAfterStartup = 0;
    } else if (splash == 0) {
        theDialogID = 134;
        theDialogTextItem = 1;
        canDoCloseMessageAfterStartup = 1;
    }
}

DialogPtr MessageWindowDialog() { return WindowOpen() ? theDialog : nullptr; }

std::vector<std::string> MessageWindowHistory() {
    std::lock_guard<std::mutex> g(theHistoryLock);
    return {theHistory.begin(), theHistory.end()};
}

void ClearMessageWindowHistory() {
    std::lock_guard<std::mutex> g(theHistoryLock);
    theHistory.clear();
}

void ResetMessageWindow() {
    ClearMessageWindowHistory();
    CloseMessageWindow();
    messagesEnabled = 1;
    SetMessageDialogToAbout(1);
}

void WaitMessage(short code, const char* text, long done, long total) {
    // The window belongs to the thread that runs the windows. A worker (the web server saving a
    // settings file, a port task) that reports progress must not open, change or close it under
    // the main thread's drawing: its messages are left out.
    if (std::this_thread::get_id() != theWindowThread) return;
    Remember(code, text);
    switch (code) {
    case 0:
    case 3:
    case 7:
        if (DialogPtr d = ShowMessageWindow()) SetText(d, text);
        break;
    case 1:
        if (platform::ToolboxStarted()) BringThisApplicationToTheFront();
        SetMessageDialogToAbout(1);
        if (DialogPtr d = ShowMessageWindow()) SetText(d, "");
        break;
    case 2:
        if (DialogPtr d = ShowMessageWindow()) {
            SetText(d, "Press 'ESC'  to Abort");
            if (text != nullptr) SetText(d, text);
        }
        break;
    case 5:
        if (DialogPtr d = ShowMessageWindow()) {
            char line[32];
            const long percent = total > 0 ? done * 100 / total : 100;
            std::snprintf(line, sizeof line, "%ld%%", percent);
            SetText(d, line);
            DoSystemTask();
        }
        break;
    case 6:
        if (canDoCloseMessageAfterStartup) CloseMessageWindow();
        break;
    case 8:
        SetMessageDialogToAbout(0);
        CloseMessageWindow();
        break;
    case 50:
        messagesEnabled = 0;
        CloseMessageWindow();
        break;
    case 51: messagesEnabled = 1; break;
    default: break;
    }
}

}  // namespace orv
