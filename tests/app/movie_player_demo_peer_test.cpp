// The demo show's movie player, the whole program on an X server of the test's own: cue list 2
// loads the demo movie into player 1 and plays it, so "Movie Preview 1" shows its frames; cue list
// 3, which follows "Movie 1 Time", fires its layer cue (layer 4 to half intensity) as the movie
// passes 00:00:02:00; a control-panel Stop of player 1 from the web stops the pictures.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "support/demo_program.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
};

// Where a window of that name lies on the screen (xwininfo), or x = -1.
Geometry WindowGeometry(const std::string& display, const std::string& name, const std::string& scratch) {
    Geometry g;
    const std::string command = "DISPLAY=" + display + " xwininfo -name '" + name + "' > " + scratch + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return g;
    const std::string text = orvtest::ReadFile(scratch);
    auto number = [&](const char* key) {
        const size_t at = text.find(key);
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::string(key).size());
    };
    g.x = number("Absolute upper-left X:");
    g.y = number("Absolute upper-left Y:");
    g.width = number("Width:");
    g.height = number("Height:");
    return g;
}

// The colour at a point of the screen, as 0xRRGGBB (or -1).
long ScreenPixel(const std::string& display, const std::string& shot, int x, int y) {
    const std::string command = "DISPLAY=" + display + " xwd -root -silent > " + shot;
    if (std::system(command.c_str()) != 0) return -1;
    uint8_t rgb[3];
    if (!orvtest::XwdPixel(orvtest::ReadFile(shot), x, y, rgb)) return -1;
    return (long{rgb[0]} << 16) | (long{rgb[1]} << 8) | rgb[2];
}

double Intensity(int web, int layer) {
    const std::string reply = orvtest::HttpGet(web, "/getparam/?Layer/Int/" + std::to_string(layer));
    // The body is the last line of the reply: the value as "%f".
    if (reply.find(" 200") == std::string::npos) return -1;
    size_t end = reply.find_last_not_of("\r\n");
    if (end == std::string::npos) return -1;
    const size_t line = reply.find_last_of('\n', end);
    return std::atof(reply.c_str() + (line == std::string::npos ? 0 : line + 1));
}

}  // namespace

TEST(MoviePlayerDemoPeer, ListTwoPlaysTheMovieListThreeFollowsItAndAPanelStopStopsIt) {
    for (const char* tool : {"Xvfb", "xwd", "xwininfo"})
        if (!orvtest::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::Xvfb x("1280x1024x24");
    ASSERT_TRUE(x.ready());
    orvtest::TempDir dir;
    const std::string shot = (dir.path() / "screen.xwd").string();
    const std::string info = (dir.path() / "info.txt").string();

    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.Start({"DISPLAY=" + x.name(), "ORVANETZ_TOOLBOX=sdl", "SDL_VIDEODRIVER=x11"}, 300));
    const int web = demo.WaitForWebServer(120);
    ASSERT_NE(web, 0) << demo.Output().substr(0, 4000);

    Geometry stage;
    for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end && stage.x < 0;) {
        stage = WindowGeometry(x.name(), "Movie Preview 1", info);
        if (stage.x < 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_GE(stage.x, 0) << "no window \"Movie Preview 1\"\n" << demo.Output().substr(0, 4000);
    ASSERT_EQ(stage.width, 320);
    EXPECT_DOUBLE_EQ(Intensity(web, 4), 1.0);

    const auto started = Clock::now();
    std::string reply = orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=2");
    ASSERT_NE(reply.find(" 204"), std::string::npos) << reply;
    reply = orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=3");
    ASSERT_NE(reply.find(" 204"), std::string::npos) << reply;

    // List 3's cue: layer 4 at half intensity once the movie has passed 2 s.
    double fired = -1;
    for (auto end = started + std::chrono::seconds(60); Clock::now() < end && fired < 0;) {
        const double now = std::chrono::duration<double>(Clock::now() - started).count();
        if (std::abs(Intensity(web, 4) - 0.5) < 1e-6) fired = now;
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(fired, 0) << "list 3's layer cue did not fire\n" << demo.Output().substr(0, 4000);
    EXPECT_GE(fired, 1.9) << "the cue fired before the movie reached 2 s";

    // The movie's frames in the stage window: its colour changes from frame to frame. The window
    // may still be taking its place on the screen (windows without a saved place move to a free
    // one after the first idle pass), so where it lies is asked again each time.
    std::set<long> colours;
    int px = stage.x + 8, py = stage.y + 8;
    for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end && colours.size() < 4;) {
        const Geometry now = WindowGeometry(x.name(), "Movie Preview 1", info);
        if (now.x >= 0) px = now.x + 8, py = now.y + 8;
        const long c = ScreenPixel(x.name(), shot, px, py);
        if (c > 0 && c != 0xFFFFFF) colours.insert(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_GE(colours.size(), 4u) << "\"Movie Preview 1\" shows no changing frames";
    if (colours.size() < 4 && std::getenv("ORV_KEEP_SHOT")) std::system(("cp " + shot + " /tmp/movie-shot.xwd").c_str());

    // Stop player 1 from the web: the picture stands still.
    reply = orvtest::HttpGet(web, "/commands/?ControlPanel=23,0,1,0,0");
    ASSERT_NE(reply.find(" 204"), std::string::npos) << reply;
    bool still = false;
    for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end && !still;) {
        const long a = ScreenPixel(x.name(), shot, px, py);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const long b = ScreenPixel(x.name(), shot, px, py);
        still = a > 0 && a == b;
    }
    EXPECT_TRUE(still) << "the movie went on after Stop";
    EXPECT_EQ(demo.Stop(), 0) << demo.Output().substr(0, 4000);
}
