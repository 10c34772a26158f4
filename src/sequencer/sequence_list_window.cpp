/*
 * Draws one row per cue list in a grid and turns clicks in its cells into commands. Two grid views
 * share the row code: TrackList in the Cue List Status window and StatusTrackList on a page of the
 * Status window. TrackCellText makes the cell texts, and TrackText adds icons and the name
 * background while drawing. RefreshSequenceListWindow collects the changed-column bits, redraws
 * the first view and also adds the bits to gStatusPending. RefreshStatusCueLists then redraws the
 * second view from those bits and clears them.
 */
#include "sequencer/sequence_list_window.h"

#include <array>
#include <cstdio>
#include <string>

#include "core/lists.h"
#include "devices/framework/timecode.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_row_drawing.h"
#include "sequencer/cuelist_window.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/playbar.h"
#include "sequencer/seq_options.h"
#include "sequencer/tracklist.h"
#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/menus.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/Menus.h"

namespace orv {

namespace {

constexpr short kOpenIcon = 5046;
constexpr short kClosedIcon = 5047;
constexpr short kPlayingIcon = 147;
constexpr short kRecordingIcon = 148;
constexpr short kWaitingIcon = 140;
constexpr short kStoppedIcon = 146;
constexpr short kStatusFont = 31;
constexpr short kTimeFont = 46;
constexpr short kNameFont = 31;
constexpr uint32_t kNameBackground = 0xffd2d2d2;

// An element set on the item wins over its list node. Null comes back for a null item or one with
// neither, so the callbacks below test the result before they touch a list.
TRACK_DEF* ItemTrack(GRID_ITEM* item) {
    if (item == nullptr) return nullptr;
    if (item->element != nullptr) return static_cast<TRACK_DEF*>(item->element);
    return item->node != nullptr ? NodeTrack(item->node) : nullptr;
}

// The recording icon goes only to the current list. Another list in the recording state falls
// through to the second test, which takes every state but stopped, and shows as playing. A stopped
// list shows as waiting when its shown next cue is a wait point.
short StatusIcon(const TRACK_DEF* list) {
    const int16_t state = GetTrackPlayingState(list);
    if (state == kTrackRecording && list == GetCurrentCueListTrack()) return kRecordingIcon;
    if (state != kTrackStopped) return kPlayingIcon;
    if (list->ShownNextCue != nullptr && (NodeCue(list->ShownNextCue)->Flags & kCueWaitPoint)) return kWaitingIcon;
    return kStoppedIcon;
}

// The early return comes before the font is saved, so there is nothing to put back on that path.
// Past it, the caller's font is restored after the text is drawn.
void Text(DRAWGRIDITEM* item, short font, short left, const std::string& text) {
    platform::Port* port = platform::CurrentPort();
    if (port == nullptr || text.empty()) return;
    SAVED_FONT_STATE saved;
    GetFontD(&saved);
    SetDFont(font);
    port->SetForeColour(0x000000);
    port->MoveTo(left, item->baseline);
    port->DrawString(text);
    SetFontD(&saved);
}


// For the item being drawn this paints the cell and returns an empty text; for another item it
// draws nothing and returns the cell's text. The string is static, so the pointer holds only until
// the next call.
const char* TrackText(GRID_ITEM* item, short columnId, uint8_t*) {
    static std::string text;
    text.clear();
    TRACK_DEF* list = ItemTrack(item);
    if (list == nullptr) return text.c_str();
    if (GetCurrentDrawItem() != item) {
        text = TrackCellText(list, columnId);
        return text.c_str();
    }
    auto* d = static_cast<DRAWGRIDITEM*>(item);
    TrackGraphics(1, &d->cell, static_cast<short>(d->cell.bottom - d->cell.top));
    switch (columnId) {
        case kTrackColumnOpen:
            LeftIcon(d, list == GetCurrentCueListTrack() ? kOpenIcon : kClosedIcon, d->cell.left);
            break;
        case kTrackColumnName: {
            Rect r = d->cell;
            // The background box is lower and wider than the text start. A cell with top 20,
            // bottom 38 and left 50 gets a box from 23 to 37 that begins at 47, while the text
            // still begins at 50.
            r.top = static_cast<short>(r.top + 3);
            r.bottom = static_cast<short>(r.bottom - 1);
            r.left = static_cast<short>(r.left - 3);
            EraseCRect(&r, 0, kNameBackground);
            Text(d, kNameFont, d->cell.left, TrackCellText(list, columnId));
            break;
        }
        case kTrackColumnStatus: {
            // The clock text is placed from LeftIcon's result: with the cell at 100 and a result
            // of 16 it starts at 120.
            const short width = LeftIcon(d, StatusIcon(list), d->cell.left);
            Text(d, kStatusFont, static_cast<short>(d->cell.left + width + 4), TrackCellText(list, columnId));
            break;
        }
        case kTrackColumnTime: Text(d, kTimeFont, d->cell.left, TrackCellText(list, columnId)); break;
        default: Text(d, kStatusFont, d->cell.left, TrackCellText(list, columnId)); break;
    }
    return text.c_str();
}

// Bit 0 of the list's Flags holds the row state, so both views show the same one. Operations 1 and
// 2 return 1 only when the bit really changed: with Flags at 5, operation 2 leaves 4 and returns
// 1, and a second call returns 0. Operation 3 flips the bit and so returns 1 each time.
short TestTrackSelectionFlags(short op, GRID_ITEM* item) {
    TRACK_DEF* list = ItemTrack(item);
    if (list == nullptr) return 0;
    const bool set = (list->Flags & 1) != 0;
    switch (op) {
        case 1:
            list->Flags = static_cast<int16_t>(list->Flags | 1);
            return set ? 0 : 1;
        case 2:
            list->Flags = static_cast<int16_t>(list->Flags & ~1);
            return set ? 1 : 0;
        case 3:
            list->Flags = static_cast<int16_t>(list->Flags ^ 1);
            return 1;
        case 4: return set ? 1 : 0;
        case 5: return 1;
        default: return 0;
    }
}

// Declared ahead because the click handlers stand before the view and window definition that the
// body needs.
void RedrawColumn(short columnId);

short OpenTrack(GRID_ITEM* item, Rect*) {
    TRACK_DEF* list = ItemTrack(item);
    if (list != nullptr && ChangeToTrack(list) != 0) {
        ClearUndo();  // an undo of the old list's edits must not reach the new one
        UpdateTracksAfterSequenceChangeWindow();
        // Redraws the marks of the Cue List Status window only. The Status window's page catches
        // up at a later refresh, which finds that the current list differs from
        // gStatusShownCurrent.
        RedrawColumn(kTrackColumnOpen);
    }
    return 4;
}

short EditTrackName(GRID_ITEM* item, Rect*) {
    TRACK_DEF* list = ItemTrack(item);
    if (list != nullptr && DoChangeSequenceDialog(1, list) != 0) {
        // The dialog may have changed what the lists are sorted by, so they are put in order
        // before the windows are brought up to date.
        ResortLinkedList(GetTheTrackList());
        UpdateTracksAfterSequenceChangeWindow();
        return 1;
    }
    return 4;
}

// The status menu: play, stop, the restarts, rewind, continue, go, the two timeline options,
// then every clock source.
short EditTrackStatus(GRID_ITEM* item, Rect* cell) {
    TRACK_DEF* list = ItemTrack(item);
    if (list == nullptr || cell == nullptr) return 4;
    static const char* const kItems[] = {"Play", "Stop", "Rewind and Play", "Locate to Zero and Play", "Stop List",
                                         "Rewind", "Continue", "Go", "Go Next", "-", "Timeline On", "Timeline Off"};
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "Status");
    // A text that begins with '-' is added disabled. It cannot be chosen, but it still takes up an
    // item number, which the count below relies on.
    for (const char* text : kItems)
        AppendCMenuWithRefCon(text[0] == '-' ? long{kAppendDisabled} : long{kAppendLiteral}, menu, text, 0, 0);
    AppendCMenuWithRefCon(kAppendDisabled, menu, "-", 0, 0);
    // Item number, counted from 1, of the first clock source. The 12 fixed items and the separator
    // after them take 1 to 13, so this is 14 and moves along when an item is added to kItems.
    const short firstClock = static_cast<short>(std::size(kItems) + 2);
    for (const ClockMenuItem& i : SetupClockSourceMenu())
        AppendCMenuWithRefCon(i.source < 0 ? long{kAppendDisabled} : long{kAppendLiteral}, menu,
                              i.source < 0 ? "-" : i.text.c_str(), i.source, 0);
    short value = -1;
    Rect r = *cell;
    const bool chosen = EditSimpleMenuFromHandle(menu, &value, &r) != 0;
    // Disposed of before the result is looked at, so a cancelled menu is released too.
    platform::DisposeMenu(menu);
    if (!chosen) return 4;
    // The menu gives a position from 0, while the handlers count from 1. Position 0 becomes choice
    // 1, "Play"; position 13 becomes choice 14 and so clock item 1. Separators among the clock
    // sources keep their numbers, so the clock item matches its place in SetupClockSourceMenu.
    const short choice = static_cast<short>(value + 1);
    if (choice >= firstClock) ChangeTrackClockSourceFromMenu(list, static_cast<int16_t>(choice - firstClock + 1));
    else TrackStatusMenuChoice(list, choice);
    RedrawColumn(kTrackColumnStatus);
    return 4;
}

// The next-cue menu: each item is a part of the next cue, checked while it is shown.
short EditDisplayStatus(GRID_ITEM* item, Rect* cell) {
    TRACK_DEF* list = ItemTrack(item);
    if (list == nullptr || cell == nullptr) return 4;
    // kBits[i] belongs to kItems[i], and the bits do not follow the menu order, so the two arrays
    // must be changed together. A NextCueShow of 0x41 checks "Show Cue" and "Spare 1".
    static constexpr int16_t kBits[7] = {1, 2, 0x40, 0x20, 4, 8, 0x10};
    static const char* const kItems[7] = {"Show Cue", "Time", "Spare 1", "Spare 2", "Command", "Sub Command",
                                          "Comment"};
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "Next Cue");
    for (int i = 0; i < 7; ++i)
        AppendCMenuWithRefCon(kAppendLiteral, menu, kItems[i], 0, (list->NextCueShow & kBits[i]) ? 0x12 : 0);
    short value = -1;
    Rect r = *cell;
    const bool chosen = EditSimpleMenuFromHandle(menu, &value, &r) != 0;
    platform::DisposeMenu(menu);
    if (chosen) {
        TrackDisplayMenuChoice(list, static_cast<int16_t>(value + 1));
        list->ShownNextCue = nullptr;  // shown again on the next refresh
    }
    return 4;
}

