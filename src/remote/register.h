// The library's registration: fills the seams and registries through which lower libraries
// reach it (the machine control and web remote panel kinds, the machine name for discovery, the
// tables through which lower subsystems reach the machine settings). The program's wiring
// (src/app/wiring.cpp) calls it once at start-up.
#pragma once

namespace orv {

void RegisterRemote();

}  // namespace orv
