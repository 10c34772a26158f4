// The "Edit Pixel Units" window: the unit edit list as a grid of seven columns (kind, name,
// universe, channel, x, y, orientation) with OK, Cancel, Import, Export and Reset buttons, run
// app-modal over the window toolkit. Each cell edits its field of the list element through a menu,
// the name editor or a number editor within the field's limits.
#pragma once

#include <cstdint>

namespace orv {

struct WINDOWDEF;
struct GRID_VIEW;

constexpr short kEditPixelUnitsDialog = 5457;

// Runs the window until OK (1) or Cancel (2); 0 when it cannot be opened (no window toolkit, no
// template). The list must have been filled first (the dialog's opening step).
int16_t RunEditPixelUnitsWindow();

// The window and its grid while it runs.
WINDOWDEF* GetEditPixelUnitsWindowDef();
GRID_VIEW* GetPixelUnitView();
// Called once the window is open and drawn, before it waits for the user (scripted input that
// needs the laid-out grid); null for none.
using EditPixelUnitsOpenedHook = void (*)(WINDOWDEF* window, GRID_VIEW* grid);
void SetEditPixelUnitsOpenedHook(EditPixelUnitsOpenedHook hook);

}  // namespace orv
