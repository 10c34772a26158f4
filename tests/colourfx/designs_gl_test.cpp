// Layers drawn through programmable colour FX designs in sharing offscreen contexts, as the
// engine makes them, and read back: what each sub-shader computes, the design-wide texture
// stages, the locals and units each slot gets, and when a design's program is made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "colourfx/apply.h"
#include "colourfx/catalogue.h"
#include "colourfx/designs.h"
#include "colourfx/textures.h"
#include "engine/layer.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "support/test_support.h"

#include "colourfx_gl.h"

namespace {

using namespace orv;

constexpr uint32_t K(const char (&c)[5]) { return SubShaderKind(c); }

platform::GlContext *gUpload = nullptr, *gOut0 = nullptr, *gOut1 = nullptr;

class ColourFXDesignsGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string err;
        const orvtest::ColourFXContexts c = orvtest::SharedColourFXContexts(&err);
        ASSERT_TRUE(c.upload) << err;
        gUpload = c.upload;
        gOut0 = c.output0;
        gOut1 = c.output1;
    }
    void SetUp() override {
        ASSERT_TRUE(gUpload);
        orvtest::ResetEngineState();
        ResetProgrammableShaders();
        ForgetDesignPrograms();
        ASSERT_TRUE(gOut0->MakeCurrent());
        m = GetGLMovie(0);
        ASSERT_NE(m, nullptr);
        glGenTextures(3, textures);
        d = GetProgrammableShaderInfo(0);
    }
    void TearDown() override {
        glDeleteTextures(3, textures);
        ResetProgrammableShaders();
    }

    // A picture of w x h texels from a function of (x, y) on the layer.
    template <typename F>
    void Picture(GLuint tex, int w, int h, F texel, ONEGLMOVIE* layer = nullptr) {
        orvtest::LayerPicture(layer ? layer : m, tex, w, h, texel);
    }
    void Uniform(std::array<uint8_t, 4> c) {
        Picture(textures[0], 4, 4, [c](int, int) { return c; });
    }
    // Draws the layer through design 0 over a cleared 64 x 48 buffer, blending off.
    // afterApply runs between the design's application and the drawing.
    std::vector<uint8_t> DrawAll(platform::GlContext* ctx = nullptr, short slot = 0,
                                 const std::function<void()>& afterApply = {}) {
        platform::GlContext* c = ctx ? ctx : gOut0;
        EXPECT_TRUE(c->MakeCurrent());
        glViewport(0, 0, 64, 48);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        DoColourShader(slot, m, 150);
        if (afterApply) afterApply();
        const float w = m->drawTextureWidth, h = m->drawTextureHeight;
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(-1, -1);
        glTexCoord2f(w, 0); glVertex2f(1, -1);
        glTexCoord2f(w, h); glVertex2f(1, 1);
        glTexCoord2f(0, h); glVertex2f(-1, 1);
        glEnd();
        for (GLenum u = 7; u >= 1; --u) {
            glActiveTexture(GL_TEXTURE0 + u);
            glDisable(GL_TEXTURE_1D);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_RECTANGLE_ARB);
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
        }
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glFinish();
        return c->ReadPixels(0, 0, 64, 48);
    }
    std::array<int, 4> Draw() {
        const std::vector<uint8_t> px = DrawAll();
        const size_t at = (24 * 64 + 32) * 4;
        return {px[at], px[at + 1], px[at + 2], px[at + 3]};
    }
    void Slot(int k, uint32_t kind) {
        d->subShaders[static_cast<size_t>(k)].kind = kind;
        for (int p = 0; p < kSubShaderParams; ++p)
            ShaderParamSetDefaultControllerValues(&d->subShaders[static_cast<size_t>(k)].params[static_cast<size_t>(p)], false, p);
    }
    void Param(int k, int32_t key, int32_t controllerValue, bool on = false) {
        ONE_MAPPED_SHADER_PARAM* p = GetMappedShaderParam(d, k, key);
        p->controllerValue = controllerValue;
        if (on) p->enableFlags = 1;
    }
    void Changed() { ForgetDesignPrograms(); }
    std::array<float, 4> LocalOf(int index) {
        std::array<float, 4> v{};
        glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(index), v.data());
        return v;
    }

    ONEGLMOVIE* m = nullptr;
    PROGRAMMABLE_SHADER_INFO* d = nullptr;
    GLuint textures[3] = {};
};

