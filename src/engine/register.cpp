#include "engine/register.h"

#include "engine/media_server_device.h"
#include "shell/startup.h"

namespace orv {

namespace {

void FillShellSeams() { RegisterPanelKind(kPanelOrvControl, &MakeOrvControlWindow, Subsystem::Engine); }

}  // namespace

void RegisterEngine() {
    FillShellSeams();
    // With the window toolkit running, the movie timers live on its event loop and the start-up
    // steps show in its message window: the engine calls the toolkit directly for both
    // (engine/event_timers.cpp), nothing to fill.
}

}  // namespace orv
