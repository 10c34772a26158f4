// The I/O capture monitor: records of bytes and cues in and out, their texts, the options, the
// record limit, and device 21 switching capture from a cue.
#include "devices/framework/capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/framework/framework_fixture.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/register.h"
#include "devices/framework/timecode.h"
#include "shell/startup.h"
#include "sequencer/playbar.h"
#include "sequencer/tracklist.h"
#include "core/lists.h"
#include "sequencer/sequence_engine.h"
#include "support/free_port.h"

using namespace orv;

namespace {

// Base for the monitor's tests. They switch capture with button presses, offer bytes or cues, and
// then let CaptureNullProcess move what was caught into the list that CapturedCues returns. A test
// that reads the list without that pass sees only what an earlier pass delivered.
class Capture : public orvtest::FrameworkTest {
protected:
    // The reset comes after registration and before the window is made, so switches, count and
    // records left by an earlier test can't reach this one.
    void SetUp() override {
        FrameworkTest::SetUp();
        InitDeviceList();
        RegisterDeviceFramework();
        ResetCaptureForTests();
        // The Status window as start-up makes it.
        const PanelKindRow* row = PanelKinds().Find(kPanelCapture);
        // A failed ASSERT returns from SetUp, so make() isn't called through a null row, and the
        // test body is then skipped.
        ASSERT_NE(row, nullptr);
        row->make();
    }
    void TearDown() override {
        ResetCaptureForTests();
        FrameworkTest::TearDown();
    }
    // Drains the pending records first, then gives each one as "device|command". The list isn't
    // emptied, so a second call with nothing new returns the same rows. The loop copies each cue
    // because the text functions take a pointer they may write through.
    static std::vector<std::string> Texts() {
        CaptureNullProcess();
        std::vector<std::string> out;
        for (THE_SEQ_CUE cue : CapturedCues()) {
            char device[256] = "", command[256] = "";
            GetDeviceString(&cue, device);
            GetCommandString(&cue, command);
            out.push_back(std::string(device) + "|" + command);
        }
        return out;
    }
    // The braces zero the packet, so its length starts at 0 and serves as the write index: {0x41,
    // 0x0A, 0xFF} ends with length 3.
    static DATAPACKET Packet(std::initializer_list<uint8_t> bytes) {
        DATAPACKET p{};
        for (uint8_t b : bytes) p.data[p.length++] = b;
        return p;
    }
};

// The packet is offered twice, and only the second offer, made with both output and written bytes
// switched on, may leave rows. Each row shows the byte in hex, in decimal and as a character; 0x0A
// and 0xFF have no printable form here and appear as a blank.
TEST_F(Capture, APacketWrittenGivesOneOutCharRecordPerByteWithOneTimeOfDay) {
    DATAPACKET packet = Packet({0x41, 0x0A, 0xFF});
    SERIALDEVICE port{};
    port.InputOutputType = 6;  // an IP port
    // The port index counts from 0 while the label counts from 1, so index 1 is expected as "TCP 2
    // out".
    port.UseSerialPort = 1;
    CaptureServices().CaptureOutputPacket(&packet, &port);
    EXPECT_TRUE(Texts().empty()) << "output capture is off at start-up";

    CaptureButtonPress(7);  // output on
    CaptureButtonPress(11);  // bytes written
    CaptureServices().CaptureOutputPacket(&packet, &port);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Out Char|0x41   65   'A' ", "Out Char|0xa   10   ' ' ",
                                                 "Out Char|0xff  255   ' ' "}));
    const auto& records = CapturedCues();
    ASSERT_EQ(records.size(), 3u);
    // Each record's start time is compared with the first one's: the time is taken once for the
    // packet, not once for each byte.
    for (const THE_SEQ_CUE& r : records) EXPECT_EQ(std::memcmp(&r.CueStart, &records[0].CueStart, sizeof r.CueStart), 0);
    char label[32];
    CaptureSourceLabel(&records[0], label, sizeof label);
    EXPECT_STREQ(label, "TCP 2 out");
}