short TrackListMessages(short message, const GRID_MESSAGE&) {
    if (message == 2) {
        SetEditMenuText(16, "Sequence");
        return 16;
    }
    if (message == 5) {
        DeleteSequence(0);
        return 1;
    }
    return 0;
}

// The columns share one cell procedure and one row-state procedure, so TrackText tells them apart
// by id alone. A null click leaves the column without a click handler.
GRID_COLUMN Column(short id, uint32_t flags, short width, const char* title, GridClickProc click) {
    GRID_COLUMN c;
    c.id = id;
    c.flags = flags;
    c.width = width;
    c.title = title;
    c.cell = TrackText;
    c.rowState = TestTrackSelectionFlags;
    c.click = click;
    return c;
}

// The array order differs from the id order: the count, id 3, stands before the status, id 2. Code
// that needs a column must therefore look it up by id, as RedrawColumn does, and not index this
// array.
std::array<GRID_COLUMN, 6> gTrackColumns = {
    Column(kTrackColumnOpen, 0x4043, 40, "Open", OpenTrack),
    Column(kTrackColumnName, 0x114b, 9, "CueList Name", EditTrackName),
    Column(kTrackColumnCount, 0x4103, 70, "#", nullptr),
    Column(kTrackColumnStatus, 0x114b, 6, "Status", EditTrackStatus),
    Column(kTrackColumnTime, 0x4103, 110, "Current Time", nullptr),
    Column(kTrackColumnNext, 0x114b, 9, "Next Cue", EditDisplayStatus),
};

