#include "platform/threads/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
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
    std::atomic<int> result{-1};
    std::thread sleeper([&] { result = clock.SleepUntil(1'000'000) ? 1 : 0; });
    ASSERT_TRUE(clock.WaitForSleeper());
    clock.Wake();
    sleeper.join();
    EXPECT_EQ(result.load(), 0);
    clock.Rearm();
    clock.Advance(2'000'000);
    EXPECT_TRUE(clock.SleepUntil(1'500'000));
}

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
        RequestFifoPriority(pthread_self(), 10);
        EXPECT_EQ(RequestNormalPriority(pthread_self()), 0);
        GetThreadSchedule(pthread_self(), &policy, nullptr);
    });
    t.join();
    EXPECT_EQ(policy, SCHED_OTHER);
}

}  // namespace
