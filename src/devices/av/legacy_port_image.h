// The old settings records of the AV devices hold each serial port as a 348-byte image of its
// port record: read back into a port, and written from one.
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

// The port's 348-byte image (the inverse of SerialPortFromLegacyImage).
inline void SerialPortToLegacyImage(const SERIALDEVICE& p, uint8_t* b) {
    std::memset(b, 0, kLegacyPortImageSize);
    PutLE16(b + 0, static_cast<uint16_t>(p.DeviceType));
    PutLE16(b + 2, static_cast<uint16_t>(p.InputOutputType));
    PutLE16(b + 4, static_cast<uint16_t>(p.DeviceRegisterID));
    PutLE16(b + 6, static_cast<uint16_t>(p.UseSerialPort));
    PutLE16(b + 8, static_cast<uint16_t>(p.MidiChannel));
    PutLE32(b + 12, static_cast<uint32_t>(p.uniqueID));
    PutLE16(b + 16, p.flags);
    std::memcpy(b + kLegacyPortImageSize - 256, p.theSerialPortName, 255);
}

}  // namespace orv
