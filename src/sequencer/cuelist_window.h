// The "Cue Lists" window: one cue list at a time (the current list) as a grid of cue rows or as
// the timeline, with the transport bar, the time display, the selector of every list and the
// option buttons. The window's panes are static records; the window is made once and lives for
// the run (closing hides it).
//
// Threads: main thread only. The only thing the tick hands over is a pending list switch
// (InteruptSwitchTrack), carried out here by the periodic work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sequencer/track.h"
#include <initializer_list>

#include "shell/window/ButtonPanes.h"
#include "shell/window/GridList.h"

namespace orv {

struct WINDOWDEF;
struct BUTTON_DEF;

// Dialog and window numbers of the window.
constexpr short kCueListsDialogID = 136;
constexpr short kCueListsWindowID = 2560;

// Pane items of the window.
enum : short {
    kCueItemClock = 1,
    kCueItemGrid = 2,
    kCueItemTimeline = 3,
    kCueItemGotoDialog = 4,
    kCueItemGotoPullDown = 5,
    kCueItemRewind = 6,
    kCueItemBack = 7,
    kCueItemGo = 8,
    kCueItemStop = 9,
    kCueItemStart = 10,
    kCueItemRecord = 11,
    kCueItemTime = 12,
    kCueItemCueList = 13,
    kCueItemSelector = 16,
    kCueItemOptions = 17,
    kCueItemTimelineOnOff = 18,
    kCueItemFps = 19,
    kCueItemFollow = 20,
    kCueItemSplit = 21,
    kCueItemBarPicture = 22,
    kCueItemTimelineSplit = 23,
    kCueItemScale = 24,
    kCueItemSound = 25,
    kCueItemStartTime = 26,
    kCueItemTimelinePicture = 28,
};

WINDOWDEF* GetCueListsWindowDef();
// Start-up: the first cue list and the track list's show-file section, then the window (where
// the toolkit runs and its template exists).
void MakeCueListsWindow();
// Opens the window, or shows it again.
void OpenCueListsWindow();
bool CueListsWindowVisible();

GRID_VIEW* GetTrackCuesList();
// 0 when the grid already shows the list; else the list becomes current with the grid as its
// view and the answer is 258.
short ChangeToTrack(TRACK_DEF* list);
void UpdateTracksAfterSequenceChangeWindow();
// A list is being deleted: the grid stops showing its cues (the periodic work shows the new
// current list).
void ForgetListInCueWindow(const TRACK_DEF* list);
void UpdateCueListInWindow();
// The grid follows its list down by `rows` rows (the list's top row has moved already).
void ScrollCueListInWindow(int16_t rows);
// What the shown window was asked to do since the program started: whole-grid redraws, scrolls
// (and the rows they moved) and timeline redraws. A slow cue-list window is told from these by
// how often it redraws against how often it scrolls.
struct CUE_WINDOW_ACTIVITY {
    uint32_t gridRedraws = 0;
    uint32_t scrolls = 0;
    uint32_t rowsScrolled = 0;
    uint32_t timelineRedraws = 0;
};
CUE_WINDOW_ACTIVITY GetCueWindowActivity();
void RedrawCueWindowEditMode(short mode);
void RedrawCueWindowItems(std::initializer_list<short> items);

// The periodic work's share of the window: keeps the panes in step with the current list and
// the title with the show file's name.
void KeyTrackOfPlayButtons();
void CheckCueWindowTitle();
// "Cue List: %s " with the show's name, "Cue Lists Window :No Show " without.
std::string CueWindowTitleFor(const std::string& showName);
void SetCueWindowTitle(const char* name);

// One part of a cue edited from the window: 1 show-cue label, 4 the device's command part,
// 16 the comment, 32 the device part; other kinds answer 0.
short EditCueFromCueList(short kind, THE_SEQ_CUE* cue, Rect* rect);

// The grid's callbacks (the toolkit calls them; tests drive them directly for pure cases).
short CueListMessages(short message, const GRID_MESSAGE& m);
short TestCueSelectionFlags(short op, GRID_ITEM* item);
short DoListTrackMarkerClick(GRID_ITEM* item, Rect* cell);
short EditCueComment(GRID_ITEM* item, Rect* cell);
short EditDeviceType(GRID_ITEM* item, Rect* cell);
short EditCueType(GRID_ITEM* item, Rect* cell);
short EditCueStartEndTime(GRID_ITEM* item, Rect* cell);
short xEditSMPTE(GRID_ITEM* item, Rect* cell);

// The time display's texts: the "Day Of Week" day name (empty for other sources) and the hours
// field as drawn.
struct TIME_TEXT_PARTS {
    std::string day;
    std::string hours, mins, secs, frames;
};
TIME_TEXT_PARTS TimeTextParts(const ENCODED_SMPTE_FRAME& time, int16_t clockSource);

// The selector's row texts: "%s %s" of Number (empty) and Name ("no name").
std::string CueListSelectorText(const TRACK_DEF* list);

// Button callbacks of the window (the toolkit's button protocol).
short ClockSourceButton(short message, short code, const UBMessage& m);
short CueListButton(short message, short code, const UBMessage& m);
short TimelineOnOffButton(short message, short code, const UBMessage& m);
short OptionsButton(short message, short code, const UBMessage& m);
short ClockFPSButton(short message, short code, const UBMessage& m);
short PlayBarButtonMessages(short message, short code, const UBMessage& m);
short GotoLXPullDownButtonMessages(short message, short code, const UBMessage& m);
short GotoLXButtonMessages(short message, short code, const UBMessage& m);
short DoGotoCueDialog();

// The pull-downs that choose a cue list (into the cue's Macro_s) or a show-cue label of the list
// it names (into Macro2_s) for a cue; non-zero when a choice was made. The menus' items and the
// application of a choice (item from 1) are separate for the web panels and tests.
struct PULLDOWN_ITEMS {
    std::vector<std::string> items;
    short current = 0;  // from 1; 0 none
};
PULLDOWN_ITEMS CueListMenuItems(const THE_SEQ_CUE* cue);
bool ApplyCueListChoice(THE_SEQ_CUE* cue, short item);
PULLDOWN_ITEMS LXRefMenuItems(const THE_SEQ_CUE* cue);
bool ApplyLXRefChoice(THE_SEQ_CUE* cue, short item);
short EditSeqNoDialogueOrCueMenu(THE_SEQ_CUE* cue, Rect* rect);
short EditLXRefDialogueOrCueMenu(THE_SEQ_CUE* cue, Rect* rect);
// A window of the Window menu into the cue's Data1 (the internal device's window cues).
short EditAppWindowID(THE_SEQ_CUE* cue, Rect* rect);

// The window-cue editors: dialog 210 (mouse move-to, command 28: window and Data2 to Data4) and
// dialog 211 (commands 30 move and 31 size: window, Data2 and Data3). 4 on OK, 0 on cancel.
short EditWindowCueDialog(THE_SEQ_CUE* cue);
// The switch-list cue's dialog (dialog 212): the number text of the list to switch to (item 7)
// and three options chosen from menus 161, 162 and 163 (items 4, 5, 6: what happens to the old
// list, where the new list starts, whether it plays on). OK stores them and answers 1.
short LinkSequenceDialog(THE_SEQ_CUE* cue);

// Dialog 184 with `text` in item 4: Search (1) runs `fn` over every cue of every list and key
// patch and answers 1; Skip (5) answers 1 without searching; Cancel (2) answers 0.
short SearchAllCuesDialog(const char* text, int16_t (*fn)(THE_SEQ_CUE* cue));

// Tests: forgets the window's remembered states (the toolkit was restarted).
void ResetCueListsWindowForTests();

}  // namespace orv
