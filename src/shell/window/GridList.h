// Grid lists (pane type 2): a pane that shows the elements of one LINKEDLIST as rows cut into
// columns. The owner keeps a static GRID_VIEW with a static array of GRID_COLUMN records and
// supplies the callbacks that turn an element into cell text, keep each element's selection
// mark and answer the numbered list messages; the toolkit does the geometry, drawing,
// scrolling, selection, keyboard focus, Edit commands and the saved column layout.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/lists.h"
#include "shell/window/ScrollBarPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

struct GRID_VIEW;
struct GRID_COLUMN;
struct GRID_ITEM;

// List flags.
enum : uint32_t {
    kGridFromList = 0x1,             // rows come from the list
    kGridTitles = 0x2,               // column titles are shown
    kGridMarker = 0x8,               // the insertion marker is shown and redrawn with the list
    kGridEditCommands = 0x10,        // cut, copy, clear and paste are offered
    kGridOwnerEnables = 0x20,        // the owner adds Edit enables (message 2)
    kGridOwnerPaste = 0x40,          // paste is offered to the owner first (message 3)
    kGridAskClear = 0x100,           // clear asks the owner first (message 5)
    kGridVScroll = 0x200,            // vertical scroll bar, 15 px at the right
    kGridGrowBox = 0x400,            // grow box, 15 by 15 px at the bottom right
    kGridCompactTitles = 0x800,      // title height 12; band not erased nor given to the owner
    kGridHScroll = 0x1000,           // horizontal scroll bar, 16 px at the bottom
    kGridFixedFont = 0x2000,         // the saved layout keeps the text size; ULMSetFont does nothing
    kGridDoubleClickBelow = 0x8000,  // double click below the last row sends message 9
    kGridNoFocusRing = 0x20000,
    kGridColour = 0x80000,           // set by the Draw method before every draw
    kGridOwnFrame = 0x100000,        // the frame rect set by the owner is authoritative
    kGridOldTitles = 0x200000,
    kGridMinLine17 = 0x400000,
    kGridVariableRows = 0x800000,    // each row's height comes from message 13
    kGridNoRowsErase = 0x1000000,
    kGridOwnerHilite = 0x4000000,    // selection hilite drawn by the owner (message 14)
    kGridRedrawSelected = 0x8000000, // selection shown by redrawing the row through its cells
    kGridHosted = 0x10000000         // the pane rect is the host view's bounds
};

// Column flags.
enum : uint32_t {
    kColShown = 0x1,
    kColWidthFromField = 0x2,
    kColDragOut = 0x8,
    kColDragSelect = 0x10,
    kColStillMouse = 0x20,
    kColClick = 0x40,
    kColDoubleClick = 0x80,
    kColResizable = 0x100,
    kColCursorChar = 0x200,
    kColToOwner = 0x800,
    kColSelectFirst = 0x1000,
    kColHilite = 0x2000,
    kColFixedWidth = 0x4000,
    kColNoCellErase = 0x8000
};

// The arguments of a list message; each message fills the fields it names.
struct GRID_MESSAGE {
    GRID_VIEW* view = nullptr;           // 1, 3, 6
    GRID_ITEM* item = nullptr;           // 6, 8, 14, 15
    Rect* rect = nullptr;                // 1 (title band), 14 (hilite rect)
    EventRecord* event = nullptr;        // 6, 7
    DRAGRECORD* drag = nullptr;          // 7, 8, 15
    LINKEDLIST* source = nullptr;        // 3 (source), 5 (the list)
    LINKEDLIST* destination = nullptr;   // 3
    void* element = nullptr;             // 13
    uint32_t columnFlags = 0;            // 6
    short value = 0;                     // 8 (drop place), 14 (hilite mode)
};

using GridRowStateProc = short (*)(short op, GRID_ITEM* item);
using GridMessagesProc = short (*)(short message, const GRID_MESSAGE& args);
using GridCellProc = const char* (*)(GRID_ITEM* item, short columnId, uint8_t* scratch);
using GridClickProc = short (*)(GRID_ITEM* item, Rect* cell);
using GridWidthProc = short (*)(short columnId);
using GridStillMouseProc = short (*)(short op, GRID_ITEM* item, void* arg);
using GridMouseMovedProc = short (*)(GRID_ITEM* item, Rect* cell);

