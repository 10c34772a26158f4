// orvanetz: the media server and show controller.
#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "core/folders.h"
#include "core/prefs_hooks.h"
#include "devices/framework/settings.h"
#include "shell/window/Alerts.h"
#include "shell/window/WindowContents.h"
#include "devices/framework/framework_startup.h"
#include "control/dmx_input_device.h"
#include "devices/framework/net/transports.h"
#include "engine/register.h"
#include "layers/draw_contents.h"
#include "outputs/stages.h"
#include "library/library_seams.h"
#include "platform/toolbox/toolbox.h"
#include "remote/remote.h"
#include "sequencer/keypatch_keys.h"
#include "sequencer/seams.h"
#include "sequencer/sequencer.h"
#include "shell/eventloop.h"
#include "shell/startup.h"

#ifndef ORV_VERSION
#define ORV_VERSION "0.0.0"
#endif

namespace {

// A termination request ends the event loop so that the normal shut-down saves everything.
void OnTerminate(int) {
    orv::RequestApplicationQuit();
    // Also ends a modal wait (an alert during start-up) that would otherwise hold the quit.
    orv::platform::RequestQuitFromSignal();
}

// Every subsystem that is built fills in the seams through which the lower ones reach it.
// Real windows when there is a display, offscreen windows otherwise (ORVANETZ_TOOLBOX chooses).
bool gToolkitStarted = false;

void StartWindowToolkit() {
    const char* display = std::getenv("DISPLAY");
    const std::string backend = (display && *display) ? "sdl" : "offscreen";
    if (!orv::InitWindowToolkit(backend, orv::ResourcesFolder())) return;
    gToolkitStarted = true;
    orv::InstallShellToolkitServices();
    // Window positions and split offsets live in the settings records of the main settings file.
    orv::WindowSettingsRecordServices records{};
    records.Load = [](long type, short id, uint8_t* out, long capacity) -> long {
        orv::SettingsBlock block = orv::LoadSettingsResource(type, id);
        if (!block) return -1;
        long size = static_cast<long>(block->size());
        if (out && capacity > 0) std::copy_n(block->begin(), std::min(size, capacity), out);
        return size;
    };
    records.Update = [](const uint8_t* bytes, long size, long type, short id) -> short {
        if (!bytes || size < 0) return -1;
        return orv::UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(bytes, bytes + size), type, id);
    };
    orv::gWindowSettingsRecords.Install(records);
    // Preference-store failures become alerts only where somebody can answer them: headless
    // runs keep them in the log and on standard output.
    if (backend == "sdl") {
        orv::PrefsShellHooks hooks{};
        hooks.standardErrorAlert = [](const char* text) { orv::VaAlert(0, "%s", text); };
        hooks.alert = [](const char* text) { orv::VaAlert(0, "%s", text); };
        orv::SetPrefsShellHooks(hooks);
    }
    // A termination signal only sets a flag; the loop notices it on the main thread.
    orv::platform::AddTimer(0.1, 0.1, [] {
        if (orv::ApplicationQuitRequested()) orv::CarbonEventTellAppToQuit();
    });
}

void RegisterSubsystems() {
    StartWindowToolkit();
    orv::RegisterDeviceFrameworkWithShell();
    orv::InstallPortTransports();
    orv::RegisterRenderEngine();
    orv::RegisterOutputsWithEngine();
    orv::RegisterLayerDrawing();
    orv::RegisterSequencer();
    orv::RegisterLibraryAndPresets();
    orv::RegisterRemote();
    orv::RegisterControlInputs();
    // The preset keys number their keys as the cue lists' key patches do.
    orv::LibraryKeyPatchServices keys{};
    keys.LookupPatchNumberFromScanCode = orv::LookupPatchNumberFromScanCode;
    orv::gLibraryKeyPatchServices.Install(keys);
    // The save-before-closing question for the show.
    orv::SequencerDialogSeam dialogs{};
    dialogs.ShutDownDialogue = &orv::ShutDownDialogueItem;
    orv::SetSequencerDialogSeam(dialogs);
}

}  // namespace

int main(int argc, char** argv) {
    orv::CommandLine cl;
    std::string error;
    if (int rc = orv::ParseCommandLine(argc, argv, cl, error); rc != 0) {
        std::fprintf(stderr, "orvanetz: %s\n", error.c_str());
        return rc;
    }
    if (cl.showHelp) {
        std::fputs(orv::CommandLineHelp(argv[0]).c_str(), stdout);
        return 0;
    }
    if (cl.showVersion) {
        std::printf("OrvaneTZ %s\n", ORV_VERSION);
        return 0;
    }
    if (cl.appDir.empty()) cl.appDir = orv::DefaultAppFolder();
    std::printf("OrvaneTZ %s starting in %s\n", ORV_VERSION, cl.appDir.c_str());
    std::error_code ec;
    std::filesystem::create_directories(cl.appDir, ec);
    orv::SetApplicationFolders(cl.appDir);

    struct sigaction sa {};
    sa.sa_handler = &OnTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    RegisterSubsystems();
    // A timed run must end even when an alert nobody can answer comes up before the event loop
    // runs; the grace keeps the loop's own timing for ordinary runs.
    if (gToolkitStarted && cl.runForSeconds >= 0) orv::platform::SetApplicationTimeLimit(cl.runForSeconds + 5.0);

    orv::STARTUP_OPTIONS options;
    options.appName = "OrvaneTZ";
    // The event loop takes 0 as "until quit": a run time of 0 still ends at once.
    options.runForSeconds = cl.runForSeconds == 0 ? 0.001 : cl.runForSeconds;
    options.argc = argc;
    options.argv = argv;
    const int rc = orv::RunOrvane(options);
    if (gToolkitStarted) orv::ShutdownWindowToolkit();
    return rc;
}
