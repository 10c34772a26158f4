// The composite of the layers on an output, on the movie tests' 64x48 output (type "Mixed All
// Layers with FX", draw mode 5): layer 0 shows a 2x2 texture (red, green on top; blue, white
// below) as a plane over the whole view, so each quadrant's colour tells where the view looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colourfx/gamma.h"
#include "engine/texture_load.h"
#include "layers/layer_zero_output.h"
#include "layers/seams.h"
#include "outputs/mix_screens.h"

namespace {

using namespace orv;

class CompositeGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
        o = GetGLOutput(0);
        o->context->MakeCurrent();
        const uint8_t quad[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        const uint8_t yellow[4] = {255, 255, 0, 255};
        glGenTextures(2, textures);
        Texture(textures[0], 2, quad);
        Texture(textures[1], 1, yellow);
        ShowTexture(0, textures[0], 2, 1.0f);
        ResetKelmarScreens();
    }
    void TearDown() override {
        o->context->MakeCurrent();
        glDeleteTextures(2, textures);
        o->allLayersFlag = 0;
        OrvaneIIIShutDown();
        ResetKelmarScreens();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
    }
    static void Texture(GLuint t, int size, const uint8_t* texels) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    }
    static void ShowTexture(int layer, GLuint t, int16_t size, float planeSize) {
        ONEGLMOVIE* m = GetGLMovie(layer);
        m->currentTexture = t;
        SetLayerMovieBox(m, size, size);
        m->textureLoadState = kD_LOADED;  // a state the rotation leaves alone
        m->parameters[7].value = 1.0f;
        m->parameters[5].value = planeSize;
        m->parameters[13].value = 8;  // the plane with exact texels
    }
    // 'r', 'g', 'b', 'w', 'y' or 'k' (black) at a pixel of the last frame, y upwards.
    char At(int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4;
        const bool r = pixels[i] > 128, g = pixels[i + 1] > 128, b = pixels[i + 2] > 128;
        if (r && g && b) return 'w';
        if (r && g) return 'y';
        if (r && !g && !b) return 'r';
        if (!r && g && !b) return 'g';
        if (!r && !g && b) return 'b';
        if (!r && !g && !b) return 'k';
        return '?';
    }
    void Frame() {
        RenderOneFrame();
        o->context->MakeCurrent();
        glFinish();
        pixels = o->context->ReadPixels(0, 0, 64, 48);
    }
    std::string Quadrants() { return {At(16, 36), At(48, 36), At(16, 12), At(48, 12)}; }

    ONEGLOUTPUT* o = nullptr;
    GLuint textures[2] = {};
    std::vector<uint8_t> pixels;
};

