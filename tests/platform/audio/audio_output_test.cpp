// Sound output streams: the stand-in's clock (real and manual), the choice of backend, and a
// real RtAudio stream on a JACK server with the dummy driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "support/jack_server.h"
#include "support/test_support.h"

namespace {

using namespace orv::platform::audio;

// Counts what the output took, on which thread, and fills every sample with 1.0 so that the test
// sees the gain applied to it.
struct Counter {
    std::atomic<int64_t> frames{0};
    std::atomic<int> calls{0};
    std::atomic<int> channels{0};
    std::atomic<bool> otherThread{false};
    std::thread::id creator = std::this_thread::get_id();
};

void CountingRender(void* context, float* out, size_t frames, int channels) {
    auto* c = static_cast<Counter*>(context);
    c->frames.fetch_add(static_cast<int64_t>(frames));
    for (size_t f = 0; f < frames; ++f)
        for (int ch = 0; ch < channels; ++ch) out[f * static_cast<size_t>(channels) + static_cast<size_t>(ch)] = 1.0f;
    c->calls.fetch_add(1);
    c->channels.store(channels);
    if (std::this_thread::get_id() != c->creator) c->otherThread.store(true);
}

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) {
            old_ = v;
            had_ = true;
        }
    }
    ~EnvGuard() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The stand-in takes frames at the real rate on its own thread: over a stretch of wall-clock time
// it never gets ahead of that time (it is a clock, not a sink that runs free), and it keeps up
// with it to within a device block and the scheduler's delays. Stopped, its clock stands.
TEST(AudioStandIn, ClockFollowsRealTime) {
    Counter counter;
    AudioStreamFormat f;
    f.sampleRate = 48000;
    f.bufferFrames = 256;
    std::string why;
    auto t0 = std::chrono::steady_clock::now();
    auto s = OpenAudioOutput(AudioBackendKind::None, f, CountingRender, &counter, &why);
    ASSERT_TRUE(s) << why;
    EXPECT_EQ(s->kind(), AudioBackendKind::None);
    EXPECT_EQ(s->deviceName(), "no audio device");
    EXPECT_TRUE(s->IsRunning());
    EXPECT_FALSE(s->Advance(100));  // a real-clock stream cannot be driven by hand
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const int64_t played = s->FramesPlayed();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LE(played, static_cast<int64_t>(elapsed * 48000) + 256);
    EXPECT_GE(played, static_cast<int64_t>(0.4 * 48000 * 0.5));
    EXPECT_EQ(played % 256, 0) << "frames go in device-sized blocks";
    EXPECT_TRUE(counter.otherThread.load());
    EXPECT_EQ(counter.channels.load(), 2);

    s->Stop();
    EXPECT_FALSE(s->IsRunning());
    const int64_t stopped = s->FramesPlayed();
    // Read once it has stopped: while it runs, the next block may be rendered between the reads.
    EXPECT_EQ(stopped, counter.frames.load()) << "every frame played was rendered, and no more";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(s->FramesPlayed(), stopped);
}

// Driven by hand: exactly the frames asked for, rendered on the caller's thread, with the master
// volume applied to what comes out.
TEST(AudioStandIn, ManualClockRendersExactlyWhatIsAdvanced) {
    Counter counter;
    AudioStreamFormat f;
    f.sampleRate = 44100;
    f.channels = 2;
    f.manualClock = true;
    auto s = OpenAudioOutput(AudioBackendKind::None, f, CountingRender, &counter, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sampleRate(), 44100);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s->FramesPlayed(), 0) << "no clock of its own";
    std::vector<float> out(1000 * 2, -7.0f);
    ASSERT_TRUE(s->Advance(1000, out.data()));
    EXPECT_EQ(s->FramesPlayed(), 1000);
    EXPECT_FALSE(counter.otherThread.load());
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1999], 1.0f);
    for (float g : {0.5f, 0.0f, 3.0f, -1.0f}) {
        s->SetVolume(g);
        ASSERT_TRUE(s->Advance(10, out.data()));
        const float expected = g < 0 ? 0.0f : g > 1 ? 1.0f : g;
        EXPECT_FLOAT_EQ(s->volume(), expected);
        EXPECT_FLOAT_EQ(out[5], expected) << "volume " << g;
    }
    EXPECT_EQ(s->FramesPlayed(), 1040);
    s->Stop();
    EXPECT_FALSE(s->Advance(10));
    EXPECT_EQ(s->FramesPlayed(), 1040);
}

