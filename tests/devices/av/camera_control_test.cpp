// The camera control device started the way the program starts it, its units on one end of a
// socat pair: cues, DMX levels and the panel change values, the sender (run here on a clock the
// test moves) paces the commands, and the far end reads the bytes each protocol puts on the wire.
#include "devices/av/camera_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <algorithm>
#include <thread>
#include <vector>

#include "control/dmx_registry.h"
#include "core/seam.h"
#include "devices/av/register.h"
#include "devices/framework/capture.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "platform/threads/threads.h"
#include "shell/startup.h"
#include "support/free_port.h"
#include "support/serial_device_fixture.h"

using namespace orv;

namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
        out += b;
    }
    return out;
}

class CameraControl : public orvtest::SerialDeviceTest {
protected:
    void SetUp() override {
        SerialDeviceTest::SetUp();
        ResetCaptureForTests();
        ASSERT_TRUE(port_.Open(dir_.path(), "ttyCam", "farCam"));
        InitDeviceList();
        const PanelKindRow* capture = PanelKinds().Find(kPanelCapture);
        ASSERT_NE(capture, nullptr);
        capture->make();
        PanelKinds().Clear();
        RegisterAVDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelCamera);
        ASSERT_NE(row, nullptr);
        row->make();
        SetCameraClock(&clock_);
    }
    void TearDown() override {
        SetCameraClock(nullptr);
        SerialDeviceTest::TearDown();
    }
    void ResetDevice() override {
        ResetCamerasForTests();
        ResetCaptureForTests();
    }

    // `count` units, every one of `type` on the socat port, each at address 0.
    void Start(short count, int16_t type) {
        ASSERT_EQ(SetNumberControlPanelDevices(kCameraPanelKind, count), 1);
        InitCameraDevice();
        ASSERT_EQ(GetNumCameras(), count);
        for (short u = 0; u < count; ++u) {
            ONE_CAMERA_CONTROLLER* c = GetCamera(u);
            ASSERT_TRUE(port_.Bind(&c->outputPort, &c->inputPort));
            SetCameraType(u, type);
        }
    }
    // The unit's current values count as sent (the start-up defaults out of the way).
    static void Settle(short unit) {
        ONE_CAMERA_CONTROLLER* c = GetCamera(unit);
        for (int i = 0; i < kCameraParams; ++i) c->lastSent[static_cast<size_t>(i)].store(c->current[static_cast<size_t>(i)].load());
    }
    static void Set(short unit, int16_t parameter, int32_t value) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kCameraDevice;
        cue.DeviceID = unit;
        cue.Command = 1;
        cue.Data1 = parameter;
        cue.lData5 = value;
        ProcessSequencerOutput(&cue);
    }
    // One sender pass a second later than the last (every class timer has run out).
    void Pass() {
        clock_.Advance(platform::kNanosPerSecond);
        CameraRealTimeProcess();
    }
    // The next serial command: a pass that builds it when none waits, and a pass that sends it.
    std::string Next(size_t want) {
        if (CameraQueuedCommands() == 0) Pass();
        if (CameraQueuedCommands() == 0) return Quiet();
        Pass();
        return port_.Read(want);
    }
    std::string Quiet() { return port_.Quiet(); }

    // A camera peer (tests/peers/camera_peer.py), each with a log of its own: a later peer must not
    // be taken as ready by an earlier one's line.
    void StartPeer(const std::string& args) {
        ASSERT_TRUE(peer_.Start("camera_peer.py", args, dir_.path() / ("peer" + std::to_string(++peers_) + ".log")));
    }
    std::string PeerLog() const { return peer_.Log(); }
    bool WaitForPeer(const std::string& text, double seconds) const { return peer_.WaitFor(text, seconds); }

    platform::ManualClock clock_{platform::kNanosPerSecond};
    int peers_ = 0;
};