// The view keeps a pointer into gTrackColumns, not a copy. Its row list is not set here;
// OpenSequenceListWindow fills it in.
GRID_VIEW MakeTrackList() {
    GRID_VIEW v;
    v.flags = kGridFromList | kGridTitles | kGridEditCommands | kGridAskClear | kGridVScroll | kGridGrowBox;
    v.columns = gTrackColumns.data();
    v.columnCount = static_cast<short>(gTrackColumns.size());
    v.rowState = TestTrackSelectionFlags;
    v.messages = TrackListMessages;
    v.listId = kSequenceListDialogID;
    v.titleHeight = 18;
    return v;
}
GRID_VIEW TrackList = MakeTrackList();

// The same rows on the Status window's "Cue Lists" page: its own grid and columns (widths are
// per view), never saving a layout.
std::array<GRID_COLUMN, 6> gStatusColumns = gTrackColumns;
// Its columns are copied from gTrackColumns during static initialisation, so gStatusColumns must
// stay below that array in this file. GetStatusCueListsView supplies the row list.
GRID_VIEW MakeStatusTrackList() {
    GRID_VIEW v = MakeTrackList();
    v.flags &= ~kGridGrowBox;
    v.columns = gStatusColumns.data();
    v.listId = 0;
    return v;
}
GRID_VIEW StatusTrackList = MakeStatusTrackList();
// Columns the page still has to redraw: activity bits, and kOpenChanged for the open marks.
constexpr int16_t kOpenChanged = 0x100;
// Bits are only added here until RefreshStatusCueLists takes them all at once.
int16_t gStatusPending = 0;

