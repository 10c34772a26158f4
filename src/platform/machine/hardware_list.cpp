/*
 * Builds each list by walking one sysfs folder: Entries gives the sorted device paths, and
 * FirstLine reads the small attribute files under them. An attribute that cannot be read becomes
 * an empty text, so its device still gets a line.
 */
#include "platform/machine/hardware_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace orv::platform::machine {

namespace fs = std::filesystem;

namespace {

std::string FirstLine(const fs::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

std::vector<fs::path> Entries(const char* folder) {
    std::vector<fs::path> list;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields no entries instead of throwing.
    for (const auto& e : fs::directory_iterator(folder, ec)) list.push_back(e.path());
    // The iterator's order is unspecified; sorting makes the lists repeatable.
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

std::string PciDeviceList() {
    std::string text;
    for (const fs::path& d : Entries("/sys/bus/pci/devices")) {
        // Base 16 accepts the 0x prefix, so "0x0300" prints as 300; an unreadable file gives 0.
        const unsigned long vendor = std::strtoul(FirstLine(d / "vendor").c_str(), nullptr, 16);
        const unsigned long device = std::strtoul(FirstLine(d / "device").c_str(), nullptr, 16);
        char line[160];
        std::snprintf(line, sizeof line, "pci%lx,%lx: %s\n", vendor, device, d.filename().c_str());
        text += line;
    }
    return text;
}

std::string ThunderboltDeviceList() {
    std::string text;
    for (const fs::path& d : Entries("/sys/bus/thunderbolt/devices"))
        text += d.filename().string() + " " + FirstLine(d / "vendor_name") + " " + FirstLine(d / "device_name") + "\n";
    return text;
}

std::string CameraList() {
    std::string text;
    for (const fs::path& d : Entries("/sys/class/video4linux"))
        text += "/dev/" + d.filename().string() + " " + FirstLine(d / "name") + "\n";
    return text;
}

}  // namespace orv::platform::machine
