// The 9-pin deck: its packets and reply parser as bytes, and the device started the way the
// program starts it, one deck on one end of a socat pair whose other end a python deck
// (tests/peers/ninepin_deck.py, written from the protocol) holds: commands, polling, cue-up and
// play, replies decoded into the cue lists' clock and the layers' sampled time, and the desk's
// DMX personality.
#include "devices/av/sony_deck.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/dmx_registry.h"
#include "devices/av/register.h"
#include "devices/framework/capture.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "sequencer/seams.h"
#include "sequencer/sequence_engine.h"
#include "sequencer/tracklist.h"
#include "shell/startup.h"
#include "support/serial_device_fixture.h"

using namespace orv;

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (uint8_t c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
        out += b;
    }
    return out;
}

TEST(NinePinProtocol, EachCommandHasItsPacket) {
    const ENCODED_SMPTE_FRAME t{1, 2, 3, 60};
    struct Case {
        int command;
        bool fps25;
        const char* bytes;
    } cases[] = {
        {1, false, "20 00 20"},       {2, false, "20 01 21"},          {3, false, "61 20 09 8a"},
        {4, false, "61 0a 01 6c"},    {5, false, "61 0c 01 6e"},       {6, false, "24 31 15 03 02 01 70"},
        {7, false, "20 0f 2f"},       {8, false, "00 11 11"},          {9, false, ""},
        {10, false, "20 10 30"},      {11, false, "20 20 40"},         {12, false, "21 11 00 32"},
        {13, false, "21 21 00 42"},   {14, false, "24 31 15 03 02 01 70"}, {0, false, ""},
        {15, false, ""},              {6, true, "24 31 12 03 02 01 6d"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(SonyCommandPacket(c.command, t, c.fps25)), c.bytes) << c.command;
    // Out-of-range fields: hours 30 and up as 30, minutes and seconds 60 and up as 00.
    EXPECT_EQ(Hex(SonyCommandPacket(6, ENCODED_SMPTE_FRAME{31, 60, 75, 0}, false)), "24 31 00 00 00 30 85");
    EXPECT_EQ(Time6BitToSony(29), 0x29);
    EXPECT_EQ(Time7BitToSony(59), 0x59);
}

TEST(NinePinProtocol, TheParserTakesGoodPacketsOnly) {
    struct Case {
        std::vector<uint8_t> bytes;
        int packets;
        const char* last;  // cmd1 cmd2 and data of the last packet
    } cases[] = {
        {{0x74, 0x04, 0x15, 0x03, 0x02, 0x01, 0x93}, 1, "74 04 15 03 02 01"},
        {{0x74, 0x04, 0x15, 0x03, 0x02, 0x01, 0x94}, 0, ""},           // bad checksum
        {{0x10, 0x01, 0x11}, 1, "10 01"},
        {{0x33, 0x55, 0x88, 0x10, 0x01, 0x11}, 1, "10 01"},            // groups 3, 5, 8 dropped
        {{0x1F, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x97}, 1,
         "1f 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"},           // 15 data bytes
    };
    for (const Case& c : cases) {
        SONY_PARSER p;
        int packets = 0;
        std::string last;
        for (uint8_t b : c.bytes) {
            if (!p.Feed(b)) continue;
            ++packets;
            std::vector<uint8_t> v{p.reply.cmd1, p.reply.cmd2};
            v.insert(v.end(), p.reply.data.begin(), p.reply.data.begin() + p.reply.count);
            last = Hex(v);
        }
        EXPECT_EQ(packets, c.packets) << Hex(c.bytes);
        EXPECT_EQ(last, c.last) << Hex(c.bytes);
    }
    int16_t t[4] = {-1, -1, -1, -1};
    const uint8_t good[4] = {0x15, 0x03, 0x02, 0x01};
    ASSERT_TRUE(DecodeSonyTime(good, t));
    EXPECT_EQ(t[0], 1);
    EXPECT_EQ(t[1], 2);
    EXPECT_EQ(t[2], 3);
    EXPECT_EQ(t[3], 15);
    // Non-decimal digits would decode to frame 45 or second 85: not a time.
    const uint8_t frames45[4] = {0x3F, 0x03, 0x02, 0x01}, seconds85[4] = {0x15, 0x7F, 0x02, 0x01};
    EXPECT_FALSE(DecodeSonyTime(frames45, t));
    EXPECT_FALSE(DecodeSonyTime(seconds85, t));
    EXPECT_EQ(t[3], 15);
}

TEST(NinePinProtocol, DMXPlayModesByLevel) {
    const int expect[][2] = {{0, 0}, {9, 0}, {10, 2}, {15, 2}, {25, 13}, {35, 1}, {45, 11}, {55, 10}, {65, 6}, {70, 0}, {255, 0}};
    for (const auto& e : expect) EXPECT_EQ(getSonyDMXPlayMode(e[0]), e[1]) << e[0];
    EXPECT_STREQ(getSonyDMXPlayModeString(5), "NoAction");
    EXPECT_STREQ(getSonyDMXPlayModeString(200), "N/A");
}

// A deck on a pseudo-terminal with the python deck at the far end.
class NinePinPeer : public orvtest::SerialDeviceTest {
protected:
    void SetUp() override {
        SerialDeviceTest::SetUp();
        if (!orvtest::HaveProgram("python3") || !orvtest::HaveProgram("socat")) GTEST_SKIP() << "python3 or socat missing";
        ResetCaptureForTests();
        ASSERT_TRUE(port_.Open(dir_.path(), "ttyDeck", "farDeck", false));

        InitDeviceList();
        // The capture monitor ("Status" window) as start-up makes it, then the decks.
        const PanelKindRow* capture = PanelKinds().Find(kPanelCapture);
        ASSERT_NE(capture, nullptr);
        capture->make();
        PanelKinds().Clear();
        RegisterAVDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelSonySerial);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kSonyPanelKind, 2), 1);
        InitSonyDevice();
        ASSERT_EQ(GetNumSony(), 2);
        ASSERT_TRUE(port_.Bind(GetSonyOutputPort(0), GetSonyInputPort(0)));
        ASSERT_EQ(GetSonyInputPort(0)->InputOutputType, kPortSerial);
        SetSonyFlags(0, 0);
        // The tick reads the port and sends queued cues.
        InitRealTimeProcess();
    }
    void ResetDevice() override {
        ResetSonyForTests();
        ResetCaptureForTests();
    }

    void StartPeer(const std::string& extra = "") {
        ASSERT_TRUE(peer_.Start("ninepin_deck.py", "--port '" + port_.farPath() + "' " + extra, dir_.path() / "deck.log"));
    }
    std::string Log() const { return peer_.Log(); }
    bool WaitForLog(const std::string& text, double seconds) const { return peer_.WaitFor(text, seconds); }
    bool WaitForPackets(size_t count, double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Received().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    template <class F>
    static bool WaitForValue(F done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The packets the deck received ("RX ..." lines), in order.
    std::vector<std::string> Received() const { return peer_.Lines("RX "); }
    static void Fire(short deck, short command, ENCODED_SMPTE_FRAME time = {}) {
        THE_SEQ_CUE cue = MakeSonyPanelCue(deck, command, &time);
        ProcessSequencerOutput(&cue);
    }

};

TEST_F(NinePinPeer, CommandsReachTheDeckOnePerService) {
    StartPeer();
    // Stop, Play, Eject, FF, Rewind, Jog -, Jog + in turn, each after the last arrived.
    const std::vector<std::pair<short, std::string>> sequence = {
        {1, "20 00 20"}, {2, "20 01 21"}, {7, "20 0f 2f"}, {10, "20 10 30"},
        {11, "20 20 40"}, {12, "21 11 00 32"}, {13, "21 21 00 42"}};
    for (size_t i = 0; i < sequence.size(); ++i) {
        Fire(0, sequence[i].first);
        ASSERT_TRUE(WaitForLog("RX " + sequence[i].second, 5)) << Log();
    }
    // A cue-up at 30 fps, 1:02:03 and 60 ticks; nothing else follows with polling off.
    Fire(0, 6, ENCODED_SMPTE_FRAME{1, 2, 3, 60});
    ASSERT_TRUE(WaitForLog("RX 24 31 15 03 02 01 70", 5)) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Received().size(), sequence.size() + 1) << Log();
    // Command 14: the cue-up, then Play one service later.
    const size_t before = Received().size();
    Fire(0, 14, ENCODED_SMPTE_FRAME{0, 0, 10, 0});
    ASSERT_TRUE(WaitForPackets(before + 2, 5)) << Log();
    const std::vector<std::string> got = Received();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[got.size() - 2], "24 31 00 10 00 00 65");
    EXPECT_EQ(got.back(), "20 01 21");
    // Two cues before a service: only the later is sent; out-of-range cues nothing.
    Fire(0, 1);
    Fire(0, 11);
    Fire(5, 1);
    Fire(0, 9);
    Fire(0, 0);
    ASSERT_TRUE(WaitForPackets(got.size() + 1, 5)) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Received().back(), "20 20 40");
    EXPECT_EQ(Received().size(), got.size() + 1) << Log();
}

