// LIBS: orv_control
// Every datagram that reaches the OSC port: the message and bundle parser, the argument decoder
// and the address resolution with its actions on the layers, mixes and preset queue.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "control/osc.h"
#include "engine/media_server_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The trace lines would go to standard output.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    orv::SetMaxOrvLayers(2, 32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static orv::ONE_OSC_CONTROLLER unit;
    orv::ParseOSCPacket(&unit, data, static_cast<long>(size));
    return 0;
}