TEST_F(Capture, OptionsChooseWhatIsRecordedAndTimeErrorsAlwaysAre) {
    CaptureButtonPress(1);  // input on; options 0x101: decoded cues, not received bytes
    PARSEMIDIIN in{};
    in.sourceKind = 1;
    in.portIndex = 0;
    in.byte = 'x';
    // Offered while the option for received bytes is still off, so it must leave no record. The
    // three expected below are the decoded cue, the time code error and the debug value, in the
    // order of the calls.
    CaptureServices().CaptureSerialBytesIn(&in);
    THE_SEQ_CUE decoded{};
    decoded.DeviceType = kCaptureDevice;
    decoded.Command = kCaptureValue;
    decoded.Data1 = 42;
    CaptureDecodedCue(&decoded);
    ENCODED_SMPTE_FRAME t{1, 2, 3, 4};
    CaptureMTCErrors(&t, 5);
    CaptureForDebug(nullptr, 7);
    EXPECT_EQ(Texts().size(), 3u);
    const std::vector<std::string> texts = Texts();  // nothing new
    ASSERT_EQ(CapturedCues().size(), 3u);
    EXPECT_EQ(CapturedCues()[0].Command, kCaptureValue);
    EXPECT_EQ(CapturedCues()[1].Command, kCaptureMTCError);
    // Starts non-empty, so the empty text expected below can't come from a buffer that was blank
    // already.
    char device[256] = "x";
    THE_SEQ_CUE debug = CapturedCues()[2];
    EXPECT_STREQ(GetDeviceString(&debug, device), "") << "a debug record without a label";

    // With received bytes switched on, an "In Char" row with its port.
    CaptureButtonPress(10);
    // The same byte as before, now recorded: 'x' is 0x78 or 120, and port index 0 gives "TCP 1
    // in".
    CaptureServices().CaptureSerialBytesIn(&in);
    CaptureNullProcess();
    ASSERT_EQ(CapturedCues().size(), 4u);
    THE_SEQ_CUE byte = CapturedCues()[3];
    char command[256] = "";
    EXPECT_STREQ(GetDeviceString(&byte, device), "In Char");
    EXPECT_STREQ(GetCommandString(&byte, command), "0x78  120   'x' ");
    CaptureSourceLabel(&byte, device, sizeof device);
    EXPECT_STREQ(device, "TCP 1 in");

    // A debug record of a command event keeps its label.
    CaptureForDebug("AE do script ", 11);
    CaptureNullProcess();
    THE_SEQ_CUE labelled = CapturedCues().back();
    EXPECT_STREQ(GetDeviceString(&labelled, device), "AE do script ");
    const std::string shown = GetCommandString(&labelled, command);
    // Guards the subtraction below: size() is unsigned, so a text shorter than 8 would wrap round
    // and substr would throw. The tail " 11  0xb" is exactly 8 characters.
    ASSERT_GE(shown.size(), 8u);
    EXPECT_EQ(shown.substr(shown.size() - 8), " 11  0xb") << shown;
}

// Each packet adds 249 records. The threads bring the count to 8 * 249 = 1992, still under the
// limit; two more packets make 2241 and 2490, and the next one crosses 2495 and turns both
// switches off.
TEST_F(Capture, BothSwitchesGoOffAtTheRecordLimitAndPressingAgainStartsTheCount) {
    CaptureButtonPress(1);
    CaptureButtonPress(7);
    CaptureButtonPress(11);
    DATAPACKET packet{};
    packet.length = 249;
    // Producers on several threads at once, as the ports are; the main thread drains between.
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&packet] {
            // Each thread passes its own copy, because the service takes a non-const pointer and
            // the threads run at the same time. The shared packet is only read, and it outlives
            // them because they are joined below.
            DATAPACKET mine = packet;
            for (int i = 0; i < 2; ++i) CaptureServices().CaptureOutputPacket(&mine, nullptr);
        });
    // All producers must have finished before the drain, or the exact count checked next would
    // depend on timing.
    for (auto& p : producers) p.join();
    CaptureNullProcess();
    EXPECT_EQ(GetCaptureState().count, 8 * 249);
    EXPECT_EQ(GetCaptureState().output, 1);
    // The bound of 3000 ends the loop even if the switch never goes off, so a failure shows in the
    // checks below and not as a hang.
    while (GetCaptureState().output != 0 && GetCaptureState().count < 3000) {
        CaptureServices().CaptureOutputPacket(&packet, nullptr);
        CaptureNullProcess();
    }
    const CAPTURE_STATE state = GetCaptureState();
    EXPECT_EQ(state.input, 0);
    EXPECT_EQ(state.output, 0);
    // The range allows the count to stop anywhere within the crossing packet: at least 2495 and at
    // most 2743.
    EXPECT_GE(state.count, 2495);
    EXPECT_LT(state.count, 2495 + 249) << "off within the packet that reached the limit";
    EXPECT_EQ(CapturedCues().size(), static_cast<size_t>(state.count));
    CaptureServices().CaptureOutputPacket(&packet, nullptr);
    CaptureNullProcess();
    const size_t kept = CapturedCues().size();
    EXPECT_EQ(GetCaptureState().count, state.count) << "switched off: nothing more";
    // Switching output on again restarts the count at 0 but leaves the list alone, so from here on
    // the count and the list size differ.
    CaptureButtonPress(7);
    EXPECT_EQ(GetCaptureState().count, 0);
    EXPECT_EQ(CapturedCues().size(), kept) << "the list keeps its records until Clear";
}

