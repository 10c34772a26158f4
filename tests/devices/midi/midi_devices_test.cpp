// The MIDI devices: the time code reader's lock, jumps, repeats and offsets over quarter-frame
// streams; the writer's quarter frames for a playing cue list, read back by the reader; machine
// control, notes and controllers through the MIDI loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/framework/framework_fixture.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "devices/midi/midi_trigger.h"
#include "devices/midi/mmc_device.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/mtc_writer.h"
#include "devices/midi/standard_midi.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/showfile.h"
#include "devices/midi/register.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/playbar.h"
#include "sequencer/seams.h"
#include "sequencer/tracklist.h"
#include "shell/startup.h"

using namespace orv;
namespace midi = orv::platform::midi;

namespace {

using Bytes = std::vector<uint8_t>;

// The eight quarter-frame data bytes of a time (frames in the last field) at MTC rate code `rate`.
Bytes QuarterFrames(ENCODED_SMPTE_FRAME t, int rate) {
    // The rate code shares the hours value: it sits in bits 5 and 6, above the five bits of the
    // hour. Hour 1 at rate 1 gives 1 | 32 = 0x21, so the last two pieces are 0x61 and 0x72.
    const int hours = t.hours | (rate << 5);
    // The high nibble of each byte is the piece number, 0 to 7, and the low nibble is four bits of
    // the time, low half first. Frame 24 (0x18) goes out as 0x08 and then 0x11.
    return {static_cast<uint8_t>(0x00 | (t.frames & 15)), static_cast<uint8_t>(0x10 | (t.frames >> 4)),
            static_cast<uint8_t>(0x20 | (t.secs & 15)),   static_cast<uint8_t>(0x30 | (t.secs >> 4)),
            static_cast<uint8_t>(0x40 | (t.mins & 15)),   static_cast<uint8_t>(0x50 | (t.mins >> 4)),
            static_cast<uint8_t>(0x60 | (hours & 15)),    static_cast<uint8_t>(0x70 | (hours >> 4))};
}

// Works by flattening the time to one frame count and dividing it out again. The last field is in
// frames of `fps`, not in 1/120 s ticks, and `frames` may be negative as long as the sum stays at
// or above zero. Hours do not wrap at 24, and they must come in without rate bits, which would be
// counted as hours.
ENCODED_SMPTE_FRAME AddFrames(ENCODED_SMPTE_FRAME t, int frames, int fps) {
    long total = ((t.hours * 60L + t.mins) * 60 + t.secs) * fps + t.frames + frames;
    ENCODED_SMPTE_FRAME out{};
    out.frames = static_cast<int16_t>(total % fps);
    total /= fps;
    out.secs = static_cast<int16_t>(total % 60);
    total /= 60;
    out.mins = static_cast<int16_t>(total % 60);
    out.hours = static_cast<int16_t>(total / 60);
    return out;
}

// The mask drops the rate bits a received time may carry in its hours, so texts of times at
// different rates compare by the time alone.
std::string Text(const ENCODED_SMPTE_FRAME& t) {
    char s[32];
    std::snprintf(s, sizeof s, "%02d:%02d:%02d:%02d", t.hours & 0x1F, t.mins, t.secs, t.frames);
    return s;
}

// Everything runs on reader 0. The helpers are public because the disturbance table below calls
// `Run` through a plain `MTCReaderTest*`, which protected access would not allow from a test's
// derived class.
class MTCReaderTest : public ::testing::Test {
public:
    void SetUp() override { ResetMTCReadersForTests(1); }
    void TearDown() override { ResetMTCReadersForTests(0); }
    // A running source: `cycles` whole times, each two frames after the one before.
    ENCODED_SMPTE_FRAME Run(ENCODED_SMPTE_FRAME from, int cycles, int rate = 1) {
        // The frame rate follows from the rate code, so that the step of two frames carries into
        // seconds at the right number.
        const int fps = GetFrameFromTimecodeType(static_cast<short>(rate));
        // The time returned is the first one not sent, so a second call with it continues the same
        // stream without a gap. Eight cycles from 02:00:00:00 send frames 00 to 14 and return
        // 02:00:00:16.
        for (int c = 0; c < cycles; ++c, from = AddFrames(from, 2, fps))
            for (uint8_t b : QuarterFrames(from, rate)) NewParseMTC(0, b);
        return from;
    }
    // Reads the time as received, in frames of the source's rate; `GetMTCTime` would give ticks in
    // the last field.
    static std::string Current() {
        ENCODED_SMPTE_FRAME t{};
        short fps = 0;
        GetMTCTimeNoConvert(&t, 0, &fps);
        return Text(t);
    }
};

TEST_F(MTCReaderTest, LocksAfterFourChecksThenAdvancesAFrameAtPiecesFourAndZero) {
    const ENCODED_SMPTE_FRAME start{1, 0, 0, 0};
    // The first cycle is only assembled; the second compares against nothing (a jump); four
    // advancing checks after that lock.
    Run(start, 5);
    // Five cycles give four checks, as a cycle is checked only when piece 0 of the following one
    // arrives: the jump on frame 00, then three advances on 02, 04 and 06. That is one short of a
    // lock.
    EXPECT_FALSE(GetMTCLocked(0));
    ENCODED_SMPTE_FRAME next = Run(start, 0);
    // Five cycles of two frames have gone out, so ten frames after the start is the time an
    // unbroken source sends next.
    next = AddFrames(start, 10, 25);
    for (uint8_t b : QuarterFrames(next, 1)) NewParseMTC(0, b);  // its piece 0 checks 01:00:00:08
    EXPECT_TRUE(GetMTCLocked(0));
    EXPECT_TRUE(GetIsMTCValid(0));
    // Locked at piece 0 to the assembly (08) plus two frames; piece 4 added one more.
    EXPECT_EQ(Current(), "01:00:00:11");
    const Bytes q = QuarterFrames(AddFrames(start, 12, 25), 1);
    NewParseMTC(0, q[0]);
    EXPECT_EQ(Current(), "01:00:00:12") << "piece 0: the assembly 10 plus 2";
    // Pieces 1 to 3 leave the time as it is and piece 4 adds the frame, so the reader moves twice
    // per cycle although a whole time arrives only once.
    for (int i = 1; i <= 4; ++i) NewParseMTC(0, q[static_cast<size_t>(i)]);
    EXPECT_EQ(Current(), "01:00:00:13") << "piece 4: one more";
    short fps = 0;
    // A null time pointer asks for the frame rate alone.
    GetMTCTimeNoConvert(nullptr, 0, &fps);
    EXPECT_EQ(fps, 25);
    EXPECT_EQ(GetMTCRateCode(0), 1);
    // The cue lists read it in 1/120 s ticks.
    ENCODED_SMPTE_FRAME internal{};
    GetMTCTime(&internal, 0);
    EXPECT_EQ(internal.hours & 0x1F, 1);
}

TEST_F(MTCReaderTest, JumpsMissingPiecesAndStopsUnlock) {
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing; the fixture and
        // the next expected time come in as arguments. Two cycles follow each jump, since the
        // first jumped time is checked only at piece 0 of the second.
        void (*disturb)(MTCReaderTest*, ENCODED_SMPTE_FRAME at);
    } cases[] = {
        {"a jump of a second", [](MTCReaderTest* t, ENCODED_SMPTE_FRAME at) { t->Run(AddFrames(at, 25, 25), 2); }},
        {"backwards", [](MTCReaderTest* t, ENCODED_SMPTE_FRAME at) { t->Run(AddFrames(at, -6, 25), 2); }},
        {"a missing quarter frame",
         [](MTCReaderTest*, ENCODED_SMPTE_FRAME at) {
             const Bytes q = QuarterFrames(at, 1);
             // Piece 3 is left out and no further cycle follows, so the gap itself has to unlock
             // the reader, before any whole time could be compared.
             for (size_t i = 0; i < q.size(); ++i)
                 if (i != 3) NewParseMTC(0, q[i]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh reader, so the lock lost in one does not carry into the
        // next.
        ResetMTCReadersForTests(1);
        ENCODED_SMPTE_FRAME at = Run(ENCODED_SMPTE_FRAME{2, 0, 0, 0}, 8);
        ASSERT_TRUE(GetMTCLocked(0));
        c.disturb(this, at);
        EXPECT_FALSE(GetMTCLocked(0));
    }
    // After a jump it needs four good checks again.
    ResetMTCReadersForTests(1);
    ENCODED_SMPTE_FRAME at = Run(ENCODED_SMPTE_FRAME{2, 0, 0, 0}, 8);
    // Of these four cycles, the first still checks the last time before the jump, the second
    // checks the jump, and the third and fourth are good checks one and two. The two cycles sent
    // below bring the third and fourth, and with them the lock.
    at = Run(AddFrames(at, 250, 25), 4);
    EXPECT_FALSE(GetMTCLocked(0));
    Run(at, 2);
    EXPECT_TRUE(GetMTCLocked(0));
}

TEST_F(MTCReaderTest, AStoppedSourceLosesValidityAndRelocksAtOnceWhenItRuns) {
    ENCODED_SMPTE_FRAME at = Run(ENCODED_SMPTE_FRAME{0, 10, 0, 0}, 8);
    ASSERT_TRUE(GetIsMTCValid(0));
    const ENCODED_SMPTE_FRAME stopped = at;
    // Whole, well-formed cycles keep arriving here, but the time in them does not move. That is
    // the stopped source, as opposed to one that falls silent.
    for (int i = 0; i < 4; ++i) Run(stopped, 1, 1) /* the same time again */;
    // No quarter frames arrive between these samples, so the time stands still through all five of
    // them before validity is asked for.
    for (int frame = 0; frame < 5; ++frame) SampleCurrentMTCTimesNOW();
    EXPECT_FALSE(GetIsMTCValid(0));
    char time[40], rate[8], lock[8];
    MTCPanelTexts(0, time, rate, lock);
    EXPECT_STREQ(lock, "----");
    // Losing validity blanks the lock text only; the rate last received stays on the panel.
    EXPECT_STREQ(rate, "25");
    // Running again: the first advancing check locks.
    Run(AddFrames(stopped, 2, 25), 1);
    // This second cycle is what completes the check: its piece 0 compares the time sent just
    // before with the stopped one. A reader that had forgotten its lock would need four such
    // checks.
    Run(AddFrames(stopped, 4, 25), 1);
    EXPECT_TRUE(GetMTCLocked(0));
}

TEST_F(MTCReaderTest, ThirtyFramesAndZeroTimeOffsets) {
    // Starting at frame 20, the run passes through frames 26 and 28 before the second turns over,
    // numbers that do not occur at 25 fps.
    Run(ENCODED_SMPTE_FRAME{0, 0, 0, 20}, 8, 3);
    short fps = 0;
    GetMTCTimeNoConvert(nullptr, 0, &fps);
    EXPECT_EQ(fps, 30) << "a frame number of 25 or more was assembled";
    EXPECT_EQ(GetMTCRateCode(0), 3);

    ResetMTCReadersForTests(1);
    SetMTCZeroTime(0, ENCODED_SMPTE_FRAME{1, 0, 0, 0});
    Run(ENCODED_SMPTE_FRAME{0, 59, 59, 0}, 8);  // locks before 01:00:00:00
    ENCODED_SMPTE_FRAME offset{};
    // The call still answers true here: a received time before the zero time is a valid state with
    // an offset of nothing, not a failure.
    ASSERT_TRUE(GetMTCOffsetTime(&offset, 0));
    EXPECT_EQ(Text(offset), "00:00:00:00") << "before the zero time: cleared";
    // A "Zero time" cue moves the zero time; the offset follows.
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMTCReaderDevice;
    cue.Command = kMTCZeroTimeCommand;
    cue.CueEnd = ENCODED_SMPTE_FRAME{0, 59, 0, 0};
    // No quarter frames arrive between the cue and the read below, so the cue itself has to bring
    // the offset up to date. The run ended near 00:59:59:15, which leaves about 59 seconds after
    // the new zero time.
    OpcodeMidiOut(&cue);
    ASSERT_TRUE(GetMTCOffsetTime(&offset, 0));
    EXPECT_EQ(offset.mins, 0);
    EXPECT_GE(offset.secs, 59);
    // Unknown readers answer nothing.
    EXPECT_EQ(GetMTCLockFlags(3), 0);
    EXPECT_FALSE(GetIsMTCValid(-1));
    // The nines are a marker: a reader index out of range must leave the caller's time alone, not
    // clear it.
    ENCODED_SMPTE_FRAME untouched{9, 9, 9, 9};
    GetMTCTime(&untouched, 4);
    EXPECT_EQ(untouched.hours, 9);
}

// A zero time keeps its fourth field in 1/120 s ticks, as cues and the timecode editor make it:
// it is taken in the reader's frames before it is subtracted (ticks taken as frames gave offsets
// such as 00:00:01:-09).
TEST_F(MTCReaderTest, AZeroTimeWithAFramePartIsSubtractedInFrames) {
    struct Case {
        const char* what;
        int rate;
        ENCODED_SMPTE_FRAME zero;  // ticks in the fourth field
        // Ticks become frames as ticks * fps / 120, with the fraction dropped. At 25 fps, 60 ticks
        // are 12.5 and count as 12, and 119 ticks are 24.8 and count as 24. Frame 3 begins at 14.4
        // ticks, so 15 is the first whole tick in it.
        int zeroFrames;            // the same in frames of the rate
    } cases[] = {
        {"25 fps, half a second", 1, {0, 0, 1, 60}, 12},
        {"25 fps, the last tick", 1, {0, 0, 0, 119}, 24},
        {"25 fps, frame 3's first tick", 1, {0, 0, 2, 15}, 3},
        {"30 fps, a quarter second", 3, {0, 0, 1, 30}, 7},
        {"24 fps, half a second", 0, {0, 0, 1, 60}, 12},
        {"on the second", 1, {0, 0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMTCReadersForTests(1);
        const int fps = GetFrameFromTimecodeType(static_cast<short>(c.rate));
        // The run starts at three seconds, past the largest zero time in the table, so no offset
        // is clamped to zero and every difference can be compared exactly.
        Run(ENCODED_SMPTE_FRAME{0, 0, 3, 0}, 8, c.rate);
        ASSERT_TRUE(GetMTCLocked(0));
        // Both ways of setting it: the panel's editor, then a "Zero time" cue.
        for (int way = 0; way < 2; ++way) {
            if (way == 0) {
                SetMTCZeroTime(0, c.zero);
            } else {
                // The zero time set by the first way is cleared, otherwise the second way would
                // pass even if the cue did nothing.
                SetMTCZeroTime(0, ENCODED_SMPTE_FRAME{});
                THE_SEQ_CUE cue{};
                cue.DeviceType = kMTCReaderDevice;
                cue.Command = kMTCZeroTimeCommand;
                cue.CueEnd = c.zero;
                OpcodeMidiOut(&cue);
            }
            ENCODED_SMPTE_FRAME current{}, offset{};
            short got = 0;
            GetMTCTimeNoConvert(&current, 0, &got);
            // The rate code is still in the received hours and would be counted as hours in the
            // sums below: hour 0 at rate 1 reads as 32.
            current.hours &= 0x1F;
            ASSERT_TRUE(GetMTCOffsetTime(&offset, 0));
            const ENCODED_SMPTE_FRAME zeroInFrames{c.zero.hours, c.zero.mins, c.zero.secs,
                                                   static_cast<int16_t>(c.zeroFrames)};
            // The expected offset is worked out apart from the reader, in whole frames. With a
            // zero time of one second and 60 ticks at 25 fps, 00:00:03:15 received is 90 frames
            // and the zero time is 25 + 12 = 37, leaving 53 frames, or 00:00:02:03.
            const ENCODED_SMPTE_FRAME expected =
                AddFrames(ENCODED_SMPTE_FRAME{}, static_cast<int>(TimeToFrames(&current, static_cast<int16_t>(fps)) -
                                                                  TimeToFrames(&zeroInFrames, static_cast<int16_t>(fps))),
                          fps);
            EXPECT_EQ(Text(offset), Text(expected)) << "way " << way << ", received " << Text(current);
            // The next quarter frames recompute it the same way.
            Run(AddFrames(current, 1, fps), 1, c.rate);
            GetMTCTimeNoConvert(&current, 0, &got);
            current.hours &= 0x1F;
            ASSERT_TRUE(GetMTCOffsetTime(&offset, 0));
            EXPECT_EQ(TimeToFrames(&offset, static_cast<int16_t>(fps)),
                      TimeToFrames(&current, static_cast<int16_t>(fps)) -
                          TimeToFrames(&zeroInFrames, static_cast<int16_t>(fps)));
            // A frame part smaller than that of the zero time has to borrow from the seconds and
            // not go negative.
            EXPECT_GE(offset.frames, 0);
        }
    }
}

TEST(MTCTime, SubtractionClampsBelowZero) {
    ENCODED_SMPTE_FRAME r{};
    const ENCODED_SMPTE_FRAME a{1, 0, 0, 5}, b{0, 59, 59, 20};
    // Frame 5 minus frame 20 borrows a second: 5 + 25 - 20 = 10, and the seconds, minutes and
    // hours then cancel out.
    EXPECT_TRUE(nOpcodeSubtractSmpteTime(&r, &a, &b, 25));
    EXPECT_EQ(Text(r), "00:00:00:10");
    // With the operands swapped the difference is below zero: the result is false, and the output
    // is set to zero rather than left at its earlier value.
    EXPECT_FALSE(nOpcodeSubtractSmpteTime(&r, &b, &a, 25));
    EXPECT_EQ(Text(r), "00:00:00:00");
}

// The writer and the reader started the program's way, bound to loopback MIDI endpoints.
class MidiLoopTest : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        // The loopback is emptied before MIDI starts on it, so endpoints and bytes of an earlier
        // test do not show up in this one.
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        ASSERT_TRUE(haveCoreMidi());
        midi::MidiDeviceInfo d;
        d.name = "Loop";
        d.entities.resize(1);
        d.entities[0].destinations.push_back({0, "In", false});
        d.entities[0].sources.push_back({0, "Out", false});
        // The returned record is kept because the tests take the endpoints' unique ids from it, to
        // bind ports, to collect sent bytes and to inject received ones.
        device_ = midi::loopback::AddDevice(d);
        InitDeviceList();
        // The table of panel kinds is cleared and filled by the MIDI registration alone; the loop
        // below then makes the kinds these tests need from the rows found in it.
        PanelKinds().Clear();
        RegisterMidiDevices();
        for (short kind : {kPanelOpcode, kPanelMTCWriter}) {
            const PanelKindRow* row = PanelKinds().Find(kind);
            ASSERT_NE(row, nullptr);
            row->make();
        }
        // The result 1 means that the number was accepted; it is not the count. Later fixtures ask
        // for two devices and expect 1 as well.
        ASSERT_EQ(SetNumberControlPanelDevices(kMTCWriterPanelKind, 1), 1);
        ASSERT_EQ(SetNumberControlPanelDevices(kMTCReaderPanelKind, 1), 1);
        // Both kinds are brought down to none first, so the counts of one asserted below can come
        // only from the two Init calls.
        ResetMTCReadersForTests(0);
        ResetMTCWritersForTests(0);
        InitMTCWriterDevice();
        InitOpcodeDevice();
        ASSERT_EQ(GetNumMTCWriters(), 1);
        ASSERT_EQ(GetNumOpcode(), 1);
        SERIALDEVICE* out = GetMTCWriterOutputPort(0);
        out->InputOutputType = kPortMidi;
        // Binding a port takes two steps: its type and the endpoint's unique id are filled in,
        // then `CheckForCTBDeviceName` is called on it. That call also takes an input port; the
        // writer uses none here, so a blank one is passed.
        out->uniqueID = device_.entities[0].destinations[0].uniqueId;
        SERIALDEVICE input{};
        CheckForCTBDeviceName(out, &input);
        list_ = CreateTrack(0, "Followed");
        ASSERT_NE(list_, nullptr);
    }
    // The devices go before the MIDI system they send through, and the sequencer and the framework
    // go last, in the reverse order of the setup. gtest calls this even when an assertion in SetUp
    // has failed.
    void TearDown() override {
        ResetMTCWritersForTests(0);
        ResetMTCReadersForTests(0);
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
    // Taking the bytes also empties the store. A bare `Sent()` in a test therefore discards what
    // came before, and a second call shows only what was sent since.
    Bytes Sent() { return midi::loopback::TakeSent(device_.entities[0].destinations[0].uniqueId); }
    // One call of the real-time output sends at most one quarter frame, two bytes with its 0xF1,
    // so eight ticks make a whole time.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) MTCOutputRealTime();
    }
    midi::MidiDeviceInfo device_;
    TRACK_DEF* list_ = nullptr;
};

TEST_F(MidiLoopTest, APlayingListGoesOutAsQuarterFramesInWholeCycles) {
    struct Case {
        ENCODED_SMPTE_FRAME time;  // ticks of 1/120 s in the last field
        // The writer sends 30 fps, rate code 3, and four ticks make a frame. For 01:02:03 and 12
        // ticks the frame is 3, and the hours are 1 | 96 = 0x61, sent as 0x61 and 0x76. Hour 17
        // gives 0x71, so its fifth bit ends up in the last piece, 0x77.
        Bytes expected;
    } cases[] = {
        {{1, 2, 3, 12}, {0xF1, 0x03, 0xF1, 0x10, 0xF1, 0x23, 0xF1, 0x30, 0xF1, 0x42, 0xF1, 0x50, 0xF1, 0x61, 0xF1, 0x76}},
        {{17, 0, 0, 0}, {0xF1, 0x00, 0xF1, 0x10, 0xF1, 0x20, 0xF1, 0x30, 0xF1, 0x40, 0xF1, 0x50, 0xF1, 0x61, 0xF1, 0x77}},
    };
    SetMTCWriterList(0, list_->Number);
    for (const Case& c : cases) {
        ResetMTCWritersForTests(1);
        SetMTCWriterList(0, list_->Number);
        list_->CurrentTime = c.time;
        SetTrackPlayingState(list_, kTrackPlaying);
        // Anything already sent is dropped, so the comparison begins at piece 0 of a new cycle.
        Sent();
        Ticks(8);
        EXPECT_EQ(Sent(), c.expected) << Text(c.time);
    }
    // Stopped mid-cycle: the cycle ends, then nothing.
    Ticks(3);
    SetTrackPlayingState(list_, kTrackStopped);
    // Three pieces were out when the list stopped and five more complete the time: 8 pieces of two
    // bytes are the 16 expected. A cycle cut short would leave a reader with a time it could not
    // assemble.
    Ticks(5);
    EXPECT_EQ(Sent().size(), 16u);
    // Two whole cycles' worth of ticks, so a writer that merely paused before the next cycle would
    // be noticed.
    Ticks(16);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(GetMTCWriterSending(0));
    // No followed list: nothing at all.
    SetMTCWriterList(0, "");
    SetTrackPlayingState(list_, kTrackPlaying);
    Ticks(16);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(MTCWriterListText(0), "no cue list");
}

TEST_F(MidiLoopTest, OurReaderLocksToOurWriter) {
    SetMTCWriterList(0, list_->Number);
    list_->CurrentTime = ENCODED_SMPTE_FRAME{0, 0, 10, 0};
    SetTrackPlayingState(list_, kTrackPlaying);
    for (int cycle = 0; cycle < 10; ++cycle) {
        Ticks(8);
        for (uint8_t b : Sent())
            if (b != 0xF1) NewParseMTC(0, b);
        // The list moves on by two 30 fps frames (8 ticks of 1/120 s) per cycle.
        list_->CurrentTime.frames = static_cast<int16_t>(list_->CurrentTime.frames + 8);
    }
    EXPECT_TRUE(GetMTCLocked(0));
    EXPECT_EQ(GetMTCRateCode(0), 3);
    ENCODED_SMPTE_FRAME t{};
    GetMTCTimeNoConvert(&t, 0, nullptr);
    EXPECT_EQ(t.secs, 10);
}

}  // namespace

namespace {

// MIDI Machine Control: the bytes of each command, and cues of units that do not exist.
TEST(MMCMessages, StopPlayAndLocate) {
    struct Case {
        int16_t id, command;
        ENCODED_SMPTE_FRAME end;
        // A message is F0 7F, the unit's id, 06, the command and F7; id 127 addresses all units.
        // Locate carries its time: hour 1 with rate code 3 is 0x61, then 0 minutes, 10 seconds
        // (0x0A), 60 ticks / 4 = frame 15 (0x0F), and zero subframes. An unknown command such as 9
        // gives no bytes at all.
        Bytes expected;
    } cases[] = {
        {127, kMMCPlay, {}, {0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}},
        {5, kMMCStop, {}, {0xF0, 0x7F, 0x05, 0x06, 0x01, 0xF7}},
        {1, kMMCLocate, {1, 0, 10, 60}, {0xF0, 0x7F, 0x01, 0x06, 0x44, 0x06, 0x01, 0x61, 0x00, 0x0A, 0x0F, 0x00, 0xF7}},
        {1, 9, {}, {}},
    };
    for (const Case& c : cases) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMMCDevice;
        cue.Command = c.command;
        cue.CueEnd = c.end;
        EXPECT_EQ(BuildMMCMessage(c.id, cue), c.expected) << c.command;
    }
}

TEST_F(MidiLoopTest, MMCCuesGoToTheirUnitsPort) {
    const PanelKindRow* row = PanelKinds().Find(kPanelMMC);
    ASSERT_NE(row, nullptr);
    row->make();
    ASSERT_EQ(SetNumberControlPanelDevices(kMMCPanelKind, 2), 1);
    ResetMMCDevicesForTests(0);
    InitMMCDevice();
    ASSERT_EQ(GetNumMMC(), 2);
    // Only the second unit is bound to the loopback, so bytes that arrive there show that the cue
    // reached the port of the unit it names.
    SERIALDEVICE* out = GetMMCOutputPort(1);
    out->InputOutputType = kPortMidi;
    out->uniqueID = device_.entities[0].destinations[0].uniqueId;
    SERIALDEVICE input{};
    CheckForCTBDeviceName(out, &input);
    SetMMCDeviceID(1, 127);
    SetMMCDeviceID(1, 300);  // not an ID: kept
    EXPECT_EQ(GetMMCDeviceID(1), 127);
    THE_SEQ_CUE cue = MakeMMCPanelCue(1, kMMCPlay);
    ProcessSequencerOutput(&cue);
    EXPECT_EQ(Sent(), (Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}));
    cue.DeviceID = 3;  // two instances: nothing
    ProcessSequencerOutput(&cue);
    EXPECT_TRUE(Sent().empty());
    char buffer[64] = "";
    cue.DeviceID = 1;
    // Device ids count from zero and the text counts from one, so id 1 reads as "MMC 2".
    EXPECT_STREQ(GetDeviceString(&cue, buffer), "MMC 2 ");
    cue.Command = kMMCLocate;
    EXPECT_STREQ(GetCommandString(&cue, buffer), "Locate");
    // The inherited TearDown does not reset the MMC units, so the test that made them does.
    ResetMMCDevicesForTests(0);
}

}  // namespace

