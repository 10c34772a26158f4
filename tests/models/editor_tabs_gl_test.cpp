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
#include "platform/toolbox/toolbox.h"
#include "support/headless_gl.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"
#include "models/hud_tab_probe.h"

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
    // The box of a click id the Libraries window drew in the last frame (window-local), with its values.
    static bool FindBox(const CGRect& w, int32_t id, int32_t* v1, int32_t* v2, CGRect* box) {
        return orvtest::FindHudBox(kHudIDLibraries, w, id, -1, -1, box, v1, v2);
    }
    static bool FindBoxWith(const CGRect& w, int32_t id, int32_t v2, int32_t* v1, CGRect* box) {
        return orvtest::FindHudBox(kHudIDLibraries, w, id, -1, v2, box, v1);
    }
    void Save(const char* name) { orvtest::SaveHudPicture(*ctx, kOutW, kOutH, name); }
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

// A model of 30 groups: the tab lists them two rows a group and scrolls by its slider; every
// group carries its seven controller sources and the camera values theirs, chosen from the menus;
// the options and texture-mapping menus show their check marks.
TEST_F(EditorTabsGl, TheModelsTabScrollsItsGroupsAndSetsEveryControllerSource) {
    std::string many;
    for (int g = 0; g < 30; ++g) {
        const int v = 3 * g + 1;
        many += "v " + std::to_string(g) + " 0 0\nv " + std::to_string(g + 1) + " 0 0\nv " + std::to_string(g) + " 1 0\n";
        many += "g part" + std::to_string(g) + "\nf " + std::to_string(v) + " " + std::to_string(v + 1) + " " +
                std::to_string(v + 2) + "\n";
    }
    orvtest::WriteFile(dir_.path() / "Models" / "001 many.obj", many);
    InitialiseAndLoadOBJModels();
    ASSERT_EQ(GetOBJModel(1)->model->numgroups, 31u) << "30 groups and the default one";
    SetCurrentEditModel(1);
    ClickTab(6);
    CGRect w = Draw();
    int32_t v1 = -1;
    CGRect box;
    // The camera's sources under its drag boxes; the first group's seven sources.
    for (int32_t id = 22303; id <= 22309; ++id) {
        ASSERT_TRUE(FindBoxWith(w, id, 0, &v1, &box)) << id;
        EXPECT_EQ(v1, 1);
    }
    for (int32_t id = 22294; id <= 22300; ++id) EXPECT_TRUE(FindBoxWith(w, id, 0, &v1, &box)) << id;
    EXPECT_FALSE(FindBoxWith(w, 22291, 30, &v1, &box)) << "the last group is out of view";

    // The slider's track near its bottom: the list ends with the last group.
    CGRect track;
    ASSERT_TRUE(FindBoxWith(w, 22317, kScrollPartVTrack, &v1, &track));
    ASSERT_TRUE(orvtest::ClickHudBox(w, track, 0.5f, 0.02f));
    w = Draw();
    Save("models_tab_scrolled");
    EXPECT_GT(ModelEditorPageFirstGroup(0), 20);
    EXPECT_TRUE(FindBoxWith(w, 22291, 30, &v1, &box)) << "the last group is in view";
    EXPECT_FALSE(FindBoxWith(w, 22291, 0, &v1, &box));

    // The last group's z translation source and the camera's y rotation source from their menus:
    // "off", "gc1", "gc2", "gc3", ... (parameters 2000, 2001, 2002 ...).
    ONE_MODEL_EDITOR_CONFIG* c = GetModelEditorConfig(1);
    ASSERT_TRUE(FindBoxWith(w, 22296, 30, &v1, &box));
    orvtest::ChooseHudMenuItem(w, box, 3);
    EXPECT_EQ(c->groupSources[2][30], 2002);
    ASSERT_TRUE(FindBoxWith(w, 22305, 0, &v1, &box));
    orvtest::ChooseHudMenuItem(w, box, 2);
    EXPECT_EQ(c->cameraSources[1], 2001);
    w = Draw();
    ASSERT_TRUE(FindBoxWith(w, 22296, 30, &v1, &box));

    // Check marks: the green outline and the axis grid in the options menu; "flip winding" of the
    // group whose mapping menu opens.
    c->displayFlags = 1;
    c->axisGrid = 1;
    ASSERT_TRUE(FindBoxWith(w, 22301, 0, &v1, &box));
    orvtest::OpenHudMenu(w, box);
    {
        const auto& items = platform::LastPopUpMenu().items;
        ASSERT_EQ(items.size(), 7u);
        EXPECT_EQ(items[0].mark, platform::kCheckMark) << "overide off";
        EXPECT_EQ(items[1].mark, 0);
        EXPECT_EQ(items[4].mark, platform::kCheckMark) << items[4].text;
        EXPECT_EQ(items[6].mark, platform::kCheckMark) << items[6].text;
    }
    c->groupWinding[30] = 1;
    ASSERT_TRUE(FindBoxWith(w, 22292, 30, &v1, &box));
    orvtest::OpenHudMenu(w, box);
    {
        const auto& items = platform::LastPopUpMenu().items;
        ASSERT_EQ(items.size(), 9u);
        EXPECT_EQ(items[8].text, "flip winding");
        EXPECT_EQ(items[8].mark, platform::kCheckMark);
    }
    EXPECT_EQ(c->groupWinding[30], 1) << "a menu let go outside changes nothing";
}

