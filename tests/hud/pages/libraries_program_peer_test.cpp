// The shipped program on a copy of the demo folder under an X server of the test's own: output 1
// full screen with its HUD on (web commands), a real mouse click (xdotool) on Screen Select's
// "Libraries" row opens the Libraries window on its Files tab; a click on the third file ("002
// Test card.png" of library 1) loads it into layer 1, as the web server's parameters then tell;
// on the Presets tab a click on preset 2 runs it (the rings fade in on layer 2 over 3 s). Where
// windows and cells lie is computed from the program's own window table and the pages' layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hud/kit/multi_hud.h"
#include "support/program_run.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

constexpr int kScreenW = 1024, kScreenH = 768;

// The window of `id` as the drawing loop places it on the output (GL coordinates, origin bottom
// left); Screen Select's height follows its listed rows, and `listedIndex` gets the row's place
// among them.
CGRect PlacedWindow(int32_t id, int* listedIndex = nullptr) {
    ResetMultiHUD();
    const MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(id));
    int16_t x = row->out[0].x, y = row->out[0].y, w = row->width, h = row->height;
    int listed = 0;
    for (int32_t r = 0; r < kMultiHudRows; ++r) {
        const MULTI_HUD_WINDOW* other = GetMultiHUDRow(r);
        const bool farMix = other->id >= kHudIDFirstMix + 32 && other->id <= kHudIDLastMix;
        if (!(other->flags & kHudWinListed) || (other->flags & kHudWinDisabled) || farMix) continue;
        if (listedIndex && other->id == kHudIDLibraries) *listedIndex = listed;
        ++listed;
    }
    if (id == kHudIDScreenSelect) h = static_cast<int16_t>(25 * (listed + 2));
    // A freely placed window opens with its top left corner in the output's centre, moved up and
    // left as far as it must to show whole.
    if (row->kind == 6) {
        if (w <= kScreenW) x = static_cast<int16_t>(std::min<int>(x, kScreenW / 2 - w));
        if (h <= kScreenH) y = static_cast<int16_t>(std::min<int>(y, kScreenH / 2 - h));
    }
    return PlaceMultiHUDWindow(row->kind, w, h, &x, &y, kScreenW, kScreenH);
}

bool XdoClick(const orvtest::Xvfb& x, float glX, float glY, std::string* out) {
    return orvtest::RunProgram({"env", "DISPLAY=" + x.name(), "xdotool", "mousemove", "--sync",
                                std::to_string(static_cast<int>(glX)), std::to_string(kScreenH - static_cast<int>(glY)),
                                "click", "1"},
                               20, out) == 0;
}

// The values a getparam request prints, one per line (empty when none came).
std::vector<double> Values(int port, const std::string& query) {
    const std::string reply = orvtest::HttpGet(port, "/getparam/?" + query);
    const size_t crlf = reply.find("\r\n\r\n"), lf = reply.find("\n\n");
    std::vector<double> values;
    if (crlf == std::string::npos && lf == std::string::npos) return values;
    const char* p = crlf != std::string::npos && crlf < lf ? reply.c_str() + crlf + 4 : reply.c_str() + lf + 2;
    for (char* end = nullptr;; p = end) {
        const double v = std::strtod(p, &end);
        if (end == p) break;
        values.push_back(v);
    }
    return values;
}

