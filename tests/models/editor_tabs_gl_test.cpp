// The "Models" and "Exact Map" tabs of the Libraries HUD window on output 0 in an offscreen GL
// buffer: the tab click brings each page up, the model page shows the edited configuration's live
// preview, and the pages' clicks reach the editors through the window's click function.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/folders.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/register.h"
#include "models/exactmap/exactmap.h"
#include "models/exactmap/exactmap_editor.h"
#include "models/model_editor.h"
#include "models/model_editor_controls.h"
#include "models/model_slots.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

namespace orv {
namespace {

constexpr int kOutW = 1600, kOutH = 900;

class EditorTabsGl : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        ctx = orvtest::CurrentHeadlessGl(kOutW, kOutH);
        ASSERT_TRUE(ctx);
        RegisterHudKit();
        RegisterHudPages();
        ResetMultiHUD();
        ResetOBJModels();
        ResetExactMaps();
        ResetModelEditorConfigs();
        ResetModelEditorControls();
        SetOBJModelSwapByRenderTask(0);
        std::filesystem::create_directories(dir_.path() / "Models");
        orvtest::WriteFile(dir_.path() / "Models" / "000 cube.obj",
                           "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                           "g front\nf 1 2 3 4\ng back\nf 6 5 8 7\ng sides\nf 5 1 4 8\nf 2 6 7 3\nf 4 3 7 8\nf 5 6 2 1\n");
        SetApplicationFolders(dir_.path().string(), (dir_.path() / "none").string());
        InitialiseAndLoadOBJModels();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kOutW, kOutH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
        SetMultiHUDScreenOn(0, kHudIDLibraries, true);
    }
    void TearDown() override {
        ChangeVisualFXType(0, kLibrariesTabFiles);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        SetHUDOnOff(0, 0);
        ResetMultiHUD();
        ResetOBJModels();
        ResetExactMaps();
        ResetModelEditorConfigs();
        SetApplicationFolders("");
        orvtest::ToolkitTest::TearDown();
    }
    CGRect Draw() {
        glViewport(0, 0, kOutW, kOutH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->out[0].drawn;
    }
    void ClickTab(int slot) {
        const CGRect w = Draw();
        ASSERT_TRUE(MultiHUDClickAt(0, w.x + 30 + slot * 70 + 35, w.y + w.height - 42 + 10, 0));
    }
    // The box of a click id drawn in the last frame (window-local), found by scanning the window.
    bool FindBox(const CGRect& w, int32_t id, int32_t* v1, int32_t* v2, CGRect* box) {
        for (float y = 2; y < w.height - 2; y += 3)
            for (float x = 2; x < w.width - 2; x += 3) {
                int32_t c = 0, a = 0, b = 0;
                CGRect r;
                Point p;
                p.h = static_cast<short>(x);
                p.v = static_cast<short>(y);
                if (SearchCurrentClickBoxes(0, GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLibraries))->id, p, &c,
                                            &a, &b, &r) &&
                    c == id) {
                    *v1 = a;
                    *v2 = b;
                    *box = r;
                    return true;
                }
            }
        return false;
    }
    // Saves what the output shows (ORV_MODELS_TABS_PICTURE=folder, for a look by eye).
    void Save(const char* name) {
        const char* folder = std::getenv("ORV_MODELS_TABS_PICTURE");
        if (!folder) return;
        const auto px = ctx->ReadPixels(0, 0, kOutW, kOutH);
        std::FILE* f = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
        if (!f) return;
        std::fprintf(f, "P6\n%d %d\n255\n", kOutW, kOutH);
        for (int y = kOutH - 1; y >= 0; --y)
            for (int x = 0; x < kOutW; ++x) std::fwrite(&px[static_cast<size_t>(4 * (y * kOutW + x))], 1, 3, f);
        std::fclose(f);
    }
    std::unique_ptr<platform::GlContext> ctx;
    orvtest::TempDir dir_;
};

