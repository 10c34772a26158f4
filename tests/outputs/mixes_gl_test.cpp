// Mix composites drawn into their offscreen buffers and read back: the layers enabled on mix 1
// under the mix's placement, trails, blend mode, intensity and edge blends. The render engine runs
// headless through the program's registrations; the render task is stepped by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "colourfx/gamma.h"
#include "core/seam.h"
#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "layers/layer_zero_output.h"
#include "layers/seams.h"
#include "outputs/blur_pass.h"
#include "outputs/mix_buffers.h"
#include "outputs/mix_parameters.h"
#include "outputs/mix_screens.h"
#include "shell/prefsdialog.h"
#include "platform/gl/gl.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "support/settings_folder.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr int16_t kMix = 1;
constexpr int kW = 64, kH = 48;

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[static_cast<size_t>((y * w + x) * 4)]; }
};

class MixCompositeGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetKelmarScreens();
        // Mix 1 is drawn into a small editable buffer; the others keep their default size.
        ONE_KELMAR_SCREEN* s = GetKelmarScreen(kMix);
        s->mixRenderBufferSize = 300;
        s->mixRenderPBufferWidth = kW;
        s->mixRenderPBufferHeight = kH;
        s->mixOffscreenRendering = kMixRenderActiveMixes;
        ASSERT_NO_FATAL_FAILURE(StartEngine());
    }
    // The render engine with layer 0 white on output 1 and on mix 1.
    void StartEngine() {
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
        // The machine setting "open white" on (the engine reads it through its own
        // registration), so a layer with library 0 and file 0 shows plain white.
        OpenWhiteMode(2, 1);
        ONEGLMOVIE* m = GetGLMovie(0);
        m->parameters[7].value = 1.0f;  // intensity
        m->parameters[5].value = 1.0f;  // size
        SetOrvIIILayerOutputEnableFromGUI(kMix, 0, 1);
        // The edge curves' textures in this share group (the colour presets' load makes them in
        // the program).
        GetGLOutput(0)->context->MakeCurrent();
        ForgetGammaTextures();
        InitialiseGammaBlendArrays();
        SetUpEdgeBlendGammaTextures();
        for (int16_t edge = 0; edge < 4; ++edge) SetPresetForEdge(kMix, edge, 2);
    }
    void TearDown() override {
        OrvaneIIIShutDown();
        OpenWhiteMode(2, 0);
        orvtest::LeaveTestMediaLibrary();
        ResetKelmarScreens();
        SetMaxOrvLayers(2, 32);
    }
    orvtest::TempDir dir;
    void Frames(int n) {
        for (int i = 0; i < n; ++i) RenderOneFrame();
    }
    Pixels ReadMix(int16_t mix = kMix) {
        int16_t w = 0, h = 0;
        const uint32_t t = GetKelmarCompositeMixPBufferImage(mix, &w, &h);
        Pixels p;
        if (!t) return p;
        GetGLOutput(0)->context->MakeCurrent();
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, t, 0);
        p.w = w, p.h = h;
        p.rgba.resize(static_cast<size_t>(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &fbo);
        return p;
    }
    // The box of pixels whose red is above half, as (left, bottom, right, top) exclusive.
    static std::array<int, 4> Lit(const Pixels& p) {
        std::array<int, 4> box{p.w, p.h, 0, 0};
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.at(x, y)[0] > 128) {
                    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x + 1), box[3] = std::max(box[3], y + 1);
                }
        return box;
    }
};

// Render start sizes the buffers of every mix, layer and blur pass but makes none: a buffer's
// image is made when something first draws into it, so a show pays for the buffers it uses.
TEST_F(MixCompositeGl, OnlyTheBuffersDrawnIntoAreMade) {
    EXPECT_EQ(GetPBufferCount(), 0);
    EXPECT_EQ(GetPBufferBytes(), 0u);
    Frames(1);
    EXPECT_TRUE(GetMixPBuffer(kMix)->made);
    EXPECT_EQ(GetPBufferCount(), 1) << "the active mix's buffer alone";
    EXPECT_EQ(GetPBufferBytes(), static_cast<uint64_t>(kW) * kH * 4);
    EXPECT_FALSE(GetMixPBuffer(kMix + 1)->made);
    EXPECT_FALSE(GetLayerPBuffer(0)->made);
    EXPECT_FALSE(GetFXPBuffer(0)->made);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[0], 255) << "drawn in the frame that made it";
}

