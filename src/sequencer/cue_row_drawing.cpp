/*
 * Paints one cell of a cue list row into the current drawing port. DrawCueRowCell first rules the
 * row's lines with TrackGraphics, then chooses by column between an icon, a string held in the cue
 * and text worked out by CueCellText. The start column goes through DrawStartCell, which moves a
 * left edge along as it places icon, day glyph and time. The helpers share those ruled lines:
 * ClearCell and LeftIcon both leave room for them, so their pixel offsets must change together.
 */
#include "sequencer/cue_row_drawing.h"

#include <cstdio>

#include "devices/framework/device_table.h"
#include "devices/framework/timecode.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cuetext.h"
#include "sequencer/playbar.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

constexpr short kNumberFont = 19;
constexpr short kCommentFont = 18;
constexpr short kTimeFont = 48;
constexpr short kRowTextFont = 31;

// A text in font entry `font` at `left` on the row's baseline, clipped to the cell.
void CellText(DRAWGRIDITEM* item, short font, short left, const std::string& text, uint32_t rgb = 0x000000) {
    platform::Port* port = platform::CurrentPort();
    if (port == nullptr || text.empty()) return;
    // The early return comes before the font is saved, so each saved state is put back by the
    // SetFontD below.
    SAVED_FONT_STATE saved;
    GetFontD(&saved);
    SetDFont(font);
    port->SetForeColour(rgb);
    port->MoveTo(left, item->baseline);
    port->DrawString(text);
    SetFontD(&saved);
}

// Spares the lines TrackGraphics has already drawn: three at the top, one at the bottom. A cell
// from 100 to 120 is erased from 103 to 119.
void ClearCell(DRAWGRIDITEM* item, uint32_t colour) {
    Rect r = item->cell;
    r.top = static_cast<short>(r.top + 3);
    r.bottom = static_cast<short>(r.bottom - 1);
    EraseCRect(&r, 0, colour);
}


void DrawStartCell(DRAWGRIDITEM* item, THE_SEQ_CUE* cue, int16_t clockSource, bool endMarker) {
    const CUE_CELL cell = CueCellText(cue, kCueColumnStart, item->listRow, clockSource);
    short left = item->cell.left;
    // LeftIcon answers the icon's width, or 0 when there is no such icon. From 40, a 12 pixel icon
    // moves the text to 54, a missing one to 42.
    left = static_cast<short>(left + LeftIcon(item, cell.waitIcon ? kCueIconWait : kCueIconNoWait, left) + 2);
    short right = item->cell.right;
    if (endMarker && GetEditType(5, cue, nullptr) != 0) {
        // The end-time marker at the cell's right; the time gives it 9 pixels.
        right = static_cast<short>(right - 9);
        // Drawn before the clip is narrowed below, which ends at `right` and would cut the marker
        // off.
        LeftIcon(item, kCueIconEndMarker, right);
    }
    platform::Port* port = platform::CurrentPort();
    platform::Region saved;
    if (port != nullptr) {
        saved = port->Clip();
        platform::Region clip = saved;
        // Intersecting keeps the caller's own clip in force, and a long time is cut before it
        // reaches the end marker.
        clip.Intersect(platform::MakeRect(item->cell.left, item->cell.top, right, item->cell.bottom));
        port->SetClip(clip);
    }
    if (clockSource == kClockRelative && cell.waitIcon) {
        // A wait point of a relative list waits for Go: its sign, no delay.
        LeftIcon(item, kCueIconRelativeWait, left);
    } else {
        // A negative day glyph means none, and the time then starts right after the icon.
        if (cell.dayGlyph >= 0) {
            const short top = static_cast<short>(item->baseline - 11);
            DrawCharUsingPicture(kDayGlyphPicture, left, top, kDayGlyphWidth, static_cast<signed char>(cell.dayGlyph));
            left = static_cast<short>(left + kDayGlyphWidth + 2);
        }
        CellText(item, kTimeFont, left, cell.text);
    }
    if (port != nullptr) port->SetClip(saved);
}

}  // namespace