// Every kind alone, and blocks that share a program, load without an error.
TEST_F(ColourFXDesignsGl, EveryKindCompiles) {
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* kinds = GetCustomColourAtrributeKeys(0, &n);
    GLuint program = 0;
    glGenProgramsARB(1, &program);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
    auto compiles = [&](const char* what) {
        SetupShaderDisplayMasterEnables(d);
        AssignSubShaderResources(d);
        std::vector<char> text(kProgramTextSize);
        ASSERT_TRUE(GenerateShaderString(d, text.data())) << what;
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text.data())),
                           text.data());
        GLint pos = 0;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &pos);
        EXPECT_EQ(pos, -1) << what << ": " << glGetString(GL_PROGRAM_ERROR_STRING_ARB) << "\n"
                           << std::string(text.data()).substr(pos > 0 ? static_cast<size_t>(pos) : 0, 120);
        while (glGetError() != GL_NO_ERROR) {
        }
    };
    for (unsigned long i = 0; i < n; ++i) {
        ResetProgrammableShaders();
        Slot(0, static_cast<uint32_t>(kinds[i].value));
        compiles(kinds[i].keyText);
        // After another kind, with every design-wide stage on.
        ResetProgrammableShaders();
        Slot(0, K("dRGB"));
        Slot(1, static_cast<uint32_t>(kinds[i].value));
        for (int j = 0; j < 17; ++j) d->globalParams[static_cast<size_t>(j)].enableFlags = 1;
        d->globalParams[kGlobalMixMode - 5000].controllerValue = 6;
        compiles(kinds[i].keyText);
    }
    // Kinds whose blocks declare their own constants and temporaries, together.
    for (const std::vector<uint32_t>& set : {std::vector<uint32_t>{K("blUR"), K("edGE"), K("kyAB"), K("kyAB")},
                                             std::vector<uint32_t>{K("blr2"), K("blr3"), K("frBL")}}) {
        ResetProgrammableShaders();
        for (size_t k = 0; k < set.size(); ++k) Slot(static_cast<int>(k), set[k]);
        compiles("blocks together");
    }
    glDeleteProgramsARB(1, &program);
}

