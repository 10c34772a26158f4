/*
 * Runs the cue list window: the grid of cues, the selector of lists, the time display, the play
 * bar buttons, and the menus and dialogs that edit a cue. Static tables describe the panes, and
 * the toolkit calls back with message numbers on which the handlers switch. TrackCuesList holds
 * the list on view and ChangeToTrack keeps it in step with the sequencer's current list.
 * KeyTrackOfPlayButtons compares the sequencer's state with gShown and updates the panes that
 * depend on what changed. Time editors change the cue in place and then sort the list, since rows
 * of an absolute list stand in time order.
 */
#include "sequencer/cuelist_window.h"

#include <atomic>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/util.h"
#include "devices/framework/device_table.h"
#include "devices/framework/timecode.h"
#include "sequencer/cue_searches.h"
#include "sequencer/cueline.h"
#include "sequencer/cue_row_drawing.h"
#include "sequencer/cuetext.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/internal_device.h"
#include "sequencer/playbar.h"
#include "sequencer/queues.h"
#include "sequencer/seq_options.h"
#include "sequencer/sequence_list_window.h"
#include "sequencer/show.h"
#include "sequencer/timeline.h"
#include "sequencer/tracklist.h"
#include "shell/keyboard.h"
#include "shell/menus.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/Menus.h"
#include "shell/window/SelectorPanes.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/TimecodeEditors.h"
#include "shell/window/WindowContents.h"
#include "platform/toolbox/redraw_when_seen.h"

