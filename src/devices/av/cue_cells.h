// The cue-list cell editors shared by the serial and AV devices: the device cell pops a menu of
// the device's units, the command cell the device's commands (or its own menu).
#pragma once

#include <string>
#include <vector>

#include "devices/framework/cue.h"

namespace orv {

// A pop-up of `items` over the cell with item `current` (1-based) marked; the 1-based item
// chosen, or 0.
short PopUpChoice(const std::vector<std::string>& items, short current, void* rect);
// "<prefix> 1" .. "<prefix> count".
std::vector<std::string> NumberedItems(const char* prefix, short count);
// The device's command menu over the cell (kind 8: every selected cue of the list); 1 when chosen.
short EditCueCommand(short kind, THE_SEQ_CUE* cue, void* rect);

}  // namespace orv