// What the sub-shaders make of a uniform 4 x 4 picture: (kind, parameters, texel) -> colour.
TEST_F(ColourFXDesignsGl, KindsOnAUniformPicture) {
    struct P { int32_t key, value; bool on; };
    struct Case {
        const char* what;
        uint32_t kind;
        std::vector<P> params;
        std::array<uint8_t, 4> texel;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"rgba mix", K("dRGB"), {{0, 50, false}}, {200, 100, 50, 255}, {100, 100, 50, 255}},
        {"grey weights when all are 0", K("Satr"), {}, {255, 0, 0, 255}, {77, 77, 77, 255}},
        {"own weights", K("Satr"), {{37, 0, false}, {38, 100, false}}, {10, 200, 30, 255}, {200, 200, 200, 255}},
        {"8 levels", K("qClr"), {}, {252, 128, 20, 255}, {223, 128, 0, 255}},
        {"alpha gain 0 is 1", K("trAN"), {{41, 0, false}, {43, 1, false}, {65, 0, false}}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {"alpha gain 0.5", K("trAN"), {{41, 0, false}, {43, 1, false}, {65, 100, false}}, {200, 100, 50, 255}, {200, 100, 50, 128}},
        {"mask colour", K("trAN"), {{41, 0, false}, {43, 1, false}, {44, static_cast<int32_t>(0x00FF00FFu), true}},
         {200, 100, 50, 255}, {0, 255, 0, 255}},
        {"invert", K("iRGB"), {}, {200, 100, 50, 255}, {55, 155, 205, 255}},
        {"gamma 2", K("gCol"), {{24, 200, false}, {25, 100, false}, {26, 50, false}}, {128, 128, 64, 255}, {64, 128, 128, 255}},
        {"balance", K("cbAL"), {{8, 50, false}}, {200, 200, 200, 255}, {100, 200, 100, 255}},
        {"duo tone", K("duoT"), {}, {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"technicolour", K("tkCA"), {}, {200, 100, 50, 255}, {200, 200, 200, 255}},
        {"channel swap", K("rdAL"), {{4, 1003, false}, {7, 1001, false}}, {200, 100, 50, 255}, {100, 100, 50, 0}},
        {"hsb defaults", K("HSBr"), {}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {"frame blend 1: the current frame", K("frBL"), {{62, 100, false}}, {200, 100, 50, 255}, {200, 100, 50, 255}},
    };
    for (const Case& c : cases) {
        ResetProgrammableShaders();
        Changed();
        Uniform(c.texel);
        Slot(0, c.kind);
        for (const P& p : c.params) Param(0, p.key, p.value, p.on);
        const std::array<int, 4> got = Draw();
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k], 1) << c.what << " component " << k;
    }
    // The linear blur's weights at hardness 0.1 are the tap weights: it normalises by their sum.
    ResetProgrammableShaders();
    Changed();
    Uniform({100, 150, 200, 255});
    Slot(0, K("dRGB"));
    Slot(1, K("blr2"));
    Param(1, 76, 10);
    const std::array<int, 4> got = Draw();
    EXPECT_NEAR(LocalOf(12)[3], 1 / 4.2f, 1e-5f);
    EXPECT_NEAR(got[1], 150, 1);
}

// The design-wide parameters: locals of the zoom, quantise and crop, and what they show.
TEST_F(ColourFXDesignsGl, TextureStages) {
    // A horizontal ramp, 4 per texel.
    Picture(textures[0], 64, 48, [](int x, int) { return std::array<uint8_t, 4>{uint8_t(x * 4), 0, 0, 255}; });
    Slot(0, K("dRGB"));
    std::vector<uint8_t> px = DrawAll();
    EXPECT_NEAR(px[(10 * 64 + 40) * 4], 160, 1);
    const std::array<float, 4> quantise = LocalOf(6);  // quantise off
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(quantise[k], k % 2 ? 1000 : 0.001f, 0.01f) << k;
    EXPECT_EQ(LocalOf(8), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(LocalOf(4), (std::array<float, 4>{64, 48, 1 / 64.0f, 1 / 48.0f}));
    // x zoom 0.5: texel (x - 32) / 2 + 32 at output column x, magnified about the centre.
    Param(0, 5000, 250, true);
    Changed();
    px = DrawAll();
    for (int x : {0, 20, 32, 50, 63}) {
        const float texel = (x + 0.5f - 32) / 2 + 32;
        EXPECT_NEAR(px[(10 * 64 + x) * 4], (texel - 0.5f) * 4, 3) << x;
    }
    // x shift 100 moves everything off the picture: transparent, or the crop colour.
    Param(0, 5000, 0, false);
    Param(0, 5002, 100, true);
    Changed();
    px = DrawAll();
    EXPECT_EQ(px[(10 * 64 + 10) * 4 + 3], 0);
    Param(0, 5006, static_cast<int32_t>(0x0000FFFFu), true);
    px = DrawAll();
    EXPECT_EQ(px[(10 * 64 + 10) * 4 + 2], 255);
    EXPECT_EQ(px[(10 * 64 + 10) * 4 + 3], 255);
    // The pixel zoom switch alone picks nearest filtering; off, linear.
    Param(0, 5009, 0, true);
    DrawAll();
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m->currentTexture);
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    Param(0, 5009, 1, false);
    GetMappedShaderParam(d, 0, 5009)->enableFlags = 0;
    DrawAll();
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m->currentTexture);
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    // The composite mode: its row's blend.
    Param(0, 5007, 10, true);
    DrawAll();
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_MAX);
    Param(0, 5007, 99, true);  // no such row: the usual blend
    DrawAll();
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_ADD);
}

