// The library window's lists and controls: the file list (video inputs, layers, then every
// indexed file), the colour and geometry FX lists (the ordered FX catalogues other subsystems
// step through), the five-way selector and the scan button. Rows can be dragged out: a library
// file (kind 3), a colour FX (kind 4) or a geometry FX (kind 5).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct LIBRARY_FILE_ROW {
    uint16_t flags = 0;  // bit 0: selected
    int16_t library = 0;
    int16_t file = 0;
};
// Rebuilds the file list; the scan calls it after every scan.
void AddFilesToFileList();
std::vector<LIBRARY_FILE_ROW> GetFileListRows();

int32_t AddGeometryFXToGeometryFXList();
int32_t AddColourFXToColourFXList();
// Id at a position of the sorted list (0 past the end); position of an id (0 when absent).
int16_t FindIndexedGeometryFXIDFromSortedList(int16_t position);
int16_t GetGeometryFXIDIndexFromSortedList(int16_t id);
int32_t FindIndexedColourFXIDFromSortedList(int16_t position);
int16_t GetColourFXIDIndexFromSortedList(int32_t id);

// The drag payload of a row.
struct LIBRARY_DRAG {
    int16_t kind = 0;  // 3 library file, 4 colour FX, 5 geometry FX
    int32_t first = 0;  // library, or the FX id
    int32_t second = 0;  // file
};
LIBRARY_DRAG FileList_Drag(const LIBRARY_FILE_ROW& row);
LIBRARY_DRAG ColourFXList_Drag(int32_t id);
LIBRARY_DRAG GeometryFXList_Drag(int16_t id);

// One file row as drawn: background (ARGB), the two number texts, the source folder box
// (empty without one), the name and the movie information line.
struct LIBRARY_FILE_ROW_TEXT {
    uint32_t background = 0;
    std::string libraryText, fileText, folderBox, name, info;
};
LIBRARY_FILE_ROW_TEXT FileList_Row(const LIBRARY_FILE_ROW& row);

// The selector: 0 Files, 1 Folders, 2 Colour FX, 3 Geometry FX, 4 Presets.
const char* LibrarySelectorChoiceName(int16_t choice);
// Switches the visible list (numbers above 4 are ignored); items as the window numbers them:
// 1 files, 2 colour FX, 3 geometry FX, 5 scan button, 7 background, 8 folders, 9 presets.
void LibrarySelectorMessages(int16_t message, int16_t choice);
bool IsLibraryWindowItemShown(int16_t item);
// "Scanning..." during a scan, else "Scan Files...".
const char* LibraryScanButtonText();
// A press of the scan button: a full scan with the progress window.
void LibraryScanButtonPress();

// Fills every list of the window (files, FX, folders, presets); the layer device calls it once.
void MakeOrvIIIFilelistWindow();

}  // namespace orv