void TrackGraphics(short message, const Rect* rect, short height) {
    if (message != 1 || rect == nullptr) return;
    const short left = static_cast<short>(rect->left - 4);
    const short right = static_cast<short>(rect->right - 1);
    DrawStraightLine2(left, static_cast<short>(rect->top + 1), left, static_cast<short>(rect->top + height - 2),
                      0xffcfcfcf);
    const short last = static_cast<short>(rect->top + height - 1);
    DrawStraightLine2(left, last, right, last, 0xff8c8c8c);
    // Drawn last, so the black lines cover the top of the grey vertical line, which starts at top
    // + 1.
    for (short v = 0; v < 3; ++v)
        DrawStraightLine2(left, static_cast<short>(rect->top + v), right, static_cast<short>(rect->top + v), 0);
}

// Every path returns an empty string, because the cell's text is drawn here.
std::string DrawCueRowCell(DRAWGRIDITEM* item, THE_SEQ_CUE* cue, short column, int16_t clockSource, bool endMarker) {
    if (item == nullptr || cue == nullptr) return {};
    const short height = static_cast<short>(item->cell.bottom - item->cell.top);
    if (column != kCueColumnBlank) TrackGraphics(1, &item->cell, height);
    switch (column) {
        case kCueColumnSelect: {
            ClearCell(item, kCueMarkColumnColour);
            const short centre = static_cast<short>((item->cell.left + item->cell.right) / 2 - 7);
            LeftIcon(item, (cue->Flags & kCueSelected) ? kCueIconSelected : kCueIconUnselected, centre);
            // Must follow ClearCell, which erases the full width of the cell and would remove this
            // edge line.
            DrawStraightLine2(static_cast<short>(item->cell.right - 1), item->cell.top,
                              static_cast<short>(item->cell.right - 1), static_cast<short>(item->cell.bottom - 1),
                              0xffcfcfcf);
            return {};
        }
        case kCueColumnBlank: ClearCell(item, kCueMarkColumnColour); return {};
        case kCueColumnNone: return {};
        case kCueColumnNumber:
            // A null or empty number skips the erase as well, so only the ruled lines are painted.
            if (cue->CueNumber != nullptr && cue->CueNumber[0] != '\0') {
                ClearCell(item, item->background);
                CellText(item, kNumberFont, item->cell.left, cue->CueNumber);
            }
            return {};
        case kCueColumnStart: DrawStartCell(item, cue, clockSource, endMarker); return {};
        case kCueColumnComment:
            if (cue->Comment != nullptr && cue->Comment[0] != '\0') {
                ClearCell(item, item->background);
                CellText(item, kCommentFont, item->cell.left, cue->Comment);
            }
            return {};
        default: {
            // Row number, end time, device, command and sub-command: a device that draws its own
            // cell answers no text; other texts are drawn here in the row's text font.
            const std::string text = CueCellText(cue, column, item->listRow, clockSource).text;
            // CellText returns at once on empty text, so a cell the device drew itself is left
            // alone.
            CellText(item, kRowTextFont, item->cell.left, text);
            return {};
        }
    }
}

short LeftIcon(DRAWGRIDITEM* item, short id, short left) {
    const platform::PictureResource* icon = GetColourIcon(id);
    if (icon == nullptr) return 0;
    const short height = static_cast<short>(item->cell.bottom - item->cell.top);
    Rect r;
    r.left = left;
    // The added 2 centres the icon between the ruled lines, not in the whole cell. With height 20
    // and a 12 pixel icon the offset is 5: 3 pixels of lines, then 2 of the 4 spare pixels.
    r.top = static_cast<short>(item->cell.top + (height - icon->height + 2) / 2);
    r.right = static_cast<short>(left + icon->width);
    r.bottom = static_cast<short>(r.top + icon->height);
    DrawColourIcon(id, &r, 1);
    return static_cast<short>(icon->width);
}

}  // namespace orv
