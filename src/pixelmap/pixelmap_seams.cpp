/*
 * Holds the one PixelMapServicesSeam and hands out a mutable reference.
 */
#include "pixelmap/pixelmap_seams.h"

namespace orv {

namespace {
PixelMapServicesSeam gServices;
}

PixelMapServicesSeam& PixelMapServices() { return gServices; }

}  // namespace orv
