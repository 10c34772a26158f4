// Timecode editors.
#include "shell/window/TimecodeEditors.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"

namespace orv {

// Edits hours, minutes, seconds and frames, either in a modal dialog with a text field or in
// place, one digit at a time. The modal form reads its text with ParseTypedTimecode and asks again
// until the text is valid or the user cancels. The in-place forms share RunInPlace, which works on
// the time as displayed and calls back into its caller for the arrow keys. Where a caller's frames
// are stored in another unit, they go through FramesLookup for display and are converted back
// afterwards by the functions in the TimecodeEditing table.
int16_t ThirtyFramesPerSecond() { return 30; }
int16_t FourTicksPerFrame() { return 4; }

// The table is built on the first call and the same one is returned from then on, so functions
// filled in by one caller are seen by all.
TimecodeEditingSeam& TimecodeEditing() {
    static TimecodeEditingSeam table;
    return table;
}

// The step of the latest arrow key and its direction (1 up, 0 down), set by NewEditSMPTENumber
// before it changes the time.
SMPTE_FIELDS ATime;
short AddOrSubtract = 1;

namespace {

constexpr short kOK = 1, kCancel = 2, kField = 3;

// The selectable character positions of "%3d:%2d:%2d:%3d" and the cursor's steps between them.
constexpr std::array<short, 8> ValidCharacters = {1, 2, 4, 5, 7, 8, 11, 12};
// Both step tables run parallel to ValidCharacters and are read with the index from IndexOf.
// Position 2 has index 1, so forwards gives 4, past the colon at 3. The ends wrap: 12 goes to 1
// and back.
constexpr std::array<short, 8> StepForwards = {2, 4, 5, 7, 8, 11, 12, 1};
constexpr std::array<short, 8> StepBackwards = {12, 1, 2, 4, 5, 7, 8, 11};
constexpr int kTextLength = 13;

int IndexOf(short position) {
    for (std::size_t i = 0; i < ValidCharacters.size(); ++i)
        if (ValidCharacters[i] == position) return static_cast<int>(i);
    return -1;
}

// The selectable position at or before a character (0 maps to 1).
short SelectableAtOrBefore(int ch) {
    // A click on a colon or on an unselectable column falls back to the digit before it: 3 gives
    // 2, and 9 and 10 both give 8.
    short best = ValidCharacters.front();
    for (short p : ValidCharacters)
        if (p <= ch) best = p;
    return best;
}

// The minimum widths add up to 13 characters, so each selectable position exists in the text.
// Smaller numbers are padded with spaces, which keeps the columns in place.
std::string Format(const SMPTE_FIELDS& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%3d:%2d:%2d:%3d", t.hours, t.mins, t.secs, t.frames);
    return text;
}

// The step of an arrow at a position, as a time.
SMPTE_FIELDS StepAt(short position) {
    SMPTE_FIELDS s;
    switch (position) {
        case 1: s.hours = 10; break;
        case 2: s.hours = 1; break;
        case 4: s.mins = 10; break;
        case 5: s.mins = 1; break;
        case 7: s.secs = 10; break;
        case 8: s.secs = 1; break;
        // Positions 11 and 12 both step by the current frame increment, not by ten and one.
        default: s.frames = TimecodeEditing().GetCurrentFrameIncrement(); break;
    }
    return s;
}

// The tens of minutes and seconds take only 0 to 5, which keeps those fields at 59 or less: a 7 at
// position 4 is refused, at position 5 it is accepted.
bool DigitAccepted(short position, char ch) {
    if (ch < '0' || ch > '9' || IndexOf(position) < 0) return false;
    return (position == 4 || position == 7) ? ch <= '5' : true;
}

// The in-place editor shared by both forms: `shown` is the time as displayed (frames), `step`
// applies an arrow to the caller's copy and answers the new display.
struct InPlace {
    DialogPtr d = nullptr;
    std::string text;
    std::vector<int> bounds;  // left edge of every character and the right end
    Rect field;
    int baseline = 0;
    // 0 means no digit is selected, which works because position 0 is not selectable.
    short selected = 0;

