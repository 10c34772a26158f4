// The I/O capture monitor: records of bytes and cues in and out, their texts, the options, the
// record limit, and device 21 switching capture from a cue.
#include "devices/framework/capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/timecode.h"
#include "shell/startup.h"

using namespace orv;

namespace {

class Capture : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        InitDeviceList();
        RegisterDeviceFramework();
        ResetCaptureForTests();
        // The Status window as start-up makes it.
        const PanelKindRow* row = PanelKinds().Find(kPanelCapture);
        ASSERT_NE(row, nullptr);
        row->make();
    }
    void TearDown() override {
        ResetCaptureForTests();
        FrameworkTest::TearDown();
    }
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
    static DATAPACKET Packet(std::initializer_list<uint8_t> bytes) {
        DATAPACKET p{};
        for (uint8_t b : bytes) p.data[p.length++] = b;
        return p;
    }
};

TEST_F(Capture, APacketWrittenGivesOneOutCharRecordPerByteWithOneTimeOfDay) {
    DATAPACKET packet = Packet({0x41, 0x0A, 0xFF});
    SERIALDEVICE port{};
    port.InputOutputType = 6;  // an IP port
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
    char device[256] = "x";
    THE_SEQ_CUE debug = CapturedCues()[2];
    EXPECT_STREQ(GetDeviceString(&debug, device), "") << "a debug record without a label";

    // With received bytes switched on, an "In Char" row with its port.
    CaptureButtonPress(10);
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
    ASSERT_GE(shown.size(), 8u);
    EXPECT_EQ(shown.substr(shown.size() - 8), " 11  0xb") << shown;
}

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
            DATAPACKET mine = packet;
            for (int i = 0; i < 2; ++i) CaptureServices().CaptureOutputPacket(&mine, nullptr);
        });
    for (auto& p : producers) p.join();
    CaptureNullProcess();
    EXPECT_EQ(GetCaptureState().count, 8 * 249);
    EXPECT_EQ(GetCaptureState().output, 1);
    while (GetCaptureState().output != 0 && GetCaptureState().count < 3000) {
        CaptureServices().CaptureOutputPacket(&packet, nullptr);
        CaptureNullProcess();
    }
    const CAPTURE_STATE state = GetCaptureState();
    EXPECT_EQ(state.input, 0);
    EXPECT_EQ(state.output, 0);
    EXPECT_GE(state.count, 2495);
    EXPECT_LT(state.count, 2495 + 249) << "off within the packet that reached the limit";
    EXPECT_EQ(CapturedCues().size(), static_cast<size_t>(state.count));
    CaptureServices().CaptureOutputPacket(&packet, nullptr);
    CaptureNullProcess();
    const size_t kept = CapturedCues().size();
    EXPECT_EQ(GetCaptureState().count, state.count) << "switched off: nothing more";
    CaptureButtonPress(7);
    EXPECT_EQ(GetCaptureState().count, 0);
    EXPECT_EQ(CapturedCues().size(), kept) << "the list keeps its records until Clear";
}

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

TEST_F(Capture, TheOptionsAreKeptInTheSettingsFile) {
    LoadPreferencesFile(kPrefsSettings);
    CaptureButtonPress(10);
    SendDeviceMessage(kCaptureDevice, kDeviceMsgShutDown, nullptr);
    int32_t stored = 0;
    ASSERT_TRUE(GetIntegerPreferences(kPrefsSettings, "Capture/Options", &stored));
    EXPECT_EQ(stored, 0x103);
    ResetCaptureForTests();
    LoadCaptureOptions();
    EXPECT_EQ(GetCaptureState().options, 0x103);
}

}  // namespace
