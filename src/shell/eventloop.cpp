// The application event loop, its handlers and the interface timer.
#include "shell/eventloop.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/colour.h"
#include "core/reentry.h"
#include "shell/fonts.h"
#include "core/logs.h"
#include "platform/toolbox/modal_work.h"
#include "platform/toolbox/window_places.h"
#include "shell/keyboard.h"
#include "shell/startup.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/PopupHelp.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

short inBackground = 0;
int running = 0;
short TheMouse = 1;

namespace {

EventLoopWorkSeam gEventLoopWork;
ApplicationMenusSeam gApplicationMenus;

int theTimer = 0;
Registry<IdlePassRow> gIdlePassRows("idle pass", Subsystem::Shell);
uint64_t gIdlePasses = 0;
int gNextHandler = 1;

bool IsToolkitWindow(platform::Window* w) { return WDGetWindowDef(w) != nullptr; }

}  // namespace

EventLoopWorkSeam& EventLoopWork() { return gEventLoopWork; }
short QuitWithoutSaving(const char*) { return 1; }

ApplicationMenusSeam& ApplicationMenus() { return gApplicationMenus; }

int InstallCarbonEventWindowHandler(WindowPtr window, long) { return window ? gNextHandler++ : 0; }

Registry<IdlePassRow>& IdlePassRows() { return gIdlePassRows; }
void AddIdlePassRow(Subsystem library, long n, IdlePassHook run) {
    const long key = IdlePassKey(library, n);
    if (run != nullptr && gIdlePassRows.Find(key) == nullptr) gIdlePassRows.Add(key, IdlePassRow{run}, library);
}
uint64_t IdlePassCount() { return gIdlePasses; }

void ApplUpdate(short flags) {
    platform::PortSaver keep;
    ++gIdlePasses;
    // The pass runs again inside a modal wait one of its steps opened (an alert with a display):
    // the steps still on the stack are passed over, every other one goes on. The device work of
    // WriteOutTicks keeps its own guards, one a device.
    static bool cueWindowBusy = false, moviesBusy = false;
    static std::map<long, bool> rowBusy;
    if (flags & 1) {
        EventLoopWork().WriteOutTicks();
        if (NoReentry cue(cueWindowBusy); cue.Entered()) EventLoopWork().CueWindowThread(0);
    }
    if (NoReentry movies(moviesBusy); movies.Entered()) EventLoopWork().UpdateAnyMovies();
    for (const auto& row : gIdlePassRows.Rows()) {
        if (!row.row.run) continue;
        if (NoReentry guard(rowBusy[row.key]); guard.Entered()) row.row.run(flags);
    }
}

void DoSystemTask() {}
void DoOSXMouseMoved() {}

void GetEvent(EventRecord* e) {
    if (!e) return;
    platform::NextEvent(*e, inBackground ? 10u : 0x7FFFFFFFu);
}

short GetIsForeGroudApp() { return inBackground == 0 ? 1 : 0; }
void DoResume() { inBackground = 0; }
void DoSuspend() { inBackground = 1; }
void CarbonEventTellAppToQuit() { platform::QuitEventLoop(); }
void IsRunning(int state) { running = state; }
void SetRunning(int state) { running = state; }

void DoUpdate(EventRecord* e) {
    platform::Window* w = e ? platform::EventWindow(*e) : nullptr;
    if (!w) return;  // the window was closed meanwhile
    platform::PortSaver keep;
    platform::Port& port = w->GetPort();
    platform::SetCurrentPort(&port);
    // The window manager paints an invalidated area in the window's background first.
    platform::Region area = w->UpdateRegion();
    port.SetClip(area);
    port.FillRect(area.Bounds(), 0xFFFFFF);
    port.SetClipRect(port.Bounds());
    if (IsToolkitWindow(w)) {
        WDDrawContents(w);
    } else {
        platform::DrawDialogItems(w);
    }
    if (platform::WindowAlive(w)) {
        w->ValidateAll();
        w->Present();
    }
}

void DoMouseMoved(EventRecord* e) {
    if (!e) return;
    PopupHelpMouseMoved(e->where);
    platform::Window* w = nullptr;
    short part = platform::WindowPartAt(e->where, &w);
    bool fore = inBackground == 0;
    if (fore) WDTrackButtonHilite(w, e);
    short id = 1;
    if (fore && w && part == platform::kPartContent) {
        id = WDMouseMoved(w, e);
        if (id == 0) id = 1;
    }
    if (id != TheMouse) {
        TheMouse = id;
        ChangeCursor(id);
    }
}

void GrowTheWindow(WindowPtr window, Point where) {
    if (!platform::WindowAlive(window)) return;
    short mm[4];
    WDGetWindowMinMaxSize(window, mm);
    long r = platform::TrackWindowGrow(window, where, Rect{mm[0], mm[1], mm[2], mm[3]});
    short width = static_cast<short>(r & 0xFFFF), height = static_cast<short>((r >> 16) & 0xFFFF);
    if (width > 0 && height > 0) WDSizeWindowPtr(window, width, height);
}

