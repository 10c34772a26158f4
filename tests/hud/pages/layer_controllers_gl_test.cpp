// The controllers of the Layers tab's panels, drawn through the program's registration and clicked
// through the HUD's own click entry: the intensity thumb by value, the mix routing buttons, the
// extra-parameter list, and a value box that opens the editor and moves the parameter.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/controllers.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/layer_controllers.h"
#include "hud/pages/layers_page.h"
#include "hud/pages/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "remote/params_web.h"
#include "support/engine_test_support.h"
#include "support/toolkit_fixture.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

constexpr int32_t kIntensity = 7;

// The Layers window on output 0 (1920 x 1080) showing layer 0 only, drawn once.
class LayerControllersGl : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        orvtest::ResetEngineState();
        SetMaxOrvLayers(2, 12);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
        GetHudOutputSettings(0).shownLayers[0] = 1;
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLayers, true);
        Draw();
    }
    void TearDown() override {
        if (GetLayerExtendedHUDVisibility(0)) ToggleLayerExtendedHUDVisibility(0);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
        ResetMultiHUD();
        ResetHUDPages();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    void Draw() {
        OrvaneIIIMultiHUD(GetGLOutput(0));
        window = GetMultiHUDRow(3)->out[0].drawn;
        panelX = window.x + 65;
        panelY = window.y + window.height - 450;
    }
    // The click box under a point of the panel (panel coordinates).
    bool BoxAt(float x, float y, int32_t* id, int32_t* a, int32_t* b) {
        Point p;
        p.h = static_cast<short>(panelX + x - window.x);
        p.v = static_cast<short>(panelY + y - window.y);
        CGRect r;
        return SearchCurrentClickBoxes(0, kHudIDLayers, p, id, a, b, &r);
    }
    std::unique_ptr<platform::GlContext> ctx;
    CGRect window;
    float panelX = 0, panelY = 0;
};

TEST_F(LayerControllersGl, IntensityThumbRisesWithTheValue) {
    int32_t minimum = 0, maximum = 0;
    GetOrvIIIParamControllerMinMax(0, kIntensity, &minimum, &maximum);
    for (int32_t controller : {minimum, maximum}) {
        SetOrvIIIParamFromController(0, kIntensity, controller);
        Draw();
        const float y = controller == maximum ? 235 : 135;
        int32_t id = 0, a = -1, b = -1;
        ASSERT_TRUE(BoxAt(2 + 15, y + 15, &id, &a, &b)) << controller;
        EXPECT_EQ(id, kClickIDEditParameter);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, kIntensity);
        // Where the thumb is not, no intensity box.
        const float away = controller == maximum ? 135 : 235;
        id = 0, b = -1;
        BoxAt(2 + 15, away + 15, &id, &a, &b);
        EXPECT_NE(b, kIntensity) << controller;
    }
}

TEST_F(LayerControllersGl, MixButtonsToggleTheLayerOutputEnable) {
    SetOrvIIILayerOutputEnableFromGUI(3, 0, 1);
    Draw();
    // Button of mix m at y 10 x (12 - m) + 127 of the panel, x 27.
    const auto click = [&](int32_t mix) {
        return MultiHUDClickAt(0, panelX + 27 + 5, panelY + static_cast<float>(10 * (12 - mix) + 127) + 5, 0);
    };
    ASSERT_TRUE(click(3));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(3, 0));
    ASSERT_TRUE(click(0));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 0));
    for (int16_t mix = 1; mix < 12; ++mix) EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(mix, 0)) << mix;
}