namespace orv {

namespace {

// Pane types of the toolkit used here.
enum : short {
    kPaneButton = 1,
    kPaneGrid = 2,
    kPaneText = 6,
    kPanePicture = 8,
    kPaneSplit = 11,
    kPaneTimeline = 14,
    kPaneSelector = 16
};

constexpr short kBarPicture = 160;
constexpr short kTimelineBarPicture = 204;
constexpr short kDayMenuID = 136;
constexpr short kGotoDialogID = 162;

// --- the cue grid --------------------------------------------------------------------------

const char* CueCell(GRID_ITEM* item, short columnId, uint8_t*);

// All columns share one text function and one selection function, and CueCell tells them apart by
// id. Only the id, flags, width, title and click handler differ.
GRID_COLUMN Column(short id, uint32_t flags, short width, const char* title, GridClickProc click) {
    GRID_COLUMN c;
    c.id = id;
    c.flags = flags;
    c.width = width;
    c.title = title;
    c.cell = CueCell;
    c.rowState = TestCueSelectionFlags;
    c.click = click;
    return c;
}

// There is no entry for the end time: CueCell adds it to the start column's text, and
// EditCueStartEndTime catches clicks at that column's right edge.
std::array<GRID_COLUMN, 7> TrackCuesColumns = {
    Column(kCueColumnBlank, 0x4043, 25, "\xC2\xA5", DoListTrackMarkerClick),
    Column(kCueColumnSelect, 0x601b, 48, "Select", nullptr),
    Column(kCueColumnNumber, 0x14b, 5, "Show Cue", EditCueComment),
    Column(kCueColumnStart, 0x134b, 12, "Wait   Time", EditCueStartEndTime),
    Column(kCueColumnDevice, 0x114b, 8, "Device", EditDeviceType),
    // 19 units (361 pixels), not 6: devices draw a command field of 100 pixels and a detail field
    // beside it (a disc player's clip summary, a layer cue's number), which 6 units cut to 14.
    Column(kCueColumnCommand, 0x114b, 19, "Command", EditCueType),
    Column(kCueColumnComment, 0x114b, 8, "Comment", EditCueComment),
};

// The view keeps a pointer into TrackCuesColumns, so that array must live as long as the view and
// must be defined before it, since its size is taken here.
GRID_VIEW MakeCuesList() {
    GRID_VIEW v;
    v.flags = kGridFromList | kGridTitles | kGridMarker | kGridEditCommands | kGridOwnerEnables | kGridOwnerPaste |
              kGridVScroll | kGridGrowBox;
    v.columns = TrackCuesColumns.data();
    v.columnCount = static_cast<short>(TrackCuesColumns.size());
    v.rowState = TestCueSelectionFlags;
    v.messages = CueListMessages;
    v.listId = kCueListsDialogID;
    return v;
}
GRID_VIEW TrackCuesList = MakeCuesList();

// --- panes -----------------------------------------------------------------------------------

short CueListSelectorMessages(short message, const USelMessage& m);
// Declared ahead because the pane definitions below need the address of these callbacks, whose
// bodies come much later.
short ReDrawTimeText(short message, const UTMessage& m);

USERSELECTOR_DEF MakeSelector() {
    USERSELECTOR_DEF s;
    s.flags = kUSelAskLabels | kUSelAskCount | kUSelAskSelected;
    s.margin = 4;
    s.tabWidth = 100;
    s.callback = CueListSelectorMessages;
    return s;
}
USERSELECTOR_DEF theCueListSelector = MakeSelector();

USERTEXT_DEF MakeTimeText() {
    USERTEXT_DEF t;
    t.code = kCueItemTime;
    t.flags = kUTCustom;
    t.font = 51;
    t.callback = ReDrawTimeText;
    return t;
}
USERTEXT_DEF TimeText = MakeTimeText();

// The normal and the selected picture are the same, so the bar looks alike in both states.
USERPICT_DEF MakePicture(short id) {
    USERPICT_DEF p;
    p.picture = p.selectedPicture = id;
    p.flags = kUPNoTrackHilite;
    return p;
}
USERPICT_DEF BarPicture = MakePicture(kBarPicture);
USERPICT_DEF TimelineBarPicture = MakePicture(kTimelineBarPicture);

USERSPLIT_DEF MakeSplit() {
    USERSPLIT_DEF s;
    s.flags = 0x10;
    s.fillColour = 0xff3a3a3a;
    return s;
}
USERSPLIT_DEF ListSplit = MakeSplit();
USERSPLIT_DEF TimelineSplit = MakeSplit();

BUTTON_DEF Button(short code, const char* text, UBCallback callback, uint32_t flags) {
    BUTTON_DEF b;
    b.code = code;
    b.text = text;
    b.callback = callback;
    b.flags = flags;
    b.font = 31;
    return b;
}

// Buttons with kCustom have no fixed text; their handler paints them, as ClockSourceButton does in
// message 4. Buttons with kTransport are asked for their lit state, which PlayBarButtonMessages
// answers in message 5.
constexpr uint32_t kCustom = kUBCustomDraw | kUBHoverHilite | kUBInvalAfterClick;
constexpr uint32_t kTransport = kUBAskSelected | kUBHoverHilite | kUBInvalAfterClick;

// The first number is the code passed back to the handler. Codes are not unique: 1 is both the
// clock button and the step forward, 4 both record and the go-to dialog. A code means something
// only together with its callback.
BUTTON_DEF ClockButtonDef = Button(1, nullptr, ClockSourceButton, kCustom | kUBDragOut);
BUTTON_DEF CueListButtonDef = Button(13, nullptr, CueListButton, kCustom | kUBDragOut);
BUTTON_DEF TimelineButtonDef = Button(18, "Timeline", TimelineOnOffButton, kUBAskSelected | kUBHoverHilite | kUBInvalAfterClick);
BUTTON_DEF OptionsButtonDef = Button(17, nullptr, OptionsButton, kCustom);
BUTTON_DEF FpsButtonDef = Button(19, nullptr, ClockFPSButton, kCustom);
BUTTON_DEF GotoPullDownDef = Button(5, "Go#Goto LX Ref", GotoLXPullDownButtonMessages, kUBHoverHilite);
BUTTON_DEF RewindDef = Button(9, "|<#Rewind", PlayBarButtonMessages, kTransport);
BUTTON_DEF BackDef = Button(2, "<#Step back one cue", PlayBarButtonMessages, kTransport);
BUTTON_DEF GoDef = Button(1, ">|#Step Forward one cue", PlayBarButtonMessages, kTransport);
BUTTON_DEF StopDef = Button(0, "[]#Stop playback", PlayBarButtonMessages, kTransport | kUBDragOut);
BUTTON_DEF StartDef = Button(18, ">#Start Playback", PlayBarButtonMessages, kTransport | kUBDragOut);
BUTTON_DEF RecordDef = Button(4, "O#Record", PlayBarButtonMessages, kTransport | kUBDragOut);
BUTTON_DEF GotoDialogDef = Button(4, "?#Goto LX Ref Dialog", GotoLXButtonMessages, kUBHoverHilite | kUBDragOut);
BUTTON_DEF FollowDef = Button(20, "Follow", TimeTextAutoScrollMessages, kUBAskSelected | kUBHoverHilite | kUBInvalAfterClick);
BUTTON_DEF ScaleDef = Button(24, nullptr, ScaleButtonMessages, kCustom);
BUTTON_DEF SoundDef = Button(25, "Sound", LoadSoundButtonMessages, kUBHoverHilite);
BUTTON_DEF StartTimeDef = Button(26, nullptr, StartTimeButtonMessages, kCustom);

// Ties an item number of the dialog to the definition that draws it. `data` is untyped, so `type`
// must match the definition's real type.
WDLISTITEM Pane(short item, short type, void* data) {
    WDLISTITEM p;
    p.item = item;
    p.type = type;
    p.data = data;
    // The Timeline and Sound buttons sit on the grid's title band: drawn again after the titles.
    if (item == kCueItemTimelineOnOff || item == kCueItemSound) p.flags = kPaneRedrawWithTitles;
    return p;
}

// The size is written out and also becomes the window's pane count. When a pane is added or
// removed, the 25 must change with it; too large a size would leave blank panes that still count.
std::array<WDLISTITEM, 25> gCuePanes = {
    Pane(kCueItemGrid, kPaneGrid, &TrackCuesList),
    Pane(kCueItemTimeline, kPaneTimeline, &TheTimeline),
    Pane(kCueItemBarPicture, kPanePicture, &BarPicture),
    Pane(kCueItemClock, kPaneButton, &ClockButtonDef),
    Pane(kCueItemGotoPullDown, kPaneButton, &GotoPullDownDef),
    Pane(kCueItemGotoDialog, kPaneButton, &GotoDialogDef),
    Pane(kCueItemRewind, kPaneButton, &RewindDef),
    Pane(kCueItemBack, kPaneButton, &BackDef),
    Pane(kCueItemGo, kPaneButton, &GoDef),
    Pane(kCueItemStop, kPaneButton, &StopDef),
    Pane(kCueItemStart, kPaneButton, &StartDef),
    Pane(kCueItemRecord, kPaneButton, &RecordDef),
    Pane(kCueItemTime, kPaneText, &TimeText),
    Pane(kCueItemSelector, kPaneSelector, &theCueListSelector),
    Pane(kCueItemSplit, kPaneSplit, &ListSplit),
    Pane(kCueItemTimelinePicture, kPanePicture, &TimelineBarPicture),
    Pane(kCueItemTimelineSplit, kPaneSplit, &TimelineSplit),
    Pane(kCueItemCueList, kPaneButton, &CueListButtonDef),
    Pane(kCueItemTimelineOnOff, kPaneButton, &TimelineButtonDef),
    Pane(kCueItemFollow, kPaneButton, &FollowDef),
    Pane(kCueItemScale, kPaneButton, &ScaleDef),
    Pane(kCueItemSound, kPaneButton, &SoundDef),
    Pane(kCueItemOptions, kPaneButton, &OptionsButtonDef),
    Pane(kCueItemStartTime, kPaneButton, &StartTimeDef),
    Pane(kCueItemFps, kPaneButton, &FpsButtonDef),
};

// Only messages 3 and 5 are passed on, so the timeline can follow the window; the answer is 0 for
// all of them.
short WindowMessages(short message, WINDOWDEF*, const WDMessageArg&) {
    if (message == 3) TimelineOptions(3);
    if (message == 5) TimelineOptions(5);
    return 0;
}

// Built once at start-up. The definition points at gCuePanes, which must come before it in this
// file so that it is filled first.
WINDOWDEF MakeMainWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kCueListsDialogID;
    // The window opens shown at start-up; closing hides it.
    wd.flags = 0x4012d | kWDVisibleByDefault;
    wd.paneCount = static_cast<short>(gCuePanes.size());
    wd.panes = gCuePanes.data();
    wd.title = "\tCue Lists";
    wd.messages = WindowMessages;
    wd.minSize[0] = 200;
    wd.minSize[1] = 300;
    wd.maxSize[0] = 3000;
    wd.maxSize[1] = 3000;
    wd.windowID = kCueListsWindowID;
    return wd;
}
WINDOWDEF MainWindowDef = MakeMainWindowDef();

// What KeyTrackOfPlayButtons showed last.
struct SHOWN_STATE {
    // The -1 in `timeline` matches neither 0 nor 1, so the first pass after a reset always lays
    // out the grid and timeline panes.
    int16_t clockSource = -1;
    int16_t playing = -1;
    int16_t timeline = -1;
    TRACK_DEF* list = nullptr;
    std::string showName;
    bool titled = false;
};
SHOWN_STATE gShown;

// The dialog pointer alone is not enough: it may still be set after the window has gone, so the
// toolbox is asked as well.
bool WindowUp() { return MainWindowDef.dialog != nullptr && platform::WindowAlive(MainWindowDef.dialog); }

TRACK_DEF* Current() { return GetCurrentCueListTrack(); }

// Some grid items carry the cue directly and others only the list node. The direct element wins
// when both are there.
THE_SEQ_CUE* ItemCue(GRID_ITEM* item) {
    if (item == nullptr) return nullptr;
    if (item->element != nullptr) return static_cast<THE_SEQ_CUE*>(item->element);
    return NodeCue(item->node);
}

// The end time is drawn beside the start (column 7 belongs to column 6).
const char* CueCell(GRID_ITEM* item, short columnId, uint8_t*) {
    // The answer points into this one static string, so it holds only until the next call. A
    // caller that needs two cells at once must copy the first.
    static std::string text;
    THE_SEQ_CUE* cue = ItemCue(item);
    text.clear();
    if (cue == nullptr) return text.c_str();
    TRACK_DEF* list = Current();
    // A relative list has no real clock, so it gets kClockRelative whatever its clock setting is;
    // without a list the source is 0.
    const int16_t source = list != nullptr && GetIsTrackRelative(list) ? kClockRelative
                                                                       : (list ? GetRealClockSourceTrack(list) : 0);
    // While the grid draws the row, the cell is drawn here; the answer is what the grid adds.
    if (GetCurrentDrawItem() == item) {
        text = DrawCueRowCell(static_cast<DRAWGRIDITEM*>(item), cue, columnId, source);
        return text.c_str();
    }
    switch (columnId) {
    case kCueColumnBlank:
        // The marker compares cues and not rows, so it follows the next cue when the list is
        // sorted.
        text = (list != nullptr && list->NextCue != nullptr && NodeCue(list->NextCue) == cue) ? ">" : "";
        break;
    case kCueColumnSelect: text = (cue->Flags & kCueSelected) ? "\xE2\x97\x8F" : "\xE2\x97\x8B"; break;
    case kCueColumnStart: {
        static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        const CUE_CELL cell = CueCellText(cue, kCueColumnStart, item->listRow, source);
        // Builds one string in the order of the drawn cell: wait mark, day name, start, then the
        // end time after " > " when there is one. A waiting cue on day 1 therefore starts with "W
        // Mon ".
        if (cell.waitIcon) text = "W ";
        if (cell.dayGlyph >= 0 && cell.dayGlyph < 7) text += std::string(kDays[cell.dayGlyph]) + " ";
        text += cell.text;
        const CUE_CELL end = CueCellText(cue, kCueColumnEnd, item->listRow, source);
        if (!end.text.empty()) text += " > " + end.text;
        break;
    }
    default: text = CueCellText(cue, columnId, item->listRow, source).text; break;
    }
    return text.c_str();
}

// Draws a single cell again, that of the item's row. It does nothing while the grid has no window.
void RedrawGridColumn(short columnId, GRID_ITEM* item) {
    GRID_COLUMN* column = ULMSearchForColumnID(&TrackCuesList, columnId);
    if (column != nullptr && item != nullptr && TrackCuesList.window != nullptr)
        ULMDrawInColumn(1, &TrackCuesList, column, item->listRow);
}

// The editor works on SMPTE_FIELDS and the cue on ENCODED_SMPTE_FRAME. These two convert field by
// field without any range check.
SMPTE_FIELDS Fields(const ENCODED_SMPTE_FRAME& t) { return SMPTE_FIELDS{t.hours, t.mins, t.secs, t.frames}; }
ENCODED_SMPTE_FRAME Frame(const SMPTE_FIELDS& f) { return ENCODED_SMPTE_FRAME{f.hours, f.mins, f.secs, f.frames}; }

bool SameTime(const ENCODED_SMPTE_FRAME& a, const ENCODED_SMPTE_FRAME& b) { return CompareFrames(&a, &b) == 0; }

short ToggleWaitPoint(THE_SEQ_CUE* cue) {
    CUSTOM_VIEW_ICON_ARGS a;
    // CustomViewIcon works on a short through a pointer, while the cue's flags are unsigned. The
    // flags therefore go through a local and are written back after the toggle.
    auto flags = static_cast<short>(cue->Flags);
    a.flagsPtr = &flags;
    a.mask = kCueWaitPoint;
    CustomViewIcon(1, a);
    cue->Flags = static_cast<uint16_t>(flags);
    return 4;
}

short EditEndTime(THE_SEQ_CUE* cue, const Rect& cell) {
    Rect r = cell;
    // The editor opens beside the cell, not over the start time: a cell that ends at 200 gives an
    // edit box from 202 to 282.
    r.left = static_cast<short>(cell.right + 2);
    r.right = static_cast<short>(cell.right + 82);
    SMPTE_FIELDS t = Fields(cue->CueEnd);
    const short result = NewEditSMPTENumber(&t, 0, 46, &r);
    cue->CueEnd = Frame(t);
    return result;
}

// The day-of-week cell: wait toggle, day menu, end time, or the hour of the day.
short EditDayOfWeekStart(GRID_ITEM* item, THE_SEQ_CUE* cue, Rect* cell) {
    const short x = item->clickH;
    bool resort = false;
    short answer = 4;
    // The click's distance from the left edge picks the action: below 18 the wait toggle, from 18
    // to 41 the day menu, the last 12 at the right the end time if the cue has one, and the time
    // of day elsewhere.
    if (x < cell->left + 18) return ToggleWaitPoint(cue);
    if (x < cell->left + 42) {
        Rect r = *cell;
        r.right = static_cast<short>(cell->left + 42);
        // Hours count from Sunday midnight, so day and hour share one number: 57 is day 2,
        // Tuesday, at 9 o'clock. Choosing Friday, value 5, gives 9 + 5 * 24 = 129.
        const int16_t day = static_cast<int16_t>(cue->CueStart.hours / 24);
        const int16_t hour = static_cast<int16_t>(cue->CueStart.hours % 24);
        short value = day;  // items from 0 = Sunday
        // The value is checked against 0 to 6 before it is used, so an out-of-range answer leaves
        // the cue untouched and unsorted.
        if (EditSimpleMenu(kDayMenuID, &value, &r) != 0 && value >= 0 && value <= 6) {
            cue->CueStart.hours = static_cast<int16_t>(hour + value * 24);
            resort = true;
        }
    } else if (x > cell->right - 12 && GetEditType(5, cue, nullptr) != 0) {
        return EditEndTime(cue, *cell);
    } else {
        Rect r = *cell;
        r.left = static_cast<short>(cell->left + 42);
        const int16_t day = static_cast<int16_t>(cue->CueStart.hours / 24);
        ENCODED_SMPTE_FRAME shown = cue->CueStart;
        // The user edits only the hour within the day. 57 is shown as 9, and the day is added
        // again afterwards, so changing it to 11 stores 59.
        shown.hours = static_cast<int16_t>(shown.hours % 24);
        SMPTE_FIELDS t = Fields(shown);
        NewEditSMPTENumber(&t, 0, 46, &r);
        ENCODED_SMPTE_FRAME edited = Frame(t);
        // Compared before the day is added back, since `shown` has no day in it either. Later,
        // every cue outside Sunday would look changed.
        const bool changed = !SameTime(edited, shown);
        edited.hours = static_cast<int16_t>(edited.hours + day * 24);
        cue->CueStart = edited;
        if (!changed) return 0;
        resort = true;
    }
    if (resort) {
        // A new start may belong on another row, so the list is sorted before anything is shown.
        // After this the item's row may hold a different cue.
        SortCurrentTrack();
        TRACK_DEF* list = Current();
        if (list != nullptr && !GetIsTrackRelative(list)) ShowTime(3);
        answer = 1;
    }
    return answer;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The window

WINDOWDEF* GetCueListsWindowDef() { return &MainWindowDef; }
GRID_VIEW* GetTrackCuesList() { return &TrackCuesList; }

// Alive is not the same as seen: closing hides the window, and the redraw functions below use this
// test to skip work while it is hidden.
bool CueListsWindowVisible() { return WindowUp() && WDIsWindowVisible(MainWindowDef.dialog) != 0; }

void OpenCueListsWindow() {
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(kCueListsDialogID) == nullptr) return;
    TRACK_DEF* list = Current();
    // The grid gets its list before the window opens, so its first drawing already has rows. The
    // list is made current for this view only afterwards, when the window exists.
    if (list != nullptr) TrackCuesList.list = list->Cues;
    WDOpenWindow(&MainWindowDef);
    if (list != nullptr) SetCurrentCueListTrack(list, &TrackCuesList);
    // Forgetting what was shown makes the next call treat the window as new and set its panes and
    // title again.
    gShown = SHOWN_STATE{};
    KeyTrackOfPlayButtons();
    CheckCueWindowTitle();
}

void MakeCueListsWindow() {
    MakeStatusWindow();
    OpenCueListsWindow();
    OpenSequenceListWindow();
}

// Points both the grid and the sequencer at `list` and goes back to the first row. It draws
// nothing: a non-zero answer tells the caller that a redraw is due. Null, or a list that is
// already shown and current, answers 0.
short ChangeToTrack(TRACK_DEF* list) {
    if (list == nullptr) return 0;
    // Both tests are needed, because the current list can change without the window; the view and
    // the sequencer may then disagree.
    if (TrackCuesList.list == list->Cues && Current() == list) return 0;
    TrackCuesList.list = list->Cues;
    TrackCuesList.topRow = 1;
    SetCurrentCueListTrack(list, &TrackCuesList);
    return 258;
}

void ForgetListInCueWindow(const TRACK_DEF* list) {
    // Reads list->Cues, so it must be called before the list is freed.
    if (list == nullptr || list->Cues == nullptr || TrackCuesList.list != list->Cues) return;
    TrackCuesList.list = nullptr;
    TrackCuesList.topRow = 1;
    // Cleared as well, because a new list could get the same address and would then look unchanged
    // to KeyTrackOfPlayButtons.
    if (gShown.list == list) gShown.list = nullptr;
    if (TheTimeline.ShownTrack == list) TheTimeline.ShownTrack = nullptr;
}

void RedrawCueWindowItems(std::initializer_list<short> items) {
    if (!CueListsWindowVisible()) return;
    // The items are drawn in the order given, and the call as a whole is dropped when the window
    // is not visible.
    for (short item : items) WDRedrawWindowItem(&MainWindowDef, item, 3);
}

void UpdateTracksAfterSequenceChangeWindow() {
    RedrawCueWindowItems({kCueItemGrid, kCueItemSelector, kCueItemCueList});
}
namespace {
// Counters of the redraws asked for. They are independent of each other, so relaxed atomics are
// enough.
std::atomic<uint32_t> gGridRedraws{0}, gScrolls{0}, gRowsScrolled{0};
}  // namespace

void UpdateCueListInWindow() {
    if (!CueListsWindowVisible()) return;
    gGridRedraws.fetch_add(1, std::memory_order_relaxed);
    RedrawCueWindowItems({kCueItemGrid});
}

// The whole grid is drawn again however many rows are asked for; `rows` only feeds the counter.
// Zero or negative counts are ignored.
void ScrollCueListInWindow(int16_t rows) {
    if (!CueListsWindowVisible() || rows <= 0) return;
    gScrolls.fetch_add(1, std::memory_order_relaxed);
    gRowsScrolled.fetch_add(static_cast<uint32_t>(rows), std::memory_order_relaxed);
    RedrawCueWindowItems({kCueItemGrid});
}

// The counters are read one after another, so the result may mix moments that lie slightly apart.
// That is enough for measuring activity.
CUE_WINDOW_ACTIVITY GetCueWindowActivity() {
    CUE_WINDOW_ACTIVITY a;
    a.gridRedraws = gGridRedraws.load(std::memory_order_relaxed);
    a.scrolls = gScrolls.load(std::memory_order_relaxed);
    a.rowsScrolled = gRowsScrolled.load(std::memory_order_relaxed);
    a.timelineRedraws = TimelineRedrawsAskedFor();
    return a;
}
void RedrawCueWindowEditMode(short mode) {
    if (mode == 3) RedrawCueWindowItems({kCueItemClock});
}

// Each block compares one piece of state with gShown, updates the panes that depend on it and then
// records the new value. A value recorded without its redraw would leave the pane stale until the
// next change.
void KeyTrackOfPlayButtons() {
    if (!CueListsWindowVisible()) return;
    TRACK_DEF* list = Current();
    DialogPtr d = MainWindowDef.dialog;
    // Drawing below needs the window's port; the saver puts the caller's port back on return.
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    // The running time, each pass while the window is seen; otherwise when it comes into sight
    // or its picture is read.
    platform::RedrawWhenSeen(d, &TimeText, [d] {
        // This may run after the outer function has returned, when its port saver is gone. It
        // therefore saves and sets the port for itself.
        platform::PortSaver hold;
        platform::SetCurrentPort(&d->GetPort());
        UTXDrawCustomForeground(d, &TimeText);
    });
    // The current list may have changed without the window (a loaded show, the engine).
    if (list != nullptr && TrackCuesList.list != list->Cues) {
        // Must come before the checks below, so that the clock, timeline and playing state are
        // those of the list now in the grid.
        ChangeToTrack(list);
        RedrawCueWindowItems({kCueItemGrid, kCueItemSelector});
    } else if (list == nullptr && TrackCuesList.list != nullptr) {
        TrackCuesList.list = nullptr;
    }
    const int16_t source = GetRealClockSourceCurrentTrack();
    if (source != gShown.clockSource) {
        // The source changes how times are written, so the grid and the running time are drawn
        // again along with the clock button.
        RedrawCueWindowItems({kCueItemClock, kCueItemGrid, kCueItemTime});
        gShown.clockSource = source;
    }
    const int16_t timeline = list != nullptr && (list->Flags & kTrackShowTimeline) ? 1 : 0;
    if (timeline != gShown.timeline) {
        if (timeline) {
            // The grid and the timeline's panes get opposite codes, and the two codes change
            // places when the timeline is switched off. A pane added to the timeline must be named
            // in both branches.
            WDItemMove(d, 2, {kCueItemTimeline, kCueItemScale, kCueItemTimelineSplit, kCueItemTimelinePicture,
                              kCueItemFollow, kCueItemStartTime});
            WDItemMove(d, 1, {kCueItemGrid});
        } else {
            WDItemMove(d, 1, {kCueItemTimeline, kCueItemScale, kCueItemTimelineSplit, kCueItemTimelinePicture,
                              kCueItemFollow, kCueItemStartTime});
            WDItemMove(d, 2, {kCueItemGrid});
        }
        gShown.timeline = timeline;
    }
    if (list != gShown.list) {
        // These panes show something of the list itself, so they are refreshed when another list
        // becomes current even if clock and playing state are the same.
        WDItemMove(d, 4, {kCueItemCueList, kCueItemTime, kCueItemTimelineOnOff, kCueItemFollow, kCueItemStartTime});
        gShown.list = list;
    }
    // No list counts as state -1, so losing the list while it plays is also seen as a change.
    const int16_t playing = list != nullptr ? GetTrackPlayingState(list) : -1;
    if (playing != gShown.playing) {
        WDItemMove(d, 4, {kCueItemStart, kCueItemTime, kCueItemRecord});
        gShown.playing = playing;
    }
}

std::string CueWindowTitleFor(const std::string& showName) {
    if (showName.empty()) return "Cue Lists Window :No Show ";
    return "Cue List: " + showName + " ";
}

void SetCueWindowTitle(const char* name) {
    if (!WindowUp()) return;
    // A null name is taken as empty and gives the title for no show.
    MainWindowDef.dialog->SetTitle(CueWindowTitleFor(name ? name : ""));
}

void CheckCueWindowTitle() {
    if (!WindowUp()) return;
    const std::string name = GetCurrentpShowFileName();
    // `titled` is needed besides the name: the remembered name starts empty, so without the flag a
    // window opened with no show would look as if it were titled already.
    if (gShown.titled && name == gShown.showName) return;
    SetCueWindowTitle(name.c_str());
    gShown.showName = name;
    gShown.titled = true;
}

void ResetCueListsWindowForTests() {
    gShown = SHOWN_STATE{};
    TrackCuesList.list = nullptr;
    // The window hides when closed, and the toolkit the tests reset takes it and its scroll bars.
    ULMForgetWindow(&TrackCuesList);
    ResetSequenceListWindowForTests();
}

// ---------------------------------------------------------------------------------------------
// The grid

short TestCueSelectionFlags(short op, GRID_ITEM* item) {
    THE_SEQ_CUE* cue = ItemCue(item);
    if (cue == nullptr) return 0;
    // Hands over the address of the cue's flags, so the shared selection code works directly on
    // the kCueSelected bit of the cue.
    return ULMGeneralIsSelected(op, &cue->Flags, item, kCueSelected);
}

// Answers the grid's messages for the list of cues. Messages 7 and 8 belong together: 7 says
// whether a drag may drop here, 8 carries the drop out.
short CueListMessages(short message, const GRID_MESSAGE& m) {
    switch (message) {
    case 2:
        SetEditMenuText(16, "Cues");
        return 64;
    case 3:
        ListCustomPaste(m.view, CuePasteMode(1, 0), m.source, m.destination, nullptr);
        return 1;
    case 7:
        // Two kinds of drag are taken: 1 carries a cue, 2 a row's list node. Message 8 casts
        // `element` by this kind, so the two must agree.
        return m.drag != nullptr && (m.drag->sourceKind == 1 || m.drag->sourceKind == 2) ? 1 : 0;
    case 8: {
        if (m.drag == nullptr) return 0;
        if (m.drag->sourceKind == 1) {
            auto* cue = static_cast<THE_SEQ_CUE*>(m.drag->element);
            if (cue == nullptr) return 0;
            // A dropped cue comes in as new input at the drop place. The drag keeps ownership of
            // its copy, so nothing is freed here.
            CueInputAfterDrag(cue, m.value);
            return 1;
        }
        if (m.drag->sourceKind != 2) return 0;
        TRACK_DEF* list = Current();
        auto* moved = static_cast<LISTNODE*>(m.drag->element);
        if (list != nullptr && list->Cues != nullptr && moved != nullptr) {
            // Held for the whole move, because the node is out of the list between the cut and the
            // insertion and a walk on another thread must not see that.
            SeqLock lock(SequencerMutex());
            LISTNODE* target = m.item != nullptr ? m.item->node : nullptr;
            short place = m.value;
            // A drop below the last row has no target item. It is treated as a drop after the last
            // cue.
            if (target == nullptr) {
                target = GetLastNode(list->Cues);
                place = 1;
            }
            // Only a node of this list moves: a stale row from another list is left alone.
            bool inList = false;
            for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr && !inList; n = GetNextNode(n))
                inList = n == moved;
            // Place 1 means after the target and 2 before it. In A, B, C, dropping B before C or
            // after A changes nothing, so the node is not cut and keeps its start time.
            const bool stays = target == nullptr || target == moved || !inList ||
                               (place == 2 && GetNextNode(moved) == target) ||
                               (place == 1 && GetPriorNode(moved) == target);
            if (!stays) {
                CutTheNodeFromList(list->Cues, moved);
                // The list can only insert after a node, so going before the target means going
                // after the node in front of it.
                AddAfterNode(list->Cues, moved, place == 1 ? target : GetPriorNode(target));
                // An absolute list is ordered by time. The moved cue takes its new neighbour's
                // start, or the next sort would send it back to its old place.
                if (!GetIsTrackRelative(list)) NodeCue(moved)->CueStart = NodeCue(target)->CueStart;
            }
        }
        ShowTime(3);
        return 0;
    }
    case 10: UTLRedrawCues(1); return 0;
    case 11:
    case 12: UTLRedrawCues(2); return 0;
    case 14: {
        THE_SEQ_CUE* cue = ItemCue(m.item);
        if (cue == nullptr || m.rect == nullptr) return 0;
        Rect r = *m.rect;
        // The icon is inset by 4 and 3 in a copy of the cell, so the grid's own rectangle is not
        // changed.
        r.Offset(4, 3);
        CUSTOM_VIEW_ICON_ARGS a;
        a.r = &r;
        a.flags = static_cast<short>(cue->Flags);
        a.mask = kCueSelected;
        // The icon numbers equal kCueIconSelected and kCueIconUnselected of the row drawing, so a
        // cell drawn this way matches one drawn with its row.
        a.iconWhenSet = 143;
        a.iconWhenClear = 142;
        CustomViewIcon(0, a);
        return 0;
    }
    default: return 0;
    }
}

