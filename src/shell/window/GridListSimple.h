// Simple lists (pane type 18): rows of very different heights, each painted wholly by its owner's
// cell callbacks. The pane scrolls by pixels, has no titles, no selection, no Edit commands and
// no saved layout; it reuses the grid list's records. The list must have kGridVariableRows and
// answer message 13 with each row's height. Main thread only.
#pragma once

#include "shell/window/GridList.h"

namespace orv {

// Pane methods; EventFocus, MouseMoved and Activate keep the defaults.
short ULMSimpleInitMethods(MPANE_METHODS* m);
void ULMSimpleDraw(WDLISTITEM* pane, DialogPtr dialog);
short ULMSimpleMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void ULMSimpleOpen(WDLISTITEM* pane, DialogPtr dialog);
void ULMSimple_WDLSize(WDLISTITEM* pane, Rect* r);
short ULMSimpleReceiveDrag(WDLISTITEM* pane, EventRecord* e, DRAGRECORD* drag);
short ULMSimpleClose(WDLISTITEM* pane);

void ULMSimpleOpenInd(GRID_VIEW* view, short item, WindowPtr window);
void ULMSimpleSize(GRID_VIEW* view);
void ULMSimpleSetListRectSize(GRID_VIEW* view);
void ULMSimpleItemResize(GRID_VIEW* view);
void ULMSimplePDraw(GRID_VIEW* view);
void ULMSimpleDrawList(GRID_VIEW* view);
void ULMSimpleDrawGridList(GRID_VIEW* view);
short ULMSimpleMouseClickGV(GRID_VIEW* view, DialogPtr dialog, EventRecord* e);
// Hit test: 1 when a row was hit; the item ends with the last column and the row's node.
short ULMSimpleFindGridItem(GRID_VIEW* view, Point where, GRID_ITEM* item);
// The rect of the item's node (left and right of the rows rect); answers the visible flag.
short ULMGetSimpleItemRect(GRID_VIEW* view, GRID_ITEM* item, Rect* r);
// The scroll action of the vertical scroll bar; the control's reference is the view.
void ULMSimple_UCControlScroll(ControlHandle control, short part);

}  // namespace orv
