// The output windows and the outputs' pop-up menus: the window definition of each output (its
// messages send clicks and pointer moves to that output's HUD), the output-type menu and the
// screen-modes menu. Main thread only.
#pragma once

#include <cstdint>

#include "core/seam.h"
#include "shell/window/WindowContents.h"

namespace orv {

// Calls from the output windows up into the HUD, which sits above the outputs. The HUD fills it
// when it registers; until then clicks answer 0 and pointer moves do nothing.
struct OutputsHudSeam : SeamTable {
    OutputsHudSeam() : SeamTable("OutputsHud", Subsystem::Outputs) {}
    SeamFn<short(int16_t output, EventRecord* event)> HudGLWindowClick{this, "HudGLWindowClick"};
    SeamFn<void(int16_t output, EventRecord* event)> MultHUDGLWindowMouseMoved{this, "MultHUDGLWindowMouseMoved"};
};
OutputsHudSeam& OutputsHud();

constexpr short kOutputWindowResource = 250;
constexpr short kOutputHudWindowID = 5123;

// The window definition of output n (0..3): resource 250 + n, HUD window id 5123 + n, title
// "Output n+1"; made once, kept for the life of the process. Null outside 0..3.
WINDOWDEF* GetOrvaneIIIOutputWindowDef(int16_t output);
short OrvaneIIIPreviewWindowMessages(short message, WINDOWDEF* wd, const WDMessageArg& arg);

// The output-type menu as it pops up (one item per row of the output menu, separators as
// separators, the current type checked).
platform::Menu BuildOrvIIIStageOptionsMenu(int16_t outputType);
// What a pop-up answer (menu id * 65536 + item, 0 none) of that menu means: true and the chosen
// row's value for an item row; false (nothing written) otherwise.
bool TakeOrvIIIStageOptionsChoice(long choice, int16_t* outputType);
// Pops the menu up at the field's top-right corner (global coordinates); true when the user chose.
bool ChooseOrvIIIStageOptionsMenu(int16_t* outputType, const Rect& rect);
// Pops up the output-type menu of an output; a choice becomes the output's type.
void DoStageOptionsMenu(int16_t output, const Rect& rect);

// The screen modes of an output's display (32 bits per pixel only), the stored mode checked.
platform::Menu BuildOrvIIIAvailableScreenModesMenu(int16_t output, short* selected);
// Pops that menu up for `output`; a choice changes nothing (screens change only in the system's
// settings) and shows the stop alert that says so. True when the user chose.
bool ChooseOrvIIIAvailableScreenModes(int16_t output, short* selection, const Rect& rect);

constexpr short kStageMenuID = 2334;

}  // namespace orv
