// The layer drawing pipeline: one layer into the current GL context, through its geometry FX.
//
// The caller sets the layer's viewport, an orthographic projection 2 units wide and
// 2·height/width high (near 5, far -5), identity modelview, alpha blending and the layer's colour
// FX. DrawContents works out size, aspect, position, texture and strobe, stores them in the
// layer's per-draw fields (which effects and plug-ins read), and calls the row's draw function.
#pragma once

#include <cstdint>

#include "engine/layer.h"
#include "engine/render.h"

namespace orv {

void DrawContents(ONEGLMOVIE* layer, int16_t layerIndex, bool fullDraw);
// Aspect factors of the Aspect parameter (0..255).
void LayerAspectFactors(float aspect, float* aX, float* aY);
// The layers composited on an output (its draw modes 5 to 7) or a mix (the mix windows' mode 9),
// in layer order over the output's whole buffer, each through its colour FX: with `mix` 100 the
// layers visible on the output, with a mix below 48 the layers enabled on that mix, every layer
// when the output's all-layers flag is set. Modes 5 and 9 look through the mix's screen view (mode
// 5 the mix of the output's number), 6 and 7 show the left and right half of the composite. The
// first drawn layer's trails erase the last frame (and set the output's cleared flag); the mix's
// edge blends go over the result; with no layer drawn the output is black. Render task, the
// output's context current.
void glContextDrawCompositedLayers(int32_t selector, ONEGLOUTPUT* output);


}  // namespace orv
