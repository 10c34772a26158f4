// The SDL2 backend: each visible window's surface is shown in a real window on the display and
// input is read from SDL. Global coordinates are the display's (X11 or XWayland).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/toolbox/internal.h"

namespace orv::platform {
namespace {

// A display connection that breaks (the X server stopped, the session ended) makes Xlib call
// exit() from inside whatever X call noticed it, with the display lock held: the exit handlers
// then wait on threads that wait on that lock, and only a kill ends the process. Going back
// into the display library instead is no better: the GL driver then draws through shared
// memory of a server that is gone and crashes, and a thread that asks for a new resource id
// there aborts in Xlib's id allocation. So the thread that notices the loss sets the one flag
// every other thread checks before it goes into the display library, asks the application to
// quit, tells the program's handler (which ends the process in bounded time, its settings
// saved) and stops there.
std::atomic<bool> gDisplayLost{false};
std::atomic<void (*)()> gDisplayLostHandler{nullptr};
void StopOnLostDisplay() {
    const bool first = !gDisplayLost.exchange(true);
    void (*handler)() = gDisplayLostHandler.load();
    if (first) {
        RequestQuitFromSignal();
        if (handler) handler();
    }
    if (!handler) return;  // nobody to end the process: carry on as best the library can
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
void DisplayLost(Display*, void*) { StopOnLostDisplay(); }
// Called for every connection of the process, also those the exit handler above is not set on
// (SDL's second connection for waking its event wait, a short-lived one for the gamma ramps):
// their loss is the same server's loss, and Xlib's own answer to it would be exit() from here.
int (*gXlibLossAnswer)(Display*) = nullptr;  // Xlib's own, for a process without a handler
int DisplayLostNotice(Display* d) {
    StopOnLostDisplay();
    return gXlibLossAnswer ? gXlibLossAnswer(d) : 0;
}

std::mutex gWatchLock;
Display* gWatchedDisplay = nullptr;

}  // namespace
}  // namespace orv::platform

// The GL driver does not go through Xlib for all it asks the server: its first start on a
// display (loading the driver, which takes a long while) ends with requests it sends and reads
// on the connection's own protocol layer, and it takes a missing answer for a server bug it need
// not check. A server that went away during that load is then noticed by no Xlib call, and the
// driver crashes on the answer that never came. Every reply of the protocol layer that the
// display libraries wait for (Xlib's own replies excepted: Xlib sees its loss itself) comes
// through here, so a broken connection is the display's loss here too, whoever asked: the
// waiting thread sets the one flag and stops like the thread of any other lost connection.
// Only where a handler ends the process, though: in a process without one (a test, a tool) the
// flag would keep every later X call from being made, so that Xlib never noticed the loss
// either and the process ran on, silent, on a display that is gone. There the missing answer
// is handed back as it came, and Xlib's next call on the display gives Xlib's own message and
// exit. Defined in the program, it comes before the protocol layer's own in every library's
// lookup.
extern "C" void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    using Wait = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
    static const Wait real = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, "xcb_wait_for_reply"));
    void* reply = real(c, request, e);
    if (!reply && xcb_connection_has_error(c) && orv::platform::gDisplayLostHandler.load())
        orv::platform::StopOnLostDisplay();
    return reply;
}

