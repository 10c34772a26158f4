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
    // Entry `index` (0..255) of the colour FX hue wheel (red, green, blue 0..1); leaves the
    // colour untouched until the colour FX fill it.
    SeamFn<int(int index, float* red, float* green, float* blue)> GetHueColour{this, "GetHueColour"};
};
LayersDrawingSeam& LayersDrawing();

// How a mix is looked at: the view's offsets (x in view units, y in view heights), zoom, aspect
// and rotation in degrees. The default view shows the whole composite upright.
struct MIX_VIEW {
    float xOffset = 0, yOffset = 0;
    float zoom = 1, aspect = 1;
    float rotation = 0;
};

// What the composite of the layers on a mix or an output asks of the libraries above: each layer's
// colour FX program, the mix's screen view and its edge blends.
struct LayersCompositeSeam : SeamTable {
    LayersCompositeSeam() : SeamTable("LayersComposite", Subsystem::Layers) {}
    // Binds the layer's colour FX program for drawing on that output's program set (id 0: none).
    SeamFn<void(int16_t output, ONEGLMOVIE* layer, int32_t colourFX)> DoColourShader{this, "DoColourShader"};
    // The view of mix 0..31 from its screen record; false (view untouched) for a mix without one.
    SeamFn<bool(int32_t mix, MIX_VIEW* view)> GetKelmarScreenView{this, "GetKelmarScreenView"};
    // Draws the mix's edge blends over the composite just drawn into `rect` (aspect height/width).
    SeamFn<void(int32_t mix, int32_t x, int32_t y, int32_t width, int32_t height, float aspect)> DrawEdgeBlendOntoMix{
        this, "DrawEdgeBlendOntoMix"};
};
LayersCompositeSeam& LayersComposite();

}  // namespace orv
