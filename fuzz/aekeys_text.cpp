// LIBS: orv_layers orv_engine orv_core
// Keyframe text comes from browsers and from files dropped beside the program: the key-set parser
// on arbitrary bytes. No crash, the table holds exactly the frames up to the last key, the keys'
// frame numbers match their records, and every frame of a drawn set places the layer somewhere.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/aekeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::ONE_AEKEY_SET set;
    set.sourceText.assign(reinterpret_cast<const char*>(data), size);
    set.hasSourceText = true;
    orv::ParseAEKeysFile(&set);
    if (set.lastFrameIndex >= orv::kAEKeyFrameCapacity) std::abort();
    if (set.lastFrameIndex != 0) {
        if (set.frames.size() != set.lastFrameIndex + 1u) std::abort();
        if (set.frames[set.lastFrameIndex].frame != static_cast<int32_t>(set.lastFrameIndex) + 1) std::abort();
        for (std::size_t f = 0; f < set.frames.size(); ++f)
            if (set.frames[f].frame != 0 && set.frames[f].frame != static_cast<int32_t>(f) + 1) std::abort();
        for (const std::int64_t frame : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{65535}, std::int64_t{1} << 40}) {
            orv::AEKEY_PLACEMENT p;
            if (!orv::AEKeysPlacementForFrame(set, frame, 23, 1920, &p)) std::abort();
            if (p.keyIndex > set.lastFrameIndex || !std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
        }
    }
    return 0;
}
