// LIBS: orv_devices_av
// The VISCA reply parser with bytes from any camera: it stays in its four states, and every
// reply it ends is an acknowledge, a completion or an error with a one-byte code.
#include <cstddef>
#include <cstdint>

#include "devices/av/camera_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::CAMERA_REPLY_PARSER parser;
    for (size_t i = 0; i < size; ++i) {
        int32_t command = -1, error = -1;
        const bool ended = orv::ViscaReplyFeed(parser, data[i], &command, &error);
        if (parser.state != 0 && parser.state != 1 && parser.state != 2 && parser.state != 0xFF) __builtin_trap();
        if (parser.state == 1 && (parser.address < 1 || parser.address > 8)) __builtin_trap();
        if (!ended) continue;
        if (data[i] != 0xFF || parser.state != 0) __builtin_trap();
        if (command < 10 || command > 12 || error < 0 || error > 255) __builtin_trap();
        if (command != 12 && error != 0) __builtin_trap();
    }
    return 0;
}
