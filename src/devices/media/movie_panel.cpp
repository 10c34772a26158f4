// The movie players' panel (one row per player), the movie cues' cells in cue lists, and the clip
// and options dialogs. Panel buttons act at once through the control-panel path or, dragged onto
// a cue list, become cues. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/logs.h"
#include "devices/av/cue_cells.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/device_table.h"
#include "devices/framework/panel_parts.h"
#include "devices/framework/ports.h"
#include "devices/framework/timecode.h"
#include "devices/media/movie_device.h"
#include "devices/media/movie_windows.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "sequencer/queues.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/window/Alerts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Faders.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/TimecodeEditors.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// Builds movie cues from clicks, drags and cell edits, and draws what the players report back.
// Button handling goes through `MoviePane`, which looks up the current unit, makes a cue with
// `PanelCue` and either sends it or hands it to a drag; some loop area edits change the time base
// directly instead. `UpdateDisplayedMovies` compares each player's live values with the last ones
// shown and redraws the items that differ. Cue cells share one layout between drawing and editing,
// with the command left of pixel 80 and its detail to the right. Both dialogs work on copies that
// reach the cue or player on OK.
constexpr short kMoviePanelDialog = 183;
constexpr short kClipDialog = 186;
constexpr short kOptionsDialog = 193;
constexpr short kPanelWidth = 560, kPanelHeight = 64;

// These codes are both the button codes and the loop range in `Parts()`, which skips the unused 2,
// 5, 14 and 15. `kItemGround` has to stay above the button codes, because the loop stops just
// before it.
enum : short {
    kItemNumber = 1, kItemTime = 3, kItemPlay = 4, kItemStop = 6, kItemZero = 7, kItemOptions = 8, kItemGoto = 9,
    kItemRate = 10, kItemClip = 11, kItemName = 12, kItemVolume = 13, kItemStepBack = 16, kItemStepForward = 17,
    kItemVideoOut = 18, kItemLoop = 19, kItemSlider = 20, kItemGround = 21
};

constexpr uint32_t kBackground = 0xFF262A30;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kBoxFill = 0xFF3A4048;
constexpr uint32_t kButtonFill = 0xFF34506A;
constexpr uint32_t kOnFill = 0xFF2E7D32;
constexpr uint32_t kBoxFrame = 0xFF7A8490;
constexpr short kFont = 31;

// A null rectangle is accepted and draws nothing, so the drawing cases can pass `m.rect` on
// unchecked.
void Box(Rect* r, const std::string& text, uint32_t fill = kBoxFill, uint32_t colour = kText) {
    if (r == nullptr) return;
    EraseCRect(r, 0, kBackground);
    DrawGenCGTextBox(0x1, text.c_str(), kFont, r, colour, fill, kBoxFrame);
}

// The panel's one clip record, shared by all players: the clip dialog edits it in place and a drag
// of the Clip button points its cue at it, so the last settings stay for the next use.
MOVIE_CLIP gPanelClip;
// The template for what a moving fader sends. It must be filled with the player and the command
// before the fader opens, because `FaderSends` replaces only the command and the value.
THE_SEQ_CUE gFaderCue{};
// Tick of the last fader cue, used by `FaderSends` to limit how often cues go out.
uint32_t gFaderSent = 0;
PanelParts& Parts();

// Addresses the unit the panel currently shows, so the unit must be right at the moment of the
// call. Fields not passed in stay zero, including `CueEnd` and `SpecialCueData`.
THE_SEQ_CUE PanelCue(short command, int16_t data1 = 0, int16_t data2 = 0) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMovieDevice;
    cue.DeviceID = MoviePanelUnit(1, 0);
    cue.Command = command;
    cue.Data1 = data1;
    cue.Data2 = data2;
    return cue;
}

std::string TimeText(long value, long scale) {
    ENCODED_SMPTE_FRAME t{};
    TimeValueToSmpte(value, scale, &t);
    char text[32];
    ConvertTickCountToTimeCodeString(&t, text);
    return text;
}

std::string TimeText(const ENCODED_SMPTE_FRAME& t) {
    char text[32];
    ConvertTickCountToTimeCodeString(&t, text);
    return text;
}

// A range time in the loop area's narrow boxes: no spaces, the hours only when there are any.
std::string RangeText(long value, long scale) {
    // For example, 45000 at scale 600 is 75 seconds and gives "01:15:00" (minutes, seconds,
    // frames). The mask keeps the low five bits of the hours byte, so higher bits neither show up
    // nor force the long form.
    ENCODED_SMPTE_FRAME t{};
    TimeValueToSmpte(value, scale, &t);
    char text[32];
    const int hours = t.hours & 0x1F;
    if (hours != 0) std::snprintf(text, sizeof text, "%d:%02d:%02d:%02d", hours, t.mins, t.secs, t.frames);
    else std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.mins, t.secs, t.frames);
    return text;
}

// A remote player shows its host and the player number there, counted from 1 although stored from
// 0, and this wins over the name of any local file.
std::string NameText(const ONEMOVIE& p) {
    if (p.remote) {
        char text[96];
        std::snprintf(text, sizeof text, "REM %s Movie %d ", p.remoteHost, p.remotePlayer + 1);
        return text;
    }
    return p.movieFile.name.empty() ? "No movie" : p.movieFile.name;
}

// Called by the moving fader, it reacts to message 1 alone. A `userData` of 1 marks the rate fader
// (command 4); anything else is a volume (command 8).
intptr_t FaderSends(ONE_MOVINGFADER* fader, short message) {
    if (fader == nullptr || message != 1) return 0;
    const uint32_t now = platform::Ticks();
    // While the fader has a window, values arriving less than 16 ticks after the last one sent are
    // dropped, so a quick drag does not flood the players. Without a window the value always goes
    // out. The unsigned subtraction keeps working when the tick counter wraps.
    if (now - gFaderSent < 16 && fader->window != nullptr) return 0;
    gFaderSent = now;
    if (fader->userData == reinterpret_cast<void*>(1)) {
        MovieRateFaderValue(fader->value, &gFaderCue.Data1, &gFaderCue.Data2);
        gFaderCue.Command = 4;
    } else {
        gFaderCue.Data1 = static_cast<int16_t>(fader->value);
        gFaderCue.Command = 8;
    }
    // A copy is sent, so whatever the output path does to the cue leaves the template intact for
    // the next movement.
    THE_SEQ_CUE cue = gFaderCue;
    ProcessSequencerOutput(&cue);
    return 0;
}

