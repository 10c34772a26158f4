// The multi-window HUD drawn on a 320 x 240 offscreen output and clicked: which windows draw in
// which output state, where they land, which window takes a click, raising, closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/gl_drawing.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_tables.h"
#include "hud/kit/multi_hud.h"
#include "outputs/mix_screens.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

constexpr int32_t kTestBox = 5000;
int32_t gLastClickWindow = 0;
int gClicks = 0;

// A page: a red 20 x 20 box at its bottom left, its title bar and its close box.
void DrawTestPage(ONEGLOUTPUT*) {
    const HUD_DRAW_STATE& s = GetHudDrawState(0);
    const auto id = static_cast<int32_t>(s.windowID);
    DrawColouredGLRect(0xFF0000FF, 0, 0, 20, 20);
    const CGRect red{0, 0, 20, 20};
    AddCGRectGLClickBox(&red, kTestBox, id, 0);
    const CGRect title{0, s.local.height - 16, s.local.width, 16};
    AddCGRectGLClickBox(&title, kClickIDWindowDrag, id, 0);
    DrawDefaultWindowCloseBox(0);
    // Boxes the window manager acts on itself: a mix window's position lock (mix 1, lock) and
    // the layer-output enable of mix 2 and layer 4.
    const CGRect lock{30, 0, 20, 20}, enable{60, 0, 20, 20};
    AddCGRectGLClickBox(&lock, 570, 1, 0);
    AddCGRectGLClickBox(&enable, kClickIDLayerOutputEnable, 2, 4);
}

void ClickTestPage(MULTI_HUD_SCREENS*, int16_t, EventRecord*, long clickID, long value1, long, CGRect*) {
    if (clickID == kTestBox) gLastClickWindow = static_cast<int32_t>(value1), ++gClicks;
}

class MultiHudGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(320, 240);
        ASSERT_TRUE(ctx);
        // The Stats and Screen pages and the mix windows' composite are not built yet: these rows
        // stand in for them.
        for (int32_t id : {kHudIDStats, kHudIDScreen, kHudIDFirstMix}) {
            MULTI_HUD_SCREENS row;
            row.draw = &DrawTestPage;
            row.click = &ClickTestPage;
            HudWindowKinds().Add(id, row, Subsystem::Test);
        }
        output = GetGLOutput(0);
        output->bufferRect = ORV_BUFFER_RECT{0, 0, 320, 240};
        ResetMultiHUD();
        ResetHUDPages();
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        gLastClickWindow = 0;
        gClicks = 0;
    }
    void TearDown() override {
        ResetMultiHUD();
        ResetHUDPages();
        GetOrvaneIIIStage(0)->fullScreen = 0;
        output->bufferRect = ORV_BUFFER_RECT{};
    }
    void Frame() {
        glViewport(0, 0, 320, 240);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(output);
        glFinish();
    }
    // 'r' red, 'b' the dark blue background, 'k' black.
    char At(int x, int y) {
        auto p = ctx->ReadPixels(x, y, 1, 1);
        if (p[0] > 128 && p[1] < 64) return 'r';
        if (p[2] > 30 && p[0] < 64) return 'b';
        if (p[0] < 10 && p[1] < 10 && p[2] < 10) return 'k';
        return '?';
    }
    // Stats at GL (150, 150, 100, 80), Screen at (180, 140, 100, 80), Screen on top; both right of
    // Screen Select, which is always shown along the left edge and takes the clicks there.
    void OpenTwoWindows() {
        const CGRect stats{-10, -110, 100, 80}, screen{20, -100, 100, 80};
        SetHUDPresetPosition(0, kHudIDStats, 0xF, &stats);
        SetHUDPresetPosition(0, kHudIDScreen, 0xF, &screen);
        SetMultiHUDScreenOn(0, kHudIDStats, true);
        SetMultiHUDScreenOn(0, kHudIDScreen, true);
    }
    std::unique_ptr<platform::GlContext> ctx;
    ONEGLOUTPUT* output = nullptr;
};

