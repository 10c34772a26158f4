// The flat built-in geometry effects: plane variants that scale or crop the picture, tiles,
// flicker, and the shutters that draw masks instead of the picture. Each is the draw function of
// its geometry FX row and branches on the row's id (`drawFxId`). Render task, in the state that
// DrawContents leaves: layer translation and rotations on the modelview, colour (1, 1, 1, strobe
// alpha), the layer texture bound and rectangle texturing and the colour FX program kind on.
#pragma once

#include <cstdint>

#include "engine/layer.h"

namespace orv {

void DrawInfinitePlane(ONEGLMOVIE* layer);       // 1
void DrawUnityScalePlane(ONEGLMOVIE* layer);     // 2, 7
void DrawFillScreenPlane(ONEGLMOVIE* layer);     // 4
void DrawStretchPlane(ONEGLMOVIE* layer);        // 22
void DrawPanoramaSlices(ONEGLMOVIE* layer);      // 23
void DrawTiles(ONEGLMOVIE* layer);               // 40 to 44
void DrawFlicker(ONEGLMOVIE* layer);             // 45, 46
void DrawShutteredFrame(ONEGLMOVIE* layer);      // 70, 71
void DrawShutteredRectangle(ONEGLMOVIE* layer);  // 60, 61
void DrawIrisShutter(ONEGLMOVIE* layer);         // 72
void DrawPolygonShutter(ONEGLMOVIE* layer);      // 62

// The tile a stepping tile effect shows on frame `counter` of an nx by ny grid.
void SteppingTile(int32_t counter, int32_t nx, int32_t ny, int32_t* column, int32_t* row);
// The radii of the iris (FX 72) for a size and softness: the hole's radius at least 0.055, the
// inner (soft) radius at least 0.01.
void IrisRadii(float absSize, int32_t softness, float* outer, float* inner);
// Side count of the polygon shutter (FX 62) for its FX 1: 3 to 28.
int32_t PolygonSides(int32_t fx1);

}  // namespace orv
