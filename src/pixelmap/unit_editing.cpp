/*
 * Edits pixel units by two routes that share one set of checked setters. The dialog route copies
 * the caller's units into a sorted working list, lets a window change that list through the
 * setters, and writes it back by position on OK, so opening has to come before closing. The HUD
 * route takes one finished click at a time and changes the live units, mixes and switches in
 * TheDarerIzuza at once. The setters refuse values out of range and finish by rebuilding the pixel
 * lookup or, for a name, by publishing the units.
 */
#include "pixelmap/unit_editing.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "control/artnet.h"
#include "devices/framework/device_table.h"
#include "pixelmap/fixture_file.h"
#include "pixelmap/pixel_line_device.h"
#include "pixelmap/pixelmap_seams.h"

namespace orv {

namespace {

// The working copy the dialog edits (main thread).
std::vector<ONE_EDIT_PIXELUNIT> ThePixelUnitLinkedList;

// The HUD window's size from its resize box (main thread), read by the page's drawing.
std::atomic<int32_t> gHudWidth{0}, gHudHeight{0};

constexpr int kW = kDotmuraCanvasWidth, kH = kDotmuraCanvasHeight;

// Finds the first element with a larger id and inserts before it, so units with equal ids keep the
// order in which they were added. An insertion can move the elements, so pointers from
// GetEditPixelUnit must not be held across it.
void Insert(const ONE_EDIT_PIXELUNIT* unit) {
    if (!unit) return;
    auto at = std::upper_bound(ThePixelUnitLinkedList.begin(), ThePixelUnitLinkedList.end(), unit->unitID,
                               [](uint16_t id, const ONE_EDIT_PIXELUNIT& e) { return id < e.unitID; });
    ONE_EDIT_PIXELUNIT copy = *unit;
    // The copy starts without a cached kind, so its kind is looked up afresh.
    copy.kindCache = nullptr;
    ThePixelUnitLinkedList.insert(at, copy);
}

// A unit whose kind is not found counts as not directional.
bool Directional(ONE_EDIT_PIXELUNIT* unit) {
    const PIXELUNIT_KIND* k = FindDotlineUnitType(unit);
    return k && k->directional;
}

// Slots count from 0. Callers must test for null, which covers both a missing unit table and a
// slot outside it.
ONE_EDIT_PIXELUNIT* LiveUnit(int32_t slot) {
    if (!TheDarerIzuza.units || slot < 0 || slot >= kPixelUnitSlots) return nullptr;
    return &TheDarerIzuza.units[slot];
}

// Screen pixels per canvas pixel on the HUD page. The zoom clicks keep the level within 0 to 12,
// which gives sizes 2 to 14.
int16_t PixelSize() { return static_cast<int16_t>(TheDarerIzuza.zoomLevel + 2); }

// Any non-zero flag counts as on and becomes 0.
void Toggle(uint8_t& flag) { flag = flag ? 0 : 1; }
void Toggle(std::atomic<uint8_t>& flag) { flag.store(flag.load() ? 0 : 1); }

// A drag of a unit (4102): moves its start by the mouse's travel in canvas pixels, inside the
// canvas for the box of the last lookup build.
bool DragUnit(ONE_EDIT_PIXELUNIT* u, const PixelLineClick& c) {
    // Each mouse point is measured from the click and applied to this start, not to the previous
    // position. Otherwise the remainders lost in the integer division would add up over a long
    // drag. At size 4, a mouse 10 pixels right of the click moves the unit by 10 / 4 = 2 canvas
    // pixels.
    const int16_t startX = u->xStart, startY = u->yStart;
    // The box is read once, before the first rebuild, so the limits stay the same for the whole
    // drag.
    const int boxW = u->boxMaxX - u->boxMinX, boxH = u->boxMaxY - u->boxMinY;
    const int size = std::max<int>(1, PixelSize());
    for (const PixelPoint& p : c.drag) {
        // The inner max keeps the upper limit at 0 or more for a box wider than the canvas,
        // because std::clamp needs its limits in order.
        const int x = std::clamp(startX + (p.x - c.at.x) / size, 0, std::max(0, kW - 1 - boxW));
        // The travel is subtracted because mouse y grows downward while canvas y grows upward.
        const int y = std::clamp(startY - (p.y - c.at.y) / size, 0, std::max(0, kH - 1 - boxH));
        // Several mouse points can fall on the same canvas pixel, and the rebuild is skipped for
        // those.
        if (x != u->xStart || y != u->yStart) {
            u->xStart = static_cast<int16_t>(x);
            u->yStart = static_cast<int16_t>(y);
            ReInitialiseDevicePixelBufferLookup();
        }
    }
    // Runs even when the drag list is empty or the unit ended where it began.
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

// Works like DragUnit, but the limits come from the mix's read size: a mix 100 wide can start no
// further right than kW - 100.
bool DragMix(int32_t m, const PixelLineClick& c) {
    if (!TheDarerIzuza.mixes || m < 0 || m >= kDotlineMixes) return false;
    ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[m];
    const int startX = mix.xPosition.load(), startY = mix.yPosition.load();
    const int size = std::max<int>(1, PixelSize());
    for (const PixelPoint& p : c.drag) {
        const int x = std::clamp(startX + (p.x - c.at.x) / size, 0, std::max(0, kW - mix.readWidth.load()));
        const int y = std::clamp(startY - (p.y - c.at.y) / size, 0, std::max(0, kH - mix.readHeight.load()));
        if (x != mix.xPosition.load() || y != mix.yPosition.load()) {
            mix.xPosition.store(static_cast<int16_t>(x));
            mix.yPosition.store(static_cast<int16_t>(y));
            ReInitialiseDevicePixelBufferLookup();
        }
    }
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

// The size follows the mouse from the top right: right widens the mix and up makes it taller. At
// size 4, a start height of 50 and a mouse going from y 200 to y 160 give 50 + 40 / 4 = 60.
bool ResizeMix(int32_t m, const PixelLineClick& c) {
    if (!TheDarerIzuza.mixes || m < 0 || m >= kDotlineMixes) return false;
    ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[m];
    // A stored size outside 10 to the canvas size is brought into range first, so the drag starts
    // from a size it could itself produce.
    const int startW = std::clamp<int>(mix.readWidth.load(), 10, kW);
    const int startH = std::clamp<int>(mix.readHeight.load(), 10, kH);
    const int size = std::max<int>(1, PixelSize());
    for (const PixelPoint& p : c.drag) {
        const int w = std::clamp(startW + (p.x - c.at.x) / size, 10, kW);
        const int h = std::clamp(startH + (c.at.y - p.y) / size, 10, kH);
        // The mix's present offsets are passed along with the new size, so a resize goes through
        // the same function that sets the offsets.
        SetOffsetsFromImageCentre(static_cast<short>(m), mix.xPixOffset.load(), mix.yPixOffset.load(),
                                  static_cast<short>(w), static_cast<short>(h));
    }
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

}  // namespace

// ---- The list ----------------------------------------------------------------------------------

const std::vector<ONE_EDIT_PIXELUNIT>& GetEditPixelUnitLinkedList() { return ThePixelUnitLinkedList; }
void ClearAllDotlinesEditUnits() { ThePixelUnitLinkedList.clear(); }
void AddPixelUnitToList(const ONE_EDIT_PIXELUNIT* unit) { Insert(unit); }
void AddImportedPixelUnitToList(const ONE_EDIT_PIXELUNIT* unit) { Insert(unit); }

// The list keeps its length, so grid rows that name elements by position stay valid. The live
// units are untouched until the dialog closes with OK.
void ResetAllDarerizuzaEditUnits() {
    uint16_t id = 1;
    for (ONE_EDIT_PIXELUNIT& u : ThePixelUnitLinkedList) {
        u = ONE_EDIT_PIXELUNIT{};
        u.unitID = id++;
    }
}

// A list that already has enough elements is left alone.
void MakeSurePixelUnitListIsFilledUpToNumPixelUnitsAfterImport() {
    while (ThePixelUnitLinkedList.size() < static_cast<size_t>(kPixelUnitSlots)) {
        ONE_EDIT_PIXELUNIT u{};
        // The id comes from the count, not from the last element: after 3 elements the next unit
        // gets id 4.
        u.unitID = static_cast<uint16_t>(ThePixelUnitLinkedList.size() + 1);
        ThePixelUnitLinkedList.push_back(u);
    }
}

// The pointer goes straight into the list and holds until the list is next cleared or grows.
ONE_EDIT_PIXELUNIT* GetEditPixelUnit(size_t position) {
    return position < ThePixelUnitLinkedList.size() ? &ThePixelUnitLinkedList[position] : nullptr;
}

// ---- The dialog --------------------------------------------------------------------------------

void OpenEditPixelUnits(ONE_EDIT_PIXELUNIT* units, short slotCount) {
    // The list is emptied before the null test, so a call without units leaves an empty list and
    // not the previous one.
    ClearAllDotlinesEditUnits();
    if (!units) return;
    for (short i = 0; i < slotCount; ++i) {
        // Writes to the caller's units, not just to the copies. Ids that rise with the slot make
        // list order equal slot order, which CloseEditPixelUnits relies on when it copies back by
        // position.
        units[i].unitID = static_cast<uint16_t>(i + 1);
        AddPixelUnitToList(&units[i]);
    }
}

// Any item but OK leaves the caller's units as they are, including the ids that opening gave them.
bool CloseEditPixelUnits(ONE_EDIT_PIXELUNIT* units, short slotCount, int16_t item) {
    if (item != kEditUnitsOK || !units) return false;
    // The shorter of list and table decides, and a negative slot count is taken as 0. Slots past
    // the end of the list keep their contents.
    const size_t n = std::min(ThePixelUnitLinkedList.size(), static_cast<size_t>(std::max<short>(slotCount, 0)));
    for (size_t i = 0; i < n; ++i) {
        units[i] = ThePixelUnitLinkedList[i];
        // A kind cached while the list was edited is not carried into the live unit.
        units[i].kindCache = nullptr;
    }
    return true;
}

// Runs open, window and close in that order, with the window reached through the seam.
bool EditPixelUnits(ONE_EDIT_PIXELUNIT* units, short slotCount) {
    if (!units || slotCount <= 0) return false;
    // Opening renumbers the units, so their ids are kept here to be put back if no window appears.
    // After a Cancel the new numbers stay.
    std::vector<uint16_t> ids(static_cast<size_t>(slotCount));
    for (short i = 0; i < slotCount; ++i) ids[static_cast<size_t>(i)] = units[i].unitID;
    OpenEditPixelUnits(units, slotCount);
    const int16_t item = PixelMapServices().RunEditPixelUnitsDialog();
    if (item == 0) {
        // The window could not be opened: nothing changes.
        for (short i = 0; i < slotCount; ++i) units[i].unitID = ids[static_cast<size_t>(i)];
        return false;
    }
    return CloseEditPixelUnits(units, slotCount, item);
}

bool EditPixelUnitsItem(int16_t item, const std::string& file) {
    switch (item) {
    case kEditUnitsImport: {
        // An empty file name means that no file was chosen, and the import then counts as not
        // done. The lookup is rebuilt in either case.
        const bool ok = !file.empty() && DoLoadFileFSSpec(file);
        ReInitialiseDevicePixelBufferLookup();
        return ok;
    }
    case kEditUnitsExport: return !file.empty() && ExportFixtureFile(file);
    case kEditUnitsReset: ResetAllDarerizuzaEditUnits(); return true;
    default: return false;
    }
}

// ---- Cells -------------------------------------------------------------------------------------

std::string PixelUnitViewText(const ONE_EDIT_PIXELUNIT* unit, short column) {
    if (!unit) return {};
    char text[256] = {};
    // The kind lookup takes a non-const unit, so it is given a copy and the caller's unit stays
    // unchanged.
    ONE_EDIT_PIXELUNIT u = *unit;
    const PIXELUNIT_KIND* k = FindDotlineUnitType(&u);
    const char* menu = k && k->menuText ? k->menuText : "";
    switch (column) {
    case 10:
        // Kinds with this mode bit show their size too: unit 7 with 16 by 8 pixels reads "7", the
        // menu text, then "16x8".
        if (k && (k->mode & kKindModeSizeInExport))
            std::snprintf(text, sizeof text, "%d %s %dx%d", u.unitID, menu, u.xCount, u.yCount);
        else
            std::snprintf(text, sizeof text, "%d %s", u.unitID, menu);
        break;
    case 11: std::snprintf(text, sizeof text, "%s", u.name); break;
    case 12: std::snprintf(text, sizeof text, "%d", u.startUniverse); break;
    // Channels are stored from 0 and shown from 1, so a stored 0 reads "1".
    case 13: std::snprintf(text, sizeof text, "%d", u.startChannel + 1); break;
    case 14: std::snprintf(text, sizeof text, "%d", u.xStart); break;
    case 15: std::snprintf(text, sizeof text, "%d", u.yStart); break;
    case 16:
        // Left empty for kinds without a direction, for which PixelUnitOrientationChosen refuses a
        // change as well.
        if (k && k->directional) std::snprintf(text, sizeof text, "%s", GetPixelUnitOrientationString(u.orientation));
        break;
    default: break;
    }
    return text;
}

// The argument is a row of the kinds table, as the type menu hands it out, and not a kind id.
bool PixelUnitKindChosen(ONE_EDIT_PIXELUNIT* unit, int kindRow) {
    const auto& kinds = GetPixelUnitKinds();
    if (!unit || kindRow < 0 || kindRow >= static_cast<int>(kinds.size())) return false;
    const PIXELUNIT_KIND& k = kinds[static_cast<size_t>(kindRow)];
    // Headings and separators are rows of the table too, so they are refused here whatever the
    // menu allowed.
    if (!k.menuText || k.mode == kKindModeHeader || std::strcmp(k.menuText, "(-") == 0) return false;
    unit->kind = k.id;
    // Choosing a kind replaces the unit's pixel counts with those of the kind.
    unit->xCount = static_cast<int16_t>(std::clamp(k.width, 0, kW));
    unit->yCount = static_cast<int16_t>(std::clamp(k.height, 0, kW));
    // The cached pointer belongs to the previous kind and has to go before the rebuild looks at
    // the unit.
    unit->kindCache = nullptr;
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

bool PixelUnitNameEdited(ONE_EDIT_PIXELUNIT* unit, const char* text, size_t keep) {
    if (!unit || !text) return false;
    // The extra 1 is for the terminating zero: keep 29 gives a limit of 30 bytes, so at most 29
    // are stored. The size of the name field caps this whatever keep says.
    std::snprintf(unit->name, std::min(sizeof unit->name, keep + 1), "%s", text);
    PublishDotmuraUnits();
    return true;
}

bool PixelUnitUniverseChosen(ONE_EDIT_PIXELUNIT* unit, int universe) {
    if (!unit || universe < 0 || universe >= kPixelOutputUniverses) return false;
    unit->startUniverse = static_cast<int16_t>(universe);
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

// Takes the channel as shown and stores it one lower, so 1 is stored as 0.
bool PixelUnitChannelEntered(ONE_EDIT_PIXELUNIT* unit, int shownChannel) {
    if (!unit || shownChannel < 1 || shownChannel > kPixelUniverseSize) return false;
    unit->startChannel = static_cast<int16_t>(shownChannel - 1);
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

// Checks only the start point, whereas a drag also holds the unit's box inside the canvas.
bool PixelUnitXEntered(ONE_EDIT_PIXELUNIT* unit, int x) {
    if (!unit || x < 0 || x >= kW) return false;
    unit->xStart = static_cast<int16_t>(x);
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

bool PixelUnitYEntered(ONE_EDIT_PIXELUNIT* unit, int y) {
    if (!unit || y < 0 || y >= kH) return false;
    unit->yStart = static_cast<int16_t>(y);
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

// The unit's present kind decides, so the kind has to be set before the orientation.
bool PixelUnitOrientationChosen(ONE_EDIT_PIXELUNIT* unit, int orientation) {
    if (!unit || orientation < 0 || orientation > 3 || !Directional(unit)) return false;
    unit->orientation = orientation;
    ReInitialiseDevicePixelBufferLookup();
    return true;
}

// ---- Menus -------------------------------------------------------------------------------------

std::vector<PixelMenuItem> ChoosePixelUnitTypeMenu(int32_t currentKind) {
    std::vector<PixelMenuItem> menu;
    const auto& kinds = GetPixelUnitKinds();
    int checked = -1;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const PIXELUNIT_KIND& k = kinds[i];
        // Rows without a text are skipped, so menu position and table row can differ. If row 1 has
        // no text, the second menu item has value 2.
        if (!k.menuText) continue;
        PixelMenuItem item;
        item.text = k.menuText;
        item.value = static_cast<int32_t>(i);
        item.enabled = k.mode != kKindModeHeader && item.text != "(-";
        // Remembers a position and not a pointer, because the vector may move its items as it
        // grows. A later match replaces an earlier one, which leaves a single tick.
        if (k.id == currentKind && item.enabled) checked = static_cast<int>(menu.size());
        menu.push_back(item);
    }
    if (checked >= 0) menu[static_cast<size_t>(checked)].checked = true;
    return menu;
}

std::vector<PixelMenuItem> ChoosePixelUnitOrientationMenu(int32_t current) {
    std::vector<PixelMenuItem> menu;
    for (int32_t o = 0; o < 4; ++o) menu.push_back({GetPixelUnitOrientationString(o), o, true, o == current});
    return menu;
}

// The value is the universe itself, counted from 0, just as startUniverse stores it.
std::vector<PixelMenuItem> ArtNetUniversePullDownMenu(int16_t current) {
    std::vector<PixelMenuItem> menu;
    char text[32];
    for (int32_t u = 0; u < kPixelOutputUniverses; ++u) {
        std::snprintf(text, sizeof text, "Output %d", u);
        menu.push_back({text, u, true, u == current});
    }
    return menu;
}

std::vector<PixelMenuItem> theCurrentDisplayedPixelLinePullDownMenu(int16_t current) {
    std::vector<PixelMenuItem> menu;
    // Without live units the menu is empty.
    if (!TheDarerIzuza.units) return menu;
    char text[160];
    for (int32_t i = 0; i < kPixelUnitSlots; ++i) {
        ONE_EDIT_PIXELUNIT& u = TheDarerIzuza.units[i];
        const PIXELUNIT_KIND* k = FindDotlineUnitType(&u);
        // The text counts units from 1 while the value is the slot from 0: slot 4 reads "5." and
        // returns 4.
        std::snprintf(text, sizeof text, "%d. - %s - %s", i + 1, u.name, k && k->menuText ? k->menuText : "");
        menu.push_back({text, i, true, i == current});
    }
    return menu;
}

std::vector<PixelMenuItem> DMXAddressPullDownMenu(int16_t currentChannel) {
    std::vector<PixelMenuItem> menu;
    char text[32];
    for (int32_t c = 1; c <= kPixelUniverseSize; ++c) {
        std::snprintf(text, sizeof text, "channel %d", c);
        // The value is the shown channel, from 1, while currentChannel is the stored one, from 0.
        // Whoever takes the choice must subtract 1, as click 4100 does.
        menu.push_back({text, c, true, c == currentChannel + 1});
    }
    return menu;
}

// ---- HUD clicks --------------------------------------------------------------------------------

void GetPixelLineHUDWindowSize(int32_t* width, int32_t* height) {
    // Both sizes are 0 until the first resize, and the window kind's size function then leaves its
    // defaults in place.
    if (width) *width = gHudWidth.load();
    if (height) *height = gHudHeight.load();
}

bool HUDClickPixelLine(const PixelLineClick& c) {
    // The cases below use the mixes and units without further ado, so nothing is handled before
    // they are allocated.
    if (!GetIsDarerIzuzaAllocated()) return false;
    THEPIXEL_LINES& d = TheDarerIzuza;
    switch (c.id) {
    case 4103: Toggle(d.showAllUnits); ReInitialiseDevicePixelBufferLookup(); return true;
    case 4104: Toggle(d.showFixturesOnly); ReInitialiseDevicePixelBufferLookup(); return true;
    case 4105: {
        if (c.drag.empty()) return false;
        // Only the last mouse position counts for the size.
        const PixelPoint& last = c.drag.back();
        // The max keeps the limits in order on a small output: at 400 wide, 400 - 50 = 350 is
        // below the minimum, so the upper limit becomes 380 too.
        gHudWidth.store(std::clamp(last.x, 380, std::max(380, c.outputWidth - 50)));
        gHudHeight.store(std::clamp(last.y, 280, std::max(280, c.outputHeight - 50)));
        return true;
    }
    case 4106:
        if (c.value < 0 || c.value >= kDotlineMixes) return false;
        Toggle(d.mixes[c.value].enable);
        ReInitialiseDevicePixelBufferLookup();
        return true;
    case 4107: Toggle(d.outputOn); ReInitialiseDevicePixelBufferLookup(); return true;
    case 4108: Toggle(d.screenReadOff); ReInitialiseDevicePixelBufferLookup(); return true;
    case 4109: Toggle(d.displayMixOn); ReInitialiseDevicePixelBufferLookup(); return true;
    case 4110: Toggle(d.dmxOutputOn); ReInitialiseDevicePixelBufferLookup(); return true;
    case 4111: Toggle(d.unitEditingLocked); ReInitialiseDevicePixelBufferLookup(); return true;
    case 4112: Toggle(d.mixEditingLocked); ReInitialiseDevicePixelBufferLookup(); return true;
    // Blackout can be lifted at any time but set only while DMX output is on. The click counts as
    // acted even when nothing changed.
    case 4113:
        if (d.blackout.load()) d.blackout.store(0);
        else if (d.dmxOutputOn.load()) d.blackout.store(1);
        return true;
    case 4114:
        // The choice also switches this machine's DMX output, on for 1 and off for 0. Other values
        // queue no command and change no state.
        if (c.value == 1) {
            PixelMapServices().OrvaneMachineQueueUpOutputCommand(51);
            d.primaryOrBackup.store(1);
            d.dmxOutputOn.store(1);
        } else if (c.value == 0) {
            PixelMapServices().OrvaneMachineQueueUpOutputCommand(50);
            d.primaryOrBackup.store(0);
            d.dmxOutputOn.store(0);
        } else {
            return false;
        }
        return true;
    // A cancelled choice of -1 ends up as 0, the start of the scroll range.
    case 4115: d.vScroll = std::clamp(c.choice, 0, kH); return true;
    case 4116: d.hScroll = std::clamp(c.choice, 0, kW); return true;
    case 4119: return true;  // the fixture list's scroller keeps its position in the HUD kit
    case 4117:
        d.zoomLevel = std::min(d.zoomLevel + 1, 12);
        // The pixel size is derived from the level and must be set again with it: level 5 gives 7,
        // and the top level 12 gives 14.
        d.hudPixelSize = PixelSize();
        ReInitialiseDevicePixelBufferLookup();
        return true;
    case 4118:
        d.zoomLevel = std::max(d.zoomLevel - 1, 0);
        d.hudPixelSize = PixelSize();
        ReInitialiseDevicePixelBufferLookup();
        return true;
    case 4120: Toggle(d.showFixturesList); ReInitialiseDevicePixelBufferLookup(); return true;
    case 4121: DoEditPixelUnits(); return true;
    case 4123: {
        // Moving left raises the value: from 200, a click at x 500 dragged to 470 gives 230. The
        // limits are those of int16_t, so the cast cannot wrap.
        const int start = d.dividerPosition;
        for (const PixelPoint& p : c.drag) d.dividerPosition = static_cast<int16_t>(std::clamp(start + (c.at.x - p.x), -32768, 32767));
        return true;
    }
    default: break;
    }
    if (c.id == 520 || c.id == 521) {
        // For these two ids the value is the mix index, which DragMix and ResizeMix check
        // themselves.
        if (d.mixEditingLocked) return false;
        return c.id == 520 ? DragMix(c.value, c) : ResizeMix(c.value, c);
    }
    if (c.id == 4096 || c.id == 4097 || (c.id >= 4098 && c.id <= 4102) || c.id == 4122) {
        // The lock also stops the selecting of units, since it is tested before currentUnit is
        // set.
        if (d.unitEditingLocked) return false;
        ONE_EDIT_PIXELUNIT* u = LiveUnit(c.value);
        if (!u) return false;
        // The clicked unit becomes the current one before the choice is checked, so it stays
        // selected even when the menu was cancelled.
        d.currentUnit = static_cast<int16_t>(c.value);
        switch (c.id) {
        case 4096:
        case 4097:
            // Here the choice is a slot from the unit menu, and it replaces the clicked slot as
            // the current unit.
            if (c.choice < 0 || c.choice >= kPixelUnitSlots) return false;
            d.currentUnit = static_cast<int16_t>(c.choice);
            return true;
        case 4098: return PixelUnitKindChosen(u, c.choice);
        case 4099:
            if (c.choice < 0 || c.choice >= kPixelOutputUniverses) return false;
            u->startUniverse = static_cast<int16_t>(c.choice);
            PublishDotmuraUnits();
            return true;
        case 4100:
            // The channel menu counts from 1, hence the test against 1 and the subtraction below.
            if (c.choice < 1 || c.choice > kPixelUniverseSize) return false;
            u->startChannel = static_cast<int16_t>(c.choice - 1);
            PublishDotmuraUnits();
            return true;
        case 4101: return PixelUnitOrientationChosen(u, c.choice);
        case 4102: return DragUnit(u, c);
        case 4122: return PixelUnitNameEdited(u, c.text.c_str(), 30);
        default: return false;
        }
    }
    return false;
}

}  // namespace orv