// Sends the switching cues straight through the sequencer's output. CaptureNullProcess runs after
// them and before each check, since that pass is where their effect is looked for.
TEST_F(Capture, CuesOfDevice21SwitchCaptureAndClearTheList) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kCaptureDevice;
    for (int16_t command : {kCaptureInputOn, kCaptureOutputOn}) {
        cue.Command = command;
        ProcessSequencerOutput(&cue);
    }
    CaptureNullProcess();
    EXPECT_EQ(GetCaptureState().input, 1);
    EXPECT_EQ(GetCaptureState().output, 1);
    THE_SEQ_CUE decoded{};
    decoded.DeviceType = kCaptureDevice;
    decoded.Command = kCaptureValue;
    CaptureDecodedCue(&decoded);
    CaptureNullProcess();
    // Without a record in the list here, the clear that follows would prove nothing.
    EXPECT_FALSE(CapturedCues().empty());
    cue.Command = kCaptureClear;
    ProcessSequencerOutput(&cue);
    CaptureNullProcess();
    // The clear was itself sent while output capture was on: the list is emptied first, then
    // the clear's own record arrives.
    ASSERT_EQ(CapturedCues().size(), 1u);
    EXPECT_EQ(CapturedCues()[0].Command, kCaptureClear);
    char text[256] = "";
    EXPECT_STREQ(GetCommandString(&cue, text), "Clear");
}

// The same three cues played by a cue list: the play bar's tick sends them to the monitor, whose
// main-thread pass acts on them.
TEST_F(Capture, CuesOfDevice21InACueListSwitchCaptureAndClearTheList) {
    orvtest::StartTheSequencer();
    TRACK_DEF* list = CreateTrack(0, "Monitor");
    ASSERT_NE(list, nullptr);
    const struct {
        // The first two cues have to fall within the first 10 calls of PlayBarTick and the clear
        // within the next 60, so the switches can be checked before the list is emptied.
        long ticks;
        int16_t command;
    } cues[] = {{1, kCaptureInputOn}, {2, kCaptureOutputOn}, {40, kCaptureClear}};
    for (const auto& c : cues) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kCaptureDevice;
        cue.Command = c.command;
        cue.CueStart = TicksToTime(c.ticks);
        // Held for one insertion and released at the end of each pass of the loop, since the cue
        // list is shared with the running sequencer.
        SeqLock lock(SequencerMutex());
        ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1);
    }
    ASSERT_EQ(FindSequence(2, list->Number, nullptr), list);
    for (int i = 0; i < 10; ++i) PlayBarTick();
    CaptureNullProcess();
    EXPECT_EQ(GetCaptureState().input, 1) << "cue 11 switched input capture on";
    EXPECT_EQ(GetCaptureState().output, 1) << "cue 12 switched output capture on";
    // Puts a known record in the list, so that the single record left after the clear shows that
    // something was removed.
    CaptureForDebug("between", 1);
    CaptureNullProcess();
    ASSERT_FALSE(CapturedCues().empty());
    for (int i = 0; i < 60; ++i) PlayBarTick();
    CaptureNullProcess();
    // The clear went out with output capture on: the list holds only the clear's own record.
    ASSERT_EQ(CapturedCues().size(), 1u);
    EXPECT_EQ(CapturedCues()[0].Command, kCaptureClear);
    orvtest::StopTheSequencer();
}

TEST_F(Capture, TheOptionsAreKeptInTheSettingsFile) {
    LoadPreferencesFile(kPrefsSettings);
    // Adds the received-bytes option to the starting 0x101, giving 0x103. The shutdown message is
    // what writes it to the settings.
    CaptureButtonPress(10);
    SendDeviceMessage(kCaptureDevice, kDeviceMsgShutDown, nullptr);
    int32_t stored = 0;
    ASSERT_TRUE(GetIntegerPreferences(kPrefsSettings, "Capture/Options", &stored));
    EXPECT_EQ(stored, 0x103);
    // Resets the state in memory between saving and loading, so the value checked last comes from
    // the stored setting.
    ResetCaptureForTests();
    LoadCaptureOptions();
    EXPECT_EQ(GetCaptureState().options, 0x103);
}

