// Clocks, absolute-deadline sleeping and scheduling requests for our own threads.
//
// Periodic work (the real-time tick, pacing threads) sleeps to absolute deadlines on the
// monotonic clock so that a late wake-up never shifts the following ones. The clock is an
// object so that tests can drive time by hand and count exactly what ran.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orv::platform {

// Nanoseconds on the monotonic clock (CLOCK_MONOTONIC); never goes backwards.
using MonoNanos = std::int64_t;

constexpr MonoNanos kNanosPerMilli = 1'000'000;
constexpr MonoNanos kNanosPerSecond = 1'000'000'000;

class TickClock {
public:
    virtual ~TickClock() = default;
    virtual MonoNanos Now() = 0;
    // Sleeps until the absolute time `deadline`. Returns true when the deadline was reached,
    // false when Wake() ended the sleep early.
    virtual bool SleepUntil(MonoNanos deadline) = 0;
    // Ends a sleep at once where the clock can (the manual clock); the real clock lets the
    // sleeper run to its deadline, which is at most one period away.
    virtual void Wake() = 0;
    // Makes the clock ready to be slept on again after a Wake().
    virtual void Rearm() {}
};

// The real clock: clock_nanosleep with TIMER_ABSTIME on CLOCK_MONOTONIC.
class MonotonicClock final : public TickClock {
public:
    MonoNanos Now() override;
    bool SleepUntil(MonoNanos deadline) override;
    void Wake() override {}
};

// The process-wide real clock.
TickClock& SystemMonotonicClock();

// A clock that only moves when told to; for tests. One thread sleeps on it at a time.
class ManualClock final : public TickClock {
public:
    explicit ManualClock(MonoNanos start = 0) : now_(start) {}
    MonoNanos Now() override;
    bool SleepUntil(MonoNanos deadline) override;
    void Wake() override;
    // Moves the time on; a sleeper whose deadline has come runs.
    void Advance(MonoNanos by);
    // Waits until a thread sleeps on a deadline that lies after the current time, that is,
    // until the sleeper has done everything that was due. False after `timeout`.
    bool WaitForSleeper(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Clears a Wake() so that the clock can be slept on again.
    void Rearm() override;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    MonoNanos now_;
    MonoNanos sleeperDeadline_ = 0;
    bool sleeping_ = false;
    bool woken_ = false;
};

// Where the layer reports what it refuses (a refused real-time priority). The default writes
// to standard error; the program hands it to its logs at start-up.
using ThreadsReportSink = void (*)(const char* line);
void SetThreadsReportSink(ThreadsReportSink sink);

// A thread of this process as the scheduling requests below name it.
using ThreadHandle = pthread_t;
ThreadHandle CurrentThread();
bool SameThread(ThreadHandle a, ThreadHandle b);
// Names the calling thread (at most 15 characters are kept) for top, debuggers and benchmarks.
void NameCurrentThread(const char* name);

// Asks for first-in-first-out real-time scheduling of `thread` at `priority` (clamped to the
// range the system allows). 0 on success, else the error number; a refusal (no CAP_SYS_NICE,
// no real-time budget) is reported once per process and the thread runs on as it was.
// Real-time scheduling (this and round robin below) is the thread's own: threads it starts
// begin on the normal time-sharing scheduler instead of taking its priority with them.
int RequestFifoPriority(pthread_t thread, int priority);

// Puts `thread` back on the normal time-sharing scheduler. 0 or the error number.
int RequestNormalPriority(pthread_t thread);

// Asks for round-robin real-time scheduling of `thread` at `priority` (clamped to the range
// the system allows). 0 on success, else the error number; the thread is left as it was on a
// refusal, which the caller reports (it usually falls back to a nice level).
int RequestRoundRobinPriority(pthread_t thread, int priority);

// Puts the calling thread on the normal scheduler with the nice level `nice` (-20 strongest,
// 19 weakest; clamped). 0 on success, else the error number (a stronger level than the
// process may take is refused and leaves the level as it was).
int RequestCurrentThreadNice(int nice);

// The calling thread's nice level.
int CurrentThreadNice();

// Says `line` through the report sink once per `key` for the life of the process (a refusal
// that would otherwise repeat on every request). Keys are small integers chosen by callers.
void ReportOnce(int key, const char* line);

// The thread's policy (SCHED_OTHER, SCHED_FIFO, SCHED_RR...) and static priority.
bool GetThreadSchedule(pthread_t thread, int* policy, int* priority);

// The thread's scheduler as a kind: time-sharing (normal, batch, idle), real time first in
// first out, or real time round robin, with its static priority.
enum class ScheduleKind { TimeSharing, RealTime, RoundRobin, Other };
bool GetThreadScheduleKind(pthread_t thread, ScheduleKind* kind, int* priority);

// How many real-time refusals were reported (0 or 1); for tests.
int RealTimeRefusalsReported();

// A recursive mutex whose holder runs at the priority of the strongest thread waiting for it
// (priority inheritance). A lock that a real-time thread shares with time-sharing threads
// needs it: otherwise a holder preempted on a busy machine keeps the real-time thread waiting
// until the scheduler gives the holder a core again. Meets the standard's Lockable
// requirements (std::lock_guard, std::unique_lock). Where the system refuses the protocol it
// is a plain recursive mutex.
class PriorityInheritingRecursiveMutex {
public:
    PriorityInheritingRecursiveMutex();
    ~PriorityInheritingRecursiveMutex();
    PriorityInheritingRecursiveMutex(const PriorityInheritingRecursiveMutex&) = delete;
    PriorityInheritingRecursiveMutex& operator=(const PriorityInheritingRecursiveMutex&) = delete;
    void lock();
    bool try_lock();
    void unlock();
    // True when the priority inheritance protocol is in force.
    bool Inherits() const { return inherits_; }

private:
    pthread_mutex_t mutex_;
    bool inherits_ = false;
};

}  // namespace orv::platform