// Slots take locals from 11 and units from 1 in slot order; the kinds that sample other layers
// bind them there and the layer's own picture on unit 0 again.
TEST_F(ColourFXDesignsGl, LocalsAndUnitsPerSlot) {
    Uniform({200, 100, 50, 255});
    ONEGLMOVIE* other = GetGLMovie(1);
    Picture(textures[1], 4, 4, [](int, int) { return std::array<uint8_t, 4>{0, 0, 255, 255}; }, other);
    Slot(0, K("kyAB"));
    Slot(1, K("kyAB"));
    Slot(2, K("dRGB"));
    Draw();
    EXPECT_EQ(d->subShaders[0].firstLocal, 11);
    EXPECT_EQ(d->subShaders[1].firstLocal, 13);
    EXPECT_EQ(d->subShaders[2].firstLocal, 15);
    EXPECT_EQ(d->subShaders[0].firstTexture, 1);
    EXPECT_EQ(d->subShaders[1].firstTexture, 3);
    auto boundOn = [](int unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &name);
        glActiveTexture(GL_TEXTURE0);
        return static_cast<GLuint>(name);
    };
    // "layer B" 0 is the layer drawn.
    for (int unit : {0, 1, 2, 3, 4}) EXPECT_EQ(boundOn(unit), textures[0]) << unit;
    // Threshold 0 keeps every texel above it: layer C's picture (here also the layer's own).
    const std::array<float, 4> p2 = LocalOf(12);
    EXPECT_FLOAT_EQ(p2[0], 0.5f);
}

// A design's text is made once per context, and again only after a change clears its flags.
TEST_F(ColourFXDesignsGl, ProgramsAreMadeOncePerContext) {
    Uniform({200, 100, 50, 255});
    Slot(0, K("iRGB"));
    EXPECT_NEAR(Draw()[0], 55, 1);
    EXPECT_EQ(d->programBuilt[0], 1);
    EXPECT_EQ(d->programBuilt[1], 0);
    const std::string text0 = d->programText.data();
    std::vector<uint8_t> px = DrawAll(gOut1, 1);
    EXPECT_NEAR(px[(24 * 64 + 32) * 4], 55, 1);
    EXPECT_EQ(d->programBuilt[1], 1);
    // An edit without clearing the flags keeps the loaded programs.
    Slot(0, K("Satr"));
    EXPECT_NEAR(Draw()[0], 55, 1);
    EXPECT_EQ(std::string(d->programText.data()), text0);
    Changed();
    EXPECT_NEAR(Draw()[0], 200 * 0.3 + 100 * 0.6 + 50 * 0.1, 1);
    // A design document replaces the chain; the next frame shows it.
    const char doc[] =
        "<prefs><visfxarray><visfx index=\"1\" name=\"doc\"><sourceparamsA/>"
        "<fxstack index=\"1\" fx=\"rgbainvert\"/></visfx></visfxarray></prefs>";
    ASSERT_TRUE(LoadProgrammableShaderXMLText(doc, sizeof doc - 1));
    EXPECT_EQ(d->programBuilt[0], 0);
    EXPECT_NEAR(Draw()[0], 55, 1);
}

