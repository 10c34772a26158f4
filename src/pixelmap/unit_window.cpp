/*
 * Runs the modal window in which the unit edit list is shown as a grid and changed cell by cell.
 * The list must be filled before the window runs, because the rows hold only positions in it. A
 * click on a cell opens a pop-up menu or an in-place editor, passes the result to the matching
 * setter of unit editing and redraws the grid. Import, export and reset act on the same list, and
 * the item that ended the run is returned so that the caller can copy the list back or drop it.
 */
#include "pixelmap/unit_window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lists.h"
#include "core/logs.h"
#include "core/util.h"
#include "pixelmap/fixture_file.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/unit_editing.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/filedialogs.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr short kGridItem = 3;
constexpr short kGridPaneType = 2;
constexpr short kCellFont = 16;
constexpr short kNameFontEntry = 28;
constexpr short kPopUpMenuId = 2333;
// Reported by the event filter for events it has dealt with itself; it matches no button in the
// window's loop.
constexpr short kNoItem = -1;

// A row of the grid names its element of the unit edit list by position, so that the list the
// file import and the reset change stays the one the grid shows.
struct UNIT_ROW {
    // Index into the unit edit list, from 0.
    int32_t position = 0;
};
LINKEDLIST gRows{kListUnsorted, static_cast<int16_t>(sizeof(UNIT_ROW))};

// The column being edited (drawn with text and ground swapped), 0 none.
short gEditedColumn = 0;
// Called once per run, when the window is up and before its modal loop starts.
EditPixelUnitsOpenedHook gOpenedHook = nullptr;

uint32_t ColumnColour(short column) {
    switch (column) {
    case 12:
    case 15: return 0xffaadcdc;
    case 13: return 0xffb4dcdc;
    case 16: return 0xffdcaadc;
    default: return 0xffaaaadc;
    }
}
constexpr uint32_t kCellGround = 0xff20202c;

// Null for an empty row and for a position past the end of the list, so a stale row yields no
// unit.
ONE_EDIT_PIXELUNIT* UnitOf(GRID_ITEM* item) {
    if (!item || !item->element) return nullptr;
    return GetEditPixelUnit(static_cast<size_t>(static_cast<UNIT_ROW*>(item->element)->position));
}

// Cells draw their own text in the column's colour on the list's dark ground.
const char* PixelUnitCell(GRID_ITEM* item, short column, uint8_t*) {
    const std::string text = PixelUnitViewText(UnitOf(item), column);
    DRAWGRIDITEM* d = GetCurrentDrawItem();
    if (!d) return "";
    Rect cell = d->cell;
    // The box starts 4 pixels further left, and for a known column it ends at the clip's right
    // edge at the latest.
    cell.left = static_cast<short>(cell.left - 4);
    if (d->column) cell.right = static_cast<short>(std::min<int>(d->clip.right, cell.right));
    // Compares the column alone, so the edited column is swapped in the rows of every unit drawn.
    const bool edited = column == gEditedColumn;
    const uint32_t colour = ColumnColour(column);
    DrawGenCGTextBox(0x1, text.c_str(), kCellFont, &cell, edited ? kCellGround : colour, edited ? colour : kCellGround, 0);
    return "";
}

short PixelUnitRowState(short, GRID_ITEM*) { return 0; }
short PixelUnitMessages(short, const GRID_MESSAGE&) { return 0; }

short PixelUnitViewClick(GRID_ITEM* item, Rect* cell);

// Columns 10 to 16, fixed widths in pixels. The title band has one line: the titles that would
// start on a second line show on it.
std::array<GRID_COLUMN, 7> gColumns = {{
    {10, kColShown | kColWidthFromField | kColClick | kColFixedWidth, 200, kCellFont, "UnitType", PixelUnitCell, nullptr, PixelUnitViewClick},
    {11, kColShown | kColWidthFromField | kColClick | kColFixedWidth, 140, kCellFont, "Name", PixelUnitCell, nullptr, PixelUnitViewClick},
    {12, kColShown | kColWidthFromField | kColClick | kColFixedWidth, 80, kCellFont, "DMX Output", PixelUnitCell, nullptr, PixelUnitViewClick},
    {13, kColShown | kColWidthFromField | kColClick | kColFixedWidth, 80, kCellFont, "DMX Channel", PixelUnitCell, nullptr, PixelUnitViewClick},
    {14, kColShown | kColWidthFromField | kColClick | kColFixedWidth, 70, kCellFont, "X Position", PixelUnitCell, nullptr, PixelUnitViewClick},
    {15, kColShown | kColWidthFromField | kColClick | kColFixedWidth, 70, kCellFont, "Y position", PixelUnitCell, nullptr, PixelUnitViewClick},
    {16, kColShown | kColWidthFromField | kColClick | kColFixedWidth, 80, kCellFont, "Orientation", PixelUnitCell, nullptr, PixelUnitViewClick},
}};

