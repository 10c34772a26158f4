// Cue-list cell drawing for devices.
#include "devices/framework/cell_drawing.h"

#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"

namespace orv {

namespace {

// Paints the cells that devices show in a cue list. Each public function erases a field at the
// bottom of the cell, sets the font, draws the text and finishes with the marker icon, so later
// steps lie on top of earlier ones. Two bits of `flags` steer this: 1 leaves the marker out and 2
// keeps the font that is already set. Nothing is stored between calls.
constexpr short kMarkerIcon = 152;

// The field of the cell from `left` to `right`: the bottom 17 pixels of the cell.
Rect Field(const DRAWGRIDITEM* item, short left, short right) {
    Rect r;
    r.left = left;
    r.right = right;
    // With a cell bottom of 118 the field runs from 100 to 117, which leaves the last pixel row of
    // the cell unpainted.
    r.top = static_cast<short>(item->cell.bottom - 18);
    r.bottom = static_cast<short>(item->cell.bottom - 1);
    return r;
}

void Text(const DRAWGRIDITEM* item, uint32_t textFlags, short left, short right, const char* text, uint32_t colour,
          uint32_t background) {
    // The callers have erased the field by now, so a null text gives an empty field and not the
    // old content.
    if (text == nullptr) return;
    Rect r;
    r.left = left;
    r.right = right;
    // The text's baseline (the rectangle's top for the generic text): the cell's top plus the
    // line height, less 4.
    r.top = static_cast<short>(item->cell.top + item->lineHeight - 4);
    r.bottom = item->cell.bottom;
    DrawGenText(textFlags, text, &r, colour, colour, background, background);
}

void Marker(const DRAWGRIDITEM* item, short flags, const Rect& field) {
    // The marker needs both: bit 1 clear and a draw flag set on the row.
    if ((flags & 1) || item->drawFlag == 0) return;
    const platform::PictureResource* icon = GetColourIcon(kMarkerIcon);
    if (icon == nullptr) return;
    Rect r;
    r.right = field.right;
    r.bottom = field.bottom;
    // Aligned to the field's lower right corner at the icon's own size. A 12 by 12 icon in a field
    // ending at 200, 117 covers 188, 105 to 200, 117.
    r.left = static_cast<short>(field.right - icon->width);
    r.top = static_cast<short>(field.bottom - icon->height);
    DrawColourIcon(kMarkerIcon, &r, 5);
}

void Font(short flags) {
    // With bit 2 set, the font in force stays, so the caller must have chosen one beforehand.
    if (!(flags & 2)) SetDFont(31);
}

}  // namespace

void GenericDeviceStringDrawWithIcon(DRAWGRIDITEM* item, short flags, uint32_t textColour, uint32_t background,
                                     short iconID, const char* text) {
    if (item == nullptr) return;
    Rect field = Field(item, item->cell.left, item->cell.right);
    EraseCRect(&field, 0, background);
    Font(flags);
    // The text starts 8 pixels into the cell, and an icon 16 wide moves it to 24. If the icon
    // can't be found, the text stays at 8.
    short left = static_cast<short>(item->cell.left + 8);
    if (iconID != 0) {
        if (const platform::PictureResource* icon = GetColourIcon(iconID)) {
            Rect r;
            // Placed at the top left of the whole cell, not of the erased field, so a tall icon
            // can begin above the field.
            r.left = item->cell.left;
            r.top = item->cell.top;
            r.right = static_cast<short>(r.left + icon->width);
            r.bottom = static_cast<short>(r.top + icon->height);
            DrawColourIcon(iconID, &r, 1);
            left = static_cast<short>(left + icon->width);
        }
    }
    Text(item, 0x61, left, item->cell.right, text, textColour, background);
    Marker(item, flags, field);
}

void GenericDeviceStringDraw(DRAWGRIDITEM* item, short flags, uint32_t textColour, uint32_t background,
                             const char* text) {
    // Icon number 0 skips the icon branch, so the text starts at the plain indent of 8.
    GenericDeviceStringDrawWithIcon(item, flags, textColour, background, 0, text);
}

void GenericCommandStringDraw(DRAWGRIDITEM* item, short flags, uint32_t textColour, uint32_t background, short x,
                              short width, const char* text) {
    if (item == nullptr) return;
    // `x` counts from the cell's left edge. For a cell at 20, x 100 and width 80 give a field from
    // 120 to 200, with the text starting at 124.
    const short left = static_cast<short>(item->cell.left + x);
    Rect field = Field(item, left, static_cast<short>(left + width));
    EraseCRect(&field, 0, background);
    Font(flags);
    Text(item, 0xE1, static_cast<short>(left + 4), field.right, text, textColour, background);
    Marker(item, flags, field);
}

void GenericCommandStringDrawSubField(DRAWGRIDITEM* item, short flags, uint32_t textColour, uint32_t background,
                                      short x, short width, const char* text, uint32_t labelColour,
                                      uint32_t labelBackground, short labelOffset, short textOffset,
                                      const char* label) {
    if (item == nullptr) return;
    const short left = static_cast<short>(item->cell.left + x);
    Rect field = Field(item, left, static_cast<short>(left + width));
    EraseCRect(&field, 0, background);
    // The label has a fixed font whatever the flags say. With bit 2 set, the main text is then
    // drawn in this font too, because Font leaves it alone.
    SetDFont(16);
    Text(item, 0xE1, static_cast<short>(left + labelOffset + 4), field.right, label, labelColour, labelBackground);
    Font(flags);
    // `textOffset` counts from the label's start, not from the field. In a field at 120 with
    // offsets 10 and 30, the label starts at 134 and the text at 164. The text comes second, so it
    // lies over a label that runs too long.
    Text(item, 0xE1, static_cast<short>(left + labelOffset + textOffset + 4), field.right, text, textColour, background);
    Marker(item, flags, field);
}

}  // namespace orv
