// Particle effect presets: ranges from which an emitter draws its particles. Nine built-in presets,
// copied into a working table on first use, stored under "pfx/..." keys of the settings file.
#pragma once

#include <cstdint>

#include "core/prefs.h"

namespace orv {

struct PARTICLE_FX_PRESET {
    const char* name = nullptr;
    int32_t presetFlags = 0;
    int32_t drawParticleType = 0;
    int32_t drawParticleFlags = 0;
    int32_t numberOfParticles = 0;
    int32_t initialPositionType = 0;
    int32_t lifetimeOfParticlesMin = 0, lifetimeOfParticlesMax = 0;
    int32_t birthDelayMin = 0, birthDelayMax = 0;
    float position_x_min = 0, position_x_max = 0, position_y_min = 0, position_y_max = 0, position_z_min = 0,
          position_z_max = 0;
    float size_min = 0, size_max = 0;
    float size_Increment_min = 0, size_Increment_max = 0;
    float width_min = 0, width_max = 0;
    float aspect_min = 0, aspect_max = 0;
    float velocity_x_min = 0, velocity_x_max = 0, velocity_y_min = 0, velocity_y_max = 0, velocity_z_min = 0,
          velocity_z_max = 0;
    float accel_x_min = 0, accel_x_max = 0, accel_y_min = 0, accel_y_max = 0, accel_z_min = 0, accel_z_max = 0;
    float size_Increment_scale = 0;
};

unsigned GetNumFXPresets();
PARTICLE_FX_PRESET* GetIndexedPresetParticleFX(unsigned index);  // null outside 0..count-1
unsigned doParticleFXSettings(KEY_GET_SAVE mode);
void LoadParticleFXSettings();
void SaveParticleFXSettings();
int InitializeParticleFXPBuffers();
// Back to the built-in presets (tests).
void ResetParticleFXPresets();

}  // namespace orv
