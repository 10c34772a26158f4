// The parts of a device's panel window built from panes: its buttons, the panes made of them, its
// ground picture and its window definition, and the few drawing helpers the device panels share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/window/ButtonPanes.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

// The panels' common colours (ARGB) and text font.
constexpr uint32_t kPanelGround = 0xFF262A30;
constexpr uint32_t kPanelText = 0xFFFFFFFF;
constexpr uint32_t kPanelDimText = 0xFF8A94A0;
constexpr uint32_t kPanelBoxFill = 0xFF3A4048;
constexpr uint32_t kPanelButtonFill = 0xFF34506A;
constexpr uint32_t kPanelOnFill = 0xFF2E7D32;
constexpr uint32_t kPanelBoxFrame = 0xFF7A8490;
constexpr short kPanelFont = 31;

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

// Opens the panel window when the window toolkit runs and its dialog template exists; 0 otherwise.
short OpenPanelWindow(WINDOWDEF* wd);

// The height of the panel's ground picture, or `fallback` when there is none.
short PanelPictureHeight(short dialogID, short fallback);

// The panel's update callback run for `instance` with the panel's port current, when its window is
// open and shown (the interface timer's refresh).
void RefreshPanel(WINDOWDEF* wd, short instance);

// Closes the panel window and gives the definition its first flags again (tests).
void ResetPanelWindow(WINDOWDEF* wd);

// A framed text box on the panel's ground: the panes' labels, values and buttons (a time or a
// status line in a font of its own).
void PanelTextBox(Rect* r, const std::string& text, uint32_t fill = kPanelBoxFill, uint32_t colour = kPanelText,
                  short font = kPanelFont);

// A round-cornered square light at the pane's left, lit or dark, on the panels' ground colour.
void Led(Rect* r, bool on);

}  // namespace orv