// The tone curves reach the "RGB curves" kind through the design's texture.
TEST_F(ColourFXDesignsGl, ToneCurves) {
    Uniform({200, 100, 50, 255});
    Slot(0, K("rgbG"));
    // Master curve inverted; red alone per channel a straight line to half.
    d->curvePoints[0][0] = {0, 255};
    d->curvePoints[0][1] = {50, 205};
    d->curvePoints[0][2] = {200, 55};
    d->curvePoints[0][3] = {255, 0};
    for (int c = 1; c < 5; ++c) SetDefaultDesignCurve(d->curvePoints[c]);
    d->curvePoints[1][2] = {200, 100};
    d->curvePoints[1][3] = {255, 128};
    d->curvePoints[1][1] = {50, 25};
    d->curveFlags = kCurvePointsHoldData;
    BuildDesignToneTexturesNow();
    ASSERT_NE(d->curveTextureID, 0u);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(GetProgrammableShaderInfo(7)->curveTexels[k * 4 + 1], k);  // default: identity
    std::array<int, 4> got = Draw();
    EXPECT_NEAR(got[0], 55, 1);
    EXPECT_NEAR(got[1], 155, 1);
    EXPECT_NEAR(got[2], 205, 1);
    d->curveFlags |= kCurvePerChannel;
    BuildDesignToneTexturesNow();
    got = Draw();
    EXPECT_NEAR(got[0], 100, 1);
    EXPECT_NEAR(got[1], 100, 1);
    EXPECT_NEAR(got[2], 50, 1);
}

// Kinds that ffmpeg's filters also compute, over a generated gradient.
TEST_F(ColourFXDesignsGl, GradientMatchesFfmpeg) {
    constexpr int W = 64, H = 48;
    std::vector<uint8_t> rgb(W * H * 3);
    Picture(textures[0], W, H, [&](int x, int y) {
        const std::array<uint8_t, 4> c = {uint8_t(x * 4), uint8_t(y * 5), uint8_t(255 - (x + y) * 2), 255};
        std::copy(c.begin(), c.begin() + 3, rgb.begin() + (y * W + x) * 3);
        return c;
    });
    orvtest::TempDir dir;
    const std::filesystem::path in = dir.path() / "gradient.rgb", out = dir.path() / "filtered.rgb";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    struct P { int32_t key, value; };
    struct Case {
        uint32_t kind;
        std::vector<P> params;
        std::string filter;
    };
    const Case cases[] = {
        {K("dRGB"), {{0, 50}, {1, 100}, {2, 25}}, "colorchannelmixer=rr=0.5:gg=1:bb=0.25"},
        {K("iRGB"), {}, "negate"},
        {K("Satr"), {{37, 20}, {38, 50}, {39, 30}},
         "colorchannelmixer=rr=0.2:rg=0.5:rb=0.3:gr=0.2:gg=0.5:gb=0.3:br=0.2:bg=0.5:bb=0.3"},
        {K("qClr"), {{20, 8}, {21, 4}, {22, 2}},
         "lutrgb=r='floor(val/255*8)/8*255':g='floor(val/255*4)/4*255':b='floor(val/255*2)/2*255'"},
        {K("gCol"), {{24, 200}, {25, 50}, {26, 100}},
         "lutrgb=r='pow(val/255,2)*255':g='pow(val/255,0.5)*255':b='val'"},
    };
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
        ResetProgrammableShaders();
        Changed();
        Slot(0, c.kind);
        for (const P& p : c.params) Param(0, p.key, p.value);
        const std::vector<uint8_t> px = DrawAll();
        int worst = 0;
        for (int i = 0; i < W * H; ++i)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(px[size_t(i) * 4 + size_t(k)]) - int(reference[size_t(i) * 3 + size_t(k)])));
        EXPECT_LE(worst, 2) << c.filter;
    }
}

