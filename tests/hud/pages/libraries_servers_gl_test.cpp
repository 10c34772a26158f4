// The network servers panel on the "Servers" page of the Libraries HUD window, drawn on output 0
// in an offscreen GL buffer and read back: one row per server with its state's light, the switch
// that starts the pings, and the address editor that a click on a row opens (the offscreen window
// toolkit, scripted keys). The window's tab click brings the page up; its clicks reach the panel
// through the window's click function.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "remote/network_servers.h"
#include "remote/network_servers_panel.h"
#include "remote/register.h"
#include "support/toolkit_fixture.h"
#include "support/headless_gl.h"

namespace orv {
namespace {

constexpr int kOutW = 1200, kOutH = 900;

class NetworkServersPanelGl : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        ctx = orvtest::CurrentHeadlessGl(kOutW, kOutH);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        RegisterRemote();
        RegisterHudPages();
        ResetMultiHUD();
        ResetNetworkServersForTests();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kOutW, kOutH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLibraries, true);
        ShowServersPage();
    }
    // The page as the operator reaches it: a click on the window's "Servers" tab.
    void ShowServersPage() {
        ChangeVisualFXType(0, kLibrariesTabFiles);
        const CGRect w = Draw();
        ASSERT_TRUE(MultiHUDClickAt(0, w.x + 30 + 5 * 70 + 35, w.y + w.height - 42 + 10, 0));
        ASSERT_EQ(GetLibrariesTab(0), kLibrariesTabServers);
    }
    void TearDown() override {
        ChangeVisualFXType(0, kLibrariesTabFiles);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        SetHUDOnOff(0, 0);
        ResetMultiHUD();
        ResetNetworkServersForTests();
        orvtest::ToolkitTest::TearDown();
    }
    CGRect Draw() {
        glViewport(0, 0, kOutW, kOutH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    }
    uint32_t At(float x, float y) {
        auto p = ctx->ReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1);
        return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
    // The panel's layout inside the window (4 in from the sides, below the title and tab bars).
    static float TopRowY(const CGRect& w) { return w.y + 4 + (w.height - 74) - 18; }
    static float RowY(const CGRect& w, int row) { return TopRowY(w) - 4 - (row + 1) * 18; }
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(NetworkServersPanelGl, RowsShowTheServersStatesAndTheSwitchStartsThePings) {
    SetNetworkServerCount(3);
    const char* addresses[] = {"127.0.0.1:8080", "127.0.0.1:8081", "127.0.0.1:8000"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(SetNetworkServerAddress(i, addresses[i]));
    GetNetworkServerInfo(0)->answered = GetNetworkServerInfo(0)->online = GetNetworkServerInfo(0)->thisMachine = 1;
    GetNetworkServerInfo(1)->answered = GetNetworkServerInfo(1)->online = 1;
    GetNetworkServerInfo(2)->answered = 1;
    const CGRect w = Draw();
    ASSERT_GT(w.width, 400);
    struct Case {
        int row;
        const char* status;
        uint32_t light;
    };
    const Case cases[] = {{0, "this machine", 0xFFCC33}, {1, "online", 0x33FF4C}, {2, "answered", 0xFF9933}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_STREQ(NetworkServerStatusText(c.row), c.status);
        EXPECT_EQ(At(w.x + 4 + 184, RowY(w, c.row) + 7), c.light);
    }
    EXPECT_EQ(At(w.x + 4 + 184, RowY(w, 3) + 7) & 0xF0F0F0, At(w.x + 4 + 300, RowY(w, 3) + 7) & 0xF0F0F0)
        << "no fourth row";

    EXPECT_FALSE(IsNetworkServerOn());
    ASSERT_TRUE(MultiHUDClickAt(0, w.x + 4 + 120, TopRowY(w) + 7, 0));
    EXPECT_TRUE(IsNetworkServerOn()) << "Ping On";
    Draw();
    ASSERT_TRUE(MultiHUDClickAt(0, w.x + 4 + 120, TopRowY(w) + 7, 0));
    EXPECT_FALSE(IsNetworkServerOn());
}

TEST_F(NetworkServersPanelGl, AClickOnARowEditsItsAddress) {
    SetNetworkServerCount(2);
    ASSERT_TRUE(SetNetworkServerAddress(1, "10.0.0.9"));
    GetNetworkServerInfo(1)->answered = 1;
    GetNetworkServerInfo(1)->nextPingTime = 12345;
    struct Case {
        const char* typed;
        const char* address;
    };
    const Case cases[] = {
        {"127.0.0.1:8081", "127.0.0.1:8081"},
        {"bad/host?x", "127.0.0.1:8081"},  // refused: host[:port] only
        {"", ""},                          // emptied: the row has no server
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const CGRect w = Draw();
        double at = platform::ScriptNowMs() + 100;
        platform::ScriptKey(at, 8);  // the old address is selected: Backspace clears it
        for (const char* ch = c.typed; *ch; ++ch) platform::ScriptKey(at += 30, static_cast<uint8_t>(*ch));
        platform::ScriptKey(at + 50, 13);
        ASSERT_TRUE(MultiHUDClickAt(0, w.x + 4 + 60, RowY(w, 1) + 7, 0));
        EXPECT_STREQ(GetNetworkServerInfo(1)->address, c.address);
    }
    EXPECT_EQ(GetNetworkServerInfo(1)->answered, 0);
    EXPECT_EQ(GetNetworkServerInfo(1)->nextPingTime, 0u) << "pinged at once";
}

}  // namespace
}  // namespace orv
