// The timeline pane of the cue-list window: the current cue list as a time ruler (with an
// optional sound envelope), a field of cue boxes placed by start time, a time cursor at the
// list's time and a horizontal scroll bar; the mouse (scrubbing, selecting and dragging boxes,
// editing a box's device and command), cue drops at a time, and the four timeline buttons.
// Relative lists have no timeline. Main thread only.
#pragma once

#include <cstdint>

#include "sequencer/track.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

struct TIMELINE_DEF {
    int16_t Flags = 0;            // bit 0: drawn once; "TL/flags"
    int16_t Scale = 2;            // ticks per pixel; "TL/timescale"
    int16_t Snap = 0;             // 0 none, 1 tenths, 2 halves, 3 seconds; "TL/snap"
    int16_t DisplayOptions = 44;  // "TL/displayOptions"
    int32_t Length = 0;           // pixels from the start to the list's timeline end
    int32_t Scroll = 0;           // pixel shown at the cue area's left edge
    int32_t Cursor = 0;           // pixel of the list's current time
    ENCODED_SMPTE_FRAME Start{};  // the time at pixel 0
    ENCODED_SMPTE_FRAME MouseTime{};
    TRACK_DEF* ShownTrack = nullptr;
    Rect PaneRect, CueRect, RulerRect, ScrollRect, GrowRect, EnvelopeRect;
    ControlHandle ScrollBar = nullptr;
    int16_t ClickZone = 0;  // 0 the icon part of the last box clicked, 1 its text part
    DialogPtr Window = nullptr;
};
extern TIMELINE_DEF TheTimeline;

// The scale table of the scale menu.
constexpr int16_t kTimelineScales[] = {1, 2, 5, 10, 60, 120, 300};

// Pane methods of pane type 14.
short UTLInitMethods(MPANE_METHODS* m);
void SetUpUTLScrollUPP();
// The scroll bar's action (units of 120 pixels).
void UTLUCDefaultHorizScrollGlue(ControlHandle control, short part);

// Time and pixels (at TheTimeline's Scale and Start).
int32_t CueTimeToFrameCount(const ENCODED_SMPTE_FRAME* from, const ENCODED_SMPTE_FRAME* to);
int32_t CueTimeToPixels(const ENCODED_SMPTE_FRAME* from, const ENCODED_SMPTE_FRAME* to);
void RelPixelsToCueTime(long pixels, ENCODED_SMPTE_FRAME* out);
void PixelsToCueTime(long pixels, ENCODED_SMPTE_FRAME* out);
void UTLQuantiseTime(ENCODED_SMPTE_FRAME* time);

// Sets a list's timeline start and end from its cues when both are zero; 1 when it did.
short UpdateTimelineTimes(TRACK_DEF* list, short redraw);
// 3 saves, 5 loads the four "TL/" keys.
void TimelineOptions(short message);
void TimelineNullProcess();
void RedrawTimeline(short how);
// Timeline redraws asked for since the program started (whether or not the pane was up).
uint32_t TimelineRedrawsAskedFor();
void UTLRedrawCues(short mode);
void UTLXDraw(TIMELINE_DEF* tl);
void UpdateTimeLine(short mode, short delta);
void DrawCurrentTimeCursor(short mode, long pixel);
void UTLShowCurrentMouseTimePosition(TIMELINE_DEF* tl, short x);
// The scroll after a scale change, so that the time at the left edge stays.
int32_t ScrollForScale(int32_t scroll, int16_t oldScale, int16_t newScale);
// Lays the boxes out (positions and rows) as a draw would, without drawing (the window may be
// hidden): tests and hit tests before the first draw.
void UTLLayoutCues();

// Buttons of the cue-list window that belong to the timeline.
short ScaleButtonMessages(short message, short code, const UBMessage& m);
short LoadSoundButtonMessages(short message, short code, const UBMessage& m);
short StartTimeButtonMessages(short message, short code, const UBMessage& m);
short TimeTextAutoScrollMessages(short message, short code, const UBMessage& m);
// Applies a choice of the scale menu (item from 1); false outside the table.
bool ChooseTimelineScale(short item);

// Tests: the pane's state back to its start.
void ResetTimelineForTests();

}  // namespace orv