void DrawVolumeKnob(Rect* r, int volume) {
    Box(r, "");
    platform::Port* port = platform::CurrentPort();
    if (port == nullptr || r == nullptr) return;
    // Maps 0..255 onto -2.355..+2.355 radians, about 135 degrees to either side of straight up.
    // Volume 0 points down left, 255 down right, and the middle of the range points up; the sine
    // and negated cosine below measure the angle clockwise from the top.
    const double angle = volume * 4.71 / 255.0 - 2.355;
    const int cx = r->left + 11, cy = r->top + 11;
    port->Line(cx, cy, cx + static_cast<int>(std::lround(std::sin(angle) * 8)), cy + static_cast<int>(std::lround(-std::cos(angle) * 8)),
               0xFFFFFF);
}

// The time slider while it is held: the last horizontal position it moved the player to.
bool gScrubbing = false;
short gScrubH = 0;

// A Goto to the time under the mouse on the slider (the time the thumb would show there).
void ScrubTo(ONEMOVIE* p, const UBMessage& m) {
    // The caller must have checked `m.rect`. The position is remembered so that message 2 can tell
    // a real movement from a mouse that is merely held still.
    gScrubbing = true;
    gScrubH = m.where.h;
    // The thumb is 8 pixels wide, so it can travel the width less 8; at least 1 keeps the division
    // valid on a very narrow slider. With a 208 pixel slider and a duration of 6000, a click at 50
    // gives 50 * 6000 / 200 = 1500, which is 2.5 seconds at scale 600.
    const int w = std::max(1, m.rect->Width() - 8);
    const int x = std::clamp<int>(m.where.h - m.rect->left, 0, w);
    // The product is formed in 64 bits, since pixels times duration can exceed 32 bits for a long
    // movie.
    const long t = static_cast<long>(static_cast<int64_t>(x) * p->duration.load() / w);
    THE_SEQ_CUE cue = PanelCue(7);
    TimeValueToSmpte(t, static_cast<long>(p->timeScale), &cue.CueEnd);
    PutCueInControlPanelOutputBuffer(&cue);
    ApplUpdate(1);
}