// What each protocol puts on the wire for one change, the unit's other values already sent.
TEST_F(CameraControl, EachProtocolSendsItsCommand) {
    struct Case {
        int16_t type;
        int32_t address;
        std::vector<std::pair<int16_t, int32_t>> values;
        const char* bytes;
    } cases[] = {
        {21, 0, {{3, 2000}}, "81 01 04 47 00 07 0d 00 ff"},
        {21, 6, {{3, 2000}}, "87 01 04 47 00 07 0d 00 ff"},
        // 5-digit pan of the BRC-300: the low 20 bits of -35413, speed 24 when none is set.
        {21, 0, {{1, -35413}}, "81 01 06 02 18 00 0f 07 05 0a 0b 00 00 00 00 ff"},
        // 4-digit pan-tilt with both speeds.
        {20, 0, {{1, 1000}, {2, -1}}, "81 01 06 02 18 18 00 03 0e 08 0f 0f 0f 0f ff"},
        {21, 0, {{4, 27}}, "81 01 04 4b 00 00 00 00 ff"},                    // iris "Close"
        {21, 0, {{6, 12}}, "81 01 04 35 02 ff"},                             // white balance "Outdoor"
        {21, 0, {{15, 13}}, "81 01 04 39 03 ff"},                            // exposure "Manual"
        {10, 0, {{1, 0x8000}, {2, 0x8000}}, "23 55 38 30 30 30 38 30 30 30 08 0d"},
        {10, 0, {{1, 0x1111}, {2, 0x1111}}, "23 55 31 31 31 31 31 31 31 31 01 0d"},
        {10, 0, {{1, 0x1111}, {2, 0x1178}}, "23 55 31 31 31 31 31 31 37 38 0e 0d"},
        {10, 0, {{7, 9}}, "02 4f 47 55 3a 30 39 03 0d"},
        {30, 0, {{1, 18000}}, "ff 01 00 4b 46 50 e2"},
        {30, 2, {{12, 2}}, "ff 03 00 2b 00 01 2f"},
        {40, 0, {{3, 200}}, "38 35 43 38 0d"},
    };
    Start(1, 0);
    for (const Case& c : cases) {
        SetCameraType(0, c.type);
        GetCamera(0)->address.store(c.address);
        // The values the case sets differ from those last sent, all else was sent.
        for (const auto& [p, v] : c.values) GetCamera(0)->current[static_cast<size_t>(p)].store(v + 1);
        Settle(0);
        for (const auto& [p, v] : c.values) Set(0, p, v);
        const std::string want = c.bytes;
        EXPECT_EQ(Hex(Next((want.size() + 1) / 3)), want) << "type " << c.type;
        EXPECT_EQ(Next(1), "") << "sent again: type " << c.type;
    }
}

TEST_F(CameraControl, ChangesGoOutOneCommandPerCallInParameterOrder) {
    Start(1, 21);
    Settle(0);
    Set(0, 3, 2000);
    Set(0, 1, 100);
    EXPECT_EQ(Hex(Next(16)), "81 01 06 02 18 00 00 00 00 06 04 00 00 00 00 ff");
    EXPECT_EQ(Hex(Next(9)), "81 01 04 47 00 07 0d 00 ff");

    // Panasonic zoom: 0 sends nothing, the old value again sends it again.
    SetCameraType(0, 10);
    Settle(0);
    Set(0, 3, 250);
    EXPECT_EQ(Next(8), "#AYZ250\r");
    Set(0, 3, 0);
    EXPECT_EQ(Next(1), "");
    Set(0, 3, 250);
    EXPECT_EQ(Next(8), "#AYZ250\r");
}

