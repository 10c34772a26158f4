// What the HUD pages ask of pixel mapping, a sibling library the program wires to them: its network
// status and output state for the "DMX Artnet" page, and for the mix windows whether a pixel mix
// reads from a mix and where (its offsets from the mix window's centre and its read size).
#pragma once

#include <cstdint>

#include "core/seam.h"

namespace orv {

struct HudPagesPixelMapSeam : SeamTable {
    HudPagesPixelMapSeam() : SeamTable("HudPagesPixelMap", Subsystem::HudPages) {}
    SeamFn<bool(char* text)> GetNetworkConnectionInfo{this, "GetNetworkConnectionInfo"};
    SeamFn<bool()> GetIsDotmuraOn{this, "GetIsDotmuraOn"};
    SeamFn<bool()> GetIsDotmuraDMXOutputOn{this, "GetIsDotmuraDMXOutputOn"};
    SeamFn<bool()> GetInBlackout{this, "GetInBlackout"};
    SeamFn<bool(int16_t pixelMix)> GetIsDotlineMixActive{this, "GetIsDotlineMixActive"};
    SeamFn<void(int16_t pixelMix, int16_t* x, int16_t* y, int16_t* width, int16_t* height)> GetOffsetsFromImageCentre{
        this, "GetOffsetsFromImageCentre"};
    SeamFn<void(int16_t pixelMix, int16_t x, int16_t y, int16_t width, int16_t height)> SetOffsetsFromImageCentre{
        this, "SetOffsetsFromImageCentre"};
    // The largest area one pixel mix reads (the pixel-mapping canvas).
    SeamFn<void(int32_t* width, int32_t* height)> GetLargestPixelMixReadSize{
        this, "GetLargestPixelMixReadSize", [](int32_t* w, int32_t* h) {
            if (w) *w = 1920;
            if (h) *h = 1080;
        }};
};
HudPagesPixelMapSeam& HudPagesPixelMap();

}  // namespace orv