short DoListTrackMarkerClick(GRID_ITEM* item, Rect*) {
    TRACK_DEF* list = Current();
    if (item == nullptr || item->node == nullptr || list == nullptr) return 4;
    // Moves the grid's marker to the clicked row and then steps the sequence to the same node, so
    // the display and the engine agree on the next cue.
    ULMMarker(&TrackCuesList, 1, item->node);
    StepSequence(list, 7, item->node);
    return 4;
}

short EditCueComment(GRID_ITEM* item, Rect* cell) {
    THE_SEQ_CUE* cue = ItemCue(item);
    if (cue == nullptr) return 0;
    // The label and comment columns share this handler, and the column id decides which text is
    // edited. An item without a column counts as a comment.
    const short column = item->column != nullptr ? item->column->id : static_cast<short>(kCueColumnComment);
    return EditCueFromCueList(column == kCueColumnNumber ? 1 : 16, cue, cell) != 0 ? 4 : 0;
}

namespace {
// Shared by the device and command columns. The cell is marked as being edited and drawn, then
// released and drawn again after the edit. The release runs whatever the editor answered, so the
// mark cannot stay behind after a cancelled edit.
short EditDevicePart(GRID_ITEM* item, Rect* cell, short kind) {
    THE_SEQ_CUE* cue = ItemCue(item);
    if (cue == nullptr) return 4;
    const short column = item->column != nullptr ? item->column->id : static_cast<short>(kCueColumnDevice);
    ULMEditingSomethingInList(1, column);
    RedrawGridColumn(column, item);
    EditCueFromCueList(kind, cue, cell);
    ULMEditingSomethingInList(0, 4);
    RedrawGridColumn(column, item);
    return 4;
}
}  // namespace

