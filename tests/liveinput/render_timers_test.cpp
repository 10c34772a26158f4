// The render timers: start, stop, split, history ring, average, rate, overall share, event ring,
// and the program's wiring of the engine's and the control inputs' timer seams to them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "control/control_seams.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "layers/geometry_fx.h"
#include "liveinput/register.h"
#include "shell/startup.h"
#include "liveinput/render_timers.h"

namespace orv {
namespace {

// The time in microseconds that the timers see; it moves only when a test adds to it, so durations
// come out exact.
uint64_t gNow = 0;
uint64_t ManualClock() { return gNow; }

class RenderTimers : public ::testing::Test {
protected:
    // The clock starts well above zero, so a start stamp taken from it cannot be mistaken for a
    // cleared one.
    void SetUp() override {
        ResetRenderTimers();
        gNow = 1'000'000;
        SetRenderTimerClock(&ManualClock);
    }
    // The timers, the clock and the seams are global. The tables and seams are emptied too,
    // because one test calls RegisterLiveInput and its wiring must not reach the next.
    void TearDown() override {
        SetRenderTimerClock(nullptr);
        ResetRenderTimers();
        PanelKinds().Clear();
        GeometryDrawRows().Clear();
        ResetAllSeams();
    }
    // One whole measurement: mode 0 stamps the start and mode 1 records the time since.
    static void Run(int16_t timer, uint64_t micros) {
        glPerformance(0, timer);
        gNow += micros;
        glPerformance(1, timer);
    }
};

TEST_F(RenderTimers, OutOfRangeTimersAndModesChangeNothing) {
    Run(5, 100);
    // A copy, not a reference, since the calls below would otherwise change both sides of the
    // comparison. Modes end at 8 and 146 is the first timer index refused, so the values tried sit
    // on and beyond both limits, negative ones included.
    const ONE_GL_TIMER before = *GetRenderTimer(5);
    for (int16_t mode : {9, 10, 100, -1}) glPerformance(mode, 5);
    glPerformance(0, 146);
    glPerformance(1, 9999);
    glPerformance(0, -3);
    const ONE_GL_TIMER& after = *GetRenderTimer(5);
    EXPECT_EQ(after.startStamp, before.startStamp);
    EXPECT_EQ(after.lastTime, before.lastTime);
    EXPECT_EQ(after.historyIndex, before.historyIndex);
    EXPECT_EQ(GetRenderTimer(146), nullptr);
}

TEST_F(RenderTimers, StopMeasuresFromLastStartAndStopBeforeAnyStartRecordsNothing) {
    gNow = 5'000'000;
    glPerformance(1, 7);  // never started: the boot-time stamp would give seconds of nonsense
    EXPECT_EQ(glPerformanceGetTimeNoAverage(7), 0.0f);
    EXPECT_EQ(GetRenderTimer(7)->historyIndex, 0);

    Run(7, 300);
    // The start stamp survives a stop, so the second stop gives 300 + 200 = 500.
    gNow += 200;
    glPerformance(1, 7);  // a second stop measures from the same start
    EXPECT_EQ(glPerformanceGetTimeNoAverage(7), 500.0f);
}

TEST_F(RenderTimers, AverageHistoryWrapAndPeak) {
    Run(3, 1000);
    // Each stop moves the average a tenth of the way to the new time: from 0, one run of 1000
    // gives 100. After 201 runs the remaining gap is far below the tolerance.
    EXPECT_FLOAT_EQ(glPerformanceGetTime(3), 100.0f);
    for (int i = 0; i < 200; ++i) Run(3, 1000);
    EXPECT_NEAR(glPerformanceGetTime(3), 1000.0f, 1.0f);

    ResetRenderTimers();
    Run(4, 5000);                                      // entry 0
    for (int i = 0; i < 99; ++i) Run(4, 10);           // entries 1..99
    // The history holds 100 entries, so after exactly 100 stops the next place to write is 0
    // again. The peak is taken over those entries alone: overwriting the 5000 drops it to 20.
    EXPECT_EQ(GetRenderTimer(4)->historyIndex, 0);
    EXPECT_EQ(glPerformanceGetPeakTime(4), 5000.0f);
    Run(4, 20);                                        // the 101st overwrites the first
    EXPECT_EQ(GetRenderTimer(4)->history[0], 20.0f);
    EXPECT_EQ(GetRenderTimer(4)->historyIndex, 1);
    EXPECT_EQ(glPerformanceGetPeakTime(4), 20.0f);
}

TEST_F(RenderTimers, MeanAndPopulationDeviationCountUnwrittenEntriesAsZero) {
    // Half of the 100 entries hold 200 and half hold 0. The mean is 100 and every entry lies 100
    // from it, so dividing by the full count gives exactly 100; dividing by 99 would give about
    // 100.5.
    for (int i = 0; i < 50; ++i) Run(9, 200);
    float mean = -1, sd = -1;
    CalculateTimerMeanStandardDeviation(9, &mean, &sd);
    EXPECT_FLOAT_EQ(mean, 100.0f);
    EXPECT_FLOAT_EQ(sd, 100.0f);
}

TEST_F(RenderTimers, SplitsRecordTimeSinceStartOnly) {
    glPerformance(0, 26);
    gNow += 40;
    // Modes 2 to 8 write splits 0 to 6. Both measure from the start, not from the split before, so
    // the second reads 40 + 60 = 100. Without a stop the time and the history stay untouched.
    glPerformance(2, 26);
    gNow += 60;
    glPerformance(8, 26);
    EXPECT_EQ(glPerformanceGetSubTimeNoAverage(26, 0), 40.0f);
    EXPECT_EQ(glPerformanceGetSubTimeNoAverage(26, 6), 100.0f);
    EXPECT_EQ(glPerformanceGetTimeNoAverage(26), 0.0f);
    EXPECT_EQ(GetRenderTimer(26)->historyIndex, 0);
}

TEST_F(RenderTimers, RateOverHalfSecondWindows) {
    struct Case {
        uint64_t period;
        int starts;
        float rate;
    };
    // A start every 20,000 microseconds is 50 a second, and 60 of them span more than two windows.
    // With 2 seconds between starts each one outlasts a window, and the rate must still come out
    // as 0.5 rather than 0.
    for (const Case& c : {Case{20'000, 60, 50.0f}, Case{2'000'000, 4, 0.5f}}) {
        ResetRenderTimers();
        gNow = 10'000'000;
        glPerformance(0, 14);  // closes the window that began at 0
        for (int i = 0; i < c.starts; ++i) {
            gNow += c.period;
            glPerformance(0, 14);
        }
        EXPECT_NEAR(glPerformanceGetTimerFPS(14), c.rate, c.rate * 0.001f) << c.period;
    }
}

TEST_F(RenderTimers, OverallShareOfOutputZerosFramePeriod) {
    ONEGLOUTPUT* o0 = GetGLOutput(0);
    ASSERT_NE(o0, nullptr);
    const float saved = o0->framePeriod;
    o0->framePeriod = 40'000.0f;
    Run(0, 10'000);
    // The last time is 10,000 of 40,000 microseconds, 25 percent. The average has moved only a
    // tenth of the way, to 1,000, hence 2.5. A frame period of 0 gives 0 instead of a division by
    // it.
    EXPECT_FLOAT_EQ(glPerformanceGetOverall(0, false), 25.0f);
    EXPECT_FLOAT_EQ(glPerformanceGetOverall(0, true), 2.5f);
    EXPECT_EQ(glPerformanceGetOverall(3, false), 0.0f);
    o0->framePeriod = 0.0f;
    EXPECT_EQ(glPerformanceGetOverall(0, false), 0.0f);
    o0->framePeriod = saved;
}

TEST_F(RenderTimers, QueuedStopsOverwriteTheOldestWhenFull) {
    ASSERT_NE(InitPerformanceTimers(), nullptr);
    Run(1, 5);  // queuing off: nothing queued
    EXPECT_EQ(GetQueueCount(TimedEventsQueue()), 0u);
    glPerformanceQueueOnOff(true);
    // The durations count up from 1, so each event names its own place: the newest of the 3001
    // lasts 3001, and the oldest one left lasts 2. Index 0 reads the newest, capacity - 1 the
    // oldest.
    for (int i = 0; i < kTimedEventCapacity + 1; ++i) Run(2, static_cast<uint64_t>(i + 1));
    EXPECT_EQ(GetQueueCount(TimedEventsQueue()), static_cast<uint32_t>(kTimedEventCapacity));
    ONE_TIMED_EVENT e{};
    ASSERT_TRUE(CopyNewestQueueRecord(TimedEventsQueue(), 0, &e));
    EXPECT_EQ(e.elapsed, 3001.0);
    EXPECT_EQ(e.timer, 2);
    EXPECT_EQ(e.kind, 0);
    ASSERT_TRUE(CopyNewestQueueRecord(TimedEventsQueue(), kTimedEventCapacity - 1, &e));
    EXPECT_EQ(e.elapsed, 2.0);  // the first event was overwritten
}

TEST_F(RenderTimers, ProgramWiresTheTimerSeams) {
    RegisterLiveInput();
    EngineStats().glPerformance(0, 22);
    gNow += 700;
    EngineStats().glPerformance(1, 22);
    // Reading 1 is the last time and reading 0 the average, a tenth of it after one stop. An
    // unknown kind, like the 99 below, reads 0.
    EXPECT_EQ(EngineStats().glPerformanceReading(22, 1), 700.0f);
    EXPECT_EQ(EngineStats().glPerformanceReading(22, 0), 70.0f);
    ControlStats().glPerformance(0, 133);
    gNow += 50;
    ControlStats().glPerformance(1, 133);
    ControlStats().glPerformance(0, 5000);  // refused, no crash
    EXPECT_EQ(glPerformanceGetTimeNoAverage(133), 50.0f);
    EXPECT_EQ(EngineStats().glPerformanceReading(133, 99), 0.0f);
}

// The movies task stops its timer on its own thread while the render task draws the load from it:
// the reader sees only whole stops (each 400 microseconds here), never a half-written time.
std::atomic<uint64_t> gSteppedNow{0};
// Every reading moves the clock on by 400, so a start and the stop after it are 400 apart as long
// as one thread alone reads the clock.
uint64_t SteppedClock() { return gSteppedNow.fetch_add(400) + 400; }

TEST_F(RenderTimers, LoadIsReadSafelyWhileAnotherThreadStopsTheTimer) {
    SetRenderTimerClock(&SteppedClock);
    ONEGLOUTPUT* o0 = GetGLOutput(0);
    const float period = o0->framePeriod;
    o0->framePeriod = 1000;
    std::atomic<bool> done{false};
    std::thread movies([&] {
        for (int i = 0; i < 20000; ++i) {
            glPerformance(0, kTimerMoviesTask);
            glPerformance(1, kTimerMoviesTask);
        }
        done = true;
    });
    int reads = 0;
    // Reads at least once even if the other thread has already finished, so the checks cannot be
    // skipped.
    while (!done || reads == 0) {
        const float last = glPerformanceGetTimeNoAverage(kTimerMoviesTask);
        EXPECT_TRUE(last == 0.0f || last == 400.0f) << last;
        const float load = glPerformanceGetOverall(1, true);
        EXPECT_GE(load, 0.0f);
        // 400 of a 1000 microsecond period is 40 percent. The average climbs towards that from 0
        // without passing it, and the small margin covers float rounding.
        EXPECT_LE(load, 40.0f + 1e-3f);
        ++reads;
    }
    movies.join();
    EXPECT_EQ(glPerformanceGetOverall(1, false), 40.0f);
    o0->framePeriod = period;
}

}  // namespace
}  // namespace orv
