// The event queue, clocks, timers, the application and modal loops, drags, menus and cursors,
// the offscreen backend with its scripted input, and starting and stopping the toolbox.
#include <algorithm>
#include <atomic>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/toolbox/cursor_hold.h"
#include "platform/toolbox/internal.h"
#include "platform/toolbox/modal_work.h"

namespace orv::platform {

namespace {
// Set from a signal handler: a lock-free flag is all such a handler may touch.
std::atomic<bool> gSignalQuit{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

namespace detail {

ToolboxState& State() {
    static ToolboxState s;
    return s;
}
Resources& Res() {
    static Resources r;
    return r;
}

}  // namespace detail

using detail::State;

constexpr double kTickMs = 1000.0 / 60.0;

void SetToolboxLogSink(std::function<void(const std::string&)> sink) { State().logSink = std::move(sink); }

void ToolboxLog(const std::string& line) {
    if (State().logSink) State().logSink(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

// ---------------------------------------------------------------------------------------------
// Offscreen backend: a scripted timeline of input replayed on a scripted clock, or nothing but
// the real clock for headless runs.

namespace {

class OffscreenBackend : public detail::Backend {
public:
    explicit OffscreenBackend(const ToolboxSettings& s) : settings_(s), start_(std::chrono::steady_clock::now()) {}
    const char* Name() const override { return "offscreen"; }
    double NowMs() override {
        if (settings_.scriptedClock) return clock_;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }
    void Wait(double deadline) override {
        if (!settings_.scriptedClock) {
            // Headless runs replay a loaded timeline on the real clock.
            double now = NowMs();
            double until = steps_.empty() ? deadline : std::min(deadline, steps_.front().atMs);
            if (until > now) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(until - now, 50.0)));
            clock_ = NowMs();
            DeliverDue();
            return;
        }
        if (!steps_.empty() && steps_.front().atMs <= deadline) {
            clock_ = std::max(clock_, steps_.front().atMs);
            DeliverDue();
        } else {
            // With nothing left to replay, time still moves on, at most a second per wait.
            clock_ = std::max(clock_, steps_.empty() ? std::min(deadline, clock_ + 1000.0) : deadline);
        }
    }
    void Poll() override {
        if (!settings_.scriptedClock) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            clock_ = NowMs();
            DeliverDue();
            return;
        }
        clock_ += kTickMs;
        DeliverDue();
        // A script that ends with the button held lets go, so tracking loops always end.
        if (steps_.empty() && State().button) {
            ScriptStep up;
            up.kind = ScriptStep::kUp;
            up.atMs = clock_;
            up.where = State().mouse;
            detail::DeliverInput(up);
        }
    }
    std::vector<ScreenInfo> GetScreens() override {
        return {ScreenInfo{MakeRect(0, 0, settings_.screenWidth, settings_.screenHeight), true}};
    }
    void Add(const ScriptStep& s) {
        auto it = std::upper_bound(steps_.begin(), steps_.end(), s.atMs,
                                   [](double t, const ScriptStep& x) { return t < x.atMs; });
        steps_.insert(it, s);
    }
    bool Done() const { return steps_.empty(); }
    bool Exhausted() override { return settings_.scriptedClock && steps_.empty(); }
    bool NoInputLeft() override { return steps_.empty(); }
    void Advance(double ms) {
        clock_ += ms;
        DeliverDue();
    }

private:
    void DeliverDue() {
        while (!steps_.empty() && steps_.front().atMs <= clock_) {
            ScriptStep s = steps_.front();
            steps_.pop_front();
            detail::DeliverInput(s);
        }
    }
    ToolboxSettings settings_;
    std::chrono::steady_clock::time_point start_;
    double clock_ = 0;
    std::deque<ScriptStep> steps_;
};

OffscreenBackend* Offscreen() { return dynamic_cast<OffscreenBackend*>(State().backend.get()); }

double Now() { return State().backend ? State().backend->NowMs() : 0.0; }

// An event leaves the queue (taken by the program, flushed or dropped): the program's input
// state becomes that of the event's moment. Events can leave out of order (a kind taken ahead
// of others); the state never goes back to an earlier moment.
void Leave(const detail::QueuedEvent& q) {
    if (!q.input) return;
    auto& st = State();
    if (q.moment.seq > st.taken.seq) st.taken = q.moment;
    if (q.moment.seq > st.tracked.seq) st.tracked = q.moment;
}

void Queue(detail::QueuedEvent qe) {
    auto& q = State().queue;
    // Consecutive mouse moves are merged into the latest one.
    if (qe.event.what == kEvMouseMoved && !q.empty() && q.back().event.what == kEvMouseMoved && q.back().input == qe.input) {
        q.back() = qe;
        return;
    }
    if (q.size() > 4096) {  // a stuck queue drops its oldest input
        Leave(q.front());
        q.pop_front();
    }
    q.push_back(qe);
}

// An event made by the toolbox or the program: no input moment of its own.
void PushEvent(TbEvent e) { Queue(detail::QueuedEvent{e, false, {}}); }

// Input from the backend, stamped with the pointer, button and modifiers as delivered with it.
void PushInput(TbEvent e) {
    auto& st = State();
    detail::InputMoment m;
    m.where = st.mouse;
    m.pressedAt = st.pressedAt;
    m.button = st.button;
    m.modifiers = st.modifiers;
    m.seq = ++st.inputSeq;
    Queue(detail::QueuedEvent{e, true, m});
}

// Tracking loops look ahead of the program in the queue, without taking anything: mouse moves
// move the pointer, and the first press or release met is the next change of the button (one
// change a look, so a whole click waiting in the queue is seen as a press, then a release).
void TrackQueuedInput() {
    auto& st = State();
    for (const auto& q : st.queue) {
        if (!q.input || q.moment.seq <= st.tracked.seq) continue;
        const short what = q.event.what;
        if (what != kEvMouseMoved && what != kEvMouseDown && what != kEvMouseUp) continue;
        st.tracked = q.moment;
        if (what != kEvMouseMoved) break;
    }
}

TbEvent MakeEvent(short what, std::uintptr_t message) {
    TbEvent e;
    e.what = what;
    e.message = message;
    e.when = Ticks();
    e.where = State().mouse;
    e.modifiers = static_cast<uint16_t>(State().modifiers | (State().button ? 0 : kModButtonUp));
    return e;
}

// A key step without a character is a modifier key pressed or released alone: no key event, yet
// what the program reads of the modifiers follows it at once. When no input waits, the input
// state changes now; input still waiting is followed by a null event that carries the change.
void ModifierKeyAlone(uint16_t modifiers) {
    auto& st = State();
    st.modifiers = modifiers;
    const bool waiting =
        std::any_of(st.queue.begin(), st.queue.end(), [](const detail::QueuedEvent& q) { return q.input; });
    if (waiting) {
        PushInput(MakeEvent(kEvNull, 0));
    } else {
        st.taken.modifiers = modifiers;
        st.tracked.modifiers = modifiers;
    }
}

// A scripted key without a key code of its own is the US key that types its character.
uint8_t KeyCodeOf(const ScriptStep& s) { return s.keyCode == kNoKeyCode ? KeyCodeForCharacter(s.ch) : s.keyCode; }

}  // namespace

uint8_t KeyCodeForCharacter(uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
    switch (ch) {
        case 'a': return 0;   case 's': return 1;   case 'd': return 2;   case 'f': return 3;
        case 'h': return 4;   case 'g': return 5;   case 'z': return 6;   case 'x': return 7;
        case 'c': return 8;   case 'v': return 9;   case 'b': return 11;  case 'q': return 12;
        case 'w': return 13;  case 'e': return 14;  case 'r': return 15;  case 'y': return 16;
        case 't': return 17;  case '1': return 18;  case '2': return 19;  case '3': return 20;
        case '4': return 21;  case '6': return 22;  case '5': return 23;  case '=': return 24;
        case '9': return 25;  case '7': return 26;  case '-': return 27;  case '8': return 28;
        case '0': return 29;  case ']': return 30;  case 'o': return 31;  case 'u': return 32;
        case '[': return 33;  case 'i': return 34;  case 'p': return 35;  case kChReturn: return 36;
        case 'l': return 37;  case 'j': return 38;  case '\'': return 39; case 'k': return 40;
        case ';': return 41;  case '\\': return 42; case ',': return 43;  case '/': return 44;
        case 'n': return 45;  case 'm': return 46;  case '.': return 47;  case kChTab: return 48;
        case ' ': return 49;  case '`': return 50;  case kChBackspace: return 51;
        case kChEscape: return 53;  case kChEnter: return 76;  case kChDelete: return 117;
        case kChLeft: return 123;   case kChRight: return 124; case kChDown: return 125;
        case kChUp: return 126;
        default: return kNoKeyCode;
    }
}

std::unique_ptr<detail::Backend> detail::MakeOffscreenBackend(const ToolboxSettings& s) {
    return std::make_unique<OffscreenBackend>(s);
}

void detail::DeliverInput(const ScriptStep& s) {
    auto& st = State();
    switch (s.kind) {
        case ScriptStep::kMove:
            if (st.cursorHidden && (s.where.h != st.hiddenAt.h || s.where.v != st.hiddenAt.v)) {
                st.cursorHidden = 0;
                if (st.backend && !st.cursorHeld) st.backend->SetCursorVisible(true);
            }
            st.mouse = s.where;
            st.modifiers = s.modifiers;
            PushInput(MakeEvent(kEvMouseMoved, 0));
            break;
        case ScriptStep::kDown:
            st.mouse = s.where;
            st.pressedAt = s.where;
            st.modifiers = s.modifiers;
            st.button = true;
            PushInput(MakeEvent(kEvMouseDown, s.otherWindow ? kMouseDownOnOtherWindow : 0));
            break;
        case ScriptStep::kUp:
            st.mouse = s.where;
            st.button = false;
            PushInput(MakeEvent(kEvMouseUp, 0));
            break;
        case ScriptStep::kKeyDown:
            if (!s.ch) {
                ModifierKeyAlone(s.modifiers);
                break;
            }
            st.modifiers = s.modifiers;
            PushInput(MakeEvent(kEvKeyDown, s.ch | (static_cast<std::uintptr_t>(KeyCodeOf(s)) << 8)));
            st.keyHeld = true;
            st.heldCh = s.ch;
            st.heldCode = KeyCodeOf(s);
            st.heldMods = s.modifiers;
            st.repeatAtMs = Now() + 500.0;
            break;
        case ScriptStep::kKeyUp:
            if (!s.ch) {
                ModifierKeyAlone(s.modifiers);
                break;
            }
            st.modifiers = s.modifiers;
            PushInput(MakeEvent(kEvKeyUp, s.ch | (static_cast<std::uintptr_t>(KeyCodeOf(s)) << 8)));
            if (st.keyHeld && st.heldCh == s.ch) st.keyHeld = false;
            break;
        case ScriptStep::kWheel:
            st.modifiers = s.modifiers;
            PushInput(MakeEvent(kEvMouseWheel, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(s.wheel))));
            break;
        case ScriptStep::kSuspend: PushEvent(MakeEvent(kEvSuspend, 0)); break;
        case ScriptStep::kResume: PushEvent(MakeEvent(kEvResume, 0)); break;
        case ScriptStep::kTick: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Start and stop.

ToolboxSettings ToolboxSettingsFromEnvironment(const std::string& defaultBackend) {
    ToolboxSettings s;
    s.backend = defaultBackend;
    if (const char* e = std::getenv("ORVANETZ_TOOLBOX"); e && *e) s.backend = e;
    s.scriptedClock = false;
    return s;
}

bool InitToolbox(const ToolboxSettings& s) {
    ShutdownToolbox();
    auto& st = State();
    st.settings = s;
    if (s.backend == "sdl") {
        st.backend = detail::MakeSdlBackend(s);
        if (!st.backend) ToolboxLog("TOOLBOX - no display for real windows; running offscreen");
    } else if (s.backend != "offscreen") {
        ToolboxLog("TOOLBOX - unknown backend '" + s.backend + "'; running offscreen");
    }
    if (!st.backend) st.backend = detail::MakeOffscreenBackend(s);
    st.scratch = std::make_unique<Port>(1, 1);
    st.current = st.scratch.get();
    st.menuBarPort = std::make_unique<Port>(MainScreenBounds().Width(), MenuBarHeight());
    st.started = true;
    if (!s.resourcesFolder.empty()) LoadUiResources(s.resourcesFolder);
    if (const char* path = std::getenv("ORVANETZ_INPUT_SCRIPT"); path && *path && Offscreen()) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        int n = in ? LoadInputScript(text.str(), &error) : -1;
        if (n < 0) ToolboxLog(std::string("TOOLBOX - input script ") + path + ": " + (in ? error : "cannot be read"));
        else ToolboxLog(std::string("TOOLBOX - input script ") + path + ": " + std::to_string(n) + " steps");
    }
    return true;
}

void ShutdownToolbox() {
    auto& st = State();
    while (!st.windows.empty()) DisposeToolboxWindow(st.windows.front().get());
    st.backend.reset();
    st.queue.clear();
    st.timers.clear();
    st.loopQuit.clear();
    st.quitAll = false;
    st.loopDeadlineMs = 1e300;
    st.modalDeadlineMs = 1e300;
    gSignalQuit.store(false);
    st.button = false;
    st.keyHeld = false;
    st.modifiers = 0;
    st.mouse = {};
    st.pressedAt = {};
    st.inputSeq = 0;
    st.taken = detail::InputMoment{};
    st.tracked = detail::InputMoment{};
    st.cursor = 1;
    st.cursorHidden = 0;
    st.cursorHeld = false;
    st.menuBar.clear();
    st.menuList.clear();
    st.madeMenus.clear();
    st.lastPopUp = Menu{};
    st.lastPopUpRect = TbRect{};
    st.lastPopUpFirst = 0;
    st.menuBarPort.reset();
    st.drag = {};
    st.dragInstalled = false;
    st.activationHandler = nullptr;
    st.alerts.clear();
    st.placeWhenShown.clear();
    st.placePending.clear();
    st.holdPlaces = false;
    st.placeWhenIdle = false;
    st.current = nullptr;
    st.scratch.reset();
    st.started = false;
}

bool ToolboxStarted() { return State().started; }
std::string ToolboxBackendName() { return State().backend ? State().backend->Name() : "none"; }

namespace {
// A thread inside a ThreadPortScope draws into its own port (see toolbox.h).
thread_local bool tOwnPort = false;
thread_local Port* tPort = nullptr;
thread_local Port* tBasePort = nullptr;
}  // namespace

void SetCurrentPort(Port* p) {
    if (tOwnPort) {
        tPort = p ? p : tBasePort;
        return;
    }
    State().current = p ? p : State().scratch.get();
}
Port* CurrentPort() { return tOwnPort ? tPort : State().current; }

ThreadPortScope::ThreadPortScope(Port* p)
    : savedOwn_(tOwnPort), savedPort_(tPort), savedBase_(tBasePort) {
    tOwnPort = true;
    tPort = tBasePort = p;
}
ThreadPortScope::~ThreadPortScope() {
    tOwnPort = savedOwn_;
    tPort = savedPort_;
    tBasePort = savedBase_;
}

// ---------------------------------------------------------------------------------------------
// Time and events.

uint32_t Ticks() { return static_cast<uint32_t>(Now() / kTickMs); }
double NowSeconds() { return Now() / 1000.0; }

namespace {

// A timer never runs inside its own callback, unless it was made to nest; the other timers go
// on firing in the waits a callback runs (an alert raised from one timer leaves the others
// running).
bool MayFire(const detail::Timer& t) { return t.running == 0 || t.nests; }

void FireTimers() {
    auto& st = State();
    double now = Now();
    std::vector<int> due;
    for (const auto& t : st.timers)
        if (t.nextMs <= now && MayFire(t)) due.push_back(t.id);
    // A callback may add or remove timers: each due timer is looked up again before it runs.
    for (int id : due) {
        auto it = std::find_if(st.timers.begin(), st.timers.end(), [id](const detail::Timer& t) { return t.id == id; });
        if (it == st.timers.end() || !MayFire(*it)) continue;
        it->nextMs += it->intervalMs;
        if (it->nextMs <= now) it->nextMs = now + it->intervalMs;  // no catch-up bursts
        auto fn = it->fn;
        ++it->running;
        fn();
        // The callback may have removed its timer (or others): found again by its id.
        it = std::find_if(st.timers.begin(), st.timers.end(), [id](const detail::Timer& t) { return t.id == id; });
        if (it != st.timers.end()) --it->running;
    }
}

double NextTimerDue() {
    double due = 1e300;
    for (const auto& t : State().timers)
        if (MayFire(t)) due = std::min(due, t.nextMs);
    return due;
}

void PresentChanged() {
    detail::RedrawWindowsComeIntoSight();
    for (const auto& w : State().windows) {
        if (w->Visible() && w->presentedDraws != w->GetPort().DrawCount()) {
            w->presentedDraws = w->GetPort().DrawCount();
            w->Present();
        }
    }
}

bool MakeUpdateEvent(TbEvent& e) {
    for (const auto& w : State().windows) {
        if (w->Visible() && w->updatePending && !w->UpdateRegion().Empty()) {
            w->updatePending = false;
            e = MakeEvent(kEvUpdate, WindowMessage(w.get()));
            return true;
        }
    }
    return false;
}

}  // namespace

bool NextEvent(TbEvent& e, uint32_t sleepTicks) {
    auto& st = State();
    if (!st.backend) { e = TbEvent{}; return false; }
    double deadline = Now() + std::min<double>(sleepTicks, 1e9) * kTickMs;
    // A script that has run out answers long waits after one scripted second.
    if (st.backend->Exhausted()) deadline = std::min(deadline, Now() + 1000.0);
    PresentChanged();
    for (;;) {
        // The application's time limit also ends modal waits nested in it.
        if (!st.loopQuit.empty() && Now() >= st.loopDeadlineMs) st.quitAll = true;
        if (gSignalQuit.load(std::memory_order_relaxed)) st.quitAll = true;
        FireTimers();
        if (st.keyHeld && Now() >= st.repeatAtMs) {
            TbEvent r = MakeEvent(kEvAutoKey, st.heldCh | (static_cast<std::uintptr_t>(st.heldCode) << 8));
            r.modifiers = static_cast<uint16_t>(st.heldMods | (st.button ? 0 : kModButtonUp));
            PushEvent(r);
            st.repeatAtMs += 100.0;
        }
        if (!st.queue.empty()) {
            e = st.queue.front().event;
            Leave(st.queue.front());
            st.queue.pop_front();
            if ((e.what == kEvResume || e.what == kEvSuspend) && st.activationHandler) st.activationHandler(e.what == kEvResume);
            return true;
        }
        if (MakeUpdateEvent(e)) return true;
        // Every window has drawn: the windows shown while their places were held take them.
        if (st.placeWhenIdle) detail::PlaceHeldWindows();
        double now = Now();
        if (now >= deadline || st.quitAll) break;
        double until = std::min(deadline, NextTimerDue());
        if (st.keyHeld) until = std::min(until, st.repeatAtMs);
        st.backend->Wait(std::max(until, now));
        PresentChanged();
    }
    e = MakeEvent(kEvNull, 0);
    return false;
}

bool TakePendingEvent(uint32_t mask, TbEvent& e) {
    auto& q = State().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (mask & (1u << it->event.what)) {
            e = it->event;
            Leave(*it);
            q.erase(it);
            return true;
        }
    }
    return false;
}

void PostToolboxEvent(const TbEvent& e) { PushEvent(e); }

void SetApplicationActivationHandler(std::function<void(bool active)> handler) {
    State().activationHandler = std::move(handler);
}

void FlushEvents(uint32_t mask) {
    auto& q = State().queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [mask](const detail::QueuedEvent& e) {
                               if ((mask & (1u << e.event.what)) == 0) return false;
                               Leave(e);
                               return true;
                           }),
            q.end());
}