TEST_F(CameraControl, AVISCAUnitSendsItsNonZeroDefaultsOnceZoomFirst) {
    Start(1, 21);
    EXPECT_EQ(Hex(Next(9)), "81 01 04 47 00 03 0e 08 ff");   // zoom 1000
    EXPECT_EQ(Hex(Next(9)), "81 01 04 4b 00 00 01 01 ff");   // iris F1.6
    EXPECT_EQ(Hex(Next(9)), "81 01 04 48 00 03 0e 08 ff");   // focus 1000
    EXPECT_EQ(Hex(Next(6)), "81 01 04 35 00 ff");            // white balance auto
    EXPECT_EQ(Hex(Next(9)), "81 01 04 4c 00 00 00 01 ff");   // gain 0 dB
    EXPECT_EQ(Hex(Next(6)), "81 01 04 38 02 ff");            // auto focus
    EXPECT_EQ(Hex(Next(6)), "81 01 04 39 00 ff");            // auto exposure
    EXPECT_EQ(Hex(Next(9)), "81 01 04 4a 00 00 00 08 ff");   // shutter 1/100
    EXPECT_EQ(Hex(Next(9)), "81 01 04 4e 00 00 00 07 ff");   // exposure compensation 0 dB
    EXPECT_EQ(Next(1), "");
}

TEST_F(CameraControl, AutomaticCameraSelectPrecedesEachCommand) {
    Start(3, 10);
    for (short u = 0; u < 3; ++u) Settle(u);
    SetCameraType(2, 11);  // "Panasonic 1 - auto Camera Select" on unit 3
    ASSERT_STREQ(GetCamera(2)->name.load(), "Panasonic 1 - auto Camera Select");
    Set(2, 4, 12);
    EXPECT_EQ(Next(8), std::string("\x02XPT:2\x03\r"));
    EXPECT_EQ(Next(8), "#AYI012\r");
}

TEST_F(CameraControl, TheHttpCameraGetsOneRequestPerChange) {
    if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
    const uint16_t port = orvtest::FreeLoopbackPort(SOCK_STREAM);
    StartPeer("--kind http --tcp-port " + std::to_string(port));
    ResetTCPIPPortsForTest();
    setSocketsTCPIPPortParameter(0, "127.0.0.1", "AW camera", port, 1, kHTTPClientPort);
    SetTCPIPPortCountForTest(1);
    InitialiseSocketsIPPorts();
    Start(1, 12);
    ONE_CAMERA_CONTROLLER* c = GetCamera(0);
    c->outputPort.InputOutputType = kPortIP;
    c->outputPort.UseSerialPort = 0;
    Settle(0);
    Set(0, 3, 500);
    for (int i = 0; i < 3; ++i) Pass();  // builds, then sends (one request per 5 ticks)
    EXPECT_TRUE(WaitForPeer("LINE GET /cgi-bin/aw_ptz?cmd=%23AYZ500&res=1 HTTP/1.0", 10)) << PeerLog();
    EXPECT_NE(PeerLog().find(Hex("GET /cgi-bin/aw_ptz?cmd=%23AYZ500&res=1 HTTP/1.0\r\n\r\n")), std::string::npos)
        << PeerLog();
    Set(0, 1, 0x1234);
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_TRUE(WaitForPeer("LINE GET /cgi-bin/aw_ptz?cmd=%23APC12348000&res=1 HTTP/1.0", 10)) << PeerLog();
    ResetTCPIPPortsForTest();
}

