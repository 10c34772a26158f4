// The 3D built-in effects, the tunnel and the vertex programs, drawn through the layers' own
// registration. Most tests give layer 0 a plain white picture so that shading shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/logs.h"
#include "effect_fixture.h"
#include "layers/planes.h"
#include "layers/shape_fx.h"
#include "layers/tunnel.h"

namespace {

using namespace orv;

class ShapeGl : public orvtest::EffectGl {
protected:
    void SetUp() override {
        EffectGl::SetUp();
        ForgetGeometryLists();
        GenerateGeometryLists();
        ResetTunnel();
        ResetVertexShaders();
    }
    void UseWhitePicture() {
        const uint8_t white[4] = {255, 255, 255, 255};
        whiteTex = MakeTexture(1, 1, white);
        m->currentTexture = whiteTex;
        SetLayerMovieBox(m, 1, 1);
    }
    void TearDown() override {
        if (whiteTex) glDeleteTextures(1, &whiteTex);
        EffectGl::TearDown();
    }
    std::vector<uint8_t> Pixel(int x, int y) const { return ctx->ReadPixels(x, y, 1, 1); }
    int Transitions(int y) const {
        int n = 0;
        for (int x = 1; x < 64; ++x) n += At(x, y) != At(x - 1, y);
        return n;
    }
    GLuint whiteTex = 0;
};

// Spheres: filled and wireframe at radius |Size|; "Sphere lit" is filled (its silhouette style
// leaves the polygon mode) and lit from the right.
TEST_F(ShapeGl, Spheres) {
    UseWhitePicture();
    Draw(10);
    EXPECT_EQ(std::string({At(32, 32), At(32 - 12, 32), At(32 + 12, 32), At(32 + 20, 32)}), "www.");
    Draw(11);
    EXPECT_EQ(std::string({At(32, 32), At(32 + 20, 32)}), "w.");
    Draw(12);
    int inside = 0, drawn = 0;
    for (int x = 20; x < 44; ++x)
        for (int y = 20; y < 44; ++y) {
            ++inside;
            drawn += At(x, y) != '.';
        }
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, inside) << "points leave gaps";
    Draw(13);
    const auto left = Pixel(32 - 12, 32), right = Pixel(32 + 12, 32);
    EXPECT_GT(right[0], left[0] + 40) << "the light is at the right";
    EXPECT_EQ(At(32 + 20, 32), '.');
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // The coloured sphere's vertex program colours by the normal: red grows to the right.
    Draw(120);
    EXPECT_GT(Pixel(32 + 14, 32)[0], 180);
    EXPECT_LT(Pixel(32 - 14, 32)[0], 40);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(GetVertexShader(0, 1)->compiled);
}

// The picture on a sphere: "correct texture" mirrors it left to right against "Sphere filled".
TEST_F(ShapeGl, CorrectTextureSphereMirrors) {
    Draw(10);
    const std::string plain = Quadrants(6);
    Draw(18);
    const std::string mirrored = Quadrants(6);
    EXPECT_EQ(mirrored, std::string({plain[1], plain[0], plain[3], plain[2]}));
}

// Discs: the picture upright on a disc of radius Size² (the size scales and sets the radius).
TEST_F(ShapeGl, DiscsAreUpright) {
    Set(5, 0.5f);
    Draw(14);
    EXPECT_EQ(Quadrants(4), "rgbw");
    EXPECT_EQ(At(32 + 10, 32), '.');
    Draw(15);  // wireframe: the rim is drawn, the middle of a ring cell is not
    EXPECT_NE(At(32 + 7, 32), '.');
}

TEST(MagicLantern, ShapeFollowsItsParameters) {
    struct Case {
        int32_t fx1, fx2;
        float radius, halfHeight;
        int32_t repeats;
    };
    for (const Case& c : {Case{0, 0, 1, 1, 1}, Case{64, 0, 0.5f, 1, 1}, Case{192, 0, 1, 0.5f, 1}, Case{128, 255, 0, 1, 16},
                          Case{255, 16, 1, 127.0f / 128, 2}}) {
        float r = -1, h = -1;
        int32_t n = -1;
        MagicLanternShape(c.fx1, c.fx2, &r, &h, &n);
        EXPECT_FLOAT_EQ(r, c.radius) << c.fx1;
        EXPECT_FLOAT_EQ(h, c.halfHeight) << c.fx1;
        EXPECT_EQ(n, c.repeats) << c.fx2;
    }
}

