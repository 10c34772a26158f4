// Where the plane lands: a 2x2 texture (red, green on its top row; blue, white below) drawn
// through the layer pipeline into a 64x64 offscreen buffer, probed pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/seam.h"
#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "layers/planes.h"
#include "layers/seams.h"
#include "outputs/blur_pass.h"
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

// The trails erase: a translucent black (or blue-tinted) quad over the whole view, alpha the
// square of the amount and never below 2/255; the state erase changes no pixel. Both leave
// rectangle texturing on for the next layer.
TEST_F(PlaneGl, EraseFadesByTheSquareOfTheAmount) {
    struct Case {
        bool tinted;
        float amount;
        int r, g, b;  // from white
    };
    for (const Case& c : {Case{false, 1.0f, 0, 0, 0}, Case{false, 0.5f, 191, 191, 191}, Case{false, 0.0f, 253, 253, 253},
                          Case{false, 1.0f / 255.0f, 253, 253, 253}, Case{true, 1.0f, 0, 0, 51}, Case{true, 0.5f, 191, 191, 204}}) {
        SCOPED_TRACE(testing::Message() << (c.tinted ? "tinted " : "") << c.amount);
        glViewport(0, 0, 64, 64);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, 5, -5);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        EraseScreenUsingGeometry(c.tinted, c.amount);
        glFinish();
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
        for (auto [x, y] : {std::pair{0, 0}, std::pair{32, 32}, std::pair{63, 63}}) {
            auto p = ctx->ReadPixels(x, y, 1, 1);
            EXPECT_NEAR(p[0], c.r, 1) << x << "," << y;
            EXPECT_NEAR(p[1], c.g, 1) << x << "," << y;
            EXPECT_NEAR(p[2], c.b, 1) << x << "," << y;
        }
    }
    // The same pixels, byte for byte, as the quad drawn through the opaque white texture, also
    // with a coloured 2D texture switched on on unit 0 by earlier drawing (it stays on).
    const uint8_t red[4] = {255, 0, 0, 128};
    GLuint red2D = 0;
    glGenTextures(1, &red2D);
    glBindTexture(GL_TEXTURE_2D, red2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    const uint8_t gradient[16] = {255, 255, 255, 255, 200, 120, 40, 255, 0, 90, 180, 255, 30, 60, 90, 255};
    for (bool with2D : {false, true}) {
        for (const auto& [tinted, amount] : {std::pair{false, 0.5f}, std::pair{true, 0.3f}, std::pair{false, 0.0f}}) {
            SCOPED_TRACE(testing::Message() << (with2D ? "2D on, " : "") << (tinted ? "tinted " : "") << amount);
            auto background = [&] {
                glViewport(0, 0, 64, 64);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(-1, 1, -1, 1, 5, -5);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                glDisable(GL_BLEND);
                glEnable(GL_TEXTURE_RECTANGLE_ARB);
                glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
                glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, gradient);
                glColor4f(1, 1, 1, 1);
                glBegin(GL_QUADS);
                glTexCoord2f(0, 0); glVertex2f(-1, -1);
                glTexCoord2f(2, 0); glVertex2f(1, -1);
                glTexCoord2f(2, 2); glVertex2f(1, 1);
                glTexCoord2f(0, 2); glVertex2f(-1, 1);
                glEnd();
                glDisable(GL_TEXTURE_RECTANGLE_ARB);
                if (with2D) glEnable(GL_TEXTURE_2D);
                else glDisable(GL_TEXTURE_2D);
            };
            background();
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureForMovieLayerID());
            const float alpha = amount < 2.0f / 255.0f ? 2.0f / 255.0f : amount * amount;
            glColor4f(0, 0, tinted ? 0.2f : 0.0f, alpha);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0); glVertex2f(-50, 50);
            glTexCoord2f(0, 1); glVertex2f(-50, -50);
            glTexCoord2f(1, 1); glVertex2f(50, -50);
            glTexCoord2f(1, 0); glVertex2f(50, 50);
            glEnd();
            glFinish();
            const auto reference = ctx->ReadPixels(0, 0, 64, 64);
            background();
            EraseScreenUsingGeometry(tinted, amount);
            glFinish();
            EXPECT_EQ(ctx->ReadPixels(0, 0, 64, 64), reference);
            EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), with2D ? GL_TRUE : GL_FALSE);
            EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
        }
    }
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &red2D);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    Draw();
    const auto before = ctx->ReadPixels(0, 0, 64, 64);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    EraseScreenUsingGeometryClearsShitOn10_3_5();
    glFinish();
    EXPECT_EQ(ctx->ReadPixels(0, 0, 64, 64), before);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
}