TEST_F(CameraControl, VISCARepliesBecomeCapturedCues) {
    Start(1, 21);
    CaptureButtonPress(1);  // input capture on (decoded cues)
    const std::vector<uint8_t> bytes = {
        0x90, 0x41, 0xFF,              // acknowledge
        0x90, 0x61, 0x02, 0xFF,        // error 2
        0x90, 0x50, 0x02, 0xFF,        // an inquiry answer: no cue, and its FF starts a header
        0x90, 0x41, 0xFF,              // still an acknowledge
        0x12, 0x90, 0x90, 0x77, 0xFF,  // garbage: no cue
        0x90, 0x51, 0xFF};             // completion
    for (uint8_t b : bytes) ParseCameraReplyByte(0, b);
    CaptureNullProcess();
    std::vector<std::pair<int, int>> seen;
    for (const THE_SEQ_CUE& cue : CapturedCues())
        if (cue.DeviceType == kCameraDevice) seen.push_back({cue.Command, cue.Data1});
    const std::vector<std::pair<int, int>> want = {{10, 0}, {12, 2}, {10, 0}, {11, 0}};
    EXPECT_EQ(seen, want);
    // A Pelco-D unit parses nothing.
    SetCameraType(0, 30);
    for (uint8_t b : {0x90, 0x41, 0xFF}) ParseCameraReplyByte(0, b);
    CaptureNullProcess();
    int cues = 0;
    for (const THE_SEQ_CUE& cue : CapturedCues()) cues += cue.DeviceType == kCameraDevice;
    EXPECT_EQ(cues, 4);

    // A megabyte of noise: every reply it happens to end is one of the three, the parser stays in
    // its states, and nothing else is captured.
    CAMERA_REPLY_PARSER parser;
    uint32_t seed = 12345;
    int replies = 0;
    for (int i = 0; i < (1 << 20); ++i) {
        seed = seed * 1664525u + 1013904223u;
        int32_t command = 0, error = 0;
        if (ViscaReplyFeed(parser, static_cast<uint8_t>(seed >> 24), &command, &error)) {
            ++replies;
            ASSERT_GE(command, 10);
            ASSERT_LE(command, 12);
            ASSERT_TRUE(command == 12 || error == 0);
        }
        ASSERT_TRUE(parser.state == 0 || parser.state == 1 || parser.state == 2 || parser.state == 0xFF);
    }
    EXPECT_GT(replies, 0);
}

TEST_F(CameraControl, ACameraAnswersThroughThePortIntoTheCaptureMonitor) {
    if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
    port_.CloseFar();
    StartPeer("--kind visca --port '" + port_.farPath() + "'");
    Start(1, 21);
    GetCamera(0)->inputPort = GetCamera(0)->outputPort;
    GetCamera(0)->inputPort.DeviceType = 3;
    CaptureButtonPress(1);
    Settle(0);
    Set(0, 3, 2000);
    SetCameraClock(nullptr);
    InitRealTimeProcess();  // sends, and reads the port: the replies reach the parser
    ASSERT_TRUE(WaitForPeer("RX 81 01 04 47 00 07 0d 00 ff", 5)) << PeerLog();
    bool acked = false, completed = false;
    for (int i = 0; i < 200 && !(acked && completed); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        CaptureNullProcess();
        for (const THE_SEQ_CUE& cue : CapturedCues()) {
            acked = acked || (cue.DeviceType == kCameraDevice && cue.Command == 10);
            completed = completed || (cue.DeviceType == kCameraDevice && cue.Command == 11);
        }
    }
    StopRealTimeProcess();
    EXPECT_TRUE(acked);
    EXPECT_TRUE(completed);
}

// The protocol peers written from the public protocols read what each camera type sends: the
// Pelco-D receiver checks every checksum, the AW serial and control-unit peers read CR-ended commands.
TEST_F(CameraControl, ProtocolPeersReadTheCommands) {
    if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
    struct Case {
        const char* kind;
        int16_t type;
        std::vector<std::pair<int16_t, int32_t>> values;
        std::vector<const char*> lines;
    } cases[] = {
        {"pelcod", 30, {{1, 18000}, {2, 9000}, {3, 65535}, {4, 200}, {12, 3}},
         {"RX ff 01 00 4b 46 50 e2", "RX ff 01 00 4d 23 28 99", "RX ff 01 00 4f ff ff 4e",
          "RX ff 01 01 41 00 48 8b", "RX ff 01 01 00 00 00 02"}},
        {"awserial", 11, {{3, 999}, {6, 3}},
         {"RX 02 58 50 54 3a 30 03 0d", "RX 23 41 59 5a 39 39 39 0d", "RX 02 4f 41 57 3a 33 03 0d"}},
        {"ccu", 40, {{4, 0xAB}, {5, 7}}, {"RX 41 45 41 42 0d", "RX 38 34 30 37 0d"}},
    };
    // The test's own far-end descriptor stays open (unread), so that the pair outlives each peer.
    Start(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        StartPeer(std::string("--kind ") + c.kind + " --port '" + port_.farPath() + "'");
        SetCameraType(0, c.type);
        Settle(0);
        for (const auto& [p, v] : c.values) Set(0, p, v);
        for (int i = 0; i < 20; ++i) Pass();
        for (const char* line : c.lines) EXPECT_TRUE(WaitForPeer(line, 5)) << line << "\n" << PeerLog();
        EXPECT_EQ(PeerLog().find("BAD"), std::string::npos) << PeerLog();
        peer_.Stop();
    }
}

