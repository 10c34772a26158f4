// Pop-up help: a small window with one line of help, shown beside the item the pointer rests on
// and hidden as soon as the pointer leaves that item. Main thread only.
#pragma once

#include <string>

#include "shell/window/WindowTypes.h"

namespace orv {

// Shows `text` in the help window with its top-left at `where`, while the pointer stays inside
// `rect` (both in the coordinates of the current port); an empty or blank text hides the help.
// Answers `text`.
const char* SetPopupWindowHelpMessage(Rect* rect, Point where, const char* text);
// A pointer move (global point): the help hides when the pointer has left its item.
void PopupHelpMouseMoved(Point global);
void HidePopupHelp();
// The text shown now ("" when hidden) and the help window's global bounds.
std::string PopupHelpText(Rect* globalBounds = nullptr);

}  // namespace orv
