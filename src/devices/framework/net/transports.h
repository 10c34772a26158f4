// Hooks the transports (IP ports, MIDI endpoints, serial ports) into the port layer, and the
// idle work they need on the main thread.
#pragma once

namespace orv {

// Fills the port layer's transport table and adds PortTransportsIdle to the interface timer's
// idle pass; called once at start-up before the ports start.
void InstallPortTransports();

// Main-thread idle pass (the interface timer): finished HTTP requests call back, stream
// connections deliver their events, service discovery delivers its results.
void PortTransportsIdle();

}  // namespace orv
