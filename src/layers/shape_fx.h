// The built-in geometry effects that wrap the layer's picture around 3D shapes: spheres, discs,
// the magic lantern (a cylinder), cubes, the teapot and the kaleidoscope tunnel. Each is the draw
// function of its rows and branches on the row's id; spheres and discs draw in the row's quadric
// style. Render task, in DrawContents' state.
#pragma once

#include "engine/layer.h"

namespace orv {

void DrawSphereFX(ONEGLMOVIE* layer);       // 10 to 13, 18, 120
void DrawDiscFX(ONEGLMOVIE* layer);         // 14 to 17
void DrawMagicLanternFX(ONEGLMOVIE* layer); // 21, 24
void DrawCubeFX(ONEGLMOVIE* layer);         // 30 to 32
void DrawLayersCubeFX(ONEGLMOVIE* layer);   // 33
void DrawTeapotFX(ONEGLMOVIE* layer);       // 100
void DrawKaleidoscopeFX(ONEGLMOVIE* layer); // 20

// The lantern's radius and half-height for its FX 1, and the picture's repeats for its FX 2.
void MagicLanternShape(int32_t fx1, int32_t fx2, float* radius, float* halfHeight, int32_t* repeats);

}  // namespace orv
