// Model slots and model layers: the slots load from the application folder's Models, a layer on
// "Model n" draws slot n - 1 with its picture, what it covers is what a plain loop over the
// model's triangles covers, and the slot's vertex buffer draws, pixel for pixel, what the corners
// sent one by one drew. On the layers' composite (the colour FX of the program) a model with a
// material library shows the layer's intensity and colour as a model without one does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "colourfx/textures.h"
#include "core/folders.h"
#include "core/seam.h"
#include "layers/effect_fixture.h"
#include "layers/fx_support.h"
#include "layers/geometry_fx.h"
#include "layers/layer_zero_output.h"
#include "layers/tunnel.h"
#include "models/model_slots.h"
#include "models/register.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// A cube turned so that three faces show (the demo folder's cube).
const char* kCube =
    "v -0.245576 -1.494900 0.839622\nv 1.392728 -1.010093 -0.200051\nv 1.392728 0.802523 0.645185\n"
    "v -0.245576 0.317715 1.684859\nv -1.392728 -0.802523 -0.645185\nv 0.245576 -0.317715 -1.684859\n"
    "v 0.245576 1.494900 -0.839622\nv -1.392728 1.010093 0.200051\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\ng cube\n"
    "f 1/1 2/2 3/3 4/4\nf 6/1 5/2 8/3 7/4\nf 5/1 1/2 4/3 8/4\nf 2/1 6/2 7/3 3/4\nf 4/1 3/2 7/3 8/4\nf 5/1 6/2 2/3 1/4\n";

class ModelLayerGl : public orvtest::EffectGl {
protected:
    void SetUp() override {
        EffectGl::SetUp();
        ResetOBJModels();
        SetOBJModelSwapByRenderTask(0);
        std::filesystem::create_directories(dir_.path() / "Models");
        SetApplicationFolders(dir_.path().string(), (dir_.path() / "no-resources").string());
        RegisterModels();
        SetUpGeometryLookup();
    }
    void TearDown() override {
        ResetOBJModels();
        SetApplicationFolders("");
        EffectGl::TearDown();
    }
    void Model(const std::string& name, const std::string& text) {
        orvtest::WriteFile(dir_.path() / "Models" / name, text);
    }
    std::vector<bool> Mask() const {
        std::vector<bool> mask(64 * 64);
        const auto px = ctx->ReadPixels(0, 0, 64, 64);
        for (int i = 0; i < 64 * 64; ++i)
            mask[static_cast<size_t>(i)] = !(px[4 * i] > 100 && px[4 * i] < 150 && px[4 * i + 1] > 100 && px[4 * i + 1] < 150);
        return mask;
    }
    orvtest::TempDir dir_;
};

TEST_F(ModelLayerGl, SlotsLoadByIndexAndNameThemselves) {
    Model("005 cube.obj", kCube);
    Model("025 late.obj", kCube);  // found, but past the slots
    InitialiseAndLoadOBJModels();
    EXPECT_TRUE(GetModelObjectsLoaded());
    EXPECT_STREQ(GetOBJModelName(5), "005 cube.obj");
    for (short n : {-1, 20, 4}) EXPECT_STREQ(GetOBJModelName(n), "no model") << n;
    EXPECT_EQ(GetOBJModel(20), nullptr);
    ASSERT_NE(GetOBJModel(5), nullptr);
    EXPECT_NE(GetOBJModel(5)->vertexBuffer, 0u);
    EXPECT_EQ(GetOBJModel(5)->vertexCount, 36u);
    EXPECT_EQ(GetOBJModel(5)->model->numtriangles, 12u);
    EXPECT_EQ(GetNumberOBJModels(), 20);
    EXPECT_STREQ(GetOBJModelLoadLine(5), "Model slot 5: 005 cube.obj, 8 vertices, 12 triangles, 2 groups, 0 materials");
    EXPECT_STREQ(GetOBJModelLoadLine(6), "Model slot 6: no model file");
}

