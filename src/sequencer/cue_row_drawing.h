// Drawing of a cue row of the cue grids while the grid draws it: separators, selection and wait
// icons, the start time with its day glyph, label and comment in their fonts. Device and command
// cells are the device's own: a device that draws its cell answers an empty text, otherwise its
// text is drawn by the grid. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "sequencer/track.h"
#include "shell/window/GridList.h"

namespace orv {

// Icons and pictures of a cue row.
enum : short {
    kCueIconUnselected = 142,
    kCueIconSelected = 143,
    kCueIconEndMarker = 194,
    kCueIconWait = 195,
    kCueIconNoWait = 196,
    kCueIconRelativeWait = 5104,
    kDayGlyphPicture = 242,
    kDayGlyphWidth = 24,
};

// Background of the selection and marker columns.
constexpr uint32_t kCueMarkColumnColour = 0xfff0f0f0;

// Message 1: the separator lines of one row of a cue or track grid inside `rect`; `height` is the
// row's height. Other messages do nothing.
void TrackGraphics(short message, const Rect* rect, short height);

// Draws the cell of `cue` in `column` of the row `item` (the grid's current draw item) of a list
// on `clockSource` (4 for a relative list). `endMarker`: the grid shows the end-time marker. The
// answer is the text the grid still draws in the cell: empty, every cell is drawn here.
std::string DrawCueRowCell(DRAWGRIDITEM* item, THE_SEQ_CUE* cue, short column, int16_t clockSource,
                           bool endMarker = true);

// Draws icon `id` (a colour icon, or a picture from 5000 up) at `left` in the cell, vertically
// centred; answers its width (0 when there is no such icon).
short LeftIcon(DRAWGRIDITEM* item, short id, short left);

}  // namespace orv
