// The "Status" window of the capture monitor: the captured records, newest at the bottom, and the
// buttons that switch capture and its options; a selector below turns the window to the cue-list
// page or to the port status page (every IP and serial port with its live state).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "devices/framework/capture.h"
#include "devices/framework/device_table.h"
#include "devices/framework/net/port_setup_dialog.h"
#include "devices/framework/services.h"
#include "devices/framework/timecode.h"
#include "shell/fonts.h"
#include "shell/menus.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/SelectorPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// Puts the captured records, the capture switches and two further pages into one window.
// OpenCaptureWindow fills the pane table and opens CaptureWindowDef, which nearly all the other
// functions then read. A click reaches WindowMessages, which passes the button on to
// CaptureButtonPress and forces a refresh that reads the new state back. A tab goes through
// CaptureSelectorMessages to ShowCapturePage, which swaps the panes and sets captureWindowMode.
// That mode decides who keeps the page current: RefreshCaptureWindow redraws the record list,
// CaptureWindowIdle the other two pages.
constexpr short kCaptureDialog = 129;
constexpr short kListItem = 4;
constexpr short kCueListsItem = 5;
constexpr short kPortStatusItem = 6;
constexpr short kSelectorItem = 13;

WINDOWDEF CaptureWindowDef;
// Each kind of redraw keeps its own time, so a refresh of the records never holds back a pass over
// the ports or the cue lists.
std::chrono::steady_clock::time_point gLastRefresh, gLastStatusPass, gLastCueListsPass;
// The tab on show, 0 to 2, in the order of kPageLabels.
short captureWindowMode = 0;

const char* const kPageLabels[] = {"Capture", "Cue Lists", "Serial Ports"};

// Declared ahead because MakeSelector needs its address before the body, which itself calls
// ShowCapturePage.
short CaptureSelectorMessages(short message, const USelMessage& m);

USERSELECTOR_DEF MakeSelector() {
    USERSELECTOR_DEF s;
    s.flags = kUSelAskLabels;
    s.margin = 4;
    s.tabWidth = 90;
    // Has to agree with the entries of kPageLabels and with the 0 to 2 checks on tabs further
    // down.
    s.count = 3;
    s.callback = CaptureSelectorMessages;
    return s;
}
USERSELECTOR_DEF theCaptureSelector = MakeSelector();


bool WindowShown() {
    // The order matters: WindowAlive is asked before the pointer is followed to Visible, because
    // the definition may still hold a dialog that is gone.
    return CaptureWindowDef.dialog != nullptr && platform::WindowAlive(CaptureWindowDef.dialog) &&
           CaptureWindowDef.dialog->Visible();
}

// The buttons' titles say what they switch and whether it is on.
void ShowButtons(DialogPtr d) {
    // One snapshot serves all the buttons, so they show the same moment even if a switch changes
    // meanwhile.
    const CAPTURE_STATE s = GetCaptureState();
    struct Row {
        short item;
        const char* title;
        bool on;
    };
    // Items 9 and 10 are not in bit order: 10 belongs to 0x002 and 9 to 0x100. With options 0x101,
    // items 8 and 9 light up while 10 and 11 stay off. Item 2, the clear button, has no on state
    // and so no row.
    const Row rows[] = {{1, "Input", s.input != 0},        {7, "Output", s.output != 0},
                        {8, "Cues In", (s.options & kCaptureOptDecoded) != 0},
                        {10, "Bytes In", (s.options & kCaptureOptBytesIn) != 0},
                        {9, "Cues Out", (s.options & kCaptureOptCuesOut) != 0},
                        {11, "Bytes Out", (s.options & kCaptureOptBytesOut) != 0}};
    for (const Row& r : rows)
        if (platform::DialogItem* item = d->Item(r.item); item && item->control)
            platform::SetControlValue32(item->control, r.on ? 1 : 0);
}

// --- the captured records' grid list ---------------------------------------------------------

constexpr short kCaptureListId = 15;
constexpr short kColumnSource = 5;
constexpr short kColumnType = 8;

THE_SEQ_CUE* RowCue(GRID_ITEM* item) { return item ? static_cast<THE_SEQ_CUE*>(item->element) : nullptr; }

