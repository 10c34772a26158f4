// Mix parameters 100..231: every property of a mix that can be cued, faded, set from DMX, OSC or
// the web, or stored in a preset. This turns a value in internal units into its effect on the
// mix, steps the fades once per frame, applies cue entries, reads values back for the cue editor,
// and maps the edge-blend curve points to parameters.
//
// Fade slots belong to the render task: a set or a cue from another thread waits in a queue that
// the frame's fade step empties before stepping, so a cue from the tick thread and a set from the
// main thread never touch a slot at once.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "engine/cue_parameter.h"

namespace orv {

struct EDGE_BLEND_PRESET {
    const char* name;
    SPLINE_POINT points[4];
};

int GetEdgeBlendPresetCount();                           // 14
const EDGE_BLEND_PRESET* GetEdgeBlendPreset(int16_t index);  // null outside 0..13

// Applies `value` to parameter `number` of `mix`; with startFade any running fade of it stops there
// first. NaN is never applied.
void SetOrvIIIMixParameterValuesAutoFader(bool startFade, unsigned mix, unsigned number, float value);
// A direct set (controllers, web, OSC, mouse): stops the parameter's fade at the value. 0.
int SetOrvIIIMixParameterValues(unsigned mix, unsigned number, float value);
// A cue entry: starts its fade and applies the value at once. 0.
int SetOrvIIIMixParameterValuesFromCue(unsigned mix, unsigned number, float value, const ONEORVANEIIICUEPARAMETER* entry);
// The per-frame fade step of every mix parameter (render task).
void UpdateOrvVMixFades();
// The current value in internal units; false for numbers without effect and mixes outside 0..31.
bool GetMixParametersForCueEdit(unsigned mix, unsigned number, float* value);

void SetGammaPointFromParameter(int16_t mix, unsigned number, float value);
float GetGammaPointFromParameter(int16_t mix, unsigned number);

// Set-ups from other threads waiting for the render task (tests).
int GetPendingMixParameterSetups();

}  // namespace orv
