// Calls from the layer drawing up into subsystems built on top of it: the flat and 3D effects
// that draw built-in geometry FX rows without a row function, and the blur pass. Each is filled
// from its library's register.cpp; until then the built-in effect draws nothing and the blur test
// row draws the plain plane.
#pragma once

#include <cstdint>

#include "core/seam.h"
#include "engine/layer.h"

namespace orv {

struct LayersDrawingSeam : SeamTable {
    LayersDrawingSeam() : SeamTable("LayersDrawing", Subsystem::Layers) {}
    // Built-in effects drawn without a row function, by the layer's Geometry FX value.
    SeamFn<void(ONEGLMOVIE* layer, int32_t fxValue)> DrawBuiltInGeometryFX{this, "DrawBuiltInGeometryFX"};
    // Draws the layer through its blur buffers (the blur switch is on).
    SeamFn<void(ONEGLMOVIE* layer)> DrawBlurPBufferImage{this, "DrawBlurPBufferImage"};
};
LayersDrawingSeam& LayersDrawing();

}  // namespace orv
