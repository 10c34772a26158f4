// The old settings records of the AV devices hold each serial port as a 348-byte image of its
// port record: read back into a port.
#pragma once

#include <cstdint>
#include <cstring>

#include "devices/framework/ports.h"
#include "devices/framework/settings.h"

namespace orv {

constexpr size_t kLegacyPortImageSize = 348;

inline void SerialPortFromLegacyImage(const uint8_t* b, SERIALDEVICE* p) {
    p->DeviceType = static_cast<int16_t>(GetLE16(b + 0));
    p->InputOutputType = static_cast<int16_t>(GetLE16(b + 2));
    p->DeviceRegisterID = static_cast<int16_t>(GetLE16(b + 4));
    p->UseSerialPort = static_cast<int16_t>(GetLE16(b + 6));
    p->MidiChannel = static_cast<int16_t>(GetLE16(b + 8));
    p->uniqueID = static_cast<int32_t>(GetLE32(b + 12));
    p->flags = GetLE16(b + 16);
    p->awaitedKind = 0;
    std::memcpy(p->theSerialPortName, b + kLegacyPortImageSize - 256, 256);
    p->theSerialPortName[255] = 0;
}

}  // namespace orv
