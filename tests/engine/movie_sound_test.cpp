// The sound play modes of a layer, driven through the movie timer's step for such a layer with
// the sound output's clock moved by hand: the movie's time follows the clock, and the rules of
// the six modes (looping, the intensity gate, the retrigger) and of speed, play range and volume
// decide rate and time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "engine/movie_open.h"
#include "engine/movie_sound.h"
#include "engine/texture_load.h"
#include "platform/audio/audio.h"
#include "support/test_movies.h"
#include "support/jack_server.h"
#include "support/startup_log.h"

namespace {

using namespace orv;

int LogCount(const char* text) { return static_cast<int>(orvtest::StartupLogLinesWith(text).size()); }

constexpr int kRate = 48000;
constexpr int kPerFrame = kRate / 25;  // output frames per movie frame of a 25 fps movie

class MovieSoundModes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // 30 frames at 25 fps with a 440 Hz tone; the same pictures without sound.
        orvtest::MovieSpec spec;
        spec.frames = 30;
        spec.fps = 25;
        spec.audio = true;
        spec.toneHz = 440;
        dir = new orvtest::TempDir();
        std::string log;
        ASSERT_TRUE(orvtest::MakeTestMovie(dir->path() / "tone.mov", spec, &log)) << log;
        spec.audio = false;
        ASSERT_TRUE(orvtest::MakeTestMovie(dir->path() / "mute.mov", spec, &log)) << log;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        orvtest::ResetEngineState();
        SetMaxOrvLayers(2, 2);
        orvtest::UseTestMediaLibrary();
        orvtest::FileInLibrary(1, 1, dir->path() / "tone.mov", "tone.mov");
        orvtest::FileInLibrary(1, 2, dir->path() / "mute.mov", "mute.mov");
        UseManualMovieSoundClock(kRate);
        m = GetGLMovie(0);
        m->layerIndex = 0;
        m->playingWithAudio = 0;
        m->appliedRate = 0;
    }
    void TearDown() override {
        ShutDownMovieSound();
        DisposeLayerMovie(GetGLMovie(0));
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
    }
    void Open(int file) {
        ASSERT_TRUE(GetMovieOrvIII(m, 1, static_cast<int16_t>(file), 0));
        ASSERT_EQ(m->frameCount.load(), 30);
        m->requestedFrame = -1;
        m->playingWithAudio = 0;
        m->appliedRate = 0;
    }
    void Param(int p, float v) { m->parameters[static_cast<size_t>(p)].value = v; }
    // Lets the output run for `frames` movie frames' worth of sound, then one movie-timer tick.
    MOVIE_SOUND_STATUS Tick(int frames) {
        if (frames > 0) {
            EXPECT_TRUE(AdvanceMovieSoundClock(static_cast<size_t>(frames * kPerFrame)));
        }
        DoSoundPlayModeForLayer(m);
        StopUnusedMovieSounds();
        MOVIE_SOUND_STATUS s;
        EXPECT_TRUE(GetMovieSoundStatus(0, &s));
        return s;
    }
    ONEGLMOVIE* m = nullptr;
    static orvtest::TempDir* dir;
};
orvtest::TempDir* MovieSoundModes::dir = nullptr;

