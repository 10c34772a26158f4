// Exact maps in the program's wiring on the offscreen toolkit, the HUD on output 0 in an offscreen
// GL buffer: a mix takes the exact-map type from the Mixes window's type menu, and then its options
// show the map and screen-space rows, whose menus set the mix's map and screen space; the Exact Map
// tab's "edit xml in browser" opens the exact-map page this machine's web server has.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/seam.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/mix_lock.h"
#include "hud/kit/multi_hud.h"
#include "hud/pages/libraries_window.h"
#include "hud/pages/mix_options.h"
#include "hud/pages/mix_windows.h"
#include "models/exactmap/exactmap.h"
#include "outputs/mix_screens.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "support/headless_gl.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"
#include "support/web_page_opener.h"
#include "models/hud_tab_probe.h"

namespace orv {
namespace {

// Plays the user's part against the fully wired program: a frame is drawn offscreen, a click box
// is looked up in it by window, id and value, a menu text is chosen on that box, and the stored
// state is checked. Boxes belong to a drawn frame, so a window must be drawn before it is
// searched. A second fixture builds on the first, adding a running web server and a recorder for
// opened pages.
constexpr int kOutW = 1024, kOutH = 768;

class ExactMapMixGl : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        // The wiring is told not to start a window toolkit; the base fixture's own setup has
        // already run.
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ctx = orvtest::CurrentHeadlessGl(kOutW, kOutH);
        ASSERT_TRUE(ctx);
        ResetMultiHUD();
        ResetHUDPages();
        ResetMixWindows();
        ResetKelmarScreens();
        ResetExactMaps();
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{0, 0, kOutW, kOutH};
        GetOrvaneIIIStage(0)->fullScreen = 1;
        SetHUDOnOff(0, 1);
    }
    // The scroll position, the chosen tab, output 0's rectangle and the full-screen flag live
    // outside the fixture, so they are put back by hand or the next test would start with them.
    // The context is released before the program is unwired.
    void TearDown() override {
        *MixOptionsScrollPosition(0) = 0;
        ChangeVisualFXType(0, kLibrariesTabFiles);
        GetGLOutput(0)->bufferRect = ORV_BUFFER_RECT{};
        GetOrvaneIIIStage(0)->fullScreen = 0;
        SetHUDOnOff(0, 0);
        ResetMultiHUD();
        ResetHUDPages();
        ResetKelmarScreens();
        ResetExactMaps();
        ctx.reset();
        UnwireProgram();
        ResetAllSeams();
        orvtest::ToolkitTest::TearDown();
    }
    // Returns where the window was drawn on output 0. The box searches and menu choices need this
    // rectangle, so take a new one after anything that moves the window or its rows.
    CGRect Draw(int32_t window) {
        glViewport(0, 0, kOutW, kOutH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(window))->out[0].drawn;
    }
    // A v1 of -1 accepts a box whatever its first value; the second value is not compared at all.
    static bool FindBox(int32_t window, const CGRect& w, int32_t id, int32_t v1, CGRect* box) {
        return orvtest::FindHudBox(window, w, id, v1, -1, box);
    }
    void Save(const char* name) { orvtest::SaveHudPicture(*ctx, kOutW, kOutH, name); }
    std::unique_ptr<platform::GlContext> ctx;
};

