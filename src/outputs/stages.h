// Output stages: the four outputs as the display side sees them. Each stage is bound to a display
// (or to nothing), has an output type that decides what the render engine draws, and goes full
// screen on its display or draws into its output window.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/render.h"
#include "platform/gl/gl.h"

namespace orv {

struct ONEORV3STAGE {
    std::atomic<int16_t> fullScreen{0};
    int16_t fullScreenShown = 0;
    int16_t whichFullScreen = 0;
    int16_t windowVisibleShown = 0;
    std::atomic<int16_t> outputType{0};
    int16_t antiAliasLevel = 0;
    int32_t hudOnOff = 0;
    int32_t hudShown = 0;
    uint8_t showButtonDirty = 0;
    std::atomic<uint8_t> hasDisplay{0};  // read by the render task (the beam positions)
    uint8_t isFirstDisplay = 0;
    int32_t modeWidth = 0, modeHeight = 0, modeRefreshHz = 0, modeBitsPerPixel = 0;
    std::atomic<uint32_t> displayID{0};  // display index + 1; 0 when unbound
    float displayBounds[4] = {0, 0, 0, 0};
    uint8_t gotoFullScreenAtStartup = 0;
    uint8_t setFullScreenSizeAtStartup = 0;
    int32_t fullScreenWidthAtStartup = 0, fullScreenHeightAtStartup = 0;
    uint8_t windowWasVisible = 0;
    std::atomic<uint8_t> windowVisible{1};  // the output window is open (read by the render task)
    char outputWindowName[31] = {};
    uint8_t setPresetAtStartup = 0;
    int16_t currentGammaPreset = 0;
    uint8_t settingsChanged = 0;
    double measuredRefreshPeriod = 0.0;
    int32_t useDisplayIndex = 0;
};

struct ORV_OUTPUT_MENU_ROW {
    int16_t kind;  // 2 item, 0 separator
    int16_t value;
    const char* label;
    int16_t minimumLayers;
};

constexpr int kNumOutputMenuRows = 8;
const std::array<ORV_OUTPUT_MENU_ROW, kNumOutputMenuRows>& GetOutputMenu();

ONEORV3STAGE* GetOrvaneIIIStage(int16_t output);
int16_t GetOrvaneIIIStageCount();
int16_t GetNumPreviewWindows();
uint8_t GetIsOrvaneIIIFullScreen(int16_t output);
// Whether the output's picture is seen: it is full screen, or its output window is open. The
// render task draws an output by its type only then, and clears it otherwise.
uint8_t GetIsOrvaneIIIStageShown(int16_t output);
uint8_t GetStageScreenParameters(int16_t output, int32_t* width, int32_t* height, int32_t* refreshHz, int32_t* bitsPerPixel);
uint32_t GetDisplayIDForStage(int16_t output);
ORV_PORT GetOrvaneIIIPreviewWindowPtrForStage(int16_t output);
const char* GetFullScreenOutputTypeText(int16_t output);

// Display lookups over the current display list.
int16_t CountOrvaneIIIGDevices();
// The n-th display (0-based), or null.
const platform::GlDisplayInfo* GetNthOrvaneIIIGDevice(int16_t n);
// Index of the first display whose top-left corner is that of the display with this id; 0 when none.
int16_t GetOrvaneIIIGDeviceIndexFromCGDisplayID(uint32_t displayID);
// False when a window with these global bounds lies wholly inside a full-screen output.
bool OrvaneDeviceWindowVisible(const ORV_RECT16& globalBounds);

// Binds the outputs to the accelerated displays in order (see the display list of the GL layer).
void SetStagesToFirstTwoScreens();
// Full screen on the bound display, and back to the output window. Both do nothing when they do
// not apply (no display, already in that state).
void OrvaneIIIEnterFullScreen(int16_t output);
void OrvaneIIILeaveFullScreen(int16_t output);
// Sets the output type and hands it to the render engine.
void SetStageOutputType(int16_t output, int16_t outputType);


}  // namespace orv
