#include "platform/threads/threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orv::platform {

namespace {

void DefaultSink(const char* line) { std::fprintf(stderr, "%s\n", line); }

std::atomic<ThreadsReportSink> gSink{&DefaultSink};
std::atomic<int> gRefusals{0};
std::atomic<uint32_t> gReportedKeys{0};

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

}  // namespace

MonoNanos MonotonicClock::Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<MonoNanos>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

bool MonotonicClock::SleepUntil(MonoNanos deadline) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / kNanosPerSecond);
    ts.tv_nsec = static_cast<long>(deadline % kNanosPerSecond);
    // A signal may interrupt the sleep; the deadline is absolute, so simply sleep again.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
    return true;
}

TickClock& SystemMonotonicClock() {
    // Never destroyed: tasks and exit hooks that still run while the statics go keep using it.
    static MonotonicClock* const clock = new MonotonicClock();
    return *clock;
}

MonoNanos ManualClock::Now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

bool ManualClock::SleepUntil(MonoNanos deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    sleeping_ = true;
    sleeperDeadline_ = deadline;
    cv_.notify_all();
    cv_.wait(lock, [&] { return now_ >= deadline || woken_; });
    sleeping_ = false;
    cv_.notify_all();
    return now_ >= deadline && !woken_;
}

void ManualClock::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    cv_.notify_all();
}

void ManualClock::Rearm() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = false;
}

void ManualClock::Advance(MonoNanos by) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += by;
    cv_.notify_all();
}

bool ManualClock::WaitForSleeper(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return sleeping_ && sleeperDeadline_ > now_; });
}

void SetThreadsReportSink(ThreadsReportSink sink) { gSink.store(sink ? sink : &DefaultSink); }

// A new thread takes its creator's scheduling: a real-time thread that starts one (the render
// task opening a network input, the movie thread a movie's decoders and through them the
// decoder library's workers) would hand it its real-time priority, and a dozen busy real-time
// threads leave the program's other threads almost no processor. With this flag the kernel starts
// every thread a real-time thread creates on the normal scheduler.
constexpr int kOwnThreadOnly = SCHED_RESET_ON_FORK;

int RequestFifoPriority(pthread_t thread, int priority) {
    const int lo = sched_get_priority_min(SCHED_FIFO);
    const int hi = sched_get_priority_max(SCHED_FIFO);
    sched_param param{};
    param.sched_priority = priority < lo ? lo : (priority > hi ? hi : priority);
    const int rc = pthread_setschedparam(thread, SCHED_FIFO | kOwnThreadOnly, &param);
    if (rc != 0) {
        int expected = 0;
        if (gRefusals.compare_exchange_strong(expected, 1)) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "Real-time thread priority refused (%s); running at normal priority",
                          std::strerror(rc));
            gSink.load()(line);
        }
    }
    return rc;
}

int RequestNormalPriority(pthread_t thread) {
    sched_param param{};
    param.sched_priority = 0;
    return pthread_setschedparam(thread, SCHED_OTHER, &param);
}

int RequestRoundRobinPriority(pthread_t thread, int priority) {
    const int lo = sched_get_priority_min(SCHED_RR);
    const int hi = sched_get_priority_max(SCHED_RR);
    sched_param param{};
    param.sched_priority = priority < lo ? lo : (priority > hi ? hi : priority);
    return pthread_setschedparam(thread, SCHED_RR | kOwnThreadOnly, &param);
}

int RequestCurrentThreadNice(int nice) {
    if (nice < -20) nice = -20;
    if (nice > 19) nice = 19;
    sched_param param{};
    param.sched_priority = 0;
    const int rc = pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    if (rc != 0) return rc;
    // On Linux the nice level belongs to the thread (its kernel task id), not to the process.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), nice) != 0) return errno;
    return 0;
}

int CurrentThreadNice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
}

void ReportOnce(int key, const char* line) {
    const uint32_t bit = 1u << (static_cast<unsigned>(key) & 31u);
    if ((gReportedKeys.fetch_or(bit) & bit) == 0) gSink.load()(line);
}

bool GetThreadSchedule(pthread_t thread, int* policy, int* priority) {
    sched_param param{};
    int pol = 0;
    if (pthread_getschedparam(thread, &pol, &param) != 0) return false;
    pol &= ~kOwnThreadOnly;  // how the thread's own threads start is not its policy
    if (policy) *policy = pol;
    if (priority) *priority = param.sched_priority;
    return true;
}

bool GetThreadScheduleKind(pthread_t thread, ScheduleKind* kind, int* priority) {
    int policy = 0, prio = 0;
    if (!GetThreadSchedule(thread, &policy, &prio)) return false;
    switch (policy) {
    case SCHED_OTHER:
    case SCHED_BATCH:
    case SCHED_IDLE:
        *kind = ScheduleKind::TimeSharing;
        break;
    case SCHED_FIFO:
        *kind = ScheduleKind::RealTime;
        break;
    case SCHED_RR:
        *kind = ScheduleKind::RoundRobin;
        break;
    default:
        *kind = ScheduleKind::Other;
    }
    if (priority) *priority = prio;
    return true;
}

ThreadHandle CurrentThread() { return pthread_self(); }

bool SameThread(ThreadHandle a, ThreadHandle b) { return pthread_equal(a, b) != 0; }

void NameCurrentThread(const char* name) {
    char shortName[16] = {};
    std::snprintf(shortName, sizeof shortName, "%s", name ? name : "");
    pthread_setname_np(pthread_self(), shortName);
}

int RealTimeRefusalsReported() { return gRefusals.load(); }

PriorityInheritingRecursiveMutex::PriorityInheritingRecursiveMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    inherits_ = pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT) == 0 &&
                pthread_mutex_init(&mutex_, &attributes) == 0;
    if (!inherits_) {
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&mutex_, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

PriorityInheritingRecursiveMutex::~PriorityInheritingRecursiveMutex() { pthread_mutex_destroy(&mutex_); }

void PriorityInheritingRecursiveMutex::lock() {
    const int rc = pthread_mutex_lock(&mutex_);
    if (rc != 0) {
        // Only a fault of the program gets here (a lock cycle the kernel found, a count
        // overflow): going on without the lock would corrupt what it guards.
        char line[120];
        std::snprintf(line, sizeof line, "Lock failed (%s): stopping", std::strerror(rc));
        gSink.load()(line);
        std::abort();
    }
}

bool PriorityInheritingRecursiveMutex::try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }

void PriorityInheritingRecursiveMutex::unlock() { pthread_mutex_unlock(&mutex_); }

}  // namespace orv::platform
