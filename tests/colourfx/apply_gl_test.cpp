// The colour FX programs as a layer is drawn through them: the catalogue's programs made in three
// sharing contexts (the upload context's slot 2 and two outputs'), then a uniform picture drawn
// through DoColourShader over a 64x48 offscreen buffer and read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "colourfx/apply.h"
#include "colourfx/catalogue.h"
#include "engine/layer.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"

namespace {

using namespace orv;

// Contexts live for the whole run: program names stay valid in their share group.
std::unique_ptr<platform::GlContext> gUpload, gOutput0, gOutput1;

class ColourFXApplyGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (gUpload) return;
        platform::SetGlBackend(platform::GlBackend::Headless);
        std::string err;
        platform::GlDrawableDesc desc;
        desc.width = 64;
        desc.height = 48;
        gUpload = platform::GlContext::Create(nullptr, desc, &err);
        ASSERT_TRUE(gUpload) << err;
        gOutput0 = platform::GlContext::Create(gUpload.get(), desc, &err);
        gOutput1 = platform::GlContext::Create(gUpload.get(), desc, &err);
        ASSERT_TRUE(gOutput0 && gOutput1) << err;
        // As the engine's start does: the upload context's slot, then each output's own.
        ASSERT_TRUE(gUpload->MakeCurrent());
        SetUpColourShaders();
        SetUpArbProgramsPreContext(2);
        ASSERT_TRUE(gOutput0->MakeCurrent());
        SetUpArbProgramsPreContext(0);
        ASSERT_TRUE(gOutput1->MakeCurrent());
        SetUpArbProgramsPreContext(1);
    }
    void SetUp() override {
        ASSERT_TRUE(gUpload);
        orvtest::ResetEngineState();
        ASSERT_TRUE(gOutput0->MakeCurrent());
        m = GetGLMovie(0);
        ASSERT_NE(m, nullptr);
        glGenTextures(2, textures);
    }
    void TearDown() override { glDeleteTextures(2, textures); }

    // A 4x4 picture of one colour on the layer.
    void Picture(ONEGLMOVIE* layer, GLuint tex, std::array<uint8_t, 4> rgba) {
        std::vector<uint8_t> texels(64);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = rgba[i % 4];
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        layer->currentTexture = tex;
        layer->drawTextureWidth = 4;
        layer->drawTextureHeight = 4;
    }
    // Draws the layer through colour FX `id` over the buffer cleared to `dst` (blending on when
    // dst is not negative, as the composite draws) and reads the middle pixel.
    std::array<int, 4> Draw(long id, std::array<float, 4> colour, float dst = -1) {
        glViewport(0, 0, 64, 48);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(dst < 0 ? 0 : dst, dst < 0 ? 0 : dst, dst < 0 ? 0 : dst, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (dst < 0) glDisable(GL_BLEND);
        else glEnable(GL_BLEND);
        DoColourShader(0, m, id);
        glColor4f(colour[0], colour[1], colour[2], colour[3]);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(-1, -1);
        glTexCoord2f(4, 0); glVertex2f(1, -1);
        glTexCoord2f(4, 4); glVertex2f(1, 1);
        glTexCoord2f(0, 4); glVertex2f(-1, 1);
        glEnd();
        for (GLenum u = 3; u >= 1; --u) {
            glActiveTexture(GL_TEXTURE0 + u);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_RECTANGLE_ARB);
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
        }
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glDisable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glFinish();
        const std::vector<uint8_t> px = gOutput0->ReadPixels(32, 24, 1, 1);
        return {px[0], px[1], px[2], px[3]};
    }
    void SetC(ONEGLMOVIE* layer, float c1, float c2, float c3) {
        layer->parameters[8].value = c1;
        layer->parameters[9].value = c2;
        layer->parameters[10].value = c3;
    }

    ONEGLMOVIE* m = nullptr;
    GLuint textures[2] = {};
};

