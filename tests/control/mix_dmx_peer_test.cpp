// The mix DMX personalities fed by a real Art-Net sender: OLA's daemon, with only its Art-Net
// plug-in, inside a network namespace that holds nothing but a loopback interface, streams one
// universe that carries four personalities of mix 1 side by side. The test starts and removes
// olad and the namespace itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "colourfx/gamma.h"
#include "control/artnet.h"
#include "control/dmx_input_device.h"
#include "core/prefs.h"
#include "engine/media_server_device.h"
#include "outputs/mix_screens.h"
#include "outputs/register.h"
#include "platform/net/netpolicy.h"
#include "support/olad_peer.h"
#include "support/test_support.h"

#include "control_world.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

int RunCmd(const std::vector<std::string>& argv, std::string* out = nullptr) { return orvtest::RunProgram(argv, 20, out); }

// Where each personality of mix 1 starts in the universe (0-based slots).
constexpr uint16_t kSelectAt = 0, kTypeAt = 40, kKeystoneAt = 110, kGammaAt = 120;

class MixDmxOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = peer.Prepare("orvmixdmx", {"ola_streaming_client", "ola_patch", "ola_dev_info"});
        if (!why.empty()) GTEST_SKIP() << why;
        orvtest::ResetControlWorld(app, 4);
        RegisterOutputs();
        ResetKelmarScreens();
        InitialiseGammaBlendArrays();
    }

    void TearDown() override {
        ResetKelmarScreens();
        orvtest::ClearControlWorld();
        if (policyChanged) orvtest::RestoreLoopbackOnly();
    }

    std::vector<std::string> InNs(std::vector<std::string> argv) { return peer.InNs(std::move(argv)); }

    bool StartOurNodeInNamespace() {
        policyChanged = true;
        return orvtest::StartArtNetNodeInside(peer);
    }

    bool WaitFor(const std::function<bool()>& ready, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Streams the universe through olad until it has arrived in our input universe 1, then lets
    // the DMX inputs read it.
    void Stream(const std::array<uint8_t, 512>& levels, size_t count) {
        std::string list;
        for (size_t i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(levels[i]);
        ASSERT_TRUE(WaitFor([&] {
            RunCmd(InNs({"ola_streaming_client", "-u", "1", "-d", list}));
            uint8_t data[512] = {};
            uint16_t length = 0;
            if (!GetArtNetNode()->CopyUniverseInput(1, data, &length) || length < count) return false;
            for (size_t i = 0; i < count; ++i)
                if (data[i] != levels[i]) return false;
            return true;
        }, 20)) << "the universe from olad did not arrive: " << peer.log();
        ReadDMXInputAtInteruptTime();
    }

    orvtest::OladPeer peer;
    orvtest::TempDir appDir;
    fs::path app = appDir.path() / "app";
    bool policyChanged = false;
};

TEST_F(MixDmxOlaPeer, AUniverseFromOlaMovesMixOne) {
    ASSERT_TRUE(peer.StartDaemon()) << "olad did not start: " << peer.log();
    std::string out;
    ASSERT_EQ(RunCmd(InNs({"ola_patch", "-d", "1", "-p", "0", "-u", "1"}), &out), 0) << out;
    ASSERT_TRUE(StartOurNodeInNamespace());

    // Four personalities of mix 1 in Art-Net universe 1: layer select, type, 8-bit keystone and
    // the edge curves.
    const struct {
        uint32_t key;
        uint16_t at;
    } inputs[] = {{102, kSelectAt}, {104, kTypeAt}, {103, kKeystoneAt}, {106, kGammaAt}};
    for (size_t i = 0; i < std::size(inputs); ++i) {
        DMX_INPUT_SLOT& slot = TheDMXInputs[i];
        slot.source = kDMXSourceArtNet + 1;
        slot.startChannel = inputs[i].at;
        slot.key = inputs[i].key;
        slot.deviceType = 60;
        slot.unit = 1;
        slot.on = 1;
    }
    ONE_KELMAR_SCREEN* mix = GetKelmarScreen(1);
    ONE_GAMMA_SHADER* left = GetCurrentEdgeBlendGammaShaderEdit(1, 0);
    ONE_GAMMA_SHADER* right = GetCurrentEdgeBlendGammaShaderEdit(1, 1);
    const float leftBefore = left->points[0][1].y;

    std::array<uint8_t, 512> u{};
    u[kSelectAt + 1] = 200;  // layer 2 forced on
    u[kTypeAt + 2] = 17;     // keystone screen
    u[kTypeAt + 49] = 5001 >> 8, u[kTypeAt + 50] = 5001 & 0xFF;  // left blend 0.5
    for (int i = 0; i < 8; ++i) u[kKeystoneAt + i] = 127;       // corner offsets 0
    u[kKeystoneAt + 7] = 255;
    u[kGammaAt + 8 + 3] = 90;  // right curve's second point y; the eight left channels stay 0
    mix->x0 = 55;
    ASSERT_NO_FATAL_FAILURE(Stream(u, 140));
    EXPECT_EQ(mix->drawMixCompositedLayersMode.load(), 2);
    EXPECT_FLOAT_EQ(mix->edgeBlendLeftSize.load(), 0.5f);
    EXPECT_EQ(mix->x0.load(), 0);
    EXPECT_EQ(mix->y3.load(), 128);
    EXPECT_EQ(left->points[0][1].y, leftBefore) << "eight zero left channels keep that curve";
    EXPECT_EQ(right->points[0][1].y, 90.0f);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(1, 1));
    EXPECT_FALSE(GetOrvIIILayerOutputSourceIsInternal(1, 1));

    // A type without a row (38) leaves the type; layer select 5 hands the layer back.
    u[kTypeAt + 2] = 38;
    u[kSelectAt + 1] = 5;
    ASSERT_NO_FATAL_FAILURE(Stream(u, 140));
    EXPECT_EQ(mix->drawMixCompositedLayersMode.load(), 2);
    EXPECT_TRUE(GetOrvIIILayerOutputSourceIsInternal(1, 1));
}

}  // namespace
}  // namespace orv
