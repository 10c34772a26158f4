// Pixel mapping's universes received by a real peer: OLA's daemon with only its Art-Net plug-in,
// its four Art-Net input ports patched to OLA universes 0 to 3, inside a network namespace that
// holds nothing but a loopback interface. ola_recorder records what arrives: the units' colours,
// then zeros in blackout. The test starts and removes olad and the namespace itself.
#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "core/prefs.h"
#include "devices/framework/device_table.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap_world.h"
#include "support/olad_peer.h"
#include "support/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

int RunCmd(const std::vector<std::string>& argv, std::string* out = nullptr) { return orvtest::RunProgram(argv, 20, out); }

class PixelMapOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = peer.Prepare("orvpixmap", {"ola_recorder", "ola_patch", "ola_dev_info"});
        if (!why.empty()) GTEST_SKIP() << why;
        orvtest::StartPixelMapWorld(appDir.path() / "app");
    }

    void TearDown() override {
        orvtest::ClearPixelMapWorld();
        orvtest::RestoreLoopbackOnly();
    }

    std::vector<std::string> InNs(std::vector<std::string> argv) { return peer.InNs(std::move(argv)); }

    // Opens our node's socket inside the namespace; the namespace holds only loopback, so the node
    // may bind all its addresses.
    bool StartOurNodeInNamespace() { return orvtest::StartArtNetNodeInside(peer); }

    // Records OLA universes 0 to 3 for `seconds` while pixel mapping sends frames; the last
    // values seen per universe.
    std::map<int, std::vector<int>> Record(const orvtest::TestCanvas& canvas, int seconds) {
        return orvtest::RecordUniverses(peer, dir.path() / "show.txt", "0,1,2,3", canvas, seconds);
    }

    orvtest::OladPeer peer;
    orvtest::TempDir appDir;
    orvtest::TempDir dir;  // the recordings
};

TEST_F(PixelMapOlaPeer, OladRecordsTheUnitsColoursOnUniversesZeroToThreeAndZerosInBlackout) {
    ASSERT_TRUE(peer.StartDaemon()) << "olad did not start: " << peer.log();
    std::string out;
    // Art-Net input port p listens to Art-Net universe p when patched to OLA universe p.
    for (int p = 0; p < 4; ++p)
        ASSERT_EQ(RunCmd(InNs({"ola_patch", "-d", "1", "-p", std::to_string(p), "-i", "-u", std::to_string(p)}), &out), 0)
            << out;
    ASSERT_TRUE(StartOurNodeInNamespace());
    DEVICE_MESSAGE_ARGS args;
    SendDeviceMessage(kPixelLineDevice, kDeviceMsgLoadSettings, &args);  // the output routes

    orvtest::TestCanvas canvas;
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    for (int u = 0; u < 4; ++u) {
        canvas.Set(100 + u, 50, colours[u][0], colours[u][1], colours[u][2]);
        orvtest::PlaceUnit(u, 256, 100 + u, 50, 0, u, 3 * u);
    }
    TheDarerIzuza.dmxOutputOn.store(1);
    // Every universe in every frame, so the recorder sees them whenever it starts listening.
    SetTZOutputMode(2, kTZDMXOUTPUT_SendContinuously);
    std::map<int, std::vector<int>> got = Record(canvas, 2);
    for (int u = 0; u < 4; ++u) {
        SCOPED_TRACE("universe " + std::to_string(u));
        ASSERT_TRUE(got.count(u)) << "nothing recorded; olad log:\n" << peer.log();
        ASSERT_GE(got[u].size(), static_cast<size_t>(3 * u + 3));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[u][static_cast<size_t>(3 * u + c)], colours[u][c]);
    }

    TheDarerIzuza.blackout.store(1);
    got = Record(canvas, 2);
    for (int u = 0; u < 4; ++u) {
        SCOPED_TRACE("blackout, universe " + std::to_string(u));
        ASSERT_TRUE(got.count(u)) << "nothing recorded; olad log:\n" << peer.log();
        for (int v : got[u]) ASSERT_EQ(v, 0);
    }
}

}  // namespace
}  // namespace orv
