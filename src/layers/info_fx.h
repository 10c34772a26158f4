// Status pictures drawn into a layer: geometry FX 96 "Info help" (a status page chosen by FX 1,
// over the layer's picture or alone) and FX 109 "test charts" (a small square that steps round a
// 2 x 2 cycle every frame and a large one once every 60 frames). Render task.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"
#include "engine/layer.h"

namespace orv {

void DrawInfoTextOnLayer(ONEGLMOVIE* layer);
int32_t GetInfoTextExtendedInformation(int16_t selector, ONEGLMOVIE* layer, char* text, char* extra);
const PREFS_ATTRIBUTE_KEY_VALUE* GetInfoTextKeysAutoInit(unsigned long selector, unsigned long* count);
// The layer the playback page shows for FX 2 `f`: the drawing layer at 0, layer f - 1 up to the
// layer count, else layer 0.
int32_t InfoPlaybackLayer(int32_t drawingLayer, int32_t f);
// "%2d:%2d:%2d:%2d" of a frame count at `fps`.
void FormatInfoTime(char* text, size_t size, int64_t frames, int32_t fps);

void DrawUserTestChartsOnLayer(ONEGLMOVIE* layer);
// One quad in the current colour, corners (-s, s), (-s, -s), (s, -s), (s, s).
void ShowWhiteSquare(float halfSize);
// The cell (column, row) of the small test-chart square on a frame.
void TestChartCell(uint32_t frame, int32_t* column, int32_t* row);

}  // namespace orv
