// The live inputs' tabs of the inputs HUD window: "Video" (video input 1's switches, the options
// list of its channels and the previews of the chosen channels) and "Framestore" (the frame
// store's size and a scrollable grid of its frames). Drawn with the HUD kit on the render task;
// clicks on the main thread, where pop-up menus, faders and drags open only where the window
// toolkit runs (elsewhere such a click changes nothing).
#pragma once

#include <cstdint>

#include "shell/window/GenDrawing.h"

namespace orv {

namespace platform {
struct TbEvent;
}
struct MULTI_HUD_SCREENS;
struct ONEGLOUTPUT;

// The tabs' values of the selected type.
constexpr int32_t kInputsTabVideo = 0, kInputsTabSound = 1, kInputsTabFramestore = 10;
constexpr int32_t kFrameBufferHudWindowID = 274;
enum : long {
    kClickVideoInputSwitch = 16387,
    kClickCropSwitch = 16388,
    kClickInputFXSwitch = 16389,
    kClickVideoDigitise = 16386,
    kClickLFGInputOn = 17152,
    kClickChannelOn = 17153,
    kClickPreviewChoice = 17158,
    kClickVideoInputResize = 17159,
    kClickOptionsSlider = 29863,
};

void VideoInputHUD(ONEGLOUTPUT* output, int16_t top);
void HUDClickVideoInput(MULTI_HUD_SCREENS* window, int16_t output, platform::TbEvent* event, long clickId, long value1,
                        long value2, CGRect* box);
// The preview grid of the Video tab for n previewed channels in a window of W x H: columns,
// rows and the cell size; and the picture's place in a cell (a width x height picture whose
// rows are stretched by the aspect factor).
struct VIDEO_PREVIEW_GRID {
    int32_t columns = 1, rows = 1, cellWidth = 0, cellHeight = 0;
};
VIDEO_PREVIEW_GRID VideoPreviewGrid(int32_t previewed, int32_t W, int32_t H);
CGRect VideoPreviewPictureRect(const CGRect& cell, int32_t width, int32_t height, float aspect);
// The Framestore tab: the frame-store panel over the window.
void HUDEditFrameBufferControlTab(ONEGLOUTPUT* output, int16_t top);
void HUDEditFrameBufferControl(ONEGLOUTPUT* output, int16_t top);
void HUDClickFrameBufferControl(MULTI_HUD_SCREENS* window, int16_t output, platform::TbEvent* event, long clickId,
                                long value1, long value2, CGRect* box);
// The whole-window form of the frame-store panel (HUD window 274, "Frame Buffer Control").
void HUDEditFrameBufferControlFX(ONEGLOUTPUT* output);

// The options list's scroll offset on an output (tests).
int32_t GetVideoOptionsScroll(int16_t output);
void ResetInputsHudTabsForTest();

}  // namespace orv