// Five Pelco-D units with changes pending: in every 16 ticks (1/60 s) at most one packet leaves,
// and a period either sends one queued packet or builds the next packet of every unit.
TEST_F(CameraControl, PelcoDUnitsAreSentAtMostOncePer16Ticks) {
    Start(5, 30);
    for (short u = 0; u < 5; ++u) {
        Settle(u);
        GetCamera(u)->address.store(u);
        Set(u, 1, 100 + u);
        Set(u, 2, 200 + u);
        Set(u, 3, 300 + u);
    }
    // The play-bar tick every 25 ms: 1.5 system ticks.
    std::vector<std::pair<uint32_t, int>> sends;  // (time in ticks, address byte)
    for (int tick = 0; tick < 400 && sends.size() < 15; ++tick) {
        clock_.Advance(25 * platform::kNanosPerMilli);
        const int before = CameraQueuedCommands();
        CameraRealTimeProcess();
        const int after = CameraQueuedCommands();
        ASSERT_LE(after > before ? 0 : before - after, 1) << "more than one packet in one tick";
        if (after >= before) continue;  // nothing sent (nothing, or the units built their next packets)
        const std::string got = port_.Read(7);
        ASSERT_EQ(got.size(), 7u) << Hex(got);
        sends.push_back({CameraTicksNow(), static_cast<uint8_t>(got[1])});
    }
    ASSERT_EQ(sends.size(), 15u);
    for (size_t i = 1; i < sends.size(); ++i) EXPECT_GE(sends[i].first - sends[i - 1].first, 16u) << i;
    // Five sends, then one building period, so two periods pass between the 5th and 6th send.
    EXPECT_GE(sends[5].first - sends[4].first, 32u);
    EXPECT_EQ(Quiet(), "");
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(sends[i].second, static_cast<int>(i) + 1);
}

