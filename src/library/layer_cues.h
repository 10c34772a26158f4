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
// The cue's block (command 1 only; null otherwise): 1 a new copy, 2 frees it, 3 reads it from the
// show-file text (making the block when the cue has none), 4 the show-file text of the block (two
// letters 'A'..'P' per byte) in a text of its own that the caller frees.
void* OrvaneIIICueListSpecialData(short message, THE_SEQ_CUE* cue, char* text);

}  // namespace orv