// A chain of scalings and a gamma draws the pixels of its generated text, which the loaded program
// shortens: the same picture through the generated text with the same locals, and through the
// sums, for the defaults and other values, with "FXmix" off and on.
TEST_F(ColourFXDesignsGl, ShortenedChainDrawsAsItsGeneratedText) {
    auto texel = [](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t(x * 4), uint8_t(y * 5), uint8_t((x * 7 + y * 3) & 255), uint8_t(128 + x)};
    };
    Picture(textures[0], 64, 48, texel);
    GLuint reference = 0;
    glGenProgramsARB(1, &reference);
    struct P { int slot; int32_t key, value; };
    struct Case {
        const char* what;
        std::vector<uint32_t> kinds;
        std::vector<P> params;
        int32_t fxMix;  // -1: switched off
    };
    const Case cases[] = {
        {"defaults", {K("dRGB"), K("cbAL"), K("gCol")}, {}, -1},
        {"other values", {K("dRGB"), K("cbAL"), K("gCol")},
         {{0, 0, 80}, {0, 1, 30}, {0, 3, 50}, {1, 8, 20}, {2, 24, 150}, {2, 25, 250}, {2, 26, 40}}, -1},
        {"mixed at 0.6", {K("dRGB"), K("cbAL"), K("gCol")}, {{1, 8, 70}, {2, 24, 50}}, 60},
        {"mixed at 1", {K("dRGB"), K("cbAL"), K("gCol")}, {{0, 1, 90}}, 100},
        {"a scaling after the gamma", {K("cbAL"), K("dRGB"), K("gCol"), K("dRGB"), K("cbAL")},
         {{1, 0, 70}, {3, 2, 40}, {4, 8, 90}, {2, 25, 120}}, -1},
    };
    for (const Case& c : cases) {
        ResetProgrammableShaders();
        Changed();
        for (size_t k = 0; k < c.kinds.size(); ++k) Slot(static_cast<int>(k), c.kinds[k]);
        for (const P& p : c.params) Param(p.slot, p.key, p.value);
        if (c.fxMix >= 0) {
            d->globalParams[kGlobalFXMix - 5000].enableFlags = 1;
            d->globalParams[kGlobalFXMix - 5000].controllerValue = c.fxMix;
        }
        const std::vector<uint8_t> got = DrawAll();
        // The generated text in a program of its own, given the locals the design's program got.
        const std::string text = d->programText.data();
        const std::vector<uint8_t> want = DrawAll(nullptr, 0, [&] {
            std::vector<std::array<float, 4>> locals(static_cast<size_t>(kFirstFoldLocal));
            for (size_t i = 0; i < locals.size(); ++i)
                glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(i), locals[i].data());
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, reference);
            glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                               text.c_str());
            for (size_t i = 0; i < locals.size(); ++i)
                glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(i), locals[i].data());
        });
        ASSERT_EQ(got.size(), want.size());
        // The sums: each scaling's local, then the gamma's power per colour, then the mix.
        int worst = 0;
        double worstSums = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::array<uint8_t, 4> t = texel(x, y);
                std::array<double, 4> v{}, in{};
                for (int k = 0; k < 4; ++k) v[k] = in[k] = t[static_cast<size_t>(k)] / 255.0;
                for (size_t k = 0; k < c.kinds.size(); ++k) {
                    const ONE_SUBSHADER_SLOT& s = d->subShaders[k];
                    const auto value = [&](int32_t key) {
                        return GetMappedShaderParam(d, static_cast<int>(k), key)->controllerValue / 100.0;
                    };
                    if (s.kind == K("dRGB"))
                        for (int i = 0; i < 4; ++i) v[i] *= value(i);
                    else if (s.kind == K("cbAL")) {
                        v[0] *= value(8);
                        v[2] *= 1 - value(8);
                    } else if (s.kind == K("gCol"))
                        for (int i = 0; i < 3; ++i) v[i] = std::pow(v[i], value(24 + i));
                }
                const double mix = c.fxMix >= 0 ? c.fxMix / 100.0 : 1.0;
                for (int k = 0; k < 4; ++k) {
                    const size_t at = static_cast<size_t>((y * 64 + x) * 4 + k);
                    const double sum = std::clamp(mix * v[k] + (1 - mix) * in[k], 0.0, 1.0) * 255.0;
                    worst = std::max(worst, std::abs(int(got[at]) - int(want[at])));
                    worstSums = std::max(worstSums, std::fabs(got[at] - sum));
                }
            }
        EXPECT_LE(worst, 1) << c.what;
        EXPECT_LE(worstSums, 1.0) << c.what;
    }
    glDeleteProgramsARB(1, &reference);
}

}  // namespace
