// The library's registration: fills the seams and registries through which lower libraries
// reach pixel mapping. The program's wiring (src/app/wiring.cpp) calls it once at start-up.
#pragma once

namespace orv {

void RegisterPixelMap();

}  // namespace orv
