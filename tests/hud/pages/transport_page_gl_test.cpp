// The Transport tab drawn through the program's registration: its rows by window size and scroll
// position, and its buttons clicked through the HUD's own click entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/layers_page.h"
#include "hud/pages/register.h"
#include "hud/pages/transport_page.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

class TransportPageGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        orvtest::ResetEngineState();
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        ResetTransportLoopFlags();
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
        Setting("HUD/multiHUD_whichLayersHUD") = kLayersTabTransport;
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLayers, true);
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
        ResetMultiHUD();
        ResetHUDPages();
        ResetTransportLoopFlags();
        ResetAllSeams();
    }
    int32_t& Setting(const char* key) {
        return GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex(key))];
    }
    void Draw() {
        OrvaneIIIMultiHUD(GetGLOutput(0));
        window = GetMultiHUDRow(3)->out[0].drawn;
    }
    // The layer of the k-th row from the top, read from its layer-number cell; -1 for none.
    int32_t RowLayer(int32_t k) {
        Point p;
        p.h = 115 + 5;
        p.v = static_cast<short>(656 - 80 * (k + 1) + 57 + 5);
        int32_t id = 0, a = -1, b = 0;
        CGRect r;
        if (!SearchCurrentClickBoxes(0, kHudIDLayers, p, &id, &a, &b, &r) || id != 89) return -1;
        return a;
    }
    std::unique_ptr<platform::GlContext> ctx;
    CGRect window;
};

TEST_F(TransportPageGl, EightRowsAndScrollingToTheEnd) {
    Draw();
    ASSERT_EQ(window.width, 770);
    ASSERT_EQ(window.height, 700);
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(RowLayer(k), k);
    EXPECT_EQ(RowLayer(8), -1);  // a ninth row does not fit
    Setting("HUD/multiHUD_playbackLayerScroller") = 24;
    Draw();
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(RowLayer(k), 24 + k);
    // Past the layers in use: rows for missing layers are skipped, never drawn with other data.
    SetMaxOrvLayers(2, 28);
    Setting("HUD/multiHUD_playbackLayerScroller") = 24;
    Draw();
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(RowLayer(k), 24 + k);
    EXPECT_EQ(RowLayer(4), -1);
}

TEST_F(TransportPageGl, ButtonsClickedThroughTheHud) {
    SetOrvIIIParamFromController(1, 16, 6);
    Draw();
    // Row 1 (layer 1): play forward at x 115 + 480, loop at 115 + 520, y 40 above the row's bottom.
    const float rowY = window.y + 656 - 160 + 40 + 5;
    ASSERT_TRUE(MultiHUDClickAt(0, window.x + 115 + 480 + 5, rowY, 0));
    int32_t mode = 0;
    GetOrvIIIParamForController(1, 16, &mode, nullptr);
    EXPECT_EQ(mode, 4);
    ASSERT_TRUE(MultiHUDClickAt(0, window.x + 115 + 520 + 5, rowY, 0));
    GetOrvIIIParamForController(1, 16, &mode, nullptr);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(GetTransportLoopFlag(1));
    // The loop button drawn for a layer in a loop mode sets that layer's flag.
    SetOrvIIIParamFromController(3, 16, 3);
    EXPECT_FALSE(GetTransportLoopFlag(3));
    Draw();
    EXPECT_TRUE(GetTransportLoopFlag(3));
}

}  // namespace
