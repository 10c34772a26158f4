// LIBS: orv_devices_av
// The input module's answers with bytes from any line: a completed answer is a byte value, the
// parser's state stays one of its own, and only a well-formed answer completes.
#include <cstddef>
#include <cstdint>

#include "devices/av/hospital.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::AdamSwitchParser parser;
    for (size_t i = 0; i < size; ++i) {
        const int v = parser.Feed(data[i]);
        if (v < -1 || v > 255) __builtin_trap();
        if (v >= 0 && (data[i] != '\r' || i < 9 || data[i - 9] != '!')) __builtin_trap();
        const int s = parser.State();
        if (s < 0 || (s > 8 && s != 11)) __builtin_trap();
    }
    return 0;
}
