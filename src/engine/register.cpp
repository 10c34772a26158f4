#include "engine/register.h"

#include "engine/media_server_device.h"
#include "engine/seams.h"
#include "platform/toolbox/toolbox.h"
#include "shell/startup.h"

namespace orv {

namespace {

int32_t AddLoopTimer(double first, double interval, void (*action)()) {
    return platform::AddTimer(first, interval, [action] { action(); });
}

void RemoveLoopTimer(int32_t id) { platform::RemoveTimer(id); }

void ShowStartupStep(int16_t kind, const char* text) { ShellToolkit().WaitMessage(kind, text); }

void FillShellSeams() { RegisterPanelKind(kPanelOrvControl, &MakeOrvControlWindow, Subsystem::Engine); }

}  // namespace

void RegisterEngine() {
    FillShellSeams();
    // With the window toolkit running, the movie timers live on its event loop and the start-up
    // steps show in its message window.
    if (platform::ToolboxStarted()) {
        EngineMainThreadSeam loop{};
        loop.AddTimer = AddLoopTimer;
        loop.RemoveTimer = RemoveLoopTimer;
        loop.WaitMessage = ShowStartupStep;
        RegisterEngineMainThread(loop);
    }
}

}  // namespace orv
