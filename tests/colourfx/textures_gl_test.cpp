// The lookup textures and the tone-curve textures as the GL sees them: each read back from its
// texture object in a headless context.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include "colourfx/editors.h"
#include "colourfx/gamma.h"
#include "colourfx/register.h"
#include "colourfx/textures.h"
#include "core/prefs.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "platform/gl/gl.h"
#include "support/settings_folder.h"
#include "support/test_support.h"
#include "support/headless_gl.h"

namespace {

using namespace orv;

struct Texel {
    uint8_t a, r, g, b;
};

// Texels of level 0, in the byte order the textures are uploaded in (alpha, red, green, blue).
std::vector<Texel> ReadBack(GLenum target, uint32_t id, size_t count) {
    std::vector<Texel> texels(count);
    glBindTexture(target, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, texels.data());
    glBindTexture(target, 0);
    return texels;
}

class ColourFXTexturesGl : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetColourFXTextures();
        ResetGammaShaders();
        ResetColourFXEditors();
        ctx = orvtest::CurrentHeadlessGl(16, 16);
        ASSERT_TRUE(ctx);
    }
    void TearDown() override {
        ResetGammaShaders();
        ResetColourFXTextures();
        ClearFrameSteps();
        ResetEngineSeams();
        platform::GlContext::ReleaseCurrent();
        ctx.reset();
    }
    orvtest::TempDir dir;
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(ColourFXTexturesGl, ToneTablesReadBackAsBuilt) {
    SetUpGammaTableMovieTextures();
    SetUpGainTableMovieTextures();
    SetUpQuantiseMovieTextures();
    const auto gamma = ReadBack(GL_TEXTURE_2D, GetGammaTableTextureID(), 256 * 256);
    const auto gain = ReadBack(GL_TEXTURE_2D, GetGainTableTextureID(), 256 * 256);
    const auto quantise = ReadBack(GL_TEXTURE_2D, GetQuantiseTableTextureID(), 256 * 256);
    auto at = [](const std::vector<Texel>& t, int row, int column) { return t[static_cast<size_t>(row * 256 + column)]; };
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(at(gamma, 0, k).r, k);  // row 0: exponent 1
        for (int row : {0, 128, 255}) {
            const Texel g = at(gain, row, k);
            ASSERT_EQ(g.r, k) << row;
            ASSERT_EQ(g.g, k);
            ASSERT_EQ(g.b, k);
            ASSERT_EQ(g.a, 255);
        }
        const int q = k < 64 ? 0 : k < 192 ? 128 : 255;  // row 128: steps of 128, capped
        EXPECT_EQ(at(quantise, 128, k).r, q) << k;
    }
    EXPECT_EQ(at(gamma, 255, 128).r, 4);
    EXPECT_EQ(at(gamma, 255, 128).a, 255);
    EXPECT_LT(at(gamma, 128, 128).r, 128);  // exponent 3: darker
}

TEST_F(ColourFXTexturesGl, HueSepiaAndTinyTextures) {
    SetUpHueColourTexture();
    SetUpSepiaMovieTexture();
    const auto hue = ReadBack(GL_TEXTURE_1D, GetHueColourTextureID(), 256);
    // Table entry 0 is red; the texture has red and blue exchanged.
    EXPECT_EQ(hue[0].b, 255);
    EXPECT_EQ(hue[0].r, 0);
    EXPECT_EQ(hue[0].a, 255);
    EXPECT_EQ(hue[105].r, 255);  // entry 105: blue in the table
    const auto sepia = ReadBack(GL_TEXTURE_1D, GetSepiaTextureID(), 256);
    EXPECT_EQ(sepia[77].r, 77);
    EXPECT_EQ(sepia[77].g, 0);
    EXPECT_EQ(sepia[77].b, 77);

    SetUpTinyWhiteTexture();
    const uint32_t white = GetTinyWhiteTextureID();
    SetUpTinyWhiteTexture();
    EXPECT_EQ(GetTinyWhiteTextureID(), white);  // made once
    SetUpTinyBlackTexture();
    SetUpTinyBlack255Texture();
    const struct {
        uint32_t id;
        Texel expected;
    } tiny[] = {{white, {255, 255, 255, 255}}, {GetTinyBlackTextureID(), {0, 0, 0, 0}}, {GetTinyBlack255TextureID(), {255, 0, 0, 0}}};
    for (const auto& t : tiny) {
        ASSERT_NE(t.id, 0u);
        const auto texels = ReadBack(GL_TEXTURE_RECTANGLE_ARB, t.id, 16);
        for (const Texel& x : texels) {
            EXPECT_EQ(x.a, t.expected.a);
            EXPECT_EQ(x.r, t.expected.r);
        }
    }
}