TEST_F(CameraControl, DMXPersonalities) {
    Start(1, 21);
    ONE_CAMERA_CONTROLLER* c = GetCamera(0);
    std::vector<uint8_t> universe(512, 0);
    const int start = 100;
    const DMXINPUT_DEFS* ext = CameraPersonality(kCameraExtViscaDMXInputKey);
    const DMXINPUT_DEFS* basic = CameraPersonality(kCameraDMXInputKey);
    ASSERT_EQ(CountDMXChannelInChannelDef(basic), 13);
    ASSERT_EQ(CountDMXChannelInChannelDef(ext), 18);
    // Personality 124: enable, pan(2), pan speed, tilt(2), tilt speed, zoom(2), focus mode,
    // focus(2), exposure, iris, shutter, gain, exp comp, white balance.
    const int iris = start + 13;
    ASSERT_EQ(c->current[4].load(), 10);  // the default F1.6
    universe[static_cast<size_t>(iris)] = 22;
    universe[static_cast<size_t>(start)] = 250;
    CameraDMXInputCommand(ext, 0, start, universe.data());
    EXPECT_EQ(c->current[4].load(), 10);  // level 250 enables nothing: "Close" is not taken
    universe[static_cast<size_t>(start)] = 251;
    CameraDMXInputCommand(ext, 0, start, universe.data());
    EXPECT_EQ(c->current[4].load(), 27);  // "Close"
    universe[static_cast<size_t>(iris)] = 5;
    CameraDMXInputCommand(ext, 0, start, universe.data());
    EXPECT_EQ(c->current[4].load(), 10);  // "F1.6"
    universe[static_cast<size_t>(iris)] = 3;
    CameraDMXInputCommand(ext, 0, start, universe.data());
    EXPECT_EQ(c->current[4].load(), 0);  // NoOption: nothing is sent for it
    // Zoom 0 on 124 leaves the zoom; on 123 it is the row's DMX minimum.
    c->current[3].store(1234);
    CameraDMXInputCommand(ext, 0, start, universe.data());
    EXPECT_EQ(c->current[3].load(), 1234);
    CameraDMXInputCommand(basic, 0, start, universe.data());
    EXPECT_EQ(c->current[3].load(), 0);
    // A 16-bit zoom at full scale is the row's DMX maximum.
    universe[static_cast<size_t>(start + 5)] = 0xFF;
    universe[static_cast<size_t>(start + 6)] = 0xFF;
    CameraDMXInputCommand(basic, 0, start, universe.data());
    EXPECT_EQ(c->current[3].load(), 32768);

    // Short universes: a personality that runs off slot 512 stops there, its channels inside
    // still taken. Here zoom would be slots 513 and 514: past the universe lie 0xFF bytes that a
    // read beyond it would take for full zoom.
    universe.assign(512 + 8, 0xFF);
    std::fill(universe.begin(), universe.begin() + 512, 0);
    universe[507] = 255;   // enable
    universe[508] = 0x40;  // pan, high byte
    c->current[3].store(1234);
    const int32_t panBefore = c->current[1].load();
    CameraDMXInputCommand(basic, 0, 507, universe.data());
    EXPECT_EQ(c->current[3].load(), 1234);
    EXPECT_NE(c->current[1].load(), panBefore);
    // An enable past the universe, a unit outside the units and a null universe change nothing,
    // though the personality at slot 1 is enabled with zoom 0 (the row's minimum).
    universe[0] = 255;
    CameraDMXInputCommand(basic, 0, 600, universe.data());
    CameraDMXInputCommand(basic, 9, 0, universe.data());
    CameraDMXInputCommand(basic, -1, 0, universe.data());
    CameraDMXInputCommand(basic, 0, 0, nullptr);
    EXPECT_EQ(c->current[3].load(), 1234);
    CameraDMXInputCommand(basic, 0, 0, universe.data());
    EXPECT_EQ(c->current[3].load(), 0);  // the same levels for unit 1 do apply
}

// A type change keeps the address and the last-sent values: a new default equal to what was
// last sent under the old type is not sent again.
TEST_F(CameraControl, ATypeChangeKeepsAddressAndLastSentValues) {
    Start(1, 21);
    GetCamera(0)->address.store(3);
    Settle(0);  // zoom 1000 sent
    SetCameraType(0, 24);
    EXPECT_EQ(GetCamera(0)->address.load(), 3);
    EXPECT_EQ(GetCamera(0)->lastSent[3].load(), 1000);
    // Focus differs (4096 against 1000): it is the first and only change to go out.
    EXPECT_EQ(Hex(Next(9)), "84 01 04 48 01 00 00 00 ff");
    EXPECT_EQ(Next(1), "");
}

// A full queue used to lose the change for good: its last-sent value was already taken, so the
// builder never saw it again. The value is now given back and the change goes out later.
TEST_F(CameraControl, AChangeRefusedByAFullQueueIsSentLater) {
    Start(1, 40);
    Settle(0);
    const char filler[] = "x";
    int queued = 0;
    while (CameraQueueUpOutputCommand(1, filler, 1, nullptr)) ++queued;
    ASSERT_EQ(queued, kCameraQueueSize);
    Set(0, 3, 200);
    EXPECT_EQ(CameraDataOut(0, 1, 0), 0);
    EXPECT_EQ(GetCamera(0)->lastSent[3].load(), 0);
    EXPECT_GE(CameraQueueRefusals(), 1u);
    for (int i = 0; i < kCameraQueueSize; ++i) Pass();  // the filler goes (to no port)
    ASSERT_EQ(CameraQueuedCommands(), 0);
    EXPECT_EQ(Next(5), "85C8\r");
}

