#include "devices/framework/realtime.h"

#include <gtest/gtest.h>

#include <atomic>

#include "framework_fixture.h"

using namespace orv;
using platform::kNanosPerMilli;

namespace {

std::atomic<int> gMtc{0};

// The play-bar ticks the sequencer has run: each one moves its absolute clock on by 3/120 s.
struct PlayBarCount {
    int load() const {
        ENCODED_SMPTE_FRAME t{};
        SequencerServices().GetAbsoluteTime(&t);
        return static_cast<int>(TimeToTicks(t) / 3);
    }
} gPlayBar;

class RealTime : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        gMtc = 0;
        // The play-bar tick is the real sequencer's; the MIDI devices that send time code are
        // not built yet: a counter stands in for them.
        orvtest::StartTheSequencer();
        SeamFiller(Subsystem::Test)(MidiDeviceServices().MTCOutputRealTime, [] { gMtc.fetch_add(1); });
        SetRealTimeClock(&clock_);
    }
    void TearDown() override {
        StopRealTimeProcess();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
    // Moves the clock on one millisecond at a time, letting the tick do what falls due.
    void RunFor(int ms) {
        for (int i = 0; i < ms; ++i) {
            clock_.Advance(kNanosPerMilli);
            ASSERT_TRUE(clock_.WaitForSleeper());
        }
    }
    platform::ManualClock clock_;
};

// Tick k (from 0) comes at 25 + 25 * (k / 3) + {0, 8, 16}[k % 3] ms after the start.
int TicksBy(int ms) {
    int n = 0;
    for (int k = 0;; ++k) {
        const int at = 25 + 25 * (k / 3) + (k % 3) * 8;
        if (at > ms) return n;
        ++n;
    }
}

TEST_F(RealTime, TickPatternIsEightEightNineWithExactCounts) {
    InitRealTimeProcess();
    InitRealTimeProcess();  // a second start while running does nothing
    ASSERT_TRUE(clock_.WaitForSleeper());
    const int checkpoints[] = {24, 25, 32, 33, 41, 49, 50, 1000, 1025};
    int now = 0;
    for (int at : checkpoints) {
        RunFor(at - now);
        now = at;
        EXPECT_EQ(gMtc.load(), TicksBy(at)) << at << " ms";
        EXPECT_EQ(gPlayBar.load(), (TicksBy(at) + 2) / 3) << at << " ms";
    }
    // Over one second of steady running: 120 time-code ticks and 40 play-bar ticks.
    const int mtc = gMtc.load(), bar = gPlayBar.load();
    RunFor(1000);
    EXPECT_EQ(gMtc.load() - mtc, 120);
    EXPECT_EQ(gPlayBar.load() - bar, 40);
    StopRealTimeProcess();
    EXPECT_FALSE(IsRealTimeProcessRunning());
}

TEST_F(RealTime, StoppingAndStartingKeepsThePhase) {
    InitRealTimeProcess();
    ASSERT_TRUE(clock_.WaitForSleeper());
    RunFor(25);  // one tick: phase 0 ran the play bar
    ASSERT_EQ(gMtc.load(), 1);
    StopRealTimeProcess();
    EXPECT_EQ(GetRealTimePhase(), 1);
    InitRealTimeProcess();
    ASSERT_TRUE(clock_.WaitForSleeper());
    RunFor(25);  // the next start's first tick is a phase-1 tick: no play bar
    EXPECT_EQ(gMtc.load(), 2);
    EXPECT_EQ(gPlayBar.load(), 1);
    RunFor(8);   // phase 2
    RunFor(9);   // phase 0 again
    EXPECT_EQ(gMtc.load(), 4);
    EXPECT_EQ(gPlayBar.load(), 2);
    StopRealTimeProcess();
    StopRealTimeProcess();  // stopping a stopped tick does nothing
}

TEST_F(RealTime, AScheduleFarBehindRestartsInsteadOfBursting) {
    InitRealTimeProcess();
    ASSERT_TRUE(clock_.WaitForSleeper());
    clock_.Advance(5000 * kNanosPerMilli);  // the machine slept for five seconds
    ASSERT_TRUE(clock_.WaitForSleeper());
    EXPECT_EQ(gMtc.load(), 1);
    EXPECT_EQ(GetRealTimeCounts().resyncs, 1u);
    RunFor(8);
    EXPECT_EQ(gMtc.load(), 2);
    StopRealTimeProcess();
}

}  // namespace