// Environment variable, then setting, then what the machine has; names that mean nothing are
// passed over.
TEST(AudioBackendChoice, EnvironmentThenSettingThenMachine) {
    EnvGuard guard("ORVANETZ_AUDIO_BACKEND");
    AudioBackendKind k{};
    EXPECT_TRUE(ParseAudioBackendName("RtAudio", &k));
    EXPECT_EQ(k, AudioBackendKind::RtAudio);
    EXPECT_TRUE(ParseAudioBackendName("none", &k));
    EXPECT_EQ(k, AudioBackendKind::None);
    EXPECT_FALSE(ParseAudioBackendName("alsa", &k));
    EXPECT_STREQ(AudioBackendName(AudioBackendKind::RtAudio), "rtaudio");

    const bool machineHasOne = RtAudioUsable(nullptr);
    const AudioBackendKind byMachine = machineHasOne ? AudioBackendKind::RtAudio : AudioBackendKind::None;
    struct Row {
        const char* env;  // null: unset
        const char* setting;
        AudioBackendKind expected;
        const char* how;  // start of the reason, null: the machine decides
    };
    const Row rows[] = {
        {"none", "rtaudio", AudioBackendKind::None, "ORVANETZ_AUDIO_BACKEND"},
        {"RTAUDIO", "none", AudioBackendKind::RtAudio, "ORVANETZ_AUDIO_BACKEND"},
        {nullptr, "none", AudioBackendKind::None, "setting"},
        {"bogus", "rtaudio", AudioBackendKind::RtAudio, "setting"},
        {"", "None", AudioBackendKind::None, "setting"},
        {nullptr, "", byMachine, nullptr},
        {"bogus", "bogus", byMachine, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.env ? r.env : "(unset)") + " / " + r.setting);
        if (r.env) ::setenv("ORVANETZ_AUDIO_BACKEND", r.env, 1);
        else ::unsetenv("ORVANETZ_AUDIO_BACKEND");
        std::string how;
        EXPECT_EQ(ChooseAudioBackend(r.setting, &how), r.expected);
        if (r.how) {
            EXPECT_EQ(how, r.how);
        } else {
            EXPECT_FALSE(how.empty());
        }
    }
}

// Without a JACK server or a sound card RtAudio is refused with a reason before anything is
// opened, and asking for it anyway gives no stream rather than a crash.
TEST(AudioRtAudio, RefusedWhereNothingCanPlay) {
    std::string system;
    if (RtAudioUsable(&system)) GTEST_SKIP() << "this machine plays through " << system;
    EXPECT_NE(system.find("no JACK server"), std::string::npos) << system;
    std::string why;
    Counter counter;
    EXPECT_EQ(OpenAudioOutput(AudioBackendKind::RtAudio, AudioStreamFormat{}, CountingRender, &counter, &why), nullptr);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(counter.calls.load(), 0);
}

// A real stream: RtAudio on a JACK server with the dummy driver takes the server's rate, calls
// back on JACK's thread and its clock runs; the server gone, RtAudio is no longer offered.
TEST(AudioRtAudioPeer, JackStreamOpensAndItsClockAdvances) {
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "jackd not installed";
    std::string before;
    if (RtAudioUsable(&before) && before != "JACK") GTEST_SKIP() << "this machine plays through " << before;
    Counter counter;
    {
        orvtest::JackServer jack([] {
            std::string s;
            return RtAudioUsable(&s) && s == "JACK";
        });
        ASSERT_TRUE(jack.up()) << "JACK server did not start";
        EnvGuard guard("ORVANETZ_AUDIO_BACKEND");
        ::unsetenv("ORVANETZ_AUDIO_BACKEND");
        std::string how;
        EXPECT_EQ(ChooseAudioBackend("", &how), AudioBackendKind::RtAudio);
        EXPECT_EQ(how, "found JACK");

        AudioStreamFormat f;
        f.sampleRate = 44100;  // the server runs at 48000: the stream takes the server's rate
        f.name = "orvtest-audio";
        std::string why;
        auto s = OpenAudioOutput(AudioBackendKind::RtAudio, f, CountingRender, &counter, &why);
        ASSERT_TRUE(s) << why;
        EXPECT_EQ(s->kind(), AudioBackendKind::RtAudio);
        EXPECT_EQ(s->deviceName().rfind("JACK", 0), 0u) << s->deviceName();
        EXPECT_EQ(s->sampleRate(), 48000);
        EXPECT_EQ(s->channels(), 2);
        EXPECT_TRUE(s->IsRunning());
        int64_t played = 0;
        for (int i = 0; i < 200 && played < 48000 / 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            played = s->FramesPlayed();
        }
        EXPECT_GE(played, 48000 / 4) << "the stream's clock did not run";
        EXPECT_TRUE(counter.otherThread.load());
        EXPECT_EQ(counter.channels.load(), 2);
        s->Stop();
        EXPECT_FALSE(s->IsRunning());
    }
    std::string after;
    EXPECT_FALSE(RtAudioUsable(&after) && after == "JACK") << "the server is gone";
}

}  // namespace
