// All cue lists of the show: TheTrackList, its "Track_List" section of the show file, and the
// creation, lookup and deletion of lists.
#pragma once

#include <cstdint>

#include "sequencer/track.h"

namespace orv {

LINKEDLIST* GetTheTrackList();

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
