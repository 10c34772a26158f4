// LIBS: orv_devices_framework
// Stored serial port settings records are read back from the settings file, which may have been
// edited or damaged: unpacking and turning the codes into line settings must accept anything.
#include "devices/framework/serialports.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    orv::SERIAL_PORT_SETTINGS s;
    if (orv::UnpackSerialPortSettings(bytes, &s)) {
        orv::platform::serial::SerialSettings line;
        orv::SerialSettingsFromCodes(s.rate, s.dataBits, s.stopBits, s.parity, &line);
        char text[64];
        orv::SerialShortFormText(&s, text, sizeof text);
    }
    return 0;
}
