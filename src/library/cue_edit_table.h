// The cue-edit parameter table: every layer and mix parameter that presets and layer cues hold,
// in the order the cue editor lists them and snapshots store them (so also the order in which a
// snapshot is recalled: "Mix Select Enable" comes before "Mix Select", so a layer's mix mask is
// set before its mix select bits are applied).
//
// Also the plain functions over it that fill a block from the live layers and mixes.
#pragma once

#include <array>
#include <cstdint>

#include "library/presets.h"

namespace orv {

// Row flags.
enum : uint32_t {
    kCueEditHidden = 2,      // not listed in the editor (still snapshotted)
    kCueEditSnapOnly = 4,    // offers only the fade types "Off" and "Snap"
    kCueEditLine = 0x800     // a separator line under the row
};

// Editor groups (the row's colours); every mix row is in group 1.
enum : int32_t { kCueEditPlayback = 1, kCueEditGeometry = 2, kCueEditColour = 4, kCueEditVisualFX = 8 };

// Snapshot groups of mix rows (the `groups` filter of a snapshot).
enum : int32_t { kCueEditKeystoneCorners = 2, kCueEditCurvePoints = 4 };

// Kinds.
enum : int32_t { kCueEditLayer = 0, kCueEditMix = 1 };

struct ONE_CUE_EDIT_PARAMETER {
    uint32_t flags;
    int32_t kind;  // 0 layer, 1 mix
    int32_t parameter;
    const char* name;
    int32_t editorGroup;
    int32_t snapshotGroup;
};

constexpr int kNumCueEditParameters = 171;

// The table in display order.
const std::array<ONE_CUE_EDIT_PARAMETER, kNumCueEditParameters>& GetCueEditParameterTable();
// The row of a parameter of one kind, or null.
const ONE_CUE_EDIT_PARAMETER* FindCueEditParameter(int32_t kind, int32_t parameter);

// Captures the current values of layer or mix `index` (kind 0 or 1) into the block: for each row
// of that kind whose label is not empty, the next entry gets the parameter number, fade type 0 and
// the current value; other fields, and the entries after the last one written, are left as they
// were. A parameter the render engine cannot look up ends the walk. Returns 0.
int16_t GetCurrentOrvaneIIIValuesToCue(int16_t index, long kind, ONE_CUE_PARAMETER_BLOCK* block);

// Adds to block `index` (kind 0 layer, 1 mix) of the record one entry, in the first free entry, for
// every parameter of that kind that the current effects label and the block lacks: the
// parameter's default value in internal units, fade type left "Off". A full block takes no more.
// Returns 0.
int16_t CheckForMissingOrNewParametersInCue(ONEORVANE_PRESET* record, unsigned long kind, int16_t index);

// The first entry of block `index` (kind 0 layer, 1 mix) with that parameter number; null when
// there is none, for another kind or for an index outside 0-31. Never makes a block.
ONEORVANEIIICUEPARAMETER* FindListParameter(ONEORVANE_PRESET* record, int16_t index, int16_t kind, int16_t parameter);

}  // namespace orv