TEST_F(MixCompositeGl, AnActiveMixWithALayerIsDrawnEveryFrameAndReadsUpright) {
    Frames(2);
    ASSERT_TRUE(GetMixLastUpdatedTime(kMix));
    const Pixels p = ReadMix();
    ASSERT_EQ(p.w, kW);
    ASSERT_EQ(p.h, kH);
    EXPECT_EQ(p.at(kW / 2, kH / 2)[0], 255);
    EXPECT_EQ(p.at(kW / 2, kH / 2)[3], 255);
    // A mix never drawn is not reported as updated.
    EXPECT_FALSE(GetMixLastUpdatedTime(2));
    EXPECT_FALSE(GetMixLastUpdatedTime(-1));
    EXPECT_FALSE(GetMixLastUpdatedTime(32));
}

TEST_F(MixCompositeGl, AnActiveMixWithoutLayersIsNotDrawn) {
    SetOrvIIILayerOutputEnableFromGUI(kMix, 0, 0);
    Frames(3);
    EXPECT_FALSE(GetMixLastUpdatedTime(kMix));
    SetOrvIIILayerOutputEnableFromGUI(kMix, 0, 1);
    Frames(1);
    EXPECT_TRUE(GetMixLastUpdatedTime(kMix));
    // "visible only" mixes cost nothing while no screen shows them.
    GetKelmarScreen(kMix)->mixOffscreenRendering = kMixRenderVisibleOnly;
    Frames(12);
    EXPECT_FALSE(GetMixLastUpdatedTime(kMix));
}

TEST_F(MixCompositeGl, TwoRequestsInOneFrameDrawTheCompositeOnce) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(kMix);
    s->mixOffscreenRendering = kMixRenderVisibleOnly;
    Frames(1);
    GetGLOutput(0)->context->MakeCurrent();
    DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(kMix, nullptr, nullptr);
    // Changed after the first request of the frame: the second request only reads the buffer.
    s->mixRawIntensity = 1.0f;
    DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(kMix, nullptr, nullptr);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[0], 255);
    Frames(1);
    GetGLOutput(0)->context->MakeCurrent();
    DrawKelmarEdgeBlendedCompositeMixIntoPBufferImage(kMix, nullptr, nullptr);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[0], 0);
}

TEST_F(MixCompositeGl, PlacementMovesScalesSquashesAndTurnsTheLayers) {
    GetGLMovie(0)->parameters[5].value = 0.5f;
    Frames(2);
    const auto base = Lit(ReadMix());
    const int bw = base[2] - base[0], bh = base[3] - base[1];
    ASSERT_GT(bw, 4);
    ASSERT_GT(bh, 4);
    struct Case {
        const char* what;
        float xOffset, scale, aspect, rotate;
        double width, height, centreShift;  // in multiples of the plain box, and pixels
    };
    const Case cases[] = {
        {"scale 2 doubles", 0, 2, 1, 0, 2, 2, 0},
        {"aspect 2 halves the height", 0, 1, 2, 0, 1, 0.5, 0},
        {"aspect 0.5 halves the width", 0, 1, 0.5f, 0, 0.5, 1, 0},
        {"aspect 0 keeps the scale", 0, 1, 0, 0, 1, 1, 0},
        {"offset 0.5 moves a quarter width left", 0.5f, 1, 1, 0, 1, 1, -kW / 4.0},
        {"rotation 45 widens the box by root 2", 0, 1, 1, 45, 1.41421, 1.41421, 0},
    };
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(kMix);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->mixXOffsetPosition = c.xOffset;
        s->mixRawScale = c.scale;
        s->mixRawAspectRatio = c.aspect;
        s->mixRawRotate = c.rotate;
        Frames(1);
        const auto box = Lit(ReadMix());
        EXPECT_NEAR(box[2] - box[0], bw * c.width, 2.0);
        EXPECT_NEAR(box[3] - box[1], bh * c.height, 2.0);
        EXPECT_NEAR((box[0] + box[2]) / 2.0, (base[0] + base[2]) / 2.0 + c.centreShift, 1.5);
    }
}

