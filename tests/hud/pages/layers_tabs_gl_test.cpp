// The Playbacks and Remotes tabs of the Layers window through the program's registration: the
// Playbacks table's value boxes by layer and column and its preview grid; the Remotes tab's slot
// buttons choosing a slot, and the chosen remote's values copied into the local layers only while
// this machine mimics it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/seam.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/layers_page.h"
#include "hud/pages/layers_tabs.h"
#include "hud/pages/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "remote/ip_remote.h"
#include "support/headless_gl.h"
#include "support/remote_machine.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr int32_t kIntensity = 7;

// The other machines this one hears, as the program's IP remote keeps them: slots 0 to 6 are
// active; slot 0 sends an intensity of 0.5 for every layer, slot 6 one of 0.25, the others 0.
void HearSevenMachines() {
    for (uint8_t who = 1; who <= 7; ++who) {
        const float intensity = who == 1 ? 0.5f : who == 7 ? 0.25f : 0.0f;
        orvtest::HearRemoteLayers(who, 0, 4, [intensity](int, int p) { return p == kIntensity ? intensity : 0.0f; });
    }
}

// The slot the IP remote has chosen (mimicked or only previewed).
int32_t ChosenRemoteSlot() {
    int32_t slot = -1;
    getIsRemoteMimicing(&slot);
    return slot;
}

class LayersTabsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        orvtest::ResetEngineState();
        SetMaxOrvLayers(2, 3);
        // The program's own wiring: the IP remote keeps the slots of the machines it hears and
        // the slot chosen; slot 6 is chosen, not mimicked.
        WireProgram(WiringOptions{.startWindowToolkit = false});
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetIPRemoteForTests();
        orvtest::ListenToLoopbackRemotes();
        HearSevenMachines();
        SetRemotePreviewOrvane(6);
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
        ResetIPRemoteForTests();
        UnwireProgram();
        ResetAllSeams();
        SetApplicationFolders("");
    }
    // Draws the window on tab `tab`; its rectangle on the output.
    CGRect DrawTab(int32_t tab) {
        GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_whichLayersHUD"))] = tab;
        OrvaneIIIMultiHUD(GetGLOutput(0));
        return GetMultiHUDRow(3)->out[0].drawn;
    }
    // The click box under a point of the window (window coordinates, origin bottom left).
    static bool BoxAt(float x, float y, int32_t* id, int32_t* a, int32_t* b) {
        Point p;
        p.h = static_cast<short>(x);
        p.v = static_cast<short>(y);
        CGRect r;
        return SearchCurrentClickBoxes(0, kHudIDLayers, p, id, a, b, &r);
    }
    static float Intensity(int32_t layer) {
        float v = 0;
        GetOrvIIIParamForCueEdit(layer, kIntensity, &v, nullptr);
        return v;
    }
    std::unique_ptr<platform::GlContext> ctx;
    orvtest::TempDir dir;
};

TEST_F(LayersTabsGl, PlaybacksRowsEditTheirLayersParameters) {
    const CGRect r = DrawTab(kLayersTabPlaybacks);
    ASSERT_EQ(r.width, 700);
    ASSERT_EQ(r.height, 650);
    // Row n at y = h - 63 - 18 n from x 5: library (25 wide), then file.
    struct Case {
        float x;
        int32_t row, layer, parameter;
    };
    for (const Case c : {Case{7, 0, 0, 28}, Case{7, 2, 2, 28}, Case{5 + 25 + 10, 1, 1, 29}}) {
        int32_t id = 0, a = -1, b = -1;
        ASSERT_TRUE(BoxAt(c.x, 650 - 63 - 18 * c.row + 8, &id, &a, &b)) << c.row;
        EXPECT_EQ(id, 80);
        EXPECT_EQ(a, c.layer);
        EXPECT_EQ(b, c.parameter);
    }
}

TEST(LayersTabs, PlaybackPreviewGridSixPerRow) {
    // A 700-wide window: tiles 115 apart, 86 high, 113 wide; 7 layers fill a row of 6 and one more.
    struct Case {
        int32_t layer, x, y;
    };
    const int32_t bottom = 650 - 63 - 18 * 7;
    for (const Case c : {Case{0, 0, bottom - 86 + 10}, Case{5, 575, bottom - 86 + 10}, Case{6, 0, bottom - 172 + 10}}) {
        const PLAYBACK_TILE t = PlaybackPreviewTile(700, bottom, c.layer);
        EXPECT_EQ(t.x, c.x) << c.layer;
        EXPECT_EQ(t.y, c.y) << c.layer;
        EXPECT_EQ(t.width, 113);
        EXPECT_EQ(t.height, 86);
    }
    // Slots 0 to 4 down the first column, 5 to 9 down the second.
    EXPECT_EQ(RemoteSlotRow(500, 0).x, 5);
    EXPECT_EQ(RemoteSlotRow(500, 0).y, 445);
    EXPECT_EQ(RemoteSlotRow(500, 6).x, 350);
    EXPECT_EQ(RemoteSlotRow(500, 6).y, 435);
}

TEST_F(LayersTabsGl, RemotesSlotChoiceAndMimicking) {
    SetOrvIIParamFromRemoteInput(0, kIntensity, 1.0f);
    // Not mimicking: the remote's values are shown, the local layers keep theirs.
    CGRect r = DrawTab(kLayersTabRemotes);
    ASSERT_EQ(r.width, 1000);
    EXPECT_EQ(Intensity(0), 1.0f);
    // The chosen remote is active: its values carry click id 80 for the local layer.
    int32_t id = 0, a = -1, b = -1;
    bool found = false;
    for (float y = 500 - 55 - 75; y > 0 && !found; y -= 9)
        found = BoxAt(5 + 38 + 5, y + 4, &id, &a, &b) && b == kIntensity;
    ASSERT_TRUE(found);
    EXPECT_EQ(id, 80);
    EXPECT_EQ(a, 0);
    // Mimicking: every listed parameter takes the remote's value at each draw.
    SetIsRemoteMimicing(true, 6);
    r = DrawTab(kLayersTabRemotes);
    EXPECT_EQ(Intensity(0), 0.25f);
    EXPECT_EQ(Intensity(2), 0.25f);
    // Another slot chosen (slot 0): its values are the ones taken.
    SetRemotePreviewOrvane(0);
    r = DrawTab(kLayersTabRemotes);
    EXPECT_EQ(Intensity(0), 0.5f);
    // Slot button 7 (index 6) chooses that slot, and the next draw takes its values.
    const REMOTE_SLOT_ROW slot = RemoteSlotRow(static_cast<int32_t>(r.height), 6);
    ASSERT_TRUE(MultiHUDClickAt(0, r.x + static_cast<float>(slot.x) + 10, r.y + static_cast<float>(slot.y) + 6, 0));
    EXPECT_EQ(ChosenRemoteSlot(), 6);
    DrawTab(kLayersTabRemotes);
    EXPECT_EQ(Intensity(1), 0.25f);
}

}  // namespace
