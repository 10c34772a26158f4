// The library's registration: fills the seams and registries through which lower libraries
// reach the HUD pages. The program's wiring (src/app/wiring.cpp) calls it once at start-up.
#pragma once

namespace orv {

void RegisterHudPages();

}  // namespace orv
