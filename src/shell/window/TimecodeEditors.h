// Timecode editors: a small dialog in which a time is typed in free form, and an in-place editor
// drawn over the time's own rectangle in which the user picks a digit with the mouse or the
// arrow keys, types over it and steps the field under the cursor up and down. Times are four
// 16-bit fields (hours, minutes, seconds, ticks of 1/120 s or frames). Their arithmetic and the
// display rate belong to the device framework, which fills the table below. Main thread only.
#pragma once

#include <cstdint>

#include "core/seam.h"
#include "shell/window/WindowTypes.h"

namespace orv {

constexpr short kTimecodeDialogID = 275;

// The four fields of a time, laid out as the framework's encoded time.
struct SMPTE_FIELDS {
    int16_t hours = 0;
    int16_t mins = 0;
    int16_t secs = 0;
    int16_t frames = 0;
};

int16_t ThirtyFramesPerSecond();
int16_t FourTicksPerFrame();
struct TimecodeEditingSeam : SeamTable {
    TimecodeEditingSeam() : SeamTable("TimecodeEditing", Subsystem::Shell) {}
    // Frames per second of the display mode, and one of its frames in ticks.
    SeamFn<int16_t()> GetCurrentFrames{this, "GetCurrentFrames", &ThirtyFramesPerSecond};
    SeamFn<int16_t()> GetCurrentFrameIncrement{this, "GetCurrentFrameIncrement", &FourTicksPerFrame};
    // Ticks to frames and frames to ticks at the display rate.
    SeamFn<int16_t(int16_t tick)> FramesLookup{this, "FramesLookup"};
    SeamFn<int16_t(int16_t frame)> ConvertFramesForTimeEditing{this, "ConvertFramesForTimeEditing"};
    // Frames carried into seconds and minutes at fps.
    SeamFn<void(SMPTE_FIELDS* time, int16_t fps, int16_t add)> nAdjustMTC{this, "nAdjustMTC"};
    SeamFn<void(SMPTE_FIELDS* result, const SMPTE_FIELDS* a, const SMPTE_FIELDS* b)> AddSmpteTime{this, "AddSmpteTime"};
    SeamFn<void(SMPTE_FIELDS* result, const SMPTE_FIELDS* a, const SMPTE_FIELDS* b)> SubtractSmpteTime{
        this, "SubtractSmpteTime"};
    // Steps the start time of every selected cue of the current cue list by `step` (add 1 or
    // subtract 0) and redraws those rows.
    SeamFn<void(const SMPTE_FIELDS* step, short add)> StepSelectedCueStarts{this, "StepSelectedCueStarts"};
};
TimecodeEditingSeam& TimecodeEditing();

// The last step of the in-place editor's arrows and its direction (1 add, 0 subtract).
extern SMPTE_FIELDS ATime;
extern short AddOrSubtract;

short EditSMPTENumberWithFramesOptions(short mode, SMPTE_FIELDS* time, short fps, Rect* rect);
short EditSMPTENumber(SMPTE_FIELDS* time, Rect* rect);
short EditSMPTENumberWithFrames(SMPTE_FIELDS* time, short fps, Rect* rect);
// Flags: 1 the arrows also step the selected cues; 2 the last field is stored as typed (frames).
// Answers 4, plus 0x600 when a click outside the field ended the edit.
short NewEditSMPTENumber(SMPTE_FIELDS* time, short flags, short fontIndex, Rect* rect);
short NewEditSMPTENumber2013(SMPTE_FIELDS* time, short ignored, short fontIndex, Rect* rect);

// Splits a typed time at blanks, ":", ";", "+", "-", "*", ".", "/" and line ends into at most
// four numbers filling the fields from the right; answers false when a field is out of range
// (hours -126..126, minutes and seconds 0..59, frames 0..fps-1).
bool ParseTypedTimecode(const char* text, short fps, SMPTE_FIELDS* out);

}  // namespace orv
