// The 32-byte cue parameter entry: one parameter of a preset or layer cue, with the fade that
// carries it. Stored in preset files and cue blocks, and kept in each parameter slot as the entry
// of the running fade.
#pragma once

#include <cstdint>

namespace orv {

struct ONEORVANEIIICUEPARAMETER {
    int32_t parameterNumber = 0;  // 0 = free entry; the engine reads the low 16 bits, signed
    int32_t fadeType = 0;         // 0 "Off"
    float value = 0.0f;           // first value
    float value2 = 0.0f;          // second value
    float seconds = 0.0f;         // fade time in seconds
    float option = 0.0f;          // curve or auto-fade option
    float extra[2] = {0.0f, 0.0f};
};
static_assert(sizeof(ONEORVANEIIICUEPARAMETER) == 32, "cue parameter entries are 32 bytes");

// The parameter number as the engine reads it: the low half of the first word, signed.
inline int16_t CueEntryParameter(const ONEORVANEIIICUEPARAMETER& e) {
    return static_cast<int16_t>(static_cast<uint32_t>(e.parameterNumber) & 0xFFFFu);
}

}  // namespace orv