TEST_F(LayerControllersGl, ExtraParameterListOpensFromThePanel) {
    int32_t id = 0, a = 0, b = 0;
    ASSERT_TRUE(MultiHUDClickAt(0, panelX + 147 + 5, panelY + 388 + 5, 0));
    EXPECT_TRUE(GetLayerExtendedHUDVisibility(0));
    Draw();
    // The list lies over (0, 196, 170, 192) of the panel: its first row is parameter 35, the next
    // 36, then 44; the slider on its right is the scroll view's.
    ASSERT_TRUE(BoxAt(60, 196 + 192 - 8, &id, &a, &b));
    EXPECT_EQ(id, kClickIDEditParameter);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 35);
    ASSERT_TRUE(BoxAt(60, 196 + 192 - 15 - 8, &id, &a, &b));
    EXPECT_EQ(b, 36);
    ASSERT_TRUE(BoxAt(60, 196 + 192 - 30 - 8, &id, &a, &b));
    EXPECT_EQ(b, 44);
    ASSERT_TRUE(BoxAt(170 - 8, 196 + 100, &id, &a, &b));
    EXPECT_EQ(id, 29713);
    // The slider's lower arrow steps the list once (the button is up at once): 36 on top.
    ASSERT_TRUE(MultiHUDClickAt(0, panelX + 170 - 16 + 5, panelY + 196 + 5, 0));
    Draw();
    ASSERT_TRUE(BoxAt(60, 196 + 192 - 8, &id, &a, &b));
    EXPECT_EQ(b, 36);
    // Back to the top for the next test, then closed: the panel's own controllers are back under
    // that point ("Trails").
    ASSERT_TRUE(MultiHUDClickAt(0, panelX + 170 - 16 + 5, panelY + 196 + 192 - 5, 0));
    ASSERT_TRUE(MultiHUDClickAt(0, panelX + 147 + 5, panelY + 388 + 5, 0));
    Draw();
    ASSERT_TRUE(BoxAt(60, 196 + 192 - 30 - 8, &id, &a, &b));
    EXPECT_EQ(b, 38);
}

// A press held while the mouse goes 10, 20, 30 and 50 pixels up, then the release; returns once
// the press is taken (as a click that opened an editor would have taken it).
void ScriptUpwardDragHeld() {
    double t = platform::ScriptNowMs() + 5;
    platform::ScriptStep s;
    s.kind = platform::ScriptStep::kMove;
    s.atMs = t;
    s.where = Point{300, 300};
    platform::ScriptInput(s);
    s.kind = platform::ScriptStep::kDown;
    platform::ScriptInput(s);
    for (short v : {290, 280, 270, 250}) {
        s.kind = platform::ScriptStep::kMove;
        s.atMs = (t += 60);
        s.where = Point{v, 300};
        platform::ScriptInput(s);
    }
    s.kind = platform::ScriptStep::kUp;
    s.atMs = t + 60;
    platform::ScriptInput(s);
    while (!platform::MouseButtonIsDown()) {
    }
    platform::FlushEvents(1u << platform::kEvMouseDown);
}

// A press on a value box opens the editor; dragging upwards while the button is held raises the
// value, which the layer has once the button is released.
TEST_F(LayerControllersGl, ValueBoxEditsTheParameterByDrag) {
    SetOrvIIIParamFromController(0, kIntensity, 100);
    Draw();
    ScriptUpwardDragHeld();
    ASSERT_TRUE(MultiHUDClickAt(0, panelX + 2 + 15, panelY + 135 + 15 + 39, 0));
    int32_t value = 0;
    ASSERT_TRUE(GetOrvIIIParamForController(0, kIntensity, &value, nullptr));
    EXPECT_EQ(value, 130);  // the two drags after the first two, 10 and 20 pixels up
}

// What "/getparam/" answers for one item (the body, one value a line).
std::string GetParam(const std::string& item) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* stream = ::open_memstream(&text, &size);
    getSetParametersMultiParam(("?" + item).c_str(), stream, 2);
    std::fclose(stream);
    std::string out(text, size);
    std::free(text);
    const size_t body = out.find("\n\n");
    return body == std::string::npos ? out : out.substr(body + 2);
}

