// Catches every byte offered to the input distribution through the program's capture monitor,
// for the port tests that check what reached the input side and from which port.
#pragma once

#include "devices/framework/capture.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/register.h"
#include "devices/framework/services.h"

#include <cstdint>
#include <vector>

namespace orvtest {

struct CapturedByte {
    int16_t kind, port, value;
};

// The bytes caught since the last call, oldest first: the monitor's received-byte records.
inline std::vector<CapturedByte> TakeCapturedBytes() {
    orv::CaptureNullProcess();
    std::vector<CapturedByte> out;
    for (const orv::THE_SEQ_CUE& r : orv::CapturedCues())
        if (r.DeviceType == orv::kCaptureDevice && r.Command == orv::kCaptureByteIn)
            out.push_back({r.DeviceID, r.Data3, r.Data1});
    orv::CaptureButtonPress(2);  // clear, which also starts the count again
    return out;
}

// Registers the framework as the program does, switches input capture of received bytes on and
// drops what an earlier test left behind.
inline void InstallByteCapture() {
    orv::RegisterDeviceFramework();
    orv::ResetCaptureForTests();
    orv::StartCaptureMonitorForTests();
    orv::CaptureButtonPress(1);   // input on
    orv::CaptureButtonPress(10);  // received bytes
    TakeCapturedBytes();
}

}  // namespace orvtest
