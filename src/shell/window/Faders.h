// Drag faders: an integer edited by dragging. The pop-up fader opens a small fader window under
// the pointer over a control and follows vertical drags (one unit per pixel) and the arrow keys;
// the windowless fader serves GL views and follows drags, digit keys and arrows. A callback
// applies the value live. Pane type 12 only frames its rectangle. Main thread only.
#pragma once

#include <cstdint>

#include "shell/window/WindowContents.h"

namespace orv {

struct ONE_MOVINGFADER;
// Messages: 1 the value changed (or a pass ended), 2 the pop-up asks the text to show (answer a
// const char* as intptr_t, or 0 for the number) / the windowless drag ended, 4 a step is about to
// be applied (set stepMultiplier; not sent while Shift is held).
using FaderCallback = intptr_t (*)(ONE_MOVINGFADER* fader, short message);

struct ONE_MOVINGFADER {
    int value = 0;
    int* target = nullptr;
    int minimum = 0;
    int maximum = 0;
    void* userData = nullptr;
    FaderCallback callback = nullptr;
    DialogPtr window = nullptr;
    Rect rect;
    bool horizontal = false;
    uint8_t flag = 0;
    int stepMultiplier = 1;
    int step = 0;
};

// The pop-up fader's geometry.
constexpr int kFaderWindowWidth = 27;
constexpr int kFaderWindowHeight = 129;
constexpr int kFaderTravel = 87;
constexpr int kFaderReanchor = 100;  // pixels of drag after which the pointer goes back to the start

intptr_t FaderNullPosMessages(ONE_MOVINGFADER* fader, short message);
short UFInitMethods(MPANE_METHODS* m);
void UFDraw(WDLISTITEM* pane, DialogPtr dialog);
short UFMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void UFOpen(WDLISTITEM* pane, DialogPtr dialog);

// Both answer 0. A range with minimum >= maximum is refused: nothing opens and the target stays.
short NewEditMovingFader(short ignored, Rect* rect, int* target, int minimum, int maximum, FaderCallback callback,
                         void* userData);
short NewGLEditMovingFader(short mode, Rect* rect, int* target, int minimum, int maximum, FaderCallback callback,
                           void* userData);
void DrawFaderSliderGWorld(Rect* knob);

}  // namespace orv