// The two handlers differ only in the kind passed on to EditCueFromCueList: 32 edits the device, 4
// the command.
short EditDeviceType(GRID_ITEM* item, Rect* cell) { return EditDevicePart(item, cell, 32); }
short EditCueType(GRID_ITEM* item, Rect* cell) { return EditDevicePart(item, cell, 4); }

// Decides from the clicked position which part of the time cell is meant, then sorts if the start
// was edited. The day-of-week clock has its own layout and goes to EditDayOfWeekStart, except in
// relative lists, whose times are not days.
short EditCueStartEndTime(GRID_ITEM* item, Rect* cell) {
    THE_SEQ_CUE* cue = ItemCue(item);
    TRACK_DEF* list = Current();
    if (cue == nullptr || cell == nullptr || list == nullptr) return 4;
    if (item->column != nullptr && item->column->id == kCueColumnEnd) return xEditSMPTE(item, cell);
    if (GetRealClockSourceTrack(list) == kClockDayOfWeek && !GetIsTrackRelative(list))
        return EditDayOfWeekStart(item, cue, cell);
    const short x = item->clickH;
    // The left 22 units toggle the wait point. In a relative list a waiting cue has no time to
    // edit, so a click anywhere in its cell toggles too; this is how the wait is taken off again.
    if (x < cell->left + 22 || ((cue->Flags & kCueWaitPoint) && GetIsTrackRelative(list))) return ToggleWaitPoint(cue);
    // The end time is reached through the last 12 units of the cell, and only for cues whose
    // device says they have one. For others the click falls through to the start.
    if (x > cell->right - 12 && GetEditType(5, cue, nullptr) != 0) return EditEndTime(cue, *cell);
    Rect r = *cell;
    // Leaves room for the wait icon. xEditSMPTE adds 4 more, so the editor starts 20 units into
    // the cell.
    r.left = static_cast<short>(cell->left + 16);
    short result = xEditSMPTE(item, &r);
    // The sort runs whatever the editor answered. The fixed answer 1 reports a change, because
    // rows may have moved.
    SortCurrentTrack();
    if (!GetIsTrackRelative(list)) ShowTime(3);
    (void)result;
    return 1;
}

