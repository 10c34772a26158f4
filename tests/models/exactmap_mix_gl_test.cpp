// Exact maps in the program's wiring on the offscreen toolkit, the HUD on output 0 in an offscreen
// GL buffer: a mix takes the exact-map type from the Mixes window's type menu, and then its options
// show the map and screen-space rows, whose menus set the mix's map and screen space; the Exact Map
// tab's "edit xml in browser" opens the exact-map page this machine's web server has.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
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
#include "remote/http_server.h"
#include "remote/web_remote.h"
#include "support/free_port.h"
#include "support/headless_gl.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

namespace orv {
namespace {

constexpr int kOutW = 1024, kOutH = 768;

class ExactMapMixGl : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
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
    CGRect Draw(int32_t window) {
        glViewport(0, 0, kOutW, kOutH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OrvaneIIIMultiHUD(GetGLOutput(0));
        glFinish();
        return GetMultiHUDRow(MultiHUDScreenFindPageForID(window))->out[0].drawn;
    }
    // The box of a click id (and value 1, when not -1) in the last frame of the window (window-local).
    static bool FindBox(int32_t window, const CGRect& w, int32_t id, int32_t v1, CGRect* box) {
        for (float y = 2; y < w.height - 2; y += 2)
            for (float x = 2; x < w.width - 2; x += 3) {
                int32_t c = 0, a = 0, b = 0;
                Point p;
                p.h = static_cast<short>(x);
                p.v = static_cast<short>(y);
                if (SearchCurrentClickBoxes(0, GetMultiHUDRow(MultiHUDScreenFindPageForID(window))->id, p, &c, &a, &b, box) &&
                    c == id && (v1 < 0 || a == v1))
                    return true;
            }
        return false;
    }
    static bool Click(const CGRect& w, const CGRect& box) {
        return MultiHUDClickAt(0, w.x + box.x + box.width / 2, w.y + box.y + box.height / 2, 0);
    }
    // Opens the box's pop-up menu and lets it go outside (nothing chosen): the menu is then known.
    static void OpenMenu(const CGRect& w, const CGRect& box) {
        const Point away{5, 5};
        orvtest::ScriptPressDragRelease(away, away);
        ASSERT_TRUE(Click(w, box));
    }
    // Chooses the item with the text from the box's pop-up menu.
    static void Choose(const CGRect& w, const CGRect& box, const std::string& text) {
        OpenMenu(w, box);
        const auto& items = platform::LastPopUpMenu().items;
        int index = -1;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == text) index = static_cast<int>(i);
        ASSERT_GE(index, 0) << text << " is not in the menu";
        const int first = platform::LastPopUpFirstShown();
        ASSERT_LE(first, index);
        const platform::TbRect shown = platform::LastPopUpBounds();
        const int h = platform::LastPopUpRowHeight();
        const Point at{static_cast<short>(shown.top + (index - first) * h + h / 2), static_cast<short>(shown.left + 20)};
        orvtest::ScriptPressDragRelease(at, at);
        ASSERT_TRUE(Click(w, box));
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
};

TEST_F(ExactMapMixGl, AMixTakesTheExactMapTypeAndItsRowsSetItsMapAndScreenSpace) {
    SetMultiHUDScreenOn(0, kHudIDMixes, true);
    OpenMixEditOptions(0, 2);
    CGRect w = Draw(kHudIDMixes);
    CGRect box;
    ASSERT_TRUE(FindBox(kHudIDMixes, w, kClickMixType, 2, &box));
    Choose(w, box, "Exact map screen");
    EXPECT_EQ(GetKelmarScreen(2)->drawMixCompositedLayersMode.load(), kMixTypeExactMap);

    // The type's rows in the window's third section, below the sub-mix section and the layers.
    bool found = false;
    for (int32_t scroll = 0; scroll < 3000 && !found; scroll += 100) {
        *MixOptionsScrollPosition(0) = scroll;
        Draw(kHudIDMixes);
        w = Draw(kHudIDMixes);
        found = FindBox(kHudIDMixes, w, 21760, 2, &box);
    }
    ASSERT_TRUE(found) << "the \"config\" row of mix 3";
    Save("mix_options_exact_map");
    Choose(w, box, "4 - no name");
    EXPECT_EQ(GetExactMapConfigForMix(2)->config, 3);
    ASSERT_TRUE(FindBox(kHudIDMixes, w, 21764, 2, &box));
    Choose(w, box, "texture");
    EXPECT_EQ(GetExactMapConfigForMix(2)->screenSpace, 1);
    EXPECT_EQ(GetExactMapConfigForMix(1)->config, 0) << "the other mixes keep theirs";
}

class ExactMapPagePeer : public ExactMapMixGl {
protected:
    void SetUp() override {
        ExactMapMixGl::SetUp();
        SetApplicationFolders(app.str(), (orvtest::SourceDir() / "resources").string());
        StopWebServer();
        ResetWebRemoteForTests();
        recorderOut = app.path() / "opened.txt";
        const auto recorder = app.path() / "opener.sh";
        orvtest::WriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + recorderOut.string() + "'\n");
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        SetWebPageOpenerForTests(recorder.string());
        // The web server as the program runs it: started by the web remote device.
        MakeWebRemote2ControlWindow();
        SetNumberControlPanelDevices(kWebRemotePanel, 1);
        WEB_SERVER_SETTINGS s;
        s.bindAddress = 0x7F000001u;
        s.firstPort = static_cast<uint16_t>(orvtest::FreeLoopbackPort(SOCK_STREAM));
        s.portCount = 10;
        SetWebServerSettings(s);
        InitWebRemote2Device();
        for (int i = 0; i < 400 && GetWebServerPort() == 0; ++i) usleep(5000);
        port = GetWebServerPort();
    }
    void TearDown() override {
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
    Choose(w, box, "edit xml in browser");
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/orvws/exactmap_edit.html";
    // The opener runs as a program of its own: its line is waited for, for 20 s at most.
    std::string opened;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        if (std::filesystem::exists(recorderOut)) opened = orvtest::ReadFile(recorderOut);
        if (!opened.empty() && opened.back() == '\n') break;
    }
    EXPECT_EQ(opened, url + "\n");
    // The page is there: the editor of the exact-map settings.
    std::string page;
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