// The view keeps pointers to gRows and gColumns, so both have to outlive it, as objects of the
// whole program do.
GRID_VIEW MakeView() {
    GRID_VIEW v;
    v.flags = kGridFromList | kGridTitles | kGridVScroll | kGridColour;
    v.textSize = 12;
    v.columns = gColumns.data();
    v.columnCount = static_cast<short>(gColumns.size());
    v.list = &gRows;
    v.rowState = PixelUnitRowState;
    v.messages = PixelUnitMessages;
    v.titleHeight = 30;
    return v;
}
GRID_VIEW PixelUnitView = MakeView();

std::array<WDLISTITEM, 1> gPanes = {{{kGridItem, kGridPaneType, 0, &PixelUnitView, 0, 0, 0, 0}}};

// Also called when a run ends, to get the original flags back.
WINDOWDEF MakeWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kEditPixelUnitsDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDAppModal | kWDNoWindowMenu;
    wd.paneCount = static_cast<short>(gPanes.size());
    wd.panes = gPanes.data();
    wd.windowID = kEditPixelUnitsDialog;
    wd.title = "Edit Pixel Units";
    return wd;
}
WINDOWDEF EditUnitsWindow = MakeWindowDef();

// The grid's rows follow the list: one per element, in list order.
void RefillRows() {
    // Without this a refill would add a second set of rows to the old one. A refill is needed
    // whenever the number of units may have changed, that is on opening and after an import.
    DeleteAllListElements(&gRows);
    const size_t n = GetEditPixelUnitLinkedList().size();
    for (size_t i = 0; i < n; ++i) {
        UNIT_ROW row{static_cast<int32_t>(i)};
        AddNode(1, 0, &gRows, &row);
    }
    SetTopRowToListHead(&gRows);
    PixelUnitView.rowCount = static_cast<short>(gRows.count);
}

void RedrawGrid() {
    // Does nothing while the window is not open or already gone.
    if (!EditUnitsWindow.dialog || !platform::WindowAlive(EditUnitsWindow.dialog)) return;
    PixelUnitView.rowCount = static_cast<short>(gRows.count);
    ULMSetNumberOfDisplayedRows(&PixelUnitView);
    WDRedrawWindowItem(&EditUnitsWindow, kGridItem, 0);
    WDDrawContents(EditUnitsWindow.dialog);
}

// A menu of items at a rectangle of the window; the chosen item's value, or -1.
int32_t PopUp(const std::vector<PixelMenuItem>& items, const Rect& at) {
    // An empty menu gives the same -1 as a cancelled one, so callers need a single test.
    if (items.empty() || !EditUnitsWindow.dialog) return -1;
    platform::Menu menu;
    menu.id = kPopUpMenuId;
    short current = 0;
    for (const PixelMenuItem& item : items) {
        platform::MenuItemDef def;
        // The list marks a separator with "(-", which becomes a plain "-" that cannot be chosen.
        def.text = item.text == "(-" ? "-" : item.text;
        def.enabled = item.enabled && item.text != "(-";
        def.refCon = item.value;
        if (item.checked) {
            def.mark = platform::kCheckMark;
            // Menu positions count from 1, and the item is not yet added: with 2 items in the menu
            // this one will be number 3.
            current = static_cast<short>(menu.items.size() + 1);
        }
        menu.items.push_back(def);
    }
    const platform::TbPoint corner = EditUnitsWindow.dialog->ToGlobal(platform::TbPoint{at.top, at.left});
    const long choice = platform::TrackPopUpMenu(menu, corner, current);
    // The low 16 bits hold the item number from 1, and a zero above them means nothing was chosen.
    // A result of 0x091D0003 gives index 3, which is items[2].
    const long index = choice & 0xFFFF;
    if ((choice >> 16) == 0 || index < 1 || index > static_cast<long>(items.size())) return -1;
    const PixelMenuItem& chosen = items[static_cast<size_t>(index - 1)];
    // Headings and separators give -1 too. What is returned is the item's value, not its place in
    // the menu.
    return chosen.enabled && chosen.text != "(-" ? chosen.value : -1;
}