// Each row runs a mode through ticks: before each tick the output plays `advance` movie frames
// at the rate the previous tick left, with the intensity given for the tick; after it the movie
// stands at `frame` (its time in movie frames) with `rate`. The movie's play range is frames
// 0..29, so its end is the time of frame 29.
TEST_F(MovieSoundModes, RateAndTimeFollowTheModeRules) {
    struct Step {
        int advance;
        float intensity;
        int frame;
        double rate;
    };
    struct Row {
        const char* name;
        int mode;
        float speed;     // "Layer/Playspeed"
        float in, out;   // "Layer/Inpoint", "Layer/Outpoint"
        std::vector<Step> steps;
    };
    constexpr float T = 1.0f / 300.0f;  // the intensity threshold itself
    const std::vector<Row> rows = {
        {"PLAudio plays once and stays at the end", 70, 0, 0, 0,
         {{0, 1, 0, 1}, {10, 1, 10, 1}, {10, 0, 20, 1}, {15, 0, 29, 1}, {5, 1, 29, 1}}},
        {"PLAudioLoop wraps to the start", 71, 0, 0, 0, {{0, 1, 0, 1}, {20, 1, 20, 1}, {12, 1, 3, 1}, {29, 1, 3, 1}}},
        {"PL Audio Int > 0 stands while the intensity is off", 72, 0, 0, 0,
         {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 1, 0, 1}, {10, 1, 10, 1}, {10, 0, 20, 0}, {10, T, 20, 0},
          {10, 1, 20, 1}, {20, 1, 29, 1}}},
        {"PL AudioLoop Int > 0 loops while on", 74, 0, 0, 0,
         {{0, 1, 0, 1}, {25, 1, 25, 1}, {10, 0, 6, 0}, {10, 1, 6, 1}, {10, 1, 16, 1}}},
        {"PL Audio Retrigger > 0 restarts when switched on", 73, 0, 0, 0,
         {{0, 1, 0, 1}, {10, 1, 10, 1}, {0, 0, 10, 0}, {10, 0, 10, 0}, {0, 1, 0, 1}, {5, 1, 5, 1}, {5, T, 10, 1},
          {10, 1, 20, 1}, {20, 1, 29, 1}}},
        {"PL AudioLoop Retrigger > 0 restarts and loops", 75, 0, 0, 0,
         {{0, 0, 0, 0}, {0, 1, 0, 1}, {12, 1, 12, 1}, {0, 0, 12, 0}, {0, 1, 0, 1}, {31, 1, 2, 1}}},
        {"speed 255 plays at twice the rate", 71, 255, 0, 0, {{0, 1, 0, 2}, {5, 1, 10, 2}, {10, 1, 1, 2}}},
        {"speed 1 stands", 70, 1, 0, 0, {{0, 1, 0, 0}, {10, 1, 0, 0}}},
        {"speed 130 plays at the movie's rate", 70, 130, 0, 0, {{0, 1, 0, 1}, {10, 1, 10, 1}}},
        {"in and out points bound the loop", 71, 0, 10, 20, {{0, 1, 10, 1}, {5, 1, 15, 1}, {5, 1, 11, 1}}},
        {"out not above in: to the end of the movie", 70, 0, 20, 5, {{0, 1, 20, 1}, {5, 1, 25, 1}, {10, 1, 29, 1}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        orvtest::ResetEngineState();
        orvtest::RegisterMovieSource();
        SetMaxOrvLayers(2, 2);
        Open(1);
        Param(16, static_cast<float>(r.mode));
        Param(1, r.speed);
        Param(30, r.in);
        Param(31, r.out);
        Param(40, 255);
        m->previousIntensity = 0;
        int tick = 0;
        for (const Step& s : r.steps) {
            SCOPED_TRACE("tick " + std::to_string(tick++));
            Param(7, s.intensity);
            const MOVIE_SOUND_STATUS st = Tick(s.advance);
            EXPECT_EQ(st.timeFrames / kPerFrame, s.frame);
            EXPECT_DOUBLE_EQ(st.rate, s.rate);
            EXPECT_EQ(st.looping, r.mode == 71 || r.mode == 74 || r.mode == 75);
        }
        ShutDownMovieSound();
        UseManualMovieSoundClock(kRate);
    }
}

// Entering: the texture cycle starts at C, "Layer/CurrentFrame" follows the clock, and the
// frame asked of the movie is the one whose time has come. Volume: 256 is full.
TEST_F(MovieSoundModes, EnteringCurrentFrameAndVolume) {
    Open(1);
    m->textureLoadState = kA_LOADED;
    Param(16, 70);
    Param(7, 1);
    Param(40, 255);
    MOVIE_SOUND_STATUS st = Tick(0);
    EXPECT_EQ(m->textureLoadState.load(), kC_LOAD);
    EXPECT_EQ(m->playingWithAudio, 1);
    EXPECT_TRUE(st.hasSound);
    EXPECT_EQ(st.sampleRate, kRate);
    EXPECT_FLOAT_EQ(st.gain, 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(m->appliedRate, 65536.0f);
    EXPECT_EQ(m->requestedFrame, 0);

    // Half-way through frame 7 (in the movie's time units, 1/25 s): frame 7.
    ASSERT_TRUE(AdvanceMovieSoundClock(7 * kPerFrame + kPerFrame / 2));
    Param(40, 128);
    st = Tick(0);
    EXPECT_EQ(m->currentMovieTime, 7);
    EXPECT_FLOAT_EQ(m->parameters[37].value.load(), 7.0f);
    EXPECT_EQ(m->requestedFrame, 7);
    EXPECT_FLOAT_EQ(st.gain, 0.5f);
    // A frame is asked for only while a texture is free for it.
    m->textureLoadState = kC_LOADED;
    Tick(2);
    EXPECT_EQ(m->requestedFrame, 7);
    m->textureLoadState = kA_LOAD;
    Tick(0);
    EXPECT_EQ(m->requestedFrame, 9);

    for (auto [volume, gain] : {std::pair{0, 0.0f}, {-3, 0.0f}, {1, 1 / 256.0f}, {256, 1.0f}, {1000, 1.0f}})
        EXPECT_FLOAT_EQ(MovieSoundGain(volume), gain) << volume;
}

// What comes out of the output: the movie's 440 Hz tone at the layer's volume, silence when
// the volume is 0 or the movie stands.
TEST_F(MovieSoundModes, TheToneIsMixedAtTheLayersVolume) {
    Open(1);
    Param(16, 70);
    Param(7, 1);
    auto rms = [&](float volume, double* crossings) {
        Param(40, volume);
        Tick(0);
        EXPECT_TRUE(WaitForMovieSoundBuffered(0, 4800, 5000));
        std::vector<float> out;
        EXPECT_TRUE(AdvanceMovieSoundClock(4800, &out));
        double sum = 0;
        int changes = 0;
        for (size_t f = 0; f < 4800; ++f) {
            sum += static_cast<double>(out[2 * f]) * out[2 * f];
            EXPECT_FLOAT_EQ(out[2 * f], out[2 * f + 1]);
            if (f > 0 && (out[2 * f] < 0) != (out[2 * f - 2] < 0)) ++changes;
        }
        if (crossings) *crossings = changes;
        return std::sqrt(sum / 4800);
    };
    double crossings = 0;
    const double full = rms(256, &crossings);
    EXPECT_GT(full, 0.03);
    EXPECT_NEAR(crossings, 88, 3) << "440 Hz over 0.1 s";
    EXPECT_NEAR(rms(128, nullptr), full / 2, full * 0.02);
    EXPECT_EQ(rms(0, nullptr), 0.0);
    Param(40, 256);
    Param(1, 1);  // speed 0: the movie stands and plays nothing
    Tick(0);
    std::vector<float> out;
    ASSERT_TRUE(AdvanceMovieSoundClock(4800, &out));
    for (float v : out) ASSERT_EQ(v, 0.0f);
}

// A movie without a sound track in a sound mode: its pictures still run at the movie's own
// rate on the output's clock, silently, with one log line saying so.
TEST_F(MovieSoundModes, MovieWithoutSoundKeepsItsRate) {
    const int before = LogCount("mute.mov has no sound track");
    Open(2);
    Param(16, 71);
    Param(7, 1);
    MOVIE_SOUND_STATUS st = Tick(0);
    EXPECT_FALSE(st.hasSound);
    EXPECT_DOUBLE_EQ(st.rate, 1.0);
    std::vector<float> out;
    ASSERT_TRUE(AdvanceMovieSoundClock(12 * kPerFrame, &out));
    for (float v : out) ASSERT_EQ(v, 0.0f);
    st = Tick(0);
    EXPECT_EQ(st.timeFrames / kPerFrame, 12);
    st = Tick(20);
    EXPECT_EQ(st.timeFrames / kPerFrame, 3);  // looped
    EXPECT_EQ(LogCount("mute.mov has no sound track"), before + 1);
}

// A layer the movie timer no longer plays with sound (it left the sound modes, or lost its
// movie) is silenced at the end of the tick; coming back opens the sound again.
TEST_F(MovieSoundModes, VoicesOfLayersThatStoppedAreReleased) {
    Open(1);
    Param(16, 71);
    Param(7, 1);
    Tick(0);
    MOVIE_SOUND_STATUS st;
    EXPECT_TRUE(GetMovieSoundStatus(0, &st));
    StopUnusedMovieSounds();  // a tick in which the layer was not in a sound mode
    EXPECT_FALSE(GetMovieSoundStatus(0, &st));
    EXPECT_FALSE(st.attached);
    st = Tick(5);
    EXPECT_TRUE(st.attached);
    EXPECT_TRUE(st.hasSound);
    ShutDownMovieSound();
    EXPECT_FALSE(GetMovieSoundStatus(0, &st));
}

// Plays a layer in "PLAudio" on the output the machine offers (as the program does, no clock
// moved by hand) for a while of real time; the movie's time afterwards, in output frames, and
// the time that passed.
int64_t PlayOnTheRealOutput(ONEGLMOVIE* m, MOVIE_SOUND_STATUS* st, double* seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) {
        DoSoundPlayModeForLayer(m);
        StopUnusedMovieSounds();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(GetMovieSoundStatus(0, st));
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return st->timeFrames;
}

class MovieSoundOutputChoice : public MovieSoundModes {
protected:
    void SetUp() override {
        MovieSoundModes::SetUp();
        ShutDownMovieSound();  // no manual clock: the output is chosen as the program does
        if (const char* v = std::getenv("ORVANETZ_AUDIO_BACKEND")) saved = v;
    }
    void TearDown() override {
        if (saved.empty()) ::unsetenv("ORVANETZ_AUDIO_BACKEND");
        else ::setenv("ORVANETZ_AUDIO_BACKEND", saved.c_str(), 1);
        MovieSoundModes::TearDown();
    }
    // Opens the movie with the tone in "PLAudio" at full intensity and plays it on the output.
    int64_t PlayTone(MOVIE_SOUND_STATUS* st, double* seconds) {
        Open(1);
        Param(16, 70);
        Param(7, 1);
        return PlayOnTheRealOutput(m, st, seconds);
    }
    std::string saved;
};

// Without a sound card (or told so), the stand-in output runs on real time: the movie moves on
// at its own rate, never ahead of the clock on the wall, and the log says there is no device.
TEST_F(MovieSoundOutputChoice, WithoutADeviceTheMovieKeepsRealTime) {
    ::setenv("ORVANETZ_AUDIO_BACKEND", "none", 1);
    const int before = LogCount("Movie sound: no audio device");
    MOVIE_SOUND_STATUS st;
    double seconds = 0;
    const int64_t t = PlayTone(&st, &seconds);
    EXPECT_TRUE(st.hasSound);
    EXPECT_GT(t, 0);
    EXPECT_LE(t, static_cast<int64_t>(seconds * st.sampleRate) + 256);
    EXPECT_EQ(LogCount("Movie sound: no audio device"), before + 1);
}

class MovieSoundOutputPeer : public MovieSoundOutputChoice {};

// With a JACK server running, the movie's sound goes to it through RtAudio and the movie's time
// comes from JACK's clock.
TEST_F(MovieSoundOutputPeer, PlaysThroughAJackServer) {
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "jackd not installed";
    std::string system;
    if (platform::audio::RtAudioUsable(&system) && system != "JACK") GTEST_SKIP() << "this machine plays through " << system;
    orvtest::JackServer jack([] {
        std::string s;
        return platform::audio::RtAudioUsable(&s) && s == "JACK";
    });
    ASSERT_TRUE(jack.up()) << "JACK server did not start";
    ::unsetenv("ORVANETZ_AUDIO_BACKEND");
    const int before = LogCount("Movie sound: playing through JACK");
    MOVIE_SOUND_STATUS st;
    double seconds = 0;
    const int64_t t = PlayTone(&st, &seconds);
    EXPECT_TRUE(st.hasSound);
    EXPECT_EQ(st.sampleRate, 48000);
    EXPECT_GT(t, 0) << "JACK's clock did not move the movie";
    EXPECT_EQ(LogCount("Movie sound: playing through JACK"), before + 1);
    // The server goes away: the movie goes on, silently, on the stand-in's clock.
    const int stopped = LogCount("stopped; movies go on without sound");
    jack.Stop();
    // RtAudio closes the stream within milliseconds; when libjack leaves that closing waiting (now
    // and then on a loaded machine), the loss is seen after 3 s without callbacks instead.
    for (int i = 0; i < 30 && LogCount("stopped; movies go on without sound") == stopped; ++i)
        PlayOnTheRealOutput(m, &st, &seconds);
    const int64_t t2 = PlayOnTheRealOutput(m, &st, &seconds);
    EXPECT_GT(t2, t);
    EXPECT_EQ(LogCount("stopped; movies go on without sound"), stopped + 1);
}

}  // namespace
