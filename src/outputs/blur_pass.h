// The blur of a layer: its current image blurred in two separable passes (vertical, then
// horizontal) through the layer's pair of 640 x 480 blur buffers, then drawn on its plane. FX 1
// (parameter 35) spaces the four taps, FX 2 (parameter 36) shrinks the working image. Render task.
#pragma once

#include <cstdint>

#include "engine/layer.h"
#include "outputs/mix_buffers.h"

namespace orv {

void DrawBlurPBufferImage(ONEGLMOVIE* layer);
void DrawPixelBlurIntoPBuffer(ONEGLMOVIE* layer, PBUFFER_INFO* buffer);
void DrawPixelBlurIntoSecondPBuffer(ONEGLMOVIE* layer, PBUFFER_INFO* buffer);
void DrawBlurFX(ONEGLMOVIE* layer);

// The working size of the layer's last blurred frame (0 x 0 before any).
void GetBlurWorkingSize(int16_t layer, int16_t* width, int16_t* height);

// Forgets the blur program (its share group is gone) and reads the distance factor anew.
void ForgetBlurProgram();

}  // namespace orv
