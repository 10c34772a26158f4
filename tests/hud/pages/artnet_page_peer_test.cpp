// The "DMX values" tab against a real Art-Net peer: OLA's daemon, with only its Art-Net plug-in,
// in a network namespace that holds nothing but a loopback interface, sends universe 0 from OLA's
// streaming client; the values arrive in our node and the tab lights the three changed channels
// for the next 20 reads of the universe. The test starts and removes olad and the namespace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "control/artnet.h"
#include "core/prefs.h"
#include "engine/render.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/artnet_page.h"
#include "hud/pages/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/net/netpolicy.h"
#include "support/headless_gl.h"
#include "support/olad_peer.h"
#include "support/program_run.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace orv {
namespace {

constexpr int kOutW = 1024, kOutH = 768;

class ArtnetPageOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = peer.Prepare("orvhudartnet", {"ola_streaming_client", "ola_patch"});
        if (!why.empty()) GTEST_SKIP() << why;
        orvtest::UseFreshSettingsFolder(app, app);
        ResetArtNetForTest();
        ctx = orvtest::CurrentHeadlessGl(kOutW, kOutH);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        ResetArtnetPage();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kOutW, kOutH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDDMXArtnet, true);
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        SetHUDOnOff(0, 0);
        ResetMultiHUD();
        ResetHUDPages();
        ResetArtnetPage();
        ResetArtNetForTest();
        ResetAllSeams();
        ResetPreferencesStore();
        if (policyChanged) {
            setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
            platform::net::ReloadNetworkPolicy();
        }
    }
    // Our node inside the namespace, on the Art-Net port beside olad's.
    bool StartOurNode() {
        policyChanged = true;
        const bool ok = peer.RunInside([] {
            unsetenv("ORVANETZ_LOOPBACK_ONLY");
            platform::net::ReloadNetworkPolicy();
            SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "0.0.0.0");
            SaveCStringPreferences(kPrefsSettings, "Artnet/broadcastAddress", "127.255.255.255");
            SaveCStringPreferences(kPrefsSettings, "Artnet/nodeAddress", "127.0.0.1");
            SetArtNetPortForTest(kArtNetPort, kArtNetPort);
            InitialiseArtNet();
            ArtNetStartupRemotePorts();
        });
        return ok && GetArtNetNode() && GetArtNetNode()->IsOpen();
    }
    CGRect Draw() {
        glViewport(0, 0, kOutW, kOutH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDDMXArtnet))->out[0].drawn;
    }
    uint32_t At(float x, float y) {
        auto p = ctx->ReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1);
        return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }

    orvtest::OladPeer peer;
    orvtest::TempDir dir;
    std::filesystem::path app = dir.path() / "app";
    std::unique_ptr<platform::GlContext> ctx;
    bool policyChanged = false;
};

TEST_F(ArtnetPageOlaPeer, ValuesFromOlaAreLitForTwentyReads) {
    ASSERT_TRUE(peer.StartDaemon()) << "olad did not start: " << peer.log();
    std::string out;
    ASSERT_EQ(orvtest::RunProgram(peer.InNs({"ola_patch", "-d", "1", "-p", "0", "-u", "0"}), 20, &out), 0) << out;
    ASSERT_TRUE(StartOurNode());
    ASSERT_TRUE(orvtest::Eventually(30, [&] {
        orvtest::RunProgram(peer.InNs({"ola_streaming_client", "-u", "0", "-d", "255,128,64"}), 20, nullptr);
        LatchArtNetInput();
        uint8_t data[512] = {};
        int32_t packets = 0;
        GetArtNetUniverseInfo(0, &packets, nullptr, nullptr);
        return packets > 0 && GetArtNetNode()->CopyUniverseInput(0, data, nullptr) && data[0] == 255 &&
               data[1] == 128 && data[2] == 64;
    })) << "no ArtDmx from olad arrived: " << peer.log();

    CGRect w = Draw();
    ASSERT_TRUE(MultiHUDClickAt(0, w.x + 30 + 120 * 2 + 60, w.y + w.height - 44 + 10, 0));
    ASSERT_EQ(GetArtnetDisplay(), kArtnetTabDMXValues);
    const float T = w.height - 60;
    // The value boxes of channels 1 to 3 (21 x 10 from x 30, 18 apart), their right edge clear of
    // the digits; the frame latched once, so every draw is one more read of the same values.
    const auto lit = [&](int channel) { return At(w.x + 30 + 18 * channel + 20, w.y + T - 123 + 1) == 0x33CCFF; };
    int litReads = 0;
    for (int read = 1; read <= 25; ++read) {
        w = Draw();
        if (lit(0) && lit(1) && lit(2)) ++litReads;
        EXPECT_FALSE(lit(3)) << read;
    }
    EXPECT_EQ(litReads, 20);
}

}  // namespace
}  // namespace orv
