// The parts of a device's panel window built from panes: its buttons, the panes made of them, its
// ground picture and its window definition, and the few drawing helpers the device panels share.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/window/ButtonPanes.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

// A panel window's parts. The vectors are filled once and never grow afterwards (the definition
// points into them).
struct PanelParts {
    std::vector<BUTTON_DEF> buttons;
    std::vector<WDLISTITEM> panes;
    USERPICT_DEF ground;
    WINDOWDEF def;
};

// Fills the panes from the buttons and the definition of a hidden, templated pane window. The
// ground is the kind's picture of the same number as its dialog; it has no dialog item of its own
// (an item covering the panel would take every click).
void BuildPanel(PanelParts& p, short dialogID, short windowID, short groundItem, short width, short height,
                WDCurrentInstanceProc instance, WDUpdateProc update);

// The whole panel window drawn again (the panels are not in the Window menu, which the toolkit's
// redraw of every window goes through).
void RedrawPanel(WINDOWDEF* wd);

// A pane the callback draws itself, without the toolkit's erase.
BUTTON_DEF Pane(short item, UBCallback callback, uint32_t extra = 0);

// A round-cornered square light at the pane's left, lit or dark, on the panels' ground colour.
void Led(Rect* r, bool on);

}  // namespace orv
