// The shipped program under an X server of the test's own: full screen with the HUD on, real
// mouse clicks (xdotool) open "Stats" from Screen Select; shift held alone shows the modifier
// rows; "Make Profile" and the alert's "OK" rescan the library and write the profile: the
// application folder gets "Profile YYYYMMDD_HHMM.pdf" of 520 x 750 point pages, read back with
// the poppler tools, its timing graph over the backdrop read from the resources, and the program
// runs on. Each step is clicked again until an xwd screenshot shows it took (a busy machine
// draws late), up to a deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hud/kit/multi_hud.h"
#include "support/hud_program_peer.h"
#include "support/program_run.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

constexpr int kScreenW = 1024, kScreenH = 768;

class Screen {
public:
    explicit Screen(const orvtest::Xvfb& x, fs::path file) : x_(x), file_(std::move(file)) {}
    bool Take() {
        if (orvtest::RunProgram({"xwd", "-root", "-silent", "-display", x_.name(), "-out", file_.string()}, 20) != 0)
            return false;
        data_ = orvtest::ReadFile(file_);
        return true;
    }
    // The red channel at a screen point; -1 when there is no picture.
    int Red(int h, int v) const {
        uint8_t rgb[3];
        if (!orvtest::XwdPixel(data_, h, v, rgb)) return -1;
        return rgb[0];
    }
    // The colour at a screen point as 0xRRGGBB; -1 when there is no picture.
    long Colour(int h, int v) const {
        uint8_t rgb[3];
        if (!orvtest::XwdPixel(data_, h, v, rgb)) return -1;
        return (long{rgb[0]} << 16) | (long{rgb[1]} << 8) | rgb[2];
    }
    // Brightness (the largest channel) at a screen point; -1 when there is no picture.
    int Bright(int h, int v) const {
        uint8_t rgb[3];
        if (!orvtest::XwdPixel(data_, h, v, rgb)) return -1;
        return std::max({rgb[0], rgb[1], rgb[2]});
    }
    // Pixels of the rectangle (left, top, width, height; screen coordinates) whose green is above 150.
    int GreenPixels(int left, int top, int width, int height) const {
        int n = 0;
        for (int v = top; v < top + height; ++v)
            for (int h = left; h < left + width; ++h) {
                uint8_t rgb[3];
                if (orvtest::XwdPixel(data_, h, v, rgb) && rgb[1] > 150) ++n;
            }
        return n;
    }
    bool Key(const char* action, const char* key) const {
        return orvtest::RunProgram({"env", "DISPLAY=" + x_.name(), "xdotool", action, key}, 20) == 0;
    }
    bool Click(int h, int v) const {
        return orvtest::RunProgram({"env", "DISPLAY=" + x_.name(), "xdotool", "mousemove", std::to_string(h),
                                    std::to_string(v), "click", "1"},
                                   20) == 0;
    }

private:
    const orvtest::Xvfb& x_;
    fs::path file_;
    std::string data_;
};

// Clicks (h, v) until `shows` holds on a screenshot, at most `seconds`.
bool ClickUntil(Screen& screen, int h, int v, const std::function<bool()>& shows, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (screen.Take() && shows()) return true;
        screen.Click(h, v);
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (screen.Take() && shows()) return true;
        }
    }
    return false;
}

// Where the program places Screen Select (output coordinates) and, once opened, "Stats": at the
// output's centre, moved up and left as far as it must to show whole (screen coordinates).
struct PLACES {
    CGRect select;
    int statsLeft, statsTop, statsFoot;
};
PLACES Places() {
    PLACES p{orvtest::HudProgramPeer::PlacedWindow(kHudIDScreenSelect), 0, 0, 0};
    const CGRect stats = orvtest::HudProgramPeer::PlacedWindow(kHudIDStats);
    ResetMultiHUD();
    p.statsLeft = static_cast<int>(stats.x);
    p.statsTop = kScreenH - static_cast<int>(stats.y + stats.height);
    p.statsFoot = p.statsTop + static_cast<int>(stats.height);
    return p;
}

fs::path FindProfile(const fs::path& app) {
    for (const auto& e : fs::directory_iterator(app))
        if (e.path().filename().string().rfind("Profile ", 0) == 0 && e.path().extension() == ".pdf") return e.path();
    return {};
}

