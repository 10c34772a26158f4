// Small pieces shared by the built-in geometry effects: reading the effect parameters safely, the
// corner order of texture coordinates, the viewport the layer is drawn into, and the GL enable of
// the layer's colour FX program kind. Render task only.
#pragma once

#include <cstdint>

#include "engine/layer.h"

namespace orv {

// Layer parameter `n` as a float; NaN reads as 0.
float FxValue(const ONEGLMOVIE* layer, int n);
// FX 1 (parameter 35) or FX 2 (36) truncated and held to 0..255, so that any stored value
// (NaN, negative, huge) picks a valid step.
int32_t FxByte(const ONEGLMOVIE* layer, int n);

// Texture coordinates walked around the corners of the unit square: corners 0 to 3 are (1, 0),
// (1, 1), (0, 1), (0, 0); Next emits the current corner's coordinate and steps to the previous
// corner (3 after 0).
struct TextureCornerWalk {
    int corner = 0;
    float scaleX = 1, scaleY = 1;  // texel scale, 1 when the texture matrix does it
    void TextureCoordsClockwiseStart(int start) { corner = start & 3; }
    void TextureCoordsAntiClockwiseNext();
};

// The width and height in pixels of the viewport the layer is being drawn into.
void LayerViewportSize(const ONEGLMOVIE* layer, float* width, float* height);

void EnableTarget(uint32_t target, bool on);

// Loads the identity into the texture matrix and scales it by the layer texture's size, so that
// texture coordinates 0..1 cover the picture; leaves the modelview matrix current.
void ApplyTexelScale(const ONEGLMOVIE* layer);

}  // namespace orv
