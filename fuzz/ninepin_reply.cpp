// LIBS: orv_devices_av
// The 9-pin reply parser and time decoder with bytes from any deck: packets never overfill the
// reply buffer, and a decoded time is always a time (frames 0-29, seconds and minutes 0-59).
#include <cstddef>
#include <cstdint>

#include "devices/av/sony_deck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orv::SONY_PARSER parser;
    for (size_t i = 0; i < size; ++i) {
        if (!parser.Feed(data[i])) continue;
        if (parser.reply.count > parser.reply.data.size()) __builtin_trap();
        int16_t t[4];
        if (parser.reply.count >= 4 && orv::DecodeSonyTime(parser.reply.data.data(), t))
            if (t[1] > 59 || t[2] > 59 || t[3] > 29 || t[0] < 0) __builtin_trap();
    }
    return 0;
}