void ZoomTheWindow(WindowPtr window, Point where, short part) {
    if (!platform::WindowAlive(window)) return;
    if (!platform::TrackWindowBox(window, where, part)) return;
    platform::PortSaver keep;
    Rect old = window->LocalBounds();
    platform::ZoomWindowTo(window, part == platform::kPartZoomOut);
    platform::Port& port = window->GetPort();
    platform::SetCurrentPort(&port);
    Rect now = window->LocalBounds();
    port.SetClipRect(now);
    window->Invalidate(now);
    short dh = 0, dv = 0;
    SizeDiffRect(old, now, &dh, &dv);
    WDGrowContents(window, dh, dv);
    port.SetClipRect(port.Bounds());
}

short DoMouseDown(EventRecord* e, WindowPtr window, short part) {
    if (!e) return 0;
    switch (part) {
        case platform::kPartMenuBar: {
            ApplicationMenus().mainApplicationMenuUpdate(nullptr);
            long choice = platform::TrackMenuBar(e->where);
            if (choice) ApplicationMenus().mainApplicationMenuHandle(choice);
            return 0;
        }
        case platform::kPartContent:
            if (!platform::WindowAlive(window)) return 0;
            window->Select();
            WDMouseClick(window, e);
            return 1;
        case platform::kPartDrag:
            if (!platform::WindowAlive(window)) return 0;
            platform::TrackWindowDrag(window, e->where, platform::MainScreenBounds());
            WDAlignWindow(window);
            return 0;
        case platform::kPartGrow: GrowTheWindow(window, e->where); return 0;
        case platform::kPartClose:
            if (platform::WindowAlive(window) && platform::TrackWindowBox(window, e->where, part)) WDCloseWindow(window);
            return 0;
        case platform::kPartZoomIn:
        case platform::kPartZoomOut:
            if (!platform::WindowAlive(window)) return 0;
            window->Select();
            ZoomTheWindow(window, e->where, part);
            WDAlignWindow(window);
            return 0;
        case platform::kPartDesktop: return EventLoopWork().ClickOnDesktop(e) != 0 ? 1 : 0;
        default: return 0;
    }
}

namespace {

// The list under the pointer scrolls a step of the wheel at a time: of the window's scroll bars
// that take the wheel, the one beside the pointer (its rows span the pointer's height), else the
// window's only one.
bool DoMouseWheel(EventRecord* e) {
    platform::Window* w = nullptr;
    if (platform::WindowPartAt(e->where, &w) != platform::kPartContent || w == nullptr) return false;
    const platform::TbPoint local = w->ToLocal(e->where);
    platform::Control* beside = nullptr;
    platform::Control* only = nullptr;
    int takers = 0;
    for (auto& c : w->Controls()) {
        if (!c || !c->visible || c->kind != platform::ControlKind::kScrollBar || !c->wheel) continue;
        if (c->maximum <= c->minimum) continue;
        ++takers;
        only = c.get();
        if (local.v >= c->bounds.top && local.v < c->bounds.bottom && local.h < c->bounds.right &&
            (beside == nullptr || c->bounds.left < beside->bounds.left))
            beside = c.get();
    }
    platform::Control* c = beside != nullptr ? beside : takers == 1 ? only : nullptr;
    if (c == nullptr) return false;
    const long steps = platform::WheelDelta(*e);
    const short part = steps > 0 ? platform::kPartUpArrow : platform::kPartDownArrow;
    const long count = std::min<long>(steps < 0 ? -steps : steps, 100);
    auto wheel = c->wheel;  // the action may close the window and its controls
    for (long i = 0; i < count && platform::WindowAlive(w); ++i) wheel(c, part);
    return true;
}

}  // namespace

bool DispatchApplicationEvent(EventRecord* e) {
    if (!e) return false;
    switch (e->what) {
        case platform::kEvQuit:
            if (EventLoopWork().ShutDownApplication("no  ")) CarbonEventTellAppToQuit();
            return true;
        // Application activated and deactivated reached the application handler while the
        // event was taken (whatever loop took it); the platform's own handling goes on.
        case platform::kEvResume:
        case platform::kEvSuspend: return false;
        case keyDown:
        case keyUp:
        case autoKey:
            if (e->what == keyDown && (e->modifiers & cmdKey)) {
                char key = static_cast<char>(e->message & 0xFF);
                long cmd = platform::MenuKeyCommand(key);
                if (cmd && ApplicationMenus().mainApplicationMenuHandle.filled())
                    return ApplicationMenus().mainApplicationMenuHandle(cmd) != 0;
                // Command-Q of the application menu, when no menu of the program claims the key.
                if (!cmd && (key == 'q' || key == 'Q')) {
                    if (EventLoopWork().ShutDownApplication("no  ")) CarbonEventTellAppToQuit();
                    return true;
                }
            }
            if (KeyChecking(2)) DoKeyPress(e);
            return false;
        case updateEvt: DoUpdate(e); return true;
        case mouseDown: {
            platform::Window* w = nullptr;
            short part = platform::MouseDownPart(*e, &w);
            if (inBackground) {
                BringThisApplicationToTheFront();
                DoResume();
            }
            if (EventLoopWork().IsQuickTimeEvent(e)) return true;
            return DoMouseDown(e, w, part) != 0;
        }
        case platform::kEvMouseMoved: DoMouseMoved(e); return true;
        case platform::kEvMouseWheel: return DoMouseWheel(e);
        case platform::kEvCloseRequest:
            // The window manager's close button closes the window as its close box does.
            if (platform::Window* w = platform::EventWindow(*e)) WDCloseWindow(w);
            return true;
        default: return false;
    }
}