// Every entry's program loads in every context's slot, each slot with its own program objects.
TEST_F(ColourFXApplyGl, EveryEntryLoadsInEverySlot) {
    for (short slot : {0, 1, 2}) {
        for (short i = 0; i < GetNumColourShaderPlugins(); ++i) {
            EXPECT_EQ(GetColourProgramErrorPosition(slot, i), -1)
                << "slot " << slot << " id " << GetIndexedColourFXID(i);
            EXPECT_NE(GetColourProgramID(slot, i), 0u);
        }
    }
    EXPECT_NE(GetColourProgramID(0, 0), GetColourProgramID(1, 0));
    EXPECT_NE(GetColourProgramID(2, 0), GetColourProgramID(0, 0));
    EXPECT_GE(GetMaxTextureUnits(), 4);
    // A second set-up of a slot reloads the same objects.
    const uint32_t before = GetColourProgramID(0, 5);
    SetUpArbProgramsPreContext(0);
    EXPECT_EQ(GetColourProgramID(0, 5), before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Single-texel results: (id, texel, C1..C3, draw colour) -> colour read back.
TEST_F(ColourFXApplyGl, ResultsOfSingleTexelPrograms) {
    struct Case {
        long id;
        std::array<uint8_t, 4> texel;
        std::array<float, 3> c;
        std::array<float, 4> colour;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {0, {200, 100, 50, 255}, {1, 1, 1}, {1, 1, 1, 0.5f}, {200, 100, 50, 128}},
        {8, {200, 100, 50, 255}, {0.5f, 1, 1}, {1, 1, 1, 1}, {100, 100, 50, 255}},  // no entry: as 0
        {1, {60, 30, 20, 255}, {1, 1, 1}, {1, 1, 1, 1}, {120, 60, 40, 255}},
        {2, {20, 10, 5, 255}, {1, 1, 1}, {1, 1, 1, 1}, {160, 80, 40, 255}},
        {10, {200, 100, 50, 255}, {1, 1, 1}, {1, 1, 1, 1}, {55, 155, 205, 255}},
        {14, {200, 100, 50, 255}, {1, 0.5f, 1}, {1, 1, 1, 1}, {55, 78, 205, 255}},
        {20, {255, 0, 0, 255}, {1, 1, 1}, {1, 1, 1, 0.5f}, {79, 79, 79, 128}},
        {21, {255, 255, 255, 255}, {0.25f, 0.25f, 0.25f}, {1, 1, 1, 1}, {191, 191, 191, 191}},
        {24, {255, 255, 255, 255}, {0.25f, 0.25f, 0.25f}, {1, 1, 1, 1}, {64, 64, 64, 191}},
        {30, {0, 0, 0, 255}, {0.25f, 0.25f, 0.25f}, {1, 1, 1, 1}, {255, 255, 255, 255}},
        {30, {255, 255, 255, 255}, {0.25f, 0.25f, 0.25f}, {1, 1, 1, 1}, {255, 255, 255, 0}},
        {31, {255, 255, 255, 255}, {0.25f, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 255}},
        {3, {128, 128, 128, 255}, {1, 1, 1}, {1, 1, 1, 1}, {128, 128, 128, 128}},
        {44, {0, 0, 0, 64}, {1, 1, 1}, {1, 1, 1, 0.5f}, {96, 0, 0, 128}},
        {41, {0, 0, 0, 64}, {1, 1, 1}, {1, 1, 1, 1}, {0, 64, 0, 255}},
        {43, {0, 0, 0, 128}, {1, 0.5f, 0}, {1, 1, 1, 1}, {128, 64, 0, 255}},
        {70, {255, 255, 255, 255}, {1, 1, 1}, {1, 1, 1, 1}, {255, 0, 0, 255}},
        {71, {255, 0, 0, 255}, {0, 0, 0}, {1, 1, 1, 1}, {79, 79, 79, 255}},
        {72, {255, 0, 0, 255}, {0.5f, 0, 0}, {1, 1, 1, 1}, {79, 79, 79, 255}},  // s = 0: grey
        {72, {255, 0, 0, 255}, {0.625f, 0, 0}, {1, 1, 1, 1}, {255, 0, 0, 255}},  // s = 1: unchanged
        {73, {64, 191, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}, {128, 128, 0, 255}},
        {74, {64, 191, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}, {127, 127, 255, 255}},
        {100, {255, 255, 255, 255}, {1, 0.5f, 0}, {1, 1, 1, 1}, {255, 128, 0, 255}},
        {101, {0, 0, 0, 255}, {1, 0.5f, 0}, {1, 1, 1, 0.5f}, {128, 64, 0, 128}},
        {103, {10, 20, 30, 255}, {1, 1, 1}, {1, 1, 1, 1}, {30, 10, 20, 255}},
        {104, {10, 20, 30, 255}, {1, 1, 1}, {1, 1, 1, 1}, {30, 20, 10, 255}},
        {105, {10, 20, 30, 255}, {1, 1, 1}, {1, 1, 1, 1}, {20, 10, 30, 255}},
        {102, {200, 100, 50, 255}, {1, 0, 0}, {1, 1, 1, 1}, {200, 100, 50, 255}},  // fade 1: the picture
        {102, {200, 100, 50, 255}, {0, 0, 0}, {1, 1, 1, 1}, {255, 0, 0, 255}},      // fade 0: hue 0, red
        {5, {200, 100, 50, 255}, {0, 0.5f, 0.5f}, {1, 1, 1, 1}, {168, 68, 18, 255}},
        {125, {100, 100, 100, 255}, {1, 1, 1}, {1, 1, 1, 1}, {100, 100, 100, 255}},  // flat: unchanged
        {126, {100, 150, 200, 255}, {1, 1, 1}, {1, 1, 1, 1}, {255, 255, 255, 255}},  // flat: white
        {80, {200, 100, 50, 255}, {1, 1, 1}, {1, 1, 1, 0.5f}, {100, 50, 25, 64}},
    };
    for (const Case& c : cases) {
        Picture(m, textures[0], c.texel);
        SetC(m, c.c[0], c.c[1], c.c[2]);
        const std::array<int, 4> got = Draw(c.id, c.colour);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.expected[k], 2) << "id " << c.id << " component " << k;
        EXPECT_EQ(m->fragmentTarget, static_cast<uint32_t>(GL_FRAGMENT_PROGRAM_ARB));
    }
}

// The layer blends with what is already there (grey 153): their factors and equations.
TEST_F(ColourFXApplyGl, LayerBlendsUseTheirFactorsAndEquations) {
    struct Case {
        long id;
        int expected;
    };
    const Case cases[] = {
        {82, 131}, {84, 131}, {85, 253}, {86, 0}, {87, 53}, {88, 100}, {89, 153},
        {90, 153 * 155 / 255 + 100}, {92, 60}, {93, 100 * 102 / 255},
    };
    Picture(m, textures[0], {100, 100, 100, 255});
    SetC(m, 1, 1, 1);
    for (const Case& c : cases) {
        const std::array<int, 4> got = Draw(c.id, {1, 1, 1, 1}, 0.6f);
        EXPECT_NEAR(got[0], c.expected, 2) << "id " << c.id;
    }
    // Layer blends leave the usual blend behind them for the next layer.
    Draw(0, {1, 1, 1, 1}, 0.6f);
    GLint src = 0, eq = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eq);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(eq, GL_FUNC_ADD);
}

