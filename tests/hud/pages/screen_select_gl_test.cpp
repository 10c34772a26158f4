// Screen Select through the program's registration: the list of windows an output can show, its
// buttons toggling that output's windows, and the presets keyboard's highlight.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/register.h"
#include "hud/pages/screen_select.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

class ScreenSelectGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        // The window list is laid out on a 1920 x 1080 output; only its click boxes are read.
        for (int16_t o : {0, 1}) {
            GetGLOutput(o)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
            GetOrvaneIIIStage(o)->fullScreen = 1;
            SetHUDOnOff(o, 1);
        }
    }
    void TearDown() override {
        for (int16_t o : {0, 1}) {
            GetGLOutput(o)->bufferRect = ORV_BUFFER_RECT{};
            GetOrvaneIIIStage(o)->fullScreen = 0;
        }
        ResetMultiHUD();
        ResetHUDPages();
    }
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(ScreenSelectGl, ButtonsToggleTheirOutputsWindows) {
    OrvaneIIIMultiHUD(GetGLOutput(0));
    // 24 listed rows: the window is 25 x 26 = 650 high, at the output's bottom left (5, -5).
    CGRect drawn = GetMultiHUDRow(44)->out[0].drawn;
    EXPECT_EQ(drawn.height, 650);
    EXPECT_EQ(drawn.x, 5);
    EXPECT_EQ(drawn.y, -5);
    // Row 0 ("Stats") is the top button, "Inputs" (row 43) the 24th.
    const float top = drawn.y + drawn.height - 35 + 5;
    ASSERT_TRUE(MultiHUDClickAt(0, 20, top, 0));
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDStats));
    EXPECT_FALSE(GetIsMultiHUDScreenOn(1, kHudIDStats));  // that output's own buttons only
    OrvaneIIIMultiHUD(GetGLOutput(0));
    ASSERT_TRUE(MultiHUDClickAt(0, 20, top - 23 * 25, 0));
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, kHudIDInputs));
    // Clicked again: hidden. The Stats window, now shown, lies in the middle of the output.
    OrvaneIIIMultiHUD(GetGLOutput(0));
    EXPECT_GT(GetMultiHUDRow(0)->out[0].drawn.width, 0);
    ASSERT_TRUE(MultiHUDClickAt(0, 20, top, 0));
    EXPECT_FALSE(GetIsMultiHUDScreenOn(0, kHudIDStats));
    // "Mix 17" and later are not listed: 24 buttons, nothing below the last.
    OrvaneIIIMultiHUD(GetGLOutput(0));
    MultiHUDClickAt(0, 20, top - 24 * 25, 0);
    for (int32_t row = 21; row <= 40; ++row) EXPECT_FALSE(GetMultiHUDRow(row)->out[0].visible) << row;
}

TEST_F(ScreenSelectGl, ColourGroupsAndPresetHighlight) {
    EXPECT_EQ(ScreenSelectButtonTint(0x84), 0xFF9966FFu);
    EXPECT_EQ(ScreenSelectButtonTint(0x114), 0x99FF66FFu);
    EXPECT_EQ(ScreenSelectButtonTint(0x214), 0x994CFFFFu);
    EXPECT_EQ(ScreenSelectButtonTint(0x50174), 0x99FF66FFu);  // the mix windows
    EXPECT_EQ(ScreenSelectButtonTint(0x20068), 0xFFFFFFFFu);
    EXPECT_EQ(ScreenSelectButtonTint(0x180), 0xFFFFFFFFu);  // two groups: none
    // A preset run lights its key for 15 draws of the presets page.
    HUDPresetSetCurrentActivePreset(7);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(GetHUDPresetActive(), 7);
        DoActiveHUDPresetMono();
    }
    DoActiveHUDPresetMono();
    EXPECT_EQ(GetHUDPresetActive(), -1);
}

// The presets page's edit lock starts locked and its key switches it; other keys leave it.
TEST_F(ScreenSelectGl, PresetEditLockByItsKey) {
    ResetPresetKeyboard();
    EXPECT_TRUE(GetEditPresetLock());
    HUDClickKeyboardPresets(nullptr, 0, nullptr, 29708, 0, 0, nullptr);
    EXPECT_FALSE(GetEditPresetLock());
    HUDClickKeyboardPresets(nullptr, 0, nullptr, 12296, 3, 0, nullptr);
    EXPECT_FALSE(GetEditPresetLock());
    EXPECT_EQ(GetHUDPresetActive(), -1);  // no key lit after a click
    HUDClickKeyboardPresets(nullptr, 0, nullptr, 29708, 0, 0, nullptr);
    EXPECT_TRUE(GetEditPresetLock());
}

}  // namespace
