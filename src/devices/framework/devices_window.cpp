#include "devices/framework/devices_window.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "core/lists.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "platform/toolbox/redraw_when_seen.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/keyboard.h"
#include "shell/window/GridList.h"
#include "shell/window/GridListSimple.h"

namespace orv {

namespace {

constexpr short kDeviceColumn = 1;
constexpr short kColumnWidth = 780;  // wide enough for the widest panel (the IP port rows)
constexpr uint32_t kUpdateTicks = 6;
constexpr uint32_t kRowGround = 0xFFFFFF;  // the list's ground beside and below the panels

GRID_COLUMN MakeDeviceColumn() {
    GRID_COLUMN c;
    c.id = kDeviceColumn;
    c.title = "Device";
    c.flags = kColShown | kColWidthFromField | kColClick | kColFixedWidth;
    c.width = kColumnWidth;
    c.cell = DeviceViewDraw;
    c.click = OpenBrixDevice;
    return c;
}

GRID_COLUMN DeviceListColumns[1] = {MakeDeviceColumn()};

void MakeDeviceView(GRID_VIEW& v) {
    v.flags = kGridFromList | kGridVScroll | kGridGrowBox | kGridVariableRows;
    v.columns = DeviceListColumns;
    v.columnCount = 1;
    v.list = GetpTheBrixControlPanelLinkedList();
    v.rowState = TestDeviceViewSelectionFlags;
    v.messages = DeviceViewMessages;
}

GRID_VIEW BrixDeviceView;
bool gViewMade = false;

WDLISTITEM BrixCommandItems[1] = {{1, 18, 0x30, &BrixDeviceView, 0, 0, 0, 0}};

WINDOWDEF MakeWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kDevicesWindowDialog;
    wd.flags = kWDPaneWindow | kWDFromTemplate | kWDHideOnClose | kWDMinMaxValid | kWDVisibleByDefault | kWDGrowIcon;
    wd.paneCount = 1;
    wd.panes = BrixCommandItems;
    wd.minSize[0] = 100;
    wd.minSize[1] = 100;
    wd.maxSize[0] = 1200;
    wd.maxSize[1] = 1200;
    wd.windowID = kDevicesWindowID;
    wd.menuGroup = 3;
    return wd;
}

WINDOWDEF BrixCommandsWindowDef = MakeWindowDef();

// The panel definitions whose dialogs the window hosts.
std::set<WINDOWDEF*> gHosted;
uint32_t gLastUpdate = 0;

WINDOWDEF* PanelOf(const BRIX_DEVICE* e) { return e != nullptr && e->methods != nullptr ? e->methods->window : nullptr; }

bool WindowUp() {
    return BrixCommandsWindowDef.dialog != nullptr && platform::WindowAlive(BrixCommandsWindowDef.dialog);
}

// How wide the panel draws: to the right edge of its template's rightmost item (the dialog may
// be wider, with only its erase colour there), at most the dialog's width.
int PanelContentWidth(const WINDOWDEF* panel, const platform::Port& port) {
    const platform::DialogTemplate* t = platform::FindDialogTemplate(panel->dialogID);
    if (t == nullptr || t->items.empty()) return port.Width();
    int right = 0;
    for (const platform::DialogItem& item : t->items) right = std::max(right, static_cast<int>(item.rect.right));
    return right > 0 ? std::min(right, port.Width()) : port.Width();
}

// What the widened row shows right of the panel, along each of the panel's pixel rows: `out`
// gets the colour carried across the gap, `keepEdge` whether the panel's right edge (its last
// `edge` columns: a frame, the end of a band) is moved to the row's end.
// A panel that draws its own ground (a picture under its items): from the right half of the panel
// (inside its right edge), a pixel row filled with one colour (all but 2 %) (the lines that part
// the panel from the next row, a band across it) keeps that colour; elsewhere items (a preview, a
// field, a button) cross the row, and it takes the panel's ground: of the colours just inside the
// right edge, the one seen most in the whole right half.
// A panel whose ground is its erase colour (mostly that colour just inside its right edge; the
// machine panel's fields lie on it): only a band across the whole panel is carried, every other
// row gets the erase colour, and a row that reaches the right edge through an item (a field that
// ends at the panel's right end) is cut there. Carried, or with its end moved to the row's end,
// such a field was drawn out across the whole widened row, and the majority colour of the right
// half (the fields') painted a dark box beside the panel.
void GroundOfRows(const platform::Port& port, int w, int edge, int h, uint32_t erased, platform::Port& out,
                  std::vector<bool>& keepEdge) {
    const unsigned char* data = port.Data();
    const int stride = port.Stride();
    const auto row = [&](int y) {
        return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    };
    keepEdge.assign(static_cast<size_t>(h), true);
    using Counts = std::vector<std::pair<uint32_t, int>>;
    auto add = [](Counts& counts, uint32_t c, int n) {
        auto it = std::find_if(counts.begin(), counts.end(), [c](const auto& p) { return p.first == c; });
        if (it == counts.end()) counts.emplace_back(c, n);
        else it->second += n;
    };
    auto most = [](const Counts& counts) {
        std::pair<uint32_t, int> best{0xFFFFFF, 0};
        for (const auto& p : counts)
            if (p.second > best.second) best = p;
        return best;
    };
    const int from = w / 2, to = w - edge, inside = to - 1;
    if (to <= from) return;
    Counts column, counts;
    for (int y = 0; y < h; ++y) add(column, row(y)[inside] & 0xFFFFFF, 1);
    if (most(column).first == erased) {
        for (int y = 0; y < h; ++y) {
            counts.clear();
            const uint32_t* r = row(y);
            for (int x = 0; x < to; ++x) add(counts, r[x] & 0xFFFFFF, 1);
            const auto [c, n] = most(counts);
            const bool band = n * 50 >= to * 49 && (r[inside] & 0xFFFFFF) == c;
            if (!band && (r[inside] & 0xFFFFFF) != erased) keepEdge[static_cast<size_t>(y)] = false;
            out.FillRect(platform::MakeRect(0, y, 1, y + 1), band ? c : erased);
        }
        return;
    }
    std::vector<std::pair<uint32_t, int>> rowMost(static_cast<size_t>(h));
    Counts all;
    for (int y = 0; y < h; ++y) {
        counts.clear();
        const uint32_t* r = row(y);
        for (int x = from; x < to; ++x) add(counts, r[x] & 0xFFFFFF, 1);
        for (const auto& p : counts) add(all, p.first, p.second);
        rowMost[static_cast<size_t>(y)] = most(counts);
    }
    // The ground is a colour the panel shows just inside its right edge: where boxes fill most of
    // the right half (a row of tabs and fields), the colour seen most would be a box's, and the gap
    // would show boxes that are not there.
    Counts atEdge;
    for (int y = 0; y < h; ++y) {
        const uint32_t c = row(y)[inside] & 0xFFFFFF;
        const auto seen = [c](const auto& p) { return p.first == c; };
        if (std::find_if(atEdge.begin(), atEdge.end(), seen) != atEdge.end()) continue;
        if (auto it = std::find_if(all.begin(), all.end(), seen); it != all.end()) atEdge.push_back(*it);
    }
    const uint32_t panelGround = atEdge.empty() ? most(all).first : most(atEdge).first;
    for (int y = 0; y < h; ++y) {
        const auto& [c, n] = rowMost[static_cast<size_t>(y)];
        out.FillRect(platform::MakeRect(0, y, 1, y + 1), n * 50 >= (to - from) * 49 ? c : panelGround);
    }
}

// Draws the panel of `e` for its unit in the hosted dialog, runs its update callback when asked,
// and copies the panel into `cell` of `dest`, clipped to `clip` (within the cell).
void RenderRow(const BRIX_DEVICE* e, const Rect& cell, const Rect& clip, platform::Port& dest, bool update) {
    WINDOWDEF* panel = PanelOf(e);
    DialogPtr host = HostedPanelDialog(panel);
    if (host == nullptr) return;
    platform::Port& port = host->GetPort();
    uint32_t erased = 0;  // the panel's colour where it drew nothing
    {
        platform::PortSaver keep;
        platform::SetCurrentPort(&port);
        port.SetClipRect(port.Bounds());
        erased = port.BackColour();
        port.EraseRect(port.Bounds());
        host->ValidateAll();  // the whole panel is drawn now
        // Drawing a row does not change which instance the panel's kind calls current.
        const short previous = panel->currentInstance ? panel->currentInstance(1, 0) : 0;
        struct Restore {
            WINDOWDEF* panel;
            short unit;
            ~Restore() {
                if (panel->currentInstance) panel->currentInstance(2, unit);
            }
        } restore{panel, previous};
        if (panel->currentInstance) panel->currentInstance(2, e->unit);
        WDDrawContentsFromMax(panel, host);
        if (!platform::WindowAlive(host)) return;
        platform::DrawAllControls(host);
        if (update && panel->updateCallback) {
            GRID_ITEM item;
            item.columnNumber = 0;
            item.element = const_cast<BRIX_DEVICE*>(e);
            item.cellRect = cell;
            item.listRect = clip;
            // The panel updates its own (hosted) dialog; the row copies what it drew.
            panel->updateCallback(panel, &BrixDeviceView, &item, e->unit, 5);
            if (!platform::WindowAlive(host)) return;
        }
        port.SetClipRect(port.Bounds());
        // Drawn whole just now: what the panel's own pass held back for it is done.
        platform::ForgetStaleRedraw(host);
    }
    const int w = std::min(PanelContentWidth(panel, port), static_cast<int>(cell.Width()));
    const int h = std::min(port.Height(), static_cast<int>(cell.Height()));
    if (w <= 0 || h <= 0) return;
    const platform::Region saved = dest.Clip();
    dest.SetClipRect(platform::SectRects(clip, cell));
    // The whole row first: right of a narrow panel the list would otherwise keep whatever a wider
    // row left there before the list scrolled.
    dest.FillRect(cell, kRowGround);
    dest.CopyFrom(port, platform::MakeRect(0, 0, w, h), platform::MakeRect(cell.left, cell.top, cell.left + w, cell.top + h));
    // Panels are narrower than the list: each row is widened to the list's width, the panel's
    // right edge (its frame, a few pixels) moved to the row's right end and the column inside it
    // (the panel's ground and the lines that part it from the next row) carried across the gap.
    // Every row is then as wide as the window; no wider panel sticks out beside narrow ones.
    constexpr int kEdge = 4;
    const short visibleRight = std::min(cell.right, clip.right);
    if (w > 2 * kEdge && cell.left + w < visibleRight) {
        const short edgeLeft = static_cast<short>(visibleRight - kEdge);
        platform::Port ground(1, h);
        std::vector<bool> keepEdge;
        GroundOfRows(port, w, kEdge, h, erased, ground, keepEdge);
        dest.CopyFrom(ground, platform::MakeRect(0, 0, 1, h), platform::MakeRect(cell.left + w - kEdge, cell.top, visibleRight, cell.top + h));
        for (int y = 0; y < h;) {
            int end = y;
            while (end < h && keepEdge[static_cast<size_t>(end)] == keepEdge[static_cast<size_t>(y)]) ++end;
            // The edge moves to the row's end, or (an item that ends there) stays where it was.
            const short left = keepEdge[static_cast<size_t>(y)] ? edgeLeft : static_cast<short>(cell.left + w - kEdge);
            dest.CopyFrom(port, platform::MakeRect(w - kEdge, y, w, end),
                          platform::MakeRect(left, cell.top + y, left + kEdge, cell.top + end));
            y = end;
        }
    }
    dest.SetClip(saved);
}

// Places the hosted dialog of a row's panel under the row, selects the row's unit and answers
// the event moved into panel coordinates; null when the row has no panel.
DialogPtr PrepareRowEvent(const BRIX_DEVICE* e, const Rect& cell, EventRecord* event, EventRecord* moved) {
    WINDOWDEF* panel = PanelOf(e);
    DialogPtr host = HostedPanelDialog(panel);
    if (host == nullptr || event == nullptr || !WindowUp()) return nullptr;
    const Point g = BrixCommandsWindowDef.dialog->ToGlobal(Point{cell.top, cell.left});
    host->MoveTo(g.h, g.v);
    if (panel->currentInstance) panel->currentInstance(2, e->unit);
    *moved = *event;
    moved->where.h = static_cast<short>(event->where.h - cell.left);
    moved->where.v = static_cast<short>(event->where.v - cell.top);
    return host;
}

// Draws one row again now (after a click or drag on it).
void RedrawRow(GRID_ITEM* item) {
    if (!WindowUp() || item == nullptr || item->node == nullptr) return;
    Rect r;
    GRID_ITEM at = *item;
    if (!ULMGetSimpleItemRect(&BrixDeviceView, &at, &r)) return;
    platform::Port& dest = BrixCommandsWindowDef.dialog->GetPort();
    RenderRow(static_cast<const BRIX_DEVICE*>(item->node->element()), r, BrixDeviceView.rowsRect, dest, false);
    BrixCommandsWindowDef.dialog->Present();
}

}  // namespace

