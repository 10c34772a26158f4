#include "app/wiring.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "control/dmx_input_device.h"
#include "core/folders.h"
#include "core/prefs_hooks.h"
#include "devices/framework/framework_startup.h"
#include "devices/framework/net/transports.h"
#include "devices/framework/settings.h"
#include "engine/register.h"
#include "layers/draw_contents.h"
#include "library/library_seams.h"
#include "outputs/stages.h"
#include "platform/toolbox/toolbox.h"
#include "remote/remote.h"
#include "sequencer/keypatch_keys.h"
#include "sequencer/seams.h"
#include "sequencer/sequencer.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "shell/window/Alerts.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

bool gToolkitStarted = false;

// Every subsystem that is built fills in the seams through which the lower ones reach it.
// Real windows when there is a display, offscreen windows otherwise (ORVANETZ_TOOLBOX chooses).
void StartWindowToolkit() {
    const char* display = std::getenv("DISPLAY");
    const std::string backend = (display && *display) ? "sdl" : "offscreen";
    if (!InitWindowToolkit(backend, ResourcesFolder())) return;
    gToolkitStarted = true;
    InstallShellToolkitServices();
    // Window positions and split offsets live in the settings records of the main settings file.
    WindowSettingsRecordServices records{};
    records.Load = [](long type, short id, uint8_t* out, long capacity) -> long {
        SettingsBlock block = LoadSettingsResource(type, id);
        if (!block) return -1;
        long size = static_cast<long>(block->size());
        if (out && capacity > 0) std::copy_n(block->begin(), std::min(size, capacity), out);
        return size;
    };
    records.Update = [](const uint8_t* bytes, long size, long type, short id) -> short {
        if (!bytes || size < 0) return -1;
        return UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(bytes, bytes + size), type, id);
    };
    gWindowSettingsRecords.Install(records);
    // Preference-store failures become alerts only where somebody can answer them: headless
    // runs keep them in the log and on standard output.
    if (backend == "sdl") {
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

void RegisterSubsystems() {
    RegisterDeviceFrameworkWithShell();
    InstallPortTransports();
    RegisterRenderEngine();
    RegisterOutputsWithEngine();
    RegisterLayerDrawing();
    RegisterSequencer();
    RegisterLibraryAndPresets();
    RegisterRemote();
    RegisterControlInputs();
    // The preset keys number their keys as the cue lists' key patches do.
    LibraryKeyPatchServices keys{};
    keys.LookupPatchNumberFromScanCode = LookupPatchNumberFromScanCode;
    gLibraryKeyPatchServices.Install(keys);
    // The save-before-closing question for the show.
    SequencerDialogSeam dialogs{};
    dialogs.ShutDownDialogue = &ShutDownDialogueItem;
    SetSequencerDialogSeam(dialogs);
}

}  // namespace

bool WireProgram(const WiringOptions& options) {
    if (options.startWindowToolkit) StartWindowToolkit();
    RegisterSubsystems();
    return gToolkitStarted;
}

void UnwireProgram() {
    if (gToolkitStarted) ShutdownWindowToolkit();
    gToolkitStarted = false;
}

}  // namespace orv
