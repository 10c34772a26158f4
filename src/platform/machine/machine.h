// Facts about the machine the program runs on: the kernel's release and architecture, and the
// memory still free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orv::platform::machine {

// The kernel's release ("6.1.0-18-amd64") and hardware name ("x86_64"); empty when unknown.
std::string KernelRelease();
std::string Architecture();

// Physical memory not in use, in bytes (0 when unknown).
long AvailableMemoryBytes();
// All physical memory, in bytes (0 when unknown).
long PhysicalMemoryBytes();

}  // namespace orv::platform::machine

namespace orv::platform::machine {

// Runs a system tool by its fixed argument vector (found on PATH, never through a shell, no
// input, standard error discarded) and collects at most maxBytes of its output; a tool still
// running after timeoutMs is killed. True when the tool started; *truncated tells whether the
// output or the time ran out first.
// With `environment` the tool runs with exactly those "NAME=value" entries (no settings of the
// user's own that could change what it prints).
bool RunToolCapture(const std::vector<std::string>& argv, int timeoutMs, std::size_t maxBytes, std::string* output,
                    bool* truncated = nullptr, const std::vector<std::string>* environment = nullptr);

}  // namespace orv::platform::machine
