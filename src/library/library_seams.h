// Calls from the media library and presets up into subsystems built above them: the machine
// settings and the preset broadcast of the remote-control subsystem, the cue lists (a preset's
// own show cue), the key-patch keys, the HUD (the preset keyboard highlight) and the keyframe
// files. Each is a seam table (core/seam.h) filled from its owner's register.cpp; until then the
// entries do nothing and answer false or 0.
#pragma once

#include <cstdint>

#include "core/seam.h"

namespace orv {

struct LibraryRemoteServices : SeamTable {
    LibraryRemoteServices() : SeamTable("LibraryRemote", Subsystem::Library) {}
    SeamFn<bool()> isRemotePresetSendEnabled{this, "isRemotePresetSendEnabled"};
    SeamFn<bool()> isRemotePresetAcceptEnabled{this, "isRemotePresetAcceptEnabled"};
    SeamFn<void(int32_t preset, int32_t value2, int32_t value3)> OrvaneMachineQueueUpPresetCommand{
        this, "OrvaneMachineQueueUpPresetCommand"};
    SeamFn<void()> LoadAllAEKeysFiles{this, "LoadAllAEKeysFiles"};
};
LibraryRemoteServices& LibraryRemote();

struct LibrarySequencerServices : SeamTable {
    LibrarySequencerServices() : SeamTable("LibrarySequencer", Subsystem::Library) {}
    // Plays the first cue of any cue list whose cue text is exactly `text`.
    SeamFn<bool(const char* text)> OrvanePresetSearchAllTracksForShowCueAndPlay{
        this, "OrvanePresetSearchAllTracksForShowCueAndPlay"};
};
LibrarySequencerServices& LibrarySequencer();

// The key-patch keys of the cue lists: the preset keys (control + key N runs preset N) use the
// same numbering of key codes.
struct LibraryKeyPatchServices : SeamTable {
    LibraryKeyPatchServices() : SeamTable("LibraryKeyPatch", Subsystem::Library) {}
    // True and the key (0-49) for a key code bound to a key; false otherwise.
    SeamFn<bool(int16_t code, int16_t* key)> LookupPatchNumberFromScanCode{this, "LookupPatchNumberFromScanCode"};
};
LibraryKeyPatchServices& LibraryKeyPatch();

struct LibraryHudServices : SeamTable {
    LibraryHudServices() : SeamTable("LibraryHud", Subsystem::Library) {}
    SeamFn<void(int16_t preset)> HUDPresetSetCurrentActivePreset{this, "HUDPresetSetCurrentActivePreset"};
    SeamFn<void()> ForceFileTextureUpdateNow{this, "ForceFileTextureUpdateNow"};
    SeamFn<int32_t()> GetNumSGInput{this, "GetNumSGInput"};
};
LibraryHudServices& LibraryHud();

}  // namespace orv
