#include "shell/register.h"

#include "core/prefs_hooks.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "shell/window/Alerts.h"

namespace orv {

namespace {

// Preference-store failures become alerts only where somebody can answer them: headless runs
// keep them in the log and on standard output.
void FillCoreSeams() {
    if (platform::ToolboxBackendName() != "sdl") return;
    SeamFiller fill(Subsystem::Shell);
    fill(PrefsShell().standardErrorAlert, [](const char* text) { VaAlert(0, "%s", text); });
    fill(PrefsShell().alert, [](const char* text) { VaAlert(0, "%s", text); });
}

}  // namespace

void RegisterShell() {
    if (!platform::ToolboxStarted()) return;
    FillCoreSeams();
    // A termination signal only sets a flag; the loop notices it on the main thread.
    platform::AddTimer(0.1, 0.1, [] {
        if (ApplicationQuitRequested()) CarbonEventTellAppToQuit();
    });
}

}  // namespace orv