// The selection is kept in the record's own Flags under kCueSelected, not in the grid, so it stays
// with the record when the rows scroll. A row without a record counts as not selected.
short TestCaptureSelection(short op, GRID_ITEM* item) {
    THE_SEQ_CUE* cue = RowCue(item);
    if (cue == nullptr) return 0;
    return ULMGeneralIsSelected(op, &cue->Flags, item, kCueSelected);
}

short CaptureListMessages(short message, const GRID_MESSAGE&) {
    // Only message 2 is answered, and the result is the same number that was given to
    // SetEditMenuText; everything else gets 0.
    if (message != 2) return 0;
    SetEditMenuText(16, "Captured Cues");
    return 16;
}

void CellText(const DRAWGRIDITEM* item, short left, short width, const char* text, short font, uint32_t colour) {
    // The top is where the text's baseline goes, not the upper edge of the glyphs. A cell top of
    // 100 and a line height of 17 put it at 115. The right edge is worked out as int, then cut to
    // the clip: left 10 and width 250 with a clip at 200 give 200.
    Rect box{static_cast<short>(item->cell.top + item->lineHeight - 2), left, item->cell.bottom,
             static_cast<short>(std::min<int>(left + width, item->clip.right))};
    // A text that would start at or beyond the clip edge is dropped whole.
    if (box.right <= box.left) return;
    SetDFont(font);
    DrawGenText(225, text, &box, colour, colour, 0, 0);
}

// The cells of one record: the row number, the source label and the time of day in the first
// column, the device and command texts of the record in the second.
const char* CaptureCueText(GRID_ITEM* item, short columnId, uint8_t*) {
    // The function draws straight into the row and hands no string back, so it works only while
    // the grid has this very item as its current draw item. In all other cases it leaves without
    // drawing.
    DRAWGRIDITEM* draw = GetCurrentDrawItem();
    THE_SEQ_CUE* cue = RowCue(item);
    if (draw == nullptr || draw != item || cue == nullptr) return nullptr;
    const bool monitor = cue->DeviceType == kCaptureDevice;
    const short left = static_cast<short>(draw->cell.left - 4);
    if (columnId == kColumnSource) {
        // The row's separator, then the light grey band the three texts sit on.
        DrawStraightLine(draw->cell.left - 4, draw->cell.top + draw->lineHeight - 1, draw->clip.right - draw->cell.left + 4, 0,
                         0xFFBEBEBE);
        // The band stops one pixel short of the cell's right edge and at the separator line, so it
        // does not cover the line just drawn.
        Rect band{static_cast<short>(draw->cell.top + 3), static_cast<short>(left - 2),
                  static_cast<short>(draw->cell.top + draw->lineHeight - 1), static_cast<short>(draw->cell.right - 1)};
        if (band.right > band.left) EraseCRect(&band, 0, 0xFFD7D7D7);
        char number[16];
        std::snprintf(number, sizeof number, "%d", item->listRow);
        CellText(draw, left, 26, number, 16, 1);
        char source[32] = "";
        // Only records of the monitor itself have a source label; a cue of another device leaves
        // the middle text empty.
        if (monitor) CaptureSourceLabel(cue, source, sizeof source);
        // The three texts share one cell by fixed offsets: number at 0, source at 28, time at 78.
        // The source is 50 wide and so ends exactly where the time begins. Written bytes get a
        // colour of their own.
        CellText(draw, static_cast<short>(left + 28), 50, source, 16, cue->Command == kCaptureByteOut ? 10 : 45);
        char time[40] = "";
        ConvertTickCountToTimeCodeString(&cue->CueStart, time);
        CellText(draw, static_cast<short>(left + 78), 85, time, 46, monitor ? 61 : 63);
    } else if (columnId == kColumnType) {
        // The texts only: a device asked while a row is being drawn would draw its own cue-list
        // cell into this one.
        char device[256] = "", command[256] = "";
        SetCurrentDrawItem(nullptr);
        GetDeviceString(cue, device);
        GetCommandString(cue, command);
        // Must be restored on the way out, because a cell call that finds no current item draws
        // nothing. CellText is unaffected either way, as it takes the item from `draw`.
        SetCurrentDrawItem(draw);
        CellText(draw, left, 100, device, 16, monitor ? 61 : 63);
        CellText(draw, static_cast<short>(left + 100), 250, command, 16, monitor ? 61 : 63);
    }
    return nullptr;
}

