// The colour FX programs as a layer is drawn through them: the catalogue's programs made in three
// sharing contexts (the upload context's slot 2 and two outputs'), then a uniform picture drawn
// through DoColourShader over a 64x48 offscreen buffer and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "colourfx/apply.h"
#include "colourfx/arb_programs.h"
#include "colourfx/catalogue.h"
#include "colourfx/gamma.h"
#include "colourfx/textures.h"
#include "engine/layer.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "support/test_support.h"

#include "colourfx_gl.h"

namespace {

using namespace orv;

platform::GlContext *gUpload = nullptr, *gOutput0 = nullptr, *gOutput1 = nullptr;

class ColourFXApplyGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        const orvtest::ColourFXContexts c = orvtest::SharedColourFXContexts(&err);
        ASSERT_TRUE(c.upload) << err;
        gUpload = c.upload;
        gOutput0 = c.output0;
        gOutput1 = c.output1;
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
        orvtest::LayerPicture(layer, tex, 4, 4, [rgba](int, int) { return rgba; });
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

// The length of a program object's text (0: none loaded).
GLint ProgramLength(GLuint name) {
    GLint bound = 0, length = -1;
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, name);
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &length);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(bound));
    return length;
}

// A slot's set-up names its program objects but loads no text: an entry's text is loaded when a
// layer is first drawn through it (the driver keeps a compiled form of every loaded text), and
// the first draw already shows the effect.
TEST_F(ColourFXApplyGl, AnEntrysProgramLoadsWhenItIsFirstDrawn) {
    SetUpArbProgramsPreContext(3);
    const short n = GetNumColourShaderPlugins();
    const short entry = GetColourFXIDIndex(3);
    ASSERT_EQ(GetIndexedColourFXID(entry), 3);
    int loaded = 0;
    for (short i = 0; i < n; ++i) {
        ASSERT_NE(GetColourProgramID(3, i), 0u);
        loaded += ProgramLength(GetColourProgramID(3, i)) > 0 ? 1 : 0;
    }
    EXPECT_EQ(loaded, 0) << "no text loaded at set-up";
    Picture(m, textures[0], {200, 100, 50, 255});
    glViewport(0, 0, 64, 48);
    DoColourShader(3, m, 3);
    EXPECT_GT(ProgramLength(GetColourProgramID(3, entry)), 0);
    loaded = 0;
    for (short i = 0; i < n; ++i) loaded += ProgramLength(GetColourProgramID(3, i)) > 0 ? 1 : 0;
    EXPECT_EQ(loaded, 1) << "only the entry drawn";
    EXPECT_EQ(GetColourProgramErrorPosition(3, entry), -1);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Every entry's program loads in every context's slot, each slot with its own program objects.
TEST_F(ColourFXApplyGl, EveryEntryLoadsInEverySlot) {
    for (short slot : {0, 1, 2}) {
        for (short i = 0; i < GetNumColourShaderPlugins(); ++i) {
            EXPECT_NE(GetLoadedColourProgramID(slot, i), 0u);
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
    // The custom definitions a user preset can switch to load as well.
    GLuint program = 0;
    glGenProgramsARB(1, &program);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    for (const CUSTOM_COLOUR_DEFINITION& d : customColourDefinitions()) {
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                           static_cast<GLsizei>(std::string(d.program).size()), d.program);
        GLint pos = 0;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &pos);
        EXPECT_EQ(pos, -1) << d.menuText;
    }
    glDeleteProgramsARB(1, &program);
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
        // Colour keys, key colour hue 0 (red), gain 1, hardness 0: the key colour goes, others stay.
        {6, {255, 0, 0, 255}, {0, 0.2f, 0}, {1, 1, 1, 1}, {255, 0, 0, 0}},
        {6, {0, 0, 255, 255}, {0, 0.2f, 0}, {1, 1, 1, 1}, {0, 0, 255, 255}},
        {7, {255, 0, 0, 255}, {0, 0.2f, 0}, {1, 1, 1, 1}, {255, 0, 0, 255}},
        {7, {0, 0, 255, 255}, {0, 0.2f, 0}, {1, 1, 1, 1}, {0, 0, 255, 0}},
        {6, {255, 0, 0, 255}, {1, 0.2f, 0}, {1, 1, 1, 1}, {255, 0, 0, 0}},  // C1 = 1: the wheel's last entry, red
        {131, {90, 60, 30, 255}, {1, 1, 1}, {1, 1, 1, 1}, {90, 60, 30, 255}},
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

// A user preset switches its entry's program to its shader type's custom definition, once per
// slot; the HSC definition reads the matrix where it looks for it.
TEST_F(ColourFXApplyGl, UserPresetLoadsItsCustomDefinitionOncePerSlot) {
    ONE_GAMMA_SHADER* preset = GetGammaShaderInfo(0);
    ASSERT_NE(preset, nullptr);
    auto switchType = [&](int32_t type) {
        preset->shaderType = type;
        for (auto& b : preset->programLoaded) b.store(0);
    };
    switchType(kCustomShaderHSC);
    SetUpPresetGammaTextures();  // identity curves
    ASSERT_NE(GetPresetGammaTextureID(0), 0u);
    Picture(m, textures[0], {200, 100, 50, 255});
    SetC(m, 0, 0.5f, 0.5f);  // identity matrix, offset 0.125
    // The custom HSC program ignores the draw colour and subtracts the offset.
    std::array<int, 4> got = Draw(200, {1, 1, 1, 0.5f});
    const std::array<int, 4> hsc = {167, 68, 18, 255};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], hsc[k], 2) << k;
    EXPECT_EQ(preset->programLoaded[0].load(), 1);
    EXPECT_EQ(preset->programLoaded[1].load(), 0);
    // Loaded once: the next draw gives no text for this slot, the same picture.
    const char* text = nullptr;
    EXPECT_EQ(GetShaderStringAndTypeForCustomColourFX(0, 0, &text), kCustomShaderHSC);
    EXPECT_EQ(text, nullptr);
    got = Draw(200, {1, 1, 1, 0.5f});
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], hsc[k], 2) << k;
    EXPECT_EQ(GetShaderStringAndTypeForCustomColourFX(1, 0, &text), kCustomShaderHSC);
    EXPECT_STREQ(text, customColourDefinitions()[1].program);
    EXPECT_EQ(preset->programLoaded[1].load(), 1);
    // Out of range: nothing.
    text = nullptr;
    EXPECT_EQ(GetShaderStringAndTypeForCustomColourFX(5, 0, &text), 0);
    EXPECT_EQ(GetShaderStringAndTypeForCustomColourFX(-1, 0, &text), 0);
    EXPECT_EQ(GetShaderStringAndTypeForCustomColourFX(0, 50, &text), 0);
    EXPECT_EQ(GetShaderStringAndTypeForCustomColourFX(0, -1, &text), 0);
    EXPECT_EQ(text, nullptr);
    // Back to RGB (as the editor's type choice does): the RGB definition, colour from L0.
    switchType(kCustomShaderRGB);
    got = Draw(200, {1, 1, 1, 0.5f});
    const std::array<int, 4> rgb = {0, 49, 24, 128};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], rgb[k], 2) << k;
    switchType(kCustomShaderRGB);
}

