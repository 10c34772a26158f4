// A grid list shown in a dialog's list control (a template item "list" found by its signature
// and number) instead of a list pane: one custom-drawn column per grid column (property id
// 0x434C2020 + column id), one item per list node (the node's address), and cell drawing and
// clicks routed to the columns' own callbacks, so the same callbacks serve both hosts.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/lists.h"
#include "shell/window/GridList.h"

namespace orv {

constexpr uint32_t kDataBrowserPropertyBase = 0x434C2020;  // 'CL  '
constexpr uint32_t kDataBrowserCustomType = 0x3F3F3F3F;    // '????'
constexpr short kDataBrowserRowHeight = 12;
constexpr short kDataBrowserHeaderHeight = 16;
constexpr short kControlNotFoundErr = -30599;

struct DataBrowserColumn {
    uint32_t property = 0;
    uint32_t type = kDataBrowserCustomType;
    short minWidth = 0, maxWidth = 0;
    std::string title;
};

// The list control: where it sits, what it shows, and the grid list it serves.
struct DataBrowserControl {
    DialogPtr window = nullptr;
    short item = 0;
    GRID_VIEW* reference = nullptr;
    std::vector<DataBrowserColumn> columns;
    std::vector<LISTNODE*> items;  // item ids: node addresses
    short rowHeight = kDataBrowserRowHeight;
    bool verticalScrollBar = true, horizontalScrollBar = false;
    short selectionFlags = 2;  // one item at a time
    short sortOrder = 1;       // increasing
    LISTNODE* selected = nullptr;
    long drawRequests = 0;     // cells drawn through the columns' callbacks
};
using DataBrowserRef = DataBrowserControl*;

// The list control of a window by (signature, id); made on first request, null when the window
// has no such item.
DataBrowserRef GetDataBrowserByID(DialogPtr window, uint32_t signature, short id);

// The list control's settings and columns, as the binding makes them.
void SetDataBrowserHasScrollBars(DataBrowserRef control, bool horizontal, bool vertical);
void SetDataBrowserTableViewRowHeight(DataBrowserRef control, short height);
// Inserts a column before position `position` (past the end, or -1: appended).
short AddDataBrowserListViewColumn(DataBrowserRef control, const DataBrowserColumn& column, int position);

// 0, or the error when no control has that identity. The bound control is then drawn with the
// window's items (its item's drawing procedure).
short ULMInitDataBrowserFromGridView(DialogPtr window, uint32_t signature, short id, GRID_VIEW* view);
short AddColumnsToDataBrowser(DataBrowserRef control, GRID_VIEW* view);
short AddListToDataBrowser(DataBrowserRef control, LINKEDLIST* list);
short MySimpleDataCallback(DataBrowserRef control, LISTNODE* item, uint32_t property);
void MySimpleNotificationCallback(DataBrowserRef control, LISTNODE* item, short message);
void DBCustomDrawProc(DataBrowserRef control, LISTNODE* item, uint32_t property, short state, Rect* rect);
short DBCustomTracking(DataBrowserRef control, LISTNODE* item, uint32_t property, Rect* rect, Point start,
                       uint16_t modifiers);

// The host's side: the whole control drawn into its window, and a click at a local point.
void DrawDataBrowser(DataBrowserRef control);
short DataBrowserClick(DataBrowserRef control, Point local, uint16_t modifiers);

}  // namespace orv
