/*
 * Builds the devices' small windows and keeps a registry of them. The constructor wires picture
 * and text definitions into panes and the panes into the window record, then registers the panel;
 * opening hands that record to the toolkit. Changes are only flagged, and the idle pass turns a
 * flag into a redraw of item 2. The draw helpers paint the status line and the connection pane
 * into a given rectangle.
 */
#include "remote/server_panel.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {
namespace {

constexpr uint32_t kPanelBackground = 0xFFFFFFFF;
constexpr uint32_t kPanelText = 0xFF000000;
constexpr uint32_t kStatusFill = 0xFFE4E4E4;

// Every panel built (they are static objects that live as long as the program).
std::mutex gPanelsLock;
// A function-local static is built at first use, so panels that are static objects in other source
// files can register whatever the initialisation order.
std::vector<SERVER_PANEL*>& Panels() {
    static std::vector<SERVER_PANEL*> panels;
    return panels;
}

}  // namespace

USERTEXT_DEF MakeTextPane(short code, uint16_t flags, UTCallback callback) {
    USERTEXT_DEF d;
    d.code = code;
    d.flags = flags;
    d.font = 31;
    d.callback = callback;
    return d;
}

SERVER_PANEL::SERVER_PANEL(short dialogAndPicture, UTCallback connection, UTCallback status,
                           WDCurrentInstanceProc currentInstance, WDUpdateProc update)
    : id_(dialogAndPicture), currentInstance_(currentInstance), update_(update) {
    picture.picture = picture.selectedPicture = dialogAndPicture;
    picture.code = 1;
    texts = {MakeTextPane(2, kUTCustom, connection), MakeTextPane(3, kUTCustom | kUTClickMessage, status)};
    panes = {{
        {1, 8, 0, &picture, 0, 0, 0, 0},
        {2, 6, 0, &texts[0], 0, 0, 0, 0},
        {3, 6, 0, &texts[1], 0, 0, 0, 0},
    }};
    ResetWindow();
    // Registration comes last, when the window record is complete, so a lookup never meets a panel
    // without its dialogID.
    std::lock_guard<std::mutex> lock(gPanelsLock);
    Panels().push_back(this);
}

SERVER_PANEL* FindServerPanel(short dialogAndPicture) {
    std::lock_guard<std::mutex> lock(gPanelsLock);
    for (SERVER_PANEL* p : Panels())
        if (p->window.dialogID == dialogAndPicture) return p;
    return nullptr;
}

void ServerPanelsIdle(short) {
    // The list is copied under the lock and walked without it, so a redraw callback may call
    // FindServerPanel without deadlocking on the mutex.
    std::vector<SERVER_PANEL*> panels;
    {
        std::lock_guard<std::mutex> lock(gPanelsLock);
        panels = Panels();
    }
    // The flag is cleared before the redraw, so a change that arrives during drawing is kept for
    // the next pass. It is cleared for a closed panel too.
    for (SERVER_PANEL* p : panels)
        if (p->changed_.exchange(false) && p->window.dialog) WDRedrawWindowItem(&p->window, 2, 1);
}

void SERVER_PANEL::ResetWindow() {
    window = WINDOWDEF{};
    window.dialogID = id_;
    window.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDHideOnClose;
    window.paneCount = static_cast<short>(panes.size());
    window.panes = panes.data();
    window.windowID = id_;
    window.currentInstance = currentInstance_;
    window.updateCallback = update_;
}

bool OpenServerPanel(SERVER_PANEL* panel) {
    if (!panel || !platform::ToolboxStarted() || !platform::FindDialogTemplate(panel->window.dialogID)) return false;
    WDOpenWindow(&panel->window);
    return true;
}

void DrawServerPanelStatus(Rect* r, const char* text) {
    if (!r) return;
    DrawGenCGTextBox(0x1, text, 31, r, kPanelText, kStatusFill, kPanelText);
}

void DrawServerPanelLines(Rect* r, const char* first, const char* second, const char* third) {
    if (!r) return;
    // Works on a copy, so the caller's rectangle stays as it was. With a top of 100 the three
    // lines start at 111, 131 and 151.
    Rect at = *r;
    SetDFont(31);
    at.left = static_cast<short>(at.left + 2);
    at.right = static_cast<short>(at.right - 2);
    EraseCRect(&at, 0, kPanelBackground);
    at.top = static_cast<short>(at.top + 11);
    SetDFont(46);
    DrawGenText(0, first ? first : "", &at, kPanelText, kPanelText, 0, 0);
    SetDFont(31);
    at.top = static_cast<short>(at.top + 20);
    DrawGenText(0, second ? second : "", &at, kPanelText, kPanelText, 0, 0);
    at.top = static_cast<short>(at.top + 20);
    DrawGenText(0, third ? third : "", &at, kPanelText, kPanelText, 0, 0);
}

}  // namespace orv