// The whole start-up in one context: every name is made and the limits are read.
TEST_F(ColourFXTexturesGl, StartUpMakesEveryTexture) {
    ColourShaderPreferencesMessages(1);
    ASSERT_NE(GetPresetGammaTextureID(0), 0u);
    // A new start has new contexts: the curves' textures are made again by the next load.
    SetUpColourShaders();
    EXPECT_EQ(GetPresetGammaTextureID(0), 0u);
    EXPECT_EQ(GetEdgeBlendGammaTextureID(0, 0), 0u);
    ColourShaderPreferencesMessages(1);
    EXPECT_NE(GetPresetGammaTextureID(0), 0u);
    EXPECT_NE(GetEdgeBlendGammaTextureID(0, 0), 0u);
    for (uint32_t id : {GetLevel1TextureID(), GetSepiaTextureID(), GetFindRedTextureID(), GetGammaTableTextureID(),
                        GetNoiseTableTextureID(), GetGainTableTextureID(), GetQuantiseTableTextureID(),
                        GetHueColourTextureID(), GetTinyWhiteTextureID(), GetTinyBlackTextureID(),
                        GetTinyBlack255TextureID(), GetMarbleTextureID()})
        EXPECT_NE(id, 0u);
    EXPECT_GT(GetMaxTextureUnits(), 1);
    const auto levels = ReadBack(GL_TEXTURE_2D, GetLevel1TextureID(), 64);
    for (const Texel& t : levels) EXPECT_EQ(t.a, 255);  // an opaque palette
}

TEST_F(ColourFXTexturesGl, WithNoSavedCurvesPresetsAreIdentityAndEdgesAlphaRamps) {
    ColourShaderPreferencesMessages(1);
    for (int n = 0; n < kGammaPresetCount; ++n) {
        ASSERT_NE(GetPresetGammaTextureID(n), 0u);
        const auto t = ReadBack(GL_TEXTURE_1D, GetPresetGammaTextureID(n), 256);
        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(t[static_cast<size_t>(k)].r, k) << n;
            ASSERT_EQ(t[static_cast<size_t>(k)].g, k);
            ASSERT_EQ(t[static_cast<size_t>(k)].b, k);
            ASSERT_EQ(t[static_cast<size_t>(k)].a, 255);
        }
    }
    for (int16_t mix = 0; mix < 32; ++mix) {
        for (int16_t edge = 0; edge < 4; ++edge) {
            const auto t = ReadBack(GL_TEXTURE_1D, GetEdgeBlendGammaTextureID(mix, edge), 256);
            for (int k = 0; k < 256; ++k) {
                ASSERT_EQ(t[static_cast<size_t>(k)].a, k);
                ASSERT_EQ(t[static_cast<size_t>(k)].r | t[static_cast<size_t>(k)].g | t[static_cast<size_t>(k)].b, 0);
            }
        }
    }
}

