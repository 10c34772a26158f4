#include "library/library_seams.h"

#include "engine/seams.h"
#include "library/media_library.h"
#include "library/presets.h"

namespace orv {
namespace {

bool NoSetting() { return false; }
void NoQueuePreset(int32_t, int32_t, int32_t) {}
void NoKeys() {}
bool NoShowCue(const char*) { return false; }
void NoHighlight(int16_t) {}
void NoTextures() {}
int32_t NoInputs() { return 0; }

void StartupScan() { OrvaneIIIFindLibraryFiles(0, 0); }

}  // namespace

ServiceSeam<LibraryRemoteServices> gLibraryRemoteServices(
    "presets: machine settings and broadcast", LibraryRemoteServices{NoSetting, NoSetting, NoQueuePreset, NoKeys});
ServiceSeam<LibrarySequencerServices> gLibrarySequencerServices("presets: show cue of a preset",
                                                                LibrarySequencerServices{NoShowCue});
ServiceSeam<LibraryHudServices> gLibraryHudServices("presets: HUD highlight",
                                                    LibraryHudServices{NoHighlight, NoTextures, NoInputs});

void RegisterLibraryAndPresets() {
    EngineControlSeam control{};
    control.CheckForPresetCommandsMP = CheckForPresetCommandsMP;
    control.OrvaneIIIFindLibraryFiles = StartupScan;
    RegisterEngineControl(control);
}

}  // namespace orv