// One callback serves every button of the panel. The messages handled are 0 for the press, 1 for
// the completed click, 2 while the mouse is held, 4 to draw, 14 to fill a drag, and 15 and 16 for
// the highlight. Returning 1 on a press means it was dealt with here; 0 lets the toolkit go on
// tracking it.
short MoviePane(short message, short code, const UBMessage& m) {
    const short unit = MoviePanelUnit(1, 0);
    ONEMOVIE* p = MoviePlayer(unit);
    if (p == nullptr) return 0;
    MOVIE_TIMEBASE_VIEW tb;
    // Without a movie `tb` keeps its default zeros, so each use below either tests `hasMovie` or
    // falls back to the player's own fields.
    const bool hasMovie = GetMovieTimeBaseView(unit, &tb);
    switch (message) {
        case 0:
            if (code == kItemRate) {
                // The fader opens at 60 whatever the present rate is, because
                // `MovieRateFaderValue` turns 60 into exactly 1.0, normal speed.
                int value = 60;
                // Set before the fader opens, as the fader calls `FaderSends` with this template.
                gFaderCue = PanelCue(4);
                NewEditMovingFader(0, m.rect, &value, 0, 100, FaderSends, reinterpret_cast<void*>(1));
                return 1;
            }
            if (code == kItemVolume) {
                int value = hasMovie ? tb.volume : p->volume.load();
                gFaderCue = PanelCue(8);
                NewEditMovingFader(0, m.rect, &value, 0, 255, FaderSends, nullptr);
                return 1;
            }
            if (code == kItemVideoOut && hasMovie) {
                const std::vector<VIDEO_OUTPUT_ITEM> items = VideoOutputMenuItems(p->videoOutputDevice);
                std::vector<std::string> texts;
                // Menu positions count from 1 and the item list from 0, hence the `+ 1` here and
                // the `- 1` after the choice. The first entry is preselected when no item matches
                // the player's device.
                short current = 1;
                for (size_t i = 0; i < items.size(); ++i) {
                    texts.push_back(items[i].text);
                    if (!items[i].divider && items[i].reference == p->videoOutputDevice) current = static_cast<short>(i + 1);
                }
                const short chosen = PopUpChoice(texts, current, m.rect);
                // A cancelled menu gives no positive number, and a divider is no device; both
                // leave the output as it is.
                if (chosen > 0 && !items[static_cast<size_t>(chosen - 1)].divider)
                    ChooseVideoOutput(unit, items[static_cast<size_t>(chosen - 1)].reference);
                return 1;
            }
            if (code == kItemSlider && (hasMovie || p->remote) && m.rect != nullptr) {
                ScrubTo(p, m);
                return 0;  // the toolkit tracks the held mouse: message 2 scrubs on
            }
            if (code == kItemLoop && hasMovie && m.rect != nullptr) {
                // The area is split by horizontal position: up to 30 the loop icon, 31 to 74 the
                // start, 75 to 126 the stop, and beyond that the rate. The drawing under message 4
                // uses the same limits, so the two must be changed together.
                const int x = m.where.h - m.rect->left;
                if (x <= 30) {
                    SetMovieLoopFlag(unit, (tb.flags & 1) == 0);
                } else if (x <= 126) {
                    ENCODED_SMPTE_FRAME t{};
                    TimeValueToSmpte(static_cast<long>(x <= 74 ? tb.start : tb.stop), static_cast<long>(tb.scale), &t);
                    SMPTE_FIELDS f{t.hours, t.mins, t.secs, t.frames};
                    // The edited time is used only if bit 0x200 is clear in the editor's answer;
                    // the other time editors of the panel and the cells test the same bit.
                    if ((NewEditSMPTENumber(&f, 0, 46, m.rect) & 0x200) == 0) {
                        const ENCODED_SMPTE_FRAME e{f.hours, f.mins, f.secs, f.frames};
                        // The typed time is limited to the movie's duration before it becomes a
                        // range end.
                        const int64_t v = SMPTEToTimeRecord(p->duration.load(), &e, tb.scale);
                        if (x <= 74) SetMovieRangeStart(unit, v);
                        else SetMovieRangeStop(unit, v);
                    }
                } else {
                    float percent = static_cast<float>(tb.rate) * 100.0f / 65536.0f;
                    if (EditFloatWithLimits(0, &percent, m.rect, -500, 500) == 1) {
                        // The rate is 16.16 fixed point, split over two 16-bit fields. 150%
                        // becomes 98304 (0x18000), so `Data1` is 1 and `Data2` holds the bits
                        // 0x8000; -50% becomes 0xFFFF8000, so `Data1` is -1 with the same `Data2`.
                        const int32_t fixed = static_cast<int32_t>(std::lround(percent / 100.0 * 65536.0));
                        THE_SEQ_CUE cue = PanelCue(4, static_cast<int16_t>(fixed >> 16), static_cast<int16_t>(fixed & 0xFFFF));
                        PutCueInControlPanelOutputBuffer(&cue);
                    }
                }
                // The loop area is not compared with what it last showed, so it has to be marked
                // for `UpdateDisplayedMovies` to draw it again.
                p->pending.fetch_or(kMoviePanelRedraw);
                return 1;
            }
            return 0;
        case 1:
            // Ends the scrub, so a later message 2 is ignored until the slider is pressed again.
            if (code == kItemSlider) gScrubbing = false;
            switch (code) {
                case kItemPlay: {
                    // `Data1` of 1 asks for the preroll, the same switch a Play cue's cell shows
                    // as ticked.
                    THE_SEQ_CUE cue = PanelCue(2, 1);
                    ControlPanelButtonPress(&cue);
                    return 0;
                }
                case kItemStop: {
                    THE_SEQ_CUE cue = PanelCue(1);
                    ControlPanelButtonPress(&cue);
                    return 0;
                }
                case kItemZero: {
                    THE_SEQ_CUE cue = PanelCue(3);
                    ControlPanelButtonPress(&cue);
                    return 0;
                }
                case kItemStepBack:
                case kItemStepForward: {
                    THE_SEQ_CUE cue = PanelCue(12, code == kItemStepBack ? -1 : 1);
                    ControlPanelButtonPress(&cue);
                    return 0;
                }
                case kItemGoto: {
                    THE_SEQ_CUE cue = PanelCue(7);
                    // The editor starts from the player's present time. When the edit is not
                    // taken, the cue is dropped and the player stays where it is.
                    GetThisMovieTime(unit, &cue.CueEnd);
                    SMPTE_FIELDS f{cue.CueEnd.hours, cue.CueEnd.mins, cue.CueEnd.secs, cue.CueEnd.frames};
                    if ((NewEditSMPTENumber(&f, 0, 46, m.rect) & 0x200) != 0) return 0;
                    cue.CueEnd = ENCODED_SMPTE_FRAME{f.hours, f.mins, f.secs, f.frames};
                    ControlPanelButtonPress(&cue);
                    return 0;
                }
                case kItemName: GetMovie(unit); return 0;
                case kItemClip: {
                    // The range of the loaded movie replaces the in and out times of the kept
                    // clip, while its flags, rate and file carry over from the last use. Without a
                    // movie the old times stay too.
                    gPanelClip.magic = kMovieClipMagic;
                    if (hasMovie && tb.scale > 0) {
                        TimeValueToSmpte(static_cast<long>(tb.start), static_cast<long>(tb.scale), &gPanelClip.inTime);
                        TimeValueToSmpte(static_cast<long>(tb.stop), static_cast<long>(tb.scale), &gPanelClip.outTime);
                    }
                    THE_SEQ_CUE cue = PanelCue(5);
                    // The cue only borrows `gPanelClip`. Since the pointer is not null,
                    // `ClipEditOptions` writes the result into that record rather than allocating
                    // one. OK does not send the clip to the player: that takes the dialog's Test,
                    // or a cue made by dragging the button.
                    cue.SpecialCueData = &gPanelClip;
                    ClipEditOptions(&cue);
                    return 0;
                }
                case kItemOptions: {
                    // Kept from before the dialog, because the dialog writes the new stage
                    // straight into the player.
                    const short stage = p->stage;
                    EditMovieWindowOptions(p);
                    if (p->stage != stage) UpdateMoviesWindowsOnStage(p->stage);
                    // The name box depends on the remote settings, which the dialog may have
                    // changed, so it is redrawn whether or not the file is the same.
                    p->nameChanged.store(1);
                    return 0;
                }
                default: return 0;
            }
        case 2:
            // Still held: every change of the slider's horizontal position moves the player there.
            if (code == kItemSlider && gScrubbing && (hasMovie || p->remote) && m.rect != nullptr &&
                m.where.h != gScrubH)
                ScrubTo(p, m);
            // Each message 2 on a held step button sends one more step of a single frame, in
            // addition to the one sent by message 1.
            if (code == kItemStepBack || code == kItemStepForward) {
                THE_SEQ_CUE cue = PanelCue(12, code == kItemStepBack ? -1 : 1);
                PutCueInControlPanelOutputBuffer(&cue);
            }
            return 0;
        case 4: {
            char text[64];
            switch (code) {
                case kItemNumber: Box(m.rect, std::to_string(unit + 1)); break;
                case kItemName: Box(m.rect, NameText(*p), kButtonFill); break;
                case kItemTime: Box(m.rect, TimeText(p->currentTime.load(), static_cast<long>(p->timeScale)), 0xFF101418, 0xFFFFD54F); break;
                case kItemPlay: Box(m.rect, "Play", IsMoviePlaying(p) ? kOnFill : kButtonFill); break;
                case kItemStop: Box(m.rect, "Stop", kButtonFill); break;
                case kItemZero: Box(m.rect, "|<", kButtonFill); break;
                case kItemGoto: Box(m.rect, "Goto", kButtonFill); break;
                case kItemRate:
                    // Shows the player's `rate` field, where 0x10000 is 100%; fractions are cut
                    // off. The last box of the loop area shows the time base's own rate instead,
                    // so the two can differ.
                    std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(static_cast<int64_t>(p->rate) * 100 / 65536));
                    Box(m.rect, text, kButtonFill);
                    break;
                case kItemClip: Box(m.rect, "Clip", kButtonFill); break;
                case kItemVolume: DrawVolumeKnob(m.rect, hasMovie ? tb.volume : p->volume.load()); break;
                case kItemStepBack: Box(m.rect, "<", kButtonFill); break;
                case kItemStepForward: Box(m.rect, ">", kButtonFill); break;
                case kItemVideoOut: Box(m.rect, "Out", (GetVideoOutputState().begun && p->videoOutputDevice != 0) ? kOnFill : kButtonFill); break;
                case kItemOptions: Box(m.rect, "Options", kButtonFill); break;
                case kItemLoop:
                    if (!hasMovie || m.rect == nullptr) {
                        Box(m.rect, "");
                        break;
                    }
                    {
                        // The whole area is cleared first and the icon and three boxes are then
                        // drawn over it; the other way round the background would wipe them out.
                        Box(m.rect, "");
                        Rect icon = *m.rect;
                        icon.right = static_cast<short>(icon.left + 24);
                        platform::CurrentPort()->DrawIcon((tb.flags & 1) ? 5042 : 5043,
                                                          platform::MakeRect(icon.left + 4, icon.top + 2, icon.left + 20, icon.top + 18));
                        Rect part = *m.rect;
                        // These edges are the hit areas of message 0: 31 to 74 for the start, 75
                        // to 126 for the stop, and the rest for the rate.
                        part.left = static_cast<short>(m.rect->left + 31);
                        part.right = static_cast<short>(m.rect->left + 74);
                        // The start and stop times in the panel font's smaller size: the
                        // boxes are narrower than a full time code at the panel's size.
                        const short small = FindFontD(kFont, 9);
                        auto rangeBox = [&](Rect* r, const std::string& t) {
                            EraseCRect(r, 0, kBackground);
                            DrawGenCGTextBox(0x1, t.c_str(), small, r, kText, kBoxFill, kBoxFrame);
                        };
                        rangeBox(&part, RangeText(static_cast<long>(tb.start), static_cast<long>(tb.scale)));
                        part.left = static_cast<short>(m.rect->left + 75);
                        part.right = static_cast<short>(m.rect->left + 126);
                        rangeBox(&part, RangeText(static_cast<long>(tb.stop), static_cast<long>(tb.scale)));
                        part.left = static_cast<short>(m.rect->left + 127);
                        part.right = m.rect->right;
                        std::snprintf(text, sizeof text, "%.1f%%", tb.rate * 100.0 / 65536.0);
                        Box(&part, text);
                    }
                    break;
                case kItemSlider: {
                    Box(m.rect, "", 0xFF101418);
                    // Without a positive duration there is no position to show, and the division
                    // below would have a zero divisor.
                    if (m.rect == nullptr || p->duration.load() <= 0) break;
                    const int w = std::max(1, m.rect->Width() - 8);
                    // The reverse of `ScrubTo`: time 1500 of 6000 on a 208 pixel slider gives 1500
                    // * 200 / 6000 = 50. Both must use the same 8 pixel thumb, or the thumb would
                    // jump away from the mouse.
                    const int x = static_cast<int>(static_cast<int64_t>(p->currentTime.load()) * w / p->duration.load());
                    p->shownSlider = static_cast<int16_t>(x);
                    platform::CurrentPort()->DrawIcon(137, platform::MakeRect(m.rect->left + x, m.rect->top + 1,
                                                                             m.rect->left + x + 8, m.rect->bottom - 1));
                    break;
                }
                default: break;
            }
            return 0;
        }
        case 14: {
            if (m.drag == nullptr) return 0;
            // A drag only describes the cue and does not touch the player. Unlike a click,
            // dragging Goto takes the present time without opening the editor.
            THE_SEQ_CUE cue{};
            switch (code) {
                case kItemPlay: cue = PanelCue(2, 1); break;
                case kItemStop: cue = PanelCue(1); break;
                case kItemZero: cue = PanelCue(3); break;
                case kItemGoto:
                    cue = PanelCue(7);
                    GetThisMovieTime(unit, &cue.CueEnd);
                    break;
                // A whole part of 1 and a fraction of 0 is 100%, so a dragged rate cue starts at
                // normal speed.
                case kItemRate: cue = PanelCue(4, 1, 0); break;
                case kItemClip:
                    gPanelClip.magic = kMovieClipMagic;
                    cue = PanelCue(5);
                    cue.SpecialCueData = &gPanelClip;
                    break;
                // Carries no file; the cell shows "No movie ..." until one is picked there.
                case kItemName: cue = PanelCue(6); break;
                case kItemVolume: cue = PanelCue(8, hasMovie ? tb.volume : p->volume.load()); break;
                case kItemStepBack: cue = PanelCue(12, -1); break;
                case kItemStepForward: cue = PanelCue(12, 1); break;
                default: return 0;
            }
            SetUpDraggingTheSeqCue(m.drag, &cue);
            return 1;
        }
        case 15:
        case 16:
            // These three have no highlight, in step with `Parts()`, which leaves the hover flag
            // off for them.
            if (code == kItemNumber || code == kItemTime || code == kItemSlider) return 0;
            return UBTrackHilite(1, message, 50, m.rect);
        default: return 0;
    }
}

