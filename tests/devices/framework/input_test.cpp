/*
 * Sends raw bytes through the input distribution and checks which device units they reach and
 * which cues come out. Feed hands each byte to NewParseSerialIn, which offers it to the parse
 * callbacks registered here; they compare it with the bindings and note accepted bytes in gSeen.
 * For device 16 the accepted bytes also build MIDI messages, which wait in a queue until the
 * play-bar tick or ConvertMidiInputToCues takes them and Input16 fills in the cue. Bindings and
 * log are globals because the callbacks are plain functions, so SetUp resets them for each test.
 */
#include "devices/framework/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "framework_fixture.h"
#include "sequencer/sequence_engine.h"

using namespace orv;

namespace {

// Device 16: a MIDI device with two units (unit 0 on MIDI endpoint 2, unit 1 on serial port 2).
// Device 19: a byte device with one unit on IP port 2.
SERIALDEVICE gMidiIn[2];
SERIALDEVICE gIpIn;
struct Seen {
    short device, unit, byte;
};
// Bytes accepted by a callback, in order of arrival.
std::vector<Seen> gSeen;

char* Name16(THE_SEQ_CUE*, char*) { return const_cast<char*>("Midi In"); }
char* Name19(THE_SEQ_CUE*, char*) { return const_cast<char*>("Deck"); }

// The unit indexes gMidiIn, so it is checked first. A true result from the parser means that the
// byte came from this binding's port, not that a message is complete: a lone 0x42 is logged too.
short Parse16(PARSEMIDIIN* r) {
    if (r->unit < 0 || r->unit > 1) return 0;
    if (!ParseMidiByteForBinding(r, &gMidiIn[r->unit], 16, nullptr)) return 0;
    gSeen.push_back({16, r->unit, r->byte});
    return 0;
}

// Only matches the port and logs the byte, so device 19 never queues a MIDI message.
short Parse19(PARSEMIDIIN* r) {
    if (!ParseInputIsForThisDevice(r, &gIpIn)) return 0;
    gSeen.push_back({19, r->unit, r->byte});
    return 0;
}

// Returning 1 reports that a cue was made. The unit goes into DeviceID, which is how the tests
// tell the two units' messages apart.
short Input16(MIDICOMMAND* c, THE_SEQ_CUE* cue) {
    cue->DeviceType = 16;
    cue->DeviceID = c->unit;
    cue->Command = c->kind;
    cue->Data1 = c->data1;
    cue->Data2 = c->data2;
    return 1;
}

class Input : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        gSeen.clear();
        gMidiIn[0] = SERIALDEVICE{};
        gMidiIn[1] = SERIALDEVICE{};
        gIpIn = SERIALDEVICE{};
        // Units 0 and 1 share index 2 but differ in port kind, as does device 19, so a match on
        // the index alone would reach the wrong unit.
        gMidiIn[0].InputOutputType = kPortMidi;
        gMidiIn[0].UseSerialPort = 2;
        gMidiIn[1].InputOutputType = kPortSerial;
        gMidiIn[1].UseSerialPort = 2;
        gIpIn.InputOutputType = kPortIP;
        gIpIn.UseSerialPort = 2;

        // The base SetUp has emptied the device table, so the list is made and both devices
        // registered anew for each test.
        InitDeviceList();
        CONTROL_DEVICE midi{};
        midi.DeviceString = &Name16;
        midi.NewInputParse = &Parse16;
        midi.InputProcess = &Input16;
        midi.unit = 0;
        RegisterDevice(16, &midi, 1);
        AddDeviceControlPanel(16, 1);
        // InputProcess stays null here; the last test relies on it.
        CONTROL_DEVICE deck{};
        deck.DeviceString = &Name19;
        deck.NewInputParse = &Parse19;
        RegisterDevice(19, &deck, 1);
    }

    static void Feed(int16_t source, int16_t port, std::initializer_list<int> bytes) {
        PARSEMIDIIN r{};
        r.sourceKind = source;
        r.portIndex = port;
        for (int b : bytes) {
            r.byte = static_cast<int16_t>(b);
            NewParseSerialIn(&r);
        }
    }
};

TEST_F(Input, ABytesReachesOnlyTheUnitsBoundToItsPort) {
    struct Case {
        int16_t source, port;
        std::vector<std::pair<short, short>> reached;  // (device, unit)
    };
    // The last two rows reach nobody: one has the right kind with the wrong index, the other the
    // right index with a kind that no binding here uses.
    const Case cases[] = {
        {kSourceSerial, 2, {{16, 1}}},
        {kSourceMidi, 2, {{16, 0}}},
        {kSourceIP, 2, {{19, 0}}},
        {kSourceSerial, 1, {}},
        {kSourceOldSerial, 2, {}},
    };
    for (const auto& c : cases) {
        gSeen.clear();
        Feed(c.source, c.port, {0x42});
        std::vector<std::pair<short, short>> got;
        for (const auto& s : gSeen) got.push_back({s.device, s.unit});
        EXPECT_EQ(got, c.reached) << c.source << "/" << c.port;
    }
}