namespace {

class StandardMidiTest : public MidiLoopTest {
protected:
    void SetUp() override {
        MidiLoopTest::SetUp();
        const PanelKindRow* row = PanelKinds().Find(kPanelStandardMidi);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kStandardMidiPanelKind, 1), 1);
        ResetStandardMidiForTests(0);
        InitStandardMidi();
        ASSERT_EQ(GetNumStandardMidi(), 1);
        SERIALDEVICE* out = GetStandardMidiOutputPort(0);
        out->InputOutputType = kPortMidi;
        out->uniqueID = device_.entities[0].destinations[0].uniqueId;
        // Here the device's own input port is passed along with the output, so this one call binds
        // both directions; the recording test relies on it to receive injected bytes.
        CheckForCTBDeviceName(out, GetStandardMidiInputPort(0));
    }
    // The device is reset while MIDI is still running, before the base class shuts it down.
    void TearDown() override {
        ResetStandardMidiForTests(0);
        MidiLoopTest::TearDown();
    }
    // The cue's device id stays 0, the one instance there is. Leaving out `end` gives a note of no
    // length.
    static void Send(int16_t command, int16_t data1, int16_t data2, ENCODED_SMPTE_FRAME end = {}) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kStandardMidiDevice;
        cue.Command = command;
        cue.Data1 = data1;
        cue.Data2 = data2;
        cue.CueEnd = end;
        ProcessSequencerOutput(&cue);
    }
};