std::array<WDLISTITEM, 1> gPanes = [] {
    std::array<WDLISTITEM, 1> panes{};
    panes[0].item = 1;
    panes[0].type = 2;  // grid list
    panes[0].data = &TrackList;
    return panes;
}();

WINDOWDEF MakeWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kSequenceListDialogID;
    wd.flags = kWDGrowIcon | kWDPaneWindow | kWDFromTemplate | kWDHideOnClose | kWDMinMaxValid | 0x1 |
               kWDVisibleByDefault;
    wd.paneCount = static_cast<short>(gPanes.size());
    wd.panes = gPanes.data();
    wd.title = "\tCue List Status";
    wd.minSize[0] = 80;
    wd.minSize[1] = 300;
    wd.maxSize[0] = 3000;
    wd.maxSize[1] = 3000;
    wd.windowID = kSequenceListDialogID;
    return wd;
}
WINDOWDEF SequenceListWindowDef = MakeWindowDef();

// The current list as each view last took note of it. There is one pointer per view because they
// refresh at different times; both are only compared, never followed.
TRACK_DEF* gShownCurrent = nullptr;
TRACK_DEF* gStatusShownCurrent = nullptr;

// The order matters: the pointer is tested first, then whether the window still lives, and only
// then its visibility.
bool WindowUp() {
    return SequenceListWindowDef.dialog != nullptr && platform::WindowAlive(SequenceListWindowDef.dialog) &&
           WDIsWindowVisible(SequenceListWindowDef.dialog) != 0;
}

// Draws directly into the window's port, and PortSaver puts the previous port back on return. Rows
// are numbered from 1 and counted afresh from the track list, so with no lists nothing is drawn.
void RedrawColumn(GRID_VIEW* view, WindowPtr window, short columnId) {
    GRID_COLUMN* column = ULMSearchForColumnID(view, columnId);
    if (column == nullptr || window == nullptr) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&window->GetPort());
    const short rows = GetLinkedListElementCount(GetTheTrackList());
    for (short row = 1; row <= rows; ++row) ULMDrawInColumn(1, view, column, row);
}
void RedrawColumn(short columnId) {
    if (WindowUp()) RedrawColumn(&TrackList, SequenceListWindowDef.dialog, columnId);
}
// Each bit is tested by itself, so one value can name several columns. The name column has no bit
// here.
void RedrawColumns(GRID_VIEW* view, WindowPtr window, int16_t pending) {
    if (pending & kOpenChanged) RedrawColumn(view, window, kTrackColumnOpen);
    if (pending & kActivityTime) RedrawColumn(view, window, kTrackColumnTime);
    if (pending & kActivityNextCue) RedrawColumn(view, window, kTrackColumnNext);
    if (pending & kActivityCount) RedrawColumn(view, window, kTrackColumnCount);
    if (pending & kActivityStatus) RedrawColumn(view, window, kTrackColumnStatus);
}

}  // namespace

