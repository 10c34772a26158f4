/*
 * Measures work in microseconds with a table of stopwatches driven through glPerformance. A start
 * stamps the timer, splits and stops measure from that stamp, and a stop also feeds the history
 * ring, the running average and, if queuing is on and its buffer exists, the event queue. Last and
 * average times are copied to atomics, which the matching getters and the load percentage read;
 * the other readings come straight from the timer records.
 */
#include "liveinput/render_timers.h"

#include <atomic>
#include <cmath>

#include "core/util.h"
#include "engine/render.h"

namespace orv {

namespace {

ONE_GL_TIMER theGLTimers[kNumRenderTimers];
CIRCULAR_QUEUE timedEventsBuffer{kTimedEventCapacity, static_cast<int32_t>(sizeof(ONE_TIMED_EVENT))};
std::atomic<bool> saveInQueue{false};
std::atomic<bool> queueReady{false};
std::atomic<RenderTimerClock> gClock{&MicrosecondCounterNow};

// The last and smoothed times as readers on other threads see them: the thread that stops a timer
// publishes them whole once the stop is done, so a reader never sees half an update.
struct PUBLISHED_TIMES {
    std::atomic<float> last{0}, average{0};
};
PUBLISHED_TIMES published[kNumRenderTimers];

bool ValidTimer(int16_t timer) { return timer >= 0 && timer < kNumRenderTimers; }

// Counts starts until at least half a second has passed, then turns the count into a rate. With a
// start every 20 ms, the 25th start after the window opened closes it at 0.5 s, giving 25 / 0.5 =
// 50 per second.
void IntervalCount(ONE_GL_TIMER& t) {
    ++t.intervalCount;
    const double seconds = static_cast<double>(t.startStamp - t.windowStart) * 0.000001;
    if (seconds >= 0.5) {
        t.rate = static_cast<float>(t.intervalCount / seconds);
        t.windowStart = t.startStamp;
        t.intervalCount = 0;
    }
}

}  // namespace

void glPerformance(int16_t mode, int16_t timer) {
    if (!ValidTimer(timer) || mode < 0 || mode > 8) return;
    ONE_GL_TIMER& t = theGLTimers[timer];
    const uint64_t now = gClock.load(std::memory_order_relaxed)();
    if (mode == 0) {
        t.startStamp = now;
        t.started = 1;
        IntervalCount(t);
        return;
    }
    if (mode == 1) {
        // A stop does not clear this flag, so a second stop measures again from the same start.
        if (!t.started) return;  // nothing to measure from
        t.stopStamp = now;
        t.elapsed = now - t.startStamp;
        t.lastTime = static_cast<float>(t.elapsed);
        // The acquire pairs with the release in InitPerformanceTimers, so the queue is seen fully
        // made before anything is put in it.
        if (saveInQueue.load(std::memory_order_relaxed) && queueReady.load(std::memory_order_acquire)) {
            const ONE_TIMED_EVENT e{static_cast<double>(t.startStamp), static_cast<double>(t.lastTime), 0, timer};
            Queue(&timedEventsBuffer, &e);
        }
        int16_t i = t.historyIndex;
        if (i < 0 || i >= kRenderTimerHistory) i = 0;
        t.history[i] = t.lastTime;
        ++i;
        if (i >= kRenderTimerHistory) i = 0;
        t.historyIndex = i;
        // Moves a tenth of the way to the new time: from 0, steady times of 1000 give 100, 190,
        // then 271.
        t.average += (t.lastTime - t.average) * 0.1f;
        published[timer].last.store(t.lastTime, std::memory_order_relaxed);
        published[timer].average.store(t.average, std::memory_order_relaxed);
        return;
    }
    // Modes 2 to 8 fill slots 0 to 6. The time runs from the start, not from the previous split,
    // and the timer keeps running.
    t.splitTimes[mode - 2] = static_cast<float>(now - t.startStamp);
}

float glPerformanceGetTime(int16_t timer) {
    return ValidTimer(timer) ? published[timer].average.load(std::memory_order_relaxed) : 0.0f;
}
float glPerformanceGetTimeNoAverage(int16_t timer) {
    return ValidTimer(timer) ? published[timer].last.load(std::memory_order_relaxed) : 0.0f;
}
float glPerformanceGetTimerFPS(int16_t timer) { return ValidTimer(timer) ? theGLTimers[timer].rate : 0.0f; }

float glPerformanceGetPeakTime(int16_t timer) {
    if (!ValidTimer(timer)) return 0.0f;
    float peak = 0.0f;
    for (float v : theGLTimers[timer].history)
        if (v > peak) peak = v;
    return peak;
}

float glPerformanceGetSubTimeNoAverage(int16_t timer, int16_t slot) {
    if (!ValidTimer(timer) || slot < 0 || slot >= kRenderTimerSplits) return 0.0f;
    return theGLTimers[timer].splitTimes[slot];
}

float glPerformanceGetOverall(int16_t type, bool averaged) {
    static constexpr int16_t kTimers[] = {0, 21, 14};
    if (type < 0 || type > 2) return 0.0f;
    const ONEGLOUTPUT* o0 = GetGLOutput(0);
    const float period = o0 ? o0->framePeriod : 0.0f;
    // Written as a negation so that a NaN period is refused along with zero and negative ones. A
    // time of 4000 in a period of 16000 gives 25 percent.
    if (!(period > 0.0f)) return 0.0f;
    const int16_t timer = kTimers[type];
    const float time = averaged ? glPerformanceGetTime(timer) : glPerformanceGetTimeNoAverage(timer);
    return 100.0f * time / period;
}

void CalculateTimerMeanStandardDeviation(int16_t timer, float* mean, float* deviation) {
    float m = 0.0f, d = 0.0f;
    if (ValidTimer(timer)) {
        const ONE_GL_TIMER& t = theGLTimers[timer];
        double sum = 0.0;
        for (float v : t.history) sum += v;
        // Divides by the whole ring, so entries not yet filled count as zeros: after 50 stops of
        // 200, mean and deviation are both 100.
        const double mu = sum / kRenderTimerHistory;
        double var = 0.0;
        for (float v : t.history) var += (v - mu) * (v - mu);
        m = static_cast<float>(mu);
        d = static_cast<float>(std::sqrt(var / kRenderTimerHistory));
    }
    if (mean) *mean = m;
    if (deviation) *deviation = d;
}

void glPerformanceQueueOnOff(bool on) { saveInQueue.store(on); }
bool glPerformanceGetQueueOnOff() { return saveInQueue.load(); }

CIRCULAR_QUEUE* InitPerformanceTimers() {
    CIRCULAR_QUEUE* q = InitQueue(&timedEventsBuffer);
    queueReady.store(q != nullptr, std::memory_order_release);
    return q;
}

CIRCULAR_QUEUE* TimedEventsQueue() { return &timedEventsBuffer; }

const ONE_GL_TIMER* GetRenderTimer(int16_t timer) { return ValidTimer(timer) ? &theGLTimers[timer] : nullptr; }

void SetRenderTimerClock(RenderTimerClock clock) { gClock.store(clock ? clock : &MicrosecondCounterNow); }

void ResetRenderTimers() {
    // The clock set by SetRenderTimerClock and the queue's memory are kept.
    for (auto& t : theGLTimers) t = ONE_GL_TIMER{};
    for (auto& p : published) p.last.store(0), p.average.store(0);
    saveInQueue.store(false);
    if (queueReady.load()) ClearQueue(&timedEventsBuffer);
}

}  // namespace orv
