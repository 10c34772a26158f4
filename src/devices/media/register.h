// The library's registration: the movie players, their preview stages and the audio playback
// channels, and the seams they fill. The program's wiring (src/app/wiring.cpp) calls it once at
// start-up.
#pragma once

namespace orv {

void RegisterMediaDevices();

}  // namespace orv