WINDOWDEF* GetDevicesWindowDef() { return &BrixCommandsWindowDef; }

GRID_VIEW* GetDevicesView() {
    if (!gViewMade) {
        MakeDeviceView(BrixDeviceView);
        gViewMade = true;
    }
    return &BrixDeviceView;
}

short OpenBrixCommandsWindow() {
    GetDevicesView();
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(kDevicesWindowDialog) == nullptr) return 0;
    const char* title = GetDeviceControlWindowName();
    BrixCommandsWindowDef.title = title != nullptr && title[0] != 0 ? title : nullptr;
    return WDOpenWindow(&BrixCommandsWindowDef);
}

short DeviceRowHeight(const BRIX_DEVICE* entry) {
    if (entry == nullptr) return 0;
    DEVICE_MESSAGE_ARGS args;
    args.unit = entry->unit;
    return std::max<short>(0, SendDeviceMessage(entry->deviceIndex, kDeviceMsgRowHeight, &args));
}

DialogPtr HostedPanelDialog(WINDOWDEF* panel) {
    if (panel == nullptr || panel == &BrixCommandsWindowDef || !platform::ToolboxStarted()) return nullptr;
    if (panel->dialog == nullptr || !platform::WindowAlive(panel->dialog)) {
        if (platform::FindDialogTemplate(panel->dialogID) == nullptr) return nullptr;
        // Hosted from the start: the panel never shows as a window of its own.
        panel->flags |= kWDNoWindowMenu;
        panel->flags &= ~kWDVisibleByDefault;
        gHosted.erase(panel);
        WDOpenWindow(panel);
        if (panel->dialog == nullptr || !platform::WindowAlive(panel->dialog)) return nullptr;
    }
    if (gHosted.insert(panel).second || panel->dialog->Visible()) {
        // A panel that opened itself as a window becomes the row's hidden drawing surface: out
        // of the Window menu, and an open request leaves it hidden.
        panel->dialog->Hide();
        WindowMenuItem(2, panel);
        panel->flags |= kWDHidden | kWDNeverReshow | kWDNoWindowMenu;
    }
    return panel->dialog;
}

