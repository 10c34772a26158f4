// The demo folder's audio channels, the whole program under a JACK server with the dummy driver
// at 44.1 kHz: channel 1 holds the demo's beep from start-up, a cue list with a Play cue on
// channel 1 plays it, and jack_rec hears 440 Hz on the program's audio ports.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "support/demo_program.h"
#include "support/jack_server.h"
#include "support/test_support.h"

namespace {

// The program's audio channel ports ("OrvaneTZ Audio:..."), its outputs only.
std::vector<std::string> AudioPorts() {
    // The result comes from pairs of lines: a port's name, then an indented line with its
    // properties. The name is therefore kept in last until the properties line after it tells
    // whether the port is an output.
    std::string text;
    orvtest::RunProgram({"jack_lsp", "-p"}, 10, &text);
    std::vector<std::string> ports;
    std::istringstream lines(text);
    std::string last;
    for (std::string l; std::getline(lines, l);) {
        if (l.find("properties:") != std::string::npos) {
            if (l.find("output") != std::string::npos && last.rfind("OrvaneTZ Audio", 0) == 0) ports.push_back(last);
        } else {
            last = l;
        }
    }
    return ports;
}

// The loud stretch of a recording (mono floats) and its frequency by zero crossings.
double LoudFrequency(const std::vector<float>& s, int rate, size_t* loudFrames) {
    // Starting with first past the end and last at 0 makes a recording with no loud sample come
    // out as first > last, so its length is 0 and not a wrapped-around subtraction.
    size_t first = s.size(), last = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > 0.05f) {
            first = std::min(first, i);
            last = i;
        }
    *loudFrames = first < last ? last - first : 0;
    // Under a tenth of a second (4410 frames at 44100) there are too few crossings to measure, so
    // the answer is 0 Hz, which also keeps the division below from dividing by zero.
    if (*loudFrames < static_cast<size_t>(rate) / 10) return 0;
    size_t crossings = 0;
    // Starts one past first, so that s[i - 1] stays inside the loud stretch.
    for (size_t i = first + 1; i <= last; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    // A tone crosses zero twice in each period: 880 crossings over 44100 frames at 44100 Hz give
    // 880 / 2 / 1.0 = 440.
    return crossings / 2.0 / (static_cast<double>(*loudFrames) / rate);
}

}  // namespace

TEST(DemoAudioChannelPeer, ACueOnChannelOnePlaysTheBeepThroughJack) {
    for (const char* p : {"jackd", "jack_rec", "jack_lsp", "sox"})
        if (!orvtest::HaveProgram(p)) GTEST_SKIP() << p << " is not installed";
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    std::string before;
    if (orv::platform::audio::RtAudioUsable(&before) && before != "JACK") GTEST_SKIP() << "this machine plays through " << before;
    orvtest::JackServer jack(
        [] {
            std::string s;
            return orv::platform::audio::RtAudioUsable(&s) && s == "JACK";
        },
        "44100", "512");
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";

    orvtest::DemoProgram demo;
    const std::filesystem::path work = demo.app().parent_path();
    // A list of the test's own: a Play cue on audio channel 1 (device 64, channel mask 1).
    const std::filesystem::path show = demo.app() / "Quorla Media Library" / "Demo.show";
    std::string text = orvtest::ReadFile(show);
    // The new list goes in just before the key patches section; without that marker, insert at
    // npos would throw, hence the assertion.
    const size_t keys = text.find("=Key_Patches");
    ASSERT_NE(keys, std::string::npos);
    text.insert(keys,
                "[9,Beep test,ABS,16,0,0,0,3,0:0:0:0,0:0:30:0,0:0:0:0,0\r"
                "@0,64,2,0,0,0:0:0:0,0:0:0:0,Beep on audio channel 1,*,0,*,*,0,*,*,0,0,1,0,0,0,0,0,0,0,0,0,0,0\r]\r\r");
    // The stream is a temporary, so the show is flushed and closed at the end of this statement,
    // before the program starts.
    std::ofstream(show, std::ios::binary) << text;

    ASSERT_TRUE(demo.Start({"ORVANETZ_TOOLBOX=offscreen", "ORVANETZ_AUDIO_BACKEND=rtaudio"}, 300));
    const int web = demo.WaitForWebServer();
    ASSERT_NE(web, 0) << demo.Output();
    // The cue needs its sound, so nothing is played before the channel's line is in the output.
    ASSERT_TRUE(demo.WaitForOutput("CA channel 1: ")) << demo.Output();
    EXPECT_NE(demo.Output().find("Beep 440Hz.aif loaded"), std::string::npos) << demo.Output();
    EXPECT_NE(demo.StartupLog().find("Stream 0 Ch 1~2 JACK"), std::string::npos) << demo.StartupLog();
    std::vector<std::string> ports;
    // The ports may appear some time after the web server answers: up to 100 looks, 100 ms apart.
    // Both are needed, since they are indexed below.
    for (int i = 0; i < 100 && ports.size() != 2; ++i) {
        ports = AudioPorts();
        if (ports.size() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(ports.size(), 2u) << demo.Output();

    const std::string wav = (work / "heard.wav").string();
    // Recording begins before the cue is fired, so the five seconds hold the beep from its start.
    orvtest::ChildProgram rec({"jack_rec", "-f", wav, "-d", "5", ports[0], ports[1]}, (work / "rec.txt").string());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // jack_rec connects (the recording is long enough either way)
    const std::string reply = orvtest::HttpGet(web, "/commands/?StartPlayCueListNumber=9");
    EXPECT_NE(reply.find(" 204"), std::string::npos) << reply;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rec.Running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(rec.Running()) << "jack_rec did not finish";
    const std::string raw = (work / "heard.f32").string();
    // The samples become headerless 32-bit floats that can be copied straight into a vector; remix
    // 1 keeps only the first recorded port.
    ASSERT_EQ(orvtest::RunProgram({"sox", wav, "-t", "f32", "-c", "1", raw, "remix", "1"}, 30, nullptr), 0);
    const std::string bytes = orvtest::ReadFile(raw);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    size_t loud = 0;
    const double hz = LoudFrequency(samples, 44100, &loud);
    // 44100 * 8 / 10 is 35280 frames, or 0.8 s, measured from the first loud sample to the last,
    // with any quiet between them counted in.
    EXPECT_GT(loud, 44100u * 8 / 10) << "about a second of beep; " << demo.Output();
    EXPECT_NEAR(hz, 440, 5);
    EXPECT_EQ(demo.Stop(), 0) << demo.Output();
}