namespace orv::platform {
namespace {

// SDL keeps one connection to the X server for all its windows (the outputs' GL windows too);
// a hidden window names it. Watched once, by whichever of the toolbox and the GL layer brings
// SDL's video system up first.
Display* WatchSdlConnection() {
    std::lock_guard<std::mutex> lock(gWatchLock);
    if (gWatchedDisplay || gDisplayLost.load()) return gWatchedDisplay;
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (!probe) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        gWatchedDisplay = info.info.x11.display;
        XSetIOErrorHandler(&DisplayLostNotice);
        XSetIOErrorExitHandler(gWatchedDisplay, &DisplayLost, nullptr);
    }
    SDL_DestroyWindow(probe);
    return gWatchedDisplay;
}
// SDL closes that connection when the last user of its video system quits it: a toolbox started
// again in the same process (one test after another) watches the connection SDL opens then, not
// the freed one.
void ForgetSdlConnection() {
    std::lock_guard<std::mutex> lock(gWatchLock);
    if (!SDL_WasInit(SDL_INIT_VIDEO)) gWatchedDisplay = nullptr;
}

class SdlBackend : public detail::Backend {
public:
    SdlBackend() : start_(std::chrono::steady_clock::now()) {}
    ~SdlBackend() override {
        NoteDisplayLoss();
        // Windows on a server that is gone are not destroyed through the broken connection:
        // the process is ending, and the calls would block or abort in the display library.
        if (Lost()) return;
        for (auto& [w, sw] : windows_) SDL_DestroyWindow(sw);
        if (bar_) SDL_DestroyWindow(bar_);
        if (overlay_) SDL_DestroyWindow(overlay_);
        for (auto& [n, c] : cursors_) SDL_FreeCursor(c);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ForgetSdlConnection();
    }
    bool Start() {
        // SDL drops a click that comes within 10 ms of its window's taking the keyboard focus, timed
        // by when SDL reads the two, not by when they happened: a busy program that reads both late
        // in one batch loses the click whole (press and release). What a click on a window that
        // was not active does is the toolbox's and the program's to decide, so every click is kept.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // A window's picture goes to the X server as an image (shared memory where the server
        // offers it), never through GL. Left to choose, SDL makes, for every window surface it
        // creates (each window's first picture, and again after each resize), a hidden GL window
        // and context only to ask the driver's vendor, and throws both away: with a software
        // driver that costs tens of milliseconds of the main thread a window, a few seconds for
        // the forty windows of the first pass of the event loop on a loaded machine, and every
        // command waiting for the main thread (an output going full screen) waits that long.
        // The toolbox's pictures are plain pixels, so GL would buy them nothing anyway.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        platform::WatchDisplayConnection();  // SDL's connections while its video system comes up
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            ToolboxLog(std::string("TOOLBOX - SDL video: ") + SDL_GetError());
            return false;
        }
        WatchDisplayConnection();
        return true;
    }
    void WatchDisplayConnection() { display_ = WatchSdlConnection(); }
    // Window pictures reach the X server through GL, and GL's connection code fails badly on a
    // connection that died under it before Xlib saw the loss. So each picture is preceded by
    // a round trip through Xlib: a lost server then goes to the handler above and no picture is
    // sent to it.
    bool DisplayAnswers() {
        if (gDisplayLost.load()) return false;
        if (display_) XSync(display_, False);
        return !gDisplayLost.load();
    }
    void Show(SDL_Window* sw) {
        if (DisplayAnswers()) SDL_UpdateWindowSurface(sw);
    }
    static bool Lost() { return gDisplayLost.load(); }
    void NoteDisplayLoss() {
        if (!gDisplayLost.load() || lossLogged_) return;
        lossLogged_ = true;
        ToolboxLog("TOOLBOX - the connection to the display was lost: shutting down");
    }
    const char* Name() const override { return "sdl"; }
    double NowMs() override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }
    void Wait(double deadline) override {
        NoteDisplayLoss();
        double now = NowMs();
        double until = std::min(deadline, now + 50.0);
        if (!heldBack_.empty()) until = std::min(until, heldBackUntil_);
        if (!stillDown_.empty()) until = std::min(until, now + 10.0);  // the keyboard is asked
        if (active_ && unfocusedSince_ >= 0) until = std::min(until, unfocusedSince_ + kFocusMoveMs);
        int ms = until > now ? static_cast<int>(until - now) : 0;
        if (Lost()) {  // no events come from a lost display: only the time passes
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return;
        }
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, ms)) {
            Handle(ev);
            while (SDL_PollEvent(&ev)) Handle(ev);
        }
        CheckActivation();
        SettleHeldKeys();
    }
    void Poll() override {
        NoteDisplayLoss();
        if (Lost()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        SDL_Event ev;
        const int ms = heldBack_.empty() ? 10 : std::clamp(static_cast<int>(heldBackUntil_ - NowMs()), 0, 10);
        if (SDL_WaitEventTimeout(&ev, ms)) {
            Handle(ev);
            while (SDL_PollEvent(&ev)) Handle(ev);
        }
        CheckActivation();
        SettleHeldKeys();
    }
    void WindowChanged(Window& w) override {
        if (Lost()) return;
        SDL_Window* sw = Find(&w);
        if (!w.Visible()) {
            if (sw) SDL_HideWindow(sw);
            return;
        }
        TbRect g = w.GlobalBounds();
        if (!sw) {
            sw = SDL_CreateWindow(w.Title().c_str(), g.left, g.top, g.Width(), g.Height(), SDL_WINDOW_SHOWN);
            if (!sw) {
                ToolboxLog(std::string("TOOLBOX - cannot open a window: ") + SDL_GetError());
                return;
            }
            windows_[&w] = sw;
        } else {
            SDL_ShowWindow(sw);
            int x, y, ww, hh;
            SDL_GetWindowPosition(sw, &x, &y);
            SDL_GetWindowSize(sw, &ww, &hh);
            if (x != g.left || y != g.top) SDL_SetWindowPosition(sw, g.left, g.top);
            if (ww != g.Width() || hh != g.Height()) SDL_SetWindowSize(sw, g.Width(), g.Height());
            if (w.Title() != SDL_GetWindowTitle(sw)) SDL_SetWindowTitle(sw, w.Title().c_str());
        }
        // The screen stacks the windows as the toolbox does: the front window on top (clicks go
        // to the window the toolbox finds first), the menu bar above all of them.
        if (!detail::State().windows.empty() && detail::State().windows.front().get() == &w) SDL_RaiseWindow(sw);
        KeepBarOnTop();
        w.presentedDraws = ~0ull;
    }
    bool Seen(const Window& w) override {
        if (Lost()) return false;
        SDL_Window* sw = Find(const_cast<Window*>(&w));
        return sw != nullptr && (SDL_GetWindowFlags(sw) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
    }
    void WindowGone(Window& w) override {
        if (SDL_Window* sw = Find(&w)) {
            if (!Lost()) SDL_DestroyWindow(sw);
            windows_.erase(&w);
        }
    }
    void Present(Window& w) override {
        SDL_Window* sw = Find(&w);
        if (!sw || !DisplayAnswers()) return;  // the window's surface is GL's too
        SDL_Surface* s = SDL_GetWindowSurface(sw);
        if (!s) return;
        const Port& p = w.GetPort();
        int width = std::min(s->w, p.Width()), height = std::min(s->h, p.Height());
        SDL_LockSurface(s);
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, p.Data(), p.Stride(), s->format->format, s->pixels,
                          s->pitch);
        SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(sw);
    }
    void SetCursor(const std::string& shape) override {
        static const std::map<std::string, SDL_SystemCursor> kShapes = {
            {"arrow", SDL_SYSTEM_CURSOR_ARROW},     {"ibeam", SDL_SYSTEM_CURSOR_IBEAM},
            {"crosshair", SDL_SYSTEM_CURSOR_CROSSHAIR}, {"hand", SDL_SYSTEM_CURSOR_HAND},
            {"sizens", SDL_SYSTEM_CURSOR_SIZENS},   {"sizewe", SDL_SYSTEM_CURSOR_SIZEWE},
            {"sizeall", SDL_SYSTEM_CURSOR_SIZEALL}, {"wait", SDL_SYSTEM_CURSOR_WAIT},
            {"no", SDL_SYSTEM_CURSOR_NO}};
        auto it = kShapes.find(shape);
        SDL_SystemCursor id = it == kShapes.end() ? SDL_SYSTEM_CURSOR_ARROW : it->second;
        if (Lost()) return;
        SDL_Cursor*& c = cursors_[id];
        if (!c) c = SDL_CreateSystemCursor(id);
        if (c) SDL_SetCursor(c);
    }
    void SetCursorVisible(bool visible) override {
        if (!Lost()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    void Warp(TbPoint g) override {
        if (!Lost()) SDL_WarpMouseGlobal(g.h, g.v);
    }
    void ShowMenuBar(const Port& p) override {
        if (Lost()) return;
        TbRect main = GetScreens().front().bounds;
        ShowStrip(&bar_, p, MakeRect(main.left, main.top, main.left + p.Width(), main.top + p.Height()));
    }
    void ShowOverlay(const Port& p, const TbRect& g) override {
        if (!Lost()) ShowStrip(&overlay_, p, g);
    }
    void HideOverlay() override {
        if (overlay_ && !Lost()) SDL_HideWindow(overlay_);
    }
    uint32_t LayoutCharacter(uint8_t keyCode) override {
        if (keyCode == kNoKeyCode) return 0;
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
            if (KeyCodeOfScancode(static_cast<SDL_Scancode>(sc)) != keyCode) continue;
            const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
            // Keys without a character come back as their scancode with this mask.
            if ((key & SDLK_SCANCODE_MASK) != 0 || key < 32 || key == 127) return 0;
            return static_cast<uint32_t>(key);
        }
        return 0;
    }
    std::vector<ScreenInfo> GetScreens() override {
        std::vector<ScreenInfo> out;
        int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back(ScreenInfo{MakeRect(r.x, r.y, r.x + r.w, r.y + r.h), i == 0});
        }
        if (out.empty()) out.push_back(ScreenInfo{MakeRect(0, 0, 1024, 768), true});
        return out;
    }

private:
    // A borderless window that shows a port at a global rectangle (the menu bar, an open menu).
    void ShowStrip(SDL_Window** sw, const Port& p, const TbRect& g) {
        uint32_t flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
        if (!*sw) {
            *sw = SDL_CreateWindow("", g.left, g.top, g.Width(), g.Height(), flags | SDL_WINDOW_SHOWN);
            if (!*sw) return;
        } else {
            SDL_SetWindowPosition(*sw, g.left, g.top);
            SDL_SetWindowSize(*sw, g.Width(), g.Height());
            SDL_ShowWindow(*sw);
            // Mapping again keeps the old stacking place: an open menu comes above windows
            // made since it was last shown.
            SDL_RaiseWindow(*sw);
        }
        SDL_Surface* s = SDL_GetWindowSurface(*sw);
        if (!s) return;
        SDL_LockSurface(s);
        SDL_ConvertPixels(std::min(s->w, p.Width()), std::min(s->h, p.Height()), SDL_PIXELFORMAT_RGB888, p.Data(),
                          p.Stride(), s->format->format, s->pixels, s->pitch);
        SDL_UnlockSurface(s);
        Show(*sw);
    }
    // Without a window manager the "always on top" wish of the bar is not kept: windows mapped
    // later (an output window at the screen's corner) would cover it. Bordered windows only: a
    // full-screen output covers the bar on purpose.
    void KeepBarOnTop(SDL_Window* shown = nullptr) {
        if (!bar_ || (shown && (shown == bar_ || shown == overlay_ || (SDL_GetWindowFlags(shown) & SDL_WINDOW_BORDERLESS))))
            return;
        SDL_RaiseWindow(bar_);
        Show(bar_);
    }
    SDL_Window* bar_ = nullptr;
    SDL_Window* overlay_ = nullptr;
    // The application is active while one of its windows has the keyboard focus: a toolbox
    // window, a strip, or an output's GL window (an SDL window of this process too, whose keys
    // reach the toolbox like any other window's). A focus move between two windows of ours
    // comes as a loss and a gain, mostly in one batch of events, but not always: a window
    // closed with the focus hands it to no window until the window manager picks the next.
    // So the application steps back only once none of its windows has had the focus for a
    // short while (the same while that held keys wait for a gain); only a real change of the
    // application's state is posted. Until the first focus event the application counts as
    // active (the event loop starts in the foreground).
    bool lossLogged_ = false;
    Display* display_ = nullptr;  // SDL's connection to the X server, when it runs on X
    bool focusSeen_ = false;
    bool active_ = true;
    double unfocusedSince_ = -1;  // no window of ours has had the focus since; -1: one has
    // The modifier keys as of the event being handled, which the toolbox stamps on the event:
    // each key event carries the state after it. SDL's own state is that after every event it
    // has read from the display, so a click handled after the shift key's release was read (a
    // busy machine) would lose its shift; SDL's mouse events carry no modifiers of their own.
    // Negative: no key event since the keyboard focus came, SDL's state holds.
    int keyMods_ = -1;
    bool Ours(SDL_Window* sw) const {
        if (!sw) return false;
        if (sw == bar_ || sw == overlay_) return true;
        for (const auto& [w, s] : windows_)
            if (s == sw) return true;
        return false;
    }
    void CheckActivation() {
        if (!focusSeen_) return;
        const bool focused = SDL_GetKeyboardFocus() != nullptr;
        if (focused) unfocusedSince_ = -1;
        else if (unfocusedSince_ < 0) unfocusedSince_ = NowMs();
        const bool active = focused || (active_ && NowMs() < unfocusedSince_ + kFocusMoveMs);
        if (active == active_) return;
        active_ = active;
        // The keys held when the focus left go up before the application steps back.
        if (!active) {
            ReleaseHeldBack();
            ReleaseLetGo(true);
        }
        TbEvent e;
        e.what = active ? kEvResume : kEvSuspend;
        PostToolboxEvent(e);
    }
    SDL_Window* Find(Window* w) {
        auto it = windows_.find(w);
        return it == windows_.end() ? nullptr : it->second;
    }
    Window* Owner(uint32_t windowId) {
        SDL_Window* sw = SDL_GetWindowFromID(windowId);
        for (auto& [w, s] : windows_)
            if (s == sw) return w;
        return nullptr;
    }
    static uint16_t Mods(uint16_t m) {
        uint16_t out = 0;
        // A PC keyboard's four modifiers: Ctrl is the Command key (menu keys), Alt the Option
        // key, and the Super (Windows) key the Control key (the preset keys, control-clicks).
        if (m & KMOD_CTRL) out |= kModCommand;
        if (m & KMOD_GUI) out |= kModControl;
        if (m & KMOD_SHIFT) out |= kModShift;
        if (m & KMOD_ALT) out |= kModOption;
        if (m & KMOD_CAPS) out |= kModCapsLock;
        return out;
    }
    // The character the keyboard layout gives the key that types `sym` unshifted, at the level the
    // held Shift and AltGr keys choose; 0 when that is no ASCII character (a character beyond ASCII
    // arrives as SDL's text input).
    uint8_t LayoutCharacter(SDL_Keycode sym, uint16_t mod) {
        const bool shift = (mod & KMOD_SHIFT) != 0, altGr = (mod & KMOD_MODE) != 0;
        if (display_ && !Lost()) {
            const KeyCode kc = XKeysymToKeycode(display_, static_cast<KeySym>(sym));
            if (kc) {
                const KeySym ks = XkbKeycodeToKeysym(display_, kc, 0, (altGr ? 2 : 0) + (shift ? 1 : 0));
                if (ks >= 32 && ks < 127) return static_cast<uint8_t>(ks);
                if (ks != NoSymbol) return 0;
            }
        }
        if (altGr) return 0;
        // Without a layout to ask: the shifted characters of a US keyboard.
        static constexpr char kPlain[] = "1234567890-=[]\\;',./`";
        static constexpr char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
        if (!shift) return static_cast<uint8_t>(sym);
        if (sym >= 'a' && sym <= 'z') return static_cast<uint8_t>(sym - 32);
        for (size_t i = 0; kPlain[i]; ++i)
            if (kPlain[i] == static_cast<char>(sym)) return static_cast<uint8_t>(kShifted[i]);
        return static_cast<uint8_t>(sym);
    }
    uint8_t KeyChar(const SDL_Keysym& k) {
        switch (k.sym) {
            case SDLK_RETURN: return kChReturn;
            case SDLK_KP_ENTER: return kChEnter;
            case SDLK_ESCAPE: return kChEscape;
            // The keypad's Clear key (Num Lock on PC keyboards) types the escape character,
            // told from Escape by its key code.
            case SDLK_NUMLOCKCLEAR:
            case SDLK_CLEAR:
            case SDLK_KP_CLEAR: return kChEscape;
            case SDLK_BACKSPACE: return kChBackspace;
            case SDLK_TAB: return kChTab;
            case SDLK_LEFT: return kChLeft;
            case SDLK_RIGHT: return kChRight;
            case SDLK_UP: return kChUp;
            case SDLK_DOWN: return kChDown;
            case SDLK_DELETE: return kChDelete;
            default: break;
        }
        // Keypad digits type their digit (the number row's keys in the key tables).
        if (k.sym >= SDLK_KP_1 && k.sym <= SDLK_KP_9) return static_cast<uint8_t>('1' + (k.sym - SDLK_KP_1));
        if (k.sym == SDLK_KP_0) return '0';
        // Printable keys type what the layout shows for them with the keys held (Shift+7 is "&"
        // on a US keyboard). Command-key shortcuts keep the key's own character.
        if (k.sym >= 32 && k.sym < 127) {
            if (k.mod & (KMOD_CTRL | KMOD_GUI)) {
                char c = static_cast<char>(k.sym);
                if ((k.mod & KMOD_SHIFT) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                return static_cast<uint8_t>(c);
            }
            return LayoutCharacter(k.sym, k.mod);
        }
        return 0;
    }
    // The position of a physical key as the program's key tables number it (see
    // KeyCodeForCharacter); kNoKeyCode for keys they have no number for.
    static uint8_t KeyCodeOfScancode(SDL_Scancode code) {
        switch (code) {
            case SDL_SCANCODE_A: return 0;   case SDL_SCANCODE_S: return 1;   case SDL_SCANCODE_D: return 2;
            case SDL_SCANCODE_F: return 3;   case SDL_SCANCODE_H: return 4;   case SDL_SCANCODE_G: return 5;
            case SDL_SCANCODE_Z: return 6;   case SDL_SCANCODE_X: return 7;   case SDL_SCANCODE_C: return 8;
            case SDL_SCANCODE_V: return 9;   case SDL_SCANCODE_B: return 11;  case SDL_SCANCODE_Q: return 12;
            case SDL_SCANCODE_W: return 13;  case SDL_SCANCODE_E: return 14;  case SDL_SCANCODE_R: return 15;
            case SDL_SCANCODE_Y: return 16;  case SDL_SCANCODE_T: return 17;  case SDL_SCANCODE_1: return 18;
            case SDL_SCANCODE_2: return 19;  case SDL_SCANCODE_3: return 20;  case SDL_SCANCODE_4: return 21;
            case SDL_SCANCODE_6: return 22;  case SDL_SCANCODE_5: return 23;  case SDL_SCANCODE_EQUALS: return 24;
            case SDL_SCANCODE_9: return 25;  case SDL_SCANCODE_7: return 26;  case SDL_SCANCODE_MINUS: return 27;
            case SDL_SCANCODE_8: return 28;  case SDL_SCANCODE_0: return 29;  case SDL_SCANCODE_RIGHTBRACKET: return 30;
            case SDL_SCANCODE_O: return 31;  case SDL_SCANCODE_U: return 32;  case SDL_SCANCODE_LEFTBRACKET: return 33;
            case SDL_SCANCODE_I: return 34;  case SDL_SCANCODE_P: return 35;  case SDL_SCANCODE_RETURN: return 36;
            case SDL_SCANCODE_L: return 37;  case SDL_SCANCODE_J: return 38;  case SDL_SCANCODE_APOSTROPHE: return 39;
            case SDL_SCANCODE_K: return 40;  case SDL_SCANCODE_SEMICOLON: return 41;
            case SDL_SCANCODE_BACKSLASH: return 42;  case SDL_SCANCODE_COMMA: return 43;
            case SDL_SCANCODE_SLASH: return 44;  case SDL_SCANCODE_N: return 45;  case SDL_SCANCODE_M: return 46;
            case SDL_SCANCODE_PERIOD: return 47;  case SDL_SCANCODE_TAB: return 48;  case SDL_SCANCODE_SPACE: return 49;
            case SDL_SCANCODE_GRAVE: return 50;  case SDL_SCANCODE_BACKSPACE: return 51;
            case SDL_SCANCODE_ESCAPE: return 53;  case SDL_SCANCODE_KP_PERIOD: return 65;
            case SDL_SCANCODE_KP_MULTIPLY: return 67;  case SDL_SCANCODE_KP_PLUS: return 69;
            case SDL_SCANCODE_NUMLOCKCLEAR: return 71;  case SDL_SCANCODE_CLEAR: return 71;
            case SDL_SCANCODE_KP_CLEAR: return 71;  case SDL_SCANCODE_KP_DIVIDE: return 75;
            case SDL_SCANCODE_KP_ENTER: return 76;  case SDL_SCANCODE_KP_MINUS: return 78;
            case SDL_SCANCODE_KP_EQUALS: return 81;  case SDL_SCANCODE_KP_0: return 82;
            case SDL_SCANCODE_KP_1: return 83;  case SDL_SCANCODE_KP_2: return 84;  case SDL_SCANCODE_KP_3: return 85;
            case SDL_SCANCODE_KP_4: return 86;  case SDL_SCANCODE_KP_5: return 87;  case SDL_SCANCODE_KP_6: return 88;
            case SDL_SCANCODE_KP_7: return 89;  case SDL_SCANCODE_KP_8: return 91;  case SDL_SCANCODE_KP_9: return 92;
            case SDL_SCANCODE_DELETE: return 117;  case SDL_SCANCODE_LEFT: return 123;
            case SDL_SCANCODE_RIGHT: return 124;  case SDL_SCANCODE_DOWN: return 125;  case SDL_SCANCODE_UP: return 126;
            default: return kNoKeyCode;
        }
    }
    // The global point of a mouse event from its window's position and the event's own point: the
    // global state SDL answers can lag behind a pointer moved while a button holds it.
    static bool EventGlobalPoint(uint32_t windowId, int x, int y, int* gx, int* gy) {
        SDL_Window* sw = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
        if (!sw) return false;
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(sw, &wx, &wy);
        *gx = wx + x;
        *gy = wy + y;
        return true;
    }
    // SDL lets go of every held key when a window loses the keyboard focus (key-ups, then the
    // loss, in one go) and, its own record of the keys cleared, takes the next press the display
    // reports for a key still down (the display's own repeat of a held key) as a new press. To
    // the toolbox a key held while the focus moves between the program's own windows would be
    // let go and pressed anew: its cue fired again on every move. So the key-ups that come just
    // before a focus loss are held back; when a window of this process gets the focus, a key
    // the keyboard still holds (or pressed again right behind the gain) was never let go: its
    // key-up is dropped and so is SDL's next fresh press of it (the key stays held, and the
    // toolbox's repeats go on). SDL then reports no release of it, so the keyboard is asked
    // until the key is up and the held-back key-up goes out then. Any other key let go is let
    // go for real: at the gain, when the focus goes to another program (before the application
    // steps back), or after a short while without a gain.
    static constexpr double kFocusMoveMs = 200;
    struct HeldBackKey {
        SDL_Scancode code;
        SDL_Keycode sym;
        ScriptStep release;
    };
    std::vector<HeldBackKey> heldBack_;  // let go by a focus loss, no gain yet
    double heldBackUntil_ = 0;
    std::vector<HeldBackKey> stillDown_;  // held across a focus move: SDL counts them up
    // The events queued after the one being handled (SDL reads the display before handing out
    // an event, so what SDL made of the same display event is in the queue already).
    static int PeekQueued(SDL_Event* out, int max) {
        const int n = SDL_PeepEvents(out, max, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        return n < 0 ? 0 : n;
    }
    // This key-up is SDL letting go of the keys as a window of this process loses the focus:
    // only key-ups lie between it and the loss.
    static bool ReleasedByFocusLoss() {
        SDL_Event next[64];
        const int n = PeekQueued(next, 64);
        for (int i = 0; i < n; ++i) {
            if (next[i].type == SDL_KEYUP) continue;
            return next[i].type == SDL_WINDOWEVENT && next[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
                   SDL_GetWindowFromID(next[i].window.windowID) != nullptr;
        }
        return false;
    }
    // The display's symbol of a key the toolbox takes (see KeyChar); 0 for none.
    static KeySym DisplaySymbol(SDL_Keycode sym) {
        if (sym >= 32 && sym < 127) return static_cast<KeySym>(sym);  // Latin-1 symbols are their characters
        if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return XK_KP_1 + (sym - SDLK_KP_1);
        switch (sym) {
            case SDLK_RETURN: return XK_Return;
            case SDLK_KP_ENTER: return XK_KP_Enter;
            case SDLK_KP_0: return XK_KP_0;
            case SDLK_ESCAPE: return XK_Escape;
            case SDLK_NUMLOCKCLEAR: return XK_Num_Lock;
            case SDLK_CLEAR:
            case SDLK_KP_CLEAR: return XK_Clear;
            case SDLK_BACKSPACE: return XK_BackSpace;
            case SDLK_TAB: return XK_Tab;
            case SDLK_LEFT: return XK_Left;
            case SDLK_RIGHT: return XK_Right;
            case SDLK_UP: return XK_Up;
            case SDLK_DOWN: return XK_Down;
            case SDLK_DELETE: return XK_Delete;
            default: return 0;
        }
    }
    // Whether the keyboard holds the key now, as the display server knows it (not on X: no).
    bool KeyboardHolds(SDL_Keycode sym) {
        if (!display_ || !DisplayAnswers()) return false;
        const KeySym ks = DisplaySymbol(sym);
        const KeyCode kc = ks ? XKeysymToKeycode(display_, ks) : 0;
        if (!kc) return false;
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        return (keys[kc / 8] & (1 << (kc % 8))) != 0;
    }
    void FocusGained() {
        if (heldBack_.empty()) return;
        SDL_Event next[64];
        const int n = PeekQueued(next, 64);
        std::vector<HeldBackKey> keys;
        keys.swap(heldBack_);
        for (const HeldBackKey& k : keys) {
            bool again = false;
            for (int i = 0; i < n && next[i].type == SDL_KEYDOWN && !again; ++i)
                again = !next[i].key.repeat && next[i].key.keysym.scancode == k.code;
            if (again || KeyboardHolds(k.sym)) stillDown_.push_back(k);
            else detail::DeliverInput(k.release);
        }
    }
    void ReleaseHeldBack() {
        std::vector<HeldBackKey> keys;
        keys.swap(heldBack_);
        for (const HeldBackKey& k : keys) detail::DeliverInput(k.release);
    }
    // Keys held across a focus move that the keyboard let go since (SDL reports no release).
    void ReleaseLetGo(bool all) {
        for (auto it = stillDown_.begin(); it != stillDown_.end();) {
            if (all || !KeyboardHolds(it->sym)) {
                detail::DeliverInput(it->release);
                it = stillDown_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // After each batch of events: held-back keys whose focus gain did not come in time, and
    // keys held across a move that are up now.
    void SettleHeldKeys() {
        if (!heldBack_.empty() && NowMs() >= heldBackUntil_) ReleaseHeldBack();
        if (!stillDown_.empty()) ReleaseLetGo(false);
    }
    void Handle(const SDL_Event& ev) {
        ScriptStep s;
        if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) keyMods_ = ev.key.keysym.mod;
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) keyMods_ = -1;
        s.modifiers = Mods(static_cast<uint16_t>(keyMods_ >= 0 ? keyMods_ : SDL_GetModState()));
        switch (ev.type) {
            case SDL_QUIT: {
                TbEvent q;
                q.what = kEvQuit;
                PostToolboxEvent(q);
                return;
            }
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int gx = 0, gy = 0;
                const bool motion = ev.type == SDL_MOUSEMOTION;
                if (!EventGlobalPoint(motion ? ev.motion.windowID : ev.button.windowID, motion ? ev.motion.x : ev.button.x,
                                      motion ? ev.motion.y : ev.button.y, &gx, &gy))
                    SDL_GetGlobalMouseState(&gx, &gy);
                s.where = TbPoint{static_cast<short>(gy), static_cast<short>(gx)};
                s.kind = ev.type == SDL_MOUSEMOTION ? ScriptStep::kMove
                       : ev.type == SDL_MOUSEBUTTONDOWN ? ScriptStep::kDown : ScriptStep::kUp;
                // The outputs' GL windows are SDL windows of this process too, but not the toolbox's.
                if (ev.type == SDL_MOUSEBUTTONDOWN && ev.button.windowID != 0 && !Ours(SDL_GetWindowFromID(ev.button.windowID)))
                    s.otherWindow = true;
                detail::DeliverInput(s);
                return;
            }
            case SDL_MOUSEWHEEL: {
                if (ev.wheel.y == 0) return;  // sideways only
                int gx = 0, gy = 0;
                SDL_GetGlobalMouseState(&gx, &gy);
                s.where = TbPoint{static_cast<short>(gy), static_cast<short>(gx)};
                const int steps = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                s.wheel = static_cast<int16_t>(steps < -32768 ? -32768 : steps > 32767 ? 32767 : steps);
                s.kind = ScriptStep::kWheel;
                detail::DeliverInput(s);
                return;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (ev.key.repeat) return;  // the toolbox makes its own repeats
                if (ev.type == SDL_KEYDOWN) {
                    auto held = std::find_if(stillDown_.begin(), stillDown_.end(),
                                             [&](const HeldBackKey& k) { return k.code == ev.key.keysym.scancode; });
                    if (held != stillDown_.end()) {
                        stillDown_.erase(held);  // SDL counts it down again and reports its release
                        return;                  // held all along
                    }
                }
                s.ch = KeyChar(ev.key.keysym);
                if (!s.ch) {
                    // A modifier key alone.
                    switch (ev.key.keysym.sym) {
                        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT:
                        case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_CAPSLOCK:
                            s.kind = ev.type == SDL_KEYDOWN ? ScriptStep::kKeyDown : ScriptStep::kKeyUp;
                            detail::DeliverInput(s);  // no character: the held modifiers change
                            break;
                        default: break;
                    }
                    return;
                }
                s.keyCode = KeyCodeOfScancode(ev.key.keysym.scancode);
                // The Clear key is known by its symbol too: a keyboard map may give it a key with
                // no scancode of its own, and its escape character alone would read as Escape.
                if (ev.key.keysym.sym == SDLK_NUMLOCKCLEAR || ev.key.keysym.sym == SDLK_CLEAR ||
                    ev.key.keysym.sym == SDLK_KP_CLEAR)
                    s.keyCode = 71;
                s.kind = ev.type == SDL_KEYDOWN ? ScriptStep::kKeyDown : ScriptStep::kKeyUp;
                if (s.kind == ScriptStep::kKeyUp && ReleasedByFocusLoss()) {
                    if (heldBack_.empty()) heldBackUntil_ = NowMs() + kFocusMoveMs;
                    heldBack_.push_back(HeldBackKey{ev.key.keysym.scancode, ev.key.keysym.sym, s});
                    return;
                }
                ReleaseHeldBack();  // another key came first: those were let go
                detail::DeliverInput(s);
                return;
            }
            case SDL_TEXTINPUT: {
                // Characters beyond ASCII arrive as text; ASCII keys came as key events already.
                const auto* t = reinterpret_cast<const unsigned char*>(ev.text.text);
                char32_t cp = 0;
                if ((t[0] & 0xE0) == 0xC0 && t[1]) cp = ((t[0] & 0x1Fu) << 6) | (t[1] & 0x3Fu);
                else if ((t[0] & 0xF0) == 0xE0 && t[1] && t[2]) cp = ((t[0] & 0x0Fu) << 12) | ((t[1] & 0x3Fu) << 6) | (t[2] & 0x3Fu);
                uint8_t b = cp ? detail::UnicodeToMacRomanByte(cp) : 0;
                if (b < 128) return;
                s.ch = b;
                s.kind = ScriptStep::kKeyDown;
                detail::DeliverInput(s);
                s.kind = ScriptStep::kKeyUp;
                detail::DeliverInput(s);
                return;
            }
            case SDL_WINDOWEVENT: {
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    focusSeen_ = true;
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) FocusGained();
                SDL_Window* from = SDL_GetWindowFromID(ev.window.windowID);
                if (from && (from == bar_ || from == overlay_)) {
                    // The strips keep their pixels in their surfaces: uncovered, shown again.
                    if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) Show(from);
                    return;
                }
                if (from && ev.window.event == SDL_WINDOWEVENT_SHOWN) KeepBarOnTop(from);
                Window* w = Owner(ev.window.windowID);
                if (!w) return;
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) w->Invalidate(w->LocalBounds());
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                    TbEvent c;
                    c.what = kEvCloseRequest;
                    c.message = WindowMessage(w);
                    PostToolboxEvent(c);
                }
                return;
            }
            default: return;
        }
    }
    std::chrono::steady_clock::time_point start_;
    std::map<Window*, SDL_Window*> windows_;
    std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
};

}  // namespace

bool DisplayConnectionLost() { return gDisplayLost.load(); }
void WatchDisplayConnection() {
    // Also before SDL's video system is up: the server may go while it comes up (its
    // connections open, the window manager is asked), and Xlib's own answer to that is exit()
    // from the thread that noticed it.
    if (int (*previous)(Display*) = XSetIOErrorHandler(&DisplayLostNotice); previous != &DisplayLostNotice)
        gXlibLossAnswer = previous;
    if (SDL_WasInit(SDL_INIT_VIDEO)) (void)WatchSdlConnection();
}
void SetDisplayLostHandler(void (*handler)()) { gDisplayLostHandler.store(handler); }

std::unique_ptr<detail::Backend> detail::MakeSdlBackend(const ToolboxSettings&) {
    auto b = std::make_unique<SdlBackend>();
    if (!b->Start()) return nullptr;
    return b;
}

}  // namespace orv::platform
