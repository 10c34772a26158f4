// The render timers: 146 numbered microsecond stopwatches that the render task, the movie timer,
// the Art-Net paths, the video inputs and the web server start, stop and split around the work
// they want measured. Each keeps its last time, a smoothed average, a ring of the last 100 times
// (peak, mean, deviation), seven split times and a start rate. Stops may also be queued as timed
// events (off by default; nothing reads them back).
//
// Threads: one thread drives each timer in normal use. The last and smoothed times (and the
// render load made of them) are published on each stop and safe to read from any thread; the
// other readings are plain floats that a reader on another thread may see mid-update.
// glPerformance takes one clock reading, never allocates and never blocks.
#pragma once

#include <cstdint>

#include "core/pools.h"

namespace orv {

constexpr int16_t kNumRenderTimers = 146;
constexpr int kRenderTimerHistory = 100;
constexpr int kRenderTimerSplits = 7;
constexpr int32_t kTimedEventCapacity = 3000;

// Timer numbers used by the live inputs (the engine names its own in engine/render.h).
constexpr int16_t kTimerVideoInIdle = 130;
constexpr int16_t kTimerArtnet = 131;
constexpr int16_t kTimerConvert = 132;
constexpr int16_t kTimerArtnetInput = 133;
constexpr int16_t kTimerArtnetOutput = 134;
constexpr int16_t kTimerVideoInTexture = 138;

struct ONE_GL_TIMER {
    uint64_t startStamp = 0, stopStamp = 0, elapsed = 0;  // microseconds
    float lastTime = 0;
    float splitTimes[kRenderTimerSplits] = {};
    float history[kRenderTimerHistory] = {};
    float average = 0;
    int16_t historyIndex = 0;
    int32_t intervalCount = 0;
    uint64_t windowStart = 0;
    float rate = 0;  // starts per second over the last closed window
    uint8_t started = 0;  // started at least once: a stop before any start records nothing
};

#pragma pack(push, 1)
struct ONE_TIMED_EVENT {
    double start;
    double elapsed;
    int16_t kind;
    int16_t timer;
};
#pragma pack(pop)
static_assert(sizeof(ONE_TIMED_EVENT) == 20);

// Mode 0 starts, 1 stops, 2..8 record split slot mode - 2; other modes and timers 146 and above
// (or negative) do nothing.
void glPerformance(int16_t mode, int16_t timer);
float glPerformanceGetTime(int16_t timer);             // smoothed average
float glPerformanceGetTimeNoAverage(int16_t timer);    // last time
float glPerformanceGetPeakTime(int16_t timer);         // largest of the 100 history entries
float glPerformanceGetTimerFPS(int16_t timer);         // starts per second
float glPerformanceGetSubTimeNoAverage(int16_t timer, int16_t slot);
// Share in percent of output 0's frame period taken by timer 0 (type 0), 21 (type 1) or 14
// (type 2); 0 for other types or without a frame period.
float glPerformanceGetOverall(int16_t type, bool averaged);
void CalculateTimerMeanStandardDeviation(int16_t timer, float* mean, float* deviation);
void glPerformanceQueueOnOff(bool on);
bool glPerformanceGetQueueOnOff();
// Makes the event ring (once); null when its memory is not there.
CIRCULAR_QUEUE* InitPerformanceTimers();
CIRCULAR_QUEUE* TimedEventsQueue();
const ONE_GL_TIMER* GetRenderTimer(int16_t timer);

// The microsecond clock the timers read (the monotonic counter unless a test sets its own).
using RenderTimerClock = uint64_t (*)();
void SetRenderTimerClock(RenderTimerClock clock);
// Every timer back to zero, queuing off, the event ring emptied (tests).
void ResetRenderTimers();

}  // namespace orv
