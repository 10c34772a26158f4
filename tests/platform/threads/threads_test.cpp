/*
 * Tests the clocks, the thread priority requests and the priority-inheriting mutex. The manual
 * clock is driven in lock step with a sleeping thread: wait until it sleeps, advance, wait again,
 * then look at the counter. The priority tests accept both outcomes of a real-time request, since
 * the system may refuse it, and check what has to hold in each case.
 */
#include "platform/threads/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace orv::platform;

namespace {

TEST(ThreadsClock, MonotonicSleepReachesItsAbsoluteDeadline) {
    auto& clock = SystemMonotonicClock();
    const MonoNanos start = clock.Now();
    MonoNanos deadline = start;
    for (int i = 0; i < 5; ++i) {
        // Deadlines are counted from start and not from the last wake-up, so lateness in one round
        // does not push back the next.
        deadline += 2 * kNanosPerMilli;
        EXPECT_TRUE(clock.SleepUntil(deadline));
        EXPECT_GE(clock.Now(), deadline);
    }
    // A deadline in the past returns at once rather than sleeping a period.
    EXPECT_TRUE(clock.SleepUntil(start));
}

TEST(ThreadsClock, ManualClockRunsASleeperOnlyWhenItsDeadlineComes) {
    ManualClock clock(100);
    std::atomic<int> wakes{0};
    std::thread sleeper([&] {
        MonoNanos deadline = 100;
        for (int i = 0; i < 3; ++i) {
            deadline += 10;
            if (!clock.SleepUntil(deadline)) return;
            wakes.fetch_add(1);
        }
    });
    ASSERT_TRUE(clock.WaitForSleeper());
    clock.Advance(9);  // 109: not yet
    // After the 9 the sleeper must still be waiting for 110. After the next step, this same wait
    // returns once it has counted its wake and gone to sleep for 120, so the counter can be read
    // without a race.
    ASSERT_TRUE(clock.WaitForSleeper());
    EXPECT_EQ(wakes.load(), 0);
    clock.Advance(1);  // 110
    ASSERT_TRUE(clock.WaitForSleeper());
    EXPECT_EQ(wakes.load(), 1);
    clock.Advance(25);  // 135: both remaining deadlines (120, 130) have passed
    sleeper.join();
    EXPECT_EQ(wakes.load(), 3);
}

TEST(ThreadsClock, WakeEndsASleepEarly) {
    ManualClock clock;
    // -1 stands for not finished, 1 for a deadline reached and 0 for a sleep cut short.
    std::atomic<int> result{-1};
    std::thread sleeper([&] { result = clock.SleepUntil(1'000'000) ? 1 : 0; });
    ASSERT_TRUE(clock.WaitForSleeper());
    clock.Wake();
    sleeper.join();
    EXPECT_EQ(result.load(), 0);
    // Follows Wake so that later sleeps run normally again. The clock is then moved past the
    // deadline first, as nobody would be left to advance it while this thread slept.
    clock.Rearm();
    clock.Advance(2'000'000);
    EXPECT_TRUE(clock.SleepUntil(1'500'000));
}

// Global because the sink is a plain function with nowhere to keep state. The test reads it after
// joining the requesting thread, so it has no lock.
std::vector<std::string> gLines;
void Record(const char* line) { gLines.emplace_back(line); }

TEST(ThreadsPriority, FifoRequestIsGrantedOrItsRefusalReportedOnce) {
    gLines.clear();
    SetThreadsReportSink(&Record);
    int rc1 = -1, rc2 = -1, policy = -1, prio = -1;
    std::thread t([&] {
        rc1 = RequestFifoPriority(pthread_self(), 40);
        rc2 = RequestFifoPriority(pthread_self(), 40);
        GetThreadSchedule(pthread_self(), &policy, &prio);
    });
    t.join();
    SetThreadsReportSink(nullptr);
    EXPECT_EQ(rc1, rc2);
    if (rc1 == 0) {
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(prio, 40);
        EXPECT_TRUE(gLines.empty());
    } else {
        // Refused: the thread runs on at normal priority and the refusal was said once.
        EXPECT_EQ(policy, SCHED_OTHER);
        EXPECT_EQ(RealTimeRefusalsReported(), 1);
        EXPECT_LE(gLines.size(), 1u);  // an earlier test in this process may have said it
    }
}

TEST(ThreadsPriority, NormalPriorityIsAlwaysGranted) {
    int policy = -1;
    std::thread t([&] {
        // The result is ignored on purpose: granted or refused, the thread has to be at normal
        // priority after the next call.
        RequestFifoPriority(pthread_self(), 10);
        EXPECT_EQ(RequestNormalPriority(pthread_self()), 0);
        GetThreadSchedule(pthread_self(), &policy, nullptr);
    });
    t.join();
    EXPECT_EQ(policy, SCHED_OTHER);
}

// The scheduler's priority of a thread of this process as /proc shows it (negative for real time).
int KernelPriority(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses, which may itself contain spaces or
    // parentheses. Searching for the last one and skipping two characters lands on field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    // Counts from 3 to 18, leaving the priority field in field; its body is empty because the
    // extraction is in the condition.
    for (int i = 3; i <= 18 && fields >> field; ++i) {
    }
    return std::stoi(field);
}

// A time-sharing thread holding the lock runs at the real-time priority of the thread waiting
// for it, and drops back once it lets go; the lock is recursive.
TEST(ThreadsPriority, AMutexHolderRunsAtItsRealTimeWaitersPriority) {
    PriorityInheritingRecursiveMutex mutex;
    ASSERT_TRUE(mutex.Inherits());
    std::atomic<pid_t> holder{0};
    std::atomic<bool> release{false};
    std::thread owner([&] {
        std::lock_guard<PriorityInheritingRecursiveMutex> outer(mutex);
        std::lock_guard<PriorityInheritingRecursiveMutex> inner(mutex);
        // Set after both locks are taken, so a nonzero id tells the main thread that the mutex is
        // held.
        holder = gettid();
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (holder.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = KernelPriority(holder);
    std::atomic<int> granted{-1};
    std::atomic<bool> gotIt{false};
    std::thread waiter([&] {
        granted = RequestFifoPriority(pthread_self(), 30);
        std::lock_guard<PriorityInheritingRecursiveMutex> lock(mutex);
        gotIt = true;
    });
    while (granted.load() == -1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int during = before;
    if (granted.load() == 0) {
        // The waiter may not have reached the lock yet, so the priority is polled for up to about
        // 5 s until it turns negative.
        for (int i = 0; i < 5000 && during >= 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            during = KernelPriority(holder);
        }
    }
    EXPECT_FALSE(gotIt.load()) << "the lock is held";
    release = true;
    owner.join();
    waiter.join();
    EXPECT_TRUE(gotIt.load());
    // Succeeds from this thread only if the owner released both of its recursive levels and the
    // waiter its one.
    EXPECT_TRUE(mutex.try_lock()) << "free once both let go";
    mutex.unlock();
    // Skipping waits until both threads are joined, because destroying a joinable std::thread ends
    // the program.
    if (granted.load() != 0)
        GTEST_SKIP() << "real-time priority refused here: nothing to inherit";
    EXPECT_GE(before, 0) << "time-sharing before";
    // The kernel shows a real-time priority p as -1 - p, so 30 reads as -31.
    EXPECT_EQ(during, -31) << "the waiter's real-time priority 30 while it waits";
}

}  // namespace
