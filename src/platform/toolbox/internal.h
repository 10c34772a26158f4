// State shared by the parts of the toolbox (not part of its interface).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/toolbox/toolbox.h"

namespace orv::platform::detail {

// Makes the program's font configuration current and waits for Pango, once; every font call
// of the toolbox starts with it.
void EnsureFontsReady();

// What a backend does for the toolbox. Input arrives through DeliverInput.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    virtual double NowMs() = 0;
    // Waits for input until the clock reaches deadlineMs (or input came).
    virtual void Wait(double deadlineMs) = 0;
    // One poll of a tracking loop: lets about one tick pass and takes the input of that time.
    virtual void Poll() = 0;
    virtual void WindowChanged(Window&) {}
    virtual void WindowGone(Window&) {}
    virtual void Present(Window&) {}
    // Whether the window is on a screen where someone can see it (shown and not minimised).
    virtual bool Seen(const Window&) { return false; }
    virtual void SetCursor(const std::string&) {}
    virtual void SetCursorVisible(bool) {}
    virtual void Warp(TbPoint) {}
    // The menu bar across the top of the main screen, and an open menu above every window.
    virtual void ShowMenuBar(const Port&) {}
    virtual void ShowOverlay(const Port&, const TbRect&) {}
    virtual void HideOverlay() {}
    virtual std::vector<ScreenInfo> GetScreens() = 0;
    // True when no input can ever come again (a scripted timeline that has run out).
    virtual bool Exhausted() { return false; }
    // True when no press can come any more: a menu left open after its click then closes.
    virtual bool NoInputLeft() { return Exhausted(); }
    // The character the current keyboard layout gives the key at `keyCode`; 0 when it knows none.
    virtual uint32_t LayoutCharacter(uint8_t) { return 0; }
};

std::unique_ptr<Backend> MakeOffscreenBackend(const ToolboxSettings& s);
std::unique_ptr<Backend> MakeSdlBackend(const ToolboxSettings& s);  // null when no display

// Raw input from a backend: updates the polled state and queues the event.
void DeliverInput(const ScriptStep& s);

// Places the windows shown while window places were held (window_places.h) and ends the hold.
void PlaceHeldWindows();

struct Timer {
    int id;
    double nextMs;
    double intervalMs;
    std::function<void()> fn;
    bool nests = false;  // may fire again inside a wait its own callback runs (a modal dialog)
    int running = 0;     // callbacks of this timer on the stack
};

struct Resources {
    std::map<short, DialogTemplate> dialogs;
    std::map<short, PictureResource> pictures;
    std::map<short, PictureResource> icons;
    std::map<short, CursorResource> cursors;
    std::map<short, Menu> menus;
    // Which file defined each resource ("dialog 132", "icon 145", ...), so that a second file
    // defining the same one is reported instead of silently replacing it.
    std::map<std::string, std::string> origins;
};

// The pointer, the button and the modifier keys at one moment of the input, numbered in the
// order the backend delivered them.
struct InputMoment {
    TbPoint where;
    TbPoint pressedAt;  // where the button last went down
    bool button = false;
    uint16_t modifiers = 0;
    uint64_t seq = 0;
};

// An event waiting in the queue. Input from the backend carries the moment it was delivered at;
// events posted by the program (updates, close requests, quit) carry none.
struct QueuedEvent {
    TbEvent event;
    bool input = false;
    InputMoment moment;
};

struct ToolboxState {
    bool started = false;
    ToolboxSettings settings;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<Port> scratch;
    Port* current = nullptr;
    std::vector<std::unique_ptr<Window>> windows;  // front to back
    int nextWindowId = 1;
    std::deque<QueuedEvent> queue;
    // The input as the backend last delivered it: what a new event is stamped with. The program
    // never reads it directly, however far the queue lags behind.
    TbPoint mouse;
    TbPoint pressedAt;
    bool button = false;
    uint16_t modifiers = 0;
    uint64_t inputSeq = 0;
    // The input as of the last event that left the queue (taken, flushed or dropped)...
    InputMoment taken;
    // ...and as far as tracking loops have looked ahead of it in the queue. The state the program
    // reads (button, pointer, modifiers) is this one; it is never behind `taken`.
    InputMoment tracked;
    // Auto-repeat of a held key.
    bool keyHeld = false;
    uint8_t heldCh = 0, heldCode = 0;
    uint16_t heldMods = 0;
    double repeatAtMs = 0;
    std::vector<Timer> timers;
    int nextTimerId = 1;
    std::vector<bool> loopQuit;  // one per nested RunEventLoop
    bool quitAll = false;
    double loopDeadlineMs = 1e300;
    double modalDeadlineMs = 1e300;  // the application's time limit, for waits before the loop runs
    short cursor = 1;
    int cursorHidden = 0;  // hide calls not yet matched by a show
    TbPoint hiddenAt;      // where the pointer was when it was hidden
    bool cursorHeld = false;  // hidden until let go, whatever the pointer does
    std::vector<Menu> menuBar;
    std::vector<std::unique_ptr<Menu>> madeMenus;  // menus made at run time
    std::vector<Menu*> menuList;                   // listed pop-up menus and submenus
    Menu lastPopUp;                                // what the last pop-up showed, and where
    TbRect lastPopUpRect;
    short lastPopUpFirst = 0;                      // its first item shown (0-based) when it closed
    std::unique_ptr<Port> menuBarPort;
    Port* menuOverlay = nullptr;  // the open menu while one is tracked
    TbRect menuOverlayRect;
    DragHandlers drag;
    bool dragInstalled = false;
    TbPoint dragMouse;
    std::function<void(const std::string&)> logSink;
    std::function<void(bool)> activationHandler;  // application activated (true) / deactivated
    std::function<std::vector<TbRect>()> otherWindowFrames;  // windows on screen the toolbox does not own
    std::set<const Window*> alerts;           // dialogs marked as alerts (modal_work.h)
    std::set<const Window*> placeWhenShown;   // windows placed at their first show (window_places.h)
    bool holdPlaces = false;                  // first shows wait for the end of the hold
    bool placeWhenIdle = false;               // the hold ends at the next idle event wait
    std::vector<Window*> placePending;        // shown while held, in the order they were shown
    // Redraws held back while nobody sees their window (redraw_when_seen.h), one per key, and the
    // windows whose held-back redraws are running.
    std::map<const Window*, std::vector<std::pair<const void*, std::function<void()>>>> staleRedraws;
    std::set<const Window*> redrawingStale;
};

ToolboxState& State();
// Key events carry Mac OS Roman bytes: the character of a byte, and the byte of a character (0 none).
char32_t MacRomanHigh(uint8_t byte);
uint8_t UnicodeToMacRomanByte(char32_t cp);
Resources& Res();
// Draws a picture resource's commands scaled into dst on a Cairo context.
void RenderPicture(cairo_t* cr, const PictureResource& p, const TbRect& dst);
void MarkUpdatePending(Window* w);
bool TakeUpdatePending(Window* w);
// Runs the held-back redraws of every window that came into sight (each event wait).
void RedrawWindowsComeIntoSight();

}  // namespace orv::platform::detail