// The button, pointer and modifiers the program reads are those of the input it has taken from
// the queue (and tracking loops have looked ahead to), never the backend's latest: a busy program
// that takes a click late sees it as it happened, not as the input that came after it.
bool MouseButtonIsDown() {
    if (State().backend) State().backend->Poll();
    TrackQueuedInput();
    return State().tracked.button;
}
TbPoint MouseGlobal() { return State().tracked.where; }
uint32_t KeyCharacterForKeyCode(uint8_t keyCode) {
    return State().backend ? State().backend->LayoutCharacter(keyCode) : 0;
}
uint16_t KeyModifiers() {
    const auto& t = State().tracked;
    return static_cast<uint16_t>(t.modifiers | (t.button ? 0 : kModButtonUp));
}
void WarpMouse(TbPoint g) {
    State().mouse = g;
    State().taken.where = g;
    State().tracked.where = g;
    if (State().backend) State().backend->Warp(g);
}

bool MouseButtonKnownDown() { return State().tracked.button; }

TbPoint WaitButtonRelease() {
    while (MouseButtonIsDown()) {
    }
    FlushEvents(1u << kEvMouseUp);
    return State().tracked.where;
}

namespace {
int AddTimerRow(double first, double interval, std::function<void()> fn, bool nests) {
    auto& st = State();
    int id = st.nextTimerId++;
    st.timers.push_back(detail::Timer{id, Now() + first * 1000.0, std::max(1.0, interval * 1000.0), std::move(fn), nests, 0});
    return id;
}
}  // namespace

