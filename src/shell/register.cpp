#include "shell/register.h"

#include "core/prefs_hooks.h"
#include "platform/toolbox/toolbox.h"
#include "shell/appleevents.h"
#include "shell/eventloop.h"
#include "shell/menus.h"
#include "shell/message_window.h"
#include "shell/prefsdialog.h"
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
    SeamFiller fill(Subsystem::Shell);
    // Writing and reading preference files shows in the message window.
    fill(PrefsShell().waitMessage, [](short code, const char* text) { WaitMessage(code, text); });
    if (platform::ToolboxBackendName() != "sdl") return;
    fill(PrefsShell().standardErrorAlert, [](const char* text) { VaAlert(0, "%s", text); });
    fill(PrefsShell().alert, [](const char* text) { VaAlert(0, "%s", text); });
}

// The grid lists are the shell's own; their scroll bars reach them through the list scroll hooks.
// A four-character save option from its text ("no  "); missing characters are blanks.
unsigned long SaveOptionCode(const char* text) {
    unsigned long code = 0;
    bool ended = text == nullptr;
    for (int i = 0; i < 4; ++i) {
        if (!ended && text[i] == 0) ended = true;
        code = (code << 8) | static_cast<unsigned char>(ended ? ' ' : text[i]);
    }
    return code;
}

void FillShellSeams() {
    SeamFiller fill(Subsystem::Shell);
    // The event loop's quit (Command-Q, the desktop's quit) goes through the show's quit question,
    // as a quit request of the command channel does: a refused answer keeps the program running.
    fill(EventLoopWork().ShutDownApplication, [](const char* option) -> short {
        return ShutDownApplication(SaveOptionCode(option));
    });
    fill(ListScroll().ULMControlScroll, &ULMControlScroll);
    fill(ListScroll().ULMUCControlScroll, &ULMUCControlScroll);
    fill(ListScroll().ULMUCHorizControlScroll, &ULMUCHorizControlScroll);
    fill(ListScroll().ULMSimple_UCControlScroll, &ULMSimple_UCControlScroll);
    // Other programs' commands arrive through the local command channel.
    fill(ShellToolkit().AddAppleEvents, &AddAppleEvents);
    // The menu bar: its commands, the Edit menu's enabling and the Window menu.
    fill(ShellToolkit().SetUpMenus, &SetUpMenus);
    // The splash during start-up, the message window afterwards.
    fill(ShellToolkit().WaitMessage, [](short code, const char* text) { WaitMessage(code, text); });
    // The settings of the preferences dialog, read before any device starts, and the start-up delay.
    fill(ShellToolkit().AppStartupLoadAppPreferencesForPreferenceDialog, &AppStartupLoadAppPreferencesForPreferenceDialog);
    fill(ShellToolkit().AppStartupSaveAppPreferencesForPreferenceDialog, &AppStartupSaveAppPreferencesForPreferenceDialog);
    fill(ShellToolkit().SetStartupDelay, [](short op, short v) -> short { return static_cast<short>(SetStartupDelay(op, v)); });
    fill(ShellToolkit().TakeStartupDelayEvent, &TakeStartupDelayEvent);
    fill(ApplicationMenus().mainApplicationMenuHandle, &DoHandleMainApplicationMenu);
    fill(ApplicationMenus().mainApplicationMenuUpdate, &DoMainApplicationAdjustMenus);
    fill(WindowMenu().WindowMenuItem, &MenuBarWindowMenuItem);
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
