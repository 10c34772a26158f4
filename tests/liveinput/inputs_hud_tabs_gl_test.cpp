// The live inputs' tabs of the inputs HUD window through the program's registration: drawn by the
// HUD kit on an output, their switches, preview choices, options and the frame store's scroller
// reached by clicks on the boxes they leave.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/inputs_hud.h"
#include "control/register.h"
#include "core/seam.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "liveinput/framestore.h"
#include "liveinput/framestore_panel.h"
#include "liveinput/inputs_hud_tabs.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "video_world.h"
#include "support/headless_gl.h"

namespace orv {
namespace {

using orvtest::ScriptedDevice;

class InputsHudTabsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        platform::media::SetCaptureDevicesForTest({ScriptedDevice("Cam", 64, 48)});
        world = std::make_unique<orvtest::VideoWorld>(1);  // registers the live inputs
        orvtest::VideoWorld::UseDevice(0, 0, "Cam", "In");
        RegisterHudKit();
        RegisterControl();
        ResetMultiHUD();
        ResetHUDPages();
        ResetInputsHudForTests();
        ResetInputsHudTabsForTest();
        ResetFrameStorePanelForTest();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kInputsHudWindowID, true);
        OrvaneIIIMultiHUD(GetGLOutput(0));
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        ResetMultiHUD();
        ResetHUDPages();
        ResetInputsHudForTests();
        ResetInputsHudTabsForTest();
        ResetFrameStorePanelForTest();
        ResetFrameStoreForTest();
        InputsHudTabs().Clear();
        world.reset();
    }
    bool Click(float x, float y) {
        OrvaneIIIMultiHUD(GetGLOutput(0));
        const CGRect drawn = Drawn();
        return MultiHUDClickAt(0, drawn.x + x, drawn.y + y, 0);
    }
    CGRect Drawn() { return GetMultiHUDRow(MultiHUDScreenFindPageForID(kInputsHudWindowID))->out[0].drawn; }
    float H() { return Drawn().height; }
    // Five tabs share the window: the added ones are the fourth and fifth.
    bool ClickTab(int index) { return Click(5 + 82.0f * static_cast<float>(index) + 20, H() - 40 + 5); }
    float Top() { return H() - 62; }

    std::unique_ptr<platform::GlContext> ctx;
    std::unique_ptr<orvtest::VideoWorld> world;
};

TEST_F(InputsHudTabsGl, TheVideoTabSwitchesTheInputItsStagesAndThePreviews) {
    ASSERT_TRUE(ClickTab(3));
    ASSERT_EQ(GetInputsHudTab(0), kInputsTabVideo);
    // Off: only the input's switch.
    ASSERT_TRUE(Click(20, Top() + 5));
    EXPECT_EQ(GetIsVideoInputOn(0), 1);
    EXPECT_NE(GetSGInputPanel(0)->capture.channels[0].capture, nullptr) << "the switch started the input";
    ASSERT_TRUE(Click(120, Top() + 5));
    EXPECT_EQ(GetIsVideoInputFXOn(0), 1);
    GetSGInputPanel(0)->capture.channels[3].clearRequest = 0;
    ASSERT_TRUE(Click(200, Top() + 5));
    EXPECT_EQ(GetIsVideoCropInputOn(0), 1);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[3].clearRequest, 1) << "the crop switch clears every buffer";

    // Preview choices: channel 12 is the third box of the second row.
    MULTI_CHANNEL_INPUT& c11 = GetSGInputPanel(0)->capture.channels[11];
    const uint8_t before = c11.hudPreview;
    ASSERT_TRUE(Click(264 + 16 * 1 + 5, Top() - 16 + 5));
    EXPECT_NE(c11.hudPreview, before);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[12].hudPreview, 1) << "only the clicked channel";

    // The options list of channel 1: the standards row (PAL, NTSC, SECAM) below its title and
    // info rows; NTSC restarts the input with that standard.
    const float standards = Top() - 36 - 12 - 50;
    ASSERT_TRUE(Click(59 + 10, standards + 5));
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].format, 3);
    EXPECT_EQ(GetIsVideoInputOn(0), 1);
    EXPECT_NE(GetSGInputPanel(0)->capture.channels[0].capture, nullptr) << "restarted";

    // Switched off from the tab: the input stops and the tab shows only its switch again.
    ASSERT_TRUE(Click(20, Top() + 5));
    EXPECT_EQ(GetIsVideoInputOn(0), 0);
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].capture, nullptr);
    Click(120, Top() + 5);
    EXPECT_EQ(GetIsVideoInputFXOn(0), 1) << "no input FX switch while the input is off";
}

TEST_F(InputsHudTabsGl, TheFramestoreTabScrollsItsGridWithinTheStore) {
    FrameStoreMode(2, 1);
    InitializeVideoInputRecordPBuffers();
    ASSERT_EQ(GetInputRecordFrameCount(), 120u);
    ASSERT_TRUE(ClickTab(4));
    ASSERT_EQ(GetInputsHudTab(0), kInputsTabFramestore);
    // The scroller right of the grid: its lower arrow steps one row down, never past the last
    // full page (120 frames: 18 rows, rows 0 to 11 can be first).
    const float sliderX = 2 + (Drawn().width - 16) + 7;
    ASSERT_TRUE(Click(sliderX, 14 + 5));
    const int32_t after = *FrameStoreScrollerValue();
    EXPECT_EQ(after, 1);
    for (int i = 0; i < 30; ++i) Click(sliderX, 14 + 5);
    EXPECT_EQ(*FrameStoreScrollerValue(), 11);
    FS_PANEL p = BuildFrameStorePanel(static_cast<int32_t>(Drawn().width), static_cast<int32_t>(H()));
    ASSERT_FALSE(p.cells.empty());
    EXPECT_EQ(p.cells.back().frame, 119) << "scrolled to the end, the last frame shows";
}

}  // namespace
}  // namespace orv
