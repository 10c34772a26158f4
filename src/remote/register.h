// Registration of the remote-control subsystem: the machine control device and the web remote
// device, the command rows of the web server, and the tables through which lower subsystems
// reach the machine settings, the preset broadcast and the web server's panel writers.
#pragma once

namespace orv {

// Call once at start-up (the program's wiring does); calling it again changes nothing.
void RegisterRemote();

}  // namespace orv