int AddTimer(double first, double interval, std::function<void()> fn) { return AddTimerRow(first, interval, std::move(fn), false); }
int AddNestingTimer(double first, double interval, std::function<void()> fn) {
    return AddTimerRow(first, interval, std::move(fn), true);
}

void RemoveTimer(int id) {
    auto& t = State().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [id](const detail::Timer& x) { return x.id == id; }), t.end());
}

void RunEventLoop(const std::function<void(const TbEvent&)>& handler, double runFor) {
    auto& st = State();
    std::size_t level = st.loopQuit.size();
    st.loopQuit.push_back(false);
    if (level == 0) st.quitAll = false;
    double deadline = runFor > 0 ? Now() + runFor * 1000.0 : 1e300;
    if (level == 0) st.loopDeadlineMs = deadline;
    while (!st.loopQuit[level] && !st.quitAll) {
        double left = deadline - Now();
        if (left <= 0) break;
        TbEvent e;
        uint32_t sleep = static_cast<uint32_t>(std::min(left / kTickMs + 1, 6.0));
        if (NextEvent(e, sleep) && handler) handler(e);
    }
    st.loopQuit.pop_back();
    if (level == 0) {
        st.quitAll = false;
        st.loopDeadlineMs = 1e300;
    }
}

void QuitEventLoop() {
    auto& st = State();
    if (st.loopQuit.empty()) return;
    st.loopQuit.back() = true;
    if (st.loopQuit.size() == 1) st.quitAll = true;
}