TEST_F(MixCompositeGl, IntensityBlendModeAndTrails) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(kMix);
    ONEGLMOVIE* m = GetGLMovie(0);
    s->mixRawIntensity = 1.0f;
    Frames(1);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[0], 0) << "intensity 1 is black";
    s->mixRawIntensity = 0.0f;
    // A half-lit layer blended over transparent black leaves a quarter alpha (0.5 x 0.5); blend
    // mode 2 makes the composite opaque.
    m->parameters[7].value = 0.5f;
    Frames(1);
    EXPECT_NEAR(ReadMix().at(kW / 2, kH / 2)[3], 64, 3);
    s->blendingGlitches = 2;
    Frames(1);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[3], 255);
    s->blendingGlitches = 0;
    // Trails 0.9: the last image stays at 90 % where the layer no longer draws.
    m->parameters[7].value = 1.0f;
    Frames(1);
    m->parameters[38].value = 0.9f;
    m->parameters[5].value = 0.0f;
    Frames(1);
    EXPECT_NEAR(ReadMix().at(kW / 2, kH / 2)[0], 230, 2);
    Frames(1);
    EXPECT_NEAR(ReadMix().at(kW / 2, kH / 2)[0], 207, 2);
    // A layer with intensity 0 never starts trails: the buffer is cleared.
    m->parameters[7].value = 0.0f;
    Frames(1);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[0], 0);
}

TEST_F(MixCompositeGl, ALeftBlendRampsOverTheLeftQuarterAsTheCurveSays) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(kMix);
    SetOrvIIIMixParameterValues(kMix, 116, 0.25f);
    Frames(1);
    // Sizes set but the blend switched off: nothing is drawn.
    Pixels p = ReadMix();
    for (int x = 0; x < kW; ++x) ASSERT_EQ(p.at(x, kH / 2)[0], 255) << "x " << x;
    SetOrvIIIMixParameterValues(kMix, 194, 0.5f);
    ASSERT_TRUE(s->flags.load() & kMixFlagEdgeBlend);
    Frames(2);
    p = ReadMix();
    const int ramp = kW / 4;
    for (int x = 0; x < kW; ++x) {
        // The straight curve: opacity 1 at the border falling to 0 at the inner end.
        const double opacity = x < ramp ? 1.0 - (x + 0.5) / ramp : 0.0;
        EXPECT_NEAR(p.at(x, kH / 2)[0], 255.0 * (1.0 - opacity), 2.0 + 255.0 / 256.0 * 2) << "x " << x;
    }
    // "All White" has curve value 0 everywhere: nothing visible.
    SetPresetForEdge(kMix, 0, 3);
    Frames(2);
    p = ReadMix();
    for (int x = 0; x < kW; ++x) EXPECT_EQ(p.at(x, kH / 2)[0], 255) << "x " << x;
}

TEST_F(MixCompositeGl, GuidesAreDrawnOnlyOverEdgesWithASize) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(kMix);
    s->flags = kMixFlagEdgeBlend | kMixFlagEdgeBlendHUD;
    s->edgeBlendTopSize = 0.25f;
    SetPresetForEdge(kMix, 2, 3);  // the top blend itself invisible, so only the guides show
    Frames(2);
    const Pixels p = ReadMix();
    int cyan = 0, magenta = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* c = p.at(x, y);
            if (c[0] < 40 && c[1] > 200 && c[2] > 200) {
                ++cyan;
                EXPECT_GE(y, kH - kH / 4 - 1);
            }
            if (c[0] > 200 && c[1] < 40 && c[2] > 200) ++magenta;
        }
    EXPECT_GT(cyan, 0);
    EXPECT_EQ(magenta, 0);
}

