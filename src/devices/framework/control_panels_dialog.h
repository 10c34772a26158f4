// The "Show Device Setup" dialog: the panel kinds whose unit count the user may change, with an
// On/Off cell per kind (a toggle, or a pull-down of counts for kinds with several units). Changes
// take effect when the panels are next initialised (at once with "Apply Now").
//
// Main thread only.
#pragma once


namespace orv {

namespace platform {
struct TbRect;
}
using Rect = platform::TbRect;

struct GRID_ITEM;
struct GRID_VIEW;

constexpr short kShowDeviceSetupDialog = 132;

// 2 when the user asked to apply the changes now, 1 when something was clicked or OK was
// pressed, 0 when cancelled without a click (also when the dialog cannot open).
short ControlPanelsEnable();
// The one list view of the panel kinds whose count can be edited: the list pane of this dialog and
// the data-browser list of the preferences dialog. A click in the On/Off cell toggles a one-unit
// kind; for a kind with several units this dialog pulls the counts down.
GRID_VIEW* GetPreferencesView();

// The On/Off cell's click: toggles a one-unit kind, else pulls the counts down; 0x800 redraws.
short EnableWindow(GRID_ITEM* cell, Rect* rect);

}  // namespace orv
