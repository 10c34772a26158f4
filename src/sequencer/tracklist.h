// All cue lists of the show: TheTrackList, its "Track_List" section of the show file, and the
// creation, lookup and deletion of lists.
#pragma once

#include <cstdint>

#include "sequencer/track.h"

namespace orv {

LINKEDLIST* GetTheTrackList();
// While on (this thread only), list lines are written as for comparing two shows: without the
// playing state, which is not part of a saved show.
void SetTrackLinesForComparison(bool comparing);

int16_t TrackLinkedListMessages(int16_t message, char* text, void* element);
void DeleteTheTrack(void* element);
int16_t CompareTrackNumbers(const void* a, const void* b);

void AllocateCueListSpaceForTrack(TRACK_DEF* list);
// Builds a list named `name`; with `ask` the sequence options dialog confirms it first (no
// dialog yet: the list is made). Answers the new list, null when none was added.
TRACK_DEF* CreateTrack(int16_t ask, const char* name);
TRACK_DEF* MakeNewTrack();
TRACK_DEF* CreateAFirstTrack();
int EndLoadCueLists();
// 0 deletes the selected lists; 1 all lists after "Delete All Cue Lists ?"; 2 the current
// list after "Delete Current Cue List ?". 1 when a list was deleted.
int16_t DeleteSequence(int16_t mode);
TRACK_DEF* FindSequence(int16_t mode, const char* number, THE_SEQ_CUE* cue);
int MakeStatusWindow();
void ExportCueListAsText();

// The text of the next cue as the sequence list window shows it.
char* GetTrackShowNext_s(const TRACK_DEF* list, char* text, std::size_t size);

// Converts a list's cue times between absolute times and delays (clock-source changes).
bool ConvertCueListToRelativeTimes(TRACK_DEF* list);
bool ConvertCueListToAbsoluteTimes(TRACK_DEF* list);

// Tests: deletes every list without stopping anything and forgets the current list.
void ClearTrackListForTests();

}  // namespace orv

namespace orv {

// The sequence list window's view of the lists, kept without drawing: each list's shown
// fields follow its live fields, and the columns that need a redraw collect as activity bits
// (2 "#", 4 "Status", 8 "Current Time", 0x10 "Next Cue").
enum : int16_t {
    kActivityCount = 2,
    kActivityStatus = 4,
    kActivityTime = 8,
    kActivityNextCue = 0x10,
};
// Copies what changed into the list's shown fields; answers the activity it raises. A playing
// list's time counts as changed once a second (its shown ticks stay 0).
int16_t UpdateDisplayedCue(TRACK_DEF* list);
// Runs UpdateDisplayedCue on every list.
void FlagUpdateTrackInfo();
// 2, 4, 8 and 16 add that bit to the pending activity. 1 (the idle work): at most every 30
// system ticks, refreshes the rows and answers the pending bits, clearing them (the window
// redraws those columns); 0 otherwise.
int16_t ShowTrackActivity(int16_t message);

}  // namespace orv

namespace orv {

// The status menu of a row of the sequence list: 1 play, 2 stop, 3 stop, rewind and start,
// 4 stop, locate to zero and start, 5 stop, 6 rewind, 7 continue, 8 and 9 go, 11 and 12 set
// TimelineOption to 1 and 0; others nothing.
void TrackStatusMenuChoice(TRACK_DEF* list, int16_t item);
// The next-cue display menu: items 1 to 7 toggle NextCueShow bits 1, 2, 0x40, 0x20, 4, 8, 0x10.
void TrackDisplayMenuChoice(TRACK_DEF* list, int16_t item);

}  // namespace orv

namespace orv {

// A switch of the current cue list asked for on the tick (the internal device's cue-list
// commands, FindSequence mode 1): recorded here, carried out by the main thread's periodic work.
void InteruptSwitchTrack(TRACK_DEF* list, const THE_SEQ_CUE* cue);
// Carries out a pending switch: for a switch-to-list cue (internal command 11) the current list
// stops first, and the new list is then rewound or located to zero (low byte of Data1: 1, 2)
// and stopped or continued (high byte of Data2: 0, 1). True when the current list changed.
bool CheckIfTrackSwitched();
// The main thread's periodic work for the cue lists (12.5 Hz): records input cues into the
// current list, carries out a pending switch and refreshes the sequence list's view model.
void CueWindowThread(int16_t);

}  // namespace orv

namespace orv {

// Paste modes of the cue lists: 1 before the first selected cue, 2 after it, 3 merged by time,
// 4 where the caller's function puts each cue. Ops 1 and 4 answer the mode; 2 and 3 set it.
enum : int16_t { kPasteBefore = 1, kPasteAfter = 2, kPasteMerge = 3, kPastePlaced = 4 };
int16_t CuePasteMode(int16_t op, int16_t mode);
// Pastes deep copies of every cue of `source` into `destination`. Modes 1 and 2 need a selected
// cue (the cues' selection marks) or an empty destination; in an absolute current list the
// pasted cues take the selected cue's time. `place` adds one copy in mode 4.
using CuePlaceFunction = void (*)(LINKEDLIST* source, LINKEDLIST* destination, LISTNODE* sourceNode);
int16_t ListCustomPaste(GRID_VIEW* view, int16_t mode, LINKEDLIST* source, LINKEDLIST* destination,
                        CuePlaceFunction place);

}  // namespace orv