// The hue, saturation and brightness locals of ids 5 and 220 are the lookup textures' matrix.
TEST_F(ColourFXApplyGl, HueSaturationLocalsAreTheSharedMatrix) {
    Picture(m, textures[0], {200, 100, 50, 255});
    for (const std::array<float, 3>& c : {std::array<float, 3>{0, 0.5f, 0.5f}, {0.25f, 0.8f, 0.3f}, {0.9f, 0.1f, 1}}) {
        ColourMatrix expected;
        GetHSBMatrix(expected, c[0] * 360.0f, c[1] * 2.0f, c[2] * 2.0f);
        for (long id : {5L, 220L}) {
            SetC(m, c[0], c[1], c[2]);
            Draw(id, {1, 1, 1, 1});
            for (GLuint col = 0; col < 3; ++col) {
                float v[4];
                glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, col, v);
                for (int row = 0; row < 3; ++row) EXPECT_NEAR(v[row], expected[row][col], 1e-5f) << id << " " << row << col;
            }
        }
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

// Colour FX that ffmpeg's filters also compute, drawn over a generated gradient and compared
// with ffmpeg's picture of the same gradient, texel by texel.
TEST_F(ColourFXApplyGl, GradientMatchesFfmpegFilters) {
    constexpr int W = 64, H = 48;
    std::vector<uint8_t> rgb(W * H * 3), rgba(W * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t c[3] = {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5),
                                  static_cast<uint8_t>(255 - (x + y) * 2)};
            for (int k = 0; k < 3; ++k) rgb[(y * W + x) * 3 + k] = rgba[(y * W + x) * 4 + k] = c[k];
            rgba[(y * W + x) * 4 + 3] = 255;
        }
    orvtest::TempDir dir;
    const std::filesystem::path in = dir.path() / "gradient.rgb", out = dir.path() / "filtered.rgb";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    // The saturation matrix of a saturation s as ffmpeg's channel mixer takes it.
    auto mixer = [](float s) {
        const float u = 1 - s;
        char text[256];
        std::snprintf(text, sizeof text,
                      "colorchannelmixer=rr=%f:rg=%f:rb=%f:gr=%f:gg=%f:gb=%f:br=%f:bg=%f:bb=%f", 0.3086f * u + s,
                      0.6094f * u, 0.0820f * u, 0.3086f * u, 0.6094f * u + s, 0.0820f * u, 0.3086f * u, 0.6094f * u,
                      0.0820f * u + s);
        return std::string(text);
    };
    struct Case {
        long id;
        float c1;
        std::string filter;
    };
    const Case cases[] = {
        {10, 1, "negate"},
        {71, 0.4f, mixer(0.4f)},
        {72, 0.5f, mixer(0.0f)},
        {72, 0.6f, mixer(0.8f)},
        {103, 1, "colorchannelmixer=rr=0:rb=1:gr=1:gg=0:gb=0:br=0:bg=1:bb=0"},
        {104, 1, "colorchannelmixer=rr=0:rb=1:gg=1:br=1:bb=0"},
        {105, 1, "colorchannelmixer=rr=0:rg=1:gr=1:gg=0:bb=1"},
    };
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, textures[0]);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    m->currentTexture = textures[0];
    m->drawTextureWidth = W;
    m->drawTextureHeight = H;
    for (const Case& c : cases) {
        std::string log;
        ASSERT_EQ(orvtest::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                       "-s", "64x48", "-i", in.string(), "-vf", c.filter, "-f", "rawvideo", "-pix_fmt",
                                       "rgb24", out.string()},
                                      60, &log),
                  0)
            << log;
        std::ifstream f(out, std::ios::binary);
        const std::vector<uint8_t> reference((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_EQ(reference.size(), rgb.size());
        SetC(m, c.c1, 1, 1);
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        DoColourShader(0, m, c.id);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(-1, -1);
        glTexCoord2f(W, 0); glVertex2f(1, -1);
        glTexCoord2f(W, H); glVertex2f(1, 1);
        glTexCoord2f(0, H); glVertex2f(-1, 1);
        glEnd();
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glFinish();
        // Rows come back bottom first, as the texture's rows went in.
        const std::vector<uint8_t> px = gOutput0->ReadPixels(0, 0, W, H);
        int worst = 0;
        for (int i = 0; i < W * H; ++i)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(px[size_t(i) * 4 + size_t(k)]) - int(reference[size_t(i) * 3 + size_t(k)])));
        EXPECT_LE(worst, 2) << "id " << c.id << " " << c.filter;
    }
}

}  // namespace
