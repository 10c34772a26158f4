// The texts of a cue row of the cue-list window, without drawing: what each column shows.
// The window draws them (icons, fonts, separators); the capture monitor and the web pages use
// the device and command texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sequencer/track.h"

namespace orv {

// Column ids of a cue row
enum : int16_t {
    kCueColumnSelect = 1,
    kCueColumnBlank = 2,
    kCueColumnNone = 3,
    kCueColumnNumber = 4,
    kCueColumnRow = 5,
    kCueColumnStart = 6,
    kCueColumnEnd = 7,
    kCueColumnDevice = 8,
    kCueColumnCommand = 9,
    kCueColumnSubCommand = 10,
    kCueColumnComment = 11,
};

struct CUE_CELL {
    std::string text;
    int16_t dayGlyph = -1;  // "Day Of Week" start times: the day's glyph (hours / 24), else -1
    bool waitIcon = false;  // the start column of a wait point
};

// The cell of `cue` in `column` for row `row` (1-based) of a list on `clockSource` (the list's
// real source, 4 for a relative list).
CUE_CELL CueCellText(THE_SEQ_CUE* cue, int16_t column, int row, int16_t clockSource);

}  // namespace orv