// With "Use Master" the red curve's edits stay out of the texture; "Use RGB" brings them in.
TEST_F(ColourFXTexturesGl, ChannelCurvesReachThePresetTextureOnlyWithUseRGB) {
    ColourShaderPreferencesMessages(1);
    EditGammaShaderParameters(1, 205);
    SetCurrentCurveEditType(1);  // red
    ASSERT_TRUE(BeginGammaPointDrag(1, 2, 100, 100));
    EXPECT_TRUE(MoveGammaPointDrag(100, 250));  // 150 pixels down: point 2 of red to y 50
    EndGammaPointDrag();
    EXPECT_FLOAT_EQ(GetGammaShaderInfo(5)->points[1][2].y, 50);
    auto t = ReadBack(GL_TEXTURE_1D, GetPresetGammaTextureID(5), 256);
    EXPECT_EQ(t[200].r, 200);
    ASSERT_TRUE(ToggleGammaUseRGB(1));
    t = ReadBack(GL_TEXTURE_1D, GetPresetGammaTextureID(5), 256);
    EXPECT_NEAR(t[200].r, 50, 1);
    EXPECT_EQ(t[200].g, 200);
    EXPECT_EQ(t[200].b, 200);
    ASSERT_TRUE(ToggleGammaUseRGB(1));
    t = ReadBack(GL_TEXTURE_1D, GetPresetGammaTextureID(5), 256);
    EXPECT_EQ(t[200].r, 200);
}

// An edited edge curve reaches its texture only in the render task's frame step.
TEST_F(ColourFXTexturesGl, EdgeTexturesChangeOnlyInTheFrameStep) {
    RegisterColourFX();
    ColourShaderPreferencesMessages(1);
    ONE_GAMMA_SHADER* edge = GetCurrentEdgeBlendGammaShaderEdit(3, 2);
    SetGammaCurvePoint(edge, 0, 2, 200, 20);
    SetUpdatedEdgeBlendedGammaTextures();
    EXPECT_EQ(ReadBack(GL_TEXTURE_1D, GetEdgeBlendGammaTextureID(3, 2), 256)[200].a, 200);
    RunFrameSteps(FramePhase::EdgeBlendGamma);
    EXPECT_NEAR(ReadBack(GL_TEXTURE_1D, GetEdgeBlendGammaTextureID(3, 2), 256)[200].a, 20, 1);
    EXPECT_EQ(ReadBack(GL_TEXTURE_1D, GetEdgeBlendGammaTextureID(3, 1), 256)[200].a, 200);
}

// Curve edits and preset rebuilds on the main thread while a render thread, in a context of its
// own, rebuilds edge textures between its draws with the presets' textures bound.
TEST_F(ColourFXTexturesGl, RebuildsOnTwoThreadsShareTheRecordsSafely) {
    RegisterColourFX();
    ColourShaderPreferencesMessages(1);
    std::string err;
    platform::GlDrawableDesc desc;
    desc.width = desc.height = 8;
    std::unique_ptr<platform::GlContext> render = platform::GlContext::Create(ctx.get(), desc, &err);
    ASSERT_TRUE(render) << err;
    platform::GlContext::ReleaseCurrent();  // making a context may leave it current here
    ASSERT_TRUE(ctx->MakeCurrent());
    std::atomic<bool> stop{false};
    std::thread task([&] {
        if (!render->MakeCurrent()) return;
        while (!stop.load()) {
            RunFrameSteps(FramePhase::EdgeBlendGamma);
            glEnable(GL_TEXTURE_1D);
            glBindTexture(GL_TEXTURE_1D, GetPresetGammaTextureID(7));
            glBegin(GL_QUADS);
            glTexCoord1f(0.5f);
            glVertex2f(-1, -1);
            glVertex2f(1, -1);
            glVertex2f(1, 1);
            glVertex2f(-1, 1);
            glEnd();
            glFinish();
        }
        platform::GlContext::ReleaseCurrent();
    });
    for (int i = 0; i < 40; ++i) {
        SetGammaCurvePoint(GetGammaShaderInfo(7), 0, 1, 50, static_cast<float>(i));
        UpdatePresetGammaTextures();
        SetGammaCurvePoint(GetCurrentEdgeBlendGammaShaderEdit(0, 0), 0, 1, 50, static_cast<float>(i));
        SetUpdatedEdgeBlendedGammaTextures();
    }
    stop.store(true);
    task.join();
    RunFrameSteps(FramePhase::EdgeBlendGamma);
    EXPECT_NEAR(ReadBack(GL_TEXTURE_1D, GetEdgeBlendGammaTextureID(0, 0), 256)[50].a, 39, 1);
    EXPECT_NEAR(ReadBack(GL_TEXTURE_1D, GetPresetGammaTextureID(7), 256)[50].r, 39, 1);
}

}  // namespace
