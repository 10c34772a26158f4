// The layer options pop-up as the HUD opens it, driven by a scripted mouse on the offscreen
// toolkit.
#include <gtest/gtest.h>

#include "colourfx/options.h"
#include "platform/toolbox/toolbox.h"
#include "support/engine_test_support.h"

namespace {

using namespace orv;
using namespace orv::platform;

TbPoint P(int h, int v) { return TbPoint{static_cast<short>(v), static_cast<short>(h)}; }

class LayerOptionsPopUp : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        ResetLayerOptions();
        ToolboxSettings s;
        s.backend = "offscreen";
        s.scriptedClock = true;
        InitToolbox(s);
    }
    void TearDown() override {
        ShutdownToolbox();
        ResetLayerOptions();
    }
    // Presses at the menu's corner and releases over its item `item` (1-based, 18 pixels each).
    static void ChooseItem(int item) {
        ScriptDrag(ScriptNowMs() + 10, {P(300, 300), P(310, 300 + 18 * (item - 1) + 5)}, 30);
        TbEvent e;
        while (NextEvent(e, 1) && e.what != kEvMouseDown) {
        }
        EditHUDLayerOptionsMenu(4, 300, 300);
    }
};

TEST_F(LayerOptionsPopUp, AChosenItemActsAndAHeadingDoesNothing) {
    ChooseItem(8);  // " MEDIUM" of the intensity smoothness
    EXPECT_FLOAT_EQ(GetLayerIntensitySmoothness(4), 0.3f);
    ChooseItem(12);  // "Keystone"
    EXPECT_EQ(GetLayerMovementSmoothnessEnables(4), kSmoothKeystone);
    ChooseItem(5);  // a heading: disabled
    ChooseItem(11);  // "xy - scale - rotate xyz": always checked, does nothing
    EXPECT_FLOAT_EQ(GetLayerIntensitySmoothness(4), 0.3f);
    EXPECT_EQ(GetLayerMovementSmoothnessEnables(4), kSmoothKeystone);
    EXPECT_EQ(GetLayerIntensitySmoothness(3), 0.0f);
}

}  // namespace
