// The idle work the transports (IP ports, MIDI endpoints, serial ports) need on the main thread.
#pragma once

namespace orv {

// Main-thread idle pass (the interface timer): finished HTTP requests call back, stream
// connections deliver their events, service discovery delivers its results.
void PortTransportsIdle();

}  // namespace orv
