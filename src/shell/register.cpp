#include "shell/register.h"

#include "core/prefs_hooks.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "shell/window/Alerts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/ButtonSpacePanes.h"
#include "shell/window/Faders.h"
#include "shell/window/GridList.h"
#include "shell/window/GridListSimple.h"
#include "shell/window/PopUpPanes.h"
#include "shell/window/ProgressBarPanes.h"
#include "shell/window/SelectorPanes.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/TextPicturePanes.h"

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

// The grid lists are the shell's own; their scroll bars reach them through the list scroll hooks.
void FillShellSeams() {
    SeamFiller fill(Subsystem::Shell);
    fill(ListScroll().ULMControlScroll, &ULMControlScroll);
    fill(ListScroll().ULMUCControlScroll, &ULMUCControlScroll);
    fill(ListScroll().ULMUCHorizControlScroll, &ULMUCHorizControlScroll);
    fill(ListScroll().ULMSimple_UCControlScroll, &ULMSimple_UCControlScroll);
}

}  // namespace

void RegisterShell() {
    if (!platform::ToolboxStarted()) return;
    FillCoreSeams();
    FillShellSeams();
    RegisterPaneTypeInitialiser(2, ULMInitMethods);
    RegisterPaneTypeInitialiser(13, UPBInitMethods);
    RegisterPaneTypeInitialiser(1, UBInitMethods);
    RegisterPaneTypeInitialiser(18, ULMSimpleInitMethods);
    RegisterPaneTypeInitialiser(10, UPUInitMethods);
    RegisterPaneTypeInitialiser(16, USelInitMethods);
    RegisterPaneTypeInitialiser(9, USInitMethods);
    RegisterPaneTypeInitialiser(6, UTInitMethods);
    RegisterPaneTypeInitialiser(8, UPInitMethods);
    RegisterPaneTypeInitialiser(12, UFInitMethods);
    // A termination signal only sets a flag; the loop notices it on the main thread.
    platform::AddTimer(0.1, 0.1, [] {
        if (ApplicationQuitRequested()) CarbonEventTellAppToQuit();
    });
}

}  // namespace orv