// Both columns use the same cell function, which tells them apart by `id`; a new column therefore
// needs its own branch in CaptureCueText.
GRID_COLUMN CaptureColumn(short id, short width, const char* title) {
    GRID_COLUMN c;
    c.id = id;
    // A click selects the row (and a drag a run of rows), so records can be picked out.
    c.flags = kColShown | kColWidthFromField | kColResizable | kColDragSelect;
    c.width = width;
    c.title = title;
    c.cell = CaptureCueText;
    c.rowState = TestCaptureSelection;
    return c;
}
GRID_COLUMN CaptureColumns[2] = {CaptureColumn(kColumnSource, 15, "Cue     Source"),
                                 CaptureColumn(kColumnType, 150, "Cue     Type")};

GRID_VIEW MakeCaptureList() {
    GRID_VIEW v;
    v.flags = kGridFromList | kGridTitles | kGridVScroll | kGridGrowBox | kGridFixedFont | 0x4000 | kGridOldTitles |
              kGridMinLine17;
    v.textSize = 14;
    v.fontFamily = 3;
    v.columns = CaptureColumns;
    // Must match the size of CaptureColumns, which the view points to and does not copy.
    v.columnCount = 2;
    v.list = CapturedCuesList();
    v.rowState = TestCaptureSelection;
    v.messages = CaptureListMessages;
    v.listId = kCaptureListId;
    v.titleHeight = 24;
    return v;
}
GRID_VIEW CaptureList = MakeCaptureList();

// OpenCaptureWindow fills entries 2 and 3 by index, so the order is fixed. The cue-list pane has
// to stay last, since it is left out by lowering the pane count from 4 to 3.
WDLISTITEM gCapturePanes[4] = {
    {kSelectorItem, 16, 0, &theCaptureSelector, 0, 0, 0, 0},
    {kListItem, 2, 0x30, &CaptureList, 0, 0, 0, 0},
    {kPortStatusItem, 2, 0x30, nullptr, 0, 0, 0, 0},
    {kCueListsItem, 2, 0x30, nullptr, 0, 0, 0, 0},  // the sequencer's grid, when it has one
};

bool HasCueListsPage() { return CaptureWindowDef.paneCount > 3 && gCapturePanes[3].data != nullptr; }

short WindowMessages(short message, WINDOWDEF*, const WDMessageArg& arg) {
    switch (message) {
    case 3: SaveCaptureOptions(); break;
    case 5: LoadCaptureOptions(); break;
    case 9:
        if (arg.event != nullptr && CaptureWindowDef.dialog != nullptr) {
            const platform::TbPoint local = CaptureWindowDef.dialog->ToLocal(arg.event->where);
            const short item = CaptureWindowDef.dialog->ItemAt(local);
            // These are the six switches and the clear button. A click elsewhere presses nothing,
            // but the refresh below still runs.
            if (item == 1 || item == 2 || (item >= 7 && item <= 11)) CaptureButtonPress(item);
            RefreshCaptureWindow(true);
        }
        break;
    case 10: RefreshCaptureWindow(true); break;
    default: break;
    }
    return 0;
}

// Shows the page of tab `tab`: 0 the captured records, 1 the cue-list page, 2 the port status.
void ShowCapturePage(short tab) {
    DialogPtr d = CaptureWindowDef.dialog;
    // Without a live dialog the mode stays as it was, so it never names a page that was not put
    // up.
    if (d == nullptr || !platform::WindowAlive(d)) return;
    captureWindowMode = tab;
    // The chosen page's item is moved to 2 and the others to 3. For tab 2 the port status goes to
    // 2 while the records, and the cue lists if present, go to 3.
    WDItemMove(d, tab == 0 ? 2 : 3, {kListItem});
    WDItemMove(d, tab == 2 ? 2 : 3, {kPortStatusItem});
    if (HasCueListsPage()) WDItemMove(d, tab == 1 ? 2 : 3, {kCueListsItem});
    WDWindowRedraw(&CaptureWindowDef);
}

short CaptureSelectorMessages(short message, const USelMessage& m) {
    // Checked before either message, because the tab indexes kPageLabels below.
    if (m.tab < 0 || m.tab > 2) return 0;
    if (message == 1) ShowCapturePage(m.tab);
    if (message == 2 && m.text != nullptr) std::snprintf(m.text, 256, "%s", kPageLabels[m.tab]);
    return 0;
}

}  // namespace

