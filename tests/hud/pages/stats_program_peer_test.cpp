// The shipped program under an X server of the test's own: the web server's uptime, then, full
// screen with the HUD on, real mouse clicks (xdotool) open "Stats", press "Make Profile" and "OK",
// and the application folder gets "Profile YYYYMMDD_HHMM.pdf" of 520 x 750 point pages, read back
// with the poppler tools. Where the windows lie is computed from the program's own window table.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hud/kit/multi_hud.h"
#include "support/program_run.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

constexpr int kScreenW = 1024, kScreenH = 768;

CGRect Placed(int32_t id, int16_t height = 0) {
    ResetMultiHUD();
    const MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(id));
    if (!row) return {};
    int16_t x = row->out[0].x, y = row->out[0].y;
    return PlaceMultiHUDWindow(row->kind, row->width, height ? height : row->height, &x, &y, kScreenW, kScreenH);
}

bool Click(const orvtest::Xvfb& x, float glX, float glY, std::string* out) {
    return orvtest::RunProgram({"env", "DISPLAY=" + x.name(), "xdotool", "mousemove", "--sync",
                                std::to_string(static_cast<int>(glX)), std::to_string(kScreenH - static_cast<int>(glY)),
                                "click", "1"},
                               20, out) == 0;
}

TEST(StatsProgramPeer, UptimeAndMakeProfileWriteTheProfilePdf) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    for (const char* tool : {"Xvfb", "xdotool", "pdfinfo", "pdftotext"})
        if (!orvtest::HaveProgram(tool)) GTEST_SKIP() << "needs " << tool;
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
    orvtest::Xvfb x(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
    ASSERT_TRUE(x.ready());
    orvtest::ProgramRun run(app, {{"DISPLAY", x.name()},
                                  {"ORVANETZ_TOOLBOX", "sdl"},
                                  {"SDL_VIDEODRIVER", "x11"},
                                  {"ORVANETZ_GL_BACKEND", "window"}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    const auto started = std::chrono::steady_clock::now();

    // The uptime grows with the clock: a few seconds after start-up it reads "N secs".
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::string stats = orvtest::HttpGet(port, "/commands/?SimpleStats");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(stats, m, std::regex("uptime=([0-9]+) secs"))) << stats;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(std::stoi(m[1]), 2);
    EXPECT_LE(std::stoi(m[1]), elapsed + 60);  // counted from the render engine's start

    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?gotofullscreen1=1").empty());
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?HUDOn1=1").empty());
    // Screen Select's first row opens Stats.
    int listed = 0;
    ResetMultiHUD();
    for (int32_t r = 0; r < kMultiHudRows; ++r) {
        const MULTI_HUD_WINDOW* other = GetMultiHUDRow(r);
        const bool farMix = other->id >= kHudIDFirstMix + 32 && other->id <= kHudIDLastMix;
        if ((other->flags & kHudWinListed) && !(other->flags & kHudWinDisabled) && !farMix) ++listed;
    }
    const CGRect select = Placed(kHudIDScreenSelect, static_cast<int16_t>(25 * (listed + 2)));
    CGRect window = Placed(kHudIDStats);
    std::string out;
    // Stats opens with its top left in the output's centre, its foot below the screen: its title
    // bar dragged 300 pixels up brings "Make Profile" (20 in, 48 to 64 above the window's
    // bottom) onto the screen.
    const float makeX = window.x + 20 + 40, makeY = window.y + 300 + 56;
    const fs::path log = app / "Library" / "Logs" / "startup.log";
    bool written = false;
    // The HUD takes clicks once the output is full screen with its HUD: try until the profile's
    // confirmation has come and gone (each round: Stats, Make Profile, OK).
    // The HUD takes clicks once the output is full screen with its HUD on.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(Click(x, select.x + 5 + 20, select.y + select.height - 35 + 12, &out)) << out;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const int titleX = static_cast<int>(window.x + 200), titleY = kScreenH - static_cast<int>(window.y + window.height - 7);
    ASSERT_EQ(orvtest::RunProgram({"env", "DISPLAY=" + x.name(), "xdotool", "mousemove", "--sync", std::to_string(titleX),
                                   std::to_string(titleY), "mousedown", "1", "sleep", "0.3", "mousemove", "--sync",
                                   std::to_string(titleX), std::to_string(titleY - 150), "sleep", "0.3", "mousemove",
                                   "--sync", std::to_string(titleX), std::to_string(titleY - 300), "sleep", "0.3",
                                   "mouseup", "1"},
                                  20, &out),
              0)
        << out;
    for (int round = 0; round < 4 && !written; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ASSERT_TRUE(Click(x, makeX, makeY, &out)) << out;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        // The alert's OK button (alert at 262, 200 on the screen; the button 400..480, 100..124 in it).
        ASSERT_TRUE(Click(x, 262 + 440, kScreenH - (200 + 112), &out)) << out;
        written = orvtest::Eventually(10, [&] {
            for (const auto& e : fs::directory_iterator(app))
                if (e.path().filename().string().rfind("Profile ", 0) == 0 && e.path().extension() == ".pdf") return true;
            return false;
        });
    }
    if (!written) {
        std::string shot;
        orvtest::RunProgram({"sh", "-c", "xwd -root -silent -display " + x.name() + " > /tmp/stats_peer_fail.xwd"}, 20, &shot);
    }
    ASSERT_TRUE(written) << "Stats at " << window.x << "," << window.y << " " << window.width << "x" << window.height
                         << " select " << select.x << "," << select.y << "\n" << run.Log();
    fs::path pdf;
    for (const auto& e : fs::directory_iterator(app))
        if (e.path().filename().string().rfind("Profile ", 0) == 0 && e.path().extension() == ".pdf") pdf = e.path();
    EXPECT_TRUE(std::regex_match(pdf.filename().string(), std::regex("Profile [0-9]{8}_[0-9]{4}\\.pdf")));
    std::string info, text;
    orvtest::RunProgram({"pdfinfo", pdf.string()}, 30, &info);
    EXPECT_NE(info.find("Page size:       520 x 750 pts"), std::string::npos) << info;
    orvtest::RunProgram({"pdftotext", pdf.string(), "-"}, 30, &text);
    EXPECT_NE(text.find("Page 1 of"), std::string::npos);
    EXPECT_NE(text.find("logs"), std::string::npos);
    EXPECT_NE(text.find("Screen 1"), std::string::npos);
    // The report's private folder is gone; no partial file is left.
    for (const auto& e : fs::directory_iterator(app / "Temp")) EXPECT_NE(e.path().filename().string().rfind("profile-", 0), 0u);
    EXPECT_FALSE(fs::exists(pdf.string() + ".partial"));
}

}  // namespace
