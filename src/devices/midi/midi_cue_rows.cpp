/*
 * Draws the text boxes of a cue row into the cell of a grid item and turns a timecode into text.
 * The drawing functions clip each box to the cell's right edge and return at once for a null item,
 * so the result of MidiRowBeingDrawn can be handed on unchecked. MidiRowTextsOnly sets that shared
 * current item to null for its own scope and then restores the saved one.
 */
#include "devices/midi/midi_cue_rows.h"

#include "devices/framework/cell_drawing.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"

namespace orv {

namespace {

constexpr uint32_t kInk = 0xff000000;
constexpr short kLabelFont = 16;

}  // namespace

DRAWGRIDITEM* MidiRowBeingDrawn() { return GetCurrentDrawItem(); }

short MidiRowWidth(const DRAWGRIDITEM* item) { return item ? static_cast<short>(item->cell.right - item->cell.left) : 0; }

void MidiRowField(DRAWGRIDITEM* item, short x, short width, const std::string& text, uint32_t background,
                  bool editable) {
    if (item == nullptr) return;
    const short rest = static_cast<short>(MidiRowWidth(item) - x);
    if (rest <= 0) return;
    // In a cell 200 pixels wide, x = 150 leaves 50, so widths of 0 and 80 both become 50.
    if (width <= 0 || width > rest) width = rest;
    GenericCommandStringDraw(item, editable ? 0 : 1, kInk, background, x, width, text.c_str());
}

void MidiRowIconField(DRAWGRIDITEM* item, short icon, const std::string& text, uint32_t background, bool editable) {
    if (item == nullptr) return;
    const platform::PictureResource* picture = GetColourIcon(icon);
    const short iconWidth = picture != nullptr ? static_cast<short>(picture->width + 2) : 0;
    GenericCommandStringDrawSubField(item, editable ? 0 : 1, kInk, background, 0, MidiRowWidth(item), text.c_str(), kInk,
                                     background, 0, iconWidth, "");
    if (picture == nullptr) return;
    // The field is the cell's bottom 17 pixels.
    Rect r;
    r.left = static_cast<short>(item->cell.left + 2);
    // With bottom = 100 and a picture 11 pixels high, the top is 100 - 18 + 3 = 85 and the bottom
    // 96.
    r.top = static_cast<short>(item->cell.bottom - 18 + (17 - picture->height) / 2);
    r.right = static_cast<short>(r.left + picture->width);
    r.bottom = static_cast<short>(r.top + picture->height);
    DrawColourIcon(icon, &r, 1);
}

void MidiRowLabel(DRAWGRIDITEM* item, short x, short width, const char* label) {
    if (item == nullptr) return;
    const short rest = static_cast<short>(MidiRowWidth(item) - x);
    if (rest <= 0) return;
    if (width > rest) width = rest;
    SAVED_FONT_STATE saved;
    GetFontD(&saved);
    SetDFont(kLabelFont);
    GenericCommandStringDraw(item, 1 | 2, kInk, kMidiRowLabelColour, x, width, label);
    // The grid goes on drawing with this font state, so the small font must not outlast the label.
    SetFontD(&saved);
}

std::string MidiRowTime(const ENCODED_SMPTE_FRAME& t) {
    char text[64] = "";
    ConvertTickCountToTimeCodeString(&t, text, sizeof text);
    return text;
}

MidiRowTextsOnly::MidiRowTextsOnly() : saved_(GetCurrentDrawItem()) { SetCurrentDrawItem(nullptr); }
MidiRowTextsOnly::~MidiRowTextsOnly() { SetCurrentDrawItem(saved_); }

}  // namespace orv
