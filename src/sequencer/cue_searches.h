// Searches over the cues of the show (every list, every key patch, the selected cues of the
// current list), the cue every drag carries, the cues the cue-list window's buttons give when
// they are dragged out, and the show-cue labels a go-to pull-down offers.
//
// Threads: main thread (the searches take the sequencer's lock while they walk the lists).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/timecode.h"

namespace orv {

struct DRAGRECORD;
struct TRACK_DEF;

using CueTest = int16_t (*)(THE_SEQ_CUE* cue);

// 1 when `fn` answered non-zero for any cue of any list.
int16_t SearchEveryCueList(CueTest fn);
// Sources bit 0: every cue list; bit 1: every key patch. The sum of the two answers.
int16_t SearchAllCues(int16_t unused, int16_t sources, CueTest fn);
// Every selected cue of the current list whose device is `device` (0: any): change 1 sets
// DeviceID, 4 Command, 8 Data1, 16 Data2 to `value`; 32 and 0x8000 call `fn`. Answers how many
// cues were visited.
int16_t SearchAllSelectedCuesCurrentSeq(int16_t change, int16_t device, long value, CueTest fn);

// Moves the start of every selected cue of the current list by `step`, later (add) or earlier
// (a start never goes below zero), and keeps the list in time order.
void StepSelectedCueStarts(const ENCODED_SMPTE_FRAME& step, bool add);

// The drag carries a cue: a deep copy of `cue`, owned by the drag until the next one starts (so
// a source deleted mid-drag leaves no dangling text).
void SetUpDraggingTheSeqCue(DRAGRECORD* drag, const THE_SEQ_CUE* cue);
// The cue of the drag in progress (null before the first).
const THE_SEQ_CUE* DraggedCue();
// Tests: frees the drag's copy.
void ClearDraggedCueForTests();

// The cue a cue-list window button gives when dragged out: an internal cue acting on the current
// list (its number in Macro_s; the caller owns the texts, freed with DeleteTheSeqCue). Buttons:
// 1 clock source, 13 cue list, and the transport codes 0 stop, 4 record, 18 start; 4 with
// `gotoDialog` the go-to dialog. False for a button that gives no cue.
enum : int16_t { kDragClockSource = 1, kDragCueList = 13, kDragStop = 0, kDragRecord = 4, kDragStart = 18 };
bool MakeButtonDragCue(int16_t button, bool gotoDialog, THE_SEQ_CUE* out);

// The show-cue labels of a list (the one numbered `listNumber`, else the current list), as the
// go-to pull-down offers them: every cue with a label, in list order.
std::vector<std::string> ShowCueLabels(const char* listNumber);
// Fires an internal "Goto Cue" for `label` on the current list through the panel queue.
void FireGotoCue(const char* label);

}  // namespace orv