// The "Strobe" value box opens the shared editor: a scrolling number that follows the held
// button, or with the control key a typed number; the web reads the value either way sets.
TEST_F(LayerControllersGl, ValueBoxOpensTheEditorByModifierAndTheWebReadsIt) {
    constexpr int32_t kStrobe = 34;
    const float boxX = 70 + 30 + 20, boxY = 140 + 5;  // the row at (70, 140), its value 30 in
    int32_t id = 0, a = -1, b = -1;
    ASSERT_TRUE(BoxAt(boxX, boxY, &id, &a, &b));
    ASSERT_EQ(id, kClickIDEditParameter);
    ASSERT_EQ(b, kStrobe);
    const auto value = [] {
        int32_t v = -1;
        GetOrvIIIParamForController(0, kStrobe, &v, nullptr);
        return v;
    };

    // Without the control key: dragged upwards while held (the first two steps start the drag).
    SetOrvIIIParamFromController(0, kStrobe, 100);
    Draw();
    ScriptUpwardDragHeld();
    ASSERT_TRUE(MultiHUDClickAt(0, panelX + boxX, panelY + boxY, 0));
    EXPECT_EQ(value(), 130);
    const std::string dragged = GetParam("Layer/strobe/1");

    // With the control key: the field opens on the value, selected; the typed number replaces it.
    Draw();
    double at = platform::ScriptNowMs() + 100;
    platform::ScriptKey(at, 8);
    for (char ch : std::string("200")) platform::ScriptKey(at += 30, static_cast<uint8_t>(ch));
    platform::ScriptKey(at + 50, 13);
    ASSERT_TRUE(MultiHUDClickAt(0, panelX + boxX, panelY + boxY, platform::kModControl));
    EXPECT_EQ(value(), 200);
    const std::string typed = GetParam("Layer/strobe/1");
    EXPECT_NE(typed, dragged);
    EXPECT_EQ(typed.rfind("200", 0), 0u) << typed;
}

TEST(LayerControllers, VolumeCaptionByTracks) {
    struct Case {
        int32_t tracks;
        const char* text;
    };
    for (const Case& c : {Case{0, "Vol: "}, Case{2, "Vol (  2 tr):"}, Case{12, "Vol ( 12 tr):"}, Case{-1, "Vol: "}}) {
        char text[32];
        VolumeCaption(c.tracks, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.tracks;
    }
}

}  // namespace

namespace {

// Read back: the "Trails" value box of layer 1's panel, dark while the value is as stored, green
// once the value changed; the hidden label of "x" keeps its room.
class LayerPanelPixelsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(512, 512);
        ASSERT_TRUE(ctx);
        orvtest::ResetEngineState();
        SetMaxOrvLayers(2, 12);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetHUDPages();
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
        GetHudOutputSettings(0).shownLayers[0] = 1;
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, 1920, 1080};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLayers, true);
        // The window's bottom-left corner at the drawable's (kind 6: left = x + W/2, top = y + H/2).
        const CGRect place{-960, 1080 - 479 - 540, 0, 0};
        SetHUDPresetPosition(0, kHudIDLayers, 0x3, &place);
    }
    void TearDown() override {
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        GetHudOutputSettings(0) = HUD_OUTPUT_SETTINGS{};
        ResetMultiHUD();
        ResetHUDPages();
        ResetAllSeams();
    }
    std::array<uint8_t, 3> Frame(int x, int y) {
        glViewport(0, 0, 512, 512);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        const auto p = ctx->ReadPixels(x, y, 1, 1);
        return {p[0], p[1], p[2]};
    }
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(LayerPanelPixelsGl, ChangedValuesTurnGreen) {
    const CGRect drawn = [&] {
        Frame(0, 0);
        return GetMultiHUDRow(3)->out[0].drawn;
    }();
    ASSERT_EQ(drawn.x, 0);
    ASSERT_EQ(drawn.y, 0);
    ASSERT_EQ(drawn.height, 479);
    // Panel origin (65, 29); "Trails" at (5, 347): its label is 35 wide, the value box follows.
    const int valueX = 65 + 5 + 35 + 60, valueY = 29 + 347 + 2;
    auto before = Frame(valueX, valueY);
    EXPECT_LT(before[1], 100);
    GetGLMovie(0)->parameters[38].changeCounter = 3;  // a value that differs from its stored state
    auto after = Frame(valueX, valueY);
    EXPECT_GT(after[1], 200);
    EXPECT_LT(after[0], 100);
    // "x" (row at 20, 328) hides its label but keeps its 10 pixels: changed, the value box starts
    // at 30, so 28 is still the panel while 31 (left of the text) is green.
    GetGLMovie(0)->parameters[14].changeCounter = 3;
    EXPECT_LT(Frame(65 + 28, 29 + 328 + 1)[1], 100);
    EXPECT_GT(Frame(65 + 31, 29 + 328 + 1)[1], 200);
}

}  // namespace
