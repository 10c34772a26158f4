// The library window on screen: dialog 266 with the five-way selector, the file, folder, colour
// FX, geometry FX and preset grids, the scan button and the background strip. It is made once at
// start-up (when the window toolkit runs; shown unless it was closed when the program last quit),
// closes by hiding and comes back from the Window menu.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/window/GridList.h"
#include "shell/window/WindowContents.h"

namespace orv {

// Copies the rows into the grids and opens the window; false when there is no toolkit or no
// template (the lists are filled all the same). At start-up (`atStartUp`) the window shows only
// where the settings keep it shown: with no stored place (a first start) it opens hidden, listed
// in the Window menu, as there is no room for it beside the first windows on a 1920 x 1080 screen.
bool OpenLibraryWindow(bool atStartUp = false);
// The idle pass: the window's lists follow a scan's new file list once they have been made.
void LibraryWindowIdle(short flags);
WINDOWDEF* GetFilelistWindowDef();
// The grid of a window item: 1 files, 2 colour FX, 3 geometry FX, 8 folders, 9 presets.
GRID_VIEW* GetLibraryGrid(int16_t item);
// Shows one list (0 Files .. 4 Presets) and hides the others.
void SelectLibraryWindowList(int16_t choice);
// A scan made a new file list; the window takes it on its next idle pass.
void FileListChanged();
void RedrawScanningButton();
void RedrawFileListWindow();

// The preset command menu popped up at `where` (the current port's coordinates) for `preset`;
// the choice is performed. True when an item was chosen.
bool DoPresetCommandMenuAt(int16_t context, int16_t preset, Rect* where);
// The preset's name in the in-place editor over `where`; OK renames. True when renamed.
bool EditPresetNameAt(int16_t preset, Rect* where);

// The pop-up of a device's cue cell (a Rect of the current port, or null): the device windows'
// pop-up when there is one, else a toolkit menu at the cell. Answers the 1-based item, 0 none.
short DevicePopUp(const std::vector<std::string>& items, short checkedItem, void* cell);

// Tests: the window and its grids gone, as before start-up.
void CloseLibraryWindowForTests();

}  // namespace orv
