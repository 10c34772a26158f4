// Status pictures drawn into a layer: geometry FX 96 "Info help" (a status page chosen by FX 1,
// over the layer's picture or alone) and FX 109 "test charts" (a small square that steps round a
// 2 x 2 cycle every frame and a large one once every 60 frames). Render task.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"
#include "core/seam.h"
#include "engine/layer.h"

namespace orv {

// What the info pages take from the libraries above: the interface icons and the live video
// inputs' capture channels.
struct LayersInfoSeam : SeamTable {
    LayersInfoSeam() : SeamTable("LayersInfo", Subsystem::Layers) {}
    // Interface image `image` at (x, y), `width` wide (height from its aspect), tinted 0xRRGGBBAA.
    SeamFn<void(int32_t image, float x, float y, float width, uint32_t colour)> DrawTexturedGLRectIntoLayer{
        this, "DrawTexturedGLRectIntoLayer"};
    SeamFn<bool(int32_t input)> GetIsVideoInputOn{this, "GetIsVideoInputOn"};
    SeamFn<int32_t()> GetTotalActiveSGMultiChannelInputs{this, "GetTotalActiveSGMultiChannelInputs"};
    // The source kind (0: no source) and grabbed-frame count of active capture channel k.
    SeamFn<bool(int32_t k, int32_t* sourceKind, uint32_t* grabbedFrames)> GetSGMultiChannelCounts{
        this, "GetSGMultiChannelCounts"};
};
LayersInfoSeam& LayersInfo();

void DrawInfoTextOnLayer(ONEGLMOVIE* layer);
int32_t GetInfoTextExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);
const PREFS_ATTRIBUTE_KEY_VALUE* GetInfoTextKeysAutoInit(unsigned long selector, unsigned long* count);
// The layer the playback page shows for FX 2 `f`: the drawing layer at 0, layer f - 1 up to the
// layer count, else layer 0.
int32_t InfoPlaybackLayer(int32_t drawingLayer, int32_t f);
// "%2d:%2d:%2d:%2d" of a frame count at `fps`.
void FormatInfoTime(char* text, size_t size, int64_t frames, int32_t fps);

// The tint of capture channel k on the "Video Inputs 2" page for its grabbed-frame count, checked
// on every eleventh draw: 0x4CFF4C while frames arrive, else 0xFF4C4C (k 0..19).
uint32_t VideoInputArrivalTint(int32_t k, uint32_t grabbedFrames);
void ResetVideoInputArrival();

void DrawUserTestChartsOnLayer(ONEGLMOVIE* layer);
// One quad in the current colour, corners (-s, s), (-s, -s), (s, -s), (s, s).
void ShowWhiteSquare(float halfSize);
// The cell (column, row) of the small test-chart square on a frame.
void TestChartCell(uint32_t frame, int32_t* column, int32_t* row);

}  // namespace orv
