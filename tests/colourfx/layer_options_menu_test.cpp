// The layer options pop-up as the HUD opens it, driven by a scripted mouse on the offscreen
// toolkit.
#include <gtest/gtest.h>

#include "colourfx/options.h"
#include "engine/play_modes.h"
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
        s.screenWidth = 1920;  // the screen the HUD's layer page is laid out for
        s.screenHeight = 1080;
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

// Popped up from a layer row low on the screen, the whole menu moves up onto the screen: its
// smoothing and play-speed items, the last ones, can be reached and chosen there.
TEST_F(LayerOptionsPopUp, PoppedUpLowItMovesOntoTheScreenAndItsLastItemIsChosen) {
    const TbRect screen = MainScreenBounds();
    const TbPoint low = P(300, screen.bottom - 60);
    TbEvent e;
    // Opened and let go beside it (no choice), to see where it lies.
    ScriptDrag(ScriptNowMs() + 10, {low, P(200, screen.bottom - 60)}, 30);
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    EditHUDLayerOptionsMenu(4, low.h, low.v);
    ASSERT_EQ(LastPopUpMenu().id, kLayerOptionsMenuID);
    const TbRect shown = LastPopUpBounds();
    const int items = static_cast<int>(LastPopUpMenu().items.size());
    EXPECT_LE(shown.bottom, screen.bottom) << "the last item is on the screen";
    EXPECT_EQ(shown.Height(), items * 18);
    EXPECT_EQ(shown.left, low.h) << "moved up only";
    EXPECT_EQ(GetLayerPlaySpeedOveride(4), 0) << "let go beside the menu: nothing chosen";

    int last = 0;
    while (GetPlayspeedOverideIndex(last + 1)) ++last;
    ScriptDrag(ScriptNowMs() + 10, {low, P(310, shown.bottom - 9)}, 30);
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    EditHUDLayerOptionsMenu(4, low.h, low.v);
    EXPECT_EQ(GetLayerPlaySpeedOveride(4), GetPlayspeedOverideIndex(last)->code) << "the last play-speed row";
    ScriptDrag(ScriptNowMs() + 10, {low, P(310, shown.top + 16 * 18 + 9)}, 30);
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    EditHUDLayerOptionsMenu(4, low.h, low.v);
    EXPECT_FLOAT_EQ(GetLayerMovementOverideSmoothness(4), 0.2f) << "the visual smoothness override's MEDIUM";
}

}  // namespace
