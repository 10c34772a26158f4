// The colour FX editors as the program opens them: the catalogue's options callback of a colour
// FX puts its dialog page on the output's HUD (through the kit's registration), the page draws
// the edited preset's curve, and clicks on its tabs, toggle and close button act. Drawn on a
// 700 x 560 offscreen output and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "colourfx/catalogue.h"
#include "colourfx/editors.h"
#include "colourfx/gamma.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "engine/layer.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

constexpr int kW = 700, kH = 560;

class ColourFXPagesGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        output = GetGLOutput(0);
        output->bufferRect = ORV_BUFFER_RECT{0, 0, kW, kH};
        ResetMultiHUD();
        ResetHUDPages();
        ResetColourFXEditors();
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
    }
    void TearDown() override {
        CloseColourFXEditor(0);
        ResetMultiHUD();
        ResetHUDPages();
        GetOrvaneIIIStage(0)->fullScreen = 0;
        output->bufferRect = ORV_BUFFER_RECT{};
    }
    void Frame() {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(output);
        glFinish();
    }
    bool Listed(int32_t id) {
        std::vector<int32_t> ids(64);
        ids.resize(static_cast<size_t>(GetMultiHUDWindowListIDs(ids.data(), 64)));
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // Moves the dialog of `id` to 20 pixels from the output's top left corner (it opens with its
    // top left at the output's centre).
    void MoveToTopLeft(int32_t id) {
        auto lock = LockMultiHUD();
        for (int32_t row = 0; row < kMultiHudDialogRows; ++row)
            if (MULTI_HUD_WINDOW* d = GetMultiHUDDialogRow(row); d && d->id == id) {
                d->out[0].x = static_cast<int16_t>(20 - kW / 2);
                d->out[0].y = static_cast<int16_t>(20 - kH / 2);
            }
    }
    // Where the dialog of `id` was drawn on the output.
    CGRect Drawn(int32_t id) {
        for (int32_t row = 0; row < kMultiHudDialogRows; ++row)
            if (const MULTI_HUD_WINDOW* d = GetMultiHUDDialogRow(row); d && d->id == id) return d->out[0].drawn;
        return CGRect{};
    }
    std::vector<uint8_t> Pixel(float x, float y) {
        return ctx->ReadPixels(static_cast<int>(x), static_cast<int>(y), 1, 1);
    }
    std::unique_ptr<platform::GlContext> ctx;
    ONEGLOUTPUT* output = nullptr;
};

TEST_F(ColourFXPagesGl, GammaCurveEditorOpensDrawsAndTakesClicks) {
    ASSERT_TRUE(HasColourShaderInfoDialog(200));
    DoPluginColourFXInfoDialog(0, 203);
    EXPECT_TRUE(Listed(kGammaCurveEditorPage));
    EXPECT_EQ(GetOutputEditedColourFX(0), 203);
    ONE_GAMMA_SHADER* record = GetCurrentGammaShaderEdit(0, nullptr);
    ASSERT_TRUE(record);
    MoveToTopLeft(kGammaCurveEditorPage);
    Frame();
    const CGRect at = Drawn(kGammaCurveEditorPage);
    ASSERT_GT(at.width, 0);
    // The handle of the master curve's point (50, 50) is blue; the graph beside it is dark.
    const SPLINE_POINT p1 = record->points[0][1];
    auto handle = Pixel(at.x + 35 + p1.x, at.y + 30 + p1.y);
    EXPECT_GT(handle[2], 150);
    EXPECT_LT(handle[0], 60);
    auto graph = Pixel(at.x + 35 + 20, at.y + 30 + 200);
    EXPECT_LT(graph[2], 120);

    // The "Red" tab, then "Use RGB" / "Use Master".
    ASSERT_TRUE(MultiHUDClickAt(0, at.x + 15 + 42 + 20, at.y + 4 + 8, 0));
    EXPECT_EQ(GetCurrentCurveEditType(), 1);
    const int32_t flags = record->cFlags;
    ASSERT_TRUE(MultiHUDClickAt(0, at.x + at.width - 115 + 20, at.y + 4 + 8, 0));
    EXPECT_EQ(record->cFlags, flags ^ kGammaSeparateRGB);
    // "Close": the dialog leaves the output, which edits nothing any more.
    ASSERT_TRUE(MultiHUDClickAt(0, at.x + at.width - 55 + 20, at.y + 4 + 8, 0));
    EXPECT_FALSE(Listed(kGammaCurveEditorPage));
    EXPECT_EQ(GetOutputEditedColourFX(0), 0);
    record->cFlags = flags;
}

