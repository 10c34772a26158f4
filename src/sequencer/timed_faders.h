// Timed faders: integer values (a volume, a lamp level) moved to a target over a number of
// steps, for device drivers whose hardware has no fade of its own. A driver owns one set with a
// channel per unit, starts a fade when a cue asks for one and steps the whole set from its
// real-time operation; every change of a channel's value is handed to the set's callback.
//
// Threads: a set is stepped on the real-time tick by its driver; fades start where the driver's
// output operation runs. No allocation after the set is made.
#pragma once

#include <cstdint>
#include <memory>

#include "devices/framework/timecode.h"

namespace orv {

struct TIMEDCHANGES {
    int32_t target = 0;
    int32_t current = 0;      // what the callback reads
    int32_t stepsLeft = 0;
    int32_t accumulator = 0;  // 24.8 fixed point (fixed-step mode)
    uint8_t state = 0;        // bits 0-1: 0 idle, 2 running; bit 2: error-term mode
    int32_t errorTerm = 0;
    int32_t errorIncrement = 0;
    int32_t errorDecrement = 0;
    int32_t step = 0;         // 24.8 per step (fixed-step mode) or +1 / -1 (error-term mode)
    int16_t channel = 0;      // the unit the channel belongs to
};

struct AUTOFADE {
    int16_t count = 0;
    void (*callback)(TIMEDCHANGES*) = nullptr;
    std::unique_ptr<TIMEDCHANGES[]> channels;
};

// A zeroed set of `count` channels numbered 0..count-1 (the first argument is not used);
// null when `count` is not positive or the set cannot be allocated.
std::unique_ptr<AUTOFADE> CreateAUTOFADE(AUTOFADE* unused, void (*callback)(TIMEDCHANGES*), int16_t count);
// Starts a fade from the current value to `target` in `steps` steps; a fade to the current value
// only makes the channel idle, a negative step count starts none.
TIMEDCHANGES* StartGenFader(TIMEDCHANGES* channel, long target, long steps);
// One step of every running channel, in channel order.
void DoActiveGenFaders(AUTOFADE* set);
// Sets the current value of every channel (or of one): no callback, the state is kept.
void PresetGenFaders(AUTOFADE* set, long value);
void PresetOneFader(AUTOFADE* set, int16_t index, long value);

// A cue's fade time as steps of a driver stepping 10 times a second (every fourth play-bar tick)
// or 40 times a second (every tick).
long FadeStepsAt10Hz(const ENCODED_SMPTE_FRAME& time);
long FadeStepsAt40Hz(const ENCODED_SMPTE_FRAME& time);

}  // namespace orv