// Redraws only what changed since the last call. The `shown...` fields of the player hold what is
// on the panel, so a change costs one redraw and an idle player costs none.
short UpdateDisplayedMovies(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    ONEMOVIE* p = MoviePlayer(unit);
    if (p == nullptr) return 0;
    // The drawing code asks for the current unit rather than being given one, so the unit is
    // switched for the duration of the redraws and put back at the end. An early return added in
    // between would leave the panel on the wrong player.
    const short saved = MoviePanelUnit(1, 0);
    MoviePanelUnit(2, unit);
    WINDOWDEF* wd = window ? window : &Parts().def;
    // Reading and clearing in one step means a name change that arrives just afterwards is seen on
    // the next call instead of being lost.
    if (p->nameChanged.exchange(0) != 0) {
        p->pending.fetch_or(kMoviePanelRedraw);
        WDRedrawWindowItemList(wd, 1, {kItemName});
    }
    if (p->currentTime.load() != p->shownTime) {
        p->shownTime = p->currentTime.load();
        WDRedrawWindowItemList(wd, 1, {kItemTime, kItemSlider});
    }
    MOVIE_TIMEBASE_VIEW tb;
    if (GetMovieTimeBaseView(unit, &tb)) {
        if (tb.volume != p->shownVolume) {
            p->shownVolume = tb.volume;
            WDRedrawWindowItemList(wd, 1, {kItemVolume});
        }
        // A rate of zero counts as stopped; a negative rate is playing, backwards.
        const int16_t playing = tb.rate != 0 ? 1 : 0;
        if (playing != p->shownPlaying) {
            p->shownPlaying = playing;
            WDRedrawWindowItemList(wd, 1, {kItemPlay});
        }
        // Clears the redraw bit alone, leaving the other pending changes for the command step, and
        // tests the value from before the clearing. As this sits inside the movie check, the
        // request stays pending while no movie is loaded.
        if ((p->pending.fetch_and(static_cast<uint16_t>(~kMoviePanelRedraw)) & kMoviePanelRedraw) != 0)
            WDRedrawWindowItemList(wd, 1, {kItemLoop, kItemRate});
    }
    MoviePanelUnit(2, saved);
    return 0;
}