TEST_F(MultiHudGl, TheTopWindowTakesTheClickAndRises) {
    OpenTwoWindows();
    Frame();
    EXPECT_EQ(At(155, 155), 'r');   // Stats' red box
    EXPECT_EQ(At(185, 145), 'r');   // Screen's
    EXPECT_EQ(At(240, 200), 'b');  // the overlap: backgrounds
    EXPECT_EQ(At(300, 30), 'k');   // outside every window
    EXPECT_EQ(At(155, 225), 'k');   // Stats' title strip: image not loaded, nothing drawn
    ASSERT_TRUE(MultiHUDClickAt(0, 185, 145, 0));
    EXPECT_EQ(gLastClickWindow, kHudIDScreen);
    ASSERT_TRUE(MultiHUDClickAt(0, 155, 155, 0));
    EXPECT_EQ(gLastClickWindow, kHudIDStats);
    // Stats was raised above Screen (both priority 2), not above Screen Select.
    std::vector<int32_t> ids(64);
    ids.resize(static_cast<size_t>(GetMultiHUDWindowListIDs(ids.data(), 64)));
    const auto pos = [&](int32_t id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_GT(pos(kHudIDStats), pos(kHudIDScreen));
    EXPECT_EQ(ids.back(), kHudIDScreenSelect);
    // A click on a window's background is taken by it and reaches nothing below.
    Frame();
    EXPECT_TRUE(MultiHUDClickAt(0, 240, 200, 0));
    EXPECT_EQ(gClicks, 2);
    // Outside the two windows the always-shown overlay, which covers the output, takes it.
    EXPECT_TRUE(MultiHUDClickAt(0, 300, 10, 0));
    EXPECT_EQ(gClicks, 2);
}

TEST_F(MultiHudGl, ManagerClickIdsActWithoutThePage) {
    OpenTwoWindows();
    SetMixPositionLock(1, false);
    SetOrvIIILayerOutputEnableFromGUI(2, 4, 0);
    Frame();
    // Screen's boxes (its window at GL 180, 140).
    ASSERT_TRUE(MultiHUDClickAt(0, 185 + 30, 145, 0));
    EXPECT_TRUE(GetMixPositionLock(1));
    ASSERT_TRUE(MultiHUDClickAt(0, 185 + 60, 145, 0));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(2, 4));
    ASSERT_TRUE(MultiHUDClickAt(0, 185 + 60, 145, 0));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(2, 4));
    EXPECT_EQ(gClicks, 0);  // none of them reached the page
    SetMixPositionLock(1, false);
}

TEST_F(MultiHudGl, CloseBoxHidesTheWindowOnThatOutput) {
    OpenTwoWindows();
    bringToFrontByHUD_ID(0, kHudIDStats);
    Frame();
    // The close box (2, h - 16, 14, 14) wins over the title bar added before it.
    ASSERT_TRUE(MultiHUDClickAt(0, 155, 220, 0));
    EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDStats));
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDScreen));
    EXPECT_EQ(output->clearRequest.load(), 1);
    Frame();
    EXPECT_EQ(At(155, 155), 'k');
    EXPECT_EQ(At(185, 145), 'r');
}

TEST_F(MultiHudGl, OutputStatesChooseTheWindowsDrawn) {
    OpenTwoWindows();
    // A mix window (shown while the HUD is off, no background of its own) over the whole output.
    const CGRect whole{0, 0, 320, 240};
    SetHUDPresetPosition(0, kHudIDFirstMix, 0xF, &whole);
    SetMultiHUDScreenOn(0, kHudIDFirstMix, true);
    // Full screen, HUD off: only the mix window; clicks do nothing.
    SetHUDOnOff(0, 0);
    Frame();
    EXPECT_EQ(At(5, 5), 'r');
    EXPECT_EQ(At(155, 155), 'k');
    EXPECT_FALSE(MultiHUDClickAt(0, 5, 5, 0));
    EXPECT_EQ(gClicks, 0);
    // A windowed output draws only the overlay (which shows nothing of its own yet).
    SetHUDOnOff(0, 1);
    GetOrvaneIIIStage(0)->fullScreen = 0;
    Frame();
    EXPECT_EQ(At(155, 155), 'k');
    EXPECT_EQ(At(5, 5), 'k');
    // Switching the HUD on or off asks for the output to be cleared once.
    GetOrvaneIIIStage(0)->fullScreen = 1;
    output->clearRequest = 0;
    SetHUDOnOff(0, 0);
    Frame();
    EXPECT_EQ(output->clearRequest.load(), 1);
    output->clearRequest = 0;
    Frame();
    EXPECT_EQ(output->clearRequest.load(), 0);
}

// The render task walks the window list while the main thread raises, shows, hides, clicks and
// reloads: every walk sees a whole list (run under the thread sanitizer).
TEST_F(MultiHudGl, ListWalkedWhileReordered) {
    OpenTwoWindows();
    platform::GlContext::ReleaseCurrent();
    std::atomic<bool> stop{false};
    std::thread render([&] {
        ASSERT_TRUE(ctx->MakeCurrent());
        while (!stop) {
            OrvaneIIIMultiHUD(output);
            glFinish();
        }
        platform::GlContext::ReleaseCurrent();
    });
    for (int i = 0; i < 300; ++i) {
        bringToFrontByHUD_ID(0, i % 2 ? kHudIDStats : kHudIDScreen);
        SetMultiHUDScreenOn(0, kHudIDLayers, i % 3 == 0);
        HUD_InsertDialog(0, 256);
        MultiHUDClickAt(0, 185, 145, 0);
        HUD_RemoveDialog(0, 256);
        if (i % 50 == 0) RebuildMultiHUDWindowList();
    }
    stop = true;
    render.join();
    ASSERT_TRUE(ctx->MakeCurrent());
    // Every dialog removed again, every table row still listed once.
    std::vector<int32_t> ids(64);
    ids.resize(static_cast<size_t>(GetMultiHUDWindowListIDs(ids.data(), 64)));
    EXPECT_EQ(ids.size(), 42u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 256), 0);
}

}  // namespace