// The result is written only when the editor answers 1, so a cancelled edit leaves *out alone and
// the caller skips the setter.
bool EditNumberCell(int value, int minimum, int maximum, Rect* cell, int* out) {
    long v = value;
    platform::PortSaver keep;
    platform::SetCurrentPort(&EditUnitsWindow.dialog->GetPort());
    if (EditNumberWithLimits(0, &v, cell, minimum, maximum) != 1) return false;
    *out = static_cast<int>(v);
    return true;
}

short PixelUnitViewClick(GRID_ITEM* item, Rect* cell) {
    ONE_EDIT_PIXELUNIT* unit = UnitOf(item);
    // The unit pointer is used until the end of the click, so the list must not grow or be cleared
    // while a cell is being edited.
    if (!unit || !item->column || !cell) return 0;
    const short column = item->column->id;
    // Set before the redraw so that the column shows as edited while the menu or editor is open.
    // The cases below leave by break and not by return, because the marking is taken away after
    // the switch.
    gEditedColumn = column;
    RedrawGrid();
    int value = 0;
    switch (column) {
    case 10: {
        const int32_t row = PopUp(ChoosePixelUnitTypeMenu(unit->kind), *cell);
        // Row 0 is a valid choice, so the test is for 0 and above.
        if (row >= 0) PixelUnitKindChosen(unit, row);
        break;
    }
    case 11: {
        platform::PortSaver keep;
        platform::SetCurrentPort(&EditUnitsWindow.dialog->GetPort());
        SetDialogEditFonts(4, kNameFontEntry, 0, 0);
        // The editor works on a copy and may replace the pointer, hence the address. A null
        // pointer afterwards means an emptied name, and an unchanged name is not stored again.
        char* editedName = mystrdupNONULL(unit->name);
        EditNameWithUndo(&editedName, "Name", 0, cell);
        if (editedName && std::strcmp(editedName, unit->name) != 0) PixelUnitNameEdited(unit, editedName, 29);
        else if (!editedName && unit->name[0]) PixelUnitNameEdited(unit, "", 29);
        freeNULLCheck(&editedName);
        break;
    }
    case 12: {
        const int32_t universe = PopUp(ArtNetUniversePullDownMenu(unit->startUniverse), *cell);
        if (universe >= 0) PixelUnitUniverseChosen(unit, universe);
        break;
    }
    case 13:
        // The user edits the channel as shown, from 1, and the setter takes the 1 off again: a
        // stored 0 is offered as 1.
        if (EditNumberCell(unit->startChannel + 1, 1, kPixelUniverseSize, cell, &value)) PixelUnitChannelEntered(unit, value);
        break;
    case 14:
        // The limits are the ones PixelUnitXEntered checks, so a number the editor accepts is not
        // refused afterwards.
        if (EditNumberCell(unit->xStart, 0, kDotmuraCanvasWidth - 1, cell, &value)) PixelUnitXEntered(unit, value);
        break;
    case 15:
        if (EditNumberCell(unit->yStart, 0, kDotmuraCanvasHeight - 1, cell, &value)) PixelUnitYEntered(unit, value);
        break;
    case 16: {
        const PIXELUNIT_KIND* kind = FindDotlineUnitType(unit);
        // No menu opens for a kind without a direction.
        if (!kind || !kind->directional) break;
        const int32_t orientation = PopUp(ChoosePixelUnitOrientationMenu(unit->orientation), *cell);
        if (orientation >= 0) PixelUnitOrientationChosen(unit, orientation);
        break;
    }
    default: break;
    }
    // Runs after each click that reached a unit, even when the menu or editor was cancelled.
    ReInitialiseDevicePixelBufferLookup();
    gEditedColumn = 0;
    RedrawGrid();
    return 0;
}