void EventLoop(double runForSeconds) {
    inBackground = 0;
    SetRunning(1);
    // The application handler for activation: it runs in every event wait, modal ones included.
    platform::SetApplicationActivationHandler([](bool active) {
        if (active) DoResume();
        else DoSuspend();
    });
    if (theTimer) platform::RemoveTimer(theTimer);
    // The timer nests: inside an alert that the idle work itself raised, the rest of the idle
    // work (cue lists, movies, the devices, the web and OSC panels) goes on.
    theTimer = platform::AddNestingTimer(0.06, 0.08, [] {
        ApplUpdate(3);
        DoOSXMouseMoved();
        // The first idle pass has hosted the panels that are rows of the devices window: the
        // windows shown during start-up take their places now (held since RunTheApplication).
        platform::HoldWindowPlaces(false);
    });
    platform::RunEventLoop([](const platform::TbEvent& ev) {
        EventRecord e = ev;
        DispatchApplicationEvent(&e);
    }, runForSeconds);
    platform::RemoveTimer(theTimer);
    theTimer = 0;
}

void RunApplicationEventLoop(double runForSeconds) { EventLoop(runForSeconds); }

// ---------------------------------------------------------------------------------------------

namespace {

RGBColor ToRGB(uint32_t rgb) {
    return RGBColor{static_cast<uint16_t>(((rgb >> 16) & 0xFF) * 257), static_cast<uint16_t>(((rgb >> 8) & 0xFF) * 257),
                    static_cast<uint16_t>((rgb & 0xFF) * 257)};
}
uint32_t FromRGB(const RGBColor* c) {
    return (static_cast<uint32_t>(c->red >> 8) << 16) | (static_cast<uint32_t>(c->green >> 8) << 8) | (c->blue >> 8);
}
void GetFore(RGBColor* c) {
    if (c && platform::CurrentPort()) *c = ToRGB(platform::CurrentPort()->ForeColour());
}
void SetFore(const RGBColor* c) {
    if (c && platform::CurrentPort()) platform::CurrentPort()->SetForeColour(FromRGB(c));
}
void GetBack(RGBColor* c) {
    if (c && platform::CurrentPort()) *c = ToRGB(platform::CurrentPort()->BackColour());
}
void SetBack(const RGBColor* c) {
    if (c && platform::CurrentPort()) platform::CurrentPort()->SetBackColour(FromRGB(c));
}
void SetPattern(short index) {
    platform::Port* p = platform::CurrentPort();
    if (!p) return;
    switch (index) {
        case 2: p->SetPenPattern(platform::PenPattern::kDarkGray); break;
        case 3: p->SetPenPattern(platform::PenPattern::kGray); break;
        case 4: p->SetPenPattern(platform::PenPattern::kLightGray); break;
        case 5: p->SetPenPattern(platform::PenPattern::kWhite); break;
        default: p->SetPenPattern(platform::PenPattern::kBlack); break;
    }
}

}  // namespace

bool InitWindowToolkit(const std::string& backend, const std::string& resourcesFolder) {
    platform::ToolboxSettings s = platform::ToolboxSettingsFromEnvironment(backend);
    platform::SetToolboxLogSink([](const std::string& line) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "%s", line.c_str());
    });
    // The program's font file, before anything is measured or drawn.
    if (!resourcesFolder.empty()) platform::SetFontConfigurationFile(resourcesFolder + "/fonts/orvanetz-fonts.conf");
    if (!platform::InitToolbox(s)) return false;
    if (!resourcesFolder.empty()) {
        int n = platform::LoadUiResources(resourcesFolder + "/ui");
        printToLog(kLogWrite, kLogStartup, 0, 0, "TOOLKIT - %s windows, %d interface resources",
                   platform::ToolboxBackendName().c_str(), n);
    }
    RegisterDrawingPortColours(DRAWING_PORT_COLOURS{GetFore, SetFore, GetBack, SetBack, SetPattern});
    CreatePaneMethods();
    SetUpModalDialogUPP();
    SetUpScrollUPPS();
    return true;
}

void ShutdownWindowToolkit() {
    WDForgetAllWindows();
    platform::ShutdownToolbox();
}


}  // namespace orv
