/*
 * Keeps the effect presets in a constant table and an editable copy, and moves the copy to and
 * from the preferences. Reading the count, fetching a preset, loading and saving all go through
 * GetNumFXPresets, which makes the copy if it is not there yet, so callers need no set-up call.
 * One mutex guards the making, resetting, loading and saving of the copy. Loading and saving share
 * one loop driven by parallel tables of keys and member pointers.
 */
#include "outputs/particle_fx.h"

#include <array>
#include <mutex>

namespace orv {

namespace {

using P = PARTICLE_FX_PRESET;

// One built-in preset: ranges given as (min, max); a single value fills both ends.
constexpr P Preset(const char* name, int32_t type, int32_t flags, int32_t count, int32_t position, int32_t life,
                   int32_t delay, float posMin, float posMax, float size, float growth, float vxMin, float vxMax,
                   float vyMin, float vyMax, float axMin, float axMax, float ayMin, float ayMax) {
    // Members not assigned here keep the struct's zero defaults: the z ranges, the aspect range,
    // presetFlags and size_Increment_scale.
    P p;
    p.name = name;
    p.drawParticleType = type;
    p.drawParticleFlags = flags;
    p.numberOfParticles = count;
    p.initialPositionType = position;
    p.lifetimeOfParticlesMin = p.lifetimeOfParticlesMax = life;
    p.birthDelayMin = p.birthDelayMax = delay;
    // One position range serves both axes: "blobs 1" passes -1 and 1, so x and y both run from -1
    // to 1.
    p.position_x_min = p.position_y_min = posMin;
    p.position_x_max = p.position_y_max = posMax;
    p.size_min = p.size_max = size;
    p.size_Increment_min = p.size_Increment_max = growth;
    // The width range is the same for all built-in presets, so it is not a parameter.
    p.width_min = 0.03f, p.width_max = 0.06f;
    p.velocity_x_min = vxMin, p.velocity_x_max = vxMax;
    p.velocity_y_min = vyMin, p.velocity_y_max = vyMax;
    p.accel_x_min = axMin, p.accel_x_max = axMax;
    p.accel_y_min = ayMin, p.accel_y_max = ayMax;
    return p;
}

// A row's place is also the index its values are stored under in the preferences. Inserting or
// moving a row would hand saved values to a different preset; the size must also stay equal to
// that of editableParameterPresets, since the copy loop indexes both.
constexpr P defaultParameterPresets[9] = {
    Preset("Rings Like Smoke", 2, 0, 200, 1, 200, 1, 0, 0, 0.01f, 0.0005f, 0.05f, -0.05f, 0.02f, -0.02f, 0.001f, 0.001f, 0.02f, 0.02f),
    Preset("Rings Like Smoke 2", 2, 0, 200, 1, 200, 1, 0, 0, 0.03f, 0.008f, -0.5f, 0.5f, -0.5f, 0.5f, -0.2f, 0.2f, -0.2f, 0.2f),
    Preset("Rings like drawing", 2, 1, 100, 1, 60, 1, 0, 0, 0.01f, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    Preset("Rings like drawing spread +", 2, 1, 200, 1, 60, 1, 0, 0, 0.01f, 0.005f, 0, 0, 0, 0, 0, 0, 0, 0),
    Preset("Rings like drawing spread -", 2, 1, 200, 1, 60, 1, 0, 0, 0.01f, -0.005f, 0, 0, 0, 0, 0, 0, 0, 0),
    Preset("Rings Quarn 1", 2, 1, 10, 1, 500, 60, 0, 0, 0.01f, 0.002f, 0, 0, 0, 0, 0, 0, 0, 0),
    Preset("blobs 1", 0, 0, 10, 0, 500, 60, -1, 1, 0.01f, 0.002f, -0.1f, 0.1f, -0.1f, 0.1f, -0.01f, 0.01f, 0, 0),
    Preset("blobs wander 1", 0, 0, 100, 0, 100, 1, -100, 100, 0.1f, 0.02f, -0.1f, 0.1f, -0.1f, 0.1f, -0.01f, 0.01f, 0, 0),
    Preset("edge fade Rings like drawing spread +", 2, 1, 200, 1, 60, 1, 0, 0, 0.01f, 0.005f, 0, 0, 0, 0, 0, 0, 0, 0),
};

std::array<P, 9> editableParameterPresets;
// False means the next MakeWorkingTable call copies the built-in rows over the working table.
bool initEditablePresets = false;
std::mutex gPresetLock;

// The caller must hold gPresetLock, as this takes no lock itself. Once the flag is set it returns
// at once, so loaded or edited values are not overwritten.
void MakeWorkingTable() {
    if (initEditablePresets) return;
    for (size_t i = 0; i < editableParameterPresets.size(); ++i) editableParameterPresets[i] = defaultParameterPresets[i];
    initEditablePresets = true;
}

// Entry k here names the preference for entry k of kIntFields; the two lists must be changed
// together and in the same order.
constexpr const char* kIntKeys[] = {"pfx/presetFlags", "pfx/drawParticleType", "pfx/drawParticleFlags",
                                    "pfx/numberOfParticles", "pfx/initialPositionType", "pfx/lifetimeOfParticlesMin",
                                    "pfx/lifetimeOfParticlesMax", "pfx/birthDelayMin", "pfx/birthDelayMax"};
// Pointers to members let one loop reach the fields of whichever preset is at hand, as in
// p.*kIntFields[k].
constexpr int32_t P::*kIntFields[] = {&P::presetFlags, &P::drawParticleType, &P::drawParticleFlags,
                                      &P::numberOfParticles, &P::initialPositionType, &P::lifetimeOfParticlesMin,
                                      &P::lifetimeOfParticlesMax, &P::birthDelayMin, &P::birthDelayMax};
constexpr const char* kFloatKeys[] = {
    "pfx/position_x_min", "pfx/position_x_max", "pfx/position_y_min", "pfx/position_y_max", "pfx/position_z_min",
    "pfx/position_z_max", "pfx/size_min", "pfx/size_max", "pfx/size_Increment_min", "pfx/size_Increment_max",
    "pfx/width_min", "pfx/width_max", "pfx/aspect_min", "pfx/aspect_max", "pfx/velocity_x_min", "pfx/velocity_x_max",
    "pfx/velocity_y_min", "pfx/velocity_y_max", "pfx/velocity_z_min", "pfx/velocity_z_max", "pfx/accel_x_min",
    "pfx/accel_x_max", "pfx/accel_y_min", "pfx/accel_y_max", "pfx/accel_z_min", "pfx/accel_z_max",
    "pfx/size_Increment_scale"};
constexpr float P::*kFloatFields[] = {
    &P::position_x_min, &P::position_x_max, &P::position_y_min, &P::position_y_max, &P::position_z_min,
    &P::position_z_max, &P::size_min, &P::size_max, &P::size_Increment_min, &P::size_Increment_max,
    &P::width_min, &P::width_max, &P::aspect_min, &P::aspect_max, &P::velocity_x_min, &P::velocity_x_max,
    &P::velocity_y_min, &P::velocity_y_max, &P::velocity_z_min, &P::velocity_z_max, &P::accel_x_min,
    &P::accel_x_max, &P::accel_y_min, &P::accel_y_max, &P::accel_z_min, &P::accel_z_max,
    &P::size_Increment_scale};
// This catches a list that is longer than its partner, but not two entries in a different order,
// which would store a value under another field's key.
static_assert(std::size(kIntKeys) == std::size(kIntFields) && std::size(kFloatKeys) == std::size(kFloatFields));

}  // namespace

unsigned GetNumFXPresets() {
    std::lock_guard<std::mutex> lock(gPresetLock);
    MakeWorkingTable();
    return static_cast<unsigned>(editableParameterPresets.size());
}

// The pointer leads into the working table itself, so a change made through it is what the next
// save writes. The index is unsigned, so a converted -1 becomes a huge number and gives null.
PARTICLE_FX_PRESET* GetIndexedPresetParticleFX(unsigned index) {
    const unsigned count = GetNumFXPresets();
    return index < count ? &editableParameterPresets[index] : nullptr;
}

// Any mode other than kKeySave reads. The preset's name has no key, so it stays as built in.
// Returns the number of presets gone through.
unsigned doParticleFXSettings(KEY_GET_SAVE mode) {
    // This call must come before the lock below: it takes gPresetLock itself, and a std::mutex
    // locked twice by one thread would deadlock.
    const unsigned count = GetNumFXPresets();
    std::lock_guard<std::mutex> lock(gPresetLock);
    for (unsigned i = 0; i < count; ++i) {
        P& p = editableParameterPresets[i];
        // The preset number goes along with the key, so the presets share key names and differ by
        // index.
        const int32_t n = static_cast<int32_t>(i);
        for (size_t k = 0; k < std::size(kIntKeys); ++k) {
            if (mode == kKeySave) SaveIntegerWithKeyIndexPreferences(kPrefsSettings, kIntKeys[k], n, p.*kIntFields[k]);
            else GetIntegerWithKeyIndexPreferences(kPrefsSettings, kIntKeys[k], n, 4, &(p.*kIntFields[k]));
        }
        for (size_t k = 0; k < std::size(kFloatKeys); ++k) {
            if (mode == kKeySave) SaveFloatWithKeyIndexPreferences(kPrefsSettings, kFloatKeys[k], n, p.*kFloatFields[k]);
            else GetFloatWithKeyIndexPreferences(kPrefsSettings, kFloatKeys[k], n, &(p.*kFloatFields[k]));
        }
    }
    return count;
}

void LoadParticleFXSettings() { doParticleFXSettings(kKeyGet); }
void SaveParticleFXSettings() { doParticleFXSettings(kKeySave); }
int InitializeParticleFXPBuffers() { return 0; }

// Clearing the flag and copying again happen under one lock, so no other holder of it meets a
// half-made table. The stored preferences are left alone.
void ResetParticleFXPresets() {
    std::lock_guard<std::mutex> lock(gPresetLock);
    initEditablePresets = false;
    MakeWorkingTable();
}

}  // namespace orv
