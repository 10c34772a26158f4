// The interface image table: every image and font of the HUD by its 16-bit index. Until an image
// is loaded its texture name and size are 0, so drawing it shows nothing.
#pragma once

#include <cstdint>

namespace orv {

constexpr int16_t kInterfaceImageCount = 124;
constexpr uint32_t kInterfaceImageAdditive = 0x1;  // drawn with additive blending

struct INTERFACE_IMAGE {
    uint32_t texture = 0;  // rectangle texture name
    int16_t width = 0, height = 0;
    uint32_t flags = 0;
};

// The row of `index`; any index outside 0 to 123 gives row 0.
INTERFACE_IMAGE& GetInterfaceImage(int16_t index);

}  // namespace orv
