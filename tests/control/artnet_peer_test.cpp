// Art-Net against a real peer: OLA's daemon with only its Art-Net plug-in, inside a network
// namespace that holds nothing but a loopback interface. OLA's streaming client sends a universe
// that must arrive in our input universe and move layer 1; our node answers olad's polls and
// lists olad after its own poll. The test starts and removes olad and the namespace itself.
#include <gtest/gtest.h>


#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "control/dmx_input_device.h"
#include "core/prefs.h"
#include "engine/controllers.h"
#include "support/engine_test_support.h"
#include "platform/net/netpolicy.h"
#include "support/olad_peer.h"
#include "support/test_support.h"

#include "control_world.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

int RunCmd(const std::vector<std::string>& argv, std::string* out = nullptr) { return orvtest::RunProgram(argv, 20, out); }

class ArtNetOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = peer.Prepare("orvartnet", {"ola_streaming_client", "ola_patch", "ola_artnet"});
        if (!why.empty()) GTEST_SKIP() << why;
        orvtest::ResetControlWorld(app, 1);
    }

    void TearDown() override {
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

    orvtest::OladPeer peer;
    orvtest::TempDir appDir;
    fs::path app = appDir.path() / "app";
    bool policyChanged = false;
};

TEST_F(ArtNetOlaPeer, UniverseFromOlaMovesLayerOneAndTheNodesAnswerEachOthersPolls) {
    // olad first, then our node: both share UDP 6454 through address reuse.
    ASSERT_TRUE(peer.StartDaemon()) << "olad did not start: " << peer.log();
    std::string out;
    ASSERT_EQ(RunCmd(InNs({"ola_patch", "-d", "1", "-p", "0", "-u", "1"}), &out), 0) << out;
    ASSERT_TRUE(StartOurNodeInNamespace());

    // OLA universe 1 goes out as Art-Net universe 1. Layer 1 takes it through the main layer
    // personality.
    DMX_INPUT_SLOT& slot = TheDMXInputs[0];
    slot.source = kDMXSourceArtNet + 1;
    slot.startChannel = 0;
    slot.key = 50;
    slot.deviceType = 60;
    slot.unit = 0;
    slot.on = 1;

    // Intensity is slot 23 of the layer personality; X position (16-bit) slots 17-18.
    std::string levels;
    for (int ch = 1; ch <= 23; ++ch) levels += (ch == 1 ? "" : ",") + std::to_string(ch == 23 ? 51 : ch == 17 ? 255 : ch == 18 ? 255 : 0);
    ASSERT_TRUE(WaitFor([&] {
        RunCmd(InNs({"ola_streaming_client", "-u", "1", "-d", levels}));
        int32_t packets = 0;
        GetArtNetUniverseInfo(1, &packets, nullptr, nullptr);
        uint8_t data[512] = {};
        uint16_t length = 0;
        return packets > 0 && GetArtNetNode()->CopyUniverseInput(1, data, &length) && data[22] == 51;
    }, 20)) << "no ArtDmx from olad arrived (stored " << GetArtNetNode()->VerdictCount(ArtNetVerdict::DmxStored)
             << ", rejected " << GetArtNetNode()->RejectedCount() << ", polls answered "
             << GetArtNetNode()->VerdictCount(ArtNetVerdict::PollAnswered) << "): " << peer.log();

    ReadDMXInputAtInteruptTime();
    for (int i = 0; i < 400; ++i) orvtest::StepLayer(0);
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[7].value.load(), 0.2f);
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[14].value.load(), GetControllerFromParameter(14)->internalMax);
    EXPECT_FLOAT_EQ(GetGLMovie(1)->parameters[7].value.load(), 1.0f) << "layer 2 untouched";

    // olad polls and our node answers. Whether olad lists us cannot be read here: with both
    // nodes on one host and port, a reply sent to olad's address lands in the socket bound last
    // (ours), so only the answering side is checked. Our own poll brings olad's reply into our
    // polled-node texts.
    EXPECT_TRUE(WaitFor([&] { return GetArtNetNode()->VerdictCount(ArtNetVerdict::PollAnswered) > 0; }, 30))
        << "no poll of olad's answered (throttled " << GetArtNetNode()->VerdictCount(ArtNetVerdict::PollThrottled)
        << ", not answered " << GetArtNetNode()->VerdictCount(ArtNetVerdict::PollNotAnswered) << ")\nolad log:\n"
        << peer.log();

    ArtNetSendPoll();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ArtNetSendPoll();  // the replies of the first poll become the list readers see
    ARTNET_POLL_RESULTS r = GetCurrentPollReplyResults();
    bool sawOla = false;
    for (int i = 0; i < r.count; ++i) {
        char node[50] = {}, report[64] = {}, sw[50] = {}, in[50] = {}, outs[50] = {};
        GetArtNetInfoStrings(r.replies[i], node, report, sw, in, outs);
        if (std::string(node).find("127.0.0.2") != std::string::npos) sawOla = true;
    }
    EXPECT_TRUE(sawOla) << "olad's reply is not in our polled-node list (" << r.count << " replies)";
}

}  // namespace
}  // namespace orv
