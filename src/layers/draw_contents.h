// The layer drawing pipeline: one layer into the current GL context, through its geometry FX.
//
// The caller sets the layer's viewport, an orthographic projection 2 units wide and
// 2·height/width high (near 5, far -5), identity modelview, alpha blending and the layer's colour
// FX. DrawContents works out size, aspect, position, texture and strobe, stores them in the
// layer's per-draw fields (which effects and plug-ins read), and calls the row's draw function.
#pragma once

#include <cstdint>

#include "engine/layer.h"

namespace orv {

void DrawContents(ONEGLMOVIE* layer, int16_t layerIndex, bool fullDraw);
// Aspect factors of the Aspect parameter (0..255).
void LayerAspectFactors(float aspect, float* aX, float* aY);
// The video-input aspect of input `n` (registered by the live inputs; 1 until then).
void RegisterVideoInputAspect(float (*aspect)(int16_t input));
// Built-in effects drawn without a row function (registered by the flat and 3D effects).
void RegisterBuiltInGeometryFX(void (*draw)(ONEGLMOVIE* layer, int32_t fxValue));


}  // namespace orv
