// The parameter vocabulary: one row per layer, mix, video-input, library-folder and exact-map
// parameter, with its number, names, path name, the two value scales and its default.
// Every input path (cues, presets, DMX, OSC, HTTP, remote machines, controllers, HUD) finds a
// parameter here by number, by path name or by row index. The table never changes after start.
#pragma once

#include <array>
#include <cstdint>

namespace orv {

enum : int32_t {
    kControllerKindLayer = 0,
    kControllerKindMix = 1,
    kControllerKindVideoInput = 2,
    kControllerKindFolder = 3,
    kControllerKindExactMap = 4
};

enum : int32_t {
    kControllerFlagRemoteInteger = 1,   // exchanged with remote clients as a controller integer
    kControllerFlagNotFromRemote = 4,   // never taken from a remote machine
    kControllerFlagNoDefault = 8,       // left alone by a reset
    kControllerFlagPresetListed = 16,   // saved in presets and listed for remote access
    kControllerFlagExtended = 32        // extended FX parameter (own preset key form)
};

enum : int32_t {
    kControllerGroupFile = 1,
    kControllerGroupPosition = 2,
    kControllerGroupColour = 4,
    kControllerGroupFx = 8,
    kControllerGroupMix = 16
};

struct ONE_CONTROLLER_DEF {
    int32_t flags = 0;
    int32_t kind = 0;
    int32_t parameterNumber = 0;
    const char* shortName = "";
    const char* longName = "";
    const char* pathName = "";
    int32_t groupBits = 0;
    int32_t defaultControllerValue = 0;
    int32_t controllerMin = 0, controllerMax = 0;
    float internalMin = 0.0f, internalMax = 0.0f;
};

constexpr int kNumControllers = 198;
constexpr int kNumLayerParameters = 82;

// The table in its fixed row order (row index = position).
const std::array<ONE_CONTROLLER_DEF, kNumControllers>& GetControllerTable();

// Builds the number-to-row lookup once (later calls do nothing). Start-up calls it before anything
// else reads the table; the lookups call it themselves when it has not run.
void SetUpParameterToControllerLookup();

// Row of a parameter number 0..999, or null (no row, or number out of range).
const ONE_CONTROLLER_DEF* GetControllerFromParameter(uint32_t number);

// Row whose path name starts `text` (case-insensitive); the caller's text may continue with an
// index, "=" and a value. Where several path names match ("Layer/VisualFXparam/1" and
// "Layer/VisualFXparam/10"), the longest one wins, so a name is never taken for a shorter name
// that is its prefix. Null when nothing matches.
const ONE_CONTROLLER_DEF* GetControllerFromXMLName(const char* text);

// Row by its index 0..197, or null.
const ONE_CONTROLLER_DEF* GetOrvaneControllerFromIndex(int32_t row);
// Index of a row of the table, or -1.
int32_t GetOrvaneControllerIndex(const ONE_CONTROLLER_DEF* row);

// True with the default in controller scale; false without a row or for a row with no default.
bool GetOrvIIIParamDefaultControlValue(uint32_t number, int32_t* value);
// The two ranges; nothing is written for a parameter without a row; either out may be null.
void GetOrvIIIParamControllerMinMax(int32_t ignored, uint32_t number, int32_t* min, int32_t* max);
void GetOrvIIIParamInternalMinMax(int32_t ignored, uint32_t number, float* min, float* max);

}  // namespace orv