TEST_F(StandardMidiTest, CuesSendChannelMessages) {
    struct Case {
        int16_t channel, command, data1, data2;
        // The status byte holds the channel counted from zero, so channel 3 gives 0xE2. Values are
        // cut to seven bits: controller value 200 becomes 72 (0x48) and program 130 becomes 2.
        // Pitch 8192 is split into a low part of 0 and a high part of 0x40. Polyphonic pressure
        // sends nothing.
        Bytes expected;
    } cases[] = {
        {1, kMidiCueNote, 60, 100, {0x90, 0x3C, 0x64}},  // its note-off follows on the next step
        {3, kMidiCuePitch, 8192, 0, {0xE2, 0x00, 0x40}},
        {1, kMidiCueControl, 7, 200, {0xB0, 0x07, 0x48}},
        {16, kMidiCueProgram, 130, 0, {0xCF, 0x02}},
        {1, kMidiCuePolyPressure, 1, 1, {}},
        {0, kMidiCueNote, 60, 100, {}},  // channel off
    };
    for (const Case& c : cases) {
        SetStandardMidiChannel(0, c.channel);
        Sent();
        Send(c.command, c.data1, c.data2);
        EXPECT_EQ(Sent(), c.expected) << c.command;
    }
    // What the device remembers is the value as sent, after the cut to seven bits, not the 200 of
    // the cue.
    EXPECT_EQ(GetStandardMidiControllerValue(0, 7), 72);
    EXPECT_EQ(GetStandardMidiProgram(0), 2);
    THE_SEQ_CUE pitch{};
    pitch.DeviceType = kStandardMidiDevice;
    pitch.Command = kMidiCuePitch;
    pitch.Data1 = 8192;
    char buffer[64] = "";
    // The text shows the bend relative to its centre, 8192, hence 0.
    EXPECT_STREQ(GetCommandString(&pitch, buffer), "Pitch Bend     0");
}

