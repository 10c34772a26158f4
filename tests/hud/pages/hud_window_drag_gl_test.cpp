// A HUD window closed while its title bar is held: the Layers window, drawn through the program's
// registration, is dragged by input replayed on the real clock while another thread closes it (as
// a remote command or a Screen Select click does); the rest of the drag moves nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "support/headless_gl.h"
#include "platform/toolbox/toolbox.h"

namespace {

using namespace orv;

class HudWindowDragGl : public ::testing::Test {
protected:
    void SetUp() override {
        // The drag's loop and the closing thread meet on the real clock.
        platform::ToolboxSettings settings;
        settings.backend = "offscreen";
        settings.scriptedClock = false;
        platform::InitToolbox(settings);
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        orvtest::ResetEngineState();
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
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
        platform::ShutdownToolbox();
    }
    static MULTI_HUD_WINDOW* Row(int32_t id) { return GetMultiHUDRow(MultiHUDScreenFindPageForID(id)); }
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(HudWindowDragGl, WindowClosedWhileDraggedStaysClosedAndUnmoved) {
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"remote command", [] { SetMultiHUDScreenOn(0, kHudIDLayers, false); }},
        // The Layers button of Screen Select: the window table's fourth listed row.
        {"Screen Select",
         [] {
             const CGRect list = Row(kHudIDScreenSelect)->out[0].drawn;
             MultiHUDClickAt(0, list.x + 15, list.y + list.height - 30 - 3 * 25, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMultiHUDScreenOn(0, kHudIDLayers, true);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        MULTI_HUD_WINDOW* layers = Row(kHudIDLayers);
        const CGRect before = layers->out[0].drawn;
        ASSERT_GT(before.width, 0);
        const int16_t x = layers->out[0].x, y = layers->out[0].y;
        const MULTI_HUD_OUTPUT_STATE list = Row(kHudIDScreenSelect)->out[0];

        // Pressed on the title bar, then dragged 120 pixels and released.
        const double t = platform::ScriptNowMs() + 5;
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kMove;
        s.atMs = t;
        s.where = Point{300, 300};
        platform::ScriptInput(s);
        s.kind = platform::ScriptStep::kDown;
        platform::ScriptInput(s);
        double at = t + 100;
        for (short d : {40, 80, 120}) {
            s.kind = platform::ScriptStep::kMove;
            s.atMs = (at += 60);
            s.where = Point{static_cast<short>(300 + d), static_cast<short>(300 + d)};
            platform::ScriptInput(s);
        }
        s.kind = platform::ScriptStep::kUp;
        s.atMs = at + 60;
        platform::ScriptInput(s);
        while (!platform::MouseButtonIsDown()) {
        }
        platform::FlushEvents(1u << platform::kEvMouseDown);
        // Closed while the button is held, well before the first move.
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            c.close();
        });
        ASSERT_TRUE(MultiHUDClickAt(0, before.x + 50, before.y + before.height - 8, 0));
        closer.join();
        while (platform::MouseButtonIsDown() || platform::ScriptNowMs() < at + 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        platform::FlushEvents(0xFFFFu);

        EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDLayers));
        EXPECT_EQ(layers->out[0].x, x);
        EXPECT_EQ(layers->out[0].y, y);
        const MULTI_HUD_OUTPUT_STATE after = Row(kHudIDScreenSelect)->out[0];
        EXPECT_EQ(after.x, list.x);
        EXPECT_EQ(after.y, list.y);
        EXPECT_TRUE(after.visible || (Row(kHudIDScreenSelect)->flags & kHudWinAlwaysShown));

        // A frame later the window is still closed; opened again it comes back where it was.
        OrvaneIIIMultiHUD(GetGLOutput(0));
        EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDLayers));
        SetMultiHUDScreenOn(0, kHudIDLayers, true);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        EXPECT_EQ(layers->out[0].drawn.x, before.x);
        EXPECT_EQ(layers->out[0].drawn.y, before.y);
    }
}

}  // namespace
