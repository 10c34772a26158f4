// A layer panel's controls in the program's wiring, on a headless toolkit whose scripted input runs
// on the real clock: the pop-up lists set the layer's library, file, play mode and sync ID as the
// web server's "/getparam/" reads them, and a drag of the x position moves "Layer/xpos" at every
// step of the mouse while the button is still down.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "engine/layer_panel.h"
#include "engine/layer_panel_editing.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "platform/toolbox/toolbox.h"
#include "remote/params_web.h"
#include "support/engine_test_support.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

class LayerPanelControls : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ToolboxSettings s;
        s.backend = "offscreen";
        s.scriptedClock = false;  // the steps of a drag come at real times, so they can be watched
        platform::InitToolbox(s);
        platform::LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string());
        WDForgetAllWindows();
        CreatePaneMethods();
        SetUpModalDialogUPP();
        SetUpScrollUPPS();
        orvtest::UseFreshSettingsFolder(dir_.path(), orvtest::SourceDir() / "resources");
        inBackground = 0;
        orvtest::ResetEngineState();
        ASSERT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
        SetCurrentEdit(2, kLayer);
        ASSERT_NE(WDOpenWindow(GetOrvWindowDef()), 0);
        Pump();
    }
    void TearDown() override {
        if (GetOrvWindowDef()->dialog) WDDisposeWindow(GetOrvWindowDef());
        UnwireProgram();
        orvtest::ResetEngineState();
        ResetPreferencesStore();
        WDForgetAllWindows();
        platform::ShutdownToolbox();
    }
    // Dispatches events until the script has run and the queue is empty.
    static void Pump() {
        platform::TbEvent e;
        const double end = platform::ScriptNowMs() + 100;
        while (!platform::ScriptDone() || platform::ScriptNowMs() < end)
            if (platform::NextEvent(e, 5)) DispatchApplicationEvent(&e);
        while (platform::NextEvent(e, 0)) DispatchApplicationEvent(&e);
    }
    static DialogPtr Panel() { return GetOrvWindowDef()->dialog; }
    static const ORV_GUI_ROW& Row(int16_t page, int16_t parameter) {
        for (const ORV_GUI_ROW& r : OrvGuiRows())
            if (r.page == page && r.parameter == parameter) return r;
        ADD_FAILURE() << "no row for " << parameter;
        return OrvGuiRows()[0];
    }
    // Turns the panel to `page` with its page button, as a click there does.
    static void ShowPage(int16_t page) {
        GetOrvLayerPanel(kLayer)->requestedDisplayMode = page;
        UpdateDisplayedLayerPanel(GetOrvWindowDef(), nullptr, nullptr, kLayer, 0);
        ASSERT_EQ(GetOrvLayerPanel(kLayer)->currentDisplayMode, page);
    }
    // A press on the row, a drag down its pop-up list to `item` and the release there. The list
    // opens at the row where it fits and is moved onto the screen where it does not, so it is
    // first opened and let go beside it (no choice) to see where it lies, as an operator sees it.
    static void Choose(const ORV_GUI_ROW& row, int item) {
        const Point press = Panel()->ToGlobal(Point{static_cast<short>(row.top + row.height / 2), static_cast<short>(row.left + 5)});
        const int32_t before = ControllerValue(row.parameter);
        orvtest::ScriptPressDragRelease(press, Point{press.v, static_cast<short>(press.h - 40)}, 20);
        Pump();
        ASSERT_EQ(ControllerValue(row.parameter), before) << "let go beside the list: no choice";
        const platform::TbRect list = platform::LastPopUpBounds();
        constexpr int kItemHeight = 18;  // the list's items, one below the other from its top
        const Point over{static_cast<short>(list.top + (item - 1) * kItemHeight + kItemHeight / 2), static_cast<short>(list.left + 20)};
        ASSERT_LT(over.v, platform::MainScreenBounds().bottom) << "the item lies on the screen";
        orvtest::ScriptPressDragRelease(press, over, 20);
        Pump();
    }
    // What "/getparam/" answers for `items` (one value a line).
    static std::string GetParam(const std::string& items) {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* stream = ::open_memstream(&text, &size);
        getSetParametersMultiParam(("?" + items).c_str(), stream, 2);
        std::fclose(stream);
        std::string out(text, size);
        std::free(text);
        const size_t body = out.find("\n\n");
        return body == std::string::npos ? out : out.substr(body + 2);
    }
    static int32_t ControllerValue(int16_t parameter) {
        int32_t v = 0;
        GetOrvIIIParamForController(kLayer, parameter, &v, nullptr);
        return v;
    }

    static constexpr int16_t kLayer = 2;  // "Layer/.../3" over HTTP
    orvtest::TempDir dir_;
};

