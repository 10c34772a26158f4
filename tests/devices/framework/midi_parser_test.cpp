/*
 * Checks the MIDI byte parser by feeding it streams and reading back the messages it queued. Parse
 * empties the shared queue, passes the bytes one by one to ParseMidiIn with a fresh parser state,
 * then drains the queue in order. SysEx data takes another path: the bytes go into a ring given by
 * the caller, and the queued message holds only their start and count, so the ring must outlive
 * the messages. Each message also carries its device, unit, port and times.
 */
#include "devices/framework/midi_parser.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework_fixture.h"
#include "sequencer/sequence_engine.h"

using namespace orv;

namespace {

// A noteStatus of 0 means that the field is not compared. In the table 1 marks a note that came
// under a 0x9n status, even with velocity 0, and 2 one under 0x8n.
struct Expected {
    int16_t kind, data1, data2, noteStatus;
    uint8_t channel;
};

// The parser state lives for one call, so running status or an unfinished message cannot pass from
// one stream to the next. A ring keeps its contents and write position between calls.
std::vector<MIDICOMMAND> Parse(const std::vector<int>& bytes, SYSEXINBUFFER* ring = nullptr) {
    ClearMidiInBuffer();
    PARSEMIDIIN p{};
    // Source, port, device and unit are put in here and must come back unchanged in every message.
    p.sourceKind = 4;
    p.portIndex = 2;
    p.sysex = ring;
    p.command.device = 16;
    p.command.unit = 1;
    for (int b : bytes) {
        p.byte = static_cast<int16_t>(b);
        ParseMidiIn(&p);
    }
    std::vector<MIDICOMMAND> out;
    MIDICOMMAND c;
    while (ReadMidiInBuffer(&c)) out.push_back(c);
    return out;
}

class MidiParser : public orvtest::FrameworkTest {};

TEST_F(MidiParser, ByteStreamsGiveTheExpectedMessages) {
    struct Case {
        const char* what;
        std::vector<int> bytes;
        std::vector<Expected> expected;
    };
    // The low nibble of the status is the channel: 0x83 gives 3. Pitch bend sends its low seven
    // bits first, so 0x00 0x40 is 64 * 128 = 8192. In the song position row the last 0x64 no
    // longer has a status to belong to, so the note is never completed.
    const Case cases[] = {
        {"note on then running-status note on with velocity 0",
         {0x90, 0x3C, 0x64, 0x3C, 0x00},
         {{kMidiNoteOn, 60, 100, 1, 0}, {kMidiNoteOff, 60, 0, 1, 0}}},
        {"note off status", {0x83, 0x40, 0x10}, {{kMidiNoteOff, 64, 16, 2, 3}}},
        {"program change takes one byte; a second needs a new status", {0xC5, 0x05, 0x06}, {{kMidiProgramChange, 5, 0, 0, 5}}},
        {"pitch bend centre", {0xE0, 0x00, 0x40}, {{kMidiPitchBend, 8192, 0, 0, 0}}},
        {"control change with running status", {0xB2, 0x07, 0x64, 0x0A, 0x20},
         {{kMidiControlChange, 7, 100, 0, 2}, {kMidiControlChange, 10, 32, 0, 2}}},
        {"poly pressure", {0xA1, 0x30, 0x22}, {{kMidiPolyPressure, 48, 34, 0, 1}}},
        // A clock or active-sensing byte between two data bytes leaves the message whole.
        {"clock inside a controller", {0xB0, 0x07, 0xF8, 0x64}, {{kMidiControlChange, 7, 100, 0, 0}}},
        {"clock, start, stop inside running-status notes", {0x90, 0x3C, 0xF8, 0x64, 0xFA, 0x3E, 0xFC, 0x50},
         {{kMidiNoteOn, 60, 100, 1, 0}, {kMidiNoteOn, 62, 80, 1, 0}}},
        {"active sensing inside a note", {0x90, 0x3C, 0xFE, 0x64}, {{kMidiNoteOn, 60, 100, 1, 0}}},
        {"quarter frame between a note's data bytes is dropped", {0x90, 0x3C, 0xF1, 0x23, 0x64},
         {{kMidiNoteOn, 60, 100, 1, 0}}},
        {"song position ends running status", {0x90, 0x3C, 0xF2, 0x00, 0x00, 0x64}, {}},
        {"channel pressure is not used", {0xD0, 0x40, 0x40}, {}},
        {"data bytes without a status are ignored", {0x3C, 0x64}, {}},
        {"truncated note", {0x90, 0x3C}, {}},
        {"truncated pitch bend", {0xE0, 0x00}, {}},
        {"F0 F7 with no data bytes", {0xF0, 0xF7}, {}},
        {"SysEx on a device without a ring", {0xF0, 0x7F, 0x01, 0x02, 0xF7}, {}},
    };
    for (const auto& c : cases) {
        const auto got = Parse(c.bytes);
        // Stops the test on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.what << " #" << i;
            EXPECT_EQ(got[i].data1, c.expected[i].data1) << c.what << " #" << i;
            EXPECT_EQ(got[i].data2, c.expected[i].data2) << c.what << " #" << i;
            if (c.expected[i].noteStatus) {
                EXPECT_EQ(got[i].noteStatus, c.expected[i].noteStatus) << c.what;
            }
            EXPECT_EQ(got[i].channel, c.expected[i].channel) << c.what << " #" << i;
            EXPECT_EQ(got[i].device, 16) << c.what;
            EXPECT_EQ(got[i].unit, 1) << c.what;
            EXPECT_EQ(got[i].sourceKind, 4) << c.what;
            EXPECT_EQ(got[i].portIndex, 2) << c.what;
        }
    }
}