// Cue values of key-table parameters must be one of the table's values; the row's minimum and
// maximum (iris 0 to 17 against keys 10 to 27) would clamp most key values into other words.
TEST_F(CameraControl, CueValuesAreCheckedAgainstTheirKeys) {
    Start(1, 21);
    ONE_CAMERA_CONTROLLER* c = GetCamera(0);
    struct Case {
        int16_t parameter;
        int32_t value;
        int32_t expect;
    } cases[] = {
        {4, 27, 27},          // iris "Close" (above the row's maximum 17)
        {4, 5, 27},           // not an iris key: ignored
        {4, 0, 0},            // NoOption
        {16, 29, 29},         // shutter "1/4", the last of the shutter keys
        {16, 12, 12},
        {16, 30, 12},         // beyond the shutter keys: refused, not taken as the last key
        {3, 40000, 32768},    // fader rows clamp to their range
        {3, INT_MIN, 0},
        {1, INT_MAX, 35416},
    };
    for (const Case& k : cases) {
        Set(0, k.parameter, k.value);
        EXPECT_EQ(c->current[static_cast<size_t>(k.parameter)].load(), k.expect) << k.parameter << " " << k.value;
    }
    // No such parameter: no value of the unit changes, its address neither (a number held to the
    // span of the rows would land on the pan or the address).
    const auto values = [c] {
        std::vector<int32_t> v;
        for (const auto& x : c->current) v.push_back(x.load());
        v.push_back(c->address.load());
        return v;
    };
    const std::vector<int32_t> before = values();
    for (int16_t parameter : {-1, kCameraParams, 99}) Set(0, parameter, 5);
    EXPECT_EQ(values(), before);
    // The address is kept apart from the values; 9 is no address.
    Set(0, 21, 4);
    EXPECT_EQ(c->address.load(), 4);
    Set(0, 21, 9);
    EXPECT_EQ(c->address.load(), 4);
    // A unit outside the units, other commands: nothing.
    THE_SEQ_CUE cue{};
    cue.DeviceType = kCameraDevice;
    cue.DeviceID = 9;
    cue.Command = 1;
    cue.Data1 = 3;
    cue.lData5 = 7;
    EXPECT_EQ(CameraControlOut(&cue), 1);
    cue.DeviceID = 0;
    cue.Command = 5;
    EXPECT_EQ(CameraControlOut(&cue), 1);
    EXPECT_EQ(c->current[3].load(), 0);
}

TEST_F(CameraControl, CueTextsAndSettings) {
    Start(2, 21);
    char text[256] = "untouched";
    THE_SEQ_CUE cue{};
    cue.DeviceType = kCameraDevice;
    cue.Command = 1;
    cue.Data1 = 4;
    cue.lData5 = 27;
    EXPECT_STREQ(CameraCommandString(&cue, text), "Iris Close");
    cue.Data1 = 3;
    cue.lData5 = 2000;
    EXPECT_STREQ(CameraCommandString(&cue, text), "Zoom 2000");
    cue.Command = 12;
    EXPECT_STREQ(CameraCommandString(&cue, text), "Error");
    EXPECT_STREQ(CameraDeviceString(&cue, text), "zCamera Controller 1");

    SetCameraType(1, 30);
    GetCamera(1)->address.store(5);
    CameraMessages(kDeviceMsgShutDown, nullptr);
    SetCameraType(1, 0);
    GetCamera(1)->address.store(0);
    CameraMessages(kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetCamera(1)->typeId.load(), 30);
    EXPECT_EQ(GetCamera(1)->protocol.load(), kCamClassPelcoD);
    EXPECT_EQ(GetCamera(1)->address.load(), 5);
    EXPECT_EQ(GetCamera(1)->outputPort.InputOutputType, kPortSerial);
}

}  // namespace
