// The fields the MIDI and timecode devices draw in a cue row while a grid draws it: each field
// is a box at a distance from the cell's left edge holding one text, so that the row shows what
// the cue carries (a cue number, a note's length, a zero time) and not only its command. Outside
// a grid's drawing the devices answer their plain texts instead. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/timecode.h"

namespace orv {

struct DRAWGRIDITEM;

// Backgrounds of the fields: a command's name, the data it carries, a label.
constexpr uint32_t kMidiRowNameColour = 0xffc8c8c8;
constexpr uint32_t kMidiRowDataColour = 0xffe0e0e0;
constexpr uint32_t kMidiRowLabelColour = 0xffb4c8e6;

// The row a grid is drawing, or null.
DRAWGRIDITEM* MidiRowBeingDrawn();
// The width of the cell being drawn.
short MidiRowWidth(const DRAWGRIDITEM* item);
// A field from `x` over `width` pixels (to the cell's right edge when `width` is 0 or reaches past
// it) on `background`; `editable` adds the corner mark of a field that a click edits.
void MidiRowField(DRAWGRIDITEM* item, short x, short width, const std::string& text, uint32_t background,
                  bool editable = false);
// A field over the whole cell whose text follows an icon, vertically centred in the field.
void MidiRowIconField(DRAWGRIDITEM* item, short icon, const std::string& text, uint32_t background, bool editable);
// A label in the small font on its own box.
void MidiRowLabel(DRAWGRIDITEM* item, short x, short width, const char* label);
// A cue time as the cue lists write times.
std::string MidiRowTime(const ENCODED_SMPTE_FRAME& t);

// While it lives, no grid row counts as being drawn: a pane that asks a device for its texts in
// the middle of a grid's drawing (a panel drawn as a row of the devices window) gets the plain
// texts, and nothing is drawn into the grid's cell.
class MidiRowTextsOnly {
public:
    MidiRowTextsOnly();
    ~MidiRowTextsOnly();
    MidiRowTextsOnly(const MidiRowTextsOnly&) = delete;
    MidiRowTextsOnly& operator=(const MidiRowTextsOnly&) = delete;

private:
    DRAWGRIDITEM* saved_;
};

}  // namespace orv
