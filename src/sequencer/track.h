// The cue list (track) record and the sequencer's time helpers.
//
// Every time held by a cue or a track is an ENCODED_SMPTE_FRAME whose `frames` field counts
// ticks of 1/120 s; `hours` is not wrapped (a day-of-week clock runs to 167, a relative list
// holds delays). Every comparison of two such times goes through CompareFrames.
#pragma once

#include <cstdint>

#include "core/lists.h"
#include "devices/framework/cue.h"
#include "devices/framework/timecode.h"

namespace orv {

struct GRID_VIEW;  // the window toolkit's grid pane; the sequencer only keeps the pointer

// TRACK_DEF.Flags
enum : uint16_t {
    kTrackSelected = 0x0001,         // selection mark of the sequence list window
    kTrackRelative = 0x0004,         // cue times are delays after the previous cue
    kTrackRestartRelative = 0x0008,  // restart the relative delay when play resumes
    kTrackStopAtEnd = 0x0010,        // stop when the last cue has fired
    kTrackJumpToPrevious = 0x0020,   // after a time jump, position on the last cue at or before
    kTrackPlayOnLoad = 0x0080,       // start playing once the show has loaded
    kTrackShowTimeline = 0x0100,
    kTrackPassPlayToClock = 0x0200,  // play and stop go on to the list's clock device
    kTrackTimelineScrolls = 0x0400,
};

// PlayingState
enum : int16_t { kTrackStopped = 0, kTrackPlaying = 1, kTrackRecording = 2 };

struct TRACK_DEF {
    uint16_t Flags = 0;
    LINKEDLIST* Cues = nullptr;  // owned: the list's cues
    LISTNODE* NextCue = nullptr;
    LISTNODE* ShownNextCue = nullptr;
    LISTNODE* MarkedCue = nullptr;  // the cue the view last followed; only compared, never read
    ENCODED_SMPTE_FRAME CurrentTime{};
    ENCODED_SMPTE_FRAME PreviousTime{};
    ENCODED_SMPTE_FRAME StartTime{};
    ENCODED_SMPTE_FRAME ShownTime{};
    ENCODED_SMPTE_FRAME baseTime{};  // proposed base of a relative list; not saved
    int16_t ClockSource = 0;
    int16_t ShownClockSource = 0;
    int16_t PlayingState = 0;
    int16_t ShownPlayingState = 0;
    int16_t ShownCueCount = 0;
    int16_t TimelineOption = 0;
    GRID_VIEW* CueView = nullptr;
    char* Number = nullptr;  // owned heap text
    char* Name = nullptr;    // owned heap text
    int16_t Locating = 0;
    int16_t ShownLocating = 0;
    int16_t NextCueShow = 0;
    ENCODED_SMPTE_FRAME TimelineTimes[3]{};
    uint8_t* Envelope = nullptr;  // owned: (EnvelopeCount + 1) two-byte values
    int32_t EnvelopeCount = 0;
};

// Times -------------------------------------------------------------------------------------

// 1 when a is later, -1 when earlier, 0 when equal; field by field as signed 16-bit numbers.
int CompareFrames(const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b);

// CompareFrames of two cues' CueStart: the compare callback of every cue list.
int16_t TimeCompare(const void* a, const void* b);

// Selection-mark tests on a cue (Flags bit 0): 1 set, 2 clear, 3 toggle, 4 test, 5 always 1.
int16_t CueFlagTests(int16_t op, THE_SEQ_CUE* cue, void* unused);

// Ticks of 1/120 s in a time (hours included), and back. Handy for tests and the benchmark.
int64_t TimeToTicks(const ENCODED_SMPTE_FRAME& t);
ENCODED_SMPTE_FRAME TicksToTime(int64_t ticks);

// The cue stored in a node of a cue list, and the list stored in a node of the track list.
inline THE_SEQ_CUE* NodeCue(LISTNODE* node) {
    return node != nullptr ? static_cast<THE_SEQ_CUE*>(node->element()) : nullptr;
}
inline TRACK_DEF* NodeTrack(LISTNODE* node) {
    return node != nullptr ? static_cast<TRACK_DEF*>(node->element()) : nullptr;
}

}  // namespace orv
