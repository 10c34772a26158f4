// Facts about the machine the program runs on: the kernel's release and architecture, and the
// memory still free.
#pragma once

#include <string>

namespace orv::platform::machine {

// The kernel's release ("6.1.0-18-amd64") and hardware name ("x86_64"); empty when unknown.
std::string KernelRelease();
std::string Architecture();

// Physical memory not in use, in bytes (0 when unknown).
long AvailableMemoryBytes();

}  // namespace orv::platform::machine