// The keyed matte takes layer A where the layer is dark and B where it is bright; absent layers
// are the layer itself.
TEST_F(ColourFXApplyGl, KeyedMatteChoosesItsLayers) {
    ONEGLMOVIE* other = GetGLMovie(1);
    ASSERT_NE(other, nullptr);
    Picture(other, textures[1], {0, 0, 255, 255});
    SetC(m, 1, 1, 1);
    m->parameters[62].value = 1.0f;               // C4: all keyed
    m->parameters[63].value = 1.0f / 255 + 1e-4f;  // C5: A = layer 1
    m->parameters[64].value = 0;                   // C6: B = layer 0
    m->parameters[65].value = 0.5f;                // C7: threshold
    Picture(m, textures[0], {255, 255, 255, 255});
    std::array<int, 4> got = Draw(140, {1, 1, 1, 1});
    EXPECT_NEAR(got[0], 255, 2);  // bright: B, the layer itself
    Picture(m, textures[0], {20, 20, 20, 255});
    got = Draw(140, {1, 1, 1, 1});
    EXPECT_NEAR(got[2], 255, 2);  // dark: A, layer 1's blue
    EXPECT_NEAR(got[0], 0, 2);
    m->parameters[63].value = 0.9f;  // A names no layer: the layer itself
    got = Draw(140, {1, 1, 1, 1});
    EXPECT_NEAR(got[0], 20, 2);
    EXPECT_NEAR(got[2], 20, 2);
}

