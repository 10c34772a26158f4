// The whole program under a JACK server with the dummy driver at 48 kHz and 64-frame periods
// (sound out, sound in and MIDI all through JACK): the server ends while the program plays its cue
// lists or while it starts, the program says that it went away, and a quit afterwards still ends it
// cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/audio/audio.h"
#include "support/demo_program.h"
#include "support/jack_server.h"
#include "support/test_support.h"

namespace {

// Waits until the start-up log holds `text`, up to `seconds`.
bool WaitForStartupLog(const orvtest::DemoProgram& demo, const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (demo.StartupLog().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool JackPlays() {
    std::string s;
    return orv::platform::audio::RtAudioUsable(&s) && s == "JACK";
}

// Why the program cannot be run under a JACK server of the test's own here ("" when it can).
std::string WhyNoJackRun() {
    if (!orvtest::HaveProgram("jackd")) return "jackd is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) return "the build made no demo folder (sanitizer build)";
    std::string before;
    if (orv::platform::audio::RtAudioUsable(&before) && before != "JACK") return "this machine plays through " + before;
    return "";
}

class DemoJackLossPeer : public ::testing::TestWithParam<bool> {};

}  // namespace

// Killed (its socket left behind) or stopped.
TEST_P(DemoJackLossPeer, TheServerEndingWhileTheShowPlaysLeavesAQuitThatEndsCleanly) {
    if (const std::string why = WhyNoJackRun(); !why.empty()) GTEST_SKIP() << why;
    orvtest::JackServer jack(JackPlays, "48000", "64");
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";

    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.Start({"ORVANETZ_TOOLBOX=offscreen", "ORVANETZ_AUDIO_BACKEND=rtaudio", "ORVANETZ_MIDI_BACKEND=rtmidi"}, 300));
    const int web = demo.WaitForWebServer();
    ASSERT_NE(web, 0) << demo.Output();
    ASSERT_TRUE(WaitForStartupLog(demo, "CM -- MIDI through JACK", demo.kStartupWait)) << demo.StartupLog();
    ASSERT_TRUE(WaitForStartupLog(demo, "Stream 0 Ch 1~2 JACK", demo.kStartupWait)) << demo.StartupLog();
    for (const char* list : {"1", "2", "3"}) {
        const std::string reply = orvtest::HttpGet(web, std::string("/commands/?StartPlayCueListNumber=") + list);
        EXPECT_NE(reply.find(" 204"), std::string::npos) << reply;
    }

    if (GetParam())
        jack.Kill();
    else
        jack.Stop();
    EXPECT_TRUE(WaitForStartupLog(demo, "CM -- the JACK server went away", 120)) << demo.StartupLog();
    // The program goes on after the loss: its web server still answers.
    EXPECT_NE(orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=1").find(" 204"), std::string::npos);

    EXPECT_EQ(demo.Stop(), 0) << demo.Ended() << "\n" << demo.Output() << "\n" << demo.StartupLog();
}

// Killed as soon as MIDI has its JACK clients, most often while start-up is still under way.
TEST(DemoJackLossDuringStartUpPeer, AServerKilledWhileTheProgramStartsLeavesAQuitThatEndsCleanly) {
    if (const std::string why = WhyNoJackRun(); !why.empty()) GTEST_SKIP() << why;
    orvtest::JackServer jack(JackPlays, "48000", "64");
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";

    orvtest::DemoProgram demo;
    ASSERT_TRUE(demo.Start({"ORVANETZ_TOOLBOX=offscreen", "ORVANETZ_AUDIO_BACKEND=rtaudio", "ORVANETZ_MIDI_BACKEND=rtmidi"}, 300));
    ASSERT_TRUE(WaitForStartupLog(demo, "CM -- MIDI through JACK", demo.kStartupWait)) << demo.StartupLog();
    jack.Kill();
    const int web = demo.WaitForWebServer();
    ASSERT_NE(web, 0) << demo.Output();
    EXPECT_TRUE(WaitForStartupLog(demo, "CM -- the JACK server went away", 120)) << demo.StartupLog();
    EXPECT_NE(orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=1").find(" 204"), std::string::npos);

    EXPECT_EQ(demo.Stop(), 0) << demo.Ended() << "\n" << demo.Output() << "\n" << demo.StartupLog();
}

INSTANTIATE_TEST_SUITE_P(ServerEnds, DemoJackLossPeer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IsKilled" : "Stops"; });
