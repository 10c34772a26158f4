// The cue editor's dialog (293): the parameter grid with its fade-type pop-ups and number
// editors, the run, defaults and snapshot buttons, the "Commands" button with the preset command
// menu, and the layer and mix targets. It works on the editor state of cue_editor.h.
// Main thread only; the dialog is modal.
#pragma once

#include <cstdint>

#include "shell/window/Faders.h"

#include "shell/window/GridList.h"
#include "shell/window/WindowContents.h"

namespace orv {

// Runs the dialog until OK or Cancel; *ok tells which. False when no dialog can be shown (the
// window toolkit is not running or has no template), with nothing changed.
bool RunCueEditWindow(int16_t* ok);

// While the dialog runs (tests): its window and its parameter and target grids.
WINDOWDEF* GetCueEditWindowDef();
GRID_VIEW* GetCueEditParameterGrid();
GRID_VIEW* GetCueEditTargetGrid();

// The cue editor's scrolling number: the moving fader over `where` between the parameter's
// controller limits (-100..100 without), starting at `*value`; the final value is left in `*value`.
// While it moves, the live parameter and the edited field of the entry follow.
short EditOrvaneIIIParameterScrollingNumberCueEditWindow(short index, Rect* where, short parameter, long* value);
intptr_t EditParameterCallBackInCueEditWindow(ONE_MOVINGFADER* fader, short message);

}  // namespace orv