struct GRID_COLUMN {
    short id = 0;
    uint32_t flags = 0;
    short width = 0;  // pixels with kColFixedWidth, else character units of 19 px (0: 4 px)
    short font = 0;   // font-table index; 0 the list's size and family
    const char* title = nullptr;  // UTF-8, or none
    GridCellProc cell = nullptr;
    GridRowStateProc rowState = nullptr;  // replaces the list's when a row is selected here
    GridClickProc click = nullptr;
    GridClickProc doubleClick = nullptr;
    GridWidthProc widthProc = nullptr;
    GridStillMouseProc stillMouse = nullptr;
    GridMouseMovedProc mouseMoved = nullptr;
    // Run-time.
    short left = 0, right = 0;  // window pixels before horizontal scrolling
    short storedWidth = 0;      // pixel width from the saved layout
};

struct GRID_VIEW {
    uint32_t flags = 0;
    short rowCount = 0;
    short topRow = 1;
    short textSize = 0;  // 0 becomes 22
    short fontFamily = 0;
    CONTROL_VIEW* scrollBar = nullptr;  // a dialog scroll bar taking the vertical values
    void* secondControl = nullptr;      // only widens the focus ring downward
    GRID_COLUMN* columns = nullptr;
    short columnCount = 0;
    LINKEDLIST* list = nullptr;
    GridRowStateProc rowState = nullptr;
    GridMessagesProc messages = nullptr;
    short listId = 0;  // saved-layout record id (0: never saved) and drag source id
    short titleHeight = 0;
    // Run-time state.
    short lineHeight = 0;
    short descent = 0;
    WindowPtr window = nullptr;
    short itemNumber = 0;
    Rect frame;
    Rect paneRect;
    Rect rowsRect;
    short lastRowBottom = 0;
    Rect vScrollRect, hScrollRect, growRect;
    ControlHandle vScroll = nullptr;
    ControlHandle hScroll = nullptr;
    short displayedRows = 0;
    Rect hostBounds;  // the host view's bounds in hosted mode
    short hostOffsetV = 0, hostOffsetH = 0;
    std::unique_ptr<LINKEDLIST> clipboard;
    short hOffset = 0;
    short hMaximum = 0;
    GRID_COLUMN* hiliteColumn = nullptr;
    void* dataBrowser = nullptr;
    int32_t contentHeight = 0;
    int32_t scrollOffset = 0;
};

struct GRID_ITEM {
    short visibleRow = 0;  // 1-based among the displayed rows; 0 off screen; -1 nothing hit
    short listRow = 0;
    short columnNumber = 0;  // 1-based; -1 none; for rects 0 is the whole row
    GRID_COLUMN* column = nullptr;
    void* element = nullptr;
    short* stillDeltas = nullptr;
    LISTNODE* node = nullptr;
    short soughtRow = 0;
    short cursorChar = 0;
    short clickH = 0;
    Rect cellRect, listRect;
    EventRecord* event = nullptr;
    uint8_t visible = 0;
};

// The draw request of one cell; the item a cell callback gets while drawing.
struct DRAWGRIDITEM : GRID_ITEM {
    short baseline = 0;
    short fontUsed = 0;
    Rect cell;
    Rect clip;
    uint32_t background = 0xffe6e6e6;
    short drawFlag = 0;
    short lineHeight = 0;
};

// Pane methods.
short ULMInitMethods(MPANE_METHODS* m);
void ULMDraw(WDLISTITEM* pane, DialogPtr dialog);
short ULMMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void ULMOpen(WDLISTITEM* pane, DialogPtr dialog);
void ULMWDLSize(WDLISTITEM* pane, Rect* r);
short ULMEventFocus(short message, WDLISTITEM* pane, const FocusArgs& args);
short ULMClose(WDLISTITEM* pane);

