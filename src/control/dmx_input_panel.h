// The DMX input panels: the header strip of device 69 and one panel per input slot of device 58
// (index, on/off switch and its lamp, start channel, personality and source). The panels are
// rows of the devices window; the toolkit draws and handles a slot's panel with the current edit
// set to that slot. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

struct WINDOWDEF;
struct GRID_VIEW;
struct GRID_ITEM;

constexpr short kDMXMasterDialog = 276;
constexpr short kDMXInputDialog = 277;
constexpr short kDMXMasterPicture = 921;
constexpr short kDMXInputPicture = 922;

WINDOWDEF* GetDMXMasterWindowDef();
WINDOWDEF* GetDMXInputWindowDef();
// Opens the header, then the slot panel, where the window toolkit runs and their templates exist.
void OpenDMXInputPanels();

// The slot the toolkit is drawing or handling: operations 2 and 3 set it, 1 and 4 answer it.
short SetDMXInputCurrentEdit(short op, short slot);
// The idle update of one slot: when its on state differs from the one shown, or a cue or
// configuration changed it, its panes are drawn again. 1 when it redrew.
short UpdateDisplayedDMXInput(WINDOWDEF* window, GRID_VIEW* view, GRID_ITEM* item, short slot, short operation);

// What the panes of a slot show: "DMX In 1" for the first slot, else the number; the others
// only while the slot is on.
struct DMX_INPUT_PANEL_TEXTS {
    std::string index, channel, personality, source;
    bool on = false;
};
DMX_INPUT_PANEL_TEXTS DMXInputPanelTexts(short slot);

// A click on the on/off switch of a slot: flips it, saves the device's settings and releases what
// a slot switched off drove.
void DMXInputToggle(short slot);

}  // namespace orv
