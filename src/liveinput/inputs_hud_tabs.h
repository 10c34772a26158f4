// The live inputs' tabs of the inputs HUD window: "Video" (video input 1's switches, the options
// list of its channels and the previews of the chosen channels) and "Framestore" (the frame
// store's size and a scrollable grid of its frames). Drawn with the HUD kit on the render task;
// clicks on the main thread, where pop-up menus, faders and drags open only where the window
// toolkit runs (elsewhere such a click changes nothing).
#pragma once

#include <cstdint>

namespace orv {

namespace platform {
struct TbEvent;
}
struct CGRect;
struct MULTI_HUD_SCREENS;
struct ONEGLOUTPUT;

constexpr int32_t kInputsTabVideo = 3, kInputsTabFramestore = 4;
constexpr int32_t kFrameBufferHudWindowID = 274;
enum : long {
    kClickVideoInputSwitch = 16387,
    kClickCropSwitch = 16388,
    kClickInputFXSwitch = 16389,
    kClickPreviewChoice = 17158,
    kClickOptionsSlider = 29863,
};

void VideoInputHUD(ONEGLOUTPUT* output, int16_t top);
void HUDClickVideoInput(MULTI_HUD_SCREENS* window, int16_t output, platform::TbEvent* event, long clickId, long value1,
                        long value2, CGRect* box);
void HUDEditFrameBufferControl(ONEGLOUTPUT* output, int16_t top);
void HUDClickFrameBufferControl(MULTI_HUD_SCREENS* window, int16_t output, platform::TbEvent* event, long clickId,
                                long value1, long value2, CGRect* box);
// The whole-window form of the frame-store panel (HUD window 274, "Frame Buffer Control").
void HUDEditFrameBufferControlFX(ONEGLOUTPUT* output);

// The options list's scroll offset on an output (tests).
int32_t GetVideoOptionsScroll(int16_t output);
void ResetInputsHudTabsForTest();

}  // namespace orv