short xEditSMPTE(GRID_ITEM* item, Rect* cell) {
    THE_SEQ_CUE* cue = ItemCue(item);
    TRACK_DEF* list = Current();
    if (cue == nullptr || cell == nullptr || list == nullptr) return 0;
    Rect r = *cell;
    r.left = static_cast<short>(r.left + 4);
    // The column decides between end and start. An item without a column edits the start.
    const bool end = item->column != nullptr && item->column->id == kCueColumnEnd;
    const bool relative = GetIsTrackRelative(list);
    short result = 0;
    if (end) {
        if (GetEditType(5, cue, nullptr) == 0) return 0;
        SMPTE_FIELDS t = Fields(cue->CueEnd);
        result = NewEditSMPTENumber(&t, 0, 46, &r);
        cue->CueEnd = Frame(t);
    } else {
        // A waiting cue in a relative list starts by hand, so there is no time to edit.
        if (relative && ISWAITCOMMAND(cue)) return 0;
        // The undo state is taken before the editor runs; after it, the old start would already be
        // lost.
        MainCueListUndo(3);
        const ENCODED_SMPTE_FRAME before = cue->CueStart;
        SMPTE_FIELDS t = Fields(cue->CueStart);
        // In an absolute list the arrows also move every selected cue.
        result = NewEditSMPTENumber(&t, relative ? 0 : 1, 46, &r);
        cue->CueStart = Frame(t);
        // When the start really moved, the selected cues are sorted too and the result of that is
        // merged into the answer. The copy in `before` is what makes the comparison possible,
        // since the cue is already overwritten.
        if (!relative && !SameTime(before, cue->CueStart)) result = static_cast<short>(result | SortCurrentTrackSelectedCues());
    }
    // Bit 0 of the answer is replaced by 0x400 and the other bits are kept: 5 becomes 0x404.
    if (result & 1) result = static_cast<short>((result & ~1) | 0x400);
    return result;
}

// The single entry for editing one part of a cue: 1 the label, 16 the comment, 32 the device, 4
// the command. The texts are edited here with undo, the other two by the device through
// GetEditType.
short EditCueFromCueList(short kind, THE_SEQ_CUE* cue, Rect* rect) {
    if (cue == nullptr) return 0;
    switch (kind) {
    case 1:
        return EditNameWithUndo(&cue->CueNumber, "Edit Show Cue label", 0, rect, [cue](const char* text) {
            // The old text is freed before the pointer is replaced, since the cue owns it.
            freeNULLCheck(&cue->CueNumber);
            cue->CueNumber = mystrdup(text);
        });
    case 4: return GetEditType(8, cue, rect);
    case 16:
        return EditNameWithUndo(&cue->Comment, "Edit Cue Comment", 0, rect, [cue](const char* text) {
            freeNULLCheck(&cue->Comment);
            cue->Comment = mystrdup(text);
        });
    case 32: return GetEditType(7, cue, rect);
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The selector of cue lists

std::string CueListSelectorText(const TRACK_DEF* list) {
    if (list == nullptr) return std::string();
    return std::string(list->Number ? list->Number : "") + " " + (list->Name ? list->Name : "no name");
}

namespace {
TRACK_DEF* ListAtRow(short row) {
    // Rows count from 0 in the order of the track list. After that list is sorted again, an old
    // row number may mean another list.
    LISTNODE* n = GetFirstNode(GetTheTrackList());
    for (short i = 0; n != nullptr && i < row; ++i) n = GetNextNode(n);
    return NodeTrack(n);
}

short CueListSelectorMessages(short message, const USelMessage& m) {
    switch (message) {
    case 1:
        // Drawing and showing the time are skipped when the chosen list is already on view.
        if (ChangeToTrack(ListAtRow(m.tab)) != 0) {
            RedrawCueWindowItems({kCueItemGrid});
            ShowTime(3);
        }
        return 0;
    case 2:
        if (m.text != nullptr) std::snprintf(m.text, 256, "%s", CueListSelectorText(ListAtRow(m.tab)).c_str());
        return 0;
    case 3: {
        TRACK_DEF* list = ListAtRow(m.tab);
        if (list != nullptr && DoChangeSequenceDialog(1, list) != 0) {
            // The dialog may change what the lists are ordered by, so they are sorted again. Tabs
            // can then change places, which is why the whole window is drawn.
            ResortLinkedList(GetTheTrackList());
            if (WindowUp()) WDWindowRedraw(&MainWindowDef);
        }
        return 1;
    }
    case 4: return GetLinkedListElementCount(GetTheTrackList());
    case 5: {
        TRACK_DEF* current = Current();
        // The inverse of ListAtRow: counts nodes until it meets the current list. With no match
        // the first tab is reported.
        short row = 0;
        for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n), ++row)
            if (NodeTrack(n) == current) return row;
        return 0;
    }
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The time display

short ReDrawTimeText(short message, const UTMessage& m) {
    if (m.rect == nullptr) return 0;
    // Message 6 only clears the pane; the digits are drawn by message 1.
    if (message == 6) {
        EraseCRect(m.rect, 0, 1);
        return 0;
    }
    if (message != 1) return 0;
    ENCODED_SMPTE_FRAME now{};
    GetDisplayTime(&now);
    // The time is split into parts, and each is drawn in a box of its own, so a digit that changes
    // in one part does not shift the others.
    const TIME_TEXT_PARTS parts = TimeTextParts(now, GetRealClockSourceCurrentTrack());
    const Rect& pane = *m.rect;
    EraseCRect(m.rect, 0, 1);
    const short x0 = static_cast<short>(pane.left + 37);
    auto draw = [&](const std::string& text, short x, short width, short font, uint32_t colour) {
        Rect r = platform::MakeRect(x, pane.top, x + width, pane.bottom);
        DrawGenCGTextBox(0x20, text.c_str(), font, &r, colour, 0, 0);
    };
    const uint32_t colour = 0xffe0e0e0;
    // The frames are the first to go in a narrow pane. They start 129 units from the left edge (37
    // + 92), so a pane of 129 units or less shows hours, minutes and seconds only.
    if (x0 + 92 < pane.right) draw(parts.frames, static_cast<short>(x0 + 92), 36, 51, colour);
    draw(parts.secs, static_cast<short>(x0 + 68), 26, 51, colour);
    draw(parts.mins, static_cast<short>(x0 + 38), 30, 51, colour);
    if (!parts.day.empty()) {
        // With a day badge the hours start 4 units later and are 4 narrower, so they still end at
        // x0 + 38, where the minutes begin. The badge takes the space from 3 to 25 at the left.
        draw(parts.hours, static_cast<short>(x0 + 4), 34, 51, colour);
        Rect box = platform::MakeRect(pane.left + 3, pane.top + 2, pane.left + 25, pane.top + 15);
        DrawGenCGTextBox(0x21, parts.day.c_str(), 21, &box, 0xff000000, 0xff9ccfff, 0);
    } else {
        draw(parts.hours, x0, 38, 51, colour);
    }
    return 0;
}
}  // namespace

TIME_TEXT_PARTS TimeTextParts(const ENCODED_SMPTE_FRAME& time, int16_t clockSource) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    TIME_TEXT_PARTS p;
    char buffer[32];
    const int frames = FramesLookup(time.frames);
    // Fixed widths keep the digits in place: frames and plain hours take three characters,
    // seconds, minutes and hours of the day two.
    std::snprintf(buffer, sizeof buffer, "%3d", frames);
    p.frames = buffer;
    std::snprintf(buffer, sizeof buffer, "%2d:", time.secs);
    p.secs = buffer;
    std::snprintf(buffer, sizeof buffer, "%2d:", time.mins);
    p.mins = buffer;
    if (clockSource == kClockDayOfWeek) {
        // On the day-of-week clock, 57 hours give "Tue" and " 9:". A day outside 0 to 6 gives an
        // empty name, which ReDrawTimeText takes as no badge.
        const int day = time.hours / 24;
        p.day = day >= 0 && day < 7 ? kDays[day] : "";
        std::snprintf(buffer, sizeof buffer, "%2d:", time.hours % 24);
    } else {
        std::snprintf(buffer, sizeof buffer, "%3d:", time.hours);
    }
    p.hours = buffer;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Buttons

namespace {

// The coloured label fills units 1 to 35 and ValueText starts at 40, so the two never overlap.
// Change one offset and the other has to be checked.
void LabelBox(const Rect& rect, const char* label, uint32_t colour) {
    Rect box = platform::MakeRect(rect.left + 1, rect.top, rect.left + 35, rect.bottom - 3);
    DrawGenCGTextBox(0x21, label, 16, &box, 0xff000000, colour, 0);
}
void ValueText(const Rect& rect, const std::string& text) {
    Rect r = platform::MakeRect(rect.left + 40, rect.top, rect.right, rect.bottom);
    DrawGenCGTextBox(0x20, text.c_str(), 36, &r, 97, 0, 0);
}

// Message 14 of the buttons ends here. The drag takes a deep copy, so the temporary cue's texts
// are freed right after. A button that gives no cue answers 0 and starts no drag.
short StartButtonDrag(DRAGRECORD* drag, int16_t button, bool gotoDialog) {
    THE_SEQ_CUE cue{};
    if (!MakeButtonDragCue(button, gotoDialog, &cue)) return 0;
    SetUpDraggingTheSeqCue(drag, &cue);
    DeleteTheSeqCue(&cue);
    return 1;
}

// Pops a menu up at the rect with item `current` (from 1) checked; the chosen item from 1, or 0.
short PopMenuAt(MenuHandle menu, short current, const Rect& rect) {
    // Callers count items from 1 and the pop-up from 0. A `current` of 0, nothing chosen yet,
    // becomes -1, which matches no item.
    short value = static_cast<short>(current - 1);
    Rect r = rect;
    if (EditSimpleMenuFromHandle(menu, &value, &r) == 0) return 0;
    return static_cast<short>(value + 1);
}

short Hover(short message, const UBMessage& m) {
    return UBTrackHilite(0, message, 0, m.rect);
}

// The go-to pull-down's own cue (its Macro2_s keeps the label last chosen).
std::string gLastGotoLabel;
// The pull-down and the go-to dialog remember their labels separately: this one sets the checked
// item of the pull-down, while gLastGotoLabel fills the dialog's text field.
std::string gLastPullDownLabel;

}  // namespace

// Message 0 pops up the clock sources, 4 paints the button, 14 starts a drag, and 15 and 16 are
// the hover highlight. CueListButton follows the same scheme.
short ClockSourceButton(short message, short, const UBMessage& m) {
    TRACK_DEF* list = Current();
    switch (message) {
    case 0: {
        if (list == nullptr || m.rect == nullptr) return 0;
        const std::vector<ClockMenuItem>& items = SetupClockSourceMenu();
        MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "Clock");
        // An entry with a negative source becomes a disabled separator. It still takes a position,
        // so the chosen number matches the entry's place in the menu list.
        for (const ClockMenuItem& i : items) AppendCMenuWithRefCon(i.source < 0 ? long{kAppendDisabled} : long{kAppendLiteral}, menu, i.source < 0 ? "-" : i.text.c_str(), i.source, 0);
        const short item = PopMenuAt(menu, GetMenuItemFromTrackClockMode(list), *m.rect);
        // A cancelled menu gives 0 and leaves the clock as it was.
        if (item > 0) ChangeTrackClockSourceFromMenu(list, item);
        platform::DisposeMenu(menu);
        RedrawCueWindowItems({kCueItemClock, kCueItemGrid, kCueItemTime});
        return 1;
    }
    case 4: {
        if (m.rect == nullptr) return 0;
        EraseCRect(m.rect, 0, 1);
        LabelBox(*m.rect, "Clock", 0xffe66e4b);
        char name[64] = {};
        SetClockMode(5, 0, name, sizeof name);
        ValueText(*m.rect, name);
        return 0;
    }
    case 14: return StartButtonDrag(m.drag, kDragClockSource, false);
    case 15:
    case 16: return Hover(message, m);
    default: return 0;
    }
}

short CueListButton(short message, short, const UBMessage& m) {
    TRACK_DEF* list = Current();
    switch (message) {
    case 0: {
        if (m.rect == nullptr) return 0;
        // The pull-down of lists; the chosen list becomes current.
        LISTNODE* n = GetFirstNode(GetTheTrackList());
        if (n == nullptr) return 0;
        MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "Cue Lists");
        // `index` counts every list from 1, so that item minus 1 is the row for ListAtRow.
        // `current` stays 0 when no list is current.
        short current = 0, index = 0;
        for (; n != nullptr; n = GetNextNode(n)) {
            TRACK_DEF* t = NodeTrack(n);
            ++index;
            char text[80];
            std::snprintf(text, sizeof text, "%-10s %-30s", t->Number ? t->Number : "No Seq no", t->Name ? t->Name : "No name");
            AppendCMenuWithRefCon(kAppendLiteral, menu, text, index, 0);
            if (t == list) current = index;
        }
        const short item = PopMenuAt(menu, current, *m.rect);
        if (item > 0) {
            // The panes are updated only if the choice really changed the list.
            if (ChangeToTrack(ListAtRow(static_cast<short>(item - 1))) != 0) UpdateTracksAfterSequenceChangeWindow();
        }
        platform::DisposeMenu(menu);
        return 1;
    }
    case 4: {
        if (m.rect == nullptr) return 0;
        EraseCRect(m.rect, 0, 1);
        LabelBox(*m.rect, "CueList", 0xff7496ff);
        char text[64];
        // Both parts are cut to 20 characters, so the text always fits: 20, a space, 20 and the
        // terminator.
        std::snprintf(text, sizeof text, "%.20s %.20s", list && list->Number ? list->Number : " ",
                      list && list->Name ? list->Name : "No Name");
        ValueText(*m.rect, text);
        return 0;
    }
    case 14: return StartButtonDrag(m.drag, kDragCueList, false);
    case 15:
    case 16: return Hover(message, m);
    default: return 0;
    }
}