// Model, geometry and the saved layout.
ControlHandle ULMOpenInd(GRID_VIEW* view, short item, WindowPtr window);
short ULMIndClose(GRID_VIEW* view);
// The view forgets its window and scroll bars (gone with the window, or disposed by the caller).
void ULMForgetWindow(GRID_VIEW* view);
void ULMSize(GRID_VIEW* view);
void ULMItemResize(GRID_VIEW* view, Rect* r);
void ULMSetListRectSize(GRID_VIEW* view);
// The grow box's and the vertical scroll bar's rects at the right of a list pane, where the view
// has them; the bar's 15 pixels come off `pane` and `rows`. Grid and simple lists place them alike.
void ULMPlaceGrowBoxAndVScroll(GRID_VIEW* view, Rect* pane, Rect* rows);
void ULMSetNumberOfDisplayedRows(GRID_VIEW* view);
void ULMResetListLineSpace(GRID_VIEW* view);
void ULMSetColumnSizes(GRID_VIEW* view);
void ULMSetFont(GRID_VIEW* view, short family, short size);
short ULMLoadListVariables(GRID_VIEW* view);
void ULMSaveListVariables(GRID_VIEW* view);
GRID_COLUMN* ULMSearchForColumnID(GRID_VIEW* view, short id);
GRID_COLUMN* ULMFindColumnForColumnID(GRID_VIEW* view, short id);
short ULMFindDataPointerForRelativeRow(GRID_VIEW* view, GRID_ITEM* item);
short ULMGeneralIsSelected(short op, uint16_t* flagsWord, GRID_ITEM* item, uint16_t mask);
short ULMEditingSomethingInList(short op, short value);
DRAWGRIDITEM* GetCurrentDrawItem();
void SetCurrentDrawItem(DRAWGRIDITEM* item);
// Height of one row: message 13 with variable heights, else the line height.
short ULMRowHeight(GRID_VIEW* view, LISTNODE* node);

// Drawing, scrolling and the insertion marker.
void ULMPDraw(GRID_VIEW* view);
void ULMDrawList(GRID_VIEW* view);
void ULMDrawGridList(GRID_VIEW* view);
void ULMDrawInColumn(short mode, GRID_VIEW* view, GRID_COLUMN* column, short row);
void ULMDrawInRow(short mode, GRID_VIEW* view, short listRow);
short ULMGetItemRect(GRID_VIEW* view, GRID_ITEM* item, Rect* r);
void ULMHiliteItem(GRID_VIEW* view, GRID_ITEM* item, short mode);
short ULMDoScroll(GRID_VIEW* view, short smooth, short delta);
void ULMSetControllers(GRID_VIEW* view);
void ULMUCControlScroll(ControlHandle control, short part);
void ULMUCHorizControlScroll(ControlHandle control, short part);
void ULMControlScroll(ControlHandle control, short part);
void ULMMarker(GRID_VIEW* view, short op, LISTNODE* node);
// The node the insertion marker stands at (null: none).
LISTNODE* ULMMarkerNode();

// Selection, clicks, Edit commands and keys.
using GridVisitor = short (*)(GRID_VIEW* view, GRID_ITEM* item, short op);
short ULMMouseClickGV(GRID_VIEW* view, DialogPtr dialog, EventRecord* e);
short ULMFindGridItem(GRID_VIEW* view, Point where, GRID_ITEM* item);
short ULMSearchLinkedList(GRID_VIEW* view, GRID_ITEM* item, short op, GridVisitor visitor);
void ULMSelectGridItem(GRID_VIEW* view, GRID_ITEM* item, short op);
void ULMSelectBetweenRows(GRID_VIEW* view, GRID_ITEM* item, short op, short first, short last);
short ULMHiliteRow(GRID_VIEW* view, GRID_ITEM* item, short mode);
void ULMSelectDragGridItem(GRID_VIEW* view, GRID_ITEM* item, short mode);
void ULMMouseDownSelect(GRID_VIEW* view, EventRecord* e);
short ULMFindFirstSelected(GRID_VIEW* view, GRID_ITEM* item);
short ULMGetAbsoluteRow(GRID_VIEW* view, GRID_ITEM* item);
void ULMEditKey(GRID_VIEW* view, short code);
short ULMClear(GRID_VIEW* view, short code);
short ULMGetMenuEnables(GRID_VIEW* view);
void ULMKeyFocus(WDLISTITEM* pane, EventRecord* e);
void ULMShowListFocus(GRID_VIEW* view, short message);
void ULMScrollSelection(GRID_VIEW* view, short direction);
void ULMOpenClick(GRID_VIEW* view, GRID_ITEM* item, EventRecord* e, uint32_t flags);

// Drag and drop, column resize, the cursor and still-mouse editing.
short ULMReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag);
short ULMMouseMoved(WDLISTITEM* pane, EventRecord* e);
// Starts a drag of the item's row (source kind 2, the list id, the row's node); 0 without a row.
short ULMDragRowOut(GRID_VIEW* view, GRID_ITEM* item);
short ULMResizeColumn(GRID_VIEW* view, EventRecord* e, GRID_ITEM* item);
short ULMGeneralStillMouse(GRID_VIEW* view, EventRecord* e, GRID_ITEM* item);
short ULMGetColumnCursorCharacter(GRID_VIEW* view, GRID_ITEM* item);

}  // namespace orv