TEST_F(NinePinPeer, PolledTimeFeedsTheClocksAndAcksAreCaptured) {
    CaptureButtonPress(1);  // input capture on (decoded cues)
    StartPeer("--start 01:02:03:15");
    SetSonyFlags(0, 1);  // poll, 30 fps
    ASSERT_TRUE(WaitForLog("RX 61 0c 01 6e", 5)) << Log();
    ASSERT_TRUE(WaitForLog("TX 74 04 15 03 02 01 93", 5)) << Log();
    ENCODED_SMPTE_FRAME t{};
    for (int i = 0; i < 200 && t.hours != 1; ++i) {
        ClockSeam().GetSonyTime(0, &t);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(t.hours, 1);
    EXPECT_EQ(t.mins, 2);
    EXPECT_EQ(t.secs, 3);
    EXPECT_EQ(t.frames, 60);  // frame 15 at 30 fps
    EXPECT_EQ(ClockSeam().GetNumSony(), 2);
    // A cue list on clock source 100 follows deck 1 on the play-bar tick.
    // The list is the tick's while it chases: its clock and time are set and read under the
    // sequencer's lock, as the program's windows do.
    TRACK_DEF* list = CreateTrack(0, "deck");
    ASSERT_NE(list, nullptr);
    auto listTime = [&] {
        SeqLock lock(SequencerMutex());
        return list->CurrentTime;
    };
    {
        SeqLock lock(SequencerMutex());
        list->ClockSource = 100;
    }
    ASSERT_TRUE(WaitForValue([&] { return listTime().hours == 1 && listTime().mins == 2; }, 5))
        << listTime().hours << ":" << listTime().mins;
    EXPECT_EQ(listTime().secs, 3);

    // Play: the deck's time runs, the layers see it sampled per frame and playing.
    Fire(0, 2);
    ASSERT_TRUE(WaitForLog("RX 20 01 21", 5));
    ASSERT_TRUE(WaitForLog("TX 10 01 11", 5));
    bool playing = false;
    ORV_CLOCK_TIME sampled;
    int32_t rate = 0;
    for (int i = 0; i < 100 && !playing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        RunFrameSteps(FramePhase::SampleDeckClocks);
        playing = EngineClocks().GetIsSonyPlaying(0);
    }
    EXPECT_TRUE(playing) << Log().substr(Log().size() > 2000 ? Log().size() - 2000 : 0);
    EXPECT_TRUE(EngineClocks().GetSampledSonyTimeWithFrameRate(0, &sampled, &rate));
    EXPECT_EQ(rate, 30);
    EXPECT_EQ(sampled.hours, 1);
    EXPECT_FALSE(EngineClocks().GetIsSonyPlaying(1));
    // The acknowledgement is captured as command 17 of device 19.
    CaptureNullProcess();
    bool acked = false;
    for (const THE_SEQ_CUE& cue : CapturedCues()) acked = acked || (cue.DeviceType == kSonyDevice && cue.Command == 17);
    EXPECT_TRUE(acked);

    // Polling off: the deck hears nothing more.
    SetSonyFlags(0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const size_t before = Received().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Received().size(), before);
}

TEST_F(NinePinPeer, DMXFiresOneCuePerArmAndCuesUpToTheDeskTime) {
    StartPeer();
    uint8_t u[512] = {};
    auto frame = [&](uint8_t enable, uint8_t command, uint8_t h, uint8_t m, uint8_t s, uint8_t f) {
        u[20] = enable;
        u[21] = command;
        u[22] = h;
        u[23] = m;
        u[24] = s;
        u[25] = f;
        DMXInputDeviceDoInputData(kSonyDMXInputKey, kSonyDevice, 0, 20, u);
    };
    // Search (65) at 0:00:00, frame level 255 on a 30 fps deck: frame 29.
    frame(0, 65, 0, 0, 0, 255);
    frame(255, 65, 0, 0, 0, 255);
    ASSERT_TRUE(WaitForLog("RX 24 31 29 00 00 00 7e", 5)) << Log();
    for (int i = 0; i < 10; ++i) frame(255, 15, 0, 0, 0, 255);  // held: nothing more
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Received().size(), 1u) << Log();
    frame(245, 15, 0, 0, 0, 0);
    frame(246, 15, 0, 0, 0, 0);  // a new arm: Play
    ASSERT_TRUE(WaitForLog("RX 20 01 21", 5)) << Log();
    // Hours level 255 is 59 rescaled, limited to 23.
    frame(0, 65, 255, 0, 0, 0);
    frame(255, 65, 255, 0, 0, 0);
    ASSERT_TRUE(WaitForLog("RX 24 31 00 00 00 23 78", 5)) << Log();
    // A deck that is not enabled, and a universe too short for the six channels.
    EXPECT_EQ(DMXInputDeviceDoInputData(kSonyDMXInputKey, kSonyDevice, 7, 20, u), 0);
    DMXInputDeviceDoInputData(kSonyDMXInputKey, kSonyDevice, 0, 509, u);
}

