// The application event loop: handlers that turn toolbox events into the program's calls (menu
// commands, keys, window clicks, drags, updates, resizes) and the 12.5 Hz interface timer that
// drives all idle work of the user interface. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/registry.h"
#include "core/seam.h"
#include "shell/window/WindowTypes.h"

namespace orv {

extern short inBackground;
extern int running;
extern short TheMouse;

// The application's menus above the shell: a chosen item (menu id and item) and the update of
// the menus before they show. Until filled a menu choice does nothing.
struct ApplicationMenusSeam : SeamTable {
    ApplicationMenusSeam() : SeamTable("ApplicationMenus", Subsystem::Shell) {}
    SeamFn<uint8_t(long menuAndItem)> mainApplicationMenuHandle{this, "mainApplicationMenuHandle"};
    SeamFn<uint8_t(const platform::Menu* menu)> mainApplicationMenuUpdate{this, "mainApplicationMenuUpdate"};
};
ApplicationMenusSeam& ApplicationMenus();

// Runs the loop until it is quit; with runForSeconds > 0 it also ends after that time.
void EventLoop(double runForSeconds = 0);
void RunApplicationEventLoop(double runForSeconds);
int InstallCarbonEventWindowHandler(WindowPtr window, long ignored);
void ApplUpdate(short flags);
void GetEvent(EventRecord* e);
void DoUpdate(EventRecord* e);
void DoMouseMoved(EventRecord* e);
short DoMouseDown(EventRecord* e, WindowPtr window, short part);
void GrowTheWindow(WindowPtr window, Point where);
void ZoomTheWindow(WindowPtr window, Point where, short part);
short GetIsForeGroudApp();
void DoResume();
void DoSuspend();
void CarbonEventTellAppToQuit();
void IsRunning(int state);
void SetRunning(int state);
void DoSystemTask();
void DoOSXMouseMoved();
// Dispatches one toolbox event as the application and window handlers do; true when handled.
bool DispatchApplicationEvent(EventRecord* e);

// Work of the libraries on the idle pass, after the loop's own: rows of a registry that each
// library adds from its register.cpp, run in key order (a library keys its rows from its own
// place, Subsystem × 100 + n). A row looks after its own state and returns at once while it has
// nothing to do (its window closed, its device not started).
using IdlePassHook = void (*)(short flags);
struct IdlePassRow {
    IdlePassHook run = nullptr;
};
Registry<IdlePassRow>& IdlePassRows();
// The key of row n of a library.
constexpr long IdlePassKey(Subsystem library, long n) { return static_cast<long>(library) * 100 + n; }
// Adds row n of a library (from its register.cpp); registering again keeps the row there.
void AddIdlePassRow(Subsystem library, long n, IdlePassHook run);
uint64_t IdlePassCount();

// Answers 1: the loop may end (no show to ask about).
short QuitWithoutSaving(const char* saveOption);

// What the idle pass and the event handlers call in higher subsystems (the cue lists, movies and
// shut-down). Each higher subsystem fills in its part from its register.cpp.
struct EventLoopWorkSeam : SeamTable {
    EventLoopWorkSeam() : SeamTable("EventLoopWork", Subsystem::Shell) {}
    SeamFn<void()> WriteOutTicks{this, "WriteOutTicks"};            // device idle work, timeline idle, play bar
    SeamFn<void(short)> CueWindowThread{this, "CueWindowThread"};   // the cue window's periodic work
    SeamFn<void()> UpdateAnyMovies{this, "UpdateAnyMovies"};        // movie servicing
    SeamFn<uint8_t(EventRecord*)> IsQuickTimeEvent{this, "IsQuickTimeEvent"};  // a click the movie controllers consume
    // Non-zero: quit the loop.
    SeamFn<short(const char* saveOption)> ShutDownApplication{this, "ShutDownApplication", &QuitWithoutSaving};
    // A click on no window (the desktop): a full-screen output there takes it for its HUD. Non-zero: taken.
    SeamFn<short(EventRecord*)> ClickOnDesktop{this, "ClickOnDesktop"};
};
EventLoopWorkSeam& EventLoopWork();

// Starts the window toolkit: toolbox (backend from the setting, resources from the resources
// folder), pane tables, filters, scroll actions and drawing colours. Answers false when the
// toolbox could not start.
bool InitWindowToolkit(const std::string& backend, const std::string& resourcesFolder);
void ShutdownWindowToolkit();

}  // namespace orv
