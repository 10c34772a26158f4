// The machine's wall clock and the system tick counter (1/60 s) as the play bar reads them.
// They are the machine's own clocks; a test gives its own through SetSequencerClockForTests.
#pragma once

#include <cstdint>

namespace orv {

struct SequencerSystemClock {
    // Local time of day and the day of week (1 Sunday .. 7 Saturday).
    void (*GetTime)(int16_t* hours, int16_t* mins, int16_t* secs, int16_t* dayOfWeek);
    // System ticks of 1/60 s since an arbitrary start.
    uint32_t (*TickCount)();
};

// The clock in use: the machine's, or the one a test gave.
SequencerSystemClock SystemClock();
// A test's clock; null entries (or {}) put the machine's own back.
void SetSequencerClockForTests(const SequencerSystemClock& clock);

}  // namespace orv
