// The Layers window through the program's registration: its size by the shown layers and the
// layers-per-row setting, its tabs and layer buttons clicked through the HUD.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/layers_page.h"
#include "hud/pages/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

// The Layers window is not switched on here: the size test asks for sizes without drawing, and the
// click test switches it on itself.
class LayersPageGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        // Must be read before the next line overwrites it, as TearDown puts this count back.
        layersBefore = GetNumOrv3Layers();
        SetMaxOrvLayers(2, 12);
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
        // Windows are laid out in this 1920 by 1080 rectangle, not in the 64 by 64 context, which
        // is enough because no pixels are read back.
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
    }
    void TearDown() override {
        SetMaxOrvLayers(2, layersBefore);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
        ResetMultiHUD();
        ResetHUDPages();
    }
    // Returns a reference into output 0's settings, so a test can both store a value and see what
    // the HUD wrote. The key has to be a known one, since its index is used directly.
    int32_t& Setting(const char* key) {
        return GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex(key))];
    }
    int16_t layersBefore = 0;
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(LayersPageGl, SizeFollowsShownLayersAndRowLength) {
    for (size_t i = 0; i < 10; ++i) GetHudOutputSettings(0).shownLayers[i] = 1;
    struct Case {
        int32_t stored, perRow, width, height;
    };
    // Ten layers are shown. Eight to a row gives 8 x 170 + 65 = 1425 and a second row, 405 higher
    // than the single row's 479. With twelve to a row the width follows the ten shown, 10 x 170 +
    // 65 = 1765, though 12 is returned. Stored 5 and 0 both count as 12.
    for (const Case& c : {Case{8, 8, 1425, 884}, Case{12, 12, 1765, 479}, Case{5, 12, 1765, 479}, Case{0, 12, 1765, 479}}) {
        Setting("HUD/layersInRow") = c.stored;
        int32_t w = 0, h = 0;
        EXPECT_EQ(GetLayerHUDSize(0, &w, &h), c.perRow) << c.stored;
        EXPECT_EQ(w, c.width) << c.stored;
        EXPECT_EQ(h, c.height) << c.stored;
    }
    EXPECT_EQ(Setting("HUD/layersInRow"), 0);  // 5 was read back as 0
    // No layer shown: the window keeps 450 by 450; other tabs have sizes of their own.
    GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
    int16_t w = 0, h = 0;
    SizeLayersWindow(0, &w, &h);
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 450);
    Setting("HUD/multiHUD_whichLayersHUD") = kLayersTabTransport;
    // Still no layer shown, so this size comes from the tab alone.
    SizeLayersWindow(0, &w, &h);
    EXPECT_EQ(w, 770);
    EXPECT_EQ(h, 700);
}

TEST_F(LayersPageGl, TabsAndLayerButtonsByClick) {
    for (size_t i = 0; i < 3; ++i) GetHudOutputSettings(0).shownLayers[i] = 1;
    SetMultiHUDScreenOn(0, kHudIDLayers, true);
    OrvaneIIIMultiHUD(GetGLOutput(0));
    const CGRect r = GetMultiHUDRow(3)->out[0].drawn;
    EXPECT_EQ(r.width, 3 * 170 + 65);
    EXPECT_EQ(r.height, 479);
    // Layer button 4 (index 3): column x 20, y = h' - 69 - 50 - 35 - 10 - 19 x 3.
    const float buttonY = r.y + r.height - 69 - 50 - 45 - 57 + 5;
    ASSERT_TRUE(MultiHUDClickAt(0, r.x + 25, buttonY, 0));
    EXPECT_EQ(GetHudOutputSettings(0).shownLayers[3], 1);
    OrvaneIIIMultiHUD(GetGLOutput(0));
    EXPECT_EQ(GetMultiHUDRow(3)->out[0].drawn.width, 4 * 170 + 65);
    // The Transport tab (x 265 to 385, 44 below the top).
    const CGRect r2 = GetMultiHUDRow(3)->out[0].drawn;
    ASSERT_TRUE(MultiHUDClickAt(0, r2.x + 300, r2.y + r2.height - 40, 0));
    EXPECT_EQ(Setting("HUD/multiHUD_whichLayersHUD"), kLayersTabTransport);
    OrvaneIIIMultiHUD(GetGLOutput(0));
    EXPECT_EQ(GetMultiHUDRow(3)->out[0].drawn.width, 770);
    // The FX switch.
    const bool fx = GetShowFXInLayersPreview();
    // The tab is stored directly here, so the window must be drawn again before its rectangle is
    // used: the switch is found from the top edge, and the height differs between the tabs.
    Setting("HUD/multiHUD_whichLayersHUD") = kLayersTabLayers;
    OrvaneIIIMultiHUD(GetGLOutput(0));
    const CGRect r3 = GetMultiHUDRow(3)->out[0].drawn;
    ASSERT_TRUE(MultiHUDClickAt(0, r3.x + 10, r3.y + r3.height - 69 + 5, 0));
    EXPECT_NE(GetShowFXInLayersPreview(), fx);
}

}  // namespace
