// The GL interface kit's registration: fills the seams through which the render engine and the
// layers reach the interface images and the kit's drawing. The program's wiring
// (src/app/wiring.cpp) calls it once at start-up.
#pragma once

namespace orv {

void RegisterHudKit();

}  // namespace orv
