/*
 * Works out what one column of a cue row shows, as text plus marks for icons, without drawing. One
 * switch picks the column: number and comment come straight from the cue, while times, device and
 * command texts pass through helpers and one local buffer. Nothing is kept between calls.
 */
#include "sequencer/cuetext.h"

#include <cstdio>

#include "sequencer/framework_glue.h"
#include "sequencer/playbar.h"

namespace orv {

CUE_CELL CueCellText(THE_SEQ_CUE* cue, int16_t column, int row, int16_t clockSource) {
    CUE_CELL cell;
    if (cue == nullptr)
        return cell;
    char buffer[512];
    buffer[0] = '\0';
    // The text is copied into the cell, so the local buffer may go away; null becomes an empty
    // cell.
    auto text = [&](const char* t) { cell.text = t != nullptr ? t : ""; };
    switch (column) {
        case kCueColumnNumber:
            text(cue->CueNumber);
            break;
        case kCueColumnRow:
            cell.text = std::to_string(row);
            break;
        case kCueColumnStart: {
            const bool wait = (cue->Flags & kCueWaitPoint) != 0;
            cell.waitIcon = wait;
            if (clockSource == kClockRelative) {
                // On a relative list a wait point shows its icon alone; other sources show icon
                // and time.
                if (!wait) {
                    ConvertTickCountToTimeCodeStringBlankHoursMins(&cue->CueStart, buffer);
                    text(buffer);
                }
            } else if (clockSource == kClockDayOfWeek) {
                // Hours carry the day: 53 gives glyph 2 and hour 5. A copy is changed, so the cue
                // keeps its 53.
                ENCODED_SMPTE_FRAME t = cue->CueStart;
                cell.dayGlyph = static_cast<int16_t>(t.hours / 24);
                t.hours = static_cast<int16_t>(t.hours % 24);
                ConvertTickCountToTimeCodeString(&t, buffer);
                text(buffer);
            } else {
                ConvertTickCountToTimeCodeString(&cue->CueStart, buffer);
                text(buffer);
            }
            break;
        }
        case kCueColumnEnd:
            if (GetEditType(5, cue, nullptr) != 0) {
                ConvertTickCountToTimeCodeString(&cue->CueEnd, buffer);
                text(buffer);
            }
            break;
        case kCueColumnDevice:
            text(GetDeviceString(cue, buffer));
            break;
        case kCueColumnCommand:
            text(GetCommandString(cue, buffer));
            break;
        case kCueColumnSubCommand:
            text(GetSubTypeString(cue, buffer));
            break;
        case kCueColumnComment:
            text(cue->Comment);
            break;
        default:
            break;
    }
    return cell;
}

}  // namespace orv
