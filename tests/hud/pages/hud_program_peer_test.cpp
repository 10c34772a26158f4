// The shipped program under an X server of the test's own: output 1 in its window shows the
// overlay (banner and the two render-load rows); full screen with the HUD on, a real mouse click
// (xdotool) on the "Stats" row of Screen Select opens Stats, which the settings keep, visible and
// in place, for the next start; Layers opened the same way is dragged by its title bar and closed
// by its close box with the mouse. Output 1's picture is read back from the capture file the program
// writes; where windows lie is computed from the program's own window table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hud/kit/multi_hud.h"
#include "support/program_run.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

constexpr int kScreenW = 1024, kScreenH = 768;  // the display, so the full-screen output's size
constexpr int kWindowW = 640, kWindowH = 360;   // output 1's window

// A pixel of the picture at output GL coordinates (origin bottom left), as an RGB triple.
bool PixelAtGl(const orvtest::CapturedPicture& p, float x, float y, int rgb[3]) {
    return p.Pixel(static_cast<int>(x), p.height - 1 - static_cast<int>(y), rgb);
}

std::string Rgb(const int c[3]) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// The window of `id` as the drawing loop places it on a W x H output, from its table row (with
// the position and size given, or the row's own). Screen Select's height follows its listed rows.
CGRect PlacedWindow(int32_t id, int32_t W, int32_t H, const int16_t* stored = nullptr) {
    ResetMultiHUD();
    const MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(id));
    EXPECT_TRUE(row && row->id == id) << id;
    if (!row) return {};
    int16_t x = stored ? stored[0] : row->out[0].x, y = stored ? stored[1] : row->out[0].y;
    int16_t w = stored ? stored[2] : row->width, h = stored ? stored[3] : row->height;
    if (id == kHudIDScreenSelect) {
        int listed = 0;
        for (int32_t r = 0; r < kMultiHudRows; ++r) {
            const MULTI_HUD_WINDOW* other = GetMultiHUDRow(r);
            const bool farMix = other->id >= kHudIDFirstMix + 32 && other->id <= kHudIDLastMix;
            if ((other->flags & kHudWinListed) && !(other->flags & kHudWinDisabled) && !farMix) ++listed;
        }
        h = static_cast<int16_t>(25 * (listed + 2));
    }
    return PlaceMultiHUDWindow(row->kind, w, h, &x, &y, W, H);
}

// The Stats row is Screen Select's first: its button at (5, h - 35), 110 x 25, in the window.
CGRect StatsButton(const CGRect& screenSelect) {
    return CGRect{screenSelect.x + 5, screenSelect.y + screenSelect.height - 35, 110, 25};
}

// The button's body left of its title: light when the row's window is shown, dark when hidden.
int ButtonBrightness(const orvtest::CapturedPicture& p, const CGRect& button) {
    int c[3] = {0, 0, 0};
    if (!PixelAtGl(p, button.x + 5, button.y + 12, c)) return -1;
    return c[0] + c[1] + c[2];
}

// A point of the Stats window's background that no window shown at start covers: near its right
// edge, just above the foot of the output (the windows there reach no lower than Stats).
bool StatsBackgroundShown(const orvtest::CapturedPicture& p, const CGRect& stats, int rgb[3]) {
    const float x = stats.x + stats.width - 40;  // left of the resize corner
    const float y = std::max(stats.y, 0.0f) + 4;
    if (!PixelAtGl(p, x, y, rgb)) return false;
    // The frame's background, dark blue at alpha 216 over the black output.
    return rgb[2] > rgb[0] + 10 && rgb[2] > rgb[1] + 10 && rgb[2] < 90;
}