TEST_F(Input, PortKindsMatchTheirSourceKinds) {
    struct Case {
        int16_t kind, index, source, port;
        bool match;
    };
    // An old serial source matches only kPortNone here; kPortOff and kPortNone2 refuse it even
    // with equal index. For the other kinds both kind and index must agree.
    const Case cases[] = {{kPortNone, 0, kSourceOldSerial, 0, true}, {kPortOff, 0, kSourceOldSerial, 0, false},
                          {kPortIP, 3, kSourceIP, 3, true},          {kPortMidi, 3, kSourceMidi, 3, true},
                          {kPortSerial, 3, kSourceSerial, 3, true},  {kPortSerial, 3, kSourceSerial, 4, false},
                          {kPortMidi, 3, kSourceSerial, 3, false},   {kPortNone2, 0, kSourceOldSerial, 0, false}};
    for (const auto& c : cases) {
        SERIALDEVICE b{};
        b.InputOutputType = c.kind;
        b.UseSerialPort = c.index;
        PARSEMIDIIN r{};
        r.sourceKind = c.source;
        r.portIndex = c.port;
        EXPECT_EQ(ParseInputIsForThisDevice(&r, &b), c.match) << c.kind << "/" << c.source;
    }
}

TEST_F(Input, ParsedMessagesComeBackToTheirOwnInstanceOnTheNextPlayBarTick) {
    // The real sequencer takes the parsed messages on its play-bar tick; the main thread's idle
    // work then records them into the current cue list, which is recording.
    orvtest::StartTheSequencer();
    TRACK_DEF* list = CreateTrack(0, "Recording");
    ASSERT_NE(list, nullptr);
    // Recording goes to the current cue list and needs its state set to recording, so both are set
    // before any byte is fed.
    SetCurrentCueListTrack(list, nullptr);
    list->PlayingState = kTrackRecording;
    const auto recorded = [list] {
        std::vector<THE_SEQ_CUE> cues;
        for (LISTNODE* n = GetFirstNode(list->Cues); n != nullptr; n = GetNextNode(n)) cues.push_back(*NodeCue(n));
        return cues;
    };
    platform::ManualClock clock;
    SetRealTimeClock(&clock);
    InitRealTimeProcess();
    // The clock moves only by Advance, so the real-time thread must already be asleep on it before
    // time is moved.
    ASSERT_TRUE(clock.WaitForSleeper());

    Feed(kSourceMidi, 2, {0x91, 0x3C, 0x64});     // unit 0: note on
    Feed(kSourceSerial, 2, {0xB0, 0x07, 0x20});   // unit 1: controller
    Feed(kSourceMidi, 5, {0x90, 0x40, 0x40});     // nobody's port
    // Without a tick the messages are still queued, so the main thread's step has nothing to
    // record.
    DoMidiInputProcessing();
    EXPECT_TRUE(recorded().empty());  // nothing before the tick
    clock.Advance(25 * platform::kNanosPerMilli);  // first tick: a play-bar tick
    // The thread sleeping again shows that the tick's work is finished.
    ASSERT_TRUE(clock.WaitForSleeper());
    // The clock is a local of this test, so the thread sleeping on it has to stop before the test
    // returns.
    StopRealTimeProcess();
    DoMidiInputProcessing();

    const std::vector<THE_SEQ_CUE> cues = recorded();
    // Three messages were fed, but the one on port 5 matches no binding and leaves no cue.
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].DeviceID, 0);
    EXPECT_EQ(cues[0].Command, kMidiNoteOn);
    EXPECT_EQ(cues[0].Data1, 60);
    EXPECT_EQ(cues[1].DeviceID, 1);
    EXPECT_EQ(cues[1].Command, kMidiControlChange);
    EXPECT_EQ(cues[1].Data2, 32);
    orvtest::StopTheSequencer();

    // The same conversion handed to a caller's own sink.
    Feed(kSourceSerial, 2, {0xB0, 0x07, 0x21});
    // Static, because a lambda passed as a plain function pointer cannot capture a local.
    static std::vector<THE_SEQ_CUE> made;
    made.clear();
    ConvertMidiInputToCues([](const THE_SEQ_CUE* cue, void*) { made.push_back(*cue); }, nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].DeviceID, 1);
    EXPECT_EQ(made[0].Data2, 33);
}

TEST_F(Input, CommandsForAnUnknownInstanceMakeNoCue) {
    MIDICOMMAND c{};
    c.device = 16;
    // Device 16 has units 0 and 1 only.
    c.unit = 5;
    THE_SEQ_CUE cue{};
    EXPECT_EQ(NewMidiInputProcess(&c, &cue), 0);
    c.device = 19;  // registered, but without InputProcess of its own
    c.unit = 0;
    EXPECT_EQ(NewMidiInputProcess(&c, &cue), 0);
    c.device = 120;
    EXPECT_EQ(NewMidiInputProcess(&c, &cue), 0);
}

}  // namespace