short DeviceViewMessages(short message, const GRID_MESSAGE& args) {
    switch (message) {
    case 13: return DeviceRowHeight(static_cast<const BRIX_DEVICE*>(args.element));
    case 7: {
        // A drag over a row goes to the panel pane under it.
        if (args.event == nullptr || args.view == nullptr) return 0;
        GRID_ITEM item;
        if (!ULMSimpleFindGridItem(args.view, args.event->where, &item) || item.node == nullptr) return 0;
        Rect r;
        if (!ULMGetSimpleItemRect(args.view, &item, &r)) return 0;
        const auto* e = static_cast<const BRIX_DEVICE*>(item.node->element());
        EventRecord moved;
        DialogPtr host = PrepareRowEvent(e, r, args.event, &moved);
        if (host == nullptr) return 0;
        platform::PortSaver keep;
        platform::SetCurrentPort(&host->GetPort());
        WDMaxListDrag(host, PanelOf(e), &moved, args.drag);
        if (args.drag != nullptr && args.drag->stage == kDragDropped) RedrawRow(&item);
        return 0;
    }
    default: return 0;
    }
}

const char* DeviceViewDraw(GRID_ITEM* item, short columnId, uint8_t*) {
    if (columnId != kDeviceColumn || item == nullptr || item->element == nullptr || !WindowUp()) return nullptr;
    DRAWGRIDITEM* draw = GetCurrentDrawItem();
    if (draw == nullptr || draw->element != item->element) return nullptr;
    RenderRow(static_cast<const BRIX_DEVICE*>(item->element), draw->cell, draw->clip,
              BrixCommandsWindowDef.dialog->GetPort(), false);
    return nullptr;
}