TEST_F(NinePinPeer, BadRepliesKeepTheTime) {
    SetSonyFlags(0, 0);
    const int far = orvtest::SocatPair::OpenFarEnd(port_.farPath());
    ASSERT_GE(far, 0);
    auto write = [&](std::vector<uint8_t> b) { ASSERT_EQ(::write(far, b.data(), b.size()), static_cast<ssize_t>(b.size())); };
    write({0x74, 0x04, 0x05, 0x20, 0x10, 0x00, 0xAD});  // 0:10:20:05
    ENCODED_SMPTE_FRAME t{};
    for (int i = 0; i < 200 && t.mins != 10; ++i) {
        GetSonyTime(0, &t);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(t.mins, 10);
    // Garbage, a bad checksum, non-decimal digits, a header promising 15 bytes then silence.
    write({0xFF, 0x88, 0x93});
    write({0x74, 0x04, 0x06, 0x20, 0x10, 0x00, 0x00});
    write({0x74, 0x04, 0x3F, 0x20, 0x10, 0x00, 0xE7});
    write({0x7F, 0x04, 0x01});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GetSonyTime(0, &t);
    EXPECT_EQ(t.mins, 10);
    EXPECT_EQ(t.secs, 20);
    EXPECT_EQ(t.frames, 20);
    EXPECT_EQ(GetSonyBadTimeReplies(0), 1u);
    ::close(far);
}

}  // namespace
