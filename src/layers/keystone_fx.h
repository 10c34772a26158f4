// The keystone effects (the picture on a quadrilateral whose corners the user offsets, its set-up
// grid, and a block that moves and turns inside the keystoned area) and the split-into-lines
// effects. Render task, in DrawContents' state.
#pragma once

#include <cstdint>

#include "engine/layer.h"
#include "layers/quad_warp.h"

namespace orv {

// Rows 5 "Keystone 1", 9 "Setup Keystone 1" and 6 "Keystone 2 - Rotatable" (by `drawFxValue`).
void DoKeystoneFX(ONEGLMOVIE* layer);
// Rows 25 and 26, "Split into Lines 1/2 - horiz ".
void DrawThinLines(ONEGLMOVIE* layer);

// The keystone quadrilateral (top-left, bottom-left, bottom-right, top-right) of half-height r and
// aspect q with the layer's corner offsets.
KEYSTONE_ARRAY LayerKeystoneQuad(const ONEGLMOVIE* layer, float r, float q);

// The warp and quadrilateral of a layer's last keystone draw (layers 0..31; others answer null),
// for the parts that show or hand them on.
struct LAYER_KEYSTONE {
    WARP_PARAMETERS keystoneWarp;
    KEYSTONE_ARRAY keystoneQuad;
};
const LAYER_KEYSTONE* GetLayerKeystone(int32_t layer);

}  // namespace orv
