// The router and the repeater started the way the program starts them, on three socat pairs
// (serial ports 1 to 3): bytes written into one pair's far end leave another pair's far end on
// the next ticks; packets that devices write to serial port 2 are repeated to the repeaters'
// destinations, never twice and never from an IP port of the same index.
#include "devices/av/router_repeater.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/av/custom_serial.h"
#include "devices/av/register.h"
#include "devices/av/sony_deck.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "shell/startup.h"
#include "support/socat_pair.h"

using namespace orv;

namespace {

class RouterRepeater : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            pairs_.push_back(std::make_unique<orvtest::SocatPair>(dir_.path(), "ttyR" + std::to_string(i),
                                                                  "farR" + std::to_string(i)));
            ASSERT_TRUE(pairs_.back()->ok());
            paths.push_back(pairs_.back()->a());
        }
        SetExtraSerialPortPaths(paths);
        SetupOSXSerialPorts();
        for (int i = 0; i < 3; ++i) {
            far_[i] = orvtest::SocatPair::OpenFarEnd(pairs_[static_cast<size_t>(i)]->b());
            ASSERT_GE(far_[i], 0);
        }
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
        for (PanelKind k : {kPanelRouter, kPanelRepeater, kPanelGenSerial, kPanelSonySerial}) {
            const PanelKindRow* row = PanelKinds().Find(k);
            ASSERT_NE(row, nullptr);
            row->make();
        }
        ASSERT_EQ(SetNumberControlPanelDevices(kRouterPanelKind, 1), 1);
        ASSERT_EQ(SetNumberControlPanelDevices(kRepeaterPanelKind, 3), 1);
        ASSERT_EQ(SetNumberControlPanelDevices(kGenSerialPanelKind, 1), 1);
        ASSERT_EQ(SetNumberControlPanelDevices(kSonyPanelKind, 1), 1);
        InitRouterDevice();
        InitRepeaterDevice();
        InitGenSerialDevice();
        InitSonyDevice();
    }
    void TearDown() override {
        StopRealTimeProcess();
        // The deck's own threads write through the repeaters: they end before anything is reset.
        StopSonyDeckThreads();
        for (int fd : far_)
            if (fd >= 0) ::close(fd);
        ShutDownOSXSerialPorts();
        SetExtraSerialPortPaths({});
        ResetRoutersForTests();
        ResetGenSerialForTests();
        ResetSonyForTests();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
    static void Bind(SERIALDEVICE* port, int serial) {
        port->InputOutputType = kPortSerial;
        std::snprintf(port->theSerialPortName, sizeof port->theSerialPortName, "ttyR%d", serial);
        CheckForCTBDeviceName(port, nullptr);
        ASSERT_EQ(port->UseSerialPort, serial);
    }
    std::string Read(int i, size_t want, int ms = 2000) { return orvtest::SocatPair::ReadFor(far_[i], want, ms); }
    std::string Quiet(int i) { return orvtest::SocatPair::ReadFor(far_[i], 1, 300); }

    std::vector<std::unique_ptr<orvtest::SocatPair>> pairs_;
    int far_[3] = {-1, -1, -1};
};

TEST_F(RouterRepeater, TheRouterCopiesInputToItsDestination) {
    Bind(GetRouterSource(0), 0);
    RouterSourceChosen(0);
    Bind(GetRouterDestination(0), 1);
    InitRealTimeProcess();
    const std::string text = "routed bytes \x01\x02\xff";
    ASSERT_EQ(::write(far_[0], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(Read(1, text.size()), text);
    EXPECT_EQ(Quiet(0), "");
    StopRealTimeProcess();

    // 1,500 bytes from an IP source within one tick: the last 1,000 go out.
    SERIALDEVICE* source = GetRouterSource(0);
    source->InputOutputType = kPortIP;
    source->UseSerialPort = 0;
    RouterSourceChosen(0);
    PARSEMIDIIN in{};
    in.sourceKind = 1;
    in.portIndex = 0;
    in.unit = 0;
    std::string sent;
    for (int i = 0; i < 1500; ++i) {
        in.byte = static_cast<uint8_t>('A' + i % 26);
        sent.push_back(static_cast<char>(in.byte));
        RouterInput(&in);
    }
    in.portIndex = 1;  // another IP port: not the source
    RouterInput(&in);
    RouterRealTime();
    EXPECT_EQ(Read(1, 1000), sent.substr(500));
    EXPECT_EQ(Quiet(1), "");
}

TEST_F(RouterRepeater, RepeatersCopyWhatDevicesWriteToTheirSourceOnce) {
    // Repeaters 1 and 2 copy serial port 2 (ttyR1) to ports 3 and 1; repeater 3 copies port 3
    // (repeater 1's destination) to port 1, which must not fire for a repeated packet.
    Bind(GetRepeaterSource(0), 1);
    Bind(GetRepeaterDestination(0), 2);
    Bind(GetRepeaterSource(1), 1);
    Bind(GetRepeaterDestination(1), 0);
    Bind(GetRepeaterSource(2), 2);
    Bind(GetRepeaterDestination(2), 0);
    Bind(GetGenSerialOutputPort(0), 1);
    Bind(GetSonyOutputPort(0), 1);
    ASSERT_TRUE(SetGenSerialPreset(0, 0, "x", "\"preset\""));
    THE_SEQ_CUE cue{};
    cue.DeviceType = kGenSerialDevice;
    cue.Command = 2;
    ProcessSequencerOutput(&cue);
    EXPECT_EQ(Read(1, 6), "preset");
    EXPECT_EQ(Read(2, 6), "preset");
    EXPECT_EQ(Read(0, 6), "preset");  // repeater 2 only: repeater 3 did not repeat it again
    EXPECT_EQ(Quiet(0), "");

    // A 9-pin command on the same port is repeated too.
    SetSonyFlags(0, 0);
    THE_SEQ_CUE stop{};
    stop.DeviceType = kSonyDevice;
    stop.Command = 1;
    ProcessSequencerOutput(&stop);
    EXPECT_EQ(Read(1, 3), std::string("\x20\x00\x20", 3));
    EXPECT_EQ(Read(2, 3), std::string("\x20\x00\x20", 3));
    EXPECT_EQ(Read(0, 3), std::string("\x20\x00\x20", 3));

    // A packet written to IP port 2 (index 1) is not serial port 2's.
    SERIALDEVICE ip{};
    ip.InputOutputType = kPortIP;
    ip.UseSerialPort = 1;
    DATAPACKET packet{};
    packet.length = 3;
    std::memcpy(packet.data, "abc", 3);
    BrixRepeaterOutputEcho(&packet, &ip);
    EXPECT_EQ(Quiet(2), "");
    EXPECT_EQ(Quiet(0), "");
    // A repeater whose source is off repeats nothing.
    GetRepeaterSource(0)->InputOutputType = kPortOff;
    GetRepeaterSource(1)->InputOutputType = kPortOff;
    ProcessSequencerOutput(&cue);
    EXPECT_EQ(Read(1, 6), "preset");
    EXPECT_EQ(Quiet(2), "");
    EXPECT_EQ(Quiet(0), "");
}

}  // namespace