TEST(StatsProgramPeer, MakeProfileWritesTheProfilePdfAndTheProgramRunsOn) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    for (const char* tool : {"Xvfb", "xwd", "xdotool", "pdfinfo", "pdftotext"})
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
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?gotofullscreen1=1").empty());
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?HUDOn1=1").empty());

    const PLACES places = Places();
    ASSERT_LE(places.statsFoot, kScreenH);
    const CGRect& select = places.select;
    const int statsLeft = places.statsLeft, statsTop = places.statsTop, statsFoot = places.statsFoot;

    Screen screen(x, dir.path() / "screen.xwd");
    // Screen Select's first row ("Stats"): a dark button, lit once its window is open. The HUD
    // takes clicks once the output covers the screen with Screen Select on it.
    const int selectH = static_cast<int>(select.x) + 12, selectV = kScreenH - static_cast<int>(select.y + select.height) + 12 + 13;
    const int clickH = selectH + 30;  // on the button's text
    const int titleH = statsLeft + 200, titleV = statsTop + 7;
    ASSERT_TRUE(orvtest::Eventually(90, [&] {
        return screen.Take() && screen.Bright(selectH, selectV) > 20 && screen.Red(selectH, selectV) < 150 &&
               screen.Bright(titleH, titleV) < 20;
    })) << "the full-screen output with its HUD did not show\n" << run.Log();
    ASSERT_TRUE(ClickUntil(screen, clickH, selectV,
                           [&] { return screen.Red(selectH, selectV) > 180 && screen.Bright(titleH, titleV) > 100; }, 90))
        << "Stats did not open; select at " << selectH << "," << selectV << " red " << screen.Red(selectH, selectV) << " title " << screen.Bright(titleH, titleV) << " at " << titleH << "," << titleV << "\n" << run.Log();
    // Shift held alone, with no mouse move, shows the modifier rows at once: the lower block grows
    // and "Make Profile" with "Start Log" beside it come down to 20 above the window's foot; let go,
    // they go back.
    auto lowButtons = [&] { return screen.Take() ? screen.GreenPixels(statsLeft + 20, statsFoot - 36, 160, 16) : -1; };
    ASSERT_TRUE(orvtest::Eventually(30, [&] { return lowButtons() == 0; })) << "buttons low without a modifier";
    ASSERT_TRUE(screen.Key("keydown", "shift"));
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return lowButtons() > 20; })) << "shift did not show the modifier rows";
    ASSERT_TRUE(screen.Key("keyup", "shift"));
    EXPECT_TRUE(orvtest::Eventually(60, [&] { return lowButtons() == 0; })) << "the modifier rows stayed";

    // The library list the profile shows is written afresh by the rescan "Make Profile" makes.
    const fs::path libraryList = app / "Documents" / "_ORVANE_LIBRARY_FILES.TXT";
    std::error_code ec;
    fs::remove(libraryList, ec);
    // "Make Profile" (20 in from the left, its middle 56 above the window's foot) asks first: the
    // alert's light face at the screen's middle shows it.
    const int makeH = statsLeft + 60, makeV = statsFoot - 56;
    const int alertH = 700, alertV = 265;  // blank face right of the text, above the buttons
    ASSERT_TRUE(ClickUntil(screen, makeH, makeV, [&] { return screen.Bright(alertH, alertV) > 200; }, 90))
        << "no confirmation came\n" << run.Log();
    // The alert's "OK" (its right button, 262 + 440, 200 + 112 on this screen) writes the profile.
    ASSERT_TRUE(ClickUntil(screen, 262 + 440, 200 + 112, [&] { return screen.Bright(alertH, alertV) <= 200; }, 60));
    ASSERT_TRUE(orvtest::Eventually(120, [&] { return !FindProfile(app).empty() || !run.Running(); }));
    const fs::path pdf = FindProfile(app);
    ASSERT_FALSE(pdf.empty()) << run.Log();
    EXPECT_TRUE(std::regex_match(pdf.filename().string(), std::regex("Profile [0-9]{8}_[0-9]{4}\\.pdf")));
    std::string info, text;
    orvtest::RunProgram({"pdfinfo", pdf.string()}, 30, &info);
    EXPECT_NE(info.find("Page size:       520 x 750 pts"), std::string::npos) << info;
    orvtest::RunProgram({"pdftotext", pdf.string(), "-"}, 30, &text);
    EXPECT_NE(text.find("Page 1 of"), std::string::npos);
    EXPECT_NE(text.find("logs"), std::string::npos);
    EXPECT_NE(text.find("Screen 1"), std::string::npos);
    EXPECT_TRUE(fs::exists(libraryList));
    EXPECT_NE(text.find("_ORVANE_LIBRARY_FILES.TXT - 1 of"), std::string::npos);
    EXPECT_EQ(text.find(" 0Mhz"), std::string::npos);
    // The timing graph's page lies over the backdrop the program reads from its resources.
    EXPECT_NE(text.find("frame timing per saved log"), std::string::npos);
    EXPECT_NE(text.find("60 fps"), std::string::npos);
    EXPECT_FALSE(fs::exists(pdf.string() + ".partial"));
    // The program drew its windows all the while and runs on.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(run.Running()) << run.Log();
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?SimpleStats").empty());
}

fs::path FindTestReport(const fs::path& app) {
    for (const auto& e : fs::directory_iterator(app)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("Test ", 0) == 0 && e.path().extension() == ".pdf" && name.find("txt") == std::string::npos)
            return e.path();
    }
    return {};
}

