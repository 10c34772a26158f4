// The model editor's drawing and controls: display modes and the override, the grid, texture
// mappings, the "-t" rectangle, winding, and the controls' menus and drag limits. Drawn into a
// 128 x 128 offscreen buffer. Mix 0's composite is the real one: the render engine, started headless
// through the program's registrations, draws layer 0 (a 4-colour picture) into mix 0's 1920 x 1080
// offscreen buffer, which the editor reads through the program's own wiring.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "engine/texture_load.h"
#include "layers/layer_zero_output.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_screens.h"
#include "models/model_editor.h"
#include "models/model_editor_controls.h"
#include "models/model_slots.h"
#include "support/headless_gl.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr int kW = 128, kH = 128;

class ModelEditorGl : public ::testing::Test {
protected:
    void SetUp() override {
        // Mix 0 is drawn offscreen into a buffer of 1920 x 1080, as an active mix.
        ResetKelmarScreens();
        ONE_KELMAR_SCREEN* mix = GetKelmarScreen(0);
        mix->mixRenderBufferSize = 300;
        mix->mixRenderPBufferWidth = 1920;
        mix->mixRenderPBufferHeight = 1080;
        mix->mixOffscreenRendering = kMixRenderActiveMixes;
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
        // Layer 0, on mix 0, shows a 2 x 2 picture over the whole mix: red top-left, green
        // top-right, blue bottom-left, white bottom-right.
        GetGLOutput(0)->context->MakeCurrent();
        const uint8_t quad[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &layerTexture_);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, layerTexture_);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, quad);
        ONEGLMOVIE* layer = GetGLMovie(0);
        layer->currentTexture = layerTexture_;
        SetLayerMovieBox(layer, 2, 2);
        layer->textureLoadState = kD_LOADED;  // a state the rotation leaves alone
        layer->parameters[7].value = 1.0f;    // intensity
        layer->parameters[5].value = 1.0f;    // size
        layer->parameters[13].value = 8;      // the plane with exact texels
        for (int frame = 0; frame < 2; ++frame) RenderOneFrame();
        GetGLOutput(0)->context->MakeCurrent();
        glFinish();
        int16_t w = 0, h = 0;
        ASSERT_NE(GetKelmarCompositeMixPBufferImage(0, &w, &h), 0u) << "mix 0's buffer is made and drawn";
        ASSERT_EQ(w, 1920);
        ASSERT_EQ(h, 1080);
        // The editor draws in a context of its own that shares the engine's textures.
        platform::GlDrawableDesc desc;
        desc.width = kW;
        desc.height = kH;
        std::string err;
        ctx_ = platform::GlContext::Create(GetTextureUploadContext(), desc, &err);
        ASSERT_TRUE(ctx_) << err;
        ASSERT_TRUE(ctx_->MakeCurrent());
        ResetOBJModels();
        ResetModelEditorConfigs();
        ResetModelEditorControls();
        SetOBJModelSwapByRenderTask(0);
        // A square facing the camera (front at +z) in group "sq", and a second group with a rectangle.
        std::filesystem::create_directories(dir_.path() / "Models");
        orvtest::WriteFile(dir_.path() / "Models" / "000 square.obj",
                           "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "g sq\nf 1/1 2/2 3/3 4/4\n");
        orvtest::WriteFile(dir_.path() / "Models" / "001 quarter.obj",
                           "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "g sq -t0l0w960h540\nf 1/1 2/2 3/3 4/4\n");
        SetApplicationFolders(dir_.path().string(), (dir_.path() / "none").string());
        InitialiseAndLoadOBJModels();
        c_ = GetModelEditorConfig(0);
        c_->cameraTranslate[2] = -2.5f;
    }
    void TearDown() override {
        ctx_.reset();
        if (GetGLOutput(0)->context) {
            GetGLOutput(0)->context->MakeCurrent();
            glDeleteTextures(1, &layerTexture_);
        }
        OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        ResetKelmarScreens();
        SetMaxOrvLayers(2, 32);
        ResetAllSeams();
        ResetOBJModels();
        ResetModelEditorConfigs();
        SetApplicationFolders("");
    }
    void Draw(ONE_MODEL_EDITOR_CONFIG* c = nullptr) {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawOneModelForEditorPanel(c ? c : c_, ORV_VIEWPORT{0, 0, kW, kH});
        glFinish();
    }
    std::vector<int> Pixel(int x, int y) {
        auto p = ctx_->ReadPixels(x, y, 1, 1);
        return {p[0], p[1], p[2]};
    }
    // 'r', 'g', 'b', 'w', 'k' by the strongest channels.
    char At(int x, int y) {
        const auto p = Pixel(x, y);
        const bool r = p[0] > 160, g = p[1] > 160, b = p[2] > 160;
        if (r && g && b) return 'w';
        if (r && !g && !b) return 'r';
        if (g && !r && !b) return 'g';
        if (b && !r && !g) return 'b';
        if (!r && !g && !b) return 'k';
        return '?';
    }
    std::unique_ptr<platform::GlContext> ctx_;
    GLuint layerTexture_ = 0;
    orvtest::TempDir dir_;
    ONE_MODEL_EDITOR_CONFIG* c_ = nullptr;
};

