// The display lists of the 3D shapes: built once, and the teapot drawn from its list stands the
// way the classic solid teapot does (lid up, spout right, handle left), lit from the front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "layers/planes.h"
#include "layers/teapot_shape.h"
#include "platform/gl/gl.h"

namespace {

using namespace orv;

// The pot's extent: half the size times the patch data's, lowered by 1.5 before the turn.
TEST(TeapotShape, StandsUpAtHalfItsSize) {
    for (float size : {1.0f, 2.0f}) {
        SCOPED_TRACE(size);
        const auto strips = MakeSolidTeapotStrips(14, size);
        EXPECT_EQ(strips.size(), 32u * 14u);  // 6 round patches x 4 copies, 4 others x 2, 14 rows each
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (const auto& s : strips) {
            ASSERT_EQ(s.size(), 30u);
            for (const auto& v : s)
                for (int c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], v.position[static_cast<size_t>(c)]);
                    hi[c] = std::max(hi[c], v.position[static_cast<size_t>(c)]);
                }
        }
        const float h = 0.5f * size;
        EXPECT_NEAR(lo[0], -3.0f * h, 1e-3);    // the handle's back
        EXPECT_NEAR(hi[0], 3.4338f * h, 1e-3);  // the spout's lip (its curve's peak on the grid)
        EXPECT_NEAR(lo[1], -1.5f * h, 1e-4);    // the bottom
        EXPECT_NEAR(hi[1], 1.65f * h, 1e-4);    // the knob of the lid
        EXPECT_NEAR(lo[2], -2.0f * h, 1e-4);    // the belly, round in z
        EXPECT_NEAR(hi[2], 2.0f * h, 1e-4);
    }
    EXPECT_TRUE(MakeSolidTeapotStrips(0, 1.0f).empty());
}

class GeometryListsGl : public ::testing::Test {
protected:
    static constexpr int kW = 128, kH = 96;
    void SetUp() override {
        platform::SetGlBackend(platform::GlBackend::Headless);
        std::string err;
        platform::GlDrawableDesc spec;
        spec.width = kW;
        spec.height = kH;
        ctx = platform::GlContext::Create(nullptr, spec, &err);
        ASSERT_TRUE(ctx) << err;
        ASSERT_TRUE(ctx->MakeCurrent());
        ForgetGeometryLists();
    }
    void TearDown() override {
        ForgetGeometryLists();
        ctx.reset();
    }
    // The teapot list in a view 4 units wide (x -2..2, y -1.5..1.5), white, unlit unless asked.
    void DrawTeapot(bool lit) {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -1.5, 1.5, 5, -5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        if (lit) {
            // One white light shining along the view, straight at the pot (this projection looks
            // from -z); the depth test keeps the nearest surface.
            const float dir[4] = {0, 0, -1, 0}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glLightfv(GL_LIGHT0, GL_POSITION, dir);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
            glLightfv(GL_LIGHT0, GL_AMBIENT, none);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
        }
        glColor4f(1, 1, 1, 1);
        glCallList(GetTeapotGeometryList());
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_DEPTH_TEST);
        glFinish();
    }
    // Red channel at a point in view units.
    int At(float x, float y) {
        const int px = static_cast<int>((x + 2.0f) / 4.0f * kW), py = static_cast<int>((y + 1.5f) / 3.0f * kH);
        return ctx->ReadPixels(px, py, 1, 1)[0];
    }
    std::unique_ptr<platform::GlContext> ctx;
};

// Built once: a second generation keeps every list as it is.
TEST_F(GeometryListsGl, ListsAreBuiltOnce) {
    EXPECT_EQ(GetTeapotGeometryList(), 0u);
    GenerateGeometryLists();
    const uint32_t teapot = GetTeapotGeometryList(), sphere = GetSphereGeometryList(), disc = GetDiscGeometryList();
    ASSERT_NE(teapot, 0u);
    EXPECT_TRUE(glIsList(teapot));
    EXPECT_TRUE(glIsList(sphere));
    EXPECT_TRUE(glIsList(disc));
    EXPECT_EQ(teapot == sphere || sphere == disc || teapot == disc, false);
    GenerateGeometryLists();
    EXPECT_EQ(GetTeapotGeometryList(), teapot);
    EXPECT_EQ(GetSphereGeometryList(), sphere);
    EXPECT_EQ(GetDiscGeometryList(), disc);
    // No list name was taken by the second call: the next free one follows the first three.
    const GLuint next = glGenLists(1);
    EXPECT_EQ(next, std::max({teapot, sphere, disc}) + 1);
    glDeleteLists(next, 1);
}

// The teapot stands up: body over the centre, lid above, spout to the right, handle (with its
// hole) to the left, nothing in the corners; lit from the front its normals face the viewer.
TEST_F(GeometryListsGl, TeapotStandsWithSpoutRightAndHandleLeft) {
    GenerateGeometryLists();
    DrawTeapot(false);
    struct Probe {
        float x, y;
        bool covered;
        const char* what;
    };
    for (const Probe& p : {Probe{0.0f, 0.0f, true, "body"}, Probe{0.0f, 0.78f, true, "knob"},
                           Probe{0.0f, -0.72f, true, "bottom"}, Probe{-1.9f, 1.4f, false, "upper left corner"},
                           Probe{1.9f, 1.4f, false, "upper right corner"}, Probe{-1.9f, -1.4f, false, "lower left corner"},
                           Probe{1.9f, -1.4f, false, "lower right corner"}, Probe{0.0f, 0.95f, false, "above the knob"},
                           Probe{-1.42f, 0.15f, true, "handle"}, Probe{-1.15f, 0.05f, false, "hole of the handle"},
                           Probe{1.15f, 0.05f, true, "spout beside the body"}, Probe{1.6f, 0.45f, true, "lip of the spout"},
                           Probe{-1.6f, 0.45f, false, "nothing mirrors the spout's lip"}}) {
        EXPECT_EQ(At(p.x, p.y) > 128, p.covered) << p.what << " at " << p.x << ", " << p.y;
    }
    DrawTeapot(true);
    EXPECT_GT(At(0.0f, 0.0f), 200);   // the belly faces the light
    EXPECT_LT(At(0.85f, 0.0f), At(0.0f, 0.0f));  // its side turns away
}

}  // namespace
