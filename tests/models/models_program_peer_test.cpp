// The shipped program with the demo folder's cube: the start-up log names what slot 0 holds, and a
// layer on "Model 1" shows its movie inside the cube's outline, black around it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/demo_program.h"

namespace {

void Curl(const std::string& url) {
    if (FILE* p = ::popen(("curl -sS -o /dev/null '" + url + "'").c_str(), "r")) ::pclose(p);
}

// The brightness at layer units (x, y) of an output 2 units wide, y up, centred.
int Brightness(const orvtest::CapturedPicture& p, double x, double y) {
    const double halfHeight = static_cast<double>(p.height) / p.width;
    const int px = static_cast<int>((x + 1) / 2 * p.width), py = static_cast<int>((halfHeight - y) / (2 * halfHeight) * p.height);
    const uint8_t* c = p.at(px, py);
    return c[0] + c[1] + c[2];
}

TEST(ModelsProgramPeer, TheDemoCubeLoadsAndALayerShowsItsMovieOnIt) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.StartCapturing({demo.WithoutHudArtwork()}));
    const int port = demo.WaitForWebServer();
    ASSERT_NE(port, 0) << demo.Output();
    EXPECT_NE(demo.StartupLog().find("Model slot 0: 000 Cube.obj, 8 vertices, 12 triangles, 2 groups, 0 materials"),
              std::string::npos)
        << demo.StartupLog().substr(0, 4000);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    Curl(base + "/commands/?RunPreset=1");
    // The plain plane first: the movie covers the corner the cube leaves black. New pictures are
    // taken until each shows what is asserted, for a minute and a half at most (a busy machine
    // opens the movie and the model late).
    const auto nextPicture = [&] { return demo.WaitForPicture(demo.WaitForPicture(0).frame + 1); };
    orvtest::CapturedPicture plane;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
         std::chrono::steady_clock::now() < until;) {
        plane = nextPicture();
        ASSERT_TRUE(plane.valid());
        if (Brightness(plane, -0.9, 0.45) > 60) break;
    }
    ASSERT_GT(Brightness(plane, -0.9, 0.45), 60) << "the movie should fill the output";
    Curl(base + "/setparam/?Layer/VisualFX/1=160");
    const auto onTheCube = [](const orvtest::CapturedPicture& p) {
        return Brightness(p, -0.9, 0.45) < 20 && Brightness(p, 0.9, 0.45) < 20 && Brightness(p, 0.0, 0.0) > 60 &&
               Brightness(p, -0.3, 0.3) > 60;
    };
    orvtest::CapturedPicture cube;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
         std::chrono::steady_clock::now() < until;) {
        cube = nextPicture();
        ASSERT_TRUE(cube.valid());
        if (onTheCube(cube)) break;
    }
    EXPECT_LT(Brightness(cube, -0.9, 0.45), 20) << "black outside the cube";
    EXPECT_LT(Brightness(cube, 0.9, 0.45), 20) << "black outside the cube";
    EXPECT_GT(Brightness(cube, 0.0, 0.0), 60) << "the movie inside it";
    EXPECT_GT(Brightness(cube, -0.3, 0.3), 60) << "the movie inside it";
}

}  // namespace
