/*
 * Runs a thread that sleeps to absolute deadlines and calls DoTimerClick, whose answer sets the
 * distance to the next deadline. Starting, stopping and changing the clock are serialised by one
 * mutex, while the phase and the counters are atomics that other threads can read during a run.
 */
#include "devices/framework/realtime.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "core/threads.h"
#include "devices/framework/services.h"

namespace orv {

namespace {

using platform::kNanosPerMilli;
using platform::MonoNanos;

// A schedule this far behind is restarted from now instead of catching up tick by tick.
constexpr MonoNanos kResyncAfter = 250 * kNanosPerMilli;

std::mutex gControl;  // start and stop (main thread)
std::thread gThread;
std::atomic<bool> TimerIsRunning{false};
std::atomic<bool> gStop{false};
std::atomic<platform::TickClock*> gClock{nullptr};
std::atomic<int> currentState{0};  // phase 0, 1 or 2; kept across starts
std::atomic<uint64_t> gTicks{0};
std::atomic<uint64_t> gPlayBarTicks{0};
std::atomic<uint64_t> gResyncs{0};

platform::TickClock& Clock() {
    platform::TickClock* c = gClock.load();
    return c ? *c : platform::SystemMonotonicClock();
}

void TickThread(platform::TickClock* clock) {
    setThreadToPriority(platform::CurrentThread(), kTimeConstraintPriority, 1, 8 * kNanosPerMilli);
    MonoNanos deadline = clock->Now() + 25 * kNanosPerMilli;
    while (!gStop.load(std::memory_order_acquire)) {
        if (!clock->SleepUntil(deadline)) break;
        // A stop can arrive during the sleep; this second test keeps one more tick from running
        // after the wake-up.
        if (gStop.load(std::memory_order_acquire)) break;
        const int next = DoTimerClick();
        // Added to the deadline and not to the present time, so a late wake does not shift later
        // ticks: one due at 33 ms but run at 36 still puts the next at 41.
        deadline += next * kNanosPerMilli;
        const MonoNanos now = clock->Now();
        if (now - deadline > kResyncAfter) {
            deadline = now + next * kNanosPerMilli;
            gResyncs.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

}  // namespace

int DoTimerClick() {
    MidiDeviceServices().MTCOutputRealTime();
    gTicks.fetch_add(1, std::memory_order_relaxed);
    const int p = currentState.load(std::memory_order_relaxed);
    currentState.store(p + 1, std::memory_order_relaxed);
    if (p == 0) {
        gPlayBarTicks.fetch_add(1, std::memory_order_relaxed);
        SequencerServices().PlayBarTick();
    } else if (p == 2) {
        currentState.store(0, std::memory_order_relaxed);
    }
    // Phases 0, 1 and 2 answer 8, 8 and 9, which add up to exactly 25 ms.
    return p == 2 ? 9 : 8;
}

void InitRealTimeProcess() {
    std::lock_guard<std::mutex> lock(gControl);
    if (TimerIsRunning.load()) return;
    platform::TickClock* clock = &Clock();
    // A stop ends with Wake, so the clock is rearmed before the new thread sleeps on it.
    clock->Rearm();
    gStop.store(false);
    gThread = std::thread(&TickThread, clock);
    TimerIsRunning.store(true);
}

void StopRealTimeProcess() {
    std::lock_guard<std::mutex> lock(gControl);
    if (!TimerIsRunning.load()) return;
    // The flag is set before Wake so that the woken thread finds it. Never call this from the tick
    // thread, which would then join itself.
    gStop.store(true, std::memory_order_release);
    Clock().Wake();
    if (gThread.joinable()) gThread.join();
    TimerIsRunning.store(false);
}

bool IsRealTimeProcessRunning() { return TimerIsRunning.load(); }

void SetRealTimeClock(platform::TickClock* clock) {
    std::lock_guard<std::mutex> lock(gControl);
    // Ignored during a run: the thread holds its own clock pointer, and the Wake of a stop must
    // reach that same clock.
    if (!TimerIsRunning.load()) gClock.store(clock);
}

REALTIME_COUNTS GetRealTimeCounts() {
    REALTIME_COUNTS c;
    c.ticks = gTicks.load();
    c.playBarTicks = gPlayBarTicks.load();
    c.resyncs = gResyncs.load();
    return c;
}

int GetRealTimePhase() { return currentState.load(); }

void ResetRealTimeForTests() {
    StopRealTimeProcess();
    currentState = 0;
    gTicks = 0;
    gPlayBarTicks = 0;
    gResyncs = 0;
}

}  // namespace orv
