#include "app/wiring.h"

#include <cstdlib>
#include <string>

#include "control/register.h"
#include "core/folders.h"
#include "devices/framework/register.h"
#include "engine/register.h"
#include "layers/register.h"
#include "library/library_seams.h"
#include "library/register.h"
#include "outputs/register.h"
#include "remote/register.h"
#include "sequencer/keypatch_keys.h"
#include "sequencer/seams.h"
#include "sequencer/register.h"
#include "shell/eventloop.h"
#include "shell/register.h"
#include "shell/startup.h"

namespace orv {

namespace {

bool gToolkitStarted = false;

// Real windows when there is a display, offscreen windows otherwise (ORVANETZ_TOOLBOX chooses).
void StartWindowToolkit() {
    const char* display = std::getenv("DISPLAY");
    const std::string backend = (display && *display) ? "sdl" : "offscreen";
    if (!InitWindowToolkit(backend, ResourcesFolder())) return;
    gToolkitStarted = true;
}

// Every library fills the seams through which the lower ones reach it, lowest first.
void RegisterSubsystems() {
    RegisterShell();
    RegisterDeviceFramework();
    RegisterEngine();
    RegisterOutputs();
    RegisterLayers();
    RegisterSequencer();
    RegisterLibrary();
    RegisterRemote();
    RegisterControl();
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
