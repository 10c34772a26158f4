// The pop-up menus of the Screen and Stats windows, through the program's registrations on a
// full-screen offscreen output with the render task run by hand: the Screen window's "Preset"
// recalls the gamma preset chosen from its menu (its curves then drawn), and the Testing tab's
// "Test Folder" lists the media library's folders. Menus are answered by scripted presses on the
// offscreen toolkit; pixels are read back from the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/folders.h"
#include "engine/engine.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/stats_tabs.h"
#include "hud/pages/stats_window.h"
#include "outputs/screen_gamma.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "support/engine_test_support.h"
#include "support/hud_gl_engine.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

constexpr int kW = 1024, kH = 768;

class StatsMenusGl : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ToolboxSettings s;
        s.backend = "offscreen";
        s.scriptedClock = true;
        s.screenWidth = kW;
        s.screenHeight = kH;
        platform::InitToolbox(s);
        platform::LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string());
        orvtest::ResetEngineState();
        // The library's files (its list, thumbnails) go to a folder of the test's own.
        SetApplicationFolders(appDir.str());
        orvtest::UseTestMediaLibrary();
        ASSERT_EQ(orvtest::StartHudRenderEngine(kW, kH, "menus"), "");
        ResetMultiHUD();
        ResetHUDPages();
        ResetStatsPages();
        ResetStatsTabs();
        ResetScreenGammaPresets();
        o = GetGLOutput(0);
        o->context->MakeCurrent();
        SetHUDOnOff(0, 1);
    }
    void TearDown() override {
        ResetMultiHUD();
        ResetHUDPages();
        ResetStatsPages();
        ResetStatsTabs();
        ResetScreenGammaPresets();
        if (o) OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        SetApplicationFolders("");
        platform::ShutdownToolbox();
    }
    void Open(int32_t id) {
        SetMultiHUDScreenOn(0, id, true);
        orvtest::PlaceHudWindow(id, 150, 40, kW, kH);
        shown = id;
    }
    void Frame() {
        RenderOneFrame();
        o->context->MakeCurrent();
        glFinish();
        pixels = o->context->ReadPixels(0, 0, kW, kH);
        window = GetMultiHUDRow(MultiHUDScreenFindPageForID(shown))->out[0].drawn;
    }
    // The window-local rectangle of the click box with this id, found by looking over the window.
    bool FindBox(int32_t wanted, CGRect* at) {
        for (float y = 1; y < window.height; y += 2)
            for (float x = 1; x < window.width; x += 3) {
                Point p;
                p.h = static_cast<short>(x);
                p.v = static_cast<short>(y);
                int32_t id = 0, a = 0, b = 0;
                CGRect r;
                if (SearchCurrentClickBoxes(0, static_cast<uint32_t>(shown), p, &id, &a, &b, &r) && id == wanted) {
                    *at = r;
                    return true;
                }
            }
        return false;
    }
    bool Click(const CGRect& r) {
        return MultiHUDClickAt(0, window.x + r.x + r.width / 2, window.y + r.y + r.height / 2, 0);
    }
    // Opens the menu of the control at `r` once with the button let go away from it (nothing
    // chosen), as a person who looks first.
    void LookAtMenu(const CGRect& r) {
        const Point away{static_cast<short>(kH - 5), static_cast<short>(kW - 5)};
        orvtest::ScriptPressDragRelease(away, away);
        ASSERT_TRUE(Click(r));
    }
    // Chooses item `item` (1-based) of the menu the control at `r` opens: two openings let go
    // outside (the first puts the pointer there) tell where the menu lies; the third drags to it.
    void ChooseFromMenu(const CGRect& r, int item) {
        for (int i = 0; i < 2; ++i) LookAtMenu(r);
        const platform::TbRect menu = platform::LastPopUpBounds();
        const int n = static_cast<int>(platform::LastPopUpMenu().items.size());
        ASSERT_GT(n, 0);
        const int h = platform::LastPopUpRowHeight(), margin = (menu.Height() - n * h) / 2;
        ASSERT_GT(h, 0);
        const int first = platform::LastPopUpFirstShown();
        const Point at{static_cast<short>(menu.top + margin + (item - 1 - first) * h + h / 2),
                       static_cast<short>(menu.left + 20)};
        // Pressed where the looks were pressed, so that the menu opens where they saw it.
        const Point away{static_cast<short>(kH - 5), static_cast<short>(kW - 5)};
        orvtest::ScriptPressDragRelease(away, at);
        ASSERT_TRUE(Click(r));
    }
    static std::vector<std::string> MenuTexts() {
        std::vector<std::string> texts;
        for (const auto& item : platform::LastPopUpMenu().items) texts.push_back(item.text);
        return texts;
    }
    static std::string CheckedText() {
        for (const auto& item : platform::LastPopUpMenu().items)
            if (item.mark) return item.text;
        return "(none checked of " + ::testing::PrintToString(MenuTexts()) + ")";
    }
    // The output's pixel at a window-local point.
    void At(float x, float y, int rgb[3]) const {
        const size_t i = (static_cast<size_t>(window.y + y) * kW + static_cast<size_t>(window.x + x)) * 4;
        for (int c = 0; c < 3; ++c) rgb[c] = pixels[i + static_cast<size_t>(c)];
    }

    orvtest::TempDir appDir;
    ONEGLOUTPUT* o = nullptr;
    int32_t shown = 0;
    std::vector<uint8_t> pixels;
    CGRect window;
};

