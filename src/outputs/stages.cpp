/*
 * Keeps one record per output and derives from it the port the render engine draws to.
 * SetStagesToFirstTwoScreens copies the display list and hands accelerated displays to outputs;
 * entering or leaving full screen and changing the output type then update the record. Those three
 * change the record first and ask GetOrvaneIIIPreviewWindowPtrForStage afterwards, because it
 * reads the record. The fields shared with the render task are atomic one by one, not as a group.
 */
#include "outputs/stages.h"

#include <cstdio>
#include <string>

#include "core/logs.h"
#include "engine/seams.h"
#include "outputs/display_info.h"
#include "outputs/draw_modes.h"
#include "platform/gl/gl.h"

namespace orv {
namespace {

std::array<ONEORV3STAGE, kMaxOutputs> TheStages;
constexpr int16_t numPreview = 4;
// Read by the render task (through GetDisplayIDForStage) while the main thread binds displays.
std::atomic<int32_t> displayCount{0};
int32_t openGLScreenCount = 0;
std::array<std::atomic<uint32_t>, 4> displayIDs{};
std::array<platform::GlDisplayInfo, 4> gDisplays{};

// The separator rows also carry value 0, the value of "No output", so a lookup by value has to
// test the kind as well.
constexpr std::array<ORV_OUTPUT_MENU_ROW, kNumOutputMenuRows> theOutputMenu = {{
    {2, 0, "No output", 0},
    {2, 11, "Separate outputs No FX", 0},
    {2, 12, "Separate outputs with FX", 0},
    {0, 0, "(-", 0},
    {2, 101, "Mixed All Layers with FX", 0},
    {0, 0, "(-", 0},
    {2, 102, "Widescreen Layers Left", 0},
    {2, 103, "Widescreen Layers Right", 0},
}};

const char* kWindowTitles[4] = {"Output 1", "Output 2", "Output 3", "Output 4"};

bool ValidOutput(int16_t output) { return output >= 0 && output < kMaxOutputs; }

}  // namespace

const std::array<ORV_OUTPUT_MENU_ROW, kNumOutputMenuRows>& GetOutputMenu() { return theOutputMenu; }

ONEORV3STAGE* GetOrvaneIIIStage(int16_t output) {
    return ValidOutput(output) ? &TheStages[static_cast<size_t>(output)] : nullptr;
}

int16_t GetOrvaneIIIStageCount() {
    int16_t n = 0;
    for (const auto& s : TheStages) n = static_cast<int16_t>(n + (s.hasDisplay ? 1 : 0));
    return n;
}

int16_t GetNumPreviewWindows() { return numPreview; }

uint8_t GetIsOrvaneIIIFullScreen(int16_t output) {
    if (!ValidOutput(output)) return 0;
    return static_cast<uint8_t>(TheStages[static_cast<size_t>(output)].fullScreen.load() & 0xFF);
}

uint8_t GetIsOrvaneIIIStageShown(int16_t output) {
    if (!ValidOutput(output)) return 0;
    const ONEORV3STAGE& s = TheStages[static_cast<size_t>(output)];
    return (s.fullScreen.load() != 0 || s.windowVisible.load() != 0) ? 1 : 0;
}

// The pointers may be null for values that are not wanted. Rebinding does not clear the mode
// fields, so an output that lost its display still reports the old mode; the values count only
// when the result is not 0.
uint8_t GetStageScreenParameters(int16_t output, int32_t* width, int32_t* height, int32_t* refreshHz, int32_t* bitsPerPixel) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (!s) return 0;
    if (width) *width = s->modeWidth;
    if (height) *height = s->modeHeight;
    if (refreshHz) *refreshHz = s->modeRefreshHz;
    if (bitsPerPixel) *bitsPerPixel = s->modeBitsPerPixel;
    return s->hasDisplay;
}

uint32_t GetDisplayIDForStage(int16_t output) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (s && s->hasDisplay) return s->displayID;
    // An unbound output answers with the first listed display, or with 1, the id of display index
    // 0, while the list is empty.
    return displayCount.load() > 0 ? displayIDs[0].load() : 1u;  // the main display
}

