// The model conversion: a model drawn by its editor configuration becomes exact map 20, each
// corner where llvmpipe draws the vertex and where its texture coordinate falls in the source.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "core/folders.h"
#include "models/exactmap/exactmap.h"
#include "models/model_convert.h"
#include "models/model_editor.h"
#include "models/model_slots.h"
#include "support/headless_gl.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr int kW = 480, kH = 270;

// Group "a": a fan of 3 triangles round vertex 1; group "b" with a source rectangle: 2 triangles
// sharing vertices 2 and 3 with group a.
const char* kModel =
    "v 0 0 0\nv 1 0 0\nv 0.7 0.7 0\nv 0 1 0.2\nv -0.7 0.7 0\nv 1 1 -0.3\n"
    "vt 0.5 0.5\nvt 0 0\nvt 1 0\nvt 1 1\n"
    "g a\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\nf 1/1 4/4 5/2\n"
    "g b -t100l200w640h480\nf 2/1 6/3 3/4\nf 1/2 2/1 3/4\n";

class ModelConvertGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_ = orvtest::CurrentHeadlessGl(kW, kH);
        ASSERT_TRUE(ctx_);
        ResetOBJModels();
        ResetExactMaps();
        ResetModelEditorConfigs();
        SetOBJModelSwapByRenderTask(0);
        std::filesystem::create_directories(dir_.path() / "Models");
        orvtest::WriteFile(dir_.path() / "Models" / "000 two groups.obj", kModel);
        SetApplicationFolders(dir_.path().string(), (dir_.path() / "none").string());
        InitialiseAndLoadOBJModels();
        config_ = GetModelEditorConfig(0);
        config_->cameraRotateY = 20;
        config_->cameraRotateX = -10;
    }
    void TearDown() override {
        ResetOBJModels();
        ResetExactMaps();
        ResetModelEditorConfigs();
        SetApplicationFolders("");
        ctx_.reset();
    }
    void DrawPanel() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawOneModelForEditorPanel(config_, ORV_VIEWPORT{0, 0, kW, kH});
        glFinish();
    }
    // Where llvmpipe draws one vertex with the captured matrices: the lit pixel's centre, in
    // output units (1920 x 1080, y down).
    bool DrawnAt(const float* v, float* x, float* y) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glViewport(0, 0, kW, kH);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(config_->capturedProjection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(config_->capturedModelview);
        glPointSize(1);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_POINTS);
        glVertex3fv(v);
        glEnd();
        glFinish();
        const auto px = ctx_->ReadPixels(0, 0, kW, kH);
        for (int yy = 0; yy < kH; ++yy)
            for (int xx = 0; xx < kW; ++xx)
                if (px[static_cast<size_t>(4 * (yy * kW + xx))] > 128) {
                    *x = (xx + 0.5f) * 1920.0f / kW;
                    *y = 1080.0f - (yy + 0.5f) * 1080.0f / kH;
                    return true;
                }
        return false;
    }
    std::unique_ptr<platform::GlContext> ctx_;
    orvtest::TempDir dir_;
    ONE_MODEL_EDITOR_CONFIG* config_ = nullptr;
};

TEST_F(ModelConvertGl, TrianglesBecomeElementsWhereTheirVerticesAreDrawn) {
    config_->captureRequest.store(1);
    DrawPanel();
    EXPECT_EQ(config_->captureRequest.load(), 0) << "the draw takes the capture";
    EXPECT_EQ(config_->capturedViewport[2], kW);
    ASSERT_EQ(ConvertModelToExactMapFromCapture(config_), 5);
    const ONE_EXACTMAP_CONFIG* map = GetExactMapConfig(19);
    const char* names[] = {"tri 1", "tri 2", "tri 3", "tri 1", "tri 2"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(map->elements[static_cast<size_t>(i)].name, names[i]);
        EXPECT_EQ(map->elements[static_cast<size_t>(i)].kind, kExactMapTriangle);
        EXPECT_EQ(map->elements[static_cast<size_t>(i)].pointCount, 3);
    }
    EXPECT_FALSE(map->elements[5].inUse);
    // Texture coordinate (0.5, 0.5): the whole picture in group a, the rectangle in group b.
    EXPECT_FLOAT_EQ(map->elements[0].points[0].sourceX, 960);
    EXPECT_FLOAT_EQ(map->elements[0].points[0].sourceY, 540);
    EXPECT_FLOAT_EQ(map->elements[3].points[0].sourceX, 520);
    EXPECT_FLOAT_EQ(map->elements[3].points[0].sourceY, 340);
    // Vertex 2 is a corner of triangles 1 (a) and 4 and 5 (b): one output point, one join name.
    const ONE_EXACTMAP_POINT& p = map->elements[0].points[1];
    EXPECT_FALSE(p.joinName.empty());
    EXPECT_EQ(map->elements[3].points[0].joinName, p.joinName);
    EXPECT_EQ(map->elements[4].points[1].joinName, p.joinName);
    EXPECT_FLOAT_EQ(map->elements[3].points[0].outputX, p.outputX);

    // Every corner within a pixel of where llvmpipe puts its vertex.
    const GLMmodel* model = GetOBJModel(0)->model;
    const float pixel = 1920.0f / kW;
    int checked = 0;
    for (int i = 0; i < 5; ++i) {
        const _GLMgroup* g = i < 3 ? model->groups->next : model->groups->next->next;
        const GLMtriangle& t = model->triangles[g->triangles[static_cast<size_t>(i < 3 ? i : i - 3)]];
        for (int k = 0; k < 3; ++k) {
            float x = 0, y = 0;
            ASSERT_TRUE(DrawnAt(&model->vertices[3 * t.vindices[k]], &x, &y));
            EXPECT_NEAR(map->elements[static_cast<size_t>(i)].points[static_cast<size_t>(k)].outputX, x, 1.5f * pixel);
            EXPECT_NEAR(map->elements[static_cast<size_t>(i)].points[static_cast<size_t>(k)].outputY, y, 1.5f * pixel);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 15);
}

TEST_F(ModelConvertGl, TheConversionWaitsForADrawAndChangesNothingWithout) {
    // Nothing draws: exact map 20 keeps what it had and the conversion says so.
    InsertOneMapFromExactMap(GetExactMapConfig(19), 2, 0, 50);
    EXPECT_FALSE(ConvertModelToExactMap(config_, 100));
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(19)), 1);
    EXPECT_EQ(GetExactMapConfig(19)->elements[0].kind, kExactMapLine);

    // A render loop on this thread, the conversion on another (the main thread's click).
    std::atomic<bool> done{false}, ok{false};
    std::thread convert([&] {
        ok = ConvertModelToExactMap(config_, 5000);
        done = true;
    });
    while (!done) {
        DrawPanel();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    convert.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(19)), 5);

    // A configuration whose slot holds nothing clears the map.
    ONE_MODEL_EDITOR_CONFIG* empty = GetModelEditorConfig(3);
    EXPECT_EQ(ConvertModelToExactMapFromCapture(empty), 0);
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(19)), 0);
}

}  // namespace
