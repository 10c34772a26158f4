// Calls from the media library and presets up into subsystems built above them: the machine
// settings and the preset broadcast of the remote-control subsystem, the cue lists (a preset's
// own show cue), the HUD (the preset keyboard highlight) and the keyframe files. Each subsystem
// installs its table when it registers; until then the defaults do nothing.
#pragma once

#include <cstdint>

#include "shell/legacy_service_seam.h"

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

// The key-patch keys of the cue lists: the preset keys (control + key N runs preset N) use the
// same numbering of key codes.
struct LibraryKeyPatchServices {
    // True and the key (0-49) for a key code bound to a key; false otherwise.
    bool (*LookupPatchNumberFromScanCode)(int16_t code, int16_t* key);
};
extern ServiceSeam<LibraryKeyPatchServices> gLibraryKeyPatchServices;

struct LibraryHudServices {
    void (*HUDPresetSetCurrentActivePreset)(int16_t preset);
    void (*ForceFileTextureUpdateNow)();
    int32_t (*GetNumSGInput)();
};
extern ServiceSeam<LibraryHudServices> gLibraryHudServices;


}  // namespace orv
