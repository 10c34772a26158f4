#include "shell/register.h"

#include "shell/fonts.h"
#include "core/prefs_hooks.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

void RegisterShell() {
    if (!platform::ToolboxStarted()) return;
    ShellToolkitServices s{};
    s.ChangeCursor = [](short id) { ChangeCursor(id); };
    s.SetUpModalDialogUPP = [] { SetUpModalDialogUPP(); };
    s.SetUpScrollUPPS = [] { SetUpScrollUPPS(); };
    s.BringThisApplicationToTheFront = [] { BringThisApplicationToTheFront(); };
    s.CreatePaneMethods = [] { CreatePaneMethods(); };
    s.WDSendShutDownMessages = [] { WDSendShutDownMessages(); };
    s.EventLoop = [](double seconds) { EventLoop(seconds); };
    s.QuitEventLoop = [] { CarbonEventTellAppToQuit(); };
    gShellToolkitServices.Install(s);
    // Preference-store failures become alerts only where somebody can answer them: headless
    // runs keep them in the log and on standard output.
    if (platform::ToolboxBackendName() == "sdl") {
        PrefsShellHooks hooks{};
        hooks.standardErrorAlert = [](const char* text) { VaAlert(0, "%s", text); };
        hooks.alert = [](const char* text) { VaAlert(0, "%s", text); };
        SetPrefsShellHooks(hooks);
    }
    // A termination signal only sets a flag; the loop notices it on the main thread.
    platform::AddTimer(0.1, 0.1, [] {
        if (ApplicationQuitRequested()) CarbonEventTellAppToQuit();
    });
}

}  // namespace orv