bool QuitRequested() {
    const auto& st = State();
    return st.quitAll || gSignalQuit.load(std::memory_order_relaxed) || Now() >= st.modalDeadlineMs;
}

void SetApplicationTimeLimit(double secondsFromNow) {
    State().modalDeadlineMs = secondsFromNow > 0 ? Now() + secondsFromNow * 1000.0 : 1e300;
}

void RequestQuitFromSignal() { gSignalQuit.store(true, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------------
// Modal dialogs.

bool HandleDialogEvent(Window* dialog, TbEvent& e, short* itemOut) {
    short dummy = 0;
    short& item = itemOut ? *itemOut : dummy;
    if (!WindowAlive(dialog)) return false;
    switch (e.what) {
        case kEvUpdate: {
            Window* w = EventWindow(e);
            if (w == dialog) {
                Region area = w->UpdateRegion();
                w->GetPort().SetClip(area);
                w->GetPort().EraseRect(area.Bounds());
                DrawDialogItems(w, &area);
                w->GetPort().SetClipRect(w->GetPort().Bounds());
                w->ValidateAll();
            }
            return false;
        }
        case kEvMouseDown: {
            Window* w = nullptr;
            short part = WindowPartAt(e.where, &w);
            if (w != dialog || part != kPartContent) return false;
            TbPoint local = dialog->ToLocal(e.where);
            short n = dialog->ItemAt(local);
            DialogItem* it = dialog->Item(n);
            if (!it) return false;
            if (it->kind == ItemKind::kEditText) {
                if (dialog->focusItem != n) SelectEditItem(dialog, n);
                if (!it->enabled) return false;
                item = n;
                return true;
            }
            if (!it->enabled) return false;
            if (it->control) {
                if (TrackControlPart(it->control, local, nullptr)) {
                    if (it->control->kind == ControlKind::kCheckBox) SetControlValue32(it->control, !it->control->value);
                    item = n;
                    return true;
                }
                return false;
            }
            item = n;
            return true;
        }
        case kEvKeyDown:
        case kEvAutoKey:
            if (dialog->focusItem && !(e.modifiers & kModCommand) && EditItemKey(dialog, e)) {
                if (dialog->Item(dialog->focusItem)->enabled) {
                    item = dialog->focusItem;
                    return true;
                }
            }
            return false;
        default: return false;
    }
}

bool OperatorCanAnswer() { return State().backend && !State().backend->NoInputLeft(); }
void MarkAsAlert(Window* dialog) {
    if (WindowAlive(dialog)) State().alerts.insert(dialog);
}
bool IsAlert(const Window* dialog) { return State().alerts.count(dialog) != 0; }

short RunModalDialog(Window* dialog, const ModalFilter& filter) {
    for (;;) {
        if (!WindowAlive(dialog)) return 0;
        if (QuitRequested()) return dialog->cancelItem;
        // Headless, an alert waited for a click that never came, and the main thread with it.
        if (IsAlert(dialog) && !OperatorCanAnswer()) return dialog->defaultItem;
        TbEvent e;
        NextEvent(e, 1);
        short item = 0;
        if (filter && filter(dialog, e, &item)) return item;
        if (!WindowAlive(dialog)) return 0;
        uint8_t ch = static_cast<uint8_t>(e.message & 0xFF);
        if (!filter && e.what == kEvKeyDown) {
            if (ch == kChReturn || ch == kChEnter) return dialog->defaultItem;
            if ((ch == kChEscape || ((e.modifiers & kModCommand) && ch == '.')) && dialog->cancelItem)
                return dialog->cancelItem;
        }
        if (HandleDialogEvent(dialog, e, &item)) return item;
    }
}

short RunAlert(short id, const std::array<std::string, 4>& params, const ModalFilter& filter) {
    Window* w = NewDialogFromTemplate(id, true);
    if (!w) return -1;
    for (auto& it : w->Items()) {
        for (int k = 0; k < 4; ++k) {
            std::string key = "^" + std::to_string(k);
            for (std::size_t p = it.text.find(key); p != std::string::npos; p = it.text.find(key, p + params[k].size()))
                it.text.replace(p, key.size(), params[k]);
        }
    }
    MarkAsAlert(w);
    w->Show();
    w->Select();
    short item = RunModalDialog(w, filter);
    DisposeToolboxWindow(w);
    return item;
}

// ---------------------------------------------------------------------------------------------
// In-application drag.

void SetDragHandlers(const DragHandlers& h) {
    State().drag = h;
    State().dragInstalled = true;
}
bool DragHandlersInstalled() { return State().dragInstalled; }
TbPoint DragMouse() { return State().dragMouse; }

short RunAppDrag(const TbRect& outline) {
    auto& st = State();
    // The outline follows the pointer: a frame of the outline's size, kept at its offset from the
    // pointer when the outline holds the starting point, else hanging from the pointer.
    std::unique_ptr<Port> frame;
    TbPoint start = MouseGlobal();
    int offH = 0, offV = 0;
    if (!outline.Empty() && outline.Width() < 2000 && outline.Height() < 2000) {
        frame = std::make_unique<Port>(outline.Width(), outline.Height());
        frame->FillRect(frame->Bounds(), 0xE8E8E8);
        frame->FrameRectColour(frame->Bounds(), 0x404040);
        if (outline.Contains(start)) {
            offH = outline.left - start.h;
            offV = outline.top - start.v;
        }
    }
    auto showFrame = [&](TbPoint p) {
        if (!frame || !st.backend) return;
        int left = p.h + offH, top = p.v + offV;
        st.backend->ShowOverlay(*frame, MakeRect(left, top, left + frame->Width(), top + frame->Height()));
    };
    Window* last = nullptr;
    TbPoint lastPos{-32000, -32000};
    auto track = [&](short msg, Window* w, TbPoint p) {
        if (st.drag.tracking && WindowAlive(w)) st.drag.tracking(msg, w, p);
    };
    bool down = true;
    while (down) {
        TbPoint p = MouseGlobal();
        st.dragMouse = p;
        Window* w = nullptr;
        WindowPartAt(p, &w);
        if (w != last) {
            if (last) track(kDragLeaveWindow, last, p);
            if (w) track(kDragEnterWindow, w, p);
            last = w;
        }
        if (w && (p.h != lastPos.h || p.v != lastPos.v)) track(kDragInWindow, w, p);
        if (p.h != lastPos.h || p.v != lastPos.v) showFrame(p);
        lastPos = p;
        down = MouseButtonIsDown();
    }
    FlushEvents(1u << kEvMouseUp);
    if (frame && st.backend) st.backend->HideOverlay();
    TbPoint p = MouseGlobal();
    st.dragMouse = p;
    Window* w = nullptr;
    WindowPartAt(p, &w);
    short result = -128;
    if (w && w != last) {
        if (last) track(kDragLeaveWindow, last, p);
        track(kDragEnterWindow, w, p);
        track(kDragInWindow, w, p);
    }
    if (w && st.drag.receive) {
        st.drag.receive(w, p);
        result = 0;
    }
    if (w) track(kDragLeaveWindow, w, p);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Cursor.

void SetCursorShape(short id) {
    auto& st = State();
    std::string shape = "arrow";
    if (id != 1) {
        const CursorResource* c = FindCursor(id);
        if (!c) return;  // an unknown cursor leaves the current one
        shape = c->shape;
    }
    st.cursor = id;
    if (st.backend) st.backend->SetCursor(shape);
}
short CurrentCursorShape() { return State().cursor; }

void HideCursorUntilMoved() {
    auto& st = State();
    if (st.cursorHidden++ == 0 && !st.cursorHeld && st.backend) st.backend->SetCursorVisible(false);
    st.hiddenAt = st.mouse;
}
void ShowCursorAgain() {
    auto& st = State();
    if (st.cursorHidden == 0) return;
    if (--st.cursorHidden == 0 && !st.cursorHeld && st.backend) st.backend->SetCursorVisible(true);
}
bool CursorHidden() { return State().cursorHidden > 0 || State().cursorHeld; }

void HoldCursorHidden(bool hidden) {
    auto& st = State();
    if (st.cursorHeld == hidden) return;
    st.cursorHeld = hidden;
    if (st.cursorHidden == 0 && st.backend) st.backend->SetCursorVisible(!hidden);
}
bool CursorHeldHidden() { return State().cursorHeld; }

// ---------------------------------------------------------------------------------------------
// Menus.

namespace {
constexpr int kMenuItemHeight = 18;

int ItemHeight(const Menu& m) { return std::max(kMenuItemHeight, m.fontSize + 6); }
short MenuTextSize(const Menu& m) { return m.fontSize > 0 ? m.fontSize : 12; }
std::string MenuFace(const Menu& m) {
    std::string face = m.fontFamily > 0 ? FontFamilyFace(m.fontFamily) : std::string();
    return face.empty() ? std::string("DejaVu Sans") : face;
}
bool HasIcons(const Menu& m) {
    for (const auto& it : m.items)
        if (it.icon) return true;
    return false;
}
// Left edge of the item texts: after the mark column and, when any item has one, the icons.
int TextLeft(const Menu& m) { return HasIcons(m) ? 38 : 18; }

struct MenuGeom {
    std::vector<TbRect> titles;
};

MenuGeom MenuBarGeometry() {
    MenuGeom g;
    int x = 10;
    for (const auto& m : State().menuBar) {
        int w = static_cast<int>(MeasureText(0, 13, 0, m.title)) + 20;
        g.titles.push_back(MakeRect(x, 0, x + w, MenuBarHeight()));
        x += w;
    }
    return g;
}

TbRect PullDownRect(const Menu& m, TbPoint topLeft) {
    int w = 60;
    short family = m.fontFamily > 0 ? m.fontFamily : 0;
    for (const auto& it : m.items)
        w = std::max(w, static_cast<int>(MeasureText(family, MenuTextSize(m), 0, it.text)) + TextLeft(m) + 32);
    w = std::min(w, 1200);
    return MakeRect(topLeft.h, topLeft.v, topLeft.h + w, topLeft.v + ItemHeight(m) * static_cast<int>(m.items.size()));
}

short ItemUnder(const Menu& m, const TbRect& r, TbPoint p) {
    if (!r.Contains(p)) return 0;
    short item = static_cast<short>((p.v - r.top) / ItemHeight(m) + 1);
    if (item < 1 || item > static_cast<short>(m.items.size())) return 0;
    if (!m.enabled || !m.items[item - 1].enabled || m.items[item - 1].text == "-") return 0;
    return item;
}

}  // namespace

void ClearMenuBar() { State().menuBar.clear(); }
void InsertMenuIntoBar(const Menu& m) {
    for (auto& x : State().menuBar)
        if (x.id == m.id) { x = m; return; }
    State().menuBar.push_back(m);
}
Menu* MenuInBar(short id) {
    for (auto& x : State().menuBar)
        if (x.id == id) return &x;
    return nullptr;
}
std::vector<Menu>& MenuBarMenus() { return State().menuBar; }
Port* MenuBarPort() { return State().menuBarPort.get(); }

Menu* NewMenu(short id, const std::string& title) {
    auto& made = State().madeMenus;
    made.push_back(std::make_unique<Menu>());
    made.back()->id = id;
    made.back()->title = title;
    return made.back().get();
}

void DisposeMenu(Menu* m) {
    if (!m) return;
    auto& list = State().menuList;
    list.erase(std::remove(list.begin(), list.end(), m), list.end());
    auto& made = State().madeMenus;
    made.erase(std::remove_if(made.begin(), made.end(), [m](const std::unique_ptr<Menu>& x) { return x.get() == m; }),
               made.end());
}

bool MenuAlive(const Menu* m) {
    for (const auto& x : State().madeMenus)
        if (x.get() == m) return true;
    return false;
}

void InsertMenuInList(Menu* m) {
    if (!m) return;
    auto& list = State().menuList;
    for (auto& x : list)
        if (x == m || x->id == m->id) { x = m; return; }
    list.push_back(m);
}

void DeleteMenuFromList(short id) {
    auto& list = State().menuList;
    list.erase(std::remove_if(list.begin(), list.end(), [id](Menu* x) { return x->id == id; }), list.end());
}

Menu* ListedMenu(short id) {
    for (Menu* x : State().menuList)
        if (x->id == id) return x;
    return nullptr;
}

void DrawTheMenuBar() {
    Port* p = MenuBarPort();
    if (!p) return;
    struct Shown {
        ~Shown() {
            if (State().backend && State().menuBarPort) State().backend->ShowMenuBar(*State().menuBarPort);
        }
    } shown;
    p->FillRect(p->Bounds(), 0xF0F0F0);
    p->Line(0, p->Height() - 1, p->Width() - 1, p->Height() - 1, 0x808080);
    auto g = MenuBarGeometry();
    cairo_t* cr = p->BeginVector();
    for (std::size_t i = 0; i < g.titles.size(); ++i) {
        const auto& m = State().menuBar[i];
        if (m.enabled) cairo_set_source_rgb(cr, 0, 0, 0);
        else cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        DrawTextAt(cr, "DejaVu Sans", 13, 0, g.titles[i].left + 10, 16, m.title);
    }
    p->EndVector();
}

namespace {

// One open menu, drawn into its own surface: rows from item `first` (0-based) on; a menu taller
// than the screen shows an arrow in its top row while items lie above, and in its bottom row
// while items lie below.
void DrawPullDown(Port& p, const Menu& m, short hilited, int first = 0) {
    p.FillRect(p.Bounds(), 0xFAFAFA);
    p.FrameRectColour(p.Bounds(), 0x808080);
    const int h = ItemHeight(m);
    const std::string face = MenuFace(m);
    const double size = MenuTextSize(m);
    const int textLeft = TextLeft(m);
    const int baseline = (h + static_cast<int>(size)) / 2 - 1;
    const int count = static_cast<int>(m.items.size());
    const int rows = std::min(count - first, p.Height() / h);
    for (int row = 0; row < rows; ++row) {
        const std::size_t i = static_cast<std::size_t>(first + row);
        const int top = row * h;
        const bool upArrow = row == 0 && first > 0;
        const bool downArrow = row == rows - 1 && first + rows < count;
        if (upArrow || downArrow) {
            cairo_t* cr = p.BeginVector();
            cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
            const double cx = p.Width() / 2.0, cy = top + h / 2.0;
            const double dy = upArrow ? -4 : 4;
            cairo_move_to(cr, cx - 6, cy - dy / 2);
            cairo_line_to(cr, cx + 6, cy - dy / 2);
            cairo_line_to(cr, cx, cy + dy);
            cairo_close_path(cr);
            cairo_fill(cr);
            p.EndVector();
            continue;
        }
        const MenuItemDef& it = m.items[i];
        cairo_t* cr = p.BeginVector();
        if (it.text == "-") {
            cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
            cairo_rectangle(cr, 4, top + h / 2, p.Width() - 8, 1);
            cairo_fill(cr);
            p.EndVector();
            continue;
        }
        bool on = hilited == static_cast<short>(i + 1);
        if (on) {
            cairo_set_source_rgb(cr, 0.25, 0.45, 0.85);
            cairo_rectangle(cr, 1, top, p.Width() - 2, h);
            cairo_fill(cr);
        }
        bool enabled = m.enabled && it.enabled;
        double shade = on ? 1.0 : (enabled ? 0.0 : 0.6);
        cairo_set_source_rgb(cr, shade, shade, shade);
        if (it.mark == kCheckMark) DrawTextAt(cr, face, size, 0, 4, top + baseline, "\u2713");
        else if (it.mark) DrawTextAt(cr, face, size, 0, 5, top + baseline, std::string(1, it.mark));
        DrawTextAt(cr, face, size, 0, textLeft, top + baseline, it.text);
        if (it.submenu) DrawTextAt(cr, face, size, 0, p.Width() - 16, top + baseline, "\u25B8");
        else if (it.key) DrawTextAt(cr, face, size - 1, 0, p.Width() - 30, top + baseline, std::string("^") + it.key);
        p.EndVector();
        if (it.icon) {
            if (const PictureResource* icon = FindIcon(it.icon)) {
                cairo_t* icr = p.BeginVector();
                detail::RenderPicture(icr, *icon, MakeRect(18, top + (h - 16) / 2, 34, top + (h - 16) / 2 + 16));
                p.EndVector();
            }
        }
    }
}

// A pop-up and the submenus opened from it; the last level is the innermost.
struct OpenLevel {
    const Menu* menu = nullptr;
    TbRect rect;
    short item = 0;
    int first = 0;  // the item (0-based) in the top row; more than 0 only in a menu taller than the screen
    bool operator==(const OpenLevel&) const = default;
};

// The open levels drawn into one surface over their bounding rectangle.
void ShowLevels(std::unique_ptr<Port>& port, const std::vector<OpenLevel>& levels) {
    auto& st = State();
    TbRect all;
    for (const auto& l : levels)
        if (l.menu && !l.rect.Empty()) all = all.Empty() ? l.rect : UnionRects(all, l.rect);
    if (all.Empty()) {
        if (port && st.backend) st.backend->HideOverlay();
        port.reset();
        st.menuOverlay = nullptr;
        return;
    }
    if (!port || port->Width() != all.Width() || port->Height() != all.Height())
        port = std::make_unique<Port>(all.Width(), all.Height());
    port->FillRect(port->Bounds(), 0xE8E8E8);
    for (const auto& l : levels) {
        Port one(l.rect.Width(), l.rect.Height());
        DrawPullDown(one, *l.menu, l.item, l.first);
        TbRect dst = l.rect;
        dst.Offset(-all.left, -all.top);
        port->CopyFrom(one, one.Bounds(), dst);
    }
    st.menuOverlay = port.get();
    st.menuOverlayRect = all;
    if (st.backend) st.backend->ShowOverlay(*port, all);
}

void ShowMenu(std::unique_ptr<Port>& port, const OpenLevel& open) {
    std::vector<OpenLevel> levels;
    if (open.menu) levels.push_back(open);
    ShowLevels(port, levels);
}

// Keeps a menu rectangle on the main screen, below the menu bar where it fits.
TbRect KeepOnScreen(TbRect r) {
    TbRect screen = MainScreenBounds();
    if (r.bottom > screen.bottom) r.Offset(0, screen.bottom - r.bottom);
    if (r.top < screen.top + MenuBarHeight()) r.Offset(0, screen.top + MenuBarHeight() - r.top);
    if (r.right > screen.right) r.Offset(screen.right - r.right, 0);
    if (r.left < screen.left) r.Offset(screen.left - r.left, 0);
    return r;
}

// Rows a level shows, and whether items lie above or below them.
int RowsShown(const OpenLevel& l) { return l.rect.Height() / ItemHeight(*l.menu); }
bool ItemsAbove(const OpenLevel& l) { return l.first > 0; }
bool ItemsBelow(const OpenLevel& l) { return l.first + RowsShown(l) < static_cast<int>(l.menu->items.size()); }

// A menu whose natural rectangle is `natural`, placed on the main screen. One taller than the
// space below the menu bar fills that space and scrolls; the items that would have been on
// screen stay where they would have been, so the item meant to lie under the pointer still does.
OpenLevel PlaceLevel(const Menu& m, TbRect natural) {
    OpenLevel l;
    l.menu = &m;
    const TbRect screen = MainScreenBounds();
    const int top = screen.top + MenuBarHeight();
    const int h = ItemHeight(m);
    const int count = static_cast<int>(m.items.size());
    if (natural.Height() <= screen.bottom - top) {
        l.rect = KeepOnScreen(natural);
        return l;
    }
    TbRect r = natural;
    r.top = static_cast<short>(top);
    int rows = std::max(3, (screen.bottom - top) / h);
    if (natural.top < top) {
        // Rows hidden above the space: the rows below keep their places.
        const int hidden = (top - natural.top + h - 1) / h;
        const int from = natural.top + hidden * h;
        const int fit = (screen.bottom - from) / h;
        if (hidden + fit <= count) {
            l.first = hidden;
            r.top = static_cast<short>(from);
            rows = std::max(3, fit);
        } else {
            l.first = std::max(0, count - rows);  // the end reached: the last item at the bottom
        }
    }
    r.bottom = static_cast<short>(r.top + rows * h);
    l.rect = KeepOnScreen(r);
    return l;
}

// The item under a point of a level (1-based), 0 for none, a disabled item or a scroll arrow.
short ItemUnderLevel(const OpenLevel& l, TbPoint p) {
    const Menu& m = *l.menu;
    if (!l.rect.Contains(p)) return 0;
    const int row = (p.v - l.rect.top) / ItemHeight(m);
    if (row == 0 && ItemsAbove(l)) return 0;
    if (row == RowsShown(l) - 1 && ItemsBelow(l)) return 0;
    const int item = l.first + row + 1;
    if (item < 1 || item > static_cast<int>(m.items.size())) return 0;
    if (!m.enabled || !m.items[item - 1].enabled || m.items[item - 1].text == "-") return 0;
    return static_cast<short>(item);
}

// Scrolls a level by `by` rows within its items; true when it moved.
bool ScrollLevel(OpenLevel& l, int by) {
    const int last = std::max(0, static_cast<int>(l.menu->items.size()) - RowsShown(l));
    const int first = std::clamp(l.first + by, 0, last);
    if (first == l.first) return false;
    l.first = first;
    return true;
}

// Rows a step of the mouse wheel scrolls a menu, and how long the pointer rests on an arrow
// (or past the menu's end) for each row it scrolls.
constexpr int kWheelRows = 3;
constexpr double kArrowScrollMs = 50.0;

// The scrolling of a tall menu: wheel steps over any open level, and the pointer resting on a
// level's arrow row or past its top or bottom edge (within its column). True when a level moved.
bool ScrollLevels(std::vector<OpenLevel>& levels, TbPoint p, double& lastArrowMs) {
    bool moved = false;
    TbEvent e;
    while (TakePendingEvent(1u << kEvMouseWheel, e)) {
        OpenLevel* under = &levels.front();
        for (auto& l : levels)
            if (l.rect.Contains(p)) under = &l;
        moved |= ScrollLevel(*under, static_cast<int>(-WheelDelta(e) * kWheelRows));
    }
    for (auto& l : levels) {
        if (p.h < l.rect.left || p.h >= l.rect.right || RowsShown(l) >= static_cast<int>(l.menu->items.size())) continue;
        const int h = ItemHeight(*l.menu);
        int direction = 0;
        if (ItemsAbove(l) && p.v < l.rect.top + h) direction = -1;
        else if (ItemsBelow(l) && p.v >= l.rect.bottom - h) direction = 1;
        if (direction == 0) continue;
        if (Now() - lastArrowMs < kArrowScrollMs) return moved;
        lastArrowMs = Now();
        moved |= ScrollLevel(l, direction);
        return moved;
    }
    lastArrowMs = -1e9;  // off every arrow: the next rest scrolls at once
    return moved;
}

// Follows the pointer through the levels: the innermost level under it takes the hilite, and an
// item with a listed submenu opens it beside the item.
void LocateInLevels(std::vector<OpenLevel>& levels, TbPoint p) {
    int hit = -1;
    for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i)
        if (levels[i].rect.Contains(p)) { hit = i; break; }
    if (hit < 0) {
        levels.back().item = 0;
        return;
    }
    levels.resize(hit + 1);
    OpenLevel& l = levels.back();
    l.item = ItemUnderLevel(l, p);
    if (l.item <= 0 || levels.size() >= 8) return;
    const MenuItemDef& it = l.menu->items[l.item - 1];
    const Menu* sub = it.submenu ? ListedMenu(it.submenu) : nullptr;
    if (!sub || sub == l.menu || sub->items.empty()) return;
    const int top = l.rect.top + (l.item - 1 - l.first) * ItemHeight(*l.menu);
    levels.push_back(PlaceLevel(*sub, PullDownRect(*sub, TbPoint{static_cast<short>(top), static_cast<short>(l.rect.right - 2)})));
}

// Tracks open levels. Opened with the button held (as of the input the program took), the menu
// follows the pointer until the button goes up and answers the item under it, when the pointer
// was dragged. Opened by a click (the button went up where it went down, before the menu opened
// or while it was open), it stays open: the next press chooses the item under its release, a
// press outside every level or any key closes it with no choice.
long TrackLevels(std::vector<OpenLevel>& levels) {
    std::unique_ptr<Port> overlay;
    double lastArrowMs = -1e9;
    auto follow = [&](std::vector<OpenLevel>& shown) {
        const TbPoint p = MouseGlobal();
        ScrollLevels(levels, p, lastArrowMs);
        LocateInLevels(levels, p);
        if (levels != shown) {
            ShowLevels(overlay, levels);
            shown = levels;
        }
    };
    LocateInLevels(levels, MouseGlobal());
    ShowLevels(overlay, levels);
    std::vector<OpenLevel> shown = levels;
    auto close = [&] {
        ShowLevels(overlay, {});
        State().lastPopUpFirst = static_cast<short>(levels.front().first);
    };
    // Opened by a press: the button is down as of the input the program has taken. Its release
    // decides how the menu is used, whether it was waiting in the queue already (a busy program
    // took the press late) or comes while the menu is open (a person's click lasts longer than
    // the program takes to open the menu): a release after the pointer went away from the press
    // ends a drag and chooses the item under it; a release with the pointer kept where the press
    // was is a click, after which the menu stays open like one opened after its click had ended.
    // A menu opened while the button was held from before (no press of its own) answers the
    // item under the release.
    const bool openedByPress = State().taken.button;
    const TbPoint pressAt = State().taken.pressedAt;
    auto awayFromPress = [&](TbPoint p) { return std::abs(p.h - pressAt.h) > 3 || std::abs(p.v - pressAt.v) > 3; };
    const bool held = MouseButtonIsDown();
    bool wandered = awayFromPress(MouseGlobal());
    if (held)
        while (MouseButtonIsDown()) {
            follow(shown);
            wandered |= awayFromPress(MouseGlobal());
        }
    const bool dragEnded = held ? (!openedByPress || wandered) : (openedByPress && wandered);
    if (!dragEnded) {
        FlushEvents((1u << kEvMouseDown) | (1u << kEvMouseUp));
        TbEvent key;
        while (!MouseButtonIsDown()) {
            if (TakePendingEvent(1u << kEvKeyDown, key) || QuitRequested() ||
                (State().backend && State().backend->NoInputLeft())) {
                close();
                return 0;
            }
            follow(shown);
        }
        bool inside = false;
        for (const auto& l : levels) inside |= l.rect.Contains(MouseGlobal());
        if (!inside) {
            WaitButtonRelease();
            FlushEvents(1u << kEvMouseDown);
            close();
            return 0;
        }
        while (MouseButtonIsDown()) follow(shown);
    }
    FlushEvents((1u << kEvMouseDown) | (1u << kEvMouseUp) | (1u << kEvMouseWheel));
    LocateInLevels(levels, MouseGlobal());
    close();
    const OpenLevel& last = levels.back();
    if (last.item <= 0) {
        // The pointer left the innermost menu: a parent item with a submenu is no choice.
        return 0;
    }
    if (last.menu->items[last.item - 1].submenu && ListedMenu(last.menu->items[last.item - 1].submenu)) return 0;
    return static_cast<long>(last.menu->id) * 65536 + last.item;
}

}  // namespace

Port* MenuOverlayPort() { return State().menuOverlay; }

long TrackMenuBar(TbPoint g) {
    auto geom = MenuBarGeometry();
    short menuIndex = -1;
    OpenLevel open;
    std::unique_ptr<Port> overlay;
    auto locate = [&](TbPoint q) {
        for (std::size_t i = 0; i < geom.titles.size(); ++i)
            if (q.v < MenuBarHeight() && q.h >= geom.titles[i].left && q.h < geom.titles[i].right) menuIndex = static_cast<short>(i);
        open = OpenLevel{};
        if (menuIndex >= 0) {
            const Menu& m = State().menuBar[menuIndex];
            open.menu = &m;
            open.rect = PullDownRect(m, TbPoint{MenuBarHeight(), geom.titles[menuIndex].left});
            open.item = ItemUnder(m, open.rect, q);
        }
    };
    locate(g);
    ShowMenu(overlay, open);
    short shown = open.item;
    while (MouseButtonIsDown()) {
        locate(MouseGlobal());
        if (open.item != shown || !overlay) {
            ShowMenu(overlay, open);
            shown = open.item;
        }
    }
    FlushEvents(1u << kEvMouseUp);
    locate(MouseGlobal());
    State().menuOverlay = nullptr;
    ShowMenu(overlay, OpenLevel{});
    if (menuIndex < 0 || open.item == 0) return 0;
    return static_cast<long>(State().menuBar[menuIndex].id) * 65536 + open.item;
}

long TrackPopUpMenu(const Menu& m, TbPoint topLeft, short current) {
    if (m.items.empty()) {
        WaitButtonRelease();
        return 0;
    }
    std::vector<OpenLevel> levels{PlaceLevel(m, PullDownRect(m, topLeft))};
    levels.front().item = current;
    State().lastPopUp = m;
    State().lastPopUpRect = levels.front().rect;
    return TrackLevels(levels);
}

int TrackPopUpList(short id, const std::vector<PopUpListItem>& items, short left, short top) {
    Menu menu;
    menu.id = id;
    for (const PopUpListItem& item : items) {
        MenuItemDef def;
        def.text = item.text;
        def.enabled = item.enabled;
        def.mark = item.checked ? kCheckMark : 0;
        menu.items.push_back(def);
    }
    TbPoint at;
    at.h = left;
    at.v = top;
    const long chosen = TrackPopUpMenu(menu, at, 0);
    const long item = chosen & 0xFFFF;
    if ((chosen >> 16) != id || item < 1 || item > static_cast<long>(items.size())) return -1;
    return static_cast<int>(item - 1);
}

long TrackPopUpMenuAt(const Menu& m, TbPoint at, short underPoint) {
    if (m.items.empty()) {
        WaitButtonRelease();
        return 0;
    }
    TbPoint topLeft = at;
    if (underPoint > 0 && underPoint <= static_cast<short>(m.items.size()))
        topLeft.v = static_cast<short>(at.v - (underPoint - 1) * ItemHeight(m));
    std::vector<OpenLevel> levels{PlaceLevel(m, PullDownRect(m, topLeft))};
    State().lastPopUp = m;
    State().lastPopUpRect = levels.front().rect;
    return TrackLevels(levels);
}

const Menu& LastPopUpMenu() { return State().lastPopUp; }
TbRect LastPopUpBounds() { return State().lastPopUpRect; }
short LastPopUpFirstShown() { return State().lastPopUpFirst; }
int LastPopUpRowHeight() { return ItemHeight(State().lastPopUp); }

long MenuKeyCommand(char key) {
    char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    for (const auto& m : State().menuBar) {
        if (!m.enabled) continue;
        for (std::size_t i = 0; i < m.items.size(); ++i)
            if (m.items[i].enabled && std::toupper(static_cast<unsigned char>(m.items[i].key)) == k && k)
                return static_cast<long>(m.id) * 65536 + static_cast<long>(i + 1);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Scripted input.

void ScriptInput(const ScriptStep& s) {
    if (auto* o = Offscreen()) o->Add(s);
}

void ScriptClick(double at, TbPoint g, uint16_t mods) {
    ScriptStep s;
    s.kind = ScriptStep::kMove;
    s.atMs = at;
    s.where = g;
    s.modifiers = mods;
    ScriptInput(s);
    s.kind = ScriptStep::kDown;
    ScriptInput(s);
    s.kind = ScriptStep::kUp;
    s.atMs = at + 30;
    ScriptInput(s);
}

void ScriptKey(double at, uint8_t ch, uint16_t mods, double hold) {
    ScriptStep s;
    s.kind = ScriptStep::kKeyDown;
    s.atMs = at;
    s.ch = ch;
    s.modifiers = mods;
    s.where = State().mouse;
    ScriptInput(s);
    s.kind = ScriptStep::kKeyUp;
    s.atMs = at + hold;
    ScriptInput(s);
}

void ScriptWheel(double at, int16_t steps) {
    ScriptStep s;
    s.kind = ScriptStep::kWheel;
    s.atMs = at;
    s.where = State().mouse;
    s.wheel = steps;
    ScriptInput(s);
}

void ScriptDrag(double at, const std::vector<TbPoint>& path, double step) {
    if (path.empty()) return;
    ScriptStep s;
    s.kind = ScriptStep::kMove;
    s.atMs = at;
    s.where = path.front();
    ScriptInput(s);
    s.kind = ScriptStep::kDown;
    ScriptInput(s);
    for (std::size_t i = 1; i < path.size(); ++i) {
        s.kind = ScriptStep::kMove;
        s.atMs = at + step * static_cast<double>(i);
        s.where = path[i];
        ScriptInput(s);
    }
    s.kind = ScriptStep::kUp;
    s.atMs = at + step * static_cast<double>(path.size());
    ScriptInput(s);
}

int LoadInputScript(const std::string& text, std::string* error) {
    std::vector<ScriptStep> steps;
    std::size_t start = 0;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return -1;
    };
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> t;
        for (std::size_t i = 0; i < line.size();) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            std::size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
            if (j > i) t.push_back(line.substr(i, j - i));
            i = j;
        }
        if (t.empty()) continue;
        char* endp = nullptr;
        double at = std::strtod(t[0].c_str(), &endp);
        if (*endp || at < 0 || t.size() < 2) return fail("expected 'MS step ...'");
        const std::string& k = t[1];
        auto point = [&](TbPoint* p) {
            if (t.size() < 4) return false;
            char* e1 = nullptr;
            char* e2 = nullptr;
            long h = std::strtol(t[2].c_str(), &e1, 10), v = std::strtol(t[3].c_str(), &e2, 10);
            if (*e1 || *e2) return false;
            *p = TbPoint{static_cast<short>(v), static_cast<short>(h)};
            return true;
        };
        ScriptStep st;
        st.atMs = at;
        if (k == "move" || k == "down" || k == "up" || k == "click") {
            if (!point(&st.where)) return fail("'" + k + "' needs H V");
            if (k == "click") {
                st.kind = ScriptStep::kMove;
                steps.push_back(st);
                st.kind = ScriptStep::kDown;
                steps.push_back(st);
                st.kind = ScriptStep::kUp;
                st.atMs = at + 30;
            } else {
                st.kind = k == "move" ? ScriptStep::kMove : k == "down" ? ScriptStep::kDown : ScriptStep::kUp;
            }
            steps.push_back(st);
        } else if (k == "key") {
            if (t.size() < 3) return fail("'key' needs a character");
            static const std::pair<const char*, uint8_t> kNames[] = {
                {"return", kChReturn}, {"enter", kChEnter}, {"escape", kChEscape}, {"tab", kChTab},
                {"backspace", kChBackspace}, {"delete", kChDelete}, {"left", kChLeft}, {"right", kChRight},
                {"up", kChUp}, {"down", kChDown}, {"space", ' '}};
            uint8_t ch = 0;
            if (t[2].size() == 1) ch = static_cast<uint8_t>(t[2][0]);
            for (const auto& n : kNames)
                if (t[2] == n.first) ch = n.second;
            if (!ch) return fail("unknown key '" + t[2] + "'");
            double hold = 20;
            uint16_t mods = 0;
            for (std::size_t i = 3; i < t.size(); ++i) {
                if (t[i] == "cmd") mods |= kModCommand;
                else if (t[i] == "shift") mods |= kModShift;
                else if (t[i] == "option") mods |= kModOption;
                else if (t[i] == "control") mods |= kModControl;
                else if (t[i].rfind("hold=", 0) == 0) hold = std::strtod(t[i].c_str() + 5, nullptr);
                else return fail("unknown key option '" + t[i] + "'");
            }
            st.kind = ScriptStep::kKeyDown;
            st.ch = ch;
            st.modifiers = mods;
            steps.push_back(st);
            st.kind = ScriptStep::kKeyUp;
            st.atMs = at + std::max(1.0, hold);
            steps.push_back(st);
        } else if (k == "mods") {
            uint16_t mods = 0;
            for (std::size_t i = 2; i < t.size(); ++i) {
                if (t[i] == "cmd") mods |= kModCommand;
                else if (t[i] == "shift") mods |= kModShift;
                else if (t[i] == "option") mods |= kModOption;
                else if (t[i] == "control") mods |= kModControl;
                else return fail("unknown modifier '" + t[i] + "'");
            }
            st.kind = ScriptStep::kKeyDown;  // no character: the modifier keys alone
            st.modifiers = mods;
            steps.push_back(st);
        } else if (k == "tick") {
            st.kind = ScriptStep::kTick;
            steps.push_back(st);
        } else if (k == "wheel") {
            char* end = nullptr;
            const long n = t.size() == 3 ? std::strtol(t[2].c_str(), &end, 10) : 0;
            if (t.size() != 3 || *end || n < -32768 || n > 32767) return fail("'wheel' needs a number of steps");
            st.kind = ScriptStep::kWheel;
            st.wheel = static_cast<int16_t>(n);
            steps.push_back(st);
        } else if (k == "suspend" || k == "resume") {
            st.kind = k == "suspend" ? ScriptStep::kSuspend : ScriptStep::kResume;
            steps.push_back(st);
        } else {
            return fail("unknown step '" + k + "'");
        }
    }
    for (const auto& st : steps) ScriptInput(st);
    return static_cast<int>(steps.size());
}

double ScriptNowMs() { return Now(); }
bool ScriptDone() {
    auto* o = Offscreen();
    return !o || o->Done();
}
void AdvanceScriptClock(double ms) {
    if (auto* o = Offscreen()) o->Advance(ms);
}

}  // namespace orv::platform