// The buffer starts out empty, so a column without a case, such as the open mark, gives an empty
// text. Longer texts are cut to fit by snprintf.
std::string TrackCellText(void* element, short column) {
    auto* list = static_cast<TRACK_DEF*>(element);
    if (list == nullptr) return {};
    char buffer[600];
    buffer[0] = '\0';
    switch (column) {
        case kTrackColumnName:
            std::snprintf(buffer, sizeof buffer, "%s %s", list->Number != nullptr ? list->Number : "None",
                          list->Name != nullptr ? list->Name : "No Name");
            break;
        case kTrackColumnCount: {
            const int count = list->Cues != nullptr ? GetLinkedListElementCount(list->Cues) : 0;
            std::snprintf(buffer, sizeof buffer, "%d %s", count, count == 1 ? "Cue" : "Cues");
            break;
        }
        case kTrackColumnStatus: {
            const char* clock = GetClockStatusString(list->ClockSource);
            std::snprintf(buffer, sizeof buffer, "%s", clock != nullptr ? clock : "");
            break;
        }
        case kTrackColumnTime: {
            ConvertTickCountToTimeCodeString(&list->ShownTime, buffer);
            // The first byte is not part of the shown text; it only tells here whether there is a
            // text at all.
            return buffer[0] != '\0' ? std::string(buffer + 1) : std::string();
        }
        case kTrackColumnNext: GetTrackShowNext_s(list, buffer, sizeof buffer); break;
        default: break;
    }
    return buffer;
}

WINDOWDEF* GetSequenceListWindowDef() { return &SequenceListWindowDef; }
GRID_VIEW* GetSequenceListView() { return &TrackList; }

void OpenSequenceListWindow() {
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(kSequenceListDialogID) == nullptr) return;
    // The view needs its rows before the window opens and draws them.
    TrackList.list = GetTheTrackList();
    FlagUpdateTrackInfo();
    WDOpenWindow(&SequenceListWindowDef);
    // Opening shows the current marks, so the next refresh need not redraw them.
    gShownCurrent = GetCurrentCueListTrack();
}

void RefreshSequenceListWindow() {
    // The Status window's page keeps what changed until it shows (RefreshStatusCueLists).
    if (GetCurrentCueListTrack() != gStatusShownCurrent) {
        gStatusShownCurrent = GetCurrentCueListTrack();
        gStatusPending = static_cast<int16_t>(gStatusPending | kOpenChanged);
    }
    if (!WindowUp()) {
        // The activity is fetched even with this window down, because the Status window's page
        // learns of changes only through these bits.
        gStatusPending = static_cast<int16_t>(gStatusPending | ShowTrackActivity(1));
        return;
    }
    int16_t pending = 0;
    if (GetCurrentCueListTrack() != gShownCurrent) {
        gShownCurrent = GetCurrentCueListTrack();
        pending = kOpenChanged;
    }
    pending = static_cast<int16_t>(pending | ShowTrackActivity(1));
    gStatusPending = static_cast<int16_t>(gStatusPending | pending);
    RedrawColumns(&TrackList, SequenceListWindowDef.dialog, pending);
}

GRID_VIEW* GetStatusCueListsView() {
    StatusTrackList.list = GetTheTrackList();
    return &StatusTrackList;
}

void RefreshStatusCueLists() {
    // Run first so that gStatusPending holds the latest changes. If the page has no live window,
    // the return below leaves the bits in place for a later call.
    RefreshSequenceListWindow();
    WindowPtr window = StatusTrackList.window;
    if (window == nullptr || !platform::WindowAlive(window)) return;
    const int16_t pending = gStatusPending;
    gStatusPending = 0;
    RedrawColumns(&StatusTrackList, window, pending);
}

void ResetSequenceListWindowForTests() {
    if (SequenceListWindowDef.dialog != nullptr) WDCloseWDWindow(&SequenceListWindowDef);
    gShownCurrent = nullptr;
    gStatusShownCurrent = nullptr;
    gStatusPending = 0;
}

}  // namespace orv