TEST_F(StandardMidiTest, ANoteOfNoLengthEndsAtTheNextStepAsAMessageOfItsOwn) {
    SetStandardMidiChannel(0, 1);
    Sent();
    Send(kMidiCueNote, 60, 100);
    EXPECT_EQ(Sent(), (Bytes{0x90, 0x3C, 0x64})) << "the note-on alone";
    // The note-off does not leave with the note-on but waits for the next step of the play bar, so
    // a receiver gets two separate messages.
    PlayBarTick();
    EXPECT_EQ(Sent(), (Bytes{0x80, 0x3C, 0x64})) << "the note-off at the next step, with the note's velocity";
    PlayBarTick();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(StandardMidiTest, ATimedNoteIsReleasedByThePlayBarAfterItsLength) {
    SetStandardMidiChannel(0, 1);
    Sent();
    Send(kMidiCueNote, 60, 100, ENCODED_SMPTE_FRAME{0, 0, 1, 0});
    EXPECT_EQ(Sent(), (Bytes{0x90, 0x3C, 0x64}));
    // After 39 steps the note must still sound, and after 41 it must have ended, so a step is
    // about 1/40 s. The release of a timed note carries velocity 0, unlike that of a note without
    // length.
    for (int tick = 0; tick < 39; ++tick) PlayBarTick();
    EXPECT_TRUE(Sent().empty()) << "still sounding before its second";
    for (int tick = 0; tick < 2; ++tick) PlayBarTick();
    EXPECT_EQ(Sent(), (Bytes{0x80, 0x3C, 0x00}));
}

TEST_F(StandardMidiTest, ANotePairOnTheInputChannelRecordsOneTimedNote) {
    SetStandardMidiChannel(0, 2);
    SetCurrentCueListTrack(list_, nullptr);
    const int32_t source = device_.entities[0].sources[0].uniqueId;
    // The list's time is moved before the bytes go in, because recorded cues take their start and
    // length from the current cue list's time at the moment of arrival. The lambda returns
    // nothing, as a gtest ASSERT requires.
    auto inject = [&](Bytes bytes, ENCODED_SMPTE_FRAME at) {
        list_->CurrentTime = at;
        ASSERT_TRUE(midi::loopback::Inject(source, bytes.data(), bytes.size()));
    };
    // Static, so that the callback can use it without a capture; a capturing lambda would not
    // convert to the function pointer that is passed with the `void*`.
    static std::vector<THE_SEQ_CUE> made;
    auto received = [] {
        made.clear();
        ConvertMidiInputToCues([](const THE_SEQ_CUE* cue, void*) { made.push_back(*cue); }, nullptr);
        return made;
    };
    inject({0x91, 0x3C, 0x64}, ENCODED_SMPTE_FRAME{0, 0, 1, 0});
    EXPECT_TRUE(received().empty()) << "a note on waits for its note off";
    // The pair becomes one cue: note and velocity from the note-on, the release velocity 0x20 in
    // Data3, the start at 1 s = 120 ticks, and a length of 60 ticks between the two messages.
    inject({0x81, 0x3C, 0x20}, ENCODED_SMPTE_FRAME{0, 0, 1, 60});
    std::vector<THE_SEQ_CUE> cues = received();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].Command, kMidiCueNote);
    EXPECT_EQ(cues[0].Data1, 60);
    EXPECT_EQ(cues[0].Data2, 100);
    EXPECT_EQ(cues[0].Data3, 0x20);
    EXPECT_EQ(TimeToTicks(cues[0].CueEnd), 60);
    EXPECT_EQ(TimeToTicks(cues[0].CueStart), 120);
    // The same pair on channel 1 makes nothing; the panel still shows it.
    inject({0x90, 0x3C, 0x64}, ENCODED_SMPTE_FRAME{0, 0, 2, 0});
    inject({0x80, 0x3C, 0x20}, ENCODED_SMPTE_FRAME{0, 0, 2, 60});
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(StandardMidiLastMessageText(0), "Note Off Ch1 60 32 ");
    // A controller on channel 2 is recorded and remembered.
    inject({0xB1, 0x07, 0x10}, ENCODED_SMPTE_FRAME{0, 0, 3, 0});
    cues = received();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].Command, kMidiCueControl);
    EXPECT_EQ(GetStandardMidiControllerValue(0, 7), 16);
}

