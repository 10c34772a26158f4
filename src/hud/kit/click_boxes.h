// Click boxes, the click clip, the scrollers and the standard sliders of the HUD.
//
// The HUD is drawn by the render task and clicked on the main thread. While an output's HUD draws,
// everything that can be clicked adds a box (rectangle, click id, two values) to the output's
// building set; `EndClickBoxDraw` publishes that set, and the main thread searches the published
// copy of the last complete frame. Publishing and searching take a short per-output lock, so a
// search never sees half of two frames.
#pragma once

#include <array>
#include <cstdint>

#include "shell/window/GenDrawing.h"
#include "shell/window/WindowTypes.h"

namespace orv {

constexpr int16_t MAX_CLICK_SCREENS = 4;
constexpr int32_t kMaxClickBoxes = 15000;
constexpr int32_t kMaxGLScrollers = 141;

struct GL_CLICK_BOX {
    uint32_t ownerKey = 0;  // id of the HUD window being drawn when the box was added
    CGRect rect;            // window-local, origin bottom left; width or height may be negative
    int32_t clickID = 0;    // never 0 in a stored box
    int32_t value1 = 0, value2 = 0;
};

struct GL_CLICK_BOX_SET {
    int16_t count = 0;
    int16_t finishedCount = 0;  // building set: boxes of the last finished frame; finished set: valid boxes
    uint32_t currentOwnerKey = 0;
    std::array<GL_CLICK_BOX, kMaxClickBoxes> boxes{};
};

// Makes `output` (0 to 3) the one receiving new boxes and empties its building set. Any other
// output is refused with one log line; boxes then go nowhere until a valid output starts.
void InitClickBoxDraw(int16_t output);
void SetDrawingScreenClickBoxDraw(int16_t output, uint32_t ownerKey);
// Adds a box to the current output's building set: not for click id 0, not past 15000 boxes, cut
// to the click clip when it is active (nothing when outside), never with width or height 0.
void AddCGRectGLClickBox(const CGRect* rect, int32_t clickID, int32_t value1, int32_t value2);
// Publishes the building set as the one the main thread searches.
void EndClickBoxDraw(int16_t output);
// The last added box of `ownerKey` containing the point (x = h, y = v; left and bottom edges in,
// right and top edges out). Outputs that are null are skipped; on false they stay untouched.
bool SearchCurrentClickBoxes(int16_t output, uint32_t ownerKey, Point point, int32_t* clickID, int32_t* value1,
                             int32_t* value2, CGRect* rect);
int32_t GetMaxClickBoxCount();
// Boxes in the building set now (for the HUD manager's own checks and the tests).
int32_t GetBuildingClickBoxCount(int16_t output);

// The click clip restricts new boxes to a visible area (scrolling panels). It applies to every
// output until reset; the rectangle stays stored.
void SetGLClickBoxClip(const CGRect* clip);
void ResetGLClickBoxClip();

// ---- Scrollers ------------------------------------------------------------------------------
struct GL_SCROLLER {
    uint32_t ownerKey = 0;
    int32_t clickID = 0;  // 0: free slot
    int32_t value1 = 0;
    int32_t pressedPart = 0;  // only in the current scroller
    int32_t* value = nullptr;
    uint32_t flags = 0;
    int32_t minimum = 0, maximum = 0, pageSize = 0;
    int32_t reserved = 0;
    float scale = 0;  // screen units per value unit
};

// Value 2 of a slider's boxes.
constexpr int32_t kScrollPartBack = 0, kScrollPartForward = 1, kScrollPartVThumb = 4, kScrollPartVTrack = 5,
                  kScrollPartHThumb = 6, kScrollPartHTrack = 7;
// The pressed part highlighted.
constexpr int32_t kScrollPressedThumb = 1, kScrollPressedBack = 2, kScrollPressedForward = 4;

void PutScrollerInScrollerArrayForClick(uint32_t ownerKey, int32_t clickID, int32_t value1, uint32_t flags,
                                        int32_t minimum, int32_t maximum, int32_t pageSize, int32_t* value,
                                        float scale);
bool FindScrollerValuesForClick(uint32_t ownerKey, int32_t clickID, int32_t value1, uint32_t* flags,
                                int32_t* minimum, int32_t* maximum, int32_t* pageSize, float* scale,
                                int32_t** value);
void GLScroller_buttonFlags(uint32_t ownerKey, int32_t clickID, int32_t part);
bool GLScroller_GetIsPartDown(uint32_t ownerKey, int32_t clickID, int32_t part);
// Empties every scroller slot (tests that build their world anew).
void ClearGLScrollers();

// The standard sliders: arrows, track and thumb, each a click box with the slider's click id and
// value 1; the scroller is registered for the click handler. The value pointer must not be null.
void DrawGLVerticalSlider(uint32_t flags, int16_t x, int16_t y, int16_t w, int16_t h, int32_t minimum,
                          int32_t maximum, int32_t pageSize, int32_t* value, uint32_t ownerKey, int32_t clickID,
                          int32_t value1, int32_t reserved);
void DrawGLHorizontalSlider(uint32_t flags, int16_t x, int16_t y, int16_t w, int16_t h, int32_t minimum,
                            int32_t maximum, int32_t pageSize, int32_t* value, uint32_t ownerKey, int32_t clickID,
                            int32_t value1, int32_t reserved);

// A click on a registered scroller's box (owner key = the output): steps (parts 0 and 1, again
// every 11 ticks while the button is held), drags the thumb (4, 6) or jumps to the track position
// (5, 7; `clickX`, `clickY` in output GL coordinates, the box in output coordinates) and drags on.
// The value is kept within minimum to maximum - page size; the pressed part is cleared at the end.
// Unregistered scrollers and other parts do nothing.
void HUDClickInGLScroller(int16_t output, int32_t clickID, int32_t value1, int32_t part, const CGRect* box,
                          float clickX, float clickY);
// One step of a held arrow: true when more than 10 ticks passed since the last step.
constexpr bool ScrollerRepeatDue(uint32_t now, uint32_t lastStep) { return now - lastStep > 10; }

// The thumb of a slider as the drawing computes it (vertical: `w`/`h` of the call); also what the
// click handler maps the pointer through.
struct GL_SLIDER_THUMB {
    float offset = 0, length = 0, scale = 0;
};
GL_SLIDER_THUMB GetGLSliderThumb(bool vertical, int32_t trackLength, int32_t minimum, int32_t maximum,
                                 int32_t pageSize, int32_t* value);

// ---- HUD window boxes -------------------------------------------------------------------------
// The HUD window being drawn on an output: its rectangle in output pixels, its local rectangle
// (0, 0, width, height), its id and the HUD scale. The window manager sets it before each window.
struct HUD_DRAW_STATE {
    CGRect viewport;
    CGRect local;
    uint32_t windowID = 0;
    float scale = 1;
};
HUD_DRAW_STATE& GetHudDrawState(int16_t output);

constexpr int32_t kClickIDWindowDrag = 81, kClickIDWindowClose = 86, kClickIDWindowResize = 88;
// Toggles the layer-output enable of mix value 1 and layer value 2, in any window.
constexpr int32_t kClickIDLayerOutputEnable = 516;
void DrawDefaultWindowCloseBox(int16_t output);
void DrawDefaultWindowResizeBox(int16_t output);

// The window's projection narrowed to `rect` of its local coordinates, and back.
void SetSubClipRect(int16_t output, const CGRect* rect);
void ResetSubClipRect(int16_t output);

}  // namespace orv