// The luminance key: modes as their labels name them, and the layer unkeyed without a clip
// outside the key layer.
TEST_F(ColourFXApplyGl, LuminanceKeyModes) {
    ONEGLMOVIE* key = GetGLMovie(1);
    ASSERT_NE(key, nullptr);
    Picture(key, textures[1], {128, 128, 128, 255});
    key->parameters[5].value = 1.0f;   // size
    key->parameters[7].value = 1.0f;   // intensity
    key->parameters[32].value = 128;   // aspect as it is
    SetC(key, 1, 1, 1);
    Picture(m, textures[0], {200, 100, 50, 255});
    SetC(m, 1, 1, 1);
    m->parameters[62].value = 1.0f;               // C4: fully keyed
    m->parameters[63].value = 2.0f / 255 + 1e-4f;  // C5: key layer 2 (layer 1)
    m->parameters[65].value = 0;                   // C7: no clip
    struct Case {
        float c6;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {0, {200, 100, 50, 128}},                   // lum key: alpha x lum(key)
        {1.0f / 255 + 1e-4f, {200, 100, 50, 127}},  // inverse
        {2.0f / 255 + 1e-4f, {100, 50, 25, 255}},   // multiply
        {3.0f / 255 + 1e-4f, {228, 178, 153, 255}}, // screen
        {1.0f, {200, 100, 50, 128}},                // 255: read as lum key, as its label says
    };
    for (const Case& c : cases) {
        m->parameters[64].value = c.c6;
        const std::array<int, 4> got = Draw(141, {1, 1, 1, 1});
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k], 2) << "C6 " << c.c6 << " component " << k;
    }
    // The key layer moved off this one: outside it the layer shows unkeyed.
    key->parameters[14].value = 10.0f;
    m->parameters[64].value = 0;
    std::array<int, 4> got = Draw(141, {1, 1, 1, 1});
    EXPECT_NEAR(got[3], 255, 2);
    // With the clip switch on, outside the key is keyed away.
    m->parameters[65].value = 1.0f;
    got = Draw(141, {1, 1, 1, 1});
    EXPECT_NEAR(got[3], 0, 2);
}

// Bad values in the parameters never reach the program as NaN or infinity.
TEST_F(ColourFXApplyGl, BadParametersDrawWithoutNaN) {
    Picture(m, textures[0], {200, 100, 50, 255});
    for (long id : {0L, 5L, 6L, 102L, 131L, 141L, 220L}) {
        SetC(m, std::nanf(""), INFINITY, -INFINITY);
        m->parameters[62].value = std::nanf("");
        m->parameters[63].value = 0;
        m->parameters[64].value = INFINITY;
        Draw(id, {1, 1, 1, 1});
        for (GLuint i = 0; i < 7; ++i) {
            float v[4];
            glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, i, v);
            for (float x : v) EXPECT_TRUE(std::isfinite(x)) << "id " << id << " local " << i;
        }
    }
}

}  // namespace
