// Where display identification data (EDID) comes from on Linux: the kernel's DRM connectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::platform {

struct DisplayEdid {
    std::string connector;        // for example "card0-HDMI-A-1"
    bool connected = false;       // the connector's status file says "connected"
    std::vector<uint8_t> bytes;   // the whole EDID as the kernel gives it (128 bytes per block)
};

// Every DRM connector under `root` (normally "/sys/class/drm") that offers a non-empty EDID,
// connected ones first, each group in name order. A machine without DRM gives an empty list.
std::vector<DisplayEdid> ReadDrmEdids(const std::string& root = "/sys/class/drm");

}  // namespace orv::platform
