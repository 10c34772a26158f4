// The crossfade FX in the shipped program: on a copy of the demo folder, the demo's generated
// movies in layers 2 and 3 and layer 1 set by curl to geometry FX 91 with FX 1 = 2 and FX 2 = 3;
// the intensities curl reads back for layers 2 and 3 crossfade and always sum to layer 1's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_program.h"

namespace {

std::string Curl(const std::string& url) {
    std::string out;
    if (FILE* p = ::popen(("curl -sS '" + url + "'").c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

std::vector<double> Values(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (double d; in >> d;) v.push_back(d);
    return v;
}

TEST(AutoFadeProgramPeer, CurlSeesTwoLayersCrossfade) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.Start());
    const int port = demo.WaitForWebServer();
    ASSERT_NE(port, 0) << demo.Output();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The counting movie (300 frames) in layer 2, the rings (75 frames) in layer 3; fades of 10.
    Curl(base + "/setparam/?Layer/Library/2=1&Layer/File/2=0&Layer/Library/3=1&Layer/File/3=1&Layer/Int/1=0.8"
                "&Layer/Inpoint/1=10&Layer/Outpoint/1=10&Layer/VisualFXparam/1/1=2&Layer/VisualFXparam/2/1=3"
                "&Layer/VisualFX/1=91");
    // The render task takes the settings on its next frames.
    for (int i = 0; i < 200; ++i) {
        const auto v = Values(Curl(base + "/getparam/?Layer/VisualFX/1&Layer/Int/1&Layer/CurrentFrame/1"));
        if (v.size() == 3 && v[0] == 91 && std::abs(v[1] - 0.8) < 0.01 && v[2] > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::set<std::string> seen;  // which of A, B or both showed
    for (int i = 0; i < 1500 && seen.size() < 3; ++i) {  // the cycle is 353 frames
        const auto v = Values(Curl(base + "/getparam/?Layer/Int/1&Layer/Int/2&Layer/Int/3"));
        ASSERT_EQ(v.size(), 3u);
        EXPECT_NEAR(v[1] + v[2], v[0], 0.011) << "layers 2 and 3 share layer 1's intensity";
        seen.insert(v[1] > 0.79 ? "A" : v[2] > 0.79 ? "B" : "both");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "both"})) << "a whole cycle: A, the fades and B";
}

}  // namespace