short OpenBrixDevice(GRID_ITEM* item, Rect* cell) {
    if (item == nullptr || item->element == nullptr || item->event == nullptr || cell == nullptr) return 0;
    const auto* e = static_cast<const BRIX_DEVICE*>(item->element);
    EventRecord moved;
    DialogPtr host = PrepareRowEvent(e, *cell, item->event, &moved);
    if (host == nullptr) return 0;
    {
        platform::PortSaver keep;
        platform::SetCurrentPort(&host->GetPort());
        WDMaxListEditClick(host, PanelOf(e), &moved);
    }
    RedrawRow(item);
    return 0;
}

short TestDeviceViewSelectionFlags(short op, GRID_ITEM* item) {
    if (item == nullptr || item->element == nullptr) return 0;
    return ULMGeneralIsSelected(op, &static_cast<BRIX_DEVICE*>(item->element)->flags, item, 1);
}

// The key of the rows' update held back while nobody sees the window.
const char kRowsUpdate = 0;

void UpdateDisplayedBrixCommands() {
    if (!WindowUp() || !WDIsWindowVisible(BrixCommandsWindowDef.dialog)) return;
    platform::ForgetStaleRedraw(BrixCommandsWindowDef.dialog, &kRowsUpdate);
    GRID_VIEW* view = GetDevicesView();
    if (view->window != BrixCommandsWindowDef.dialog) return;
    platform::Port& dest = BrixCommandsWindowDef.dialog->GetPort();
    platform::PortSaver keep;
    for (LISTNODE* n = GetFirstNode(view->list); n != nullptr; n = GetNextNode(n)) {
        GRID_ITEM item;
        item.node = n;
        item.element = n->element();
        Rect r;
        if (!ULMGetSimpleItemRect(view, &item, &r) || r.Height() <= 0) continue;
        RenderRow(static_cast<const BRIX_DEVICE*>(item.element), r, view->rowsRect, dest, true);
        if (!WindowUp()) return;
    }
}