// A movie layer shown only on the mix (not on any output) lands in the mix.
TEST_F(MixCompositeGl, AMovieLayerComposesIntoTheMix) {
    orvtest::MovieSpec spec;
    spec.frames = 30;
    ASSERT_NO_FATAL_FAILURE(orvtest::ShowMovieInLayerZero(dir.path() / "movie.mov", spec));
    // Only on the mix, not on the output.
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        RenderOneFrame();
        ServiceMovieTimer();
    }
    const Pixels p = ReadMix();
    const uint8_t* c = p.at(kW / 2, kH / 2);
    int distance = 0;
    orvtest::NearestFrame(c[0], c[1], c[2], 30, &distance);
    EXPECT_LE(distance, 14);
}

// A layer showing "Use Mix 2" on the output shows the mix's composite: layer 2 is white and on
// mix 2 only, layer 1 shows the mix.
TEST_F(MixCompositeGl, ALayerShowsAMixOnTheOutput) {
    SetMaxOrvLayers(2, 2);
    ONEGLMOVIE* white = GetGLMovie(1);
    ASSERT_NE(white, nullptr);
    white->parameters[7].value = 1.0f;
    white->parameters[5].value = 1.0f;
    SetOrvIIILayerOutputEnableFromGUI(kMix, 0, 0);
    SetOrvIIILayerOutputEnableFromGUI(kMix, 1, 1);
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 1);
    SetOrvIIILayerOutputEnableFromGUI(0, 1, 0);
    ONEGLMOVIE* viewer = GetGLMovie(0);
    viewer->parameters[28].value = 254;
    viewer->parameters[29].value = 60 + kMix;
    Frames(3);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[0], 255);
    ONEGLOUTPUT* o = GetGLOutput(0);
    o->context->MakeCurrent();
    const std::vector<uint8_t> out = o->context->ReadPixels(32, 24, 1, 1);
    EXPECT_EQ(out[0], 255);
}

// Darkening a mix (its intensity, its edge blends) darkens its colour and keeps it opaque: a layer
// showing the mix draws it at the darkened colour, not a second time darker through a lowered
// alpha (which gave 37.5 % at intensity 0.5).
TEST_F(MixCompositeGl, ADarkenedMixStaysOpaqueAndShowsAtItsCurve) {
    SetMaxOrvLayers(2, 2);
    ONEGLMOVIE* white = GetGLMovie(1);
    white->parameters[7].value = 1.0f;
    white->parameters[5].value = 1.0f;
    SetOrvIIILayerOutputEnableFromGUI(kMix, 0, 0);
    SetOrvIIILayerOutputEnableFromGUI(kMix, 1, 1);
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 1);
    SetOrvIIILayerOutputEnableFromGUI(0, 1, 0);
    ONEGLMOVIE* viewer = GetGLMovie(0);
    viewer->parameters[28].value = 254;
    viewer->parameters[29].value = 60 + kMix;
    ONEGLOUTPUT* o = GetGLOutput(0);
    auto shown = [o](int x, int y) {
        o->context->MakeCurrent();
        return o->context->ReadPixels(x, y, 1, 1);
    };
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(kMix);
    for (float a : {0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(a);
        s->mixRawIntensity = a;
        Frames(3);
        const uint8_t* m = ReadMix().at(kW / 2, kH / 2);
        EXPECT_NEAR(m[0], 255.0 * (1.0 - a), 1.5);
        EXPECT_EQ(m[3], 255);
        EXPECT_NEAR(shown(32, 24)[0], 255.0 * (1.0 - a), 1.5);
    }
    s->mixRawIntensity = 0.0f;
    // The left blend over a quarter of the width with the straight curve: the ramp stays opaque,
    // half way along it the mix holds half the white.
    SetOrvIIIMixParameterValues(kMix, 116, 0.25f);
    SetOrvIIIMixParameterValues(kMix, 194, 0.5f);
    Frames(3);
    const Pixels p = ReadMix();
    const int ramp = kW / 4;
    for (int x = 0; x < ramp; ++x) EXPECT_EQ(p.at(x, kH / 2)[3], 255) << "x " << x;
    const int mid = ramp / 2;
    const double expected = 255.0 * (mid + 0.5) / ramp;
    EXPECT_NEAR(p.at(mid, kH / 2)[0], expected, 3.0);
}

