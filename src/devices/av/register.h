// The library's registration: the panel kinds of the serial, network and AV control devices and
// the seams they fill. The program's wiring (src/app/wiring.cpp) calls it once at start-up.
#pragma once

namespace orv {

void RegisterAVDevices();

}  // namespace orv
