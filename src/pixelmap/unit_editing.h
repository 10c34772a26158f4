// Unit editing: the modal "Edit Pixel Units" dialog over a working copy of the units (the unit
// edit list, kept sorted by unit id), its cells and menus, and the clicks of the pixel-mapping
// HUD page, which edit the live units directly. The windows and pop-ups themselves belong to the
// window toolkit and the HUD kit; here every action takes the user's choice as its argument, and
// a menu is handed out as a list of items.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pixelmap/pixel_mapping.h"

namespace orv {

// ---- The unit edit list ------------------------------------------------------------------------
const std::vector<ONE_EDIT_PIXELUNIT>& GetEditPixelUnitLinkedList();
void ClearAllDotlinesEditUnits();
// Insert a copy in unit-id order.
void AddPixelUnitToList(const ONE_EDIT_PIXELUNIT* unit);
void AddImportedPixelUnitToList(const ONE_EDIT_PIXELUNIT* unit);
// Zeroes every element and numbers the unit ids 1, 2, 3 ... in list order.
void ResetAllDarerizuzaEditUnits();
// Appends all-zero units with the following unit ids until the list has one element per slot.
void MakeSurePixelUnitListIsFilledUpToNumPixelUnitsAfterImport();
// The element at a list position (null outside the list), for the cell actions.
ONE_EDIT_PIXELUNIT* GetEditPixelUnit(size_t position);

// ---- The dialog --------------------------------------------------------------------------------
// Dialog items.
enum : int16_t {
    kEditUnitsOK = 1,
    kEditUnitsCancel = 2,
    kEditUnitsImport = 5,
    kEditUnitsExport = 6,
    kEditUnitsReset = 7,
};
// The whole dialog: fills the list from the units, lets the window run (PixelMapServices), and
// copies the list back into slots 0, 1, 2 ... when confirmed. False when cancelled or when the
// window cannot be opened (then nothing changes).
bool EditPixelUnits(ONE_EDIT_PIXELUNIT* units, short slotCount);
// The dialog's steps, for the window that runs it: opening fills the list (and renumbers the live
// units' ids); closing copies the list back when confirmed.
void OpenEditPixelUnits(ONE_EDIT_PIXELUNIT* units, short slotCount);
bool CloseEditPixelUnits(ONE_EDIT_PIXELUNIT* units, short slotCount, int16_t item);
// Items 5 (import a file into the list), 6 (export the list), 7 (reset the list). Import and
// export take the file the user chose. Answers whether the item acted.
bool EditPixelUnitsItem(int16_t item, const std::string& file);

// Grid columns 10 to 16 of the list: the cell text, and the cell edits (each rebuilds the lookup).
std::string PixelUnitViewText(const ONE_EDIT_PIXELUNIT* unit, short column);
bool PixelUnitKindChosen(ONE_EDIT_PIXELUNIT* unit, int kindRow);  // a row of the kinds table
bool PixelUnitNameEdited(ONE_EDIT_PIXELUNIT* unit, const char* text, size_t keep = 29);
bool PixelUnitUniverseChosen(ONE_EDIT_PIXELUNIT* unit, int universe);   // 0 .. 299
bool PixelUnitChannelEntered(ONE_EDIT_PIXELUNIT* unit, int shownChannel);  // 1 .. 512
bool PixelUnitXEntered(ONE_EDIT_PIXELUNIT* unit, int x);                // 0 .. W-1
bool PixelUnitYEntered(ONE_EDIT_PIXELUNIT* unit, int y);                // 0 .. H-1
bool PixelUnitOrientationChosen(ONE_EDIT_PIXELUNIT* unit, int orientation);  // directional kinds only

// Menus as lists of items.
struct PixelMenuItem {
    std::string text;  // "(-" for a separator
    int32_t value = 0;
    bool enabled = true;
    bool checked = false;
};
// One item per kinds-table row with a menu text (value: the row); the last row with the unit's
// kind is checked.
std::vector<PixelMenuItem> ChoosePixelUnitTypeMenu(int32_t currentKind);
std::vector<PixelMenuItem> ChoosePixelUnitOrientationMenu(int32_t current);
std::vector<PixelMenuItem> ArtNetUniversePullDownMenu(int16_t current);
std::vector<PixelMenuItem> theCurrentDisplayedPixelLinePullDownMenu(int16_t current);
std::vector<PixelMenuItem> DMXAddressPullDownMenu(int16_t currentChannel);

// ---- HUD clicks --------------------------------------------------------------------------------
struct PixelPoint {
    int32_t x = 0, y = 0;  // the output's local coordinates, y growing downward
};
// What the user did after the click: the menu item chosen (-1 when the menu was cancelled), the
// text entered, and for drags the mouse positions seen while the button was down, in order.
struct PixelLineClick {
    int32_t id = 0;
    int32_t value = 0;
    PixelPoint at;
    int32_t choice = -1;
    std::string text;
    std::span<const PixelPoint> drag;
    int32_t outputWidth = 0, outputHeight = 0;  // for the window resize
};
// The click function of HUD window 13. Answers whether the click acted.
bool HUDClickPixelLine(const PixelLineClick& click);
// The size the HUD window was last given by 4105 (tests and the HUD kit).
void GetPixelLineHUDWindowSize(int32_t* width, int32_t* height);

}  // namespace orv
