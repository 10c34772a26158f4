// The port, channel and command pop-ups of the device panels and cue lists, shown with the
// window toolkit's pop-up menus over the clicked cell. Main thread.
#pragma once

#include <string>
#include <vector>

#include "devices/framework/port_menus.h"

namespace orv {

// The items as given (separators, disabled headers and marks kept); `markedItem` (1-based) lies
// under the cell's top-left corner. `rect` is a Rect of the current port, or null for the mouse
// position. Answers the 1-based item chosen, 0 when none was (or the toolkit is not running).
short PortMenuPopUp(const std::vector<PORT_MENU_ITEM>& items, short markedItem, void* rect);
// Item texts with the menu metacharacters of the toolkit ("-" a separator, "(" disabled);
// `checkedItem` is check-marked and lies under the cell.
short CommandMenuPopUp(const std::vector<std::string>& items, short checkedItem, void* rect);

}  // namespace orv
