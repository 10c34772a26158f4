// The mix windows (HUD windows 512 to 547, "Mix 1" to "Mix 36"): each shows its mix as the mix's
// screen type draws it, the window controls while the mixes are unlocked, and, when pixel mapping
// reads from that mix, the pixel-mix area that the operator drags and resizes here. The windows
// record where they drew each mix, and pixel mapping reads its pixels there. HUDClickMixes is the
// click function of the mix windows and of the Mixes options window (288), whose click ids it
// routes by a table of ranges.
//
// Drawn on the render task; clicks and drags on the main thread.
#pragma once

#include <cstdint>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

// Click ids of the windows.
enum : int32_t {
    kClickPixelMixArea = 513,
    kClickPixelMixDrag = 514,
    kClickPixelMixResize = 515,
    kClickMixWindowResize = 517,
    kClickMixLock = 518,
    kClickMixOptions = 523,
    kClickMixOffsetX = 538,
    kClickMixOffsetY = 539,
};

void glContextDotmuraDrawCompositedLayers(ONEGLOUTPUT* output);
void HUDClickMixes(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long value1,
                   long value2, CGRect* box);
MULTI_HUD_SCREENS MixWindowKind();

bool GetShowPixelmixArea();
void HUDMixScreenToggleDotlineMixArea();
// The centre of mix `mix`'s window as it was last drawn, in output pixels (0, 0 before).
void GetDotmuraCompositedCentre(int16_t mix, int32_t* x, int32_t* y);
// The pixel-mix area's centre (the window centre plus the read offsets) and read size.
void GetMixWindowPixelMixArea(int16_t pixelMix, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
const char* GetMixBGColourString(int32_t index);

// One step of an area drag: offsets from the start ones by the mouse's motion (screen y down),
// each held to -500..500; of a resize: the read size by the motion, held to 10..the largest.
void PixMixDragOffsets(int16_t startX, int16_t startY, int32_t dx, int32_t dy, int16_t* x, int16_t* y);
void PixMixResizeSize(int16_t startW, int16_t startH, int32_t dx, int32_t dy, int32_t maxW, int32_t maxH, int16_t* w,
                      int16_t* h);

// Mixes unlocked, area hidden, centres 0 (tests).
void ResetMixWindows();

}  // namespace orv
