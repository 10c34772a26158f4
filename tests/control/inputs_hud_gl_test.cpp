// The inputs HUD window through the program's registration: drawn by the HUD kit on an output,
// its tabs, page steps and switches reached by clicks on the boxes it leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/inputs_hud.h"
#include "control/modifiers.h"
#include "control/motion_settings.h"
#include "control/register.h"
#include "core/seam.h"
#include "engine/render.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

class InputsHudGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        RegisterControl();
        ResetMultiHUD();
        ResetHUDPages();
        ResetInputsHudForTests();
        ResetModifiersForTests();
        ResetMotionSettings();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kInputsHudWindowID, true);
        OrvaneIIIMultiHUD(GetGLOutput(0));  // placed: the rows below are measured from it
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        ResetMultiHUD();
        ResetHUDPages();
        ResetInputsHudForTests();
        ResetModifiersForTests();
        ResetMotionSettings();
        ResetAllSeams();
    }
    // Draws the output and clicks at (x, y) of the window's own coordinates (origin bottom left).
    bool Click(float x, float y) {
        OrvaneIIIMultiHUD(GetGLOutput(0));
        const CGRect drawn = Drawn();
        return MultiHUDClickAt(0, drawn.x + x, drawn.y + y, 0);
    }
    CGRect Drawn() { return GetMultiHUDRow(MultiHUDScreenFindPageForID(kInputsHudWindowID))->out[0].drawn; }
    // Rows from the top: the tabs (without the live inputs' tabs the control tabs start at x 30,
    // 100 wide), the page's first row (switches), its header, then its rows.
    float TabsY() { return Drawn().height - 40 + 5; }
    float SwitchY() { return Drawn().height - 62 + 5; }
    float RowY(int row) { return Drawn().height - 82 - 16 * (row + 1) + 5; }

    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(InputsHudGl, TabsAndPagesStepWithinTheirRows) {
    ASSERT_GT(Drawn().height, 300) << "the window is drawn at its own size";
    EXPECT_EQ(GetInputsHudTab(0), kInputsTabControllers);
    // Controllers: ten a page, the last page starts at gc91.
    for (int expected : {10, 20}) {
        ASSERT_TRUE(Click(330, SwitchY()));
        EXPECT_EQ(GetInputsHudFirstRow(0), expected);
    }
    for (int i = 0; i < 12; ++i) Click(330, SwitchY());
    EXPECT_EQ(GetInputsHudFirstRow(0), 90);
    // Notes: a new tab starts at its first row; sixteen a page, never below note 0.
    ASSERT_TRUE(Click(130 + 10, TabsY()));
    EXPECT_EQ(GetInputsHudTab(0), kInputsTabNotes);
    EXPECT_EQ(GetInputsHudFirstRow(0), 0);
    Click(305, SwitchY());
    EXPECT_EQ(GetInputsHudFirstRow(0), 0);
    for (int i = 0; i < 10; ++i) Click(330, SwitchY());
    EXPECT_EQ(GetInputsHudFirstRow(0), 112);
}

TEST_F(InputsHudGl, SwitchesOfEachTab) {
    ASSERT_TRUE(Click(20, SwitchY()));
    EXPECT_TRUE(GetGeneralControllersOn());
    ASSERT_TRUE(Click(20, SwitchY()));
    EXPECT_FALSE(GetGeneralControllersOn());

    Click(130 + 10, TabsY());
    ASSERT_TRUE(Click(20, SwitchY()));
    EXPECT_TRUE(GetMidiNoteControllersOn());

    Click(230 + 10, TabsY());
    EXPECT_EQ(GetInputsHudTab(0), kInputsTabMotion);
    ASSERT_TRUE(Click(60, SwitchY()));
    EXPECT_EQ(GetMotionControlOnOff(), 1);
    ASSERT_TRUE(Click(150, SwitchY()));
    EXPECT_EQ(GetKinesysOnOff(), 1);
    ASSERT_TRUE(Click(225, SwitchY()));
    EXPECT_EQ(GetSendKinesysTestPackets(), 1);
    // The enable box of the third axis, and only that axis.
    ASSERT_TRUE(Click(10, RowY(2)));
    EXPECT_EQ(GetKinesysInputAxis(2)->enabled, 1);
    EXPECT_EQ(GetKinesysInputAxis(1)->enabled, 0);
    EXPECT_EQ(GetKinesysInputAxis(3)->enabled, 0);
    // Pop-ups and editors need the window toolkit: without it a click changes nothing.
    ASSERT_TRUE(Click(150, RowY(2)));
    EXPECT_EQ(GetKinesysInputAxis(2)->generalController, 0);
}

}  // namespace