TEST_F(StandardMidiTest, PanelKeysFollowTheOctave) {
    THE_SEQ_CUE cue{};
    SetStandardMidiOctave(0, 5);
    // The note is twelve times the octave plus the key: octave 5, key 0 gives 60. In octave 10,
    // key 7 is 127, the highest MIDI note, and key 8 would be 128, which is refused.
    ASSERT_TRUE(MakeStandardMidiKeyCue(0, 0, true, &cue));
    EXPECT_EQ(cue.Data1, 60);
    EXPECT_EQ(cue.Command, kMidiCueNoteOn);
    SetStandardMidiOctave(0, 10);
    EXPECT_TRUE(MakeStandardMidiKeyCue(0, 7, false, &cue));
    EXPECT_FALSE(MakeStandardMidiKeyCue(0, 8, true, &cue)) << "above 127";
}

}  // namespace

namespace {

// The channel is the one on the wire, counted from zero. `noteStatus` 1, the default, stands for a
// message that came as a note-on and 2 for one that came as a note-off; `Fire` fills in the unit.
MIDICOMMAND Message(int16_t kind, uint8_t channel, int16_t data1, int16_t data2, int16_t noteStatus = 1) {
    MIDICOMMAND m{};
    m.kind = kind;
    m.channel = channel;
    m.data1 = data1;
    m.data2 = data2;
    m.noteStatus = noteStatus;
    return m;
}

// Modes 0 to 2 compare with the second value alone: 0 accepts it and refuses one above, 1 takes it
// as a lower bound, and 2 refuses what lies above it. Mode 3 is a range with both ends included,
// given in either order, so 10 and 5 accept 5 to 10. An unknown mode such as 7 matches nothing.
TEST(MidiTriggerRanges, CompareModes) {
    struct Case {
        int16_t mode, v1, v2, data;
        bool expected;
    } cases[] = {{0, 0, 60, 60, true}, {0, 0, 60, 61, false}, {1, 0, 60, 70, true}, {1, 0, 60, 59, false},
                 {2, 0, 60, 60, true}, {2, 0, 60, 61, false}, {3, 10, 5, 5, true}, {3, 10, 5, 10, true},
                 {3, 10, 5, 11, false}, {3, 5, 10, 4, false}, {7, 0, 0, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(CheckDataRange(c.mode, c.v1, c.v2, c.data), c.expected) << c.mode << " " << c.data;
}

class MidiTriggerTest : public StandardMidiTest {
protected:
    void SetUp() override {
        StandardMidiTest::SetUp();
        const PanelKindRow* row = PanelKinds().Find(kPanelMidiTrigger);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kMidiTriggerPanelKind, 2), 1);
        ResetMidiTriggersForTests(0);
        InitMidiTriggers();
        ASSERT_EQ(GetNumMidiTriggers(), 2);
        // Fired cues pass through a queue, so one left over from earlier would come out at the
        // first `PlayBarTick` and look like a match.
        ClearCueQueuesForTests();
    }
    void TearDown() override {
        ResetMidiTriggersForTests(0);
        StandardMidiTest::TearDown();
    }
    // Fills a slot of the first trigger unit: the condition and the cue are stored by separate
    // calls. The cue is a controller message numbered slot + 20, so the bytes sent tell which slot
    // fired, and its stored value is 1. The lower range value `v1` comes last because few callers
    // need it.
    static void Slot(int slot, int16_t kind, int16_t flags, int16_t mode2, int16_t v2, int16_t triggerMode = 0,
                     int16_t v1 = 0) {
        MIDI_TRIGGER_SLOT s;
        s.triggerKind = kind;
        s.triggerFlags = flags;
        s.byte2Mode = mode2;
        s.byte2Value1 = v1;
        s.byte2Value2 = v2;
        s.triggerMode = triggerMode;
        SetMidiTriggerCondition(0, slot, s);
        THE_SEQ_CUE cue{};
        cue.DeviceType = kStandardMidiDevice;
        cue.Command = kMidiCueControl;
        cue.Data1 = static_cast<int16_t>(slot + 20);  // which slot fired, on the wire
        cue.Data2 = 1;
        SetMidiTriggerCue(0, slot, cue);
    }
    // What the triggers sent for one received message (through the control-panel queue).
    Bytes Fire(MIDICOMMAND m) {
        m.unit = 0;
        THE_SEQ_CUE none{};
        // The trigger only queues its cue; the play bar step that follows sends it. Without that
        // step `Sent()` would come back empty for a match too.
        MidiTriggerInput(&m, &none);
        PlayBarTick();
        return Sent();
    }
};

TEST_F(MidiTriggerTest, SlotsMatchByKindChannelAndChecks) {
    SetStandardMidiChannel(0, 1);
    Slot(0, kTriggerNoteOn, kTriggerCheckData1, 0, 60);
    Slot(1, kTriggerNoteOff, kTriggerCheckData1, 0, 60);
    Slot(2, kTriggerController, 0, 0, 7);  // no check: never
    Slot(3, kTriggerProgram, 0, 0, 5);     // program without its check: never
    // Mode 3 with the values 10 and 5 accepts programs 5 to 10, so 7 fires and 11 does not. A
    // program change has no second byte to hand on, so the cue goes out with its stored value 1.
    Slot(4, kTriggerProgram, kTriggerCheckData1, 3, 5, 0, 10);
    Sent();
    struct Case {
        const char* name;
        MIDICOMMAND message;
        // The kind alone does not decide between the first two slots: a note-off that came as a
        // note-on of velocity 0 (status 1) fires the note-on slot with value 0, and only status 2
        // reaches the note-off slot.
        Bytes expected;
    } cases[] = {
        // Slots 0 and 1 check the note only: the velocity goes on to their controller cue.
        {"note on 60", Message(kMidiNoteOn, 0, 60, 100), {0xB0, 20, 100}},
        {"released as note on, velocity 0", Message(kMidiNoteOff, 0, 60, 0, 1), {0xB0, 20, 0}},
        {"a true note off", Message(kMidiNoteOff, 0, 60, 5, 2), {0xB0, 21, 5}},
        {"another channel", Message(kMidiNoteOn, 1, 60, 100), {}},
        {"another note", Message(kMidiNoteOn, 0, 61, 100), {}},
        {"a controller slot without checks", Message(kMidiControlChange, 0, 7, 10), {}},
        {"program 7 in 5..10", Message(kMidiProgramChange, 0, 7, 0), {0xB0, 24, 1}},
        {"program 11", Message(kMidiProgramChange, 0, 11, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fire(c.message), c.expected);
    }
}

TEST_F(MidiTriggerTest, OnceOnlySlotsFireOnceUntilACueResetsThem) {
    SetStandardMidiChannel(0, 1);
    Slot(0, kTriggerController, kTriggerCheckData1 | kTriggerCheckData2, 0, 7, kTriggerOnce);
    MIDI_TRIGGER_SLOT s = GetMidiTriggerSlot(0, 0);
    // `Slot` sets only the first byte's check, so the second is added by reading the slot back and
    // storing it again. Mode 1 with a bound of 0 lets every controller value through, 90 included.
    s.byte3Mode = 1;
    s.byte3Value2 = 0;
    SetMidiTriggerCondition(0, 0, s);
    Sent();
    EXPECT_EQ(Fire(Message(kMidiControlChange, 0, 7, 90)).size(), 3u);
    EXPECT_EQ(MidiTriggerConditionText(0, 0), "Controller 7 Single Fired");
    // The same message again matches the condition as before; only the fired state holds the slot
    // back.
    EXPECT_TRUE(Fire(Message(kMidiControlChange, 0, 7, 90)).empty());
    THE_SEQ_CUE reset{};
    reset.DeviceType = kMidiTriggerDevice;
    reset.Command = 2;  // "Set Once"
    reset.Data1 = 0;
    char buffer[32] = "";
    EXPECT_STREQ(GetCommandString(&reset, buffer), "Set Once");
    // The reset cue arms the slot named in Data1, here slot 0, without changing its condition, as
    // the next message fires it again.
    ProcessSequencerOutput(&reset);
    EXPECT_EQ(MidiTriggerConditionText(0, 0), "Controller 7 Single Ready");
    EXPECT_EQ(Fire(Message(kMidiControlChange, 0, 7, 90)).size(), 3u);
    reset.Command = 1;  // "Disable"
    ProcessSequencerOutput(&reset);
    EXPECT_TRUE(Fire(Message(kMidiControlChange, 0, 7, 90)).empty());
}

TEST_F(MidiTriggerTest, ACheckOfTheControllerAloneHandsItsValueToTheCue) {
    SetStandardMidiChannel(0, 1);
    Slot(0, kTriggerController, kTriggerCheckData1, 0, 7);
    Sent();
    // The value 90 that was received replaces the stored 1, because the slot checks the controller
    // number but not the value.
    EXPECT_EQ(Fire(Message(kMidiControlChange, 0, 7, 90)), (Bytes{0xB0, 20, 90}));
    // The stored cue keeps its own value and no range.
    const MIDI_TRIGGER_SLOT s = GetMidiTriggerSlot(0, 0);
    // The received value is put into the cue that is sent, not into the slot, so the next message
    // starts again from the stored 1.
    EXPECT_EQ(s.cue.Data2, 1);
    EXPECT_EQ(s.cue.InputRange, nullptr);
}

// A slot line marks its cue with the single bytes 0xC7 and 0xC8, so that shows pass between
// machines of every release; shows that hold « and » themselves (UTF-8) read the same, and the
// marks do not make the rest of a UTF-8 show read as Mac OS Roman.
TEST_F(MidiTriggerTest, TheShowSectionRoundTripsAndReadsBothFormsOfItsMarks) {
    Slot(2, kTriggerNoteOn, kTriggerCheckData1, 0, 64);
    std::vector<char> buffer(kListLineBufferSize);
    std::string text;
    WriteOneListToFSFile(&text, GetTheDefaultTriggerLinkedList(), buffer.data());
    // `rfind` with position 0 finds only a match at the very start of the text, so this checks how
    // the section begins.
    EXPECT_EQ(text.rfind("=Midi_Trigger_v2\r[0\r@*,0,0,", 0), 0u) << text;
    // The literal is split after \xC7 because a hex escape takes every hex digit that follows and
    // would swallow the 0. Behind the mark come device 0, type 16, command 7, and the cue's data:
    // 22 is slot 2 plus 20, then its value 1.
    const size_t line = text.find("@*,2,1,0,0,0,0,64,0,0,0\xC7" "0,16,7,22,1,");
    ASSERT_NE(line, std::string::npos) << text;
    // Lines end in a carriage return, so the byte just before it is the last one of the line.
    EXPECT_EQ(text.substr(text.find('\r', line) - 1, 2), "\xC8\r") << "the cue ends the line with 0xC8";
    EXPECT_EQ(text.find("\xC2\xAB"), std::string::npos);
    // The triggers are emptied first, so what is read back below can come only from the text.
    ResetMidiTriggersForTests(2);
    LINKEDLIST* registry[1] = {GetTheDefaultTriggerLinkedList()};
    ASSERT_TRUE(DataFSFileLoadParse(0, text, buffer.data(), 1, registry));
    MIDI_TRIGGER_SLOT back = GetMidiTriggerSlot(0, 2);
    EXPECT_EQ(back.triggerKind, kTriggerNoteOn);
    EXPECT_EQ(back.byte2Value2, 64);
    EXPECT_EQ(back.cue.Data1, 22);

    // Lines of other shows: a name field, ten numbers, the cue between the marks.
    const std::string cue = "0,16,7,5,9,0:0:0:0,0:0:0:0,*,*,0,*,*,0,*,*,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    struct Case {
        const char* what;
        std::string line;
        const char* name;
    } cases[] = {
        {"an older show (Mac OS Roman)", "@*,2,1,0,0,0,0,60,0,0,0\xC7" + cue + "\xC8", ""},
        {"a show with the marks in UTF-8", "@*,2,1,0,0,0,0,60,0,0,0\xC2\xAB" + cue + "\xC2\xBB", ""},
        {"a UTF-8 name beside the byte marks", "@Caf\xC3\xA9,2,1,0,0,0,0,60,0,0,0\xC7" + cue + "\xC8", "Caf\xC3\xA9"},
        {"a Mac OS Roman name", "@Caf\x8E,2,1,0,0,0,0,60,0,0,0\xC7" + cue + "\xC8", "Caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMidiTriggersForTests(2);
        // The unit number has spaces before it and a comma after it here, unlike the `[0` the
        // program writes, and both forms must be read.
        const std::string show = "=Midi_Trigger_v2\r[  1,\r" + c.line + "\r]\r\r";
        ASSERT_TRUE(DataFSFileLoadParse(0, show, buffer.data(), 1, registry));
        // Unit 1 comes from the bracket and slot 0 from the line's place as the first in its
        // block; the 2 after the name is not a slot number.
        back = GetMidiTriggerSlot(1, 0);
        EXPECT_EQ(back.triggerKind, kTriggerNoteOn);
        EXPECT_EQ(back.byte2Value2, 60);
        EXPECT_EQ(back.midiChannel, 0);
        EXPECT_EQ(back.triggerMode, kTriggerEveryTime);
        EXPECT_EQ(back.slotName, c.name);
        EXPECT_EQ(back.cue.DeviceType, 16);
        EXPECT_EQ(back.cue.Data2, 9);
    }

    // A name of more than 20 bytes is cut at a character, never inside one: the line stays UTF-8
    // apart from its marks, and the name reads back as written.
    ResetMidiTriggersForTests(2);
    // The name is 17 + 3 + 3 = 23 bytes. Reading keeps it whole; writing has room for the first
    // bullet, which ends at byte 20, and drops the second entirely.
    const std::string bullets = "12345678901234567\xE2\x80\xA2\xE2\x80\xA2";  // 17 digits, two bullets
    std::string show = "=Midi_Trigger_v2\r[0\r@" + bullets + ",2,1,0,0,0,0,60,0,0,0\xC7" + cue + "\xC8\r]\r\r";
    ASSERT_TRUE(DataFSFileLoadParse(0, show, buffer.data(), 1, registry));
    ASSERT_EQ(GetMidiTriggerSlot(0, 0).slotName, bullets);
    // The text is cleared so that the search below looks only at what is written now.
    text.clear();
    WriteOneListToFSFile(&text, GetTheDefaultTriggerLinkedList(), buffer.data());
    EXPECT_NE(text.find("@12345678901234567\xE2\x80\xA2,2,1,"), std::string::npos) << text;
    // Another empty start, so the shortened name can come only from the text just written and not
    // from the full name still in memory.
    ResetMidiTriggersForTests(2);
    ASSERT_TRUE(DataFSFileLoadParse(0, text, buffer.data(), 1, registry));
    EXPECT_EQ(GetMidiTriggerSlot(0, 0).slotName, "12345678901234567\xE2\x80\xA2");
}

}  // namespace