short CurrentMovieInstance(short op, short unit) { return MoviePanelUnit(op, unit); }

PanelParts& Parts() {
    // Built once on first use and kept for the life of the program, because the window definition
    // and its panes are handed out by pointer.
    static PanelParts p = [] {
        PanelParts parts;
        for (short item = 1; item < kItemGround; ++item) {
            // These numbers have no code in the item list and so get no button.
            if (item == 2 || item == 5 || item == 14 || item == 15) continue;
            BUTTON_DEF b;
            b.code = item;
            b.callback = MoviePane;
            b.flags = kUBCustomDraw | kUBNoErase;
            if (item != kItemNumber && item != kItemTime && item != kItemSlider) b.flags |= kUBHoverHilite;
            // The items that may be dragged out are the ones for which message 14 in `MoviePane`
            // builds a cue; a new cue button needs an entry in both places.
            if (item == kItemPlay || item == kItemStop || item == kItemZero || item == kItemGoto || item == kItemRate ||
                item == kItemClip || item == kItemName || item == kItemVolume || item == kItemStepBack ||
                item == kItemStepForward)
                b.flags |= kUBDragOut;
            if (item == kItemStepBack || item == kItemStepForward) b.flags |= kUBReportMoves;
            parts.buttons.push_back(b);
        }
        parts.ground = USERPICT_DEF{};
        parts.ground.picture = parts.ground.selectedPicture = kMoviePanelDialog;
        parts.ground.code = kItemGround;
        parts.panes.push_back({kItemGround, 8, 0, &parts.ground, 0, 0, kPanelWidth, kPanelHeight});
        // The panes keep pointers to the elements of `parts.buttons`, so that list must be
        // complete by now. Adding a button later could move the elements and leave the panes
        // pointing at freed memory.
        for (BUTTON_DEF& b : parts.buttons) parts.panes.push_back({b.code, 1, 0, &b, 0, 0, 0, 0});
        parts.def.dialogID = kMoviePanelDialog;
        parts.def.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
        parts.def.paneCount = static_cast<short>(parts.panes.size());
        parts.def.panes = parts.panes.data();
        parts.def.windowID = kMoviePanelKind;
        parts.def.menuGroup = 3;
        parts.def.currentInstance = CurrentMovieInstance;
        parts.def.updateCallback = UpdateDisplayedMovies;
        return parts;
    }();
    return p;
}

// Gives the mouse's distance from the cell's left edge. With no toolbox, port or owning window it
// is 0, which `MoviesEditType` treats as a click on the command name.
short CellOffset(const Rect& cell) {
    platform::Port* port = platform::CurrentPort();
    if (!platform::ToolboxStarted() || port == nullptr || port->Owner() == nullptr) return 0;
    return static_cast<short>(port->Owner()->ToLocal(platform::MouseGlobal()).h - cell.left);
}

}  // namespace

WINDOWDEF* MovieWindowDef() { return &Parts().def; }

// Answers 1 at once when the panel is already open, and 0 when the toolbox or the dialog template
// is not there.
short OpenMoviePanel() {
    WINDOWDEF* wd = MovieWindowDef();
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(wd->dialogID) == nullptr) return 0;
    if (wd->dialog != nullptr && platform::WindowAlive(wd->dialog)) return 1;
    return WDOpenWindow(wd);
}

// Returns early while the panel is closed or hidden, before any change flag is cleared, so changes
// made meanwhile still show when it is visible again.
void MoviePanelIdle(short) {
    WINDOWDEF* wd = MovieWindowDef();
    DialogPtr d = wd->dialog;
    if (d == nullptr || !platform::WindowAlive(d) || !d->Visible()) return;
    // The redraws need the panel's port to be current; the saver puts the previous one back on
    // leaving.
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    UpdateDisplayedMovies(wd, nullptr, nullptr, MoviePanelUnit(1, 0), 5);
}

// Turns a fader value of 0..100 into a rate of -5.0..+5.0 in steps of 0.1, as a whole part and a
// 16-bit fraction. The fraction is always added upwards: 60 gives 1 and 0 (100%), 57 gives 0 and
// 45875 (70%), and 5 gives -5 and 32768, which is -4.5. Fractions from 0.5 up look negative in the
// signed field, so readers must take it as unsigned.
void MovieRateFaderValue(int value, int16_t* data1, int16_t* data2) {
    *data1 = static_cast<int16_t>(value / 10 - 5);
    *data2 = static_cast<int16_t>((value % 10) * 65536 / 10);
}

// The text for the right part of a cue's cell, chosen by command; empty for commands without a
// detail. Long names are cut to the buffer.
std::string MovieCueDetail(const THE_SEQ_CUE& cue) {
    char text[160];
    switch (cue.Command) {
        case 2: return cue.Data1 ? "   Preroll [x]" : "   Preroll [ ]";
        case 4: {
            // Both halves pass through `uint16_t` so that a low half with its top bit set does not
            // spread its sign over the whole part. `Data1` -1 with `Data2` -32768 joins to
            // 0xFFFF8000 and reads -50.0%.
            const int32_t fixed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(cue.Data1)) << 16 |
                                                       static_cast<uint16_t>(cue.Data2));
            std::snprintf(text, sizeof text, "%.1f%%", fixed * 100.0 / 65536.0);
            return text;
        }
        case 5: {
            const auto* clip = static_cast<const MOVIE_CLIP*>(cue.SpecialCueData);
            // A clip saved with an empty name has a null `name`, so it reads the same as a cue
            // with no clip yet.
            if (clip == nullptr || !clip->name) return "Edit Clip ...";
            std::snprintf(text, sizeof text, "Clip: %s ...", clip->name->empty() ? "no name" : clip->name->c_str());
            return text;
        }
        case 6: {
            const auto* spec = static_cast<const FILE_SPEC*>(cue.SpecialCueData);
            if (spec == nullptr || spec->name.empty()) return "No movie ...";
            std::snprintf(text, sizeof text, "%s ...", spec->name.c_str());
            return text;
        }
        case 7: return TimeText(cue.CueEnd);
        case 8:
            // Here 256 is full volume: 128 reads 50%, and 255, the top of the panel's fader, reads
            // 99%.
            std::snprintf(text, sizeof text, "%d%%  Fade in %s", cue.Data1 * 100 / 256, TimeText(cue.CueEnd).c_str());
            return text;
        case 12: std::snprintf(text, sizeof text, "%d Frames", cue.Data1); return text;
        case 15: std::snprintf(text, sizeof text, "%d", cue.Data1); return text;
        case 17:
            if (cue.Macro_s == nullptr) return "no name";
            std::snprintf(text, sizeof text, "%.80s", cue.Macro_s);
            return text;
        default: return "";
    }
}

