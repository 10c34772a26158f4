// The demo folder's live inputs, end to end: video input 1 runs the generated colour bars, a
// layer set over HTTP to library 255 file 0 shows them on output 1, and the web commands switch
// the input off and on again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/demo_program.h"

namespace {

class LiveInputDemoGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    }
    orvtest::DemoProgram demo;
};

// The number of colour bars (white, yellow, cyan, green, magenta, red, blue, black) seen along row
// y in their order from left to right; 0 when one comes out of order.
int BarsInOrder(const orvtest::CapturedPicture& p, int y) {
    static constexpr int kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    int last = -1, seen = 0;
    for (int x = 0; x < p.width; ++x) {
        const uint8_t* c = p.at(x, y);
        for (int b = 0; b < 8; ++b) {
            if (std::abs(c[0] - kBars[b][0]) + std::abs(c[1] - kBars[b][1]) + std::abs(c[2] - kBars[b][2]) > 30) continue;
            if (b < last) return 0;
            if (b > last) ++seen;
            last = b;
        }
    }
    return seen;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(LiveInputDemoGl, ColourBarsOnALibrary255LayerAndTheWebSwitch) {
    ASSERT_TRUE(demo.StartCapturing());
    const int port = demo.WaitForWebServer();
    ASSERT_NE(port, 0) << demo.Output();
    for (const char* path : {"/setparam/?Layer/Library/2=255", "/setparam/?Layer/File/2=0", "/setparam/?Layer/Int/2=1",
                             "/setparam/?Layer/Size/2=1"}) {
        const std::string reply = orvtest::HttpGet(port, path);
        ASSERT_EQ(reply.rfind("HTTP/1.0 2", 0), 0u) << path << "\n" << reply;
    }
    // The idle timer starts 2 s after the device: wait for a picture with the bars across it.
    orvtest::CapturedPicture p;
    bool bars = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bars && std::chrono::steady_clock::now() < end) {
        p = demo.WaitForPicture(p.frame + 1);
        if (!p.valid()) break;
        // Near the top edge (above whatever the demo's other layers draw in the middle), left to
        // right: the bars in their order, at least six of the eight across the output.
        bars = BarsInOrder(p, p.height / 20) >= 6;
    }
    std::string seen;
    if (p.valid())
        for (int x = 0; x < p.width; x += p.width / 16) {
            const uint8_t* c = p.at(x, p.height / 20);
            seen += std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + " ";
        }
    ASSERT_TRUE(bars) << "no colour bars on output 1: " << seen << "\n" << demo.Output().substr(0, 4000);

    // A record control layer (geometry FX 88) on video input 1, recording forward: its head runs
    // through the 120 entries of the demo's frame store and wraps to the start.
    for (const char* path : {"/setparam/?Layer/VisualFX/3=88", "/setparam/?Layer/Playmode/3=2"}) {
        const std::string reply = orvtest::HttpGet(port, path);
        ASSERT_EQ(reply.rfind("HTTP/1.0 2", 0), 0u) << path << "\n" << reply;
    }
    auto head = [&] {
        const std::string reply = orvtest::HttpGet(port, "/getparam/?Layer/CurrentFrame/3");
        const size_t body = reply.find("\n\n");
        return body == std::string::npos ? -1.0 : std::atof(reply.c_str() + body + 2);
    };
    double highest = -1, previous = -1;
    bool wrapped = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!wrapped && std::chrono::steady_clock::now() < until) {
        const double h = head();
        highest = std::max(highest, h);
        if (previous > 100 && h < previous) wrapped = true;
        if (h >= 0) previous = h;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(wrapped) << "the record head reached " << highest;
    EXPECT_LE(highest, 119);

    const std::string off = orvtest::HttpGet(port, "/commands/?videoinputoff=1");
    EXPECT_EQ(off.rfind("HTTP/1.0 2", 0), 0u) << off;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string on = orvtest::HttpGet(port, "/commands/?videoinputon=1");
    EXPECT_EQ(on.rfind("HTTP/1.0 2", 0), 0u) << on;
    // The machine commands run on the main thread's device pass; standard output reaches the log
    // file when the program ends.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
    EXPECT_EQ(Count(demo.Output(), "Init Video Input 0"), 2u) << "the input was not started again";
}

}  // namespace