// The integers the saved settings hold under `keys`, read by Python's plistlib (-1000 for a key
// the file lacks); empty when the file is no property list plistlib reads.
std::vector<int> SavedIntegers(const fs::path& settings, const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"python3", "-c",
                                     "import plistlib, sys\n"
                                     "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                     "print(' '.join(str(d.get(k, -1000)) for k in sys.argv[2:]))\n",
                                     settings.string()};
    argv.insert(argv.end(), keys.begin(), keys.end());
    std::string out;
    std::vector<int> values;
    if (orvtest::RunProgram(argv, 30, &out) != 0) return values;
    for (size_t at = 0; values.size() < keys.size() && at < out.size();) {
        char* end = nullptr;
        const long v = std::strtol(out.c_str() + at, &end, 10);
        if (end == out.c_str() + at) break;
        values.push_back(static_cast<int>(v));
        at = static_cast<size_t>(end - out.c_str());
    }
    return values;
}

// xdotool on the display; its output when it fails.
bool XdoTool(const orvtest::Xvfb& x, std::vector<std::string> args, std::string* out) {
    args.insert(args.begin(), {"env", "DISPLAY=" + x.name(), "xdotool"});
    return orvtest::RunProgram(args, 20, out) == 0;
}

class HudProgramPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
        if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xdotool") || !orvtest::HaveProgram("python3"))
            GTEST_SKIP() << "needs Xvfb, xdotool and python3";
        app = dir.path() / "app";
        fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
    }
    std::vector<std::pair<std::string, std::string>> Environment(const orvtest::Xvfb& x) const {
        return {{"DISPLAY", x.name()},
                {"ORVANETZ_TOOLBOX", "sdl"},
                {"SDL_VIDEODRIVER", "x11"},
                {"ORVANETZ_GL_BACKEND", "window"},
                {"ORVANETZ_OUTPUT_CAPTURE", capture().string()}};
    }
    fs::path capture() const { return dir.path() / "output1.ppm"; }
    // The next picture of the given size that `check` accepts, within `seconds`.
    bool WaitForPicture(int width, double seconds, const std::function<bool(const orvtest::CapturedPicture&)>& check) {
        return orvtest::Eventually(seconds, [&] {
            return orvtest::ReadCapturedPicture(capture(), &picture) && picture.width == width && check(picture);
        });
    }
    // Output 1 full screen with its HUD on, through the web commands.
    void FullScreenWithHud(int port) {
        EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?gotofullscreen1=1").empty());
        EXPECT_TRUE(WaitForPicture(kScreenW, 60, [](const orvtest::CapturedPicture&) { return true; }))
            << picture.width;
        EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?HUDOn1=1").empty());
    }

    orvtest::TempDir dir;
    fs::path app;
    orvtest::CapturedPicture picture;
};

