// The "Hot keys" window: the selected key patch as four rows of ten on-screen keys (a key shows
// its character and its cue, is clicked to edit the cue, takes a dropped cue and can be dragged
// out), four selector buttons of the patches, and the key-edit dialog. Main thread only.
#pragma once

#include "devices/framework/cue.h"
#include "shell/window/WindowTypes.h"

namespace orv {

struct WINDOWDEF;

constexpr short kHotKeysDialogID = 847;
constexpr short kKeyEditDialogID = 848;

WINDOWDEF* GetHotKeysWindowDef();
// Opens the window where the toolkit runs and its template exists.
void OpenHotKeysWindow();
// Redraws the keys when the window is visible.
void RedrawHotKeysWindow();
// The key-edit dialog on a copy of `cue`: 1 when OK replaced the cue, 0 on cancel. Test fires the
// edited copy and stays.
short EditKeyDialog(THE_SEQ_CUE* cue, Rect* rect);

}  // namespace orv
