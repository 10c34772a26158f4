// The composite of the layers on an output, on the movie tests' 64x48 output (type "Mixed All
// Layers with FX", draw mode 5): layer 0 shows a 2x2 texture (red, green on top; blue, white
// below) as a plane over the whole view, so each quadrant's colour tells where the view looks.
#include <gtest/gtest.h>

#include <string>

#include "engine/texture_load.h"
#include "layers/layer_zero_output.h"
#include "layers/seams.h"

namespace {

using namespace orv;

// What the composite asked of the seams the program leaves unfilled (see each test).
MIX_VIEW gView;
int32_t gViewMix = -1;
struct EdgeBlendCall {
    int32_t mix = -1, x = -1, y = -1, w = -1, h = -1;
    float aspect = 0;
} gBlend;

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
        gView = MIX_VIEW{};
        gViewMix = -1;
        gBlend = EdgeBlendCall{};
    }
    void TearDown() override {
        o->context->MakeCurrent();
        glDeleteTextures(2, textures);
        o->allLayersFlag = 0;
        OrvaneIIIShutDown();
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
    // The mixes are not built: nothing in the program gives a screen view yet.
    SeamFiller(Subsystem::Test)(LayersComposite().GetKelmarScreenView, [](int32_t mix, MIX_VIEW* v) {
        gViewMix = mix;
        *v = gView;
        return true;
    });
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
        gView = c.view;
        Frame();
        EXPECT_EQ(gViewMix, 0);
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
// the whole buffer.
TEST_F(CompositeGl, ColourFXAndEdgeBlendsAreApplied) {
    // The mixes' edge blends are not built: the program leaves that entry unfilled.
    SeamFiller fill(Subsystem::Test);
    fill(LayersComposite().DrawEdgeBlendOntoMix, [](int32_t mix, int32_t x, int32_t y, int32_t w, int32_t h, float a) {
        gBlend = {mix, x, y, w, h, a};
    });
    GetGLMovie(0)->parameters[11].value = 104;  // "RGB -> BGR": red and blue change places
    Frame();
    EXPECT_EQ(Quadrants(), "bgrw");
    EXPECT_EQ(gBlend.mix, 0);
    EXPECT_EQ(gBlend.x, 0);
    EXPECT_EQ(gBlend.y, 0);
    EXPECT_EQ(gBlend.w, 64);
    EXPECT_EQ(gBlend.h, 48);
    EXPECT_FLOAT_EQ(gBlend.aspect, 0.75f);
}

}  // namespace
