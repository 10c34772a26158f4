// The sequencer's input queues and the insertion of cues into cue lists.
//
// Four rings of 400 cues carry cues between threads: cues fired from outside the engine
// (control panels, web panels, triggers, the command-off list) and cues that arrive from other
// applications go to the tick, which fires them; cues made from MIDI and serial input, and key
// patch presses, go to the main thread, which records them into the current cue list.
// Cues are copied by value: the texts and attached data of a queued cue stay the producer's.
#pragma once

#include <cstdint>

#include "sequencer/track.h"

namespace orv {

constexpr int kCueQueueCapacity = 400;

// Creates the four rings (once).
void InitProcessedCueBuffer();

// Producers (any thread; none waits). 1 when queued, 0 when the ring already holds its
// maximum of waiting cues: the newest cue is refused and counted (CueQueueRefusals).
int PutCueInControlPanelOutputBuffer(const THE_SEQ_CUE* cue);
int PutCueInBrixRemoteOutputBuffer(const THE_SEQ_CUE* cue);
int PutCueInProcessedCueBuffer(const THE_SEQ_CUE* cue);
int PutKeyInKeyboardInputBuffer(THE_SEQ_CUE* cue);

void ControlPanelButtonPress(THE_SEQ_CUE* cue);
void ControlPanelButtonPressAlwaysEcho(THE_SEQ_CUE* cue);
void ControlPanelButtonPressSeqCue(int16_t device, int16_t unit, int16_t command, int16_t data1,
                                   int16_t data2);

// Cues refused because a ring was full, since start-up.
uint64_t CueQueueRefusals();

// Drains. ReadMidiInputConvertToCues runs on every play-bar tick; DoMidiInputProcessing on
// the main thread's idle work.
void ReadMidiInputConvertToCues();
int DoMidiInputProcessing();

// Recording and insertion (main thread, or the thread of a control-panel press).
void CueInputToCurrentCueList(int16_t source, THE_SEQ_CUE* cue);
void InsertCueIntoCueList(int16_t mode, int16_t source, TRACK_DEF* list, THE_SEQ_CUE* cue);
int CueInputAfterDrag(THE_SEQ_CUE* cue, int16_t mode);
int16_t SetTrackInsertMode(int16_t item);
int16_t GetTrackInsertMode();

// Display requests and group-time undo of the current cue list.
void ShowTime(int16_t op);
void MainCueListUndo(long flags);
void SortCurrentTrack();
// Re-sorts after a time edit of the selected cues: none selected 0; one: moved to its place,
// 1 when it moved, 4 when it stayed; more: the whole list, 1. A relative list answers 0.
int16_t SortCurrentTrackSelectedCues();

// Sources of InsertCueIntoCueList
enum : int16_t { kSourceInput = 0, kSourcePanel = 1, kSourceKeyPatch = 2, kSourceDrop = 4 };

// For tests: empties the four rings and zeroes the refusal count.
void ClearCueQueuesForTests();

}  // namespace orv
