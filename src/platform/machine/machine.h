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

// For the whole process: blocks of 256 KB and more (decoded pictures, conversion buffers) are
// taken from the system and given back to it when freed. By default the C library raises that
// limit after the first large block is freed, and later ones come from the heap of whichever
// thread asks; movie threads come and go with every movie, and each heap they pass through keeps
// what it held resident, so the program grew with every play of a cue list. Call once, early.
void KeepLargeBlocksOutOfTheHeap();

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

namespace orv::platform::machine {

// The processor's clock in MHz: the kernel's highest frequency of processor 0
// (cpufreq/cpuinfo_max_freq), else the first "cpu MHz" line of /proc/cpuinfo; 0 when neither
// says. The paths are parameters so a test can give its own files.
double ProcessorClockMHz(const std::string& cpuinfoPath = "/proc/cpuinfo",
                         const std::string& cpufreqPath = "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
// The clock as the program's reports show it: "2400Mhz", or "unknown Mhz" when it is not known.
std::string ProcessorClockText(double mhz);

}  // namespace orv::platform::machine
