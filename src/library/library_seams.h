// Calls from the media library and presets up into subsystems built above them: the machine
// settings and the preset broadcast of the remote-control subsystem, the cue lists (a preset's
// own show cue), the HUD (the preset keyboard highlight) and the keyframe files. Each subsystem
// installs its table when it registers; until then the defaults do nothing.
#pragma once

#include <cstdint>

#include "shell/seam.h"

namespace orv {

struct LibraryRemoteServices {
    bool (*isRemotePresetSendEnabled)();
    bool (*isRemotePresetAcceptEnabled)();
    void (*OrvaneMachineQueueUpPresetCommand)(int32_t preset, int32_t value2, int32_t value3);
    void (*LoadAllAEKeysFiles)();
};
extern ServiceSeam<LibraryRemoteServices> gLibraryRemoteServices;

struct LibrarySequencerServices {
    // Plays the first cue of any cue list whose cue text is exactly `text`.
    bool (*OrvanePresetSearchAllTracksForShowCueAndPlay)(const char* text);
};
extern ServiceSeam<LibrarySequencerServices> gLibrarySequencerServices;

struct LibraryHudServices {
    void (*HUDPresetSetCurrentActivePreset)(int16_t preset);
    void (*ForceFileTextureUpdateNow)();
    int32_t (*GetNumSGInput)();
};
extern ServiceSeam<LibraryHudServices> gLibraryHudServices;

// Fills the render engine's seam for this subsystem: the preset drain and the library scan.
void RegisterLibraryAndPresets();

}  // namespace orv
