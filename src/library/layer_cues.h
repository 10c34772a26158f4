// The layer cue: a cue list cue addressed to the media-server device (60) whose attached block of
// parameter entries is applied to the layer the cue's unit names. These are the cue operations of
// device 60's method record; the engine's record reaches them through its media-server seam.
#pragma once

#include "devices/framework/cue.h"

namespace orv {

// Command 1 with a block: applies the block to layer = the cue's unit. Returns 1.
short OrvaneIIICueListControlOut(THE_SEQ_CUE* cue);
// "Cue <data 1>" into `text` (64 bytes), which it returns.
char* OrvaneIIICueListCommandString(THE_SEQ_CUE* cue, char* text);
// Edits one part of the cue in a cue-list cell: kinds 1 and 7 (the device column) choose the
// cue's layer from the layer pull-down and answer 1 when one was chosen. Kinds 2 and 8 (the
// command column) open the cue editor on the cue's block and answer 1 when it closed with OK.
// Other kinds answer 0.
short OrvaneIIICueListEditType(short kind, THE_SEQ_CUE* cue, void* cell);

// The layer pull-down of the device column, by operation: 0 its last item (layers in use - 1),
// 1 the text of `item` ("Orv III %d" with item + 1) into `text` (64 bytes), 2 the cue's layer + 1,
// 3 takes `item` - 1 as the cue's layer. Answers 1 (operation 2: the item).
short whichOrvIIIPullDownMenu(short operation, THE_SEQ_CUE* cue, short item, char* text);
// The cue's block (command 1 only; null otherwise): 1 a new copy, 2 frees it, 3 reads it from the
// show-file text (making the block when the cue has none), 4 the show-file text of the block (two
// letters 'A'..'P' per byte) in a text of its own that the caller frees.
void* OrvaneIIICueListSpecialData(short message, THE_SEQ_CUE* cue, char* text);

}  // namespace orv
