// A desk's DMX steering a remote camera, end to end: OLA's daemon sends universe 1 as Art-Net
// inside a network namespace of the test's own (loopback only), our Art-Net node receives it, a
// DMX input slot with the "Camera Ext Visca Controller" personality (124) or "Camera Controller"
// (123) reads it every frame, and the camera's commands come out of a socat pseudo-terminal pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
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
#include "devices/av/camera_control.h"
#include "devices/av/register.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/serialports.h"
#include "platform/threads/threads.h"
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

class CameraDMXOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = peer.Prepare("orvcamdmx", {"ola_streaming_client", "ola_patch"});
        if (!why.empty()) GTEST_SKIP() << why;
        if (!orvtest::HaveProgram("socat")) GTEST_SKIP() << "socat is not installed";
        orvtest::ResetControlWorld(app, 1);
        pair = std::make_unique<orvtest::SocatPair>(appDir.path(), "ttyCamDesk", "farCamDesk");
        ASSERT_TRUE(pair->ok());
        SetExtraSerialPortPaths({pair->a()});
        SetupOSXSerialPorts();
        far = orvtest::SocatPair::OpenFarEnd(pair->b());
        ASSERT_GE(far, 0);
        // The camera device as the program starts it, unit 1 a BRC-300 on the pair.
        PanelKinds().Clear();
        RegisterAVDevices();
        PanelKinds().Find(kPanelCamera)->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kCameraPanelKind, 1), 1);
        InitCameraDevice();
        ONE_CAMERA_CONTROLLER* c = GetCamera(0);
        ASSERT_NE(c, nullptr);
        c->outputPort.InputOutputType = kPortSerial;
        std::snprintf(c->outputPort.theSerialPortName, sizeof c->outputPort.theSerialPortName, "ttyCamDesk");
        CheckForCTBDeviceName(&c->outputPort, &c->inputPort);
        SetCameraType(0, 21);
        for (int i = 0; i < kCameraParams; ++i) c->lastSent[static_cast<size_t>(i)].store(c->current[static_cast<size_t>(i)].load());
        SetCameraClock(&clock);
    }
    void TearDown() override {
        SetCameraClock(nullptr);
        if (far >= 0) ::close(far);
        ShutDownOSXSerialPorts();
        SetExtraSerialPortPaths({});
        ResetCamerasForTests();
        PanelKinds().Clear();
        orvtest::ClearControlWorld();
        if (policyChanged) orvtest::RestoreLoopbackOnly();
    }
    std::vector<std::string> InNs(std::vector<std::string> argv) { return peer.InNs(std::move(argv)); }

    // Streams the first `count` levels until our node holds them, then runs the DMX inputs.
    void Stream(const std::vector<int>& levels) {
        std::string list;
        for (size_t i = 0; i < levels.size(); ++i) list += (i ? "," : "") + std::to_string(levels[i]);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool arrived = false;
        while (!arrived && std::chrono::steady_clock::now() < end) {
            RunCmd(InNs({"ola_streaming_client", "-u", "1", "-d", list}));
            uint8_t data[512] = {};
            uint16_t length = 0;
            arrived = GetArtNetNode()->CopyUniverseInput(1, data, &length) && length >= levels.size();
            for (size_t i = 0; arrived && i < levels.size(); ++i) arrived = data[i] == levels[i];
            if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(arrived) << "the levels did not arrive: " << peer.log();
        ReadDMXInputAtInteruptTime();
    }
    // The sender's passes until the next command has gone out; its bytes at the far end.
    std::string Next(size_t want) {
        for (int i = 0; i < 2; ++i) {
            clock.Advance(platform::kNanosPerSecond);
            CameraRealTimeProcess();
        }
        return orvtest::SocatPair::ReadFor(far, want, want == 1 ? 300 : 2000);
    }

    orvtest::OladPeer peer;
    orvtest::TempDir appDir;
    std::filesystem::path app = appDir.path() / "app";
    std::unique_ptr<orvtest::SocatPair> pair;
    platform::ManualClock clock{platform::kNanosPerSecond};
    int far = -1;
    bool policyChanged = false;
};

TEST_F(CameraDMXOlaPeer, DeskLevelsSteerTheCameraOnlyWhenEnabled) {
    ASSERT_TRUE(peer.StartDaemon()) << "olad did not start: " << peer.log();
    std::string out;
    ASSERT_EQ(RunCmd(InNs({"ola_patch", "-d", "1", "-p", "0", "-u", "1"}), &out), 0) << out;
    policyChanged = true;
    ASSERT_TRUE(orvtest::StartArtNetNodeInside(peer));
    DMX_INPUT_SLOT& slot = TheDMXInputs[0];
    slot.source = kDMXSourceArtNet + 1;
    slot.startChannel = 0;
    slot.key = kCameraExtViscaDMXInputKey;
    slot.deviceType = kCameraDevice;
    slot.unit = 0;
    slot.on = 1;

    // Personality 124, channel 14 the iris: level 22 is "Close". Enable 250 changes nothing.
    std::vector<int> levels(18, 0);
    levels[13] = 22;
    levels[0] = 250;
    Stream(levels);
    EXPECT_EQ(GetCamera(0)->current[4].load(), 10);
    EXPECT_EQ(Next(1), "");
    levels[0] = 251;
    Stream(levels);
    EXPECT_EQ(GetCamera(0)->current[4].load(), 27);
    // The 16-bit channels at 0 left pan, tilt, zoom and focus as they were.
    EXPECT_EQ(GetCamera(0)->current[3].load(), 1000);
    EXPECT_EQ(Hex(Next(9)), "81 01 04 4b 00 00 00 00 ff");
    // A 16-bit zoom of 0x4000 is a quarter of the way to 32768: 8192 (0x2000).
    levels[7] = 0x40;
    Stream(levels);
    EXPECT_EQ(Hex(Next(9)), "81 01 04 47 02 00 00 00 ff");

    // Personality 123: its zoom of 0 is the row's DMX minimum, so the zoom goes to 0 (and a VISCA
    // zoom of 0 sends nothing).
    slot.key = kCameraDMXInputKey;
    std::vector<int> basic(13, 0);
    basic[0] = 255;
    Stream(basic);
    EXPECT_EQ(GetCamera(0)->current[3].load(), 0);
}

}  // namespace
}  // namespace orv