// The name takes pixels 0 to 80 and the detail 80 to 260. `MoviesEditType` splits clicks at the
// same 80, so both must move together.
void MoviesDrawCommandCell(THE_SEQ_CUE* cue, const char* name) {
    DRAWGRIDITEM* item = GetCurrentDrawItem();
    if (item == nullptr || cue == nullptr) return;
    GenericCommandStringDraw(item, 1, 0xff000000, 0xffc8c8c8, 0, 80, name);
    const std::string detail = MovieCueDetail(*cue);
    if (!detail.empty()) GenericCommandStringDraw(item, 1, 0xff000000, 0xffe0e0e0, 80, 260, detail.c_str());
}

// Answers false when no grid item is being drawn, which tells the caller that nothing was put on
// the screen.
bool MoviesDrawDeviceCell(THE_SEQ_CUE*, const char* text) {
    DRAWGRIDITEM* item = GetCurrentDrawItem();
    if (item == nullptr) return false;
    GenericDeviceStringDrawWithIcon(item, 1, 0xff000000, 0xffc8c8c8, 5105, text);
    return true;
}

// Sets a cue's value from an outside controller. `InputRange` holds the minimum, the maximum and
// the present value, in that order; the answer is 1 only if the cue was changed.
short MovieControllerValue(THE_SEQ_CUE* cue) {
    if (cue == nullptr || cue->InputRange == nullptr) return 0;
    const long minimum = cue->InputRange[0], maximum = cue->InputRange[1], value = cue->InputRange[2];
    const long span = maximum - minimum;
    switch (cue->Command) {
        case 4:
            // A range that is empty or upside down has nothing to divide by: the cue stays.
            if (span <= 0) return 0;
            // The whole part is 0, so the controller covers a rate from 0 to just under 100%. With
            // a range of 0..127, a value of 127 gives a fraction of 65535, stored as its bit
            // pattern in the signed field.
            cue->Data1 = 0;
            cue->Data2 = static_cast<int16_t>(value * 65535 / span);
            return 1;
        case 7: {
            ONEMOVIE* p = MoviePlayer(cue->DeviceID);
            if (p == nullptr || !p->movie) return 0;
            // Each controller step is 6/120, or a twentieth of a second: value 20 goes to second 1
            // and value 100 to second 5. The range's ends play no part here.
            TimeValueToSmpte(value * 6, 120, &cue->CueEnd);
            return 1;
        }
        case 8:
            if (span <= 0) return 0;
            cue->Data1 = static_cast<int16_t>(value * 255 / span);
            return 1;
        default: return 0;
    }
}

// Edits a cue from its cells and answers 1 when the cue is to count as changed. Message 10 brings
// a controller value, 1 and 7 pick the player, and 2 and 8 edit the command cell, where the mouse
// position decides between the command and its detail.
short MoviesEditType(short message, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    if (message == 10) return MovieControllerValue(cue);
    if (message == 1 || message == 7) {
        // The menu counts players from 1, the cue from 0.
        const short chosen = PopUpChoice(NumberedItems("Movie", GetNumMovies()), static_cast<short>(cue->DeviceID + 1), rect);
        if (chosen <= 0) return 0;
        cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 1;
    }
    if (message != 2 && message != 8) return 0;
    if (rect == nullptr) return 0;
    Rect cell = *static_cast<Rect*>(rect);
    const short x = CellOffset(cell);
    if (x <= 80) return EditCueCommand(message, cue, rect);
    // Moves the cell's left edge to where the detail is drawn, so that the editors open over it
    // and not over the command name.
    cell.left = static_cast<short>(cell.left + 80);
    switch (cue->Command) {
        case 2: cue->Data1 = cue->Data1 ? 0 : 1; return 1;
        case 4: {
            const int32_t fixed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(cue->Data1)) << 16 |
                                                       static_cast<uint16_t>(cue->Data2));
            float percent = static_cast<float>(fixed * 100.0 / 65536.0);
            if (EditFloatWithLimits(0, &percent, &cell, -500, 500) != 1) return 0;
            const int32_t v = static_cast<int32_t>(std::lround(percent / 100.0 * 65536.0));
            cue->Data1 = static_cast<int16_t>(v >> 16);
            cue->Data2 = static_cast<int16_t>(v & 0xFFFF);
            return 1;
        }
        case 5: return ClipEditOptions(cue);
        case 6: {
            FILE_SPEC spec;
            if (GetMovieFileName(&spec) == 0) return 0;
            // The first choice allocates a record and releases it to the cue, which holds it by
            // raw pointer from then on. A later choice overwrites that record, so nothing leaks
            // and the pointer stays the same.
            if (cue->SpecialCueData == nullptr) cue->SpecialCueData = std::make_unique<FILE_SPEC>(spec).release();
            else *static_cast<FILE_SPEC*>(cue->SpecialCueData) = spec;
            return 1;
        }
        case 7:
        case 8: {
            // The first 24 pixels of the detail, where the percentage stands, open the volume
            // fader; further right the fade time is edited.
            if (cue->Command == 8 && x <= 104) {
                int value = cue->Data1;
                // The fader works on a copy of this cue, so volumes are sent to the cue's own
                // player while it moves, with the cue's fade time. The final value is stored in
                // the cue afterwards.
                gFaderCue = *cue;
                NewEditMovingFader(0, &cell, &value, 0, 256, FaderSends, nullptr);
                cue->Data1 = static_cast<int16_t>(value);
                return 1;
            }
            SMPTE_FIELDS f{cue->CueEnd.hours, cue->CueEnd.mins, cue->CueEnd.secs, cue->CueEnd.frames};
            if ((NewEditSMPTENumber(&f, 0, 46, &cell) & 0x200) != 0) return 0;
            cue->CueEnd = ENCODED_SMPTE_FRAME{f.hours, f.mins, f.secs, f.frames};
            return 1;
        }
        case 12:
        case 15: {
            long v = cue->Data1;
            // Steps may go 20000 frames either way, which fits the 16-bit field; command 15 takes
            // 0 to 10.
            if (EditNumberWithLimits(0, &v, &cell, cue->Command == 12 ? -20000 : 0, cue->Command == 12 ? 20000 : 10) != 1) return 0;
            cue->Data1 = static_cast<int16_t>(v);
            return 1;
        }
        default: return 0;
    }
}

