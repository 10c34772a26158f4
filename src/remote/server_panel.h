// The panel window the server devices share: the device's picture (whose height is the panel's)
// beside a connection pane and a status line, both drawn by the device; a click on the status
// line goes to the device too (it opens the device's page in the browser).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "shell/window/SmallPanes.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {


struct SERVER_PANEL {
    // Built in place: the window record points at the panes, the panes at their definitions.
    SERVER_PANEL(short dialogAndPicture, UTCallback connection, UTCallback status, WDCurrentInstanceProc currentInstance,
                 WDUpdateProc update);
    SERVER_PANEL(const SERVER_PANEL&) = delete;
    SERVER_PANEL& operator=(const SERVER_PANEL&) = delete;
    // The window record back to its start (after the window was disposed; tests).
    void ResetWindow();
    // Any thread: the device's state pane shows something new; the main thread's idle pass
    // redraws it (ServerPanelsIdle).
    void MarkChanged() { changed_.store(true); }

    USERPICT_DEF picture;
    std::array<USERTEXT_DEF, 2> texts;  // the connection pane, the status pane
    std::array<WDLISTITEM, 3> panes;
    WINDOWDEF window;

private:
    short id_;
    WDCurrentInstanceProc currentInstance_;
    WDUpdateProc update_;
    std::atomic<bool> changed_{false};
    friend void ServerPanelsIdle(short);
};

// The panel built with this dialog, or null.
SERVER_PANEL* FindServerPanel(short dialogAndPicture);

// The main thread's idle pass: redraws the state pane of every open panel marked changed.
void ServerPanelsIdle(short);

// A text pane of the panels' font whose drawing (and clicks, with kUTClickMessage) go to `callback`.
USERTEXT_DEF MakeTextPane(short code, uint16_t flags, UTCallback callback);

// Opens the panel where the window toolkit runs and its dialog exists; false otherwise (the
// device works without it).
bool OpenServerPanel(SERVER_PANEL* panel);

// The panels' status line: the text on a light grey box.
void DrawServerPanelStatus(Rect* r, const char* text);
// The panels' connection pane: the pane cleared, then up to three lines of text.
void DrawServerPanelLines(Rect* r, const char* first, const char* second, const char* third);

}  // namespace orv