TEST_F(MidiParser, SysExGoesIntoTheDeviceRingAndIsFoundFromItsStart) {
    SYSEXINBUFFER ring{};
    ASSERT_NE(InitSysexBuffer(&ring, 8), nullptr);
    EXPECT_EQ(InitSysexBuffer(&ring, 8), nullptr);  // a ring gets its area once

    // Two messages: the second wraps round the end of the 8-byte area.
    auto got = Parse({0xF0, 1, 2, 3, 4, 5, 0xF7, 0xF0, 0x11, 0xF8, 0x12, 0x13, 0x14, 0xF7}, &ring);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, kMidiSysEx);
    // The count covers data bytes only, without F0 and F7.
    EXPECT_EQ(got[0].data1, 5);
    EXPECT_EQ(got[0].sysexStart, ring.start);
    EXPECT_EQ(got[1].data1, 4);  // the clock byte inside is not data
    std::vector<int> second;
    unsigned char* p = got[1].sysexStart;
    // After the first message's five bytes at most three are left before the end of the area, so
    // these four cannot lie in one piece. Stepping with p + 1 would leave the area; the helper
    // goes from the last byte to the first.
    for (int i = 0; i < got[1].data1; ++i, p = GetNextByteFromSysExBuffer(&ring, p)) second.push_back(*p);
    EXPECT_EQ(second, (std::vector<int>{0x11, 0x12, 0x13, 0x14}));
    EXPECT_EQ(GetNextByteFromSysExBuffer(&ring, ring.last), ring.start);
    // ring.last is the last byte itself, so one further is outside the ring and gives null.
    EXPECT_EQ(GetNextByteFromSysExBuffer(&ring, ring.last + 1), nullptr);

    // Longer than the ring: dropped whole instead of queued over its own start.
    EXPECT_TRUE(Parse({0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7}, &ring).empty());
    // Without an end: nothing is queued, and the next status starts cleanly.
    got = Parse({0xF0, 1, 2, 3, 0x90, 0x3C, 0x64}, &ring);
    // The 0x90 status abandons the unfinished SysEx, and its note is parsed as usual.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, kMidiNoteOn);
    FreeSysexBuffer(&ring);
}

TEST_F(MidiParser, TimesComeFromTheSequencerAndAFullQueueRefusesTheNewest) {
    // The real sequencer: the record time is the current cue list's time, the absolute time
    // its play bar's.
    orvtest::StartTheSequencer();
    TRACK_DEF* list = CreateTrack(0, "Current");
    ASSERT_NE(list, nullptr);
    SetCurrentCueListTrack(list, nullptr);
    // All eight numbers differ, so a swap of the two times or of their fields would show.
    list->CurrentTime = {0, 1, 2, 3};
    PLAYBAR_CLOCKS clocks{};
    clocks.absolute = {4, 5, 6, 7};
    SetPlayBarClocksForTests(clocks);
    auto got = Parse({0x90, 0x3C, 0x64});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].recordTime, (ENCODED_SMPTE_FRAME{0, 1, 2, 3}));
    EXPECT_EQ(got[0].absoluteTime, (ENCODED_SMPTE_FRAME{4, 5, 6, 7}));
    orvtest::StopTheSequencer();

    // 400 controllers between two reads: the first 399 wait in order, the newest is refused
    // and counted; once read, the queue takes commands again.
    const uint64_t refusedBefore = MidiInQueueRefusals();
    std::vector<int> bytes{0xB0};
    // One status byte serves all 400 pairs by running status. The pair numbers the message while
    // both bytes stay below 128: i = 300 gives 44 and 2. The refused one is i = 399, which is 15
    // and 3.
    for (int i = 0; i < 400; ++i) bytes.insert(bytes.end(), {i % 128, i / 128});
    got = Parse(bytes);
    ASSERT_EQ(got.size(), 399u);
    for (int i = 0; i < 399; ++i) {
        EXPECT_EQ(got[static_cast<size_t>(i)].data1, i % 128);
        EXPECT_EQ(got[static_cast<size_t>(i)].data2, i / 128);
    }
    EXPECT_EQ(MidiInQueueRefusals() - refusedBefore, 1u);
    // Parse has drained the queue, so a new message fits and the refusal count stays at one.
    EXPECT_EQ(Parse({0xB0, 7, 9}).size(), 1u);
    EXPECT_EQ(MidiInQueueRefusals() - refusedBefore, 1u);
}

}  // namespace