short TimelineOnOffButton(short message, short, const UBMessage& m) {
    TRACK_DEF* list = Current();
    switch (message) {
    case 0:
    case 1:
        if (message == 0 && list != nullptr) {
            // The flag belongs to the list, so each list remembers its own timeline.
            // KeyTrackOfPlayButtons is called at once and finds the difference, which rearranges
            // the panes without waiting for the next pass.
            list->Flags ^= kTrackShowTimeline;
            KeyTrackOfPlayButtons();
        }
        return 1;
    case 5: return list != nullptr && (list->Flags & kTrackShowTimeline) ? 1 : 0;
    case 15:
    case 16: return Hover(message, m);
    default: return 0;
    }
}

short OptionsButton(short message, short, const UBMessage& m) {
    TRACK_DEF* list = Current();
    switch (message) {
    case 0:
        // Does the same as a click on a selector tab's editor, but for the current list: sort the
        // lists, then draw the whole window, when the dialog reports a change.
        if (list != nullptr && DoChangeSequenceDialog(1, list) != 0) {
            ResortLinkedList(GetTheTrackList());
            if (WindowUp()) WDWindowRedraw(&MainWindowDef);
            return 1;
        }
        return 0;
    case 4: {
        if (m.rect == nullptr) return 0;
        Rect r = *m.rect;
        // The bar's picture goes first as background, with the text over it; in the other order
        // the text would be covered.
        GenDrawPicture(kBarPicture, 0, &r, nullptr);
        DrawGenCGTextBox(0x21, "Options ...", 16, &r, 0xff000000, m.selected ? 0xff38dcdc : 0xffe4d933, 0);
        return 0;
    }
    case 15:
    case 16: return Hover(message, m);
    default: return 0;
    }
}

short ClockFPSButton(short message, short, const UBMessage& m) {
    switch (message) {
    case 0: {
        if (m.rect == nullptr) return 0;
        static const char* const kItems[] = {"Display at 10 fps", "Display at 24 fps", "Display at 25 fps",
                                             "Display at 30 fps", "Display at 120 fps"};
        MenuHandle menu = platform::NewMenu(2336, "Frames");
        for (int i = 0; i < 5; ++i) AppendCMenuWithRefCon(kAppendLiteral, menu, kItems[i], i + 1, 0);
        // The first argument picks the operation: 1 reads the present mode, which is the item to
        // check, and 2 stores the new one. The modes are therefore numbered like the menu, from 1
        // to 5.
        const short item = PopMenuAt(menu, DisplayTimeFrameMode(1, 0), *m.rect);
        if (item >= 1 && item <= 5) {
            DisplayTimeFrameMode(2, item);
            // The frame rate changes how times are written in the window, so all of it is drawn
            // again.
            WDRedrawWindow(kCueListsWindowID);
        }
        platform::DisposeMenu(menu);
        return 1;
    }
    case 4: {
        if (m.rect == nullptr) return 0;
        char text[16];
        std::snprintf(text, sizeof text, "%d", GetCurrentFrames());
        Rect r = *m.rect;
        DrawGenCGTextBox(0x21, text, 21, &r, 0xff000000, 0xff78f046, 0);
        return 0;
    }
    case 15:
    case 16: return Hover(message, m);
    default: return 0;
    }
}

