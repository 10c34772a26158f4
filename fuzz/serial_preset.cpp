// LIBS: orv_devices_av
// The custom serial preset language with any text: the compiled bytes never pass the buffer,
// whatever the cue values and the cue text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/av/custom_serial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const int16_t data1 = static_cast<int16_t>(data[0] | (data[1] << 8));
    const int16_t data2 = static_cast<int16_t>(data[2] | (data[3] << 8));
    orv::GEN_PRESET_VAR x, y;
    x.low = static_cast<int16_t>(data[4] * 3 - 300);
    y.low = static_cast<int16_t>(data[5] * 7 - 900);
    const size_t half = (size - 6) / 2;
    const std::string preset(reinterpret_cast<const char*>(data + 6), half);
    const std::string text(reinterpret_cast<const char*>(data + 6 + half), size - 6 - half);
    static std::vector<uint8_t> out(orv::kPresetCompileBufferSize);
    const size_t n = orv::CompilePresetString(preset.c_str(), data1, data2, text.c_str(), x, y, out.data());
    if (n > orv::kPresetCompileBufferSize) __builtin_trap();
    return 0;
}
