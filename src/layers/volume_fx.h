// Test and preview effects for three-dimensional LED arrangements: the layer's picture read as a
// volume of 6 depth layers of 12 x 288 pixels (depth layer k in texel columns 40k..40k+11) and
// shown in 3D as a grid of small squares ("Dotmura 3D out", "Dotmura 3D texture test"), or the
// slices of a volume texture ("marble test "). Render task.
#pragma once

#include <cstdint>

#include "core/seam.h"
#include "engine/layer.h"

namespace orv {

// The volume textures of the interface images (28 to 31), from the image set above.
struct LayersImagesSeam : SeamTable {
    LayersImagesSeam() : SeamTable("LayersImages", Subsystem::Layers) {}
    // The 3D texture name of interface image `image`; 0 when it has none.
    SeamFn<uint32_t(int32_t image)> GetInterfaceImage3DTexture{this, "GetInterfaceImage3DTexture"};
};
LayersImagesSeam& LayersImages();

void Draw3dDotmura(ONEGLMOVIE* layer);
void Draw3dDotmura3dTexture(ONEGLMOVIE* layer);
void QV2008DrawMarble3dTexture(ONEGLMOVIE* layer);
void QV2008DrawBasicOrthogonal3DPlane(ONEGLMOVIE* layer);
int32_t GetDotmura3dExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);
int32_t QV2008GetDotmura3d_TextureExperiments_ExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text,
                                                                  char* extra);

// The interface image the marble test shows for its FX 1.
int32_t MarbleImageForFX(float fx1);
constexpr int32_t kDotmuraSquares = 6 * 288 * 12;
// Lists built so far (tests), and the forgetting of every list (their contexts are gone).
uint32_t GetDotmuraListBuilds();
void ForgetDotmuraLists();

}  // namespace orv
