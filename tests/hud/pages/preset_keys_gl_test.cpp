// The presets keyboard's keys, drawn by the Libraries window's Presets tab and clicked through the
// HUD's own click entry: the window takes the key's click, the preset goes into the one request queue every input
// uses (the web's "RunPreset" too), and the render task's drain lights the key for 15 draws.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/register.h"
#include "hud/pages/screen_select.h"
#include "library/presets.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

constexpr int32_t kRunPresetKey = 12292;

class PresetKeysGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        ResetPresetKeyboard();
        CheckForPresetCommandsMP();  // nothing left over from another test
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLibraries, true);
        ChangeVisualFXType(0, kLibrariesTabPresets);
    }
    void TearDown() override {
        CheckForPresetCommandsMP();
        ChangeVisualFXType(0, kLibrariesTabFiles);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        SetHUDOnOff(0, 0);
        ResetMultiHUD();
        ResetHUDPages();
        ResetPresetKeyboard();
    }
    // The Libraries window as drawn on output 0.
    CGRect Window() {
        OrvaneIIIMultiHUD(GetGLOutput(0));
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    }
    // Draws the HUD, then clicks the drawn key of preset `p` at (dx, dy) inside its 150 x 100 cell:
    // the grid stands on the window's bottom left, 4 columns of the default window, from the row
    // the scroller shows.
    bool ClickDrawnKey(int32_t p, float dx = 120, float dy = 85) {
        constexpr int32_t columns = 4;
        GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUDLibrary_presetsPage"))] =
            p / columns;
        const CGRect window = Window();
        EXPECT_EQ(window.width, 600);
        const float areaHeight = window.height - 68;
        const float x = static_cast<float>((p % columns) * 150) + dx, y = areaHeight - 100 + dy;
        return MultiHUDClickAt(0, window.x + x, window.y + y, 0);
    }
    // A key laid by hand at the window's bottom left (40 x 20) with any value, clicked in its middle.
    bool ClickKey(long a) {
        const CGRect window = Window();
        EXPECT_GT(window.width, 0);
        InitClickBoxDraw(0);
        SetDrawingScreenClickBoxDraw(0, kHudIDLibraries);
        const CGRect key{10, 10, 40, 20};
        AddCGRectGLClickBox(&key, kRunPresetKey, static_cast<int32_t>(a), 0);
        EndClickBoxDraw(0);
        return MultiHUDClickAt(0, window.x + 30, window.y + 20, 0);
    }
    std::unique_ptr<platform::GlContext> ctx;
};

// A drawn key queues its preset with source 2 (mouse), in the queue the web's request uses
// (source 3); the drain runs them in order.
TEST_F(PresetKeysGl, KeyQueuesItsPresetFromTheMouse) {
    ASSERT_TRUE(ClickDrawnKey(0));
    EXPECT_EQ(GetPresetQueueCount(), 1);
    EXPECT_EQ(GetHUDPresetActive(), -1) << "the button is up: no key stays lit after the click";
    CheckForPresetCommandsMP();
    int16_t preset = -1, source = -1;
    ASSERT_TRUE(GetLastActivatedPreset(&preset, &source));
    EXPECT_EQ(preset, 0);
    EXPECT_EQ(source, 2);

    ASSERT_TRUE(ClickDrawnKey(799));
    RunPresetFromHTTP(12);
    EXPECT_EQ(GetPresetQueueCount(), 2);
    CheckForPresetCommandsMP();
    ASSERT_TRUE(GetLastActivatedPreset(&preset, &source));
    EXPECT_EQ(preset, 12);
    EXPECT_EQ(source, 3);
}

// A key whose value is no preset number queues nothing: not even one that wraps into range.
TEST_F(PresetKeysGl, KeyOutsideThePresetsQueuesNothing) {
    for (long a : {-1L, 800L, 65536L + 3, -65536L + 5}) {
        SCOPED_TRACE(a);
        ASSERT_TRUE(ClickKey(a));
        EXPECT_EQ(GetPresetQueueCount(), 0);
        EXPECT_EQ(GetHUDPresetActive(), -1);
    }
}

// The drain lights the key of the preset it runs: lit for 15 draws of the presets page, then not.
TEST_F(PresetKeysGl, RunPresetStaysLitFifteenDraws) {
    ASSERT_TRUE(ClickDrawnKey(41));
    CheckForPresetCommandsMP();
    for (int draw = 0; draw < 15; ++draw) {
        EXPECT_EQ(GetHUDPresetActive(), 41) << draw;
        DoActiveHUDPresetMono();
    }
    DoActiveHUDPresetMono();
    EXPECT_EQ(GetHUDPresetActive(), -1);
}

// With the edit lock on (as at every start) the name and the strips are part of the key: a click
// on them runs the preset. The "Edit" button flips the lock; the page draws the edited state.
TEST_F(PresetKeysGl, TheLockedKeyRunsFromItsNameAndStripsAndEditFlipsTheLock) {
    ASSERT_TRUE(GetEditPresetLock());
    for (float dy : {42.0f, 25.0f, 8.0f}) {  // name, layer strip, mix strip
        SCOPED_TRACE(dy);
        ASSERT_TRUE(ClickDrawnKey(6, 60, dy));
        EXPECT_EQ(GetPresetQueueCount(), 1);
        CheckForPresetCommandsMP();
    }
    const CGRect window = Window();
    ASSERT_TRUE(MultiHUDClickAt(0, window.x + 10, window.y + window.height - 66 + 6, 0));
    EXPECT_FALSE(GetEditPresetLock());
    EXPECT_EQ(GetPresetQueueCount(), 0);
    ToggleEditPresetLock();
}

}  // namespace
