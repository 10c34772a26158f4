// Small pictures of the first layers for viewers outside the render code (the VNC preview).
//
// The thread that hands a layer's new frame to its textures also samples it into a 120 x 80
// thumbnail here, while someone wants thumbnails; readers on other threads take a whole copy.
// Nobody but that thread reads the layer's image memory, which the movie code replaces at will.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orv {

struct ONEGLMOVIE;
struct ORV_IMAGE_BUFFER;

constexpr int32_t kLayerThumbWidth = 120;
constexpr int32_t kLayerThumbHeight = 80;
constexpr int32_t kLayerThumbLayers = 3;  // layers 0..2 have thumbnails

// One thumbnail: row by row, each pixel 0xAARRGGBB.
using LAYER_THUMBNAIL = std::array<uint32_t, static_cast<std::size_t>(kLayerThumbWidth * kLayerThumbHeight)>;

// Counted: each user that wants thumbnails adds one and takes it away again when done.
void WantLayerThumbnails(bool want);
bool LayerThumbnailsWanted();

// Samples an image into a thumbnail: pixel (c, r) is the image's pixel (c*W/120, r*H/80) of its
// top-left W x H area. 32-bit images (B G R A in memory) keep their alpha; U Y V Y ('2vuy') and
// Y U Y V ('yuvs') images become opaque RGB (video range, BT.601). False for other formats or
// an empty area; the thumbnail is then left as it was.
bool SampleImageToThumbnail(const ORV_IMAGE_BUFFER& image, int32_t width, int32_t height, LAYER_THUMBNAIL* out);

// The frame hand-over of a layer: when thumbnails are wanted and the layer is one of the first
// three, samples the layer's image (its movie area) into the layer's thumbnail.
void SampleLayerThumbnail(const ONEGLMOVIE* layer);

// A copy of a layer's latest thumbnail; false when there is none (yet) or the layer has none.
// `serial` (when given) is the count of thumbnails taken of that layer so far.
bool CopyLayerThumbnail(int32_t layer, LAYER_THUMBNAIL* out, uint32_t* serial = nullptr);
// Puts a thumbnail in place as the hand-over would (tests of the readers).
void StoreLayerThumbnail(int32_t layer, const LAYER_THUMBNAIL& thumbnail);
// Forgets every thumbnail (a layer that loads a new show; tests).
void ClearLayerThumbnails();

}  // namespace orv
