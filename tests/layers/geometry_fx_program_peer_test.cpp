// Built-in geometry FX in the shipped program: on a copy of the demo folder, the demo's first
// preset puts layer 1 on output 1; curl selects the effect, and the picture output 1 draws is
// read back.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>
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

// "test charts": a white square steps round the cells (-0.5, -0.5), (0, -0.5), (0, 0),
// (-0.5, 0) one a frame; nothing of the layer's movie is drawn.
TEST(GeometryFxProgramPeer, TestChartSquareStepsRoundItsCells) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram demo;
    // The lower cells lie where a windowed output's HUD overlay draws: it is left without artwork.
    ASSERT_TRUE(demo.StartCapturing({demo.WithoutHudArtwork()}));
    const int port = demo.WaitForWebServer();
    ASSERT_NE(port, 0) << demo.Output();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    Curl(base + "/commands/?RunPreset=1");
    Curl(base + "/setparam/?Layer/VisualFX/1=109");
    // Cells in the order the square visits them, one step a frame.
    const double cells[4][2] = {{-0.5, -0.5}, {0, -0.5}, {0, 0}, {-0.5, 0}};
    std::vector<std::pair<unsigned, int>> seen;  // (picture frame, step of the lit cell)
    unsigned frame = demo.WaitForPicture(0).frame + 10;
    for (int i = 0; i < 200 && seen.size() < 24; ++i) {
        const orvtest::CapturedPicture p = demo.WaitForPicture(frame);
        ASSERT_TRUE(p.valid());
        frame = p.frame + 1;
        int step = -1, count = 0;
        for (int c = 0; c < 4; ++c)
            if (Brightness(p, cells[c][0], cells[c][1]) > 600) {
                step = c;
                ++count;
            }
        if (Brightness(p, 0.6, 0.4) > 30) continue;  // the large square's frames
        ASSERT_EQ(count, 1) << "frame " << p.frame << ": one small square, alone on a black output";
        seen.emplace_back(p.frame, step);
    }
    ASSERT_GE(seen.size(), 8u);
    // The step follows the frame count: one fixed offset between them for every picture.
    const unsigned offset = (static_cast<unsigned>(seen[0].second) + 4 - seen[0].first % 4) % 4;
    std::set<int> steps;
    for (const auto& [f, step] : seen) {
        EXPECT_EQ(static_cast<unsigned>(step), (f + offset) % 4) << "frame " << f;
        steps.insert(step);
    }
    EXPECT_GE(steps.size(), 2u);
}

}  // namespace
