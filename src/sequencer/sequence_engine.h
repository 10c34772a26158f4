// The sequence engine: plays cue lists against their clocks on the play-bar tick, moves them
// by hand (go, continue, jump, rewind, locate, back), starts and stops them, and keeps the
// current cue list.
//
// Threads: the tick chases the lists while the main thread, the web server or a device edits
// or steps them. Every access to the track list and its cue lists is made under
// SequencerMutex(); it is recursive because a cue fired by the engine may step its own list
// (the internal device's go-to-cue). Its holder inherits the priority of the real-time tick
// while the tick waits for it, so a thread preempted while holding it on a busy machine does
// not hold cues back.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/threads/threads.h"
#include "sequencer/track.h"

namespace orv {

using SequencerMutexType = platform::PriorityInheritingRecursiveMutex;
SequencerMutexType& SequencerMutex();
using SeqLock = std::lock_guard<SequencerMutexType>;

constexpr int kAbsoluteCuesPerTick = 10;
constexpr int kLocatingCuesPerTick = 2;
constexpr int kRelativeCuesPerTick = 30;

// Current list
TRACK_DEF* GetCurrentCueListTrack();
void SetCurrentCueListTrack(TRACK_DEF* list, GRID_VIEW* view);

// Firing
int16_t ProcessSequencerOutputWithJumps(TRACK_DEF* list, THE_SEQ_CUE* cue);
void SetTrackPlayingThisCue(TRACK_DEF* list);
TRACK_DEF* GetTrackPlayingThisCue();

// A list is being deleted: the engine forgets it as current list and as the list playing
// this cue.
void ForgetTrack(const TRACK_DEF* list);

// Wait points and play commands of the internal device
bool IsWaitPoint(const THE_SEQ_CUE* cue);
bool IsPlayCommand(const THE_SEQ_CUE* cue);

// Moving a list by hand: modes 1 go, 3 continue, 5 jump, 6 rewind, 7 jump and stop at a
// wait point, 8 locate to zero, 9 back.
void StepSequence(TRACK_DEF* list, int16_t mode, LISTNODE* node);
void SetTrackTime(TRACK_DEF* list, const ENCODED_SMPTE_FRAME* time, int16_t unused);
void SetTrackTimeToThisCue(TRACK_DEF* list, const THE_SEQ_CUE* cue);
int16_t CueListFindCue(int16_t mode, TRACK_DEF* list, const ENCODED_SMPTE_FRAME* time);

// Start and stop
void StartSequence(TRACK_DEF* list);
void StopSequence(TRACK_DEF* list);
// Stops every list (no next cue) and releases every pending note-off.
void StopAllSequences();
void CueListMessagesFromNonInterupt();
void ExecuteAllAutoLocateCues(TRACK_DEF* list);

// Chasing (tick)
void ChaseSequenceList();
int16_t ChaseTheTrack(TRACK_DEF* list);

// Show cues by label
char SearchAllTracksForShowCueAndPlay(const char* label);
char OrvanePresetSearchAllTracksForShowCueAndPlay(const char* label);
// Finds a cue by its label in the list numbered `listNumber` (else `list`, else the current
// list), matching labels without regard to case: 0 makes it the next cue; 1 also fires it and
// plays on; 2 goes back one wait section and plays; 3 only the go step; 4 by numeric label (the
// cue at the number, else the one before the first greater one); 50 the first exact label
// from the top, then the go step. 1 when found (modes 0, 1, 4, 50).
int16_t FindLXCue(int16_t mode, TRACK_DEF* list, const char* cueNumber, const char* listNumber);

// Relative mode of a list (cue times are delays; the cue list is unsorted).
void SetTrackRelativeMode(TRACK_DEF* list, bool relative);
bool GetIsTrackRelative(const TRACK_DEF* list);

}  // namespace orv
