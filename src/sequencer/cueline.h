// The cue line (one cue as one line of comma-separated fields: show files, key patches,
// triggers, the capture list, remote cue messages) and the cue's preference keys.
#pragma once

#include <cstdint>

#include "sequencer/track.h"

namespace orv {

constexpr int kCueLineFields = 29;
constexpr int kCueLineTextMax = 200;

// The messages callback of every cue list: 1 cue line, 2 display text, 3 parse a cue line,
// 11 deep copy.
int16_t CueLinkedListMessages(int16_t message, char* text, void* element);
// The delete callback: frees the five texts and the attached data.
void DeleteTheSeqCue(void* element);

// Writes the cue line of `cue` into `out` (kListLineBufferSize bytes).
void CueToLine(const THE_SEQ_CUE* cue, char* out, std::size_t size);
// Parses a cue line into `cue` (which the caller cleared and owns). False when not even the
// first field is a number (the cue is then untouched).
bool LineToCue(const char* line, THE_SEQ_CUE* cue);

// The cue's keys "SeqCue/..." in preference file 20 under two indexes.
int SaveSequenceCueToXML(int i, int j, THE_SEQ_CUE* cue);
bool GetSequenceCueFromXML(int i, int j, THE_SEQ_CUE* cue);

}  // namespace orv