TEST(LibrariesProgramPeer, AFileClickLoadsItAndAPresetClickRunsIt) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    const fs::path demo = orvtest::BinaryDir() / "demo";
    if (!fs::exists(demo / "Media Library" / "001 Demo" / "002 Test card.png"))
        GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "demo";
    fs::copy(demo, app, fs::copy_options::recursive);
    orvtest::Xvfb x(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
    ASSERT_TRUE(x.ready());
    const fs::path capture = dir.path() / "output1.ppm";
    orvtest::ProgramRun run(app, {{"DISPLAY", x.name()},
                                  {"ORVANETZ_TOOLBOX", "sdl"},
                                  {"SDL_VIDEODRIVER", "x11"},
                                  {"ORVANETZ_GL_BACKEND", "window"},
                                  {"ORVANETZ_OUTPUT_CAPTURE", capture.string()}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    orvtest::CapturedPicture picture;
    auto fullScreenPicture = [&] {
        return orvtest::ReadCapturedPicture(capture, &picture) && picture.width == kScreenW;
    };
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?gotofullscreen1=1").empty());
    ASSERT_TRUE(orvtest::Eventually(60, fullScreenPicture)) << run.Log();
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?HUDOn1=1").empty());

    int index = -1;
    const CGRect screenSelect = PlacedWindow(kHudIDScreenSelect, &index);
    ASSERT_GE(index, 0);
    const CGRect libraries = PlacedWindow(kHudIDLibraries);
    // The Files page's backdrop (0x332633 at alpha 0xE5 over the black output) below the cells, once
    // the window shows (it opens with its top left corner at the output's centre).
    const float backdropX = libraries.x + 300, backdropY = libraries.y + 100;
    auto filesShown = [&] {
        int c[3] = {0, 0, 0};
        return fullScreenPicture() && picture.Pixel(static_cast<int>(backdropX), kScreenH - 1 - static_cast<int>(backdropY), c) &&
               std::abs(c[0] - 0x2D) <= 8 && std::abs(c[1] - 0x22) <= 8 && std::abs(c[2] - 0x2D) <= 8;
    };
    // Screen Select's rows are 25 high from (5, h - 35); the HUD shows it once on.
    const float rowX = screenSelect.x + 60, rowY = screenSelect.y + screenSelect.height - 35 - 25.0f * index + 12;
    std::string out;
    ASSERT_TRUE(orvtest::Eventually(60, [&] { return fullScreenPicture(); }));
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        // Click the row only while the window is not shown (a second click would hide it).
        if (filesShown()) return true;
        XdoClick(x, rowX, rowY, &out);
        return orvtest::Eventually(5, filesShown);
    })) << out << "\n" << run.Log();

    // The third file's cell: 5 columns of (600 - 16) / 5, 5 rows of (400 - 69) / 5 from the top.
    const float cellW = (libraries.width - 16) / 5, cellH = (libraries.height - 69) / 5;
    ASSERT_TRUE(XdoClick(x, libraries.x + 2.5f * cellW, libraries.y + 4 * cellH + 10, &out)) << out;
    std::vector<double> got;
    EXPECT_TRUE(orvtest::Eventually(60, [&] {
        got = Values(port, "Layer/Library/1&Layer/File/1");
        return got == std::vector<double>{1.0, 2.0};
    })) << (got.size() == 2 ? std::to_string(got[0]) + " " + std::to_string(got[1]) : std::string("no values"));

    // The Presets tab (the fifth, 70 wide from x 30), then preset 2: the second 150-wide cell of
    // the grid's top row (the grid 68 below the window's top).
    ASSERT_TRUE(XdoClick(x, libraries.x + 30 + 4 * 70 + 35, libraries.y + libraries.height - 42 + 10, &out)) << out;
    auto presetsShown = [&] {  // the files' backdrop gives way to the preset cells
        return fullScreenPicture() && !filesShown();
    };
    ASSERT_TRUE(orvtest::Eventually(60, presetsShown)) << run.Log();
    ASSERT_TRUE(XdoClick(x, libraries.x + 150 + 75, libraries.y + libraries.height - 68 - 15, &out)) << out;
    EXPECT_TRUE(orvtest::Eventually(60, [&] {
        got = Values(port, "Layer/Int/2");
        return got.size() == 1 && got[0] > 0.999;
    })) << (got.empty() ? std::string("no value") : std::to_string(got[0])) << "\n" << run.Log();
}

}  // namespace
