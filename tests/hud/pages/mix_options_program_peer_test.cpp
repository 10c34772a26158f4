// The shipped program on the demo under an X server of the test's own, output 1 full screen with
// its HUD on and the "Mixes" window open (from the settings): a real mouse (xdotool) presses
// "Blend Left OFF" in the window's edge-blend section and chooses "BLEND 12.50%" from its menu;
// the web server then reads mix 1's left edge as 0.125000, and the button shows the blend's
// colour. Where the button lies is computed from the section heights the window lays out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenW = 1280, kScreenH = 1024;
// The window: its top left 200 left of and 500 above the output's centre, 380 x 740.
constexpr int kLeft = kScreenW / 2 - 200, kTop = kScreenH / 2 - 500;

std::string Rgb(const int c[3]) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

bool Near(const int c[3], int r, int g, int b) {
    return std::abs(c[0] - r) <= 8 && std::abs(c[1] - g) <= 8 && std::abs(c[2] - b) <= 8;
}

class MixOptionsProgramPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
        if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xdotool") || !orvtest::HaveProgram("python3"))
            GTEST_SKIP() << "needs Xvfb, xdotool and python3";
        app = dir.path() / "app";
        fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
        // The Mixes window shown on output 1, placed and sized as the stored HUD settings say.
        std::string out;
        ASSERT_EQ(orvtest::RunProgram({"python3", "-c",
                                       "import plistlib, sys\n"
                                       "p = sys.argv[1]\n"
                                       "d = plistlib.load(open(p, 'rb'))\n"
                                       "d.update({'HUDbyID/visible/0/288': 1, 'HUDbyID/xpos/0/288': -200,\n"
                                       "          'HUDbyID/ypos/0/288': -500, 'HUDbyID/width/0/288': 380,\n"
                                       "          'HUDbyID/height/0/288': 740})\n"
                                       "plistlib.dump(d, open(p, 'wb'))\n",
                                       (app / "RerIzizi__Settings.xml").string()},
                                      30, &out),
                  0)
            << out;
    }
    fs::path capture() const { return dir.path() / "output1.ppm"; }
    bool WaitForPicture(double seconds, const std::function<bool(const orvtest::CapturedPicture&)>& check) {
        return orvtest::Eventually(seconds, [&] {
            return orvtest::ReadCapturedPicture(capture(), &picture) && picture.width == kScreenW && check(picture);
        });
    }
    orvtest::TempDir dir;
    fs::path app;
    orvtest::CapturedPicture picture;
};

TEST_F(MixOptionsProgramPeer, ChoosingALeftEdgeBlendFromTheWindowSetsTheMixParameter) {
    orvtest::Xvfb x(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
    ASSERT_TRUE(x.ready());
    orvtest::ProgramRun run(app, {{"DISPLAY", x.name()},
                                  {"ORVANETZ_TOOLBOX", "sdl"},
                                  {"SDL_VIDEODRIVER", "x11"},
                                  {"ORVANETZ_GL_BACKEND", "window"},
                                  {"ORVANETZ_OUTPUT_CAPTURE", capture().string()}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?gotofullscreen1=1").empty());
    ASSERT_TRUE(WaitForPicture(60, [](const orvtest::CapturedPicture&) { return true; })) << run.Log();
    EXPECT_FALSE(orvtest::HttpGet(port, "/commands/?HUDOn1=1").empty());
    // Mix 1 shown as a layer preview has the shortest sub-mix section (253 pixels), so the edge
    // blends lie in the window's area without scrolling: the area's top is 76 below the window's,
    // the sections start 10 under it: sub-mix 253, layers 193, type 30, blending 50, then "Left"
    // and its button 50 down.
    EXPECT_FALSE(orvtest::HttpGet(port, "/setparam/?Mix/Type/1=30").empty());
    EXPECT_FALSE(orvtest::HttpGet(port, "/setparam/?Mix/edgeBlendLeftSize/1=0").empty());
    const int buttonTop = kTop + 76 + 10 + 253 + 193 + 30 + 50 + 50 - 14;  // screen y grows down
    const int buttonX = kLeft + 2 + 40, buttonW = 90, buttonH = 14;
    // The button's fill, inside its outline below the text: grey while off.
    const auto fill = [&](const orvtest::CapturedPicture& p, int c[3]) {
        return p.Pixel(buttonX + 3, buttonTop + buttonH - 3, c);
    };
    int c[3] = {0, 0, 0};
    ASSERT_TRUE(WaitForPicture(60, [&](const orvtest::CapturedPicture& p) { return fill(p, c) && Near(c, 0x33, 0x33, 0x33); }))
        << "Blend Left OFF " << Rgb(c) << "\n" << run.Log();

    // Press the button, then (the menu opens 5 pixels right of the press, 18 pixels a row:
    // "OFF", "BLEND 10.00%", "BLEND 12.50%", ...) release on the third row.
    const int pressX = buttonX + buttonW / 2, pressY = buttonTop + buttonH / 2;
    std::string out;
    ASSERT_TRUE(orvtest::RunProgram({"env", "DISPLAY=" + x.name(), "xdotool", "mousemove", "--sync",
                                     std::to_string(pressX), std::to_string(pressY), "mousedown", "1", "sleep", "1",
                                     "mousemove", "--sync", std::to_string(pressX + 60), std::to_string(pressY + 2 * 18 + 9),
                                     "sleep", "0.5", "mouseup", "1"},
                                    30, &out) == 0)
        << out;
    std::string value;
    EXPECT_TRUE(orvtest::Eventually(60, [&] {
        value = orvtest::HttpGet(port, "/getparam/?Mix/edgeBlendLeftSize/1");
        return value.find("0.125000") != std::string::npos;
    })) << value << "\n" << run.Log();
    // The button now shows the blend's colour.
    EXPECT_TRUE(WaitForPicture(60, [&](const orvtest::CapturedPicture& p) { return fill(p, c) && Near(c, 0xFF, 0x7F, 0x33); }))
        << "Blend Left 12.50% " << Rgb(c);
}

}  // namespace