TEST_F(ExactMapMixGl, AMixTakesTheExactMapTypeAndItsRowsSetItsMapAndScreenSpace) {
    SetMultiHUDScreenOn(0, kHudIDMixes, true);
    // Mixes count from 0 here, so 2 is the mix shown as 3, and it is also the first value its
    // boxes carry.
    OpenMixEditOptions(0, 2);
    CGRect w = Draw(kHudIDMixes);
    CGRect box;
    ASSERT_TRUE(FindBox(kHudIDMixes, w, kClickMixType, 2, &box));
    orvtest::ChooseHudMenuText(w, box, "Exact map screen");
    EXPECT_EQ(GetKelmarScreen(2)->drawMixCompositedLayersMode.load(), kMixTypeExactMap);

    // The type's rows in the window's third section, below the sub-mix section and the layers.
    bool found = false;
    // A row scrolled out of view has no box to find, so the page is stepped through offsets 0,
    // 100, up to 2900 until the row turns up.
    for (int32_t scroll = 0; scroll < 3000 && !found; scroll += 100) {
        *MixOptionsScrollPosition(0) = scroll;
        // The first frame's rectangle is dropped; the search uses the second frame, drawn with the
        // scroll position already seen once.
        Draw(kHudIDMixes);
        w = Draw(kHudIDMixes);
        found = FindBox(kHudIDMixes, w, 21760, 2, &box);
    }
    ASSERT_TRUE(found) << "the \"config\" row of mix 3";
    Save("mix_options_exact_map");
    // Menu texts number the maps from 1, so "4 - no name" stores config 3.
    orvtest::ChooseHudMenuText(w, box, "4 - no name");
    EXPECT_EQ(GetExactMapConfigForMix(2)->config, 3);
    ASSERT_TRUE(FindBox(kHudIDMixes, w, 21764, 2, &box));
    orvtest::ChooseHudMenuText(w, box, "texture");
    EXPECT_EQ(GetExactMapConfigForMix(2)->screenSpace, 1);
    EXPECT_EQ(GetExactMapConfigForMix(1)->config, 0) << "the other mixes keep theirs";
}

class ExactMapPagePeer : public ExactMapMixGl {
protected:
    void SetUp() override {
        // The base setup comes first because it wires the program. The folders are then set and
        // any earlier server stopped before the new one starts, so that it runs with this test's
        // folders.
        ExactMapMixGl::SetUp();
        SetApplicationFolders(app.str(), (orvtest::SourceDir() / "resources").string());
        StopWebServer();
        ResetWebRemoteForTests();
        recorderOut = orvtest::RecordOpenedPages(app.path());
        port = orvtest::StartWebRemoteServer();
    }
    void TearDown() override {
        // The server stops before its settings, the folders and the wiring are taken away.
        StopWebServer();
        ResetWebRemoteForTests();
        SetWebServerSettings(WEB_SERVER_SETTINGS{});
        SetWebPageOpenerForTests("");
        SetApplicationFolders("");
        ExactMapMixGl::TearDown();
    }
    orvtest::TempDir app;
    std::filesystem::path recorderOut;
    int port = 0;
};

TEST_F(ExactMapPagePeer, EditXmlInBrowserOpensTheExactMapPageThisMachineServes) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    ASSERT_GT(port, 0);
    SetMultiHUDScreenOn(0, kHudIDLibraries, true);
    ChangeVisualFXType(0, kLibrariesTabExactMap);
    CGRect w = Draw(kHudIDLibraries);
    CGRect box;
    ASSERT_TRUE(FindBox(kHudIDLibraries, w, 21763, -1, &box));
    orvtest::ChooseHudMenuText(w, box, "edit xml in browser");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/orvws/exactmap_edit.html";
    EXPECT_EQ(orvtest::OpenedPages(recorderOut, 1), std::vector<std::string>{url});
    // The page is there: the editor of the exact-map settings.
    std::string page;
    // curl writes the status code on a line of its own after the body, so the text behind the last
    // newline is the status. If nothing could be read, rfind gives npos, npos + 1 wraps to 0, and
    // the empty string fails the comparison with "200" without throwing.
    if (FILE* p = ::popen(("curl -sS -w '\\n%{http_code}' '" + url + "'").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) page.append(buffer, n);
        ::pclose(p);
    }
    EXPECT_EQ(page.substr(page.rfind('\n') + 1), "200");
    EXPECT_NE(page.find("updateexactmap_1"), std::string::npos) << page.substr(0, 500);
}

}  // namespace
}  // namespace orv