TEST_F(ModelLayerGl, ALayerOnModelSixShowsSlotFiveAndCoversWhatItsTrianglesCover) {
    Model("005 cube.obj", kCube);
    InitialiseAndLoadOBJModels();
    // Other slots and ids next to the model rows draw no model.
    for (float fx : {164.0f, 159.0f, 180.0f}) {
        Set(13, fx);
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        modelRedraw(m);
        for (bool b : Mask()) ASSERT_FALSE(b) << "fx " << fx;
    }
    Draw(165);
    const std::vector<bool> drawn = Mask();
    // The picture shows on the model: its four colours all appear.
    std::string seen;
    for (int y = 0; y < 64; y += 2)
        for (int x = 0; x < 64; x += 2)
            if (seen.find(At(x, y)) == std::string::npos) seen += At(x, y);
    for (char c : {'r', 'g', 'b', 'w', '.'}) EXPECT_NE(seen.find(c), std::string::npos) << c << " in " << seen;

    // The reference: the same matrices, the model's triangles in a plain loop.
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, m->drawSize);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glColor4f(1, 1, 1, 1);
    const GLMmodel* model = GetOBJModel(5)->model;
    glBegin(GL_TRIANGLES);
    for (const GLMtriangle& t : model->triangles)
        for (uint32_t v : t.vindices) glVertex3fv(&model->vertices[3 * v]);
    glEnd();
    glFinish();
    const std::vector<bool> reference = Mask();
    int covered = 0, differ = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const size_t i = static_cast<size_t>(y * 64 + x);
            covered += reference[i];
            if (drawn[i] == reference[i]) continue;
            bool near = false;  // an edge pixel: the other side agrees within 1 pixel
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < 64 && yy < 64 && reference[static_cast<size_t>(yy * 64 + xx)] == drawn[i])
                        near = true;
                }
            differ += !near;
        }
    EXPECT_GT(covered, 400);
    EXPECT_LT(covered, 64 * 64 - 400);
    EXPECT_EQ(differ, 0);
}