// Stored edge curves read after the engine made the edge textures (a settings load while running)
// are drawn, kept by the first edit and saved back, even without a stored "BC/CFlag": mix 1's left
// edge (record 4) holds a curve with no opacity anywhere, so its blend leaves the white alone.
TEST_F(MixCompositeGl, StoredEdgeCurvesLoadedAfterTheTexturesExistAreDrawnAndSavedBack) {
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    orvtest::WriteFile(GetPreferencesFile(kPrefsColourPresets)->url, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>BC/xy/4/0/0</key><string>0.000000 0.000000</string>
	<key>BC/xy/4/0/1</key><string>50.000000 0.000000</string>
	<key>BC/xy/4/0/2</key><string>200.000000 0.000000</string>
	<key>BC/xy/4/0/3</key><string>255.000000 0.000000</string>
</dict>
</plist>
)");
    ColourShaderPreferencesMessages(1);
    // The load ran on the main thread's own upload context; the render task (this thread here)
    // draws in its output's context.
    GetGLOutput(0)->context->MakeCurrent();
    SetOrvIIIMixParameterValues(kMix, 116, 0.25f);
    SetOrvIIIMixParameterValues(kMix, 194, 0.5f);
    Frames(2);
    const Pixels p = ReadMix();
    for (int x = 0; x < kW; ++x) EXPECT_EQ(p.at(x, kH / 2)[0], 255) << "x " << x;
    const ONE_GAMMA_SHADER* edge = GetCurrentEdgeBlendGammaShaderEdit(kMix, 0);
    ASSERT_NE(edge, nullptr);
    EXPECT_FLOAT_EQ(edge->points[0][1].x, 50);
    EXPECT_FLOAT_EQ(edge->points[0][1].y, 0);
    ColourShaderPreferencesMessages(5);
    ASSERT_EQ(SavePreferencesFile(kPrefsColourPresets, false), 0);
    const std::string saved = orvtest::ReadFile(GetPreferencesFile(kPrefsColourPresets)->url);
    EXPECT_NE(saved.find("<key>BC/xy/4/0/1</key>\n\t<string>50.000000 0.000000</string>"), std::string::npos) << saved;
    ResetGammaShaders();
    ResetPreferencesStore();
    SetApplicationFolders("");
}

// The colour presets loaded while the engine runs rebuild their textures in a context of their
// own that shares the engine's: it goes when the engine stops, never left to the static
// destructors at exit (which run after the GL driver's exit handlers and could hang there).
TEST_F(MixCompositeGl, StoppingTheEngineDestroysTheContextsThatShareIt) {
    OrvaneIIIShutDown();
    ForgetGammaTextures();
    const int before = platform::GlContext::LiveCount();
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    ColourShaderPreferencesMessages(1);
    GetGLOutput(0)->context->MakeCurrent();
    EXPECT_GT(platform::GlContext::LiveCount(), before);
    OrvaneIIIShutDown();
    EXPECT_EQ(platform::GlContext::LiveCount(), before);
    ResetGammaShaders();
    ResetPreferencesStore();
    SetApplicationFolders("");
    ASSERT_NO_FATAL_FAILURE(StartEngine());
}

// The render engine started again in the same process (the control panels' rebuild does so):
// the composite's darkening quads use the textures of the new contexts, not names of the old ones.
TEST_F(MixCompositeGl, AfterARenderRestartIntensityStillDarkensTheComposite) {
    OrvaneIIIShutDown();
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    GetKelmarScreen(kMix)->mixRawIntensity = 1.0f;
    Frames(1);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[0], 0);
    GetKelmarScreen(kMix)->mixRawIntensity = 0.0f;
    Frames(1);
    EXPECT_EQ(ReadMix().at(kW / 2, kH / 2)[0], 255);
}

