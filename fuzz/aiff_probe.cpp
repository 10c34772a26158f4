// LIBS: orv_devices_media
// The audio channels look into the first 2000 bytes of any file they are given for an AIFF whose
// sound they may read straight: the probe must accept anything and never point outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/media/audio_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint64_t fileSize = size + (size > 0 ? data[0] : 0) * 1000u;
    const orv::AIFF_PROBE p = orv::ProbeAIFFHeader(data, size, fileSize);
    if (p.direct && p.dataOffset + p.dataSize > fileSize) std::abort();
    return 0;
}