// The lantern: a cylinder of radius and half-height |Size|; FX 1 64 halves the radius, 192 the
// height; FX 2 255 wraps the picture 16 times.
TEST_F(ShapeGl, MagicLantern) {
    Draw(24);
    EXPECT_NE(At(32 + 12, 32 + 12), '.');
    EXPECT_EQ(At(32 + 20, 32), '.');
    EXPECT_EQ(At(32, 32 + 20), '.');
    const int once = Transitions(40);
    Set(36, 255);
    Draw(24);
    EXPECT_GT(Transitions(40), once + 8) << "sixteen copies around";
    Set(36, 0);
    Set(35, 64);
    Draw(24);
    EXPECT_EQ(At(32 + 12, 32), '.');
    EXPECT_NE(At(32 + 4, 32 + 12), '.');
    Set(35, 192);
    Draw(24);
    EXPECT_EQ(At(32, 32 + 12), '.');
    EXPECT_NE(At(32 + 12, 32 + 4), '.');
    Draw(21);  // the back faces culled; it leaves the depth test on
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// "cube 6 colour": red on the back face towards the viewer, cyan on the front.
TEST_F(ShapeGl, ColouredCube) {
    UseWhitePicture();
    Draw(32);
    EXPECT_EQ(Quadrants(4), "rrrr");
    EXPECT_EQ(At(32 + 20, 32), '.');
    Set(4, 180);
    Draw(32);
    EXPECT_EQ(Quadrants(4), "cccc");
    Set(4, 0);
    Draw(31);
    EXPECT_EQ(Quadrants(4), "wwww");
    Draw(30);
    EXPECT_EQ(Quadrants(4), "wwww");
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// "4 layers - on - cube" shows what the double-sided plane shows and switches culling off after.
TEST_F(ShapeGl, LayersCubeMatchesTheDoubleSidedPlane) {
    Set(4, 30);
    Draw(19);
    const auto cube = ctx->ReadPixels(0, 0, 64, 64);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    Draw(33);
    EXPECT_EQ(ctx->ReadPixels(0, 0, 64, 64), cube);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(ShapeGl, TeapotIsLit) {
    UseWhitePicture();
    Set(5, 0.3f);
    Draw(100);
    // Shading gives greys too: compare with the background itself.
    const auto background = Pixel(2, 60);
    for (auto [x, y] : {std::pair{32, 32}, std::pair{24, 30}, std::pair{36, 28}}) EXPECT_NE(Pixel(x, y), background) << x << "," << y;
    EXPECT_EQ(At(2, 60), '.');
    EXPECT_EQ(At(32, 48), '.');
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

// The tunnel: rings 3 apart, moving 0.1 towards the viewer a draw, the same every 30 draws.
TEST_F(ShapeGl, TunnelScrollsAndRepeats) {
    std::array<TUNNEL_POINT, kTunnelRings> at5{};
    for (int draw = 1; draw <= 100; ++draw) {
        const float before = GetTunnelRings()[0].z;
        DrawTunnel();
        const auto& r = GetTunnelRings();
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            ASSERT_NEAR(r[i].z - r[i + 1].z, 3.0f, 1e-3) << "draw " << draw;
        }
        ASSERT_LE(r[0].z, 0.0f);
        if (draw > 1 && before < -0.15f) {
            EXPECT_NEAR(r[0].z - before, 0.1f, 1e-3) << draw;  // no ring dropped
        }
        if (draw == 5) at5 = r;
        if (draw == 35) {
            for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i].z, at5[i].z, 1e-3) << i;
        }
    }
    EXPECT_NEAR(GetTunnelRings()[0].rc, 0.70710678f, 1e-6);
}

// The kaleidoscope draws the tunnel and rolls it by the Z rotation value on every draw.
TEST_F(ShapeGl, KaleidoscopeRollsTheTunnel) {
    Set(5, 1.0f);
    Set(2, 0);
    Draw(20);
    EXPECT_FLOAT_EQ(GetTunnelAngle(0), 0);
    EXPECT_NE(At(4, 4), '.');
    Set(2, 10);
    for (int i = 0; i < 3; ++i) Draw(20);
    EXPECT_FLOAT_EQ(GetTunnelAngle(0), 30);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 1.0f) << "the projection is back to the identity";
    Set(2, std::numeric_limits<float>::quiet_NaN());
    Draw(20);
    EXPECT_FLOAT_EQ(GetTunnelAngle(0), 30);
}

// Vertex program records: an index outside 0..3 is record 0 untouched; a record compiles once;
// record 2's fragment program comes from Base64 and compiles; a broken program reports its error.
TEST_F(ShapeGl, VertexProgramRecords) {
    ORV_VERTEX_SHADER* r0 = GetVertexShader(7, 1);
    EXPECT_STREQ(r0->name, "Test vertex program");
    EXPECT_FALSE(r0->compiled);
    EXPECT_EQ(GetVertexShader(-1, 1), r0);
    EXPECT_FALSE(r0->compiled);
    EXPECT_EQ(GetVertexShader(0, 1), r0);
    EXPECT_TRUE(r0->compiled);
    EXPECT_STREQ(r0->vertexError, "");

    ORV_VERTEX_SHADER* r2 = GetVertexShader(2, 1);
    ASSERT_NE(r2->fragmentProgram, nullptr);
    EXPECT_EQ(std::strncmp(r2->fragmentProgram, "!!ARBfp1.0", 10), 0);
    EXPECT_STREQ(r2->fragmentError, "");
    EXPECT_STREQ(r2->vertexError, "");
    const char* decoded = r2->fragmentProgram;
    EXPECT_EQ(GetVertexShader(2, 1)->fragmentProgram, decoded) << "decoded and compiled once";
    ORV_VERTEX_SHADER* r3 = GetVertexShader(3, 1);
    EXPECT_TRUE(r3->compiled);
    EXPECT_EQ(r3->vertexProgram, nullptr);
    EXPECT_EQ(r3->fragmentProgram, nullptr);

    auto errorLines = [] {
        int n = 0;
        if (const ONE_LOG* log = findLog(kLogGLDebug))
            for (const std::string& line : CopyLogLines(log)) n += line.find("arb program error: ") != std::string::npos;
        return n;
    };
    const int before = errorLines();
    char error[256] = "unchanged";
    EXPECT_FALSE(LoadArbProgram(GL_VERTEX_PROGRAM_ARB, "!!ARBvp1.0\nNOT AN INSTRUCTION;\nEND\n", error));
    ASSERT_NE(findLog(kLogGLDebug), nullptr);
    EXPECT_EQ(errorLines(), before + 1) << "logged, once";
    EXPECT_STRNE(error, "unchanged");
    EXPECT_STRNE(error, "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the errors are taken";
}

}  // namespace