// The press arrives as message 1 here, not 0 as for the buttons with menus. Only record and start
// can be lit; the other transport buttons answer 0 because they act once and hold no state.
short PlayBarButtonMessages(short message, short code, const UBMessage& m) {
    TRACK_DEF* list = Current();
    switch (message) {
    case 1:
        PlayBarButtonPress(code);
        return 1;
    case 5:
        if (list == nullptr) return 0;
        if (code == 4) return GetTrackPlayingState(list) == kTrackRecording ? 1 : 0;
        if (code == 18) return GetTrackPlayingState(list) == kTrackPlaying ? 1 : 0;
        return 0;
    case 14:
        // Each code is mapped by hand to its drag button. Rewind and the two steps are missing, so
        // they give no cue.
        if (code == 0) return StartButtonDrag(m.drag, kDragStop, false);
        if (code == 4) return StartButtonDrag(m.drag, kDragRecord, false);
        if (code == 18) return StartButtonDrag(m.drag, kDragStart, false);
        return 0;
    default: return 0;
    }
}

short GotoLXPullDownButtonMessages(short message, short, const UBMessage& m) {
    if (message != 0 || m.rect == nullptr) return 0;
    // The labels are copies, so the list may change while the menu is open without harming it.
    const std::vector<std::string> labels = ShowCueLabels(nullptr);
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "Show Cues");
    short current = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%.30s", labels[i].c_str());
        AppendCMenuWithRefCon(kAppendLiteral, menu, text, static_cast<long>(i + 1), 0);
        // When a label occurs more than once, the last one is checked. The comparison uses the
        // label as ShowCueLabels gave it.
        if (labels[i] == gLastPullDownLabel) current = static_cast<short>(i + 1);
    }
    // Without labels no menu is popped up; the empty menu is still disposed of below.
    const short item = labels.empty() ? 0 : PopMenuAt(menu, current, *m.rect);
    if (item >= 1 && item <= static_cast<short>(labels.size())) {
        gLastPullDownLabel = labels[static_cast<std::size_t>(item - 1)];
        FireGotoCue(gLastPullDownLabel.c_str());
    }
    platform::DisposeMenu(menu);
    return 0;
}

short GotoLXButtonMessages(short message, short, const UBMessage& m) {
    if (message == 1) return DoGotoCueDialog();
    if (message == 14) return StartButtonDrag(m.drag, 4, true);
    return 0;
}

// Asks for a label and fires a go-to. Items 1 and 2 end the dialog, as does an answer of 0 or less
// from the modal loop; any other item keeps it open. The answer is 1 after item 1, even when the
// field was empty and FireGotoCue therefore did nothing.
short DoGotoCueDialog() {
    DialogPtr d = LOADDIALOG(kGotoDialogID, nullptr, -1);
    if (d == nullptr) return 0;
    InstallDefaultButton(d, 3);
    d->Show();
    d->Select();
    SetDialogCText(d, 5, gLastGotoLabel.c_str());
    SetDefaultEditText(d, 5);
    short answer = 0;
    for (;;) {
        const short item = RunDialogModal(d, FilterProcUPP);
        if (item == 1) {
            char text[kDialogTextBuffer] = {};
            GetDialogCText(d, 5, false, text);
            // Stored before firing, so the next dialog opens with this label.
            gLastGotoLabel = text;
            FireGotoCue(gLastGotoLabel.c_str());
            answer = 1;
            break;
        }
        if (item == 2 || item <= 0) break;
    }
    platform::DisposeToolboxWindow(d);
    return answer;
}

}  // namespace orv

namespace orv {

namespace {
TRACK_DEF* ListNumbered(const char* number) {
    // An empty number never matches, not even a list that has an empty number itself.
    if (number == nullptr || *number == '\0') return nullptr;
    for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n))
        if (NodeTrack(n)->Number != nullptr && std::strcmp(NodeTrack(n)->Number, number) == 0) return NodeTrack(n);
    return nullptr;
}
void ReplaceText(char** where, const char* text) {
    // The old text is freed before the new one is copied, so `text` must not point into `*where`.
    std::free(*where);
    *where = mystrdup(text);
}
short PopItems(const PULLDOWN_ITEMS& items, Rect* rect) {
    // An empty list of items answers 0 without a menu, the same as a cancelled choice.
    if (items.items.empty() || rect == nullptr) return 0;
    MenuHandle menu = platform::NewMenu(kTemporaryPullDownMenuID, "Choose");
    for (std::size_t i = 0; i < items.items.size(); ++i)
        AppendCMenuWithRefCon(kAppendLiteral, menu, items.items[i].c_str(), static_cast<long>(i + 1), 0);
    const short chosen = PopMenuAt(menu, items.current, *rect);
    platform::DisposeMenu(menu);
    return chosen;
}
}  // namespace

PULLDOWN_ITEMS CueListMenuItems(const THE_SEQ_CUE* cue) {
    PULLDOWN_ITEMS out;
    SeqLock lock(SequencerMutex());
    for (LISTNODE* n = GetFirstNode(GetTheTrackList()); n != nullptr; n = GetNextNode(n)) {
        const TRACK_DEF* t = NodeTrack(n);
        char text[80];
        std::snprintf(text, sizeof text, "%-10s %-30s", t->Number ? t->Number : "No Seq no", t->Name ? t->Name : "No name");
        // Every list gets an item, even one without a number, so item n is always the nth node.
        // ApplyCueListChoice relies on this when it counts nodes.
        out.items.emplace_back(text);
        if (cue != nullptr && cue->Macro_s != nullptr && t->Number != nullptr && std::strcmp(t->Number, cue->Macro_s) == 0)
            out.current = static_cast<short>(out.items.size());
    }
    return out;
}

bool ApplyCueListChoice(THE_SEQ_CUE* cue, short item) {
    if (cue == nullptr || item < 1) return false;
    SeqLock lock(SequencerMutex());
    // Finds the list by counting nodes again. The lock is not held while the menu is open, so the
    // walk also handles a list that has become shorter: it runs out and answers false.
    LISTNODE* n = GetFirstNode(GetTheTrackList());
    for (short i = 1; n != nullptr && i < item; ++i) n = GetNextNode(n);
    if (n == nullptr) return false;
    ReplaceText(&cue->Macro_s, NodeTrack(n)->Number);
    return true;
}

PULLDOWN_ITEMS LXRefMenuItems(const THE_SEQ_CUE* cue) {
    PULLDOWN_ITEMS out;
    if (cue == nullptr) return out;
    SeqLock lock(SequencerMutex());
    const bool named = cue->Macro_s != nullptr && *cue->Macro_s != '\0';
    // The labels come from the list the cue names in Macro_s. Without a name they come from the
    // current list, but a name that matches nothing gives no items.
    TRACK_DEF* list = named ? ListNumbered(cue->Macro_s) : Current();
    if (list == nullptr) return out;
    for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) {
        const THE_SEQ_CUE* c = NodeCue(n);
        // Cues without a label get no item. ApplyLXRefChoice must skip exactly the same cues, or
        // the item numbers would point at the wrong cue.
        if (c->CueNumber == nullptr || *c->CueNumber == '\0') continue;
        char text[40];
        std::snprintf(text, sizeof text, "%.30s", c->CueNumber);
        out.items.emplace_back(text);
        // The full label is compared, not the 30 characters shown, so two long labels that look
        // alike in the menu are still told apart.
        if (cue->Macro2_s != nullptr && std::strcmp(c->CueNumber, cue->Macro2_s) == 0)
            out.current = static_cast<short>(out.items.size());
    }
    return out;
}

bool ApplyLXRefChoice(THE_SEQ_CUE* cue, short item) {
    // Built again only to check the range of `item`. It takes and releases the lock by itself,
    // before the lock below.
    const PULLDOWN_ITEMS items = LXRefMenuItems(cue);
    if (cue == nullptr || item < 1 || item > static_cast<short>(items.items.size())) return false;
    // The labels as listed (at most 30 characters): the chosen one is looked up again in full.
    SeqLock lock(SequencerMutex());
    const bool named = cue->Macro_s != nullptr && *cue->Macro_s != '\0';
    TRACK_DEF* list = named ? ListNumbered(cue->Macro_s) : Current();
    short k = 0;
    for (LISTNODE* n = list ? GetFirstNode(list->Cues) : nullptr; n != nullptr; n = GetNextNode(n)) {
        const THE_SEQ_CUE* c = NodeCue(n);
        if (c->CueNumber == nullptr || *c->CueNumber == '\0') continue;
        // Counts labelled cues only: with the labels "1", none, "2", item 2 is the third cue. The
        // full label is stored, though the menu showed a shortened one.
        if (++k == item) {
            ReplaceText(&cue->Macro2_s, c->CueNumber);
            return true;
        }
    }
    return false;
}

short EditSeqNoDialogueOrCueMenu(THE_SEQ_CUE* cue, Rect* rect) {
    // A cancelled menu gives item 0, which ApplyCueListChoice refuses, so the cue is unchanged and
    // the answer is 0.
    return ApplyCueListChoice(cue, PopItems(CueListMenuItems(cue), rect)) ? 1 : 0;
}

short EditLXRefDialogueOrCueMenu(THE_SEQ_CUE* cue, Rect* rect) {
    return ApplyLXRefChoice(cue, PopItems(LXRefMenuItems(cue), rect)) ? 1 : 0;
}

