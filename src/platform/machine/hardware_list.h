// Lists of the machine's hardware read from sysfs (no shell, no outside tool): one line per
// device, for the start-up probe's log and its matching.
#pragma once

#include <string>

namespace orv::platform::machine {

// "pci<vendor>,<device>: <slot>\n" per PCI device, vendor and device in lower-case hex without
// leading zeros (e.g. "pci10ee,300: 0000:03:00.0"); empty without sysfs.
std::string PciDeviceList();
// One line per Thunderbolt device ("<name> <vendor name> <device name>").
std::string ThunderboltDeviceList();
// One line per video capture node ("/dev/video0 <name>").
std::string CameraList();

}  // namespace orv::platform::machine
