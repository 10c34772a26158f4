#include "app/wiring.h"

#include <cstdlib>
#include <string>

#include "colourfx/catalogue.h"
#include "colourfx/register.h"
#include "control/register.h"
#include "core/folders.h"
#include "core/seam.h"
#include "devices/framework/register.h"
#include "devices/midi/register.h"
#include "engine/register.h"
#include "hud/pages/register.h"
#include "layers/register.h"
#include "library/library_seams.h"
#include "library/register.h"
#include "outputs/mix_screens.h"
#include "outputs/register.h"
#include "remote/register.h"
#include "remote/remote_seams.h"
#include "sequencer/engine.h"
#include "sequencer/keypatch_keys.h"
#include "sequencer/register.h"
#include "shell/eventloop.h"
#include "shell/register.h"
#include "shell/startup.h"

namespace orv {

namespace {

bool gToolkitStarted = false;

bool PresetShowCue(const char* text) { return OrvanePresetSearchAllTracksForShowCueAndPlay(text) != 0; }

// The library and the sequencer are siblings: neither may include the other.
void WireLibraryToSequencer() {
    SeamFiller fill(Subsystem::App);
    // The preset keys number their keys as the cue lists' key patches do.
    fill(LibraryKeyPatch().LookupPatchNumberFromScanCode, &LookupPatchNumberFromScanCode);
    // A preset plays its own show cue in the cue lists.
    fill(LibrarySequencer().OrvanePresetSearchAllTracksForShowCueAndPlay, &PresetShowCue);
}

// The machine settings (remote) save the colour FX list choice, a library below them that cannot
// name their table.
void WireColourFXToMachineSettings() {
    SeamFiller fill(Subsystem::App);
    fill(MachineSettings().SaveColourShaderPrefs, &SaveColourShaderPrefs);
}

// The machine-control device (remote) copies edge-blend curve presets into every mix.
void WireMixesToMachineCommands() {
    SeamFiller fill(Subsystem::App);
    fill(MachineCommands().KelmarScreenCommands, &KelmarScreenCommands);
}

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
    RegisterColourFX();
    RegisterSequencer();
    RegisterMidiDevices();
    RegisterLibrary();
    RegisterRemote();
    RegisterControl();
    RegisterHudPages();
    WireLibraryToSequencer();
    WireColourFXToMachineSettings();
    WireMixesToMachineCommands();
}

}  // namespace

bool WireProgram(const WiringOptions& options) {
    if (options.startWindowToolkit) StartWindowToolkit();
    RegisterSubsystems();
    return gToolkitStarted;
}

void UnwireProgram() {
    ShutdownControl();
    if (gToolkitStarted) ShutdownWindowToolkit();
    gToolkitStarted = false;
}

}  // namespace orv
