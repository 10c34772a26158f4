// The plain ways of drawing a layer's picture (the flat plane and its variants), the erase that
// makes trails, the texture-unit tidy-up after a draw, and the display lists of the 3D shapes.
// Render task only, with a GL context current (BlurMode excepted).
#pragma once

#include <cstdint>

#include "engine/layer.h"

namespace orv {

void DrawBasicOrthogonalPlane(ONEGLMOVIE* layer);
void DrawBasicOrthogonalPlanePixelZoom(ONEGLMOVIE* layer);
void DrawPerspectivePlane(ONEGLMOVIE* layer);
void DrawBasicOrthogonalPlaneDoubleSided(ONEGLMOVIE* layer);
void DrawTestForBlurEnable(ONEGLMOVIE* layer);

// The plane quad of the current layer: 2·T wide and 2 high at size 1, texture row 0 at the top.
void DrawPlaneQuad(const ONEGLMOVIE* layer);

void EraseScreenUsingGeometry(bool tinted, float amount);
void EraseScreenUsingGeometryClearsShitOn10_3_5();
void DisableTextureUnitsAfterDraw(int16_t count);
// Builds each shape list that is not built yet (teapot, sphere, disc) in the current share group.
void GenerateGeometryLists();
// Forgets the list names (the contexts that held them are gone); the next generation builds anew.
void ForgetGeometryLists();
uint32_t GetTeapotGeometryList();
uint32_t GetSphereGeometryList();
uint32_t GetDiscGeometryList();
// The blur switch, the setter of the "BlurFX/Enable" preference: operation 1 reads it, 2 sets it
// to `value` (and answers it), 5 answers 1 (the setter is there); others answer 0.
int32_t BlurMode(int32_t operation, int32_t value);
// Applies the saved "BlurFX/Enable" of the settings file through BlurMode (off when not saved).
void LoadBlurModePreference();

// The GL enable of the colour FX program kind in use (set by the colour FX; 0 = none), and the
// white texture used by the erase (the lookup textures provide theirs; a 1x1 of our own until then).
void SetGlFragmentTextureMode(uint32_t target);
uint32_t GetglFragmentTextureMode();

}  // namespace orv