// ---- Dialogs ------------------------------------------------------------------------------------------

namespace {

// Ties a check box of the clip dialog to its flag, so that showing and reading the dialog run over
// the same table.
struct ClipCheck {
    short item;
    uint32_t flag;
};
constexpr ClipCheck kClipChecks[] = {{5, kClipLoadFile},  {7, kClipSetStart}, {9, kClipSetStop},   {11, kClipUseRate},
                                     {13, kClipLoop},     {14, kClipPalindrome}, {16, kClipPlay},  {18, kClipPreroll},
                                     {19, kClipHighQuality}, {20, kClipEveryFrame}};
// Indexed by `memoryMode`, so the order is fixed by the values kept in clips.
const char* const kMemoryModes[] = {"Nothing in memory", "One second in memory", "The clip in memory"};

// Fills every field of the dialog from the clip record, so text typed but not yet taken into the
// record is replaced.
void ShowClipDialog(DialogPtr d, const MOVIE_CLIP& clip) {
    for (const ClipCheck& c : kClipChecks) SetControl(d, c.item, (clip.flags & c.flag) != 0);
    platform::SetItemText(d, 4, clip.name ? *clip.name : "");
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(clip.ratePercent));
    platform::SetItemText(d, 12, rate);
    FILE_SPEC spec;
    // A stored path that cannot be turned into a file is shown as it stands, so the user still
    // sees what the clip refers to.
    platform::SetItemText(d, 6, clip.movieFile[0] ? (StringToFSSpec(clip.movieFile, &spec) == 0 ? spec.name : std::string(clip.movieFile))
                                                  : "Select Movie File ...");
    platform::SetItemText(d, 8, TimeText(clip.inTime));
    platform::SetItemText(d, 10, TimeText(clip.outTime));
    // The mode is limited to 0..2 because a clip may carry another number, which would index past
    // the list.
    platform::SetItemText(d, 15, kMemoryModes[std::clamp<int>(clip.memoryMode, 0, 2)]);
}

// Reads the check boxes and the rate back into the clip; the name, file, times and memory mode are
// handled by the caller.
void TakeClipDialog(DialogPtr d, MOVIE_CLIP* clip, bool rateAlways) {
    // 0x1FB9 is exactly the sum of the ten flags in `kClipChecks`. They are cleared before being
    // set again from the boxes, and other bits survive. A new check box needs its bit in this
    // mask, or it could not be switched off.
    clip->flags &= ~static_cast<uint32_t>(0x1FB9);
    for (const ClipCheck& c : kClipChecks)
        if (GetControl(d, c.item) != 0) clip->flags |= c.flag;
    const std::string rate = platform::GetItemText(d, 12);
    char* end = nullptr;
    const float v = std::strtof(rate.c_str(), &end);
    // OK keeps the typed rate even with its box off, so it is still there when the clip is edited
    // again. Test passes false, and with the box off it then runs at 100%.
    if (rateAlways || (clip->flags & kClipUseRate)) {
        // Text that does not start with a number, or gives an infinity or NaN, leaves the old
        // rate; numbers beyond 500 either way are pulled back to that limit.
        if (end != rate.c_str() && std::isfinite(v)) clip->ratePercent = std::clamp(v, -500.0f, 500.0f);
    } else {
        clip->ratePercent = 100.0f;
    }
}

}  // namespace

