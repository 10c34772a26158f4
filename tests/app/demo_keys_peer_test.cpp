// The demo show's key patch: pressing Q plays cue list 1 from its third cue. The key comes from
// a scripted input timeline of the headless toolbox, as a keyboard would send it; the list's
// position is read over HTTP.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/demo_program.h"

namespace {

int CurrentCueIndex(int port) {
    const std::string reply = orvtest::HttpGet(port, "/commands/?GetCurrentCueNumber");
    const size_t crlf = reply.find("\r\n\r\n"), lf = reply.find("\n\n");
    if (crlf == std::string::npos && lf == std::string::npos) return -1;
    return crlf != std::string::npos && crlf < lf ? std::atoi(reply.c_str() + crlf + 4) : std::atoi(reply.c_str() + lf + 2);
}

TEST(DemoKeysPeer, QPlaysTheTourFromItsThirdCue) {
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram demo;
    // The key comes once the show has surely loaded; the list does not move before it.
    const auto script = demo.app() / "keys.txt";
    {
        std::FILE* f = std::fopen(script.string().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("6000 key q\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(demo.Start({"ORVANETZ_TOOLBOX=offscreen", "ORVANETZ_INPUT_SCRIPT=" + script.string()}));
    const int port = demo.WaitForWebServer();
    ASSERT_NE(port, 0) << demo.Output();
    const int before = CurrentCueIndex(port);
    ASSERT_GE(before, 0) << orvtest::HttpGet(port, "/commands/?GetCurrentCueNumber");
    EXPECT_LE(before, 1) << "the tour waits at its start";
    int after = before;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (after < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        after = CurrentCueIndex(port);
    }
    // Cue 3 was fired and the list plays on from there.
    EXPECT_GE(after, 4) << demo.Output();
    EXPECT_EQ(demo.Stop(), 0);
}

}  // namespace