// The perspective plane: a view of 16 + FX 1 degrees from FX 2 / 50 + 1 units. At size 0.5 the
// plane (half a unit each way) fills a 16-degree view from 1 unit; from 4 units it covers the
// middle 0.25 / (4 tan 8°) of the view; a wider view shows it smaller.
TEST_F(PlaneGl, PerspectivePlaneFollowsFieldOfViewAndCamera) {
    Set(5, 0.5f);
    Draw();
    EXPECT_EQ(Quadrants(28), "kkkk") << "the flat plane is 8 pixels each way";
    Set(13, 3);  // "Movie - perspective "
    struct Case {
        float fx1, fx2;
        int inside, outside;  // probe distances from the centre (pixels) inside and outside the plane
    };
    for (const Case& c : {Case{0, 0, 31, -1}, Case{0, 150, 10, 18}, Case{44, 0, 10, 18}}) {
        SCOPED_TRACE(testing::Message() << c.fx1 << " " << c.fx2);
        Set(35, c.fx1);
        Set(36, c.fx2);
        Draw();
        EXPECT_EQ(Quadrants(c.inside), "rgbw");
        if (c.outside > 0) {
            EXPECT_EQ(At(32 + c.outside, 32), 'k');
            EXPECT_EQ(At(32, 32 - c.outside), 'k');
        }
    }
}

// "double sided": the pictures of layers 0 to 3 on the six faces of a cube (layer 0 back and
// left, 1 bottom and right, 2 front, 3 top, or layer 0 on top with three layers or fewer), each
// upright from its own corner 3, back faces culled. Turned by the X and Y rotations, the face
// towards the viewer shows its layer.
TEST_F(PlaneGl, DoubleSidedCubeShowsTheLayersOnTheirFaces) {
    // Layers 1 to 3 solid green, blue and white; layer 0 the fixture's four-colour picture.
    GLuint solid[3] = {0, 0, 0};
    const uint8_t colours[3][4] = {{0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    glGenTextures(3, solid);
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, solid[i]);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colours[i]);
        ONEGLMOVIE* other = GetGLMovie(i + 1);
        other->currentTexture = solid[i];
        SetLayerMovieBox(other, 1, 1);
        other->textureLoadState = kD_LOADED;
    }
    Set(13, 19);  // "Movie- Non-infinite-double sided"
    Set(5, 0.5f);
    // The face towards the viewer: '0' for layer 0's four colours (in any turn), else the one
    // colour of a solid layer.
    auto turned = [&](float x, float y) {
        Set(3, x);
        Set(4, y);
        Draw();
        std::string q = Quadrants(4);
        std::string sorted = q;
        std::sort(sorted.begin(), sorted.end());
        if (sorted == "bgrw") return '0';
        return q == std::string(4, q[0]) ? q[0] : '?';
    };
    for (int layers : {4, 3}) {
        SCOPED_TRACE(layers);
        SetMaxOrvLayers(2, static_cast<int16_t>(layers));
        turned(0, 0);
        EXPECT_EQ(Quadrants(4), "rgbw") << "the back face shows layer 0 upright";
        EXPECT_EQ(At(32 + 20, 32), 'k') << "the cube is half a unit each way";
        EXPECT_EQ(turned(0, 180), 'b') << "front: layer 2";
        EXPECT_EQ((std::multiset<char>{turned(0, 90), turned(0, 270)}), (std::multiset<char>{'0', 'g'}))
            << "left (layer 0) and right (layer 1)";
        EXPECT_EQ((std::multiset<char>{turned(90, 0), turned(270, 0)}), (std::multiset<char>{'g', layers > 3 ? 'w' : '0'}))
            << "bottom (layer 1) and top (layer 3, or layer 0 with three layers)";
    }
    glDeleteTextures(3, solid);
}

// "blur test 1 ": with the blur switch off it draws exactly the plain plane; with it on the
// layer goes through the blur pass instead.
TEST_F(PlaneGl, BlurTestRowFollowsTheBlurSwitch) {
    Set(13, 0);  // "Movie- Non-infinite"
    Draw();
    const auto plain = ctx->ReadPixels(0, 0, 64, 64);
    Set(13, 152);
    BlurMode(2, 0);
    Draw();
    EXPECT_EQ(ctx->ReadPixels(0, 0, 64, 64), plain);
    // The program's blur pass (the outputs' blur buffers, reached through the program's wiring):
    // its working size is the image it last blurred. With no buffers made yet it works on the
    // layer's own image, so the size is the layer's texture: 2 x 2, then 1 x 1 after the box
    // changes, and only while the switch is on.
    WireProgram(WiringOptions{.startWindowToolkit = false});
    int16_t w = -1, h = -1;
    GetBlurWorkingSize(0, &w, &h);
    EXPECT_EQ(w, 0) << "nothing blurred yet";
    BlurMode(2, 1);
    Draw();
    GetBlurWorkingSize(0, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    BlurMode(2, 0);
    SetLayerMovieBox(m, 1, 1);
    Draw();
    GetBlurWorkingSize(0, &w, &h);
    EXPECT_EQ(w, 2) << "the switch is off: the blur pass did not run";
    BlurMode(2, 1);
    Draw();
    GetBlurWorkingSize(0, &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    BlurMode(2, 0);
    SetLayerMovieBox(m, 2, 2);
    Draw();
    EXPECT_EQ(ctx->ReadPixels(0, 0, 64, 64), plain);
    ResetAllSeams();
}

}  // namespace