TEST_F(HudProgramPeer, WindowedOverlayThenAClickOnScreenSelectOpensStatsAndARestartKeepsIt) {
    orvtest::Xvfb x(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
    ASSERT_TRUE(x.ready());
    const CGRect screenSelect = PlacedWindow(kHudIDScreenSelect, kScreenW, kScreenH);
    const CGRect statsButton = StatsButton(screenSelect);
    // Stats opens with its top left corner in the output's centre, moved up and left as far as it
    // must to show whole.
    const MULTI_HUD_WINDOW* statsRow = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDStats));
    const int16_t opened[4] = {static_cast<int16_t>(std::min(0, kScreenW / 2 - statsRow->width)),
                               static_cast<int16_t>(std::min(0, kScreenH / 2 - statsRow->height)), statsRow->width,
                               statsRow->height};
    const CGRect stats = PlacedWindow(kHudIDStats, kScreenW, kScreenH, opened);
    int c[3] = {0, 0, 0};
    {
        orvtest::ProgramRun run(app, Environment(x));
        const int port = run.WebPort();
        ASSERT_GT(port, 0) << run.Log();

        // In its window the output shows the overlay alone: the banner's top line across it, the
        // two load rows' labels and the first row's bar past its label (the render task's own
        // load is some per cent of a frame).
        const CGRect overlay = PlacedWindow(kHudIDOverlay, kWindowW, kWindowH);
        int bar[3] = {0, 0, 0}, label[2][3] = {{0, 0, 0}, {0, 0, 0}};
        EXPECT_TRUE(WaitForPicture(kWindowW, 60, [&](const orvtest::CapturedPicture& p) {
            const auto labelFill = [](const int k[3]) {
                return std::abs(k[0] - 0x19) <= 4 && std::abs(k[1] - 0x33) <= 4 && std::abs(k[2] - 0x4C) <= 4;
            };
            return PixelAtGl(p, overlay.x + 250, overlay.y + 33, c) && c[0] < 120 && c[1] > 150 && c[2] > 150 &&
                   PixelAtGl(p, overlay.x + 31, overlay.y + 19 + 6, label[0]) && labelFill(label[0]) &&
                   PixelAtGl(p, overlay.x + 31, overlay.y + 5 + 6, label[1]) && labelFill(label[1]) &&
                   PixelAtGl(p, overlay.x + 66, overlay.y + 19 + 6, bar) && bar[1] > bar[0] + 40 && bar[1] > bar[2] + 40;
        })) << "banner " << Rgb(c) << " labels " << Rgb(label[0]) << " / " << Rgb(label[1]) << " bar " << Rgb(bar)
            << "\n" << run.Log();

        FullScreenWithHud(port);
        // Screen Select lists Stats, hidden; Stats is not drawn.
        ASSERT_TRUE(WaitForPicture(kScreenW, 60, [&](const orvtest::CapturedPicture& p) {
            const int b = ButtonBrightness(p, statsButton);
            return b > 30 && b < 250;
        })) << ButtonBrightness(picture, statsButton) << "\n" << run.Log();
        EXPECT_FALSE(StatsBackgroundShown(picture, stats, c)) << Rgb(c);

        // The mouse on the row's button, in screen coordinates (the output covers the display).
        const int clickX = static_cast<int>(statsButton.x + statsButton.width / 2);
        const int clickY = kScreenH - static_cast<int>(statsButton.y + statsButton.height / 2);
        std::string out;
        ASSERT_TRUE(XdoTool(x, {"mousemove", "--sync", std::to_string(clickX), std::to_string(clickY), "click", "1"}, &out))
            << out;
        EXPECT_TRUE(WaitForPicture(kScreenW, 60, [&](const orvtest::CapturedPicture& p) {
            return ButtonBrightness(p, statsButton) > 350 && StatsBackgroundShown(p, stats, c);
        })) << ButtonBrightness(picture, statsButton) << " " << Rgb(c) << "\n" << run.Log();

        // Layers (the fourth row) opens on top of the windows shown; its title bar dragged with the
        // mouse held moves it by as much as the mouse went. Like Stats it opens with its top left
        // corner in the output's centre, moved up and left as far as it must to show whole.
        CGRect layersButton = statsButton;
        layersButton.y -= 3 * 25;
        ASSERT_TRUE(XdoTool(x, {"mousemove", "--sync", std::to_string(clickX),
                                std::to_string(kScreenH - static_cast<int>(layersButton.y + layersButton.height / 2)),
                                "click", "1"},
                            &out))
            << out;
        EXPECT_TRUE(WaitForPicture(kScreenW, 60, [&](const orvtest::CapturedPicture& p) {
            return ButtonBrightness(p, layersButton) > 350;
        })) << ButtonBrightness(picture, layersButton);
        const MULTI_HUD_WINDOW* layersRow = GetMultiHUDRow(MultiHUDScreenFindPageForID(kHudIDLayers));
        const int openX = std::min(0, kScreenW / 2 - layersRow->width), openY = std::min(0, kScreenH / 2 - layersRow->height);
        const int titleX = kScreenW / 2 + openX + 200, titleY = kScreenH / 2 + openY + 7;
        // The title bar's colour where the drag takes hold of it: once the same point of the title
        // bar shows where the drag left it, the program has taken the whole drag.
        int title[3] = {0, 0, 0};
        ASSERT_TRUE(PixelAtGl(picture, titleX, kScreenH - titleY, title));
        // The drag counts from the press's own point to the release's own point, however late a
        // busy machine takes them: nothing here waits for the program between the steps.
        ASSERT_TRUE(XdoTool(x, {"mousemove", "--sync", std::to_string(titleX), std::to_string(titleY), "mousedown", "1",
                                "mousemove", "--sync", std::to_string(titleX - 40), std::to_string(titleY - 20),
                                "mousemove", "--sync", std::to_string(titleX - 100), std::to_string(titleY - 60),
                                "mouseup", "1"},
                            &out))
            << out;
        int moved[3] = {0, 0, 0};
        EXPECT_TRUE(WaitForPicture(kScreenW, 60, [&](const orvtest::CapturedPicture& p) {
            // (The title bar lies over whatever is under it, so its colour there is near, not equal.)
            return PixelAtGl(p, titleX - 100, kScreenH - (titleY - 60), moved) && std::abs(moved[0] - title[0]) <= 16 &&
                   std::abs(moved[1] - title[1]) <= 16 && std::abs(moved[2] - title[2]) <= 16;
        })) << "title bar " << Rgb(title) << ", where the drag left it " << Rgb(moved);
        // Its close box, 14 pixels square 2 in from the title bar's left end, now follows the
        // window: a click there hides Layers again.
        const int closeX = kScreenW / 2 + openX - 100 + 2 + 7, closeY = kScreenH / 2 + openY - 60 + 2 + 7;
        ASSERT_TRUE(XdoTool(x, {"mousemove", "--sync", std::to_string(closeX), std::to_string(closeY), "click", "1"},
                            &out))
            << out;
        EXPECT_TRUE(WaitForPicture(kScreenW, 60, [&](const orvtest::CapturedPicture& p) {
            const int b = ButtonBrightness(p, layersButton);
            return b > 30 && b < 250;
        })) << ButtonBrightness(picture, layersButton);
    }
    // The clean stop saved Stats as shown on output 1, with its place and size.
    const std::vector<int> saved =
        SavedIntegers(app / "RerIzizi__Settings.xml", {"HUDbyID/visible/0/12", "HUDbyID/xpos/0/12", "HUDbyID/ypos/0/12",
                                                      "HUDbyID/width/0/12", "HUDbyID/height/0/12"});
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0], 1);
    const int16_t stored[4] = {static_cast<int16_t>(saved[1]), static_cast<int16_t>(saved[2]),
                               static_cast<int16_t>(saved[3]), static_cast<int16_t>(saved[4])};
    EXPECT_EQ(stored[2], static_cast<int16_t>(stats.width));
    EXPECT_EQ(stored[3], static_cast<int16_t>(stats.height));
    // Layers closed where the drag left it.
    EXPECT_EQ(SavedIntegers(app / "RerIzizi__Settings.xml",
                            {"HUDbyID/visible/0/20", "HUDbyID/xpos/0/20", "HUDbyID/ypos/0/20"}),
              (std::vector<int>{0, std::min(0, kScreenW / 2 - 688) - 100, std::min(0, kScreenH / 2 - 449) - 60}));

    // The next start shows Stats again, where the settings put it, once the HUD is on.
    fs::remove(capture());
    fs::remove(app / "run.log");
    orvtest::ProgramRun run(app, Environment(x));
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    FullScreenWithHud(port);
    const CGRect kept = PlacedWindow(kHudIDStats, kScreenW, kScreenH, stored);
    EXPECT_TRUE(WaitForPicture(kScreenW, 60, [&](const orvtest::CapturedPicture& p) {
        return ButtonBrightness(p, statsButton) > 350 && StatsBackgroundShown(p, kept, c);
    })) << ButtonBrightness(picture, statsButton) << " " << Rgb(c) << "\n" << run.Log();
}

}  // namespace
