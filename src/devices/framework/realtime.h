// The real-time tick: a periodic thread that wakes at absolute deadlines 8, 8 and 9 ms apart
// (three ticks every 25 ms). Every tick sends MIDI time code; every third tick runs the play
// bar's 25 ms tick (clock, input to cues, cue lists, note-offs, devices' per-tick work, serial
// polling). The first tick comes 25 ms after the start.
#pragma once

#include <cstdint>

#include "platform/threads/threads.h"

namespace orv {

void InitRealTimeProcess();
void StopRealTimeProcess();
bool IsRealTimeProcessRunning();
// One tick; answers the milliseconds to the next one (8 or 9).
int DoTimerClick();

// The clock the tick sleeps on; the system's monotonic clock unless a test gives its own
// (set it while the tick is stopped). Null restores the system clock.
void SetRealTimeClock(platform::TickClock* clock);

struct REALTIME_COUNTS {
    uint64_t ticks = 0;         // time code sends
    uint64_t playBarTicks = 0;
    uint64_t resyncs = 0;       // the schedule fell far behind (machine suspended) and restarted
};
REALTIME_COUNTS GetRealTimeCounts();
int GetRealTimePhase();
void ResetRealTimeForTests();  // counts and phase back to 0 (tick stopped)

}  // namespace orv