short EditWindowCueDialog(THE_SEQ_CUE* cue) {
    if (cue == nullptr || !platform::ToolboxStarted()) return 0;
    // One function serves two dialogs: command 28 uses dialog 210 with three numbers, 30 and 31
    // use dialog 211 with two. Other commands are refused.
    const bool mouse = cue->Command == 28;
    if (!mouse && cue->Command != 30 && cue->Command != 31) return 0;
    const short id = mouse ? 210 : 211;
    if (platform::FindDialogTemplate(id) == nullptr) return 0;
    platform::PortSaver keepPort;
    DialogPtr d = LOADDIALOG(id, nullptr, -1);
    if (d == nullptr) return 0;
    // Its pop-ups open at its items: item rectangles are in the dialog's port.
    platform::SetCurrentPort(&d->GetPort());
    d->Show();
    d->Select();
    // A working copy, so leaving the dialog without item 1 changes nothing. The copy shares the
    // cue's text pointers and must not be deleted as a cue.
    THE_SEQ_CUE work = *cue;
    // Item numbers of the number fields, in the order Data2, Data3, Data4. A 0 means the dialog
    // has no third field, and the loops below skip it.
    const std::array<short, 3> fields = mouse ? std::array<short, 3>{8, 10, 12} : std::array<short, 3>{9, 11, 0};
    auto showWindow = [&] {
        char buffer[40] = {};
        SetDialogCText(d, 6, GetAppWindowMenuText(work.Data1, buffer));
    };
    if (!mouse) {
        const bool move = cue->Command == 30;
        SetDialogCText(d, 3, move ? "Move Window" : "Size Window");
        SetDialogCText(d, 8, move ? "x" : "w");
        SetDialogCText(d, 10, move ? "y" : "h");
    }
    showWindow();
    short* values[3] = {&work.Data2, &work.Data3, &work.Data4};
    for (int i = 0; i < 3; ++i)
        if (fields[i] != 0) SetDialogNumber(d, fields[i], 1, values[i]);
    SetDefaultEditText(d, fields[0]);
    short item = 0;
    for (;;) {
        item = RunDialogModal(d, FilterProcUPP);
        if (item == 1 || item == 2 || item <= 0) break;
        // Item 6 is the window name. A click opens the list of windows at that item and changes
        // only the working copy; the name is then shown again.
        if (item == 6) {
            Rect r;
            GetItemRect(d, 6, &r);
            EditAppWindowID(&work, &r);
            showWindow();
        }
    }
    short answer = 0;
    if (item == 1) {
        for (int i = 0; i < 3; ++i)
            if (fields[i] != 0) GetDialogNumber(d, fields[i], 1, values[i]);
        // Only the four numbers go back. Where the dialog has no third field, Data4 returns with
        // the value it had.
        cue->Data1 = work.Data1;
        cue->Data2 = work.Data2;
        cue->Data3 = work.Data3;
        cue->Data4 = work.Data4;
        answer = 4;
    }
    platform::DisposeToolboxWindow(d);
    return answer;
}

namespace {

constexpr short kLinkDialogID = 212;
constexpr short kLinkMenuIDs[3] = {161, 162, 163};
constexpr short kLinkMenuItems[3] = {4, 5, 6};
constexpr short kLinkListItem = 7;

// The text of item `item` (from 1) of menu resource `menuID`, or "" when it has none.
std::string LinkOptionText(short menuID, short item) {
    const platform::Menu* r = platform::FindMenuResource(menuID);
    if (r == nullptr || item < 1 || item > static_cast<short>(r->items.size())) return std::string();
    return r->items[static_cast<std::size_t>(item - 1)].text;
}
// A missing menu counts as having no items, which LinkSequenceDialog uses to leave a stored option
// alone.
short LinkOptionCount(short menuID) {
    const platform::Menu* r = platform::FindMenuResource(menuID);
    return r == nullptr ? 0 : static_cast<short>(r->items.size());
}

}  // namespace

// Edits the three link options and the list number. Nothing is written while the dialog is open:
// the choices live in `chosen` and InternalSetLinkOptions stores them together at the end.
short LinkSequenceDialog(THE_SEQ_CUE* cue) {
    if (cue == nullptr || !platform::ToolboxStarted() || platform::FindDialogTemplate(kLinkDialogID) == nullptr) return 0;
    platform::PortSaver keepPort;
    DialogPtr d = LOADDIALOG(kLinkDialogID, nullptr, -1);
    if (d == nullptr) return 0;
    // Its pop-ups open at its items: item rectangles are in the dialog's port.
    platform::SetCurrentPort(&d->GetPort());
    d->Show();
    d->Select();
    // The three options as 1-based menu items: Data1's high and low bytes, Data2's high byte.
    short chosen[3] = {static_cast<short>(((cue->Data1 >> 8) & 0xFF) + 1), static_cast<short>((cue->Data1 & 0xFF) + 1),
                       static_cast<short>(((cue->Data2 >> 8) & 0xFF) + 1)};
    // The bytes were raised by one to make menu items: a Data1 of 0x0102 gives items 2 and 3. An
    // option beyond its menu falls back to item 1, but if the menu itself is missing the stored
    // value is kept.
    for (int i = 0; i < 3; ++i) {
        const short count = LinkOptionCount(kLinkMenuIDs[i]);
        if (chosen[i] > count) chosen[i] = count > 0 ? 1 : chosen[i];
    }
    auto showOptions = [&] {
        for (int i = 0; i < 3; ++i) SetDialogCText(d, kLinkMenuItems[i], LinkOptionText(kLinkMenuIDs[i], chosen[i]).c_str());
    };
    showOptions();
    SetDialogCText(d, kLinkListItem, cue->Macro_s != nullptr ? cue->Macro_s : "");
    SetDefaultEditText(d, kLinkListItem);
    short item = 0;
    for (;;) {
        item = RunDialogModal(d, FilterProcUPP);
        // Any other item is compared with the three option items; a click on something else just
        // goes round the loop.
        if (item == 1 || item == 2 || item <= 0) break;
        for (int i = 0; i < 3; ++i) {
            if (item != kLinkMenuItems[i]) continue;
            Rect r;
            GetItemRect(d, item, &r);
            short value = static_cast<short>(chosen[i] - 1);  // the pop-up counts from 0
            // The value is checked against the menu's size before it is kept, so `chosen` never
            // points past the end because of a choice.
            if (EditSimpleMenu(kLinkMenuIDs[i], &value, &r) != 0 && value >= 0 && value < LinkOptionCount(kLinkMenuIDs[i]))
                chosen[i] = static_cast<short>(value + 1);
            showOptions();
        }
    }
    short answer = 0;
    if (item == 1) {
        char text[kDialogTextBuffer] = {};
        GetDialogCText(d, kLinkListItem, false, text);
        // The options are passed as items counted from 1, the way the menus count them.
        answer = InternalSetLinkOptions(cue, text, chosen[0], chosen[1], chosen[2]) != 0 ? 1 : 0;
    }
    platform::DisposeToolboxWindow(d);
    return answer;
}

// Asks before running `fn` over the show. Item 1 searches and answers 1, item 5 answers 1 without
// a search, and item 2 or a failed loop answers 0. The caller cannot tell the first two apart by
// the answer.
short SearchAllCuesDialog(const char* text, int16_t (*fn)(THE_SEQ_CUE* cue)) {
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(184) == nullptr) return 0;
    DialogPtr d = LOADDIALOG(184, nullptr, -1);
    if (d == nullptr) return 0;
    d->Show();
    d->Select();
    SetDialogCText(d, 4, text ? text : "");
    short answer = 0;
    for (;;) {
        const short item = RunDialogModal(d, FilterProcUPP);
        if (item == 1) {
            // The dialog is closed before the search, so it is gone from the screen while `fn`
            // works.
            platform::DisposeToolboxWindow(d);
            // Sources 3 covers both the cue lists and the key patches.
            SearchAllCues(0, 3, fn);
            return 1;
        }
        if (item == 5) {
            answer = 1;
            break;
        }
        if (item == 2 || item <= 0) break;
    }
    platform::DisposeToolboxWindow(d);
    return answer;
}

short EditAppWindowID(THE_SEQ_CUE* cue, Rect* rect) {
    if (cue == nullptr) return 0;
    PULLDOWN_ITEMS items;
    // Runs in parallel with the menu items, because some windows are left out and an item's
    // position says nothing about its id.
    std::vector<short> ids;
    for (const WINDOW_MENU_ENTRY& e : WindowMenuEntries()) {
        if (!e.openable || e.window == nullptr) continue;
        items.items.push_back(e.name.substr(0, 30));
        ids.push_back(e.id);
        // The window the cue names now becomes the checked item. If it is not in the menu,
        // `current` keeps its initial value.
        if (e.id == cue->Data1) items.current = static_cast<short>(ids.size());
    }
    const short chosen = PopItems(items, rect);
    if (chosen < 1) return 0;
    // Items count from 1 and the vector from 0. The id is stored and not the position, so the cue
    // stays right when the menu's order changes.
    cue->Data1 = ids[static_cast<std::size_t>(chosen - 1)];
    return 1;
}

}  // namespace orv
