// The mix settings in the main settings file (20): the curved, model and sphere screens, the
// layer options, the particle presets and the controllers' settings, then the 32 mix records
// under "mix/..." keys indexed by 0 and the mix number.
#pragma once

#include "core/seam.h"

namespace orv {

void SaveKelmarSettings();
void LoadKelmarSettings();

// Groups of the settings chain kept by libraries above the outputs (the general and MIDI
// controllers). Until they fill these, their part of the chain does nothing.
struct MixSettingsSeam : SeamTable {
    MixSettingsSeam() : SeamTable("MixSettings", Subsystem::Outputs) {}
    SeamFn<void()> SaveGeneralControllersSettings{this, "SaveGeneralControllersSettings"};
    SeamFn<void()> LoadGeneralControllersSettings{this, "LoadGeneralControllersSettings"};
    SeamFn<void()> SaveMidiControllersSettings{this, "SaveMidiControllersSettings"};
    SeamFn<void()> LoadMidiControllersSettings{this, "LoadMidiControllersSettings"};
    // The exact maps with each mix's choice of map, and the model editor's configurations.
    SeamFn<void()> SaveExactMapMixSettings{this, "SaveExactMapMixSettings"};
    SeamFn<void()> LoadExactMapMixSettings{this, "LoadExactMapMixSettings"};
    SeamFn<void()> SaveModelEditorSettings{this, "SaveModelEditorSettings"};
    SeamFn<void()> LoadModelEditorSettings{this, "LoadModelEditorSettings"};
};
MixSettingsSeam& MixSettings();

}  // namespace orv