TEST_F(ModelEditorGl, ModesOverrideAndGrid) {
    Draw();
    EXPECT_EQ(At(64, 64), 'w') << "white by default";
    c_->groupDisplayMode[1] = 7;
    Draw();
    const auto red = Pixel(64, 64);
    EXPECT_GT(red[0], 240);
    EXPECT_LT(red[1], 50);
    // Mode "off": not drawn, but the grid still is.
    c_->groupDisplayMode[1] = 6;
    c_->axisGrid = 1;
    Draw();
    int lit = 0;
    for (int x = 0; x < kW; ++x) lit += At(x, 64) != 'k' || At(64, x) != 'k';
    EXPECT_GT(lit, 0) << "grid lines";
    c_->axisGrid = 0;
    Draw();
    EXPECT_EQ(At(64, 64), 'k');

    // Override 20: mix 1 on every group, whatever the group's mode.
    c_->displayOverride = 20;
    Draw();
    EXPECT_EQ(At(40, 88), 'r');
    EXPECT_EQ(At(88, 88), 'g');
    EXPECT_EQ(At(40, 40), 'b');
    EXPECT_EQ(At(88, 40), 'w');

    // Override 1 ("overide to grey line" in the menu): green lines, the inside empty; turned round,
    // the back faces show dark blue under the lines.
    ApplyModelGroupSetting(0, 5);
    EXPECT_EQ(c_->displayOverride, 1);
    Draw();
    EXPECT_EQ(At(84, 44), 'k') << "off the triangles' edges";
    bool green = false;
    for (int x = 0; x < kW && !green; ++x) {
        const auto p = Pixel(x, 64);
        green = p[1] > 200 && p[0] < 60 && p[2] < 80;
    }
    EXPECT_TRUE(green) << "the outline";
    c_->cameraRotateY = 180;
    Draw();
    const auto back = Pixel(84, 44);
    EXPECT_NEAR(back[0], 0.1 * 255, 6);
    EXPECT_NEAR(back[2], 0.3 * 255, 6);
}

TEST_F(ModelEditorGl, MappingsRectanglesAndWinding) {
    c_->groupDisplayMode[1] = 20;  // mix 1
    Draw();
    EXPECT_EQ(At(40, 88), 'r');
    // Group fit on y/z: u from y, v from z (constant): the picture's bottom or top row by v.
    ApplyModelTextureMapping(0, 1, 11);
    Draw();
    const char y0 = At(64, 40), y1 = At(64, 88);
    EXPECT_NE(y0, y1) << "u follows y";
    // x/z: u from x now.
    ApplyModelTextureMapping(0, 1, 12);
    Draw();
    EXPECT_NE(At(40, 64), At(88, 64)) << "u follows x";
    EXPECT_EQ(At(64, 40), At(64, 88)) << "v from z, constant";
    // Back to the file's coordinates, then mirrored in u.
    ApplyModelTextureMapping(0, 1, 0);
    Draw();
    EXPECT_EQ(At(40, 88), 'r');
    ApplyModelTextureMapping(0, 1, 50);
    Draw();
    EXPECT_EQ(At(40, 88), 'g');
    ApplyModelTextureMapping(0, 1, 0);

    // Winding reversed: the face turns away and is culled; twice restores it.
    ApplyModelTextureMapping(0, 1, 150);
    Draw();
    EXPECT_NE(At(64, 64), 'r');
    ApplyModelTextureMapping(0, 1, 150);
    Draw();
    EXPECT_EQ(At(40, 88), 'r');

    // "-t0l0w960h540": the top-left quarter of the mix (all red) over the whole square.
    ONE_MODEL_EDITOR_CONFIG* q = GetModelEditorConfig(1);
    q->cameraTranslate[2] = -2.5f;
    q->groupDisplayMode[1] = 20;
    Draw(q);
    for (int x : {40, 64, 88})
        for (int y : {40, 64, 88}) EXPECT_EQ(At(x, y), 'r') << x << "," << y;
}

TEST(ModelEditorControls, DragLimitsAndMenus) {
    ResetModelEditorConfigs();
    ResetModelEditorControls();
    struct Case {
        uint32_t id;
        float start, down, expected;
    };
    const Case cases[] = {
        {22278, 1400, 100, 1500},     // rotation x is not held
        {22277, 1400, 100, 1440},     // rotation z stops at 1440
        {22279, -1400, -100, -1440},  // rotation y at -1440
        {22281, 45, 10, 46},          // field of view 0.1 a pixel
        {22284, -5, -100, -6},        // translation 0.01 a pixel
    };
    for (const Case& c : cases) {
        const PARAM_LOOKUP* row = ModelEditorDragRow(0, c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_NEAR(ModelEditorDragValue(*row, c.start, c.down), c.expected, 1e-3) << c.id;
    }
    EXPECT_EQ(ModelEditorDragRow(0, 22280), nullptr);
    EXPECT_EQ(ModelEditorDragRow(20, 22277), nullptr);

    // The group settings menu and its check marks.
    SetCurrentEditModel(2);
    ApplyModelGroupSetting(2, 30);
    EXPECT_EQ(GetModelEditorConfig(2)->displayOverride, 20);
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetModelGroupSettingsKeysAutoInit(4, &n);
    ASSERT_EQ(n, 7u);
    EXPECT_TRUE(rows[1].flags & kAttrKeyChecked);
    EXPECT_FALSE(rows[0].flags & kAttrKeyChecked);
    ApplyModelGroupSetting(2, 50);
    ApplyModelGroupSetting(2, 100);
    rows = GetModelGroupSettingsKeysAutoInit(4, &n);
    EXPECT_TRUE(rows[4].flags & kAttrKeyChecked);
    EXPECT_TRUE(rows[6].flags & kAttrKeyChecked);
    SetCurrentEditModel(20);
    EXPECT_EQ(GetCurrentEditModel(), 2u) << "20 is no model";

    // The group-name menu of a slot without a model is empty.
    ResetOBJModels();
    GetCurrentModelGroupNameKeysAutoInit(0, &n);
    EXPECT_EQ(n, 0u);
    ResetModelEditorConfigs();
}

}  // namespace
