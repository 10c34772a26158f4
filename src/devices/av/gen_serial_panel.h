// The custom serial device's user side: its panel (one row per unit in the devices window: the
// unit number, the device name, the output port, the activity light and the ten preset buttons),
// the preset editor dialog, and the cue-list cells of its cues (the unit and preset menus, the
// four command fields and the x, y and text value editors).
//
// Main thread only, except the cells' drawing, which runs wherever the cue list draws (the main
// thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"

namespace orv {

struct WINDOWDEF;
struct GRID_VIEW;
struct GRID_ITEM;

constexpr short kGenSerialPanelDialog = 171;
constexpr short kGenSerialPanelPicture = 171;
constexpr short kGenSerialPresetDialog = 1171;
constexpr short kGenSerialWindowID = 1024;

// Panel items.
enum : short {
    kGenSerialItemNumber = 1,
    kGenSerialItemName = 2,
    kGenSerialItemPort = 3,
    kGenSerialItemLight = 4,
    kGenSerialItemFirstPreset = 5,  // 5 to 14: presets 1 to 10
    kGenSerialItemGround = 15
};

// The panel's window definition (the devices window draws its rows from it).
WINDOWDEF* GenSerialWindowDef();
// Opens the panel window where the window toolkit runs and its template exists; 1 when open.
short OpenGenSerialPanel();
// The height of one unit's row: the panel picture's height (a fallback without the toolkit).
short GenSerialPanelHeight();
short SetCurrentEditGenSerial(short operation, short instance);
// The interface timer's pass for one unit: the light when its lit state changed, and after an
// applied XML configuration the devices window.
short GenSerialUpdateMessage(WINDOWDEF* window, GRID_VIEW* view, GRID_ITEM* item, short instance, short op);
void GenSerialPanelIdle(short flags);

// The preset editor dialog on one preset (index from 0); 1 for OK, 0 for Cancel or no dialog.
short PresetOptionsDialogue(short mode, short unit, int preset);

// The cue-list cells. Drawing answers true when it drew into the row being drawn.
bool DrawGenSerialCommandCell(const THE_SEQ_CUE* cue);
bool DrawGenSerialDeviceCell(const THE_SEQ_CUE* cue);
// The four fields' texts as the row draws them ("%d. %s", "x %d" / "x ---", "y ...", "s ...").
std::vector<std::string> GenSerialCommandFieldTexts(const THE_SEQ_CUE* cue);
// Where the four fields sit in a command cell of that width (from its left edge): preset 100, x
// 80, y 80 and s 140 points wide; a narrower cell shows the preset and only the values its
// preset uses, in shorter fields (width 0: not shown).
struct GEN_SERIAL_CELL_PARTS {
    short left[4] = {};
    short width[4] = {};
};
GEN_SERIAL_CELL_PARTS GenSerialCommandParts(const THE_SEQ_CUE* cue, short cellWidth);
// Kinds 1 and 7 the unit menu; 2 and 8 the preset menu (left part) or the value under the mouse.
short EditGenSerialCueCell(short kind, THE_SEQ_CUE* cue, void* rect);
// Edits the x (part 1), y (2) or s (3) value of a cue with the editor its preset asks for;
// 1 when something was edited.
short EditPresetValue(THE_SEQ_CUE* cue, void* rect, int part);

void ResetGenSerialPanelForTests();

}  // namespace orv