// Draw mode 5 looks through the screen view of the mix of the output's own number: offsets,
// zoom, aspect (x or y squeezed) and rotation.
TEST_F(CompositeGl, OutputLooksThroughItsMixView) {
    // The outputs' mix screens give the view: mix 0's, that of output 0. Mix 1's view is turned
    // half round, which output 0 must not follow.
    GetKelmarScreen(1)->mixRawRotate = 180;
    ONE_KELMAR_SCREEN* mix = GetKelmarScreen(0);
    struct Case {
        const char* what;
        MIX_VIEW view;
        std::vector<std::pair<std::pair<int, int>, char>> probes;
    };
    const Case cases[] = {
        {"default", {}, {{{16, 36}, 'r'}, {{48, 36}, 'g'}, {{16, 12}, 'b'}, {{48, 12}, 'w'}}},
        // Half a view to the right: the picture's centre lands at x 16, its right edge at 48.
        {"x offset", {0.5f, 0, 1, 1, 0}, {{{8, 36}, 'r'}, {{24, 36}, 'g'}, {{56, 36}, 'k'}}},
        // Half a view height up: the picture's top edge at row 44.
        {"y offset", {0, 0.5f, 1, 1, 0}, {{{16, 40}, 'r'}, {{16, 46}, 'k'}, {{16, 4}, 'b'}}},
        {"zoom", {0, 0, 0.5f, 1, 0}, {{{8, 24}, 'k'}, {{20, 36}, 'r'}, {{44, 12}, 'w'}}},
        {"aspect above 1 squeezes y", {0, 0, 1, 2, 0}, {{{2, 36}, 'r'}, {{20, 44}, 'k'}, {{62, 12}, 'w'}}},
        {"aspect below 1 squeezes x", {0, 0, 1, 0.5f, 0}, {{{8, 36}, 'k'}, {{20, 46}, 'r'}, {{44, 2}, 'w'}}},
        {"rotation turns clockwise", {0, 0, 1, 1, 90}, {{{16, 36}, 'b'}, {{48, 36}, 'r'}, {{16, 12}, 'w'}, {{48, 12}, 'g'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mix->mixXOffsetPosition = c.view.xOffset;
        mix->mixYOffsetPosition = c.view.yOffset;
        mix->mixRawScale = c.view.zoom;
        mix->mixRawAspectRatio = c.view.aspect;
        mix->mixRawRotate = c.view.rotation;
        Frame();
        for (const auto& [at, colour] : c.probes) EXPECT_EQ(At(at.first, at.second), colour) << at.first << "," << at.second;
    }
}

// The all-layers flag draws a layer that is not visible on the output; the cleared flag tells
// whether a layer erased the frame; with nothing drawn the output is black.
TEST_F(CompositeGl, AllLayersFlagAndClearedFlag) {
    SetMaxOrvLayers(2, 2);
    ShowTexture(1, textures[1], 1, 0.25f);  // a small yellow square in the middle, not visible
    Frame();
    EXPECT_EQ(At(32, 24), 'g');  // layer 0's upper right quarter starts at the centre
    EXPECT_EQ(o->clearedFlag.load(), 1);
    o->allLayersFlag = 1;
    Frame();
    EXPECT_EQ(At(32, 24), 'y');
    EXPECT_EQ(Quadrants(), "rgbw");
    o->allLayersFlag = 0;
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 0);
    Frame();
    EXPECT_EQ(o->clearedFlag.load(), 0);
    EXPECT_EQ(Quadrants(), "kkkk");
    EXPECT_EQ(At(32, 24), 'k');
}

// Each drawn layer goes through its colour FX program; the output's mix gets its edge blends over
// the whole buffer (the outputs' own edge blend, reached through the program's registration).
TEST_F(CompositeGl, ColourFXAndEdgeBlendsAreApplied) {
    GetGLMovie(0)->parameters[11].value = 104;  // "RGB -> BGR": red and blue change places
    Frame();
    EXPECT_EQ(Quadrants(), "bgrw");
    const std::vector<uint8_t> unblended = pixels;
    // A left blend a quarter of the mix wide, on the edge curves' textures of this share group
    // (the colour presets' load makes them in the program).
    o->context->MakeCurrent();
    ForgetGammaTextures();
    InitialiseGammaBlendArrays();
    SetUpEdgeBlendGammaTextures();
    for (int16_t edge = 0; edge < 4; ++edge) SetPresetForEdge(0, edge, 2);
    ONE_KELMAR_SCREEN* mix = GetKelmarScreen(0);
    mix->edgeBlendLeftSize = 0.25f;
    mix->flags = mix->flags.load() | kMixFlagEdgeBlend;
    Frame();
    // Blue of the upper left quadrant: dark at the output's left edge, brighter inwards, whole
    // past the blend's 16 pixels; the rest of the picture as it was.
    const auto blue = [this](const std::vector<uint8_t>& p, int x) { return p[(static_cast<size_t>(36) * 64 + static_cast<size_t>(x)) * 4 + 2]; };
    EXPECT_LT(blue(pixels, 1) + 40, blue(unblended, 1)) << "darkened at the left edge";
    EXPECT_LT(blue(pixels, 1), blue(pixels, 10)) << "the blend ramps up inwards";
    EXPECT_EQ(blue(pixels, 24), blue(unblended, 24)) << "untouched past the blend";
    for (int x : {40, 62})
        for (int y : {2, 24, 46}) {
            const size_t i = (static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4;
            EXPECT_EQ(pixels[i] + pixels[i + 1] * 256 + pixels[i + 2] * 65536,
                      unblended[i] + unblended[i + 1] * 256 + unblended[i + 2] * 65536)
                << x << "," << y;
        }
    ForgetGammaTextures();
}

}  // namespace