void DevicesWindowListChanged() {
    if (WindowUp()) WDWindowRedraw(&BrixCommandsWindowDef);
}

void BrixCommandsNullProcess() {
    if (!WindowUp()) return;
    // A panel that opened itself as a window since the last pass moves into its row.
    for (LISTNODE* n = GetFirstNode(GetpTheBrixControlPanelLinkedList()); n != nullptr; n = GetNextNode(n)) {
        const auto* e = static_cast<const BRIX_DEVICE*>(n->element());
        WINDOWDEF* panel = PanelOf(e);
        if (panel != nullptr && panel->dialog != nullptr && platform::WindowAlive(panel->dialog) &&
            panel->dialog->Visible() && DeviceRowHeight(e) > 0)
            HostedPanelDialog(panel);
    }
    if (!WDIsWindowVisible(BrixCommandsWindowDef.dialog)) return;
    const uint32_t now = platform::Ticks();
    if (now - gLastUpdate <= kUpdateTicks) return;
    gLastUpdate = now;
    // Nobody sees the window (minimised, or no screen at all): its rows are brought up to date
    // when it comes into sight or its picture is read, not on every pass.
    platform::RedrawWhenSeen(BrixCommandsWindowDef.dialog, &kRowsUpdate, &UpdateDisplayedBrixCommands);
}

void ResetDevicesWindowForTests() {
    if (BrixCommandsWindowDef.dialog != nullptr) WDDisposeWindow(&BrixCommandsWindowDef);
    BrixCommandsWindowDef = MakeWindowDef();
    // The view's controls died with the window; a later window may come at the same address.
    BrixDeviceView = GRID_VIEW{};
    gViewMade = false;
    for (WINDOWDEF* panel : gHosted)
        if (panel->dialog != nullptr) WDDisposeWindow(panel);
    gHosted.clear();
    gLastUpdate = 0;
}

}  // namespace orv