void CaptureWindowIdle() {
    if (captureWindowMode == 1 && HasCueListsPage() && WindowShown()) {
        const auto t = std::chrono::steady_clock::now();
        if (t - gLastCueListsPass < std::chrono::milliseconds(250)) return;  // 15 ticks
        gLastCueListsPass = t;
        // Made before the port is switched, so that the caller's port is what it keeps.
        platform::PortSaver keep;
        platform::SetCurrentPort(&CaptureWindowDef.dialog->GetPort());
        SequencerServices().RefreshStatusCueLists();
        CaptureWindowDef.dialog->Present();
        // One call serves one page only; the port status below has its own mode and its own time.
        return;
    }
    if (captureWindowMode != 2 || !WindowShown()) return;
    const auto t = std::chrono::steady_clock::now();
    if (t - gLastStatusPass < std::chrono::milliseconds(250)) return;  // 15 ticks
    gLastStatusPass = t;
    platform::PortSaver keep;
    platform::SetCurrentPort(&CaptureWindowDef.dialog->GetPort());
    GRID_ITEM item;
    ULMSearchLinkedList(PortViewForStatus(), &item, 5, &UpdateDisplayedSerialPorts);
    CaptureWindowDef.dialog->Present();
}

GRID_VIEW* CaptureListView() { return &CaptureList; }

short GetCaptureWindowMode() { return captureWindowMode; }
void SetCaptureWindowMode(short tab) {
    if (tab < 0 || tab > 2) return;
    // Set before the page is shown, so that the redraw in ShowCapturePage already finds the new
    // tab selected.
    theCaptureSelector.selected = tab;
    ShowCapturePage(tab);
}

void RefreshCaptureWindow(bool now) {
    if (!WindowShown()) return;
    const auto t = std::chrono::steady_clock::now();
    // A call that comes too early is dropped, not queued. The time is also stamped by forced
    // refreshes: after one at 1000 ms, an ordinary call at 1100 ms does nothing and one at 1250 ms
    // draws.
    if (!now && t - gLastRefresh < std::chrono::milliseconds(250)) return;  // 15 ticks
    gLastRefresh = t;
    DialogPtr d = CaptureWindowDef.dialog;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    ShowButtons(d);
    // The newest record shows at the bottom of the list.
    if (captureWindowMode == 0) ULMDoScroll(&CaptureList, 0, 9999);
    platform::DrawDialogItems(d);
    // The list is redrawn only on its own page; in modes 1 and 2 a refresh brings just the dialog
    // items up to date.
    if (captureWindowMode == 0) WDRedrawWindowItem(&CaptureWindowDef, kListItem, 1);
    d->Present();
}

void OpenCaptureWindow() {
    if (!platform::ToolboxStarted()) return;
    CaptureWindowDef.dialogID = kCaptureDialog;
    CaptureWindowDef.flags = kWDPaneWindow | kWDFromTemplate | kWDVisibleByDefault | kWDHideOnClose;
    // These views are asked for at run time and must be in the table before WDOpenWindow gets it.
    gCapturePanes[2].data = PortViewForStatus();
    gCapturePanes[3].data = SequencerServices().StatusCueListsView();
    CaptureWindowDef.panes = gCapturePanes;
    CaptureWindowDef.paneCount = gCapturePanes[3].data != nullptr ? 4 : 3;
    CaptureWindowDef.title = "Status";
    CaptureWindowDef.messages = &WindowMessages;
    CaptureWindowDef.windowID = 129;
    CaptureWindowDef.menuGroup = 2;
    CaptureWindowDef.minSize[0] = 150;
    CaptureWindowDef.minSize[1] = 150;
    CaptureWindowDef.maxSize[0] = 1000;
    CaptureWindowDef.maxSize[1] = 800;
    WDOpenWindow(&CaptureWindowDef);
    // The capture page shows first.
    captureWindowMode = 0;
    // Selector and mode are reset together so that the marked tab and the visible page agree.
    theCaptureSelector.selected = 0;
    // Opening may leave no dialog; then there are no items to move, and the refresh below returns
    // at once.
    if (CaptureWindowDef.dialog != nullptr) {
        WDItemMove(CaptureWindowDef.dialog, 3, {kPortStatusItem});
        if (HasCueListsPage()) WDItemMove(CaptureWindowDef.dialog, 3, {kCueListsItem});
    }
    RefreshCaptureWindow(true);
}


}  // namespace orv