TEST_F(ModelLayerGl, LightingPresetsTenToThirteenOnly) {
    struct Case {
        unsigned long preset;
        bool lit;
        float ambient, diffuse, specular, shininess;
    };
    const Case cases[] = {
        {9, false, 0, 0, 0, 0},       {10, true, 0.1f, 1, 1, 30}, {11, true, 1, 0, 0, 30},
        {12, true, 0, 1, 0, 30},      {13, true, 0, 0, 1, 128},   {14, false, 0, 0, 0, 0},
        {0, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        EXPECT_EQ(modelSetUpLightingShader(c.preset), c.lit) << c.preset;
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.lit) << c.preset;
        if (!c.lit) continue;
        // Ambient and diffuse follow the drawing colour once colour material is on; specular and
        // shininess stay the preset's.
        GLfloat v[4];
        glGetMaterialfv(GL_BACK, GL_SPECULAR, v);
        EXPECT_FLOAT_EQ(v[0], c.specular) << c.preset;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
        EXPECT_FLOAT_EQ(v[0], c.shininess) << c.preset;
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(ModelLayerGl, AReloadWaitsForTheRenderTaskAndSmoothsAtNinetyDegrees) {
    // Two triangles folded by 60 degrees: separate normals on the first load, shared after a reload.
    Model("000 fold.obj", "v 0 0 0\nv 1 0 0\nv 0.5 1 0\nv 0.5 -0.5 0.866025\nf 1 2 3\nf 2 1 4\n");
    InitialiseAndLoadOBJModels();
    const GLMmodel* first = GetOBJModel(0)->model;
    EXPECT_NE(first->triangles[0].nindices[0], first->triangles[1].nindices[1]);
    EXPECT_EQ(first->numnormals, 6u);

    SetOBJModelSwapByRenderTask(1);  // the render task draws the slots now
    InitialiseAndLoadOBJModels();
    EXPECT_EQ(GetModelObjectLoadState(), 1);
    EXPECT_EQ(GetOBJModel(0)->model, first) << "the drawn model stays until the render task swaps";
    ApplyPendingOBJModels();
    SetOBJModelSwapByRenderTask(0);
    EXPECT_EQ(GetModelObjectLoadState(), 2);
    const GLMmodel* second = GetOBJModel(0)->model;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->triangles[0].nindices[0], second->triangles[1].nindices[1]);

    // A file gone on a reload empties its slot, and its layer draws nothing.
    std::filesystem::remove(dir_.path() / "Models" / "000 fold.obj");
    InitialiseAndLoadOBJModels();
    EXPECT_EQ(GetOBJModel(0)->model, nullptr);
    EXPECT_STREQ(GetOBJModelName(0), "no model");
    EXPECT_EQ(GetOBJModel(0)->vertexBuffer, 0u);
}


// The model part of DrawModel as it was before the slots had vertex buffers: the same matrices and
// state, the corners sent one by one from a display list.
void DrawModelFromList(ONEGLMOVIE* m, GLuint list) {
    ApplyTexelScale(m);
    glMatrixMode(GL_MODELVIEW);
    glScalef(m->drawAbsSize * m->drawAspectX, m->drawSize * m->drawAspectY, m->drawSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    const int32_t mode = ModelVertexProgramMode(m);
    if (mode == 0) {
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
    } else if (mode == 1 || mode == 3) {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GetTinyWhiteTextureID());
        if (mode == 3) glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, FxValue(m, 36), 0.5f, 0.4f, 0.2f);
        ORV_VERTEX_SHADER* shader = GetVertexShader(mode == 3 ? 1 : 0, 0);
        if (shader && shader->vertexProgram) LoadArbProgram(GL_VERTEX_PROGRAM_ARB, shader->vertexProgram, shader->vertexError);
    }
    modelSetUpLightingShader(static_cast<unsigned long>(FxByte(m, 36)));
    glColor4f(1, 1, 1, m->drawStrobeAlpha);
    glCallList(list);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

TEST_F(ModelLayerGl, TheVertexBufferDrawsWhatTheCornersSentOneByOneDrew) {
    // The cube, smoothed by a reload, and a fold of two triangles whose shared corners carry one
    // averaged normal: the lighting presets show every normal and texture coordinate.
    Model("005 cube.obj", kCube);
    Model("006 fold.obj", "v 0 0 0\nv 1 0 0\nv 0.5 1 0\nv 0.5 -0.5 0.5\nvt 0 0\nvt 1 0\nvt 0.5 1\nvt 0.5 0\nf 1/1 2/2 3/3\nf 2/2 1/1 4/4\n");
    InitialiseAndLoadOBJModels();
    InitialiseAndLoadOBJModels();
    for (int fx : {165, 166}) {
        const GLMmodel* model = GetOBJModel(static_cast<unsigned long>(fx - 160))->model;
        ASSERT_NE(model, nullptr);
        const GLuint list = glmList(const_cast<GLMmodel*>(model), GLM_SMOOTH | GLM_TEXTURE);
        ASSERT_NE(list, 0u);
        for (float program : {0.0f, 1.0f, 3.0f})
            for (float preset : {0.0f, 10.0f, 11.0f, 12.0f, 13.0f}) {
                SCOPED_TRACE("model " + std::to_string(fx - 159) + ", FX 1 " + std::to_string(program) + ", FX 2 " +
                             std::to_string(preset));
                Set(35, program);
                Set(36, preset);
                Set(2, 30.0f);  // turned, so that the light falls on the faces at different angles
                Draw(fx);       // the layer's draw values, and what the program draws
                // Both pictures in the same state: the grey view, the layer's picture bound.
                const auto picture = [&](auto drawModel) {
                    glClearColor(0.5f, 0.5f, 0.5f, 1);
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    glMatrixMode(GL_PROJECTION);
                    glLoadIdentity();
                    glOrtho(-1, 1, -1, 1, 5, -5);
                    glMatrixMode(GL_MODELVIEW);
                    glLoadIdentity();
                    glRotatef(30, 0, 1, 1);
                    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
                    glEnable(GL_TEXTURE_RECTANGLE_ARB);
                    drawModel();
                    glDisable(GL_TEXTURE_RECTANGLE_ARB);
                    glFinish();
                    return ctx->ReadPixels(0, 0, 64, 64);
                };
                const auto now = picture([&] { DrawModel(m); });
                const auto before = picture([&] { DrawModelFromList(m, list); });
                int differ = 0, drawn = 0;
                for (size_t i = 0; i < now.size(); i += 4) {
                    differ += now[i] != before[i] || now[i + 1] != before[i + 1] || now[i + 2] != before[i + 2];
                    drawn += now[i] != 127 || now[i + 1] != 127 || now[i + 2] != 127;
                }
                EXPECT_EQ(differ, 0);
                EXPECT_GT(drawn, 200) << "the model is drawn";
            }
        glDeleteLists(list, 1);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Layer 0 on the layers' composite of a 64 x 48 output, through the colour FX of the program, over
// a white picture: "Model 1" is a plain square, "Model 2" the same square with a red material.
class ModelLayerComposite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
        RegisterModels();
        SetUpGeometryLookup();
        o = GetGLOutput(0);
        o->context->MakeCurrent();
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        ONEGLMOVIE* m = GetGLMovie(0);
        m->currentTexture = texture_;
        SetLayerMovieBox(m, 1, 1);
        m->textureLoadState = kD_LOADED;
        m->parameters[5].value = 1.0f;
        ResetOBJModels();
        SetOBJModelSwapByRenderTask(0);
        const std::string square = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n";
        std::filesystem::create_directories(dir_.path() / "Models");
        orvtest::WriteFile(dir_.path() / "Models" / "000 plain.obj", square + "f 1 2 3 4\n");
        orvtest::WriteFile(dir_.path() / "Models" / "001 tinted.obj", "mtllib tint.mtl\n" + square + "usemtl red\nf 1 2 3 4\n");
        orvtest::WriteFile(dir_.path() / "Models" / "tint.mtl", "newmtl red\nKa 0.5 0 0\nKd 1 0 0\n");
        SetApplicationFolders(dir_.path().string(), (dir_.path() / "none").string());
        InitialiseAndLoadOBJModels();
        ASSERT_GE(GetOBJModel(1)->model->nummaterials, 1u) << "the material library is read";
    }
    void TearDown() override {
        o->context->MakeCurrent();
        glDeleteTextures(1, &texture_);
        OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
        ResetAllSeams();
        ResetOBJModels();
        SetApplicationFolders("");
    }
    // The centre pixel of a frame with the layer on `fx`.
    std::vector<int> Centre(float fx) {
        GetGLMovie(0)->parameters[13].value = fx;
        RenderOneFrame();
        o->context->MakeCurrent();
        glFinish();
        const auto p = o->context->ReadPixels(32, 24, 1, 1);
        return {p[0], p[1], p[2]};
    }
    ONEGLOUTPUT* o = nullptr;
    GLuint texture_ = 0;
    orvtest::TempDir dir_;
};

TEST_F(ModelLayerComposite, AModelWithMaterialsFollowsTheLayersIntensityAndColourAsAPlainOneDoes) {
    struct Case {
        float intensity, red, green, blue;
        int r, g, b;  // the picture over black: white x colour x intensity
    };
    const Case cases[] = {
        {1.0f, 1, 1, 1, 255, 255, 255},
        {0.3f, 1, 1, 1, 77, 77, 77},
        {1.0f, 0, 0, 1, 0, 0, 255},
        {0.5f, 0, 1, 0, 0, 128, 0},
    };
    auto& p = GetGLMovie(0)->parameters;
    for (const Case& c : cases) {
        SCOPED_TRACE("intensity " + std::to_string(c.intensity) + ", colour " + std::to_string(c.red) + " " +
                     std::to_string(c.green) + " " + std::to_string(c.blue));
        p[7].value = c.intensity;
        p[8].value = c.red;
        p[9].value = c.green;
        p[10].value = c.blue;
        const std::vector<int> want = {c.r, c.g, c.b};
        for (float fx : {160.0f, 161.0f}) {
            const std::vector<int> got = Centre(fx);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[static_cast<size_t>(k)], want[static_cast<size_t>(k)], 3) << "Model " << fx - 159 << " channel " << k;
        }
    }
}

}  // namespace
