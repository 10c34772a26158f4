// The frame-grabber card's application settings (preferences dialog rows): the default input
// size, how many frame-grabber inputs are in use, the direct mode (the source menu offers the
// card's inputs) and the blue-cut mode (the card's no-signal picture shown as black).
//
// Setters take (operation, value) as every dialog-backed preference does: 1 current value,
// 2 store, 5 supported; the input count also answers 3/4 and the range 1..20 (5, 7, 8).
#pragma once

#include <cstdint>

namespace orv {

long SetLFGInputSize(short operation, long value);
long SetLFGMaxActiveVideoInputs(short operation, long value);
long SetLFGDirectMode(short operation, long value);
long SetLFGBlueCutMode(short operation, long value);

// The stored values (the input count within 1 to 20).
int32_t GetLFGInputChannelCount();
bool GetLFGDirectMode();
bool GetLFGBlueCutMode();
int32_t GetLFGDefaultInputSize();

// Back to the start-up values (tests).
void ResetFrameGrabberSettingsForTest();

}  // namespace orv
