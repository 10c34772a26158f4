// The shipped program on a copy of the demo folder under an X server of the test's own, output 1
// full screen (1024 x 768) with its HUD on, as the HUD window tests that use a real mouse start
// it: where the HUD windows lie (from the program's own window table), the pixels of the picture
// the program captures, and clicks and keys through xdotool. Coordinates are the output's GL
// coordinates (origin bottom left).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hud/kit/multi_hud.h"
#include "support/program_run.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace orvtest {

class HudProgramPeer {
public:
    static constexpr int kScreenW = 1024, kScreenH = 768;

    // Why the program cannot run here ("" when it can): not built, a build without the demo
    // folder (or without `demoFile` in it), no Xvfb or xdotool.
    static std::string Unavailable(const std::string& demoFile = "Media Library/001 Demo") {
        if (!std::filesystem::exists(BinaryDir() / "src" / "orvanetz")) return "orvanetz is not built";
        if (!std::filesystem::exists(BinaryDir() / "demo" / demoFile)) return "the build made no demo folder (sanitizer build)";
        if (!HaveProgram("Xvfb") || !HaveProgram("xdotool")) return "needs Xvfb and xdotool";
        return "";
    }

    // Copies the demo folder, starts the X server and the program on it, sends output 1 full
    // screen and turns its HUD on (web commands).
    ::testing::AssertionResult Start() {
        const std::filesystem::path app = dir_.path() / "demo";
        std::filesystem::copy(BinaryDir() / "demo", app, std::filesystem::copy_options::recursive);
        x_ = std::make_unique<Xvfb>(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
        if (!x_->ready()) return ::testing::AssertionFailure() << "the X server did not start";
        capture_ = dir_.path() / "output1.ppm";
        run_ = std::make_unique<ProgramRun>(app, std::vector<std::pair<std::string, std::string>>{
                                                     {"DISPLAY", x_->name()},
                                                     {"ORVANETZ_TOOLBOX", "sdl"},
                                                     {"SDL_VIDEODRIVER", "x11"},
                                                     {"ORVANETZ_GL_BACKEND", "window"},
                                                     {"ORVANETZ_OUTPUT_CAPTURE", capture_.string()}});
        port_ = run_->WebPort();
        if (port_ <= 0) return ::testing::AssertionFailure() << "no web port\n" << run_->Log();
        if (HttpGet(port_, "/commands/?gotofullscreen1=1").empty())
            return ::testing::AssertionFailure() << "full screen not taken\n" << run_->Log();
        if (!Eventually(60, [&] { return FullScreenPicture(); }))
            return ::testing::AssertionFailure() << "no full-screen picture\n" << run_->Log();
        if (HttpGet(port_, "/commands/?HUDOn1=1").empty()) return ::testing::AssertionFailure() << "HUD not turned on";
        return ::testing::AssertionSuccess();
    }

    int port() const { return port_; }
    std::string Log() const { return run_ ? run_->Log() : std::string(); }

    // The newest captured picture, read when it is full screen.
    bool FullScreenPicture() { return ReadCapturedPicture(capture_, &picture_) && picture_.width == kScreenW; }
    // A pixel of the newest full-screen picture.
    bool Pixel(float glX, float glY, int c[3]) {
        return FullScreenPicture() && picture_.Pixel(static_cast<int>(glX), kScreenH - 1 - static_cast<int>(glY), c);
    }
    // A pixel within `tolerance` of the colour (r, g, b).
    bool PixelNear(float glX, float glY, int r, int g, int b, int tolerance) {
        int c[3] = {0, 0, 0};
        return Pixel(glX, glY, c) && std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance &&
               std::abs(c[2] - b) <= tolerance;
    }

    // xdotool on the test's X server; `out` gets what it printed.
    bool Xdo(std::vector<std::string> args, std::string* out) const {
        args.insert(args.begin(), {"env", "DISPLAY=" + x_->name(), "xdotool"});
        return RunProgram(args, 20, out) == 0;
    }
    // The program's visible windows, stacked bottom to top, with their places: what a failed click
    // may have landed on.
    std::string Windows() const {
        std::string out;
        Xdo({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@", "getwindowgeometry", "%@"}, &out);
        return out;
    }
    bool Click(float glX, float glY, std::string* out) const {
        return Xdo({"mousemove", "--sync", X(glX), Y(glY), "click", "1"}, out);
    }
    // A screenshot of the whole X screen (xwd), what the toolbox's own windows (an open pop-up
    // menu) show over the output too; read with XwdPixel in X server coordinates.
    bool Screenshot(std::string* xwd) const {
        const std::filesystem::path file = dir_.path() / "screen.xwd";
        if (RunProgram({"xwd", "-root", "-silent", "-display", x_->name(), "-out", file.string()}, 20) != 0) return false;
        *xwd = ReadFile(file);
        return !xwd->empty();
    }
    // X server coordinates of output coordinates, as xdotool takes them.
    static std::string X(float glX) { return std::to_string(static_cast<int>(glX)); }
    static std::string Y(float glY) { return std::to_string(kScreenH - static_cast<int>(glY)); }

    // The window of `id` as the drawing loop places it on the output: Screen Select's height
    // follows its listed rows, and `librariesIndex` gets the Libraries row's place among them. A
    // freely placed window opens with its top left corner in the output's centre, moved up and
    // left as far as it must to show whole.
    static orv::CGRect PlacedWindow(int32_t id, int* librariesIndex = nullptr) {
        using namespace orv;
        ResetMultiHUD();
        const MULTI_HUD_WINDOW* row = GetMultiHUDRow(MultiHUDScreenFindPageForID(id));
        int16_t x = row->out[0].x, y = row->out[0].y, w = row->width, h = row->height;
        int listed = 0;
        for (int32_t r = 0; r < kMultiHudRows; ++r) {
            const MULTI_HUD_WINDOW* other = GetMultiHUDRow(r);
            const bool farMix = other->id >= kHudIDFirstMix + 32 && other->id <= kHudIDLastMix;
            if (!(other->flags & kHudWinListed) || (other->flags & kHudWinDisabled) || farMix) continue;
            if (librariesIndex && other->id == kHudIDLibraries) *librariesIndex = listed;
            ++listed;
        }
        if (id == kHudIDScreenSelect) h = static_cast<int16_t>(25 * (listed + 2));
        if (row->kind == 6) {
            if (w <= kScreenW) x = static_cast<int16_t>(std::min<int>(x, kScreenW / 2 - w));
            if (h <= kScreenH) y = static_cast<int16_t>(std::min<int>(y, kScreenH / 2 - h));
        }
        return PlaceMultiHUDWindow(row->kind, w, h, &x, &y, kScreenW, kScreenH);
    }

private:
    TempDir dir_;
    std::unique_ptr<Xvfb> x_;
    std::unique_ptr<ProgramRun> run_;
    std::filesystem::path capture_;
    CapturedPicture picture_;
    int port_ = 0;
};

}  // namespace orvtest
