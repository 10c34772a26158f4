// The pixel-mapping layer geometry FX (row 130 of the geometry FX table).
#pragma once

namespace orv {

struct ONEGLMOVIE;

// Draws the FX for one layer in the current output context (render task).
void DrawPerspectivePlaneWithDotmura(ONEGLMOVIE* layer);
// Forgets the display list's name (its contexts are gone; tests).
void ForgetDotmuraFXList();

}  // namespace orv
