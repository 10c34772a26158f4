#include "devices/framework/realtime.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/wiring.h"
#include "devices/framework/midiports.h"
#include "devices/midi/mtc_writer.h"
#include "framework_fixture.h"
#include "platform/midi/midi.h"
#include "shell/startup.h"

using namespace orv;
using platform::kNanosPerMilli;

namespace {

namespace midi = orv::platform::midi;

// The time-code ticks: the program's MIDI time code writer, following a playing list, sends one
// quarter frame (0xF1 and a data byte) on each to a loopback MIDI endpoint.
struct QuarterFrameCount {
    int32_t endpoint = 0;
    int sent = 0;
    int load() {
        for (uint8_t b : midi::loopback::TakeSent(endpoint))
            if (b == 0xF1) ++sent;
        return sent;
    }
} gMtc;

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
        // The play-bar tick is the real sequencer's, the time code the program's MIDI time code
        // writer's, both from the program's wiring.
        orvtest::StartTheSequencer();
        WireProgram(WiringOptions{.startWindowToolkit = false});
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        midi::MidiDeviceInfo d;
        d.name = "Loop";
        d.entities.resize(1);
        d.entities[0].destinations.push_back({0, "In", false});
        gMtc = QuarterFrameCount{midi::loopback::AddDevice(d).entities[0].destinations[0].uniqueId};
        InitDeviceList();
        const PanelKindRow* row = PanelKinds().Find(kPanelMTCWriter);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kMTCWriterPanelKind, 1), 1);
        ResetMTCWritersForTests(0);
        InitMTCWriterDevice();
        SERIALDEVICE* out = GetMTCWriterOutputPort(0);
        ASSERT_NE(out, nullptr);
        out->InputOutputType = kPortMidi;
        out->uniqueID = gMtc.endpoint;
        SERIALDEVICE input{};
        CheckForCTBDeviceName(out, &input);
        TRACK_DEF* list = CreateTrack(0, "Followed");
        ASSERT_NE(list, nullptr);
        SetMTCWriterList(0, list->Number);
        SetTrackPlayingState(list, kTrackPlaying);
        SetRealTimeClock(&clock_);
    }
    void TearDown() override {
        StopRealTimeProcess();
        ResetMTCWritersForTests(0);
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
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
