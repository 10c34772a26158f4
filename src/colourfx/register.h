// The library's registration: fills the seams and registries through which lower libraries
// reach the colour FX. The program's wiring (src/app/wiring.cpp) calls it once at start-up.
#pragma once

namespace orv {

void RegisterColourFX();

}  // namespace orv