TEST_F(ColourFXPagesGl, ColourKeyEditorOpensForBothKeysAndClosesFromItsBox) {
    for (long id : {6L, 7L}) {
        ASSERT_TRUE(HasColourShaderInfoDialog(id));
        DoPluginColourFXInfoDialog(0, id);
        EXPECT_TRUE(Listed(kColourKeyEditorPage)) << id;
        EXPECT_EQ(GetOutputEditedColourFX(0), id);
        MoveToTopLeft(kColourKeyEditorPage);
        Frame();
        const CGRect at = Drawn(kColourKeyEditorPage);
        ASSERT_GT(at.width, 0) << id;
        // The two picture frames are filled brown (the first layer has no picture here).
        for (float y : {at.y + 120, at.y + 360}) {
            auto frame = Pixel(at.x + 260, y);
            EXPECT_GT(frame[0], 100) << id;
            EXPECT_GT(frame[1], 30) << id;
            EXPECT_LT(frame[2], 20) << id;
        }
        // The close box at the top left.
        ASSERT_TRUE(MultiHUDClickAt(0, at.x + 8, at.y + at.height - 9, 0));
        EXPECT_FALSE(Listed(kColourKeyEditorPage)) << id;
        EXPECT_EQ(GetOutputEditedColourFX(0), 0);
    }
}

// A parameter button of the colour key editor edits the first layer's colour FX parameter with
// the windowless fader: here the mouse wheel, turned while the button is held.
TEST_F(ColourFXPagesGl, ColourKeyParameterFollowsTheWheel) {
    platform::ToolboxSettings settings;
    settings.backend = "offscreen";
    settings.scriptedClock = true;
    ASSERT_TRUE(platform::InitToolbox(settings));
    const int16_t layers = SetMaxOrvLayers(1, 0);
    SetMaxOrvLayers(2, 2);
    ASSERT_NE(GetGLMovie(0), nullptr);
    SetOrvIIIParamFromController(0, 9, 100);
    DoPluginColourFXInfoDialog(0, 6);
    MoveToTopLeft(kColourKeyEditorPage);
    Frame();
    const CGRect at = Drawn(kColourKeyEditorPage);
    ASSERT_GT(at.width, 0);
    // The held press, two wheel turns (+7, -2) and the release.
    const double t = platform::ScriptNowMs() + 5;
    std::string error;
    const std::string script = std::to_string(long(t)) + " down 10 10\n" + std::to_string(long(t + 40)) + " wheel 7\n" +
                               std::to_string(long(t + 80)) + " wheel -2\n" + std::to_string(long(t + 120)) + " up 10 10\n";
    ASSERT_EQ(platform::LoadInputScript(script, &error), 4) << error;
    while (!platform::MouseButtonIsDown()) {
    }
    platform::FlushEvents(1u << platform::kEvMouseDown);
    // The second button (layer parameter 9), 20 pixels below the first.
    ASSERT_TRUE(MultiHUDClickAt(0, at.x + 464 + 50, at.y + at.height - 100 + 7, 0));
    int32_t value = 0;
    ASSERT_TRUE(GetOrvIIIParamForController(0, 9, &value, nullptr));
    EXPECT_EQ(value, 105);
    CloseColourFXEditor(0);
    SetMaxOrvLayers(2, layers);
    platform::ShutdownToolbox();
}

}  // namespace
