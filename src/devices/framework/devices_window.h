// The devices window: one simple list (pane type 18) over the list of control-panel instances,
// each row showing that instance's own control panel. A panel keeps its own window definition and
// dialog: the devices window hosts the dialog hidden, draws the panel there for the row's unit
// and copies the pixels into the row; a click or drag on a row goes to the panel's pane under
// the point, in the panel's own coordinates, with the hosted dialog placed under the row so that
// mouse tracking reads the pointer where the user sees the panel.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace orv {

namespace platform {
struct TbRect;
class Window;
}  // namespace platform
struct BRIX_DEVICE;
struct WINDOWDEF;
struct GRID_VIEW;
struct GRID_ITEM;
struct GRID_MESSAGE;

constexpr short kDevicesWindowDialog = 131;
constexpr short kDevicesWindowID = 2050;

// Opens the devices window (or shows it again); 0 without the window toolkit or its template.
short OpenBrixCommandsWindow();
WINDOWDEF* GetDevicesWindowDef();
GRID_VIEW* GetDevicesView();

// The list's callbacks.
short DeviceViewMessages(short message, const GRID_MESSAGE& args);
const char* DeviceViewDraw(GRID_ITEM* item, short columnId, uint8_t* scratch);
short OpenBrixDevice(GRID_ITEM* item, platform::TbRect* cell);
short TestDeviceViewSelectionFlags(short op, GRID_ITEM* item);

// The height of an instance's row: its device's answer to message 4 for the unit (0: no row).
short DeviceRowHeight(const BRIX_DEVICE* entry);

// The panel dialog a row draws from: the panel's own dialog, opened when needed and kept hidden
// (out of the Window menu); null when the device has no panel or its template is missing.
platform::Window* HostedPanelDialog(WINDOWDEF* panel);

// Idle work: at most every 6 ticks, while the window is visible, every row in view is drawn
// again for its unit and the panel's update callback runs for it.
void BrixCommandsNullProcess();
// Draws every row in view now (idle work without the tick limit).
void UpdateDisplayedBrixCommands();

// The instance list changed: the window draws its rows again.
void DevicesWindowListChanged();

// Closes the window and forgets the hosted panels (tests, and a toolkit restart).
void ResetDevicesWindowForTests();

}  // namespace orv