    // Measures growing prefixes instead of adding up single characters, so rounding errors do not
    // build up. Uses the port's current font, so the font must be set first.
    void Measure() {
        platform::Port& p = d->GetPort();
        bounds.assign(1, 0);
        for (std::size_t i = 1; i <= text.size(); ++i)
            bounds.push_back(static_cast<int>(platform::MeasureText(p.TextFamily(), p.TextSize(), p.TextStyle(), text.substr(0, i)) + 0.5));
    }
    // Reads the edge after the position as well. The last one, 12, needs bounds[13], which a text
    // of 13 characters has.
    Rect Cell(short position) const {
        return platform::MakeRect(field.left + 1 + bounds[position], field.top, field.left + 1 + bounds[position + 1], field.bottom);
    }
    void Redraw() {
        platform::Port& p = d->GetPort();
        p.EraseRect(field);
        p.MoveTo(field.left + 1, baseline);
        p.DrawString(text);
        // The whole field is shown reversed. Inverting the selected cell a second time turns it
        // back to normal, which makes it stand out.
        p.InvertRect(field);
        if (selected) p.InvertRect(Cell(selected));
        d->Present();
    }
    void Select(short position) {
        if (position == selected) return;
        platform::Port& p = d->GetPort();
        // Inverting twice restores a cell, so the old one must be inverted before the selection
        // moves; otherwise two digits would look selected.
        if (selected) p.InvertRect(Cell(selected));
        selected = position;
        if (selected) p.InvertRect(Cell(selected));
        d->Present();
    }
    // Answers the first character whose right edge lies beyond the point; a point past the text
    // gives the last character.
    int CharAt(short h) const {
        for (int i = 0; i + 1 < static_cast<int>(bounds.size()); ++i)
            if (h < field.left + 1 + bounds[i + 1]) return i;
        return static_cast<int>(text.size()) - 1;
    }
};

// Runs the in-place editing loop over `shown`; answers 0x600 when a click outside ended it. `arrow`
// is called for up (1) and down (0) at the selected position and answers whether to redraw.
template <typename Arrow>
short RunInPlace(SMPTE_FIELDS* shown, short fontIndex, Rect* rect, Arrow arrow, bool* ran) {
    *ran = false;
    DialogPtr d = LOADDIALOG(kTimecodeDialogID, nullptr, -1);
    if (!d) return 0;
    *ran = true;
    SetDialogEditFonts(4, fontIndex, 0, 0);
    InPlace ed;
    ed.d = d;
    ed.text = Format(*shown);
    Rect area = *rect;
    area.top = static_cast<short>(area.top + 1);
    area.bottom = static_cast<short>(area.bottom - 1);
    SizeDialogItemToRectFromFont(d, kField, &area, 1, ed.text.c_str());
    platform::SetCurrentPort(&d->GetPort());
    SAVED_FONT_STATE saved;
    GetFontD(&saved);
    // The font must be in place before Measure and the line metrics, as both read it from the
    // port.
    SetDFont(fontIndex);
    ed.Measure();
    ed.field = d->LocalBounds();
    short ascent = 0, descent = 0, leading = 0;
    platform::Port& p = d->GetPort();
    platform::FontLineMetrics(p.TextFamily(), p.TextSize(), p.TextStyle(), &ascent, &descent, &leading);
    ed.baseline = ed.field.top + ascent + leading;
    d->Show();
    d->Select();

    short result = 0;
    bool first = true, pending = true, done = false;
    while (!done) {
        if (!platform::WindowAlive(d)) return result;
        if (pending) {
            ed.text = Format(*shown);
            ed.Redraw();
            pending = false;
        }
        platform::TbEvent e;
        // The first pass makes up a mouse press at the pointer, so the press that opened the
        // editor also picks a digit and can be dragged to another.
        if (first) {
            e.what = platform::kEvMouseDown;
            e.where = platform::MouseGlobal();
        } else if (!platform::NextEvent(e, 6)) {
            if (platform::QuitRequested()) break;
            continue;
        }
        const bool wasFirst = first;
        first = false;
        if (e.what == platform::kEvMouseDown) {
            const Point local = d->ToLocal(e.where);
            if (ed.field.Contains(local)) {
                auto follow = [&](Point g) {
                    const Point l = d->ToLocal(g);
                    if (ed.field.Contains(l)) ed.Select(SelectableAtOrBefore(ed.CharAt(l.h)));
                };
                follow(e.where);
                while (platform::MouseButtonIsDown()) {
                    if (!platform::WindowAlive(d)) return result;
                    follow(platform::MouseGlobal());
                }
                // Drops the release that ended the drag, so it does not come up later as an event
                // of its own.
                platform::FlushEvents(1u << platform::kEvMouseUp);
            } else if (!wasFirst) {
                result = 0x600;
                done = true;
            }
            continue;
        }
        // Only keys are left from here on. Enter and Return end the edit with result 0, a click
        // outside with 0x600.
        if (e.what != platform::kEvKeyDown && e.what != platform::kEvAutoKey) continue;
        const char ch = static_cast<char>(e.message & 0xFF);
        const int at = IndexOf(ed.selected);
        switch (ch) {
            case platform::kChEnter:
            case platform::kChReturn: done = true; break;
            case platform::kChLeft:
                if (at >= 0) ed.Select(StepBackwards[at]);
                break;
            case platform::kChRight:
            case ' ':
                if (at >= 0) ed.Select(StepForwards[at]);
                break;
            case platform::kChUp:
            case platform::kChDown:
                // With no digit selected the arrows have nothing to step.
                if (at >= 0 && arrow(ed.selected, ch == platform::kChUp ? 1 : 0)) pending = true;
                break;
            default:
                if (at >= 0 && DigitAccepted(ed.selected, ch)) {
                    // Changes only the text being edited; the caller's time is updated after the
                    // loop.
                    ed.text[ed.selected] = ch;
                    const Rect cell = ed.Cell(ed.selected);
                    // The cell of the selected digit is in normal colours, so the new digit can be
                    // drawn plainly. Moving the selection on then reverses it to match the rest.
                    p.EraseRect(cell);
                    p.MoveTo(cell.left, ed.baseline);
                    p.DrawString(std::string(1, ch));
                    ed.Select(StepForwards[at]);
                }
                break;
        }
    }
    // What the field shows is what the caller gets, however the edit ended.
    SMPTE_FIELDS typed = *shown;
    int h = 0, m = 0, s = 0, f = 0;
    // The %d conversions skip the padding spaces, so "  1: 2: 3:  4" reads as 1, 2, 3, 4. If four
    // numbers are not found, the time from before is kept.
    if (std::sscanf(ed.text.c_str(), "%d:%d:%d:%d", &h, &m, &s, &f) == 4) {
        typed.hours = static_cast<int16_t>(h);
        typed.mins = static_cast<int16_t>(m);
        typed.secs = static_cast<int16_t>(s);
        typed.frames = static_cast<int16_t>(f);
    }
    *shown = typed;
    SetFontD(&saved);
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
    return result;
}

}  // namespace

// Numbers fill the fields from the right: "5:10" is 5 seconds and 10 frames, and an empty text is
// zero. The frames must be below fps, so at 30 the highest is 29. On failure the output is not
// written.
bool ParseTypedTimecode(const char* text, short fps, SMPTE_FIELDS* out) {
    if (!text || !out) return false;
    std::array<long, 4> numbers{};
    int count = 0;
    const char* p = text;
    while (*p && count < 5) {
        while (*p && std::strchr(" :;+-*./\n\r", *p)) ++p;
        if (!*p) break;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (end == p) {
            // Not a number where one should start: the rest of the text is not read.
            break;
        }
        // A number too large for a long rejects the whole text instead of being cut to the limit.
        if (errno == ERANGE) return false;
        // A fifth number is read but not stored, so "1 2 3 4 5" gives 1:2:3:4.
        if (count < 4) numbers[count] = v;
        ++count;
        p = end;
    }
    count = std::min(count, 4);
    long fields[4] = {0, 0, 0, 0};  // hours, minutes, seconds, frames
    // With two numbers the offset is 4 - 2 = 2, so they land in seconds and frames.
    for (int i = 0; i < count; ++i) fields[4 - count + i] = numbers[i];
    if (fields[0] < -126 || fields[0] > 126 || fields[1] < 0 || fields[1] > 59 || fields[2] < 0 || fields[2] > 59 ||
        fields[3] < 0 || fields[3] > fps - 1)
        return false;
    out->hours = static_cast<int16_t>(fields[0]);
    out->mins = static_cast<int16_t>(fields[1]);
    out->secs = static_cast<int16_t>(fields[2]);
    out->frames = static_cast<int16_t>(fields[3]);
    return true;
}

short EditSMPTENumberWithFramesOptions(short mode, SMPTE_FIELDS* time, short fps, Rect* rect) {
    if (!time || !rect) return 0;
    platform::PortSaver keep;
    DialogPtr d = LOADDIALOG(kTimecodeDialogID, nullptr, -1);
    if (!d) return 0;
    char text[64];
    // Mode 1 shows the frames through the lookup, and the caller has to convert the accepted
    // number back, as EditSMPTENumber does. Other modes show and return the frames unchanged.
    if (mode == 1) {
        const int16_t frames = TimecodeEditing().FramesLookup(time->frames);
        std::snprintf(text, sizeof text, "%3d:%2d:%2d:%3d", time->hours, time->mins, time->secs, frames);
    } else {
        std::snprintf(text, sizeof text, "%d:%d:%d:%d", time->hours, time->mins, time->secs, time->frames);
    }
    Rect copy = *rect;
    SizeDialogItemToRectFromFont(d, kField, &copy, 1, text);
    SetDialogEditFonts(4, 46, 0, 0);
    platform::SetItemText(d, kField, text);
    SetDefaultEditText(d, kField);
    d->Show();
    short result = 0;
    for (;;) {
        const short item = RunDialogModal(d, FilterProcWithClickReturnUPP);
        if (!platform::WindowAlive(d)) return 0;
        if (item == kOK) {
            SMPTE_FIELDS typed;
            if (ParseTypedTimecode(platform::GetItemText(d, kField).c_str(), fps, &typed)) {
                *time = typed;
                result = 1;
                break;
            }
            // The text was not accepted: it stays in the field with the caret at its start, and
            // the dialog runs on.
            if (platform::DialogItem* it = d->Item(kField)) it->caret = it->selStart = it->selEnd = 0;
            continue;
        }
        if (item == kCancel) break;
    }
    platform::DisposeToolboxWindow(d);
    return result;
}

short EditSMPTENumber(SMPTE_FIELDS* time, Rect* rect) {
    if (!time) return 0;
    // Converts only after an accepted edit. After a cancel the frames are still in their stored
    // unit, and converting them again would change the time.
    if (EditSMPTENumberWithFramesOptions(1, time, TimecodeEditing().GetCurrentFrames(), rect) == 1)
        time->frames = TimecodeEditing().ConvertFramesForTimeEditing(time->frames);
    return 0;
}

short EditSMPTENumberWithFrames(SMPTE_FIELDS* time, short fps, Rect* rect) {
    return EditSMPTENumberWithFramesOptions(0, time, fps, rect);
}

// Flag 1 makes each arrow step the selected cue starts as well; flag 2 leaves the frames as
// displayed on return. The answer is 4, or 0x604 after a click outside.
short NewEditSMPTENumber(SMPTE_FIELDS* time, short flags, short fontIndex, Rect* rect) {
    if (!time || !rect) return 4;
    KeyChecking(0);
    platform::PortSaver keep;
    TimecodeEditingSeam& tc = TimecodeEditing();
    SMPTE_FIELDS copy = *time;  // ticks
    SMPTE_FIELDS shown = copy;  // frames, as displayed
    shown.frames = tc.FramesLookup(copy.frames);
    auto arrow = [&](short position, short up) {
        ATime = StepAt(position);
        AddOrSubtract = up;
        if (flags & 1) tc.StepSelectedCueStarts(&ATime, up);
        // The step is applied to the stored time and the display is derived from it again, so
        // repeated arrows do not build up rounding from the lookup.
        if (up) tc.AddSmpteTime(&copy, &copy, &ATime);
        else tc.SubtractSmpteTime(&copy, &copy, &ATime);
        shown = copy;
        shown.frames = tc.FramesLookup(copy.frames);
        return true;
    };
    bool ran = false;
    short result = RunInPlace(&shown, fontIndex, rect, arrow, &ran);
    // If the dialog could not be loaded, nothing was edited and the caller's time stays as it was.
    if (ran) {
        copy = shown;
        if (!(flags & 2)) {
            // Works on frames as displayed, so it has to run before they are converted back.
            tc.nAdjustMTC(&copy, tc.GetCurrentFrames(), 0);
            copy.frames = tc.ConvertFramesForTimeEditing(copy.frames);
        }
        *time = copy;
    }
    KeyChecking(1);
    return static_cast<short>(result + 4);
}

// Frames go in and come out as displayed, with no lookup or conversion, and the second argument is
// ignored. The answers are those of NewEditSMPTENumber.
short NewEditSMPTENumber2013(SMPTE_FIELDS* time, short, short fontIndex, Rect* rect) {
    if (!time || !rect) return 4;
    KeyChecking(0);
    platform::PortSaver keep;
    SMPTE_FIELDS shown = *time;
    // The arrows only redraw: the time of this form is not stepped.
    auto arrow = [](short, short) { return true; };
    bool ran = false;
    short result = RunInPlace(&shown, fontIndex, rect, arrow, &ran);
    if (ran) *time = shown;
    KeyChecking(1);
    return static_cast<short>(result + 4);
}

}  // namespace orv