// Runs the clip dialog on a copy of the cue's clip and answers 1 on OK. On Cancel the cue keeps
// its clip as it was, even if Test was used.
short ClipEditOptions(THE_SEQ_CUE* cue) {
    if (cue == nullptr || !platform::ToolboxStarted() || platform::FindDialogTemplate(kClipDialog) == nullptr) return 0;
    DialogPtr dialog = LOADDIALOG(kClipDialog, nullptr, -1);
    if (dialog == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    dialog->appModal = true;
    MOVIE_CLIP clip;
    if (cue->SpecialCueData != nullptr) clip = *static_cast<const MOVIE_CLIP*>(cue->SpecialCueData);
    clip.magic = kMovieClipMagic;
    ShowClipDialog(dialog, clip);
    dialog->Show();
    dialog->Select();
    short item = 0;
    while (item != 1 && item != 2) {
        item = RunDialogModal(dialog, nullptr);
        // Quitting the program or losing the window counts as Cancel. It is checked before the
        // item is used, since the code below needs a living dialog.
        if (platform::QuitRequested() || !platform::WindowAlive(dialog)) {
            item = 2;
            break;
        }
        Rect r{};
        GetItemRect(dialog, item, &r);
        if (item == 6) {
            FILE_SPEC spec;
            if (GetMovieFileName(&spec) != 0) {
                std::snprintf(clip.movieFile, sizeof clip.movieFile, "%s", FSSpecToString(spec).c_str());
                ShowClipDialog(dialog, clip);
            }
        } else if (item == 8 || item == 10) {
            ENCODED_SMPTE_FRAME& t = item == 8 ? clip.inTime : clip.outTime;
            SMPTE_FIELDS f{t.hours, t.mins, t.secs, t.frames};
            // The reference points into the clip, so an accepted time is written straight to the
            // in or out time.
            if ((NewEditSMPTENumber(&f, 0, 46, &r) & 0x200) == 0) t = ENCODED_SMPTE_FRAME{f.hours, f.mins, f.secs, f.frames};
            ShowClipDialog(dialog, clip);
        } else if (item == 15) {
            const short chosen = PopUpChoice({kMemoryModes[0], kMemoryModes[1], kMemoryModes[2]},
                                             static_cast<short>(clip.memoryMode + 1), &r);
            if (chosen > 0) clip.memoryMode = static_cast<int16_t>(chosen - 1);
            ShowClipDialog(dialog, clip);
        } else if (item == 3) {
            // Test takes the boxes and the rate into the working copy and plays it through the
            // normal cue path, leaving the dialog open. The test cue borrows the local clip and
            // does not own it.
            TakeClipDialog(dialog, &clip, false);
            void* own = cue->SpecialCueData;
            THE_SEQ_CUE test = *cue;
            test.SpecialCueData = &clip;
            ProcessSequencerOutput(&test);
            cue->SpecialCueData = own;
        }
    }
    if (item == 1 && platform::WindowAlive(dialog)) {
        TakeClipDialog(dialog, &clip, true);
        const std::string name = platform::GetItemText(dialog, 4);
        // The name is limited to 255 characters, and an empty one is stored as null, which is what
        // `MovieCueDetail` checks for.
        clip.name = name.empty() ? nullptr : std::make_unique<std::string>(name.substr(0, 255));
        // A cue without a clip gets a new record and takes over its ownership. An existing one is
        // overwritten in place, which is how the panel's `gPanelClip` receives its result.
        if (cue->SpecialCueData == nullptr) cue->SpecialCueData = std::make_unique<MOVIE_CLIP>(clip).release();
        else *static_cast<MOVIE_CLIP*>(cue->SpecialCueData) = clip;
    }
    if (platform::WindowAlive(dialog)) platform::DisposeToolboxWindow(dialog);
    return item == 1 ? 1 : 0;
}

// Accepts four dotted numbers, each below 256. The extra `%c` catches trailing text: anything
// after the fourth number makes the count 5 instead of 4. The limit of 24 characters leaves room
// for the end mark in the 25 bytes of `remoteHost`.
bool AcceptRemoteHostText(const std::string& text) {
    if (text.empty() || text.size() > 24) return false;
    unsigned a, b, c, d;
    char tail;
    return std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a < 256 && b < 256 && c < 256 &&
           d < 256;
}

// Edits a player's window and remote settings. The buttons change local copies that reach the
// player on OK, so Cancel needs no undoing.
short EditMovieWindowOptions(ONEMOVIE* player) {
    if (player == nullptr || !platform::ToolboxStarted() || platform::FindDialogTemplate(kOptionsDialog) == nullptr) return 0;
    DialogPtr dialog = LOADDIALOG(kOptionsDialog, nullptr, -1);
    if (dialog == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    dialog->appModal = true;
    int16_t flags = player->windowFlags, remote = player->remote, remotePlayer = player->remotePlayer, stage = player->stage;
    std::string host = player->remoteHost;
    // Run after each item to bring the controls back in line with the local copies.
    auto show = [&] {
        SetControl(dialog, 4, flags & 1);
        SetControl(dialog, 6, flags & 2);
        SetControl(dialog, 8, flags & 4);
        SetControl(dialog, 10, flags & 8);
        SetControl(dialog, 14, remote != 0);
        platform::SetItemText(dialog, 15, host.empty() ? "No IP Address..." : host);
        platform::SetItemText(dialog, 16, std::to_string(remotePlayer + 1));
        platform::SetItemText(dialog, 17, std::to_string(stage + 1));
        char info[128];
        MOVIE_TIMEBASE_VIEW tb;
        std::snprintf(info, sizeof info, "Movie video size %d x %d   Time Scale %lld Time Base %d", player->naturalWidth,
                      player->naturalHeight, static_cast<long long>(player->timeScale), player->movie ? 1 : 0);
        (void)tb;
        platform::SetItemText(dialog, 13, info);
    };
    // The four numbers are set once, outside `show`, because `show` runs after every click and
    // would otherwise overwrite what the user has typed.
    platform::SetItemText(dialog, 5, std::to_string(player->leftOffset));
    platform::SetItemText(dialog, 7, std::to_string(player->topOffset));
    platform::SetItemText(dialog, 9, std::to_string(player->width));
    platform::SetItemText(dialog, 11, std::to_string(player->height));
    show();
    dialog->Show();
    dialog->Select();
    short item = 0;
    while (item != 1 && item != 2) {
        item = RunDialogModal(dialog, nullptr);
        if (platform::QuitRequested() || !platform::WindowAlive(dialog)) {
            item = 2;
            break;
        }
        Rect r{};
        GetItemRect(dialog, item, &r);
        switch (item) {
            // Each of these boxes flips one bit of the local flags; `show` then sets the box from
            // that bit.
            case 4: flags ^= 1; break;
            case 6: flags ^= 2; break;
            case 8: flags ^= 4; break;
            case 10: flags ^= 8; break;
            case 14: remote = remote ? 0 : 1; break;
            case 15: {
                std::string typed = platform::GetItemText(dialog, 18);
                // Text that is not accepted is ignored and the host stays as it was.
                if (AcceptRemoteHostText(typed)) host = typed;
                break;
            }
            case 16: {
                const short chosen = PopUpChoice(NumberedItems("Movie", kMaxMovies), static_cast<short>(remotePlayer + 1), &r);
                if (chosen > 0) remotePlayer = static_cast<int16_t>(chosen - 1);
                break;
            }
            case 17: {
                std::vector<std::string> items;
                for (int i = 1; i <= kMaxStages; ++i) items.push_back("Preview window " + std::to_string(i));
                const short chosen = PopUpChoice(items, static_cast<short>(stage + 1), &r);
                if (chosen > 0) stage = static_cast<int16_t>(chosen - 1);
                break;
            }
            default: break;
        }
        show();
    }
    if (item == 1 && platform::WindowAlive(dialog)) {
        // An address typed into the host field and not yet taken with its button is taken by OK.
        const std::string typed = platform::GetItemText(dialog, 18);
        if (AcceptRemoteHostText(typed)) host = typed;
        player->windowFlags = flags;
        player->remote = remote;
        std::snprintf(player->remoteHost, sizeof player->remoteHost, "%s", host.c_str());
        player->remotePlayer = remotePlayer;
        player->stage = stage;
        // Writes a field only when the text starts with a number that fits 16 bits. An empty box
        // or 40000 leaves the player's old value, while "12px" is read as 12.
        auto number = [&](short it, int16_t* out) {
            const std::string t = platform::GetItemText(dialog, it);
            char* end = nullptr;
            const long v = std::strtol(t.c_str(), &end, 10);
            if (end != t.c_str() && v >= -32768 && v <= 32767) *out = static_cast<int16_t>(v);
        };
        number(5, &player->leftOffset);
        number(7, &player->topOffset);
        number(9, &player->width);
        number(11, &player->height);
        // Comes last, because it works from the player and must find the new sizes, offsets, flags
        // and stage already stored.
        SetMoviePositionInWindow(player);
    }
    if (platform::WindowAlive(dialog)) platform::DisposeToolboxWindow(dialog);
    return item == 1 ? 1 : 0;
}

// Closes the panel and returns the shared clip to its defaults, so that one test's clip edits do
// not carry over into the next.
void ResetMoviePanelForTests() {
    WINDOWDEF* wd = MovieWindowDef();
    if (wd->dialog != nullptr && platform::WindowAlive(wd->dialog)) WDDisposeWindow(wd);
    wd->dialog = nullptr;
    gPanelClip = MOVIE_CLIP{};
}

}  // namespace orv