// The Testing tab's "Run tests" on a library folder of two movies: the program writes "Test
// YYYYMMDD_HHMM.pdf", three pages each drawn over the report's template (its millisecond axis
// and frame-time guides, read from the resources) with the files' rows on it.
TEST(StatsProgramPeer, RunTestsWritesTheTestReportOverItsTemplate) {
    for (const char* tool : {"Xvfb", "xwd", "xdotool", "pdfinfo", "pdftotext"})
        if (!orvtest::HaveProgram(tool)) GTEST_SKIP() << "needs " << tool;
    const fs::path demo = orvtest::BinaryDir() / "demo" / "Media Library" / "001 Demo";
    if (!fs::exists(demo / "001 Rings MJPEG.mov")) GTEST_SKIP() << "the build made no demo folder";
    orvtest::TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
    // Library folder 0, the Testing tab's first folder: two of the demo's movies.
    const fs::path tests = app / "Media Library" / "000 Tests";
    fs::create_directories(tests);
    fs::copy_file(demo / "000 Counter 1080p.mov", tests / "000 Counter 1080p.mov");
    fs::copy_file(demo / "001 Rings MJPEG.mov", tests / "001 Rings MJPEG.mov");
    orvtest::Xvfb x(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
    ASSERT_TRUE(x.ready());
    orvtest::ProgramRun run(app, {{"DISPLAY", x.name()},
                                  {"ORVANETZ_TOOLBOX", "sdl"},
                                  {"SDL_VIDEODRIVER", "x11"},
                                  {"ORVANETZ_GL_BACKEND", "window"}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?gotofullscreen1=1").empty());
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?HUDOn1=1").empty());

    const PLACES places = Places();
    const CGRect& select = places.select;
    const int statsLeft = places.statsLeft, statsTop = places.statsTop;

    Screen screen(x, dir.path() / "screen.xwd");
    const int selectH = static_cast<int>(select.x) + 12, selectV = kScreenH - static_cast<int>(select.y + select.height) + 12 + 13;
    // The output plays the test folder's first movie behind the HUD: Screen Select's "Stats" row
    // alone tells the window is open (lit once it is).
    ASSERT_TRUE(orvtest::Eventually(90, [&] {
        return screen.Take() && screen.Bright(selectH, selectV) > 20 && screen.Red(selectH, selectV) < 150;
    })) << "the full-screen output with its HUD did not show\n" << run.Log();
    ASSERT_TRUE(ClickUntil(screen, selectH + 30, selectV, [&] { return screen.Red(selectH, selectV) > 180; }, 90))
        << "Stats did not open\n" << run.Log();
    // The "Testing" tab (the fifth of six 80 px tabs from 20 in, 20 to 40 under the top) is lit
    // once chosen; its "Run tests" (20 to 100 in, 135 to 151 under the top) turns green, as
    // "Running...", while the test runs.
    const int tabH = statsLeft + 20 + 80 * 4 + 35, tabV = statsTop + 28;
    ASSERT_TRUE(ClickUntil(screen, tabH, tabV, [&] { return screen.Bright(tabH, tabV) > 130; }, 90))
        << "the Testing tab did not open\n" << run.Log();
    const int runH = statsLeft + 35, runV = statsTop + 143;
    auto running = [&] {
        const long c = screen.Colour(runH, runV);
        return (c >= 0 && ((c >> 8) & 0xFF) > 200 && ((c >> 16) & 0xFF) < 100) || !FindTestReport(app).empty();
    };
    ASSERT_TRUE(ClickUntil(screen, runH, runV, running, 90)) << "the test did not start\n" << run.Log();
    ASSERT_TRUE(orvtest::Eventually(300, [&] { return !FindTestReport(app).empty() || !run.Running(); }));
    const fs::path pdf = FindTestReport(app);
    ASSERT_FALSE(pdf.empty()) << run.Log();
    ASSERT_TRUE(orvtest::Eventually(60, [&] { return !fs::exists(pdf.string() + ".partial"); }));
    EXPECT_TRUE(std::regex_match(pdf.filename().string(), std::regex("Test [0-9]{8}_[0-9]{4}\\.pdf")));
    std::string info, text;
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        info.clear();
        orvtest::RunProgram({"pdfinfo", pdf.string()}, 30, &info);
        return info.find("Pages:           3") != std::string::npos;
    })) << info;
    EXPECT_NE(info.find("Page size:       520 x 750 pts"), std::string::npos) << info;
    orvtest::RunProgram({"pdftotext", pdf.string(), "-"}, 30, &text);
    EXPECT_NE(text.find("Page 1 - SORTED By File number"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 3 - SORTED By layer performance"), std::string::npos);
    // The template under every page: its caption and guides, once a page.
    size_t captions = 0;
    for (size_t at = text.find("mean frame time per file"); at != std::string::npos; at = text.find("mean frame time per file", at + 1))
        ++captions;
    EXPECT_EQ(captions, 3u);
    EXPECT_NE(text.find("60 fps"), std::string::npos);
    EXPECT_NE(text.find("001"), std::string::npos);  // the first file's row
    EXPECT_TRUE(run.Running()) << run.Log();
}

}  // namespace