TEST_F(LayerPanelControls, ListsSetLibraryFilePlayModeAndSyncAsGetParamReadsThem) {
    ShowPage(1);
    // Without a media library the library list offers the current one, 254 and 255.
    Choose(Row(1, 28), 3);
    EXPECT_EQ(ControllerValue(28), 255) << "the third library item: video input";
    Choose(Row(1, 29), 3);
    EXPECT_EQ(ControllerValue(29), 2);
    const LAYER_PANEL_LIST modes = LayerPanelList(kLayer, 16);
    ASSERT_GE(modes.values.size(), 2u);
    Choose(Row(1, 16), 2);
    EXPECT_EQ(ControllerValue(16), modes.values[1]);
    Choose(Row(1, 39), 4);
    EXPECT_EQ(ControllerValue(39), 3);

    char expected[128];
    std::snprintf(expected, sizeof expected, "255.000000\n2.000000\n%d.000000\n3.000000\n", modes.values[1]);
    EXPECT_EQ(GetParam("Layer/Library/3&Layer/File/3&Layer/Playmode/3&Layer/syncid/3"), expected);
}

TEST_F(LayerPanelControls, ADragOfTheXPositionMovesItAtEveryStep) {
    ShowPage(2);
    const ORV_GUI_ROW& row = Row(2, 14);
    const int32_t start = ControllerValue(14);
    // Sampled on another thread while the drag runs on this one.
    std::atomic<bool> sampling{true};
    std::vector<int32_t> seen;
    std::thread sampler([&] {
        while (sampling.load()) {
            int32_t v = 0;
            GetOrvIIIParamForController(kLayer, 14, &v, nullptr);
            if (seen.empty() || seen.back() != v) seen.push_back(v);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Press, then eight moves of 10 pixels to the right 60 ms apart, then the release.
    const double t = platform::ScriptNowMs() + 20;
    const short v = static_cast<short>(row.top + row.height / 2);
    platform::ScriptStep s;
    s.kind = platform::ScriptStep::kMove;
    s.atMs = t;
    s.where = Panel()->ToGlobal(Point{v, static_cast<short>(row.left + 50)});
    platform::ScriptInput(s);
    s.kind = platform::ScriptStep::kDown;
    s.atMs = t + 5;
    platform::ScriptInput(s);
    constexpr int kMoves = 8;
    for (int i = 1; i <= kMoves; ++i) {
        s.kind = platform::ScriptStep::kMove;
        s.atMs = t + 60.0 * i;
        s.where = Panel()->ToGlobal(Point{v, static_cast<short>(row.left + 50 + 10 * i)});
        platform::ScriptInput(s);
    }
    s.kind = platform::ScriptStep::kUp;
    s.atMs = t + 60.0 * (kMoves + 1);
    platform::ScriptInput(s);
    Pump();
    sampling = false;
    sampler.join();

    // Every move past the first two (the fader's own dead start) moved the value 10 further:
    // one value per step, each seen while the button was down.
    std::vector<int32_t> expected{start};
    for (int i = 3; i <= kMoves; ++i) expected.push_back(start + 10 * (i - 2));
    EXPECT_EQ(seen, expected);
    float internal = 0;
    ASSERT_TRUE(GetOrvIIIParamForCueEdit(kLayer, 14, &internal, nullptr));
    EXPECT_NEAR(internal, 20.0f * static_cast<float>(expected.back()) / 8000.0f, 0.01f) << "Layer/xpos as the web reads it";
    EXPECT_NEAR(std::stof(GetParam("Layer/xpos/3")), internal, 1e-4f);
}

}  // namespace
