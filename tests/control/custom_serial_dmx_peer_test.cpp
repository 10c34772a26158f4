// A desk's DMX running custom serial presets, end to end: OLA's daemon sends universe 1 as
// Art-Net inside a network namespace of the test's own (loopback only), our Art-Net node
// receives it, a DMX input slot with the "Custom Serial Trigger" personality (110) reads channel 1
// every frame, and the presets' bytes come out of a socat pseudo-terminal pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "control/dmx_input_device.h"
#include "devices/av/custom_serial.h"
#include "devices/av/register.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/serialports.h"
#include "shell/startup.h"
#include "support/olad_peer.h"
#include "support/socat_pair.h"
#include "support/test_support.h"
#include "control_world.h"

namespace orv {
namespace {

int RunCmd(const std::vector<std::string>& argv, std::string* out = nullptr) { return orvtest::RunProgram(argv, 20, out); }

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
        out += b;
    }
    return out;
}

class CustomSerialDMXOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = peer.Prepare("orvgenser", {"ola_streaming_client", "ola_patch"});
        if (!why.empty()) GTEST_SKIP() << why;
        if (!orvtest::HaveProgram("socat")) GTEST_SKIP() << "socat is not installed";
        orvtest::ResetControlWorld(app, 1);
        pair = std::make_unique<orvtest::SocatPair>(appDir.path(), "ttyDesk", "farDesk");
        ASSERT_TRUE(pair->ok());
        SetExtraSerialPortPaths({pair->a()});
        SetupOSXSerialPorts();
        far = orvtest::SocatPair::OpenFarEnd(pair->b());
        ASSERT_GE(far, 0);
        // The custom serial device as the program starts it, unit 1 on the pair.
        PanelKinds().Clear();
        RegisterAVDevices();
        PanelKinds().Find(kPanelGenSerial)->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kGenSerialPanelKind, 1), 1);
        InitGenSerialDevice();
        SERIALDEVICE* out = GetGenSerialOutputPort(0);
        out->InputOutputType = kPortSerial;
        std::snprintf(out->theSerialPortName, sizeof out->theSerialPortName, "ttyDesk");
        CheckForCTBDeviceName(out, GetGenSerialInputPort(0));
        for (int p = 0; p < kGenSerialPresets; ++p) {
            char s[16];
            std::snprintf(s, sizeof s, "[%02X]", p + 1);
            SetGenSerialPreset(0, p, nullptr, s);
        }
    }
    void TearDown() override {
        if (far >= 0) ::close(far);
        ShutDownOSXSerialPorts();
        SetExtraSerialPortPaths({});
        ResetGenSerialForTests();
        PanelKinds().Clear();
        orvtest::ClearControlWorld();
        if (policyChanged) orvtest::RestoreLoopbackOnly();
    }
    std::vector<std::string> InNs(std::vector<std::string> argv) { return peer.InNs(std::move(argv)); }

    // Sends `level` on channel 1 until our node holds it, then runs the DMX inputs `frames` times.
    void Level(int level, int frames = 1) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool arrived = false;
        while (!arrived && std::chrono::steady_clock::now() < end) {
            RunCmd(InNs({"ola_streaming_client", "-u", "1", "-d", std::to_string(level)}));
            uint8_t data[512] = {};
            uint16_t length = 0;
            arrived = GetArtNetNode()->CopyUniverseInput(1, data, &length) && length > 0 && data[0] == level;
            if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(arrived) << "level " << level << " did not arrive: " << peer.log();
        for (int i = 0; i < frames; ++i) ReadDMXInputAtInteruptTime();
    }

    orvtest::OladPeer peer;
    orvtest::TempDir appDir;
    std::filesystem::path app = appDir.path() / "app";
    std::unique_ptr<orvtest::SocatPair> pair;
    int far = -1;
    bool policyChanged = false;
};

TEST_F(CustomSerialDMXOlaPeer, DeskLevelsFirePresetsOncePerChange) {
    ASSERT_TRUE(peer.StartDaemon()) << "olad did not start: " << peer.log();
    std::string out;
    ASSERT_EQ(RunCmd(InNs({"ola_patch", "-d", "1", "-p", "0", "-u", "1"}), &out), 0) << out;
    policyChanged = true;
    ASSERT_TRUE(orvtest::StartArtNetNodeInside(peer));
    DMX_INPUT_SLOT& slot = TheDMXInputs[0];
    slot.source = kDMXSourceArtNet + 1;
    slot.startChannel = 0;
    slot.key = kGenSerialDMXInputKey;
    slot.deviceType = kGenSerialDevice;
    slot.unit = 0;
    slot.on = 1;

    // 0, 4, 5, 6, 30, 31, 255: clear, clear, preset 1, 1, 1, 2, 10 (sent once per change).
    for (int level : {0, 4, 5, 6, 30, 31, 255}) Level(level, 3);
    EXPECT_EQ(Hex(orvtest::SocatPair::ReadFor(far, 3, 3000)), "01 02 0a");
    // Held at 100: preset 4 once; to 0 and back: again; 110: preset 5.
    Level(100, 10);
    Level(0);
    Level(100, 3);
    Level(110);
    EXPECT_EQ(Hex(orvtest::SocatPair::ReadFor(far, 3, 3000)), "04 04 05");
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 1, 300), "");
}

}  // namespace
}  // namespace orv