// A converted model's 1000 elements: the tab scrolls to the last of them, and the display menu
// shows its check marks.
TEST_F(EditorTabsGl, TheExactMapTabScrollsToEveryElement) {
    for (int i = 0; i < 1000; ++i) ApplyExactMapLocalOption(0, 202);
    ASSERT_EQ(CountExactMapElementsInUse(GetExactMapConfig(0)), 1000);
    ClickTab(7);
    CGRect w = Draw();
    int32_t v1 = -1;
    CGRect box;
    ASSERT_TRUE(FindBoxWith(w, 21890, 0, &v1, &box));
    EXPECT_FALSE(FindBoxWith(w, 21890, 999, &v1, &box));
    CGRect track;
    ASSERT_TRUE(FindBoxWith(w, 21772, kScrollPartVTrack, &v1, &track));
    ASSERT_TRUE(orvtest::ClickHudBox(w, track, 0.5f, 0.01f));
    w = Draw();
    Save("exact_map_tab_scrolled");
    EXPECT_TRUE(FindBoxWith(w, 21890, 999, &v1, &box)) << "element 1000 is in view";
    EXPECT_TRUE(FindBoxWith(w, 21803, 999, &v1, &box)) << "with its points";
    // One step back up with the slider's arrow.
    const int32_t last = ExactMapPageFirstRow(0);
    CGRect up;
    ASSERT_TRUE(FindBoxWith(w, 21772, kScrollPartBack, &v1, &up));
    ASSERT_TRUE(orvtest::ClickHudBox(w, up));
    EXPECT_EQ(ExactMapPageFirstRow(0), last - 1);

    SetExactMapMappingOn(true);
    SetExactMapPreviewOptions(2);
    ASSERT_TRUE(FindBoxWith(w, 21762, 0, &v1, &box));
    orvtest::OpenHudMenu(w, box);
    const auto& items = platform::LastPopUpMenu().items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].mark, platform::kCheckMark) << "show param mapping";
    EXPECT_EQ(items[2].mark, 0) << "outlines";
    EXPECT_EQ(items[3].mark, platform::kCheckMark) << "names";
    EXPECT_EQ(items[4].mark, 0) << "corners";
    EXPECT_TRUE(GetExactMapMappingOn()) << "a menu let go outside changes nothing";
}

}  // namespace
}  // namespace orv