// Geometry FX 104 shows a layer's picture (parameter 35) on the drawing layer's plane. A layer
// that names itself draws its own picture once, with its effect off inside the buffer, and gets
// its effect back: it never draws itself into itself.
TEST_F(MixCompositeGl, ALayerShowingItselfThroughFX104DrawsItsPictureOnce) {
    ONEGLMOVIE* m = GetGLMovie(0);
    m->parameters[13].value = 104;
    m->parameters[35].value = 0;
    Frames(3);
    EXPECT_EQ(m->parameters[13].value.load(), 104.0f);
    ONEGLOUTPUT* o = GetGLOutput(0);
    o->context->MakeCurrent();
    const std::vector<uint8_t> out = o->context->ReadPixels(32, 24, 1, 1);
    EXPECT_EQ(out[0], 255);
    // The layer's buffer holds the plain picture, drawn through no effect.
    const PBUFFER_INFO* b = GetLayerPBuffer(0);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->made);
    EXPECT_EQ(b->lastFrame.load(), GetOrvaneOutputFrameCount());
}

// The blur of a layer whose picture is white above and black below, drawn over the whole output
// through the program's blur entry.
TEST_F(MixCompositeGl, BlurShrinksTheWorkingImageAndEndsUpright) {
    ONEGLOUTPUT* o = GetGLOutput(0);
    o->context->MakeCurrent();
    std::vector<uint8_t> texels(64 * 48 * 4, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c) texels[static_cast<size_t>((y * 64 + x) * 4 + c)] = 255;
    for (int y = 24; y < 48; ++y)
        for (int x = 0; x < 64; ++x) texels[static_cast<size_t>((y * 64 + x) * 4 + 3)] = 255;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 64, 48, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    ONEGLMOVIE* m = GetGLMovie(0);
    struct Case {
        float amount, shrink;
        int16_t width, height;
    };
    for (const Case& c : {Case{50, 50, 320, 240}, Case{100, 0, 640, 480}, Case{0, 50, 64, 48}}) {
        SCOPED_TRACE(c.amount);
        m->parameters[35].value = c.amount;
        m->parameters[36].value = c.shrink;
        m->currentTexture = texture;
        m->drawTextureWidth = 64, m->drawTextureHeight = 48;
        m->drawSize = 0.75f, m->drawAbsSize = 0.75f, m->drawAspectX = 1, m->drawAspectY = 1;
        m->drawTextureAspect = 64.0f / 48.0f;
        glViewport(0, 0, 64, 48);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -0.75, 0.75, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glColor4f(1, 1, 1, 1);
        // The layer pipeline binds the layer's own texture before its row draws.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        LayersDrawing().DrawBlurPBufferImage(m);
        glFinish();
        int16_t w = 0, h = 0;
        GetBlurWorkingSize(0, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // The plane spans 0.75 of the width and height (its size scales both the plane and the quad).
        const std::vector<uint8_t> top = o->context->ReadPixels(32, 36, 1, 1);
        const std::vector<uint8_t> bottom = o->context->ReadPixels(32, 11, 1, 1);
        EXPECT_GT(top[0], 200) << "the white half stays on top";
        EXPECT_LT(bottom[0], 55);
        EXPECT_LT(bottom[2], 55) << "the plane covers the lower half too";
    }
    glDeleteTextures(1, &texture);
}

}  // namespace

namespace {

// Buffers drawn and read by hand in output 1's context: what a buffer's flags keep.
float gClear[4] = {0, 0, 0, 1};
uint32_t gFrontWhileDrawing = 0;
void ClearTo(ONEGLMOVIE*, PBUFFER_INFO* b) {
    gFrontWhileDrawing = b->texture;
    glClearColor(gClear[0], gClear[1], gClear[2], gClear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::array<float, 4> ReadTexel(uint32_t texture) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, texture, 0);
    std::array<float, 4> v{};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_FLOAT, v.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return v;
}

}  // namespace