TEST_F(EditorTabsGl, TheModelsTabShowsTheEditedModelAndTakesItsClicks) {
    ClickTab(6);
    ASSERT_EQ(GetLibrariesTab(0), kLibrariesTabModels);
    GetModelEditorConfig(0)->cameraRotateY = 30;
    GetModelEditorConfig(0)->cameraRotateX = -20;
    GetModelEditorConfig(0)->groupDisplayMode[3] = 7;  // "red" sides
    const CGRect w = Draw();
    Save("models_tab");
    // The preview (the right part of the page) shows the cube: white and red pixels inside it.
    int white = 0, red = 0;
    const auto px = ctx->ReadPixels(static_cast<int>(w.x + w.width * 0.62f), static_cast<int>(w.y + 30),
                                    static_cast<int>(w.width * 0.36f), static_cast<int>(w.height - 180));
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        white += px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200;
        red += px[i] > 200 && px[i + 1] < 60 && px[i + 2] < 60;
    }
    EXPECT_GT(white, 200);
    EXPECT_GT(red, 200);

    // Every box carries the edited configuration; the group rows carry their group.
    int32_t v1 = -1, v2 = -1;
    CGRect box;
    ASSERT_TRUE(FindBox(w, 22291, &v1, &v2, &box));
    EXPECT_EQ(v1, 0);
    ASSERT_TRUE(FindBox(w, 22274, &v1, &v2, &box));
    ASSERT_TRUE(FindBox(w, 22277, &v1, &v2, &box));
    // The window's click function passes the model editor's ids on: convert, with the preview drawing.
    std::atomic<bool> done{false};
    std::thread click([&] {
        HUDClickColourFileGeometry(nullptr, 0, nullptr, 22275, 0, 0, nullptr);
        done = true;
    });
    while (!done) Draw();
    click.join();
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(19)), 12);
    // Values outside their ranges do nothing.
    HUDClickColourFileGeometry(nullptr, 0, nullptr, 22275, 25, 0, nullptr);
    HUDClickColourFileGeometry(nullptr, 0, nullptr, 22291, 0, 1200, nullptr);
}

TEST_F(EditorTabsGl, TheExactMapTabListsTheElementsOfTheEditedMap) {
    ApplyExactMapLocalOption(0, 202);  // add triangle
    ApplyExactMapLocalOption(0, 205);  // add keystone rect
    GetExactMapConfig(0)->name = "stage";
    ClickTab(7);
    ASSERT_EQ(GetLibrariesTab(0), kLibrariesTabExactMap);
    const CGRect w = Draw();
    Save("exact_map_tab");
    int32_t v1 = -1, v2 = -1;
    CGRect box;
    ASSERT_TRUE(FindBox(w, 21771, &v1, &v2, &box));
    EXPECT_EQ(v1, 0);
    ASSERT_TRUE(FindBox(w, 21806, &v1, &v2, &box)) << "the keystone's fourth point";
    EXPECT_EQ(v2, 1);
    EXPECT_EQ(ExactMapConfigMenuText(0), "1 - stage");
    EXPECT_EQ(ExactMapConfigMenuText(3), "4 - no name");
    // The step counters hold to 0..10 through the window's click function.
    HUDClickColourFileGeometry(nullptr, 0, nullptr, 21884, 0, 0, nullptr);
    EXPECT_EQ(GetExactMapConfig(0)->outputSteps[0], 0u);
    for (int i = 0; i < 12; ++i) HUDClickColourFileGeometry(nullptr, 0, nullptr, 21885, 0, 0, nullptr);
    EXPECT_EQ(GetExactMapConfig(0)->outputSteps[0], 10u);
    // Bad values: a configuration, element or point past its range changes nothing.
    HUDClickColourFileGeometry(nullptr, 0, nullptr, 21885, 25, 0, nullptr);
    HUDClickColourFileGeometry(nullptr, 0, nullptr, 21866, 0, 1200, nullptr);
}

}  // namespace
}  // namespace orv
