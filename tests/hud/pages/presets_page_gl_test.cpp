// The Presets tab of the Libraries HUD window drawn over a 1920 x 1080 offscreen output and read
// back: how many columns a window width gives (told by which preset a cell click runs), and the
// layer strip's numbers, which stop before the strip's 139th pixel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/interface_images.h"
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

constexpr int kW = 1920, kH = 1080;

class PresetsPageGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        // Interface images an earlier engine loaded name textures of its own, gone contexts: this
        // test draws with the built-in character grid.
        UnloadGraphicsImages();
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        ResetPresetKeyboard();
        CheckForPresetCommandsMP();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kW, kH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLibraries, true);
        ChangeVisualFXType(0, kLibrariesTabPresets);
        GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUDLibrary_presetsPage"))] = 0;
    }
    void TearDown() override {
        CheckForPresetCommandsMP();
        for (int p : {0, 1}) GetOrvanePreset(static_cast<unsigned long>(p))->layers.clear();
        ChangeVisualFXType(0, kLibrariesTabFiles);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        SetHUDOnOff(0, 0);
        ResetMultiHUD();
        ResetHUDPages();
        ResetPresetKeyboard();
    }
    // The window `width` wide from the output's left edge, 40 pixels below its top, drawn.
    CGRect Draw(int16_t width, int16_t height = 400) {
        {
            auto lock = LockMultiHUD();
            MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries));
            row->width = width;
            row->height = height;
            row->out[0].x = static_cast<int16_t>(130 - kW / 2);
            row->out[0].y = static_cast<int16_t>(40 - kH / 2);
        }
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        pixels = ctx->ReadPixels(0, 0, kW, kH);
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    }
    // The preset a click at (x, y) of the window runs (-1: none).
    int ClickRuns(const CGRect& window, float x, float y) {
        if (!MultiHUDClickAt(0, window.x + x, window.y + y, 0) || GetPresetQueueCount() == 0) return -1;
        CheckForPresetCommandsMP();
        int16_t preset = -1, source = -1;
        GetLastActivatedPreset(&preset, &source);
        EXPECT_EQ(source, kPresetSourceMouse);
        return preset;
    }
    bool Red(float x, float y) const {
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return pixels[i] > 200 && pixels[i + 1] < 80 && pixels[i + 2] < 80;
    }
    std::unique_ptr<platform::GlContext> ctx;
    std::vector<uint8_t> pixels;
};

// Columns = int(grid width / 150 + 0.7) within 1..10: the top row's last cell runs preset
// columns - 1 and the second row's first cell preset columns.
TEST_F(PresetsPageGl, ColumnsFollowTheWindowWidth) {
    struct Case {
        int16_t width;
        int columns;
    };
    for (const Case& c : {Case{166, 1}, Case{400, 3}, Case{616, 4}, Case{1516, 10}, Case{1780, 10}}) {
        SCOPED_TRACE(c.width);
        const CGRect window = Draw(c.width);
        ASSERT_EQ(window.width, c.width);
        const float top = window.height - 68 - 100;  // the top row's cells
        EXPECT_EQ(ClickRuns(window, 150.0f * static_cast<float>(c.columns - 1) + 40, top + 85), c.columns - 1);
        EXPECT_EQ(ClickRuns(window, 40, top - 100 + 85), c.columns);
    }
}

// Layers 1 to 9 take 7 pixels of the strip, 10 and on 12: with data on every layer the numbers
// run to layer 15 (135 pixels) and stop, the 16th would pass 139.
TEST_F(PresetsPageGl, TheLayerStripStopsBeforeItsEnd) {
    ASSERT_GE(GetNumOrv3Layers(), 20);
    for (int layer = 0; layer < 20; ++layer) GetOrvanePreset(0)->layers[static_cast<size_t>(layer)].flags = kBlockHasData;
    GetOrvanePreset(1)->layers[0].flags = kBlockHasData;
    const CGRect window = Draw(616);
    const float cellY = window.y + window.height - 68 - 100;
    const float stripY = cellY + 17 + 1 + 1;  // the numbers' boxes, below their text
    const float x = window.x + 7;
    // The box of layer 15 ends 135 - 1 pixels in (its last pixel is the gap).
    EXPECT_TRUE(Red(x + 1, stripY));
    EXPECT_TRUE(Red(x + 133, stripY)) << [&] {
        std::string reds;
        for (int dx = 0; dx < 150; ++dx) reds += Red(x + static_cast<float>(dx), stripY) ? 'r' : '.';
        return reds;
    }();
    for (float dx : {135.0f, 137.0f, 140.0f, 145.0f}) EXPECT_FALSE(Red(x + dx, stripY)) << dx;
    // Preset 2 holds layer 1 only: one 6-pixel box.
    EXPECT_TRUE(Red(x + 150 + 3, stripY));
    EXPECT_FALSE(Red(x + 150 + 8, stripY));
}

}  // namespace

namespace {

// The tab labels are drawn light on the dark tabs and across the whole tab: the last letter of
// "Exact Map" (the eighth tab, 70 wide from x 30) shows, 50 to 55 pixels into its label.
TEST_F(PresetsPageGl, TabLabelsAreLightAndWhole) {
    const CGRect window = Draw(616);
    const float left = window.x + 30 + 7 * 70 + 4, bottom = window.y + window.height - 42 + 5;
    auto lightIn = [&](float x0, float x1) {
        int lit = 0;
        for (float x = x0; x < x1; ++x)
            for (float y = bottom; y < bottom + 20; ++y) {
                const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
                if (pixels[i] > 180 && pixels[i + 1] > 180 && pixels[i + 2] > 180) ++lit;
            }
        return lit;
    };
    EXPECT_GT(lightIn(left, left + 6), 3) << "the label's first letter";
    EXPECT_GT(lightIn(left + 50, left + 56), 3) << "the label's last letter";
}

}  // namespace
