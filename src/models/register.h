// The 3D models' registration: fills the seams through which the render engine, the layers and
// the mixes reach the model slots, the model editor and the exact maps. The program's wiring calls
// it once.
#pragma once

namespace orv {

void RegisterModels();

}  // namespace orv
