// The DMX output panels: the header strip of device 73 and one panel per output unit of device
// 74 (index, on/off switch and its lamp, start address, personality and output universe). The
// panels are rows of the devices window; the toolkit draws and handles a unit's panel with the
// current edit set to that unit. Main thread only.
#pragma once

#include <cstdint>

namespace orv {

struct WINDOWDEF;
struct GRID_VIEW;
struct GRID_ITEM;

constexpr short kDMXOutputMasterDialog = 278;
constexpr short kDMXOutputDialog = 279;
constexpr short kDMXOutputMasterPicture = 925;
constexpr short kDMXOutputPicture = 926;

WINDOWDEF* GetDMXOutputMasterWindowDef();
WINDOWDEF* GetDMXOutputWindowDef();
// Opens the header, then the unit panel, where the window toolkit runs and their templates exist.
void OpenDMXOutputPanels();

// The unit the toolkit is drawing or handling: operations 2 and 3 set it, 1 and 4 answer it.
short SetDMXOutputCurrentEdit(short op, short unit);
// The idle update of one unit: when its on state differs from the one shown, the picture and the
// start address and personality panes are drawn again. 1 when it redrew.
short UpdateDisplayedDMXOutputPanel(WINDOWDEF* window, GRID_VIEW* view, GRID_ITEM* item, short unit, short operation);

}  // namespace orv
