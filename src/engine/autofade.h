// The fade engine inside every layer parameter slot. A cue entry arms it; the render task steps
// it once per frame and the slot's value follows. Times in seconds become frames through the
// render update rate at set-up.
#pragma once

#include "engine/cue_parameter.h"
#include "engine/layer.h"

namespace orv {

enum : int32_t {
    kFadeOff = 0,
    kFadeSnap = 1,
    kFadeTo = 2,
    kFadeSnapFade = 3,
    kFadeSine = 4,
    kFadeCosine = 5,
    kFadeRandom = 6,
    kFadeFlip = 7,
    kFadeFlicker = 8,
    kFadeSnapWaitSnap = 20,
    kFadeWaitSnap = 21,
    kFadeSineFade = 30,
    kFadeAuto50 = 50,
    kFadeAuto51 = 51,
    kFadeAuto = 52,
    kFadeRepeat = 100
};

// Arms (entry given) or cancels (entry null) the slot's fade. False only for fade type 0.
// Render task only (the setters of parameters.h route other threads' set-ups there).
bool SetUpAutoFadingMove(ONE_PARAMETER* slot, const ONEORVANEIIICUEPARAMETER* entry, float value);
// One step of the running fade.
void UpdateOrvaneIIIAutoFades(ONE_PARAMETER* slot);

float sigmoid(float x);
float sinLookup(float x);
float cosineLookup(float x);

// The fade type names as the cue editor lists them ("Off", "Snap", ...); null for an unknown type.
const char* GetFadeTypeName(int32_t type);

}  // namespace orv
