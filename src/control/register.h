// The library's registration: fills the seams and registries through which lower libraries
// reach it. The program's wiring (src/app/wiring.cpp) calls it once at start-up.
#pragma once

namespace orv {

void RegisterControl();
// The end of the program: the Art-Net node stops (a node its settings kept on outlives the devices).
void ShutdownControl();

}  // namespace orv
