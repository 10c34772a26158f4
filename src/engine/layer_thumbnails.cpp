/*
 * Keeps a small picture of each layer's current image for whoever displays them. Sampling costs
 * time on every frame, so it happens only while at least one user has asked for it through
 * WantLayerThumbnails. SampleLayerThumbnail shrinks the layer's image into a local buffer and
 * stores it under a lock. Readers take a copy together with a serial number that tells them
 * whether the picture has changed.
 */
#include "engine/layer_thumbnails.h"

#include <atomic>
#include <mutex>

#include "engine/layer.h"
#include "engine/movie_open.h"

namespace orv {
namespace {

// A count of users, not a flag, so one viewer closing does not stop the pictures for another.
std::atomic<int32_t> gWanted{0};

struct ThumbSlot {
    LAYER_THUMBNAIL pixels{};
    bool present = false;
    uint32_t serial = 0;
};
// Guards gThumbs as a whole.
std::mutex gThumbLock;
std::array<ThumbSlot, kLayerThumbLayers> gThumbs;

uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void WantLayerThumbnails(bool want) {
    if (want) {
        gWanted.fetch_add(1);
    } else {
        int32_t n = gWanted.load();
        // Stops at 0, so an unmatched release cannot make the count negative and swallow a later
        // request. A failed exchange reloads n, and the test runs again on the fresh value.
        while (n > 0 && !gWanted.compare_exchange_weak(n, n - 1)) {
        }
    }
}

bool LayerThumbnailsWanted() { return gWanted.load() > 0; }

bool SampleImageToThumbnail(const ORV_IMAGE_BUFFER& image, int32_t width, int32_t height, LAYER_THUMBNAIL* out) {
    if (out == nullptr || image.pixels == nullptr || width <= 0 || height <= 0) return false;
    // The requested size is cut to the buffer, so the sampled positions cannot run past its
    // pixels.
    if (width > image.width) width = image.width;
    if (height > image.height) height = image.height;
    if (width <= 0 || height <= 0 || image.rowBytes <= 0) return false;
    const uint32_t format = image.pixelFormat;
    const bool argb = format == kPixelFormatARGB32;
    const bool yuv = format == kPixelFormat2vuy || format == kPixelFormatYuvs;
    if (!argb && !yuv) return false;
    const bool lumaFirst = format == kPixelFormatYuvs;
    for (int32_t r = 0; r < kLayerThumbHeight; ++r) {
        const int64_t sy = static_cast<int64_t>(r) * height / kLayerThumbHeight;
        const uint8_t* row = image.pixels + static_cast<size_t>(sy) * static_cast<size_t>(image.rowBytes);
        for (int32_t c = 0; c < kLayerThumbWidth; ++c) {
            // Takes the nearest pixel without averaging. Since c stays below kLayerThumbWidth, sx
            // stays below width: halfway across a 640-pixel image it is 320.
            const int64_t sx = static_cast<int64_t>(c) * width / kLayerThumbWidth;
            uint32_t value = 0;
            if (argb) {
                const uint8_t* p = row + sx * 4;  // B G R A
                value = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
                        (static_cast<uint32_t>(p[1]) << 8) | p[0];
            } else {
                // One group of four bytes holds two pixels sharing their colour difference.
                const uint8_t* g = row + (sx / 2) * 4;
                const int cb = (lumaFirst ? g[1] : g[0]) - 128;
                const int cr = (lumaFirst ? g[3] : g[2]) - 128;
                const int luma = lumaFirst ? g[(sx & 1) ? 2 : 0] : g[(sx & 1) ? 3 : 1];
                // Video-range BT.601 in fixed point, scaled by 256, with 128 added for rounding.
                // With neutral colour, luma 16 gives 0 and luma 235 gives 255; brighter input
                // overshoots, hence the clamps.
                const int y = (luma - 16) * 298;
                value = 0xFF000000u | (static_cast<uint32_t>(Clamp255((y + 409 * cr + 128) >> 8)) << 16) |
                        (static_cast<uint32_t>(Clamp255((y - 100 * cb - 208 * cr + 128) >> 8)) << 8) |
                        Clamp255((y + 516 * cb + 128) >> 8);
            }
            (*out)[static_cast<size_t>(r * kLayerThumbWidth + c)] = value;
        }
    }
    return true;
}

void SampleLayerThumbnail(const ONEGLMOVIE* layer) {
    if (layer == nullptr || !LayerThumbnailsWanted()) return;
    const int32_t index = layer->layerIndex;
    if (index < 0 || index >= kLayerThumbLayers || layer->imageBuffer == nullptr) return;
    LAYER_THUMBNAIL thumb;
    // Sampling goes into a local first, so the lock is held only for the copy and a failure keeps
    // the previous picture.
    if (!SampleImageToThumbnail(*layer->imageBuffer, layer->movieBox.right, layer->movieBox.bottom, &thumb)) return;
    StoreLayerThumbnail(index, thumb);
}

bool CopyLayerThumbnail(int32_t layer, LAYER_THUMBNAIL* out, uint32_t* serial) {
    if (layer < 0 || layer >= kLayerThumbLayers || out == nullptr) return false;
    std::lock_guard<std::mutex> g(gThumbLock);
    const ThumbSlot& slot = gThumbs[static_cast<size_t>(layer)];
    // Written even when there is no picture and the result is false.
    if (serial) *serial = slot.serial;
    if (!slot.present) return false;
    *out = slot.pixels;
    return true;
}

void StoreLayerThumbnail(int32_t layer, const LAYER_THUMBNAIL& thumbnail) {
    if (layer < 0 || layer >= kLayerThumbLayers) return;
    std::lock_guard<std::mutex> g(gThumbLock);
    ThumbSlot& slot = gThumbs[static_cast<size_t>(layer)];
    slot.pixels = thumbnail;
    slot.present = true;
    ++slot.serial;
}

void ClearLayerThumbnails() {
    std::lock_guard<std::mutex> g(gThumbLock);
    for (ThumbSlot& slot : gThumbs) {
        // The pixels stay in memory, but readers get false until the next store.
        slot.present = false;
        slot.serial = 0;
    }
}

}  // namespace orv