// A socat UDP peer on 127.0.0.2 facing an IP port of the program on 127.0.0.1: what the port
// layer sends it and what it sends back are recorded byte by byte.
class CapturePeer : public Capture {
protected:
    void SetUp() override {
        Capture::SetUp();
        ResetTCPIPPortsForTest();
    }
    void TearDown() override {
        // The test for a positive id matters: kill with -1, the initial value, would signal every
        // process the user may signal. waitpid then collects the child so no zombie is left.
        if (receiver_ > 0) {
            ::kill(receiver_, SIGTERM);
            int status = 0;
            ::waitpid(receiver_, &status, 0);
        }
        ShutdownSocketsTCPIP();
        ResetTCPIPPortsForTest();
        Capture::TearDown();
    }
    // socat receiving on 127.0.0.2:port into `file`.
    void StartReceiver(uint16_t port, const std::string& file) {
        // The child only redirects its output and becomes socat. If that fails it leaves through
        // _exit, so it never runs the test program's own clean-up or further tests.
        receiver_ = ::fork();
        if (receiver_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string from = "UDP-RECV:" + std::to_string(port) + ",bind=127.0.0.2,reuseaddr";
            const std::string to = "OPEN:" + file + ",creat,append";
            ::execlp("socat", "socat", "-u", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Keeps the rows whose text begins with the given device name; rfind with position 0 matches
    // at the start only.
    static std::vector<std::string> Rows(const char* device) {
        std::vector<std::string> rows;
        for (const std::string& t : Texts())
            if (t.rfind(device, 0) == 0) rows.push_back(t);
        return rows;
    }
    pid_t receiver_ = -1;
};

TEST_F(CapturePeer, BytesToAndFromASocatUdpPeerGiveOneRowEach) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
    orvtest::TempDir dir;
    const uint16_t port = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    const std::string received = (dir.path() / "received").string();
    setSocketsTCPIPPortParameter(0, "127.0.0.2", "Peer", port, 1, kUDPPort);
    SetTCPIPPortCountForTest(1);
    InitialiseSocketsIPPorts();
    ONETCPIPPORT* ip = GetTCPIPSocketPortForStatus(0);
    ASSERT_NE(ip, nullptr);
    // The socket is opened in the background, so this polls for up to 250 * 20 ms = 5 seconds.
    for (int i = 0; i < 250 && ip->udpReceiveSocket.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ip->udpReceiveSocket.load(), 0);
    StartReceiver(port, received);
    // socat makes its file once both its ends are open.
    for (int i = 0; i < 250 && ::access(received.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    CaptureButtonPress(1);   // input on
    CaptureButtonPress(10);  // bytes received
    CaptureButtonPress(7);   // output on
    CaptureButtonPress(11);  // bytes written
    // Three bytes out through the port layer, as a device writes them.
    SERIALDEVICE binding{};
    binding.InputOutputType = kPortIP;
    binding.UseSerialPort = 0;
    const uint8_t bytes[3] = {0x41, 0x0A, 0xFF};
    std::string got;
    // A UDP packet can be lost, so it is sent again after 25 * 20 ms without a full answer, at
    // most 20 times. More than one copy may therefore be recorded, which is why the checks below
    // look at the first three rows and at a multiple of three.
    for (int attempt = 0; attempt < 20 && got.size() < 3; ++attempt) {
        GeneralSerialDataOut(bytes, 3, &binding);
        for (int i = 0; i < 25 && got.size() < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            got = orvtest::ReadFile(received);
        }
    }
    ASSERT_GE(got.size(), 3u) << "socat received the packet";
    EXPECT_EQ(got.substr(0, 3), std::string("A\n\xFF"));
    const std::vector<std::string> out = Rows("Out Char");
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 3),
              (std::vector<std::string>{"Out Char|0x41   65   'A' ", "Out Char|0xa   10   ' ' ", "Out Char|0xff  255   ' ' "}));
    EXPECT_EQ(out.size() % 3, 0u) << "whole packets only";

    // socat sends two bytes from 127.0.0.2 to the port: two "In Char" rows from TCP 1.
    const std::string send = "printf 'hi' | socat -u - UDP-SENDTO:127.0.0.1:" + std::to_string(port) + ",bind=127.0.0.2";
    ASSERT_EQ(std::system(send.c_str()), 0);
    std::vector<std::string> in;
    // Each pass collects the rows afresh and doesn't append, so polling can't count a byte twice.
    for (int i = 0; i < 250 && in.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        in = Rows("In Char");
    }
    EXPECT_EQ(in, (std::vector<std::string>{"In Char|0x68  104   'h' ", "In Char|0x69  105   'i' "}));
    const auto& records = CapturedCues();
    ASSERT_FALSE(records.empty());
    char label[32];
    CaptureSourceLabel(&records.back(), label, sizeof label);
    EXPECT_STREQ(label, "TCP 1 in");
}

}  // namespace
