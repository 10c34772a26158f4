// Where the plane lands: a 2x2 texture (red, green on its top row; blue, white below) drawn
// through the layer pipeline into a 64x64 offscreen buffer, probed pixel by pixel.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "platform/gl/gl.h"

namespace {

using namespace orv;

class PlaneGl : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        platform::SetGlBackend(platform::GlBackend::Headless);
        std::string err;
        platform::GlDrawableDesc spec;
        spec.width = spec.height = 64;
        ctx = platform::GlContext::Create(nullptr, spec, &err);
        ASSERT_TRUE(ctx) << err;
        ASSERT_TRUE(ctx->MakeCurrent());
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        ResetGeometryTable();
        SetUpGeometryLookup();
        m = GetGLMovie(0);
        m->currentTexture = tex;
        SetLayerMovieBox(m, 2, 2);
        m->textureLoadState = kD_LOADED;  // a state the rotation leaves alone
        m->fragmentTarget = 0;
        m->strobeOn = 1;
        m->strobeCounter = 0;
        Set(7, 1.0f);
        Set(5, 0.5f);
        Set(13, 8);  // "Movie- Non-infinite- PixelZoom": the plane with exact texels
    }
    void TearDown() override {
        glDeleteTextures(1, &tex);
        ResetGeometryTable();
        ctx.reset();
    }
    void Set(int p, float v) { m->parameters[static_cast<size_t>(p)].value = v; }
    void Draw() {
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        UpdateRotations(m);
        DrawContents(m, 0, true);
        glFinish();
    }
    // 'r', 'g', 'b', 'w' or 'k' (black) at a pixel, y upwards.
    char At(int x, int y) {
        auto p = ctx->ReadPixels(x, y, 1, 1);
        const bool r = p[0] > 128, g = p[1] > 128, b = p[2] > 128;
        if (r && g && b) return 'w';
        if (r && !g && !b) return 'r';
        if (!r && g && !b) return 'g';
        if (!r && !g && b) return 'b';
        if (!r && !g && !b) return 'k';
        return '?';
    }
    // The four probes (upper left, upper right, lower left, lower right) at distance d from the
    // centre, and one far outside.
    std::string Quadrants(int d) { return {At(32 - d, 32 + d - 1), At(32 + d - 1, 32 + d - 1), At(32 - d, 32 - d), At(32 + d - 1, 32 - d)}; }

    std::unique_ptr<platform::GlContext> ctx;
    GLuint tex = 0;
    ONEGLMOVIE* m = nullptr;
};

// Size applies twice (scale and vertices): 0.5 gives a plane a quarter of the view wide.
TEST_F(PlaneGl, SizeAndMirroring) {
    Draw();
    EXPECT_EQ(Quadrants(4), "rgbw");
    EXPECT_EQ(At(32 + 10, 32), 'k');  // 0.25 units = 8 pixels from the centre
    EXPECT_EQ(At(32 - 10, 32), 'k');
    Set(5, -0.5f);  // negative size mirrors left and right
    Draw();
    EXPECT_EQ(Quadrants(4), "grwb");
    Set(5, 1.0f);
    Draw();
    EXPECT_EQ(Quadrants(28), "rgbw");
    EXPECT_EQ(m->drawTextureWidth, 2);
    EXPECT_FLOAT_EQ(m->drawTextureAspect, 1.0f);
}

TEST_F(PlaneGl, AspectPositionAndRotation) {
    Set(5, 1.0f);
    Set(32, 64);  // half width
    Draw();
    EXPECT_EQ(At(32 - 20, 32), 'k');
    EXPECT_EQ(At(32 - 12, 40), 'r');
    EXPECT_EQ(At(32 - 4, 60), 'r');  // full height
    Set(32, 0);
    Set(5, 0.5f);
    Set(14, 0.5f);  // half a unit right: 16 pixels
    Draw();
    EXPECT_EQ(At(48 - 4, 32 + 3), 'r');
    EXPECT_EQ(At(32 - 4, 32 + 3), 'k');
    Set(14, 0);
    Set(2, 90);  // Z rotation turns the picture clockwise on screen
    Draw();
    EXPECT_EQ(Quadrants(4), "brwg");
    // A spin of 750 turns one degree a frame: after 90 frames the same quarter turn.
    Set(2, 750);
    m->parameters[2].angle = 0;
    for (int i = 0; i < 89; ++i) UpdateRotations(m);
    Draw();
    EXPECT_FLOAT_EQ(m->parameters[2].angle.load(), 90);
    EXPECT_EQ(Quadrants(4), "brwg");
}

TEST_F(PlaneGl, StrobeOffPhaseDrawsTransparent) {
    Set(34, 1);  // on and off every frame
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        UpdateLayerStrobe(m);
        Draw();
        seen += At(28, 35);
    }
    EXPECT_EQ(seen, "krkr");
    // Unknown geometry ids draw as the plain plane.
    Set(34, 0);
    UpdateLayerStrobe(m);
    Set(13, 27);
    Draw();
    EXPECT_EQ(Quadrants(4), "rgbw");
    EXPECT_EQ(m->drawFxRow, GetGeometryRow(0));
    // The placeholder draw ignores size, strobe and rotation: 0.7 units each way.
    Set(2, 45);
    Set(5, 0.1f);
    UpdateRotations(m);
    DrawContents(m, 0, false);
    glFinish();
    EXPECT_EQ(At(32 - 20, 32 + 19), 'r');
}

}  // namespace
