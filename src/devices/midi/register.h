// The library's registration: the panel kinds of the MIDI, MSC and timecode devices. The
// program's wiring (src/app/wiring.cpp) calls it once at start-up.
#pragma once

namespace orv {

void RegisterMidiDevices();

}  // namespace orv
