#include "hud/kit/interface_images.h"

#include <array>
#include <cstddef>

namespace orv {
namespace {
std::array<INTERFACE_IMAGE, kInterfaceImageCount> gInterfaceImages;
}  // namespace

INTERFACE_IMAGE& GetInterfaceImage(int16_t index) {
    if (index < 0 || index >= kInterfaceImageCount) index = 0;
    return gInterfaceImages[static_cast<size_t>(index)];
}

}  // namespace orv