// Clicks in the grid go to its pane; the window's own updates draw the panes too.
bool EditUnitsFilter(DialogPtr dialog, EventRecord* e, short* item) {
    if (e->what == updateEvt && platform::EventWindow(*e) == dialog) {
        // The window's update is handled completely here, so the dialog filter at the end does not
        // see it.
        DoUpdate(e);
        *item = kNoItem;
        return true;
    }
    if (e->what == mouseDown) {
        platform::Window* w = nullptr;
        const short part = platform::WindowPartAt(e->where, &w);
        // Only clicks in the content area on the grid item go to the pane. Those on the buttons
        // fall through to the usual dialog filter, which would otherwise lose them.
        if (w == dialog && part == platform::kPartContent && dialog->ItemAt(dialog->ToLocal(e->where)) == kGridItem) {
            WDMouseClick(dialog, e);
            *item = kNoItem;
            return true;
        }
    }
    return FilterProc(dialog, e, item);
}

// Offers the default fixture file name and answers an empty string when no file was chosen, which
// EditPixelUnitsItem treats as nothing to do.
std::string ChooseFile(FileDialogKind kind) {
    FILE_DIALOG_REPLY reply;
    reply.path = kDefaultFixtureFileName;
    if (kind == kFileDialogSave) MySaveDocument(&reply);
    else DoOpenDocument(&reply);
    return reply.good ? reply.path : std::string();
}

}  // namespace

WINDOWDEF* GetEditPixelUnitsWindowDef() { return &EditUnitsWindow; }
GRID_VIEW* GetPixelUnitView() { return &PixelUnitView; }
void SetEditPixelUnitsOpenedHook(EditPixelUnitsOpenedHook hook) { gOpenedHook = hook; }

int16_t RunEditPixelUnitsWindow() {
    // A 0 tells EditPixelUnits that no window appeared, and it then puts the old unit ids back.
    if (!platform::ToolboxStarted() || !platform::FindDialogTemplate(kEditPixelUnitsDialog)) return 0;
    if (EditUnitsWindow.dialog) return 0;  // already up: one editor at a time
    // The rows must exist before the window opens, since opening and the first drawing use them.
    RefillRows();
    if (WDOpenWindow(&EditUnitsWindow) == -1 || !EditUnitsWindow.dialog) {
        // A failed opening leaves no rows behind.
        DeleteAllListElements(&gRows);
        return 0;
    }
    DialogPtr d = EditUnitsWindow.dialog;
    d->Show();
    d->Select();
    WDDrawContents(d);
    if (gOpenedHook) gOpenedHook(&EditUnitsWindow, &PixelUnitView);
    // Cancel is the answer unless OK is hit, so a window that disappears or a quit request drops
    // the edits.
    int16_t result = kEditUnitsCancel;
    for (;;) {
        const short hit = RunDialogModal(d, EditUnitsFilter);
        // Tested before anything else after each round, because the window may have gone while the
        // modal dialog ran.
        if (!platform::WindowAlive(d)) break;
        if (hit == kEditUnitsOK || hit == kEditUnitsCancel) {
            result = hit;
            break;
        }
        switch (hit) {
        case kEditUnitsImport:
            EditPixelUnitsItem(kEditUnitsImport, ChooseFile(kFileDialogOpen));
            // The import can change the number of units, so the rows are built anew. This also
            // happens when no file was chosen.
            RefillRows();
            RedrawGrid();
            break;
        case kEditUnitsExport: EditPixelUnitsItem(kEditUnitsExport, ChooseFile(kFileDialogSave)); break;
        case kEditUnitsReset:
            EditPixelUnitsItem(kEditUnitsReset, "");
            // A reset keeps the number of units, so the rows still fit and drawing them again is
            // enough.
            RedrawGrid();
            break;
        default: break;
        }
        // Leaves the loop with the result still at Cancel.
        if (platform::QuitRequested()) break;
    }
    EditUnitsWindow.modal = 0;
    // The window may already be gone when the loop ends, so it is touched only while alive.
    if (platform::WindowAlive(d)) d->appModal = false;
    WDShutDownWindow(&EditUnitsWindow);
    WDDisposeWindow(&EditUnitsWindow);
    // The test at the top takes a set dialog for an open editor, so without this the window could
    // not be opened a second time.
    EditUnitsWindow.dialog = nullptr;
    EditUnitsWindow.itemDialog = nullptr;
    // The next run starts with the definition's own flags, whatever this run changed in them.
    EditUnitsWindow.flags = MakeWindowDef().flags;
    DeleteAllListElements(&gRows);
    return result;
}

}  // namespace orv
