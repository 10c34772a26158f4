// The multi-window HUD: movable GL windows drawn over each output by the render task. One window
// table (46 kinds plus 3 dialogs) serves all 4 outputs, each with its own visibility, position
// and drawn rectangle per window; one z-ordered window list (bottom first) decides drawing order
// and which window takes a click. The pages that windows show register their draw and click
// functions by window id (HudWindowKinds); a row without them draws its frame only.
//
// The render task walks the list and the main thread reorders it or moves windows under one
// short lock, so neither sees the other half done.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "core/seam.h"
#include "hud/kit/hud_tables.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/WindowTypes.h"

namespace orv {

struct ONEGLOUTPUT;

// What the window manager asks of pixel mapping, a library above it: whether it is on (its
// "pixel Mixes" window is sized to the output only then).
struct HudPixelMapSeam : SeamTable {
    HudPixelMapSeam() : SeamTable("HudPixelMap", Subsystem::HudKit) {}
    SeamFn<bool()> GetIsDotmuraOn{this, "GetIsDotmuraOn"};
};
HudPixelMapSeam& HudPixelMap();

constexpr int16_t kMultiHudOutputs = 4;
constexpr int32_t kMultiHudRows = 46;
constexpr int32_t kMultiHudDialogRows = 3;

// Window flags.
enum : uint32_t {
    kHudWinDisabled = 0x1,
    kHudWinListed = 0x4,          // on the Screen Select page
    kHudWinAlwaysShown = 0x8,
    kHudWinMinimumSize = 0x10,
    kHudWinNoBackground = 0x20,
    kHudWinNoTitle = 0x40,
    kHudWinWindowedOutput = 0x4000,  // drawn while the output is not full screen (and only such)
    kHudWinGreen = 0x8000,
    kHudWinShownWhenHudOff = 0x10000,
    kHudWinFixedSize = 0x20000,
    kHudWinNoMinimum = 0x40000,
};

// Window ids.
enum : int32_t {
    kHudIDScreen = 11, kHudIDStats = 12, kHudIDPixelMixes = 13, kHudIDLibraries = 14, kHudIDDMXArtnet = 19,
    kHudIDLayers = 20, kHudIDScreenSelect = 80, kHudIDInputs = 81, kHudIDOverlay = 96, kHudIDMixes = 288,
    kHudIDFirstMix = 512, kHudIDLastMix = 559, kHudIDProjectionMix = 97
};

struct MULTI_HUD_OUTPUT_STATE {
    uint8_t visible = 0;
    int16_t x = 0, y = 0;
    CGRect drawn;  // output GL coordinates, origin bottom left; set by the drawing loop
};

// One window: the kind's row plus its state on each output.
struct MULTI_HUD_WINDOW {
    int32_t id = 0;
    int32_t kind = 0;
    int16_t width = 0, height = 0;
    uint32_t flags = 0;
    const char* title = "";
    int16_t priority = 0;
    std::array<MULTI_HUD_OUTPUT_STATE, kMultiHudOutputs> out{};
};

// Holds the window table and list still against the render task's walk (main-thread code that
// reads or writes rows directly).
std::unique_lock<std::recursive_mutex> LockMultiHUD();

// The table rows (0 to 45) and the dialog rows (0 to 2); null outside.
MULTI_HUD_WINDOW* GetMultiHUDRow(int32_t row);
MULTI_HUD_WINDOW* GetMultiHUDDialogRow(int32_t row);
// The first row with this id, or 0 when none has it.
int32_t MultiHUDScreenFindPageForID(int32_t id);

bool GetIsMultiHUDScreenOn(int16_t output, int32_t id);
int32_t SetMultiHUDScreenOn(int16_t output, int32_t id, bool on);
int32_t ResetHUDPosition(int16_t output, int32_t id);
int32_t SetHUDPresetPosition(int16_t output, int32_t id, uint32_t fields, const CGRect* rect);
int32_t GetHUDPosition(int16_t output, int32_t id, CGRect* rect);
int32_t EnableDisableMultiHUDScreen(int32_t id, bool enable);
void HUD_InsertDialog(int16_t output, int32_t id);
void HUD_RemoveDialog(int16_t output, int32_t id);
void bringToFrontByHUD_ID(int16_t output, int32_t id);
// The mix windows (ids 512 to 559) above the ordinary windows, below Screen Select (raise), or
// back among them, in ascending id order either way.
void SetMixLayerVisibility(bool raise);
// The projection-screen mix window (id 97) just under Screen Select (raise) or among the
// ordinary windows.
void SetKelmarHUDVisibility(bool raise);
// The output is cleared to black on its next frame (a window moved, closed or resized).
void RequestMultiHUDClear(int16_t output);
// Whether the last HUD mouse position lies in (x, y, w, h) of the window being drawn.
bool MultiHUDTestMouseInRect(int16_t output, int16_t x, int16_t y, int16_t w, int16_t h);

// Empties the list and adds every row that is not disabled, in priority order (a load).
void RebuildMultiHUDWindowList();
// The ids in the list, bottom first.
int32_t GetMultiHUDWindowListIDs(int32_t* ids, int32_t capacity);
// Every row back to its start values and the list emptied (tests).
void ResetMultiHUD();

// The placement of a window of `kind`, size w x h at (x, y) on a W x H output, as the drawing loop
// computes it: GL rectangle, origin bottom left. Kind 6 clamps x and y (written back).
CGRect PlaceMultiHUDWindow(int32_t kind, int16_t w, int16_t h, int16_t* x, int16_t* y, int32_t W, int32_t H);

// Render task: the GL state a window draws in (viewport from the window being drawn, one unit to
// one pixel, blending on), set again by pages whose previews changed it.
void SetMultiHUDWindowGLState(int16_t output);
// Render task: draws one output's windows.
void OrvaneIIIMultiHUD(ONEGLOUTPUT* output);
// Main thread: a click in the output window (1: handled) and a pointer move.
short MultiHudGLWindowClick(int16_t output, EventRecord* event);
void MultHUDGLWindowMouseMoved(int16_t output, EventRecord* event);
// A click on no window of the toolkit: the full-screen output whose display holds the point takes
// it as a click on its HUD (1), else 0.
short MultiHUDDesktopClick(EventRecord* event);
// The same with the point already in output GL coordinates (origin bottom left): the HUD's own
// click entry for scripted clicks and tests. `modifiers` as in an event.
bool MultiHUDClickAt(int16_t output, float x, float y, uint16_t modifiers);
// Main thread: follows the mouse while its button is held and sizes window `id` on this output
// within the limits, from the press of `event` (when given); without a held button the window is
// only brought within them.
void DoMultiHUDResize(int16_t output, int32_t id, const EventRecord* event, int16_t minWidth, int16_t minHeight,
                      int16_t maxWidth, int16_t maxHeight);
// Where the last click on this output's HUD landed (output GL coordinates), for click functions
// that act on the position.
void GetMultiHUDLastClick(int16_t output, float* x, float* y);
// A global pointer position in output GL coordinates; without an output window the global
// coordinates are taken as the output window's own (false then).
bool MultiHUDGlobalToOutput(int16_t output, Point global, float* x, float* y);
// A point of the output window's content (top-down) in global coordinates.
Point MultiHUDOutputToGlobal(int16_t output, Point local);
// A point in output GL coordinates (y up) as a global point, `dx` to the right: where pop-ups and
// editors opened from the HUD are placed.
Point MultiHUDPointToGlobal(int16_t output, float x, float y, float dx = 0);
// The last click on this output's HUD as a global point, `dx` to the right.
Point MultiHUDLastClickToGlobal(int16_t output, float dx = 0);
// Output size the last frame drew with (outputs that are null are skipped).
void GetMultiHUDOutputSize(int16_t output, int32_t* width, int32_t* height);
// Output size the last frame drew with (the click and move paths convert with it).
void SetMultiHUDOutputSize(int16_t output, int32_t width, int32_t height);

}  // namespace orv