TEST_F(MixCompositeGl, FloatBuffersKeepValuesThatEightBitsLose) {
    GetGLOutput(0)->context->MakeCurrent();
    const float wanted[4] = {0.5f + 1.0f / 1024, 2.5f, -0.25f, 1.0f};
    std::copy(wanted, wanted + 4, gClear);
    struct Case {
        uint32_t flags;
        bool exact;
    };
    for (const Case& c : {Case{0, false}, Case{kPBufferFloat, true}, Case{kPBufferFloat | kPBufferDepth, true}}) {
        PBUFFER_INFO b;
        b.width = 8, b.height = 4;
        SetUpGLpBuffer(c.flags, &b);
        ASSERT_TRUE(SetUpPBufferTextureTarget(&b)) << c.flags;
        DrawIntoPBufferUsing(&ClearTo, nullptr, &b);
        const std::array<float, 4> v = ReadTexel(b.texture);
        if (c.exact) {
            EXPECT_FLOAT_EQ(v[0], wanted[0]) << c.flags;
            EXPECT_FLOAT_EQ(v[1], wanted[1]) << c.flags;
            EXPECT_FLOAT_EQ(v[2], wanted[2]) << c.flags;
        } else {
            // Eight bits: clamped to 0..1 and rounded to 1/255.
            EXPECT_NE(v[0], wanted[0]);
            EXPECT_NEAR(v[0], wanted[0], 1.0 / 255);
            EXPECT_FLOAT_EQ(v[1], 1.0f);
            EXPECT_FLOAT_EQ(v[2], 0.0f);
        }
    }
}

TEST_F(MixCompositeGl, ADoubleBufferShowsReadersTheLastFinishedImage) {
    GetGLOutput(0)->context->MakeCurrent();
    PBUFFER_INFO b;
    b.width = 8, b.height = 4;
    SetUpGLpBuffer(kPBufferDouble, &b);
    ASSERT_TRUE(SetUpPBufferTextureTarget(&b));
    const uint32_t first = b.texture;
    gClear[0] = 1, gClear[1] = 0, gClear[2] = 0, gClear[3] = 1;
    DrawIntoPBufferUsing(&ClearTo, nullptr, &b);
    // The finished red image is the one readers get now, a different image from the one shown
    // while it was drawn.
    EXPECT_NE(b.texture, first);
    EXPECT_EQ(gFrontWhileDrawing, first);
    EXPECT_FLOAT_EQ(ReadTexel(b.texture)[0], 1.0f);
    const uint32_t red = b.texture;
    gClear[0] = 0, gClear[2] = 1;
    DrawIntoPBufferUsing(&ClearTo, nullptr, &b);
    // While blue was drawn readers still had red; afterwards they have blue.
    EXPECT_EQ(gFrontWhileDrawing, red);
    EXPECT_FLOAT_EQ(ReadTexel(red)[0], 1.0f);
    EXPECT_EQ(b.texture, first);
    EXPECT_FLOAT_EQ(ReadTexel(b.texture)[2], 1.0f);
    EXPECT_FLOAT_EQ(ReadTexel(b.texture)[0], 0.0f);
}

TEST_F(MixCompositeGl, BuffersOfImpossibleSizesAreNotMadeAndNeverDrawn) {
    GetGLOutput(0)->context->MakeCurrent();
    for (int16_t side : {int16_t{0}, int16_t{-5}, int16_t{9000}}) {
        PBUFFER_INFO b;
        b.width = side, b.height = 4;
        gFrontWhileDrawing = 12345;
        SetUpGLpBuffer(kPBufferFloat | kPBufferDouble, &b);
        EXPECT_FALSE(SetUpPBufferTextureTarget(&b)) << side;
        DrawIntoPBufferUsing(&ClearTo, nullptr, &b);
        EXPECT_EQ(gFrontWhileDrawing, 12345u) << side;
    }
}
