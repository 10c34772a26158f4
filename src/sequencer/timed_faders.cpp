/*
 * Moves a set of integer channels towards their targets over a number of calls. StartGenFader sets
 * up one channel and picks one of two stepping methods by comparing the change with the step
 * count. Each DoActiveGenFaders call then advances the running channels by one step and reports
 * new values through the set's callback, so the caller's call rate sets the speed.
 */
#include "sequencer/timed_faders.h"

#include <cstdlib>
#include <new>

namespace orv {
namespace {

constexpr uint8_t kStateMask = 3;
constexpr uint8_t kRunning = 2;
constexpr uint8_t kErrorTermMode = 4;

void Report(AUTOFADE* set, TIMEDCHANGES* c) {
    if (set->callback != nullptr)
        set->callback(c);
}

}  // namespace

std::unique_ptr<AUTOFADE> CreateAUTOFADE(AUTOFADE*, void (*callback)(TIMEDCHANGES*), int16_t count) {
    // A count of zero or less, or a failed allocation, gives null instead of an exception.
    if (count <= 0)
        return nullptr;
    std::unique_ptr<AUTOFADE> set(new (std::nothrow) AUTOFADE);
    if (!set)
        return nullptr;
    set->channels.reset(new (std::nothrow) TIMEDCHANGES[static_cast<std::size_t>(count)]);
    if (!set->channels)
        return nullptr;
    set->count = count;
    set->callback = callback;
    // Each channel carries its own index, since the callback receives only the channel.
    for (int16_t i = 0; i < count; ++i)
        set->channels[i].channel = i;
    return set;
}

TIMEDCHANGES* StartGenFader(TIMEDCHANGES* c, long target, long steps) {
    if (c == nullptr || steps < 0)
        return c;
    const long d = target - c->current;
    const long m = std::labs(d);
    // Already at the target: a running fade is stopped and nothing is reported.
    if (m == 0) {
        c->state &= static_cast<uint8_t>(~kStateMask);
        return c;
    }
    c->target = static_cast<int32_t>(target);
    c->stepsLeft = static_cast<int32_t>(steps);
    if (m > steps) {
        // Fixed-step mode: more change than steps, a 24.8 step added each time.
        c->state &= static_cast<uint8_t>(~kErrorTermMode);
        // From 0 to 100 in 40 steps gives 25600 / 40 = 640, or 2.5 per step. Zero steps leave the
        // step at 0, and the next call jumps to the target.
        c->step = steps == 0 ? 0 : static_cast<int32_t>((m * 256) / steps);
        if (d < 0)
            c->step = -c->step;
        c->accumulator = c->current * 256;
    } else {
        // Error-term mode: at most one unit of change per step, spread evenly.
        c->state |= kErrorTermMode;
        c->errorIncrement = static_cast<int32_t>(2 * m);
        // A change of 2 in 4 steps starts at -4, adds 4 per call and takes off 8 after each move,
        // so the value moves on calls 2 and 4.
        c->errorTerm = static_cast<int32_t>(-steps);
        c->errorDecrement = static_cast<int32_t>(-2 * steps);
        c->step = d >= 0 ? 1 : -1;
    }
    c->state = static_cast<uint8_t>((c->state & ~kStateMask) | kRunning);
    return c;
}

void DoActiveGenFaders(AUTOFADE* set) {
    if (set == nullptr || !set->channels)
        return;
    for (int16_t i = 0; i < set->count; ++i) {
        TIMEDCHANGES* c = &set->channels[i];
        if ((c->state & kStateMask) != kRunning)
            continue;
        // One call after the last step lands exactly on the target, making up for what the
        // fixed-step division dropped. It reports even if the value is unchanged, and the running
        // state is cleared only after the callback returns.
        if (c->stepsLeft == 0) {
            c->current = c->target;
            Report(set, c);
            c->state &= static_cast<uint8_t>(~kStateMask);
            continue;
        }
        --c->stepsLeft;
        if (c->state & kErrorTermMode) {
            c->errorTerm += c->errorIncrement;
            if (c->errorTerm > 0) {
                c->current += c->step;
                Report(set, c);
                c->errorTerm += c->errorDecrement;
            }
        } else {
            // The value applied is the one reached before this step's addition.
            const int32_t v = c->accumulator >> 8;
            c->accumulator += c->step;
            // Steps that leave the whole-number value unchanged are not reported.
            if (v != c->current) {
                c->current = v;
                Report(set, c);
            }
        }
    }
}

// Sets the values without a callback and without stopping running fades. A later StartGenFader
// measures its change from here.
void PresetGenFaders(AUTOFADE* set, long value) {
    if (set == nullptr || !set->channels)
        return;
    for (int16_t i = 0; i < set->count; ++i)
        set->channels[i].current = static_cast<int32_t>(value);
}

void PresetOneFader(AUTOFADE* set, int16_t index, long value) {
    if (set == nullptr || !set->channels || index < 0 || index >= set->count)
        return;
    set->channels[index].current = static_cast<int32_t>(value);
}

long FadeStepsAt10Hz(const ENCODED_SMPTE_FRAME& t) {
    // Twelve frames make one step and the remainder is dropped: 1 min 2 s 30 frames gives 600 + 20
    // + 2 = 622.
    return t.secs * 10L + t.mins * 600L + t.hours * 36000L + t.frames / 12;
}

long FadeStepsAt40Hz(const ENCODED_SMPTE_FRAME& t) {
    // Here three frames make one step, so the same time gives 2400 + 80 + 10 = 2490.
    return t.secs * 40L + t.mins * 2400L + t.hours * 144000L + t.frames / 3;
}

}  // namespace orv