ORV_PORT GetOrvaneIIIPreviewWindowPtrForStage(int16_t output) {
    if (!ValidOutput(output)) output = 0;
    const ONEORV3STAGE& s = TheStages[static_cast<size_t>(output)];
    ORV_PORT port;
    port.title = kWindowTitles[output];
    if (s.fullScreen.load() && s.hasDisplay) {
        // Ids are display index + 1, so id 2 goes to screen 1. The bounds below put height before
        // width: 1920 x 1080 becomes {0, 0, 1080, 1920}.
        const uint32_t index = s.displayID - 1;
        port.screen = static_cast<int32_t>(index);
        port.fullScreen = true;
        port.bounds = {0, 0, static_cast<int16_t>(s.displayBounds[3]), static_cast<int16_t>(s.displayBounds[2])};
        return port;
    }
    // The output window: a 640 x 360 window on the first display, or offscreen without displays.
    // An output of type "No output" keeps its window out of sight: it would only be an empty
    // black window over the outputs that show something.
    const bool window = platform::CurrentGlBackend() == platform::GlBackend::Window && s.outputType.load() != 0;
    port.screen = window ? 0 : -1;
    port.bounds = {0, 0, 360, 640};
    // Output 1's window opens under the devices window, beside the cue lists, where the first
    // windows leave it uncovered on a 1920 x 1080 screen; the others cascade from there.
    port.windowLeft = static_cast<int16_t>(8 + 24 * output);
    port.windowTop = static_cast<int16_t>(566 + 24 * output);
    return port;
}

const char* GetFullScreenOutputTypeText(int16_t output) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (!s) return "N/A";
    for (const auto& row : theOutputMenu)
        if (row.kind == 2 && row.value == s->outputType.load()) return row.label;
    return "N/A";
}

int16_t CountOrvaneIIIGDevices() { return static_cast<int16_t>(platform::ListGlDisplays().size()); }

const platform::GlDisplayInfo* GetNthOrvaneIIIGDevice(int16_t n) {
    // Owns the entries the result points to: a pointer lasts until the same thread calls again,
    // and other threads have their own list.
    static thread_local std::vector<platform::GlDisplayInfo> list;
    list = platform::ListGlDisplays();
    if (n < 0 || static_cast<size_t>(n) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(n)];
}

// The first pass finds the display with the id, the second the first entry with the same corner,
// so displays mirrored at one position share an index. A result of 0 can mean the first display or
// no match.
int16_t GetOrvaneIIIGDeviceIndexFromCGDisplayID(uint32_t displayID) {
    const auto list = platform::ListGlDisplays();
    const platform::GlDisplayInfo* display = nullptr;
    for (const auto& d : list)
        if (static_cast<uint32_t>(d.index + 1) == displayID) display = &d;
    if (!display) return 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].x == display->x && list[i].y == display->y) return static_cast<int16_t>(i);
    return 0;
}

// Shared edges count as inside. With a full-screen output from 0, 0 to 1920, 1080, a window whose
// right edge is at 1920 can be hidden, while one reaching 1921 counts as visible.
bool OrvaneDeviceWindowVisible(const ORV_RECT16& w) {
    for (int16_t o = 0; o < numPreview; ++o) {
        const ONEORV3STAGE& s = TheStages[static_cast<size_t>(o)];
        if (!s.hasDisplay || !s.fullScreen.load()) continue;
        const float left = s.displayBounds[0], top = s.displayBounds[1];
        const float right = left + s.displayBounds[2], bottom = top + s.displayBounds[3];
        // The union of the two equals the full-screen rectangle: the window lies inside it.
        if (w.left >= left && w.top >= top && w.right <= right && w.bottom <= bottom) return false;
    }
    return true;
}

