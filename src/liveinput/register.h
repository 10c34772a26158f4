// The live inputs' registration: fills the seams and registries through which lower libraries
// reach the render timers, the sound input and its FX. The program's wiring calls it once.
#pragma once

namespace orv {

void RegisterLiveInput();

}  // namespace orv
