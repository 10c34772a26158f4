// LIBS: orv_control
// The interface box's firmware file and the scripted USB transport's script: text from a file,
// checked line by line before anything goes to a device.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/usb_dmx.h"
#include "platform/usb/usb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<orv::OIB_FIRMWARE_RECORD> records;
    std::string error;
    if (orv::ParseOIBFirmware(text, &records, &error)) {
        for (const auto& r : records)
            if (r.length > 16) __builtin_trap();
    }
    orv::platform::usb::ScriptedUsb scripted;
    scripted.LoadScript(text, &error);
    return 0;
}