void SetStagesToFirstTwoScreens() {
    displayCount = 0;
    openGLScreenCount = 0;
    for (auto& s : TheStages) {
        s.hasDisplay = 0;
        s.displayID = 0;
    }
    const std::vector<platform::GlDisplayInfo> list = platform::ListGlDisplays();
    for (const auto& d : list) {
        if (displayCount >= 4) break;
        gDisplays[static_cast<size_t>(displayCount)] = d;
        displayIDs[static_cast<size_t>(displayCount++)] = static_cast<uint32_t>(d.index + 1);
    }
    // i walks the displays and openGLScreenCount the outputs. A display without acceleration uses
    // up no output: if only the second and third are accelerated, output 0 gets the second and
    // output 1 the third.
    for (int32_t i = 0; i < displayCount; ++i) {
        const platform::GlDisplayInfo& d = gDisplays[static_cast<size_t>(i)];
        if (openGLScreenCount >= kMaxOutputs) break;
        ONEORV3STAGE& s = TheStages[static_cast<size_t>(openGLScreenCount)];
        if (!d.accelerated) {
            s.hasDisplay = 0;
            continue;
        }
        if (openGLScreenCount == 0) TheStages[0].isFirstDisplay = 1;
        // The id goes in before hasDisplay is set, so when the render task sees the new binding,
        // its id is already in place.
        s.displayID.store(displayIDs[static_cast<size_t>(i)].load());
        s.hasDisplay = 1;
        s.displayBounds[0] = static_cast<float>(d.x);
        s.displayBounds[1] = static_cast<float>(d.y);
        s.displayBounds[2] = static_cast<float>(d.width);
        s.displayBounds[3] = static_cast<float>(d.height);
        s.modeWidth = d.width;
        s.modeHeight = d.height;
        s.modeRefreshHz = d.refreshHz;
        s.modeBitsPerPixel = d.bitsPerPixel;
        ++openGLScreenCount;
    }
    for (int16_t o = 0; o < numPreview; ++o) {
        ONEORV3STAGE& s = TheStages[static_cast<size_t>(o)];
        if (!s.hasDisplay) continue;
        // Applies to outputs 0 and 1, and only with three or more outputs bound. useDisplayIndex
        // counts the listed displays, accelerated or not, so 2 picks the third; an index outside
        // the list keeps the id given above.
        if (openGLScreenCount > 2 && o < 2 && s.useDisplayIndex >= 0 && s.useDisplayIndex < displayCount)
            s.displayID.store(displayIDs[static_cast<size_t>(s.useDisplayIndex)].load());
        s.setFullScreenSizeAtStartup = 0;
    }
}

void OrvaneIIIEnterFullScreen(int16_t output) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (!s || s->fullScreen.load() != 0 || !s->hasDisplay) return;
    // Remembered so that leaving full screen reopens the window only if it was open before.
    s->windowWasVisible = s->windowVisible.load();
    s->windowVisible.store(0);
    SetGLLoopRunning(false);
    // Set before the port is asked for: with the flag still 0 the call below would return the
    // output window again.
    s->fullScreen.store(1);
    SetOrvIIICurrentVisiblePort(output, GetOrvaneIIIPreviewWindowPtrForStage(output), nullptr);
    SetGLLoopRunning(true);
}

void OrvaneIIILeaveFullScreen(int16_t output) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (!s || s->fullScreen.load() != 1) return;
    s->fullScreen.store(0);
    SetOrvIIICurrentVisiblePort(output, GetOrvaneIIIPreviewWindowPtrForStage(output), nullptr);
    if (s->windowWasVisible) s->windowVisible.store(1);
}

void SetStageOutputType(int16_t output, int16_t outputType) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(output);
    if (!s) return;
    // Stored before the port is built, which reads the type: in a window, type 0 gives screen -1
    // and another type screen 0. A full-screen output stays on its display whatever the type.
    s->outputType.store(outputType);
    SetOutputOptions(output, outputType, s->antiAliasLevel);
    // The output's window appears or goes with its type.
    SetOrvIIICurrentVisiblePort(output, GetOrvaneIIIPreviewWindowPtrForStage(output), nullptr);
}

}  // namespace orv
