// Per-frame layer behaviours that advance once per rendered frame (not per draw), so that a
// layer drawn on several outputs looks the same on each: the spin of the rotation parameters,
// the strobe pattern, and the switch to and from a live video input. Render task only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/layer.h"

namespace orv {

void RotateOneParameter(ONE_PARAMETER* slot);
void UpdateRotations(ONEGLMOVIE* layer);
// Multiplies the current matrix by the layer's rotations: -Z about z, then -X about x, then -Y about y.
void DoLayerRotations(ONEGLMOVIE* layer);
void UpdateLayerStrobe(ONEGLMOVIE* layer);
float GetStrobeValue(ONEGLMOVIE* layer);
void UpdateVideoInputMPFlag(ONEGLMOVIE* layer);
// "%s %d": the pattern name of value / 25 and value mod 25.
void GetFlickerName(char* buffer, size_t size, int32_t value);

}  // namespace orv