// "Preset" pops up the output's gamma presets; the one chosen is recalled onto the output, and
// the window then plots its three curves over the diagonal.
TEST_F(StatsMenusGl, ScreenPresetRecallsTheChosenPresetAndPlotsItsCurves) {
    SCREEN_GAMMA_TABLE* warm = GetScreenGammaPresetIndex(2);
    ASSERT_NE(warm, nullptr);
    std::snprintf(warm->name, sizeof warm->name, "%s", "Warm");
    for (int i = 0; i < 256; ++i) {
        warm->red[i] = 0.75f;
        warm->green[i] = 0.5f;
        warm->blue[i] = 0.25f;
    }
    warm->sampleCount = 256;
    warm->hasData = 1;
    GetOrvaneIIIStage(0)->currentGammaPreset = 0;
    Open(kHudIDScreen);
    Frame();
    CGRect preset;
    ASSERT_TRUE(FindBox(12289, &preset));
    int before[3];
    At(106, 5 + 128 + 1, before);
    EXPECT_LT(before[1], 100) << "no preset curve before the recall";

    ChooseFromMenu(preset, 5);  // "Set Preset At Startup", "(-", presets 1, 2, 3
    const std::vector<std::string> texts = MenuTexts();
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[0], "Set Preset At Startup");
    EXPECT_EQ(texts[4], "Recall Preset 3 Warm");
    EXPECT_EQ(GetCurrentGammaPreset(0), 2);
    EXPECT_EQ(GetAppliedGammaPreset(0), 2);

    Frame();
    int green[3], blue[3], red[3];
    At(106, 5 + 128 + 1, green);
    At(106, 5 + 64 + 1, blue);
    At(106, 5 + 192 + 1, red);
    EXPECT_GT(green[1], 150) << green[0] << "," << green[1] << "," << green[2];
    EXPECT_GT(blue[2], 150) << blue[0] << "," << blue[1] << "," << blue[2];
    EXPECT_GT(red[0], 150) << red[0] << "," << red[1] << "," << red[2];
    // The menu opened again marks the preset in use.
    LookAtMenu(preset);
    EXPECT_EQ(CheckedText(), "Recall Preset 3 Warm");
    EXPECT_EQ(GetCurrentGammaPreset(0), 2) << "a menu let go away chooses nothing";
}

// The Testing tab's "Test Folder" lists the library folders as every library pull-down does
// (those holding files with their counts, the current one checked even when empty, and the
// layer and video-input sources), not the numbers 0 to 49.
TEST_F(StatsMenusGl, TestFolderListsTheLibraries) {
    orvtest::TempDir files;
    for (int library : {3, 7})
        for (int file = 0; file < library - 1; ++file) {
            const fs::path f = files.path() / ("l" + std::to_string(library) + "_" + std::to_string(file) + ".mov");
            std::ofstream(f) << "not a movie";
            orvtest::FileInLibrary(library, file, f, "Clip");
        }
    Open(kHudIDStats);
    GetHudOutputSettings(0).pages[static_cast<size_t>(HudPageSettingIndex("HUD/multiHUD_whichStatsHUD"))] = 4;
    Frame();
    CGRect folder;
    ASSERT_TRUE(FindBox(2056, &folder));

    LookAtMenu(folder);
    const std::vector<std::string> texts = MenuTexts();
    ASSERT_EQ(texts.size(), 5u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind(" 0 ", 0), 0u) << "the current folder, empty: " << texts[0];
    EXPECT_EQ(texts[0].find("items"), std::string::npos) << texts[0];
    EXPECT_EQ(CheckedText(), texts[0]);
    EXPECT_EQ(texts[1].rfind(" 3 ", 0), 0u) << texts[1];
    EXPECT_NE(texts[1].find("Library -- 2 items"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2].rfind(" 7 ", 0), 0u) << texts[2];
    EXPECT_NE(texts[2].find("Library -- 6 items"), std::string::npos) << texts[2];
    EXPECT_EQ(texts[3], "254 Use Layer / Mix");
    EXPECT_EQ(texts[4], "255 Video Input");
}

}  // namespace
