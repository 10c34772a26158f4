// A movie with sound played in layer 0 in the sound play modes, drawn onto an offscreen output:
// its pictures follow the sound output's clock (moved by hand here), whatever the render rate,
// and leaving the mode reopens the movie and steps it from frame 0 again.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/engine_test_support.h"
#include "engine/movie_open.h"
#include "engine/movie_sound.h"
#include "engine/texture_load.h"
#include "layers/layer_zero_output.h"
#include "support/test_movies.h"

namespace {

using namespace orv;

constexpr int kRate = 48000;
constexpr int kPerFrame = kRate / 25;

class MovieSoundGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
        UseManualMovieSoundClock(kRate);
    }
    void TearDown() override {
        OrvaneIIIShutDown();
        ShutDownMovieSound();
        orvtest::LeaveTestMediaLibrary();
        SetMaxOrvLayers(2, 32);
    }
    void Param(int p, float v) { GetGLMovie(0)->parameters[static_cast<size_t>(p)].value = v; }
    // One render frame, then the movie timer's work on this thread.
    void Frame() {
        RenderOneFrame();
        ServiceMovieTimer();
    }
    int CentreFrame(int* distance) {
        ONEGLOUTPUT* o = GetGLOutput(0);
        o->context->MakeCurrent();
        auto px = o->context->ReadPixels(o->context->width() / 2, o->context->height() / 2, 1, 1);
        return orvtest::NearestFrame(px[0], px[1], px[2], 50, distance);
    }
    void LoadMovie(bool withSound) {
        orvtest::MovieSpec spec;
        spec.frames = 50;
        spec.fps = 25;
        spec.audio = withSound;
        spec.toneHz = 440;
        ASSERT_NO_FATAL_FAILURE(orvtest::ShowMovieInLayerZero(dir.path() / "movie.mov", spec));
        Param(40, 255);
    }
    // Frames shown after each step in which the sound clock moved `perStep` movie frames.
    std::vector<int> Play(int steps, int perStep, int renderFramesPerStep = 1) {
        std::vector<int> shown;
        for (int i = 0; i < steps; ++i) {
            EXPECT_TRUE(AdvanceMovieSoundClock(static_cast<size_t>(perStep * kPerFrame)));
            for (int k = 0; k < renderFramesPerStep; ++k) Frame();
            int d = 0;
            shown.push_back(CentreFrame(&d));
            EXPECT_LE(d, 14) << "step " << i;
        }
        return shown;
    }
    orvtest::TempDir dir;
};

// "PLAudio": one movie frame of sound between render frames shows the next frame each time, also
// when the output draws twice per movie frame; at play speed 2.0 every second frame is shown.
// The pictures never run ahead of the sound.
TEST_F(MovieSoundGl, PicturesFollowTheSoundClock) {
    LoadMovie(true);
    Param(16, 70);
    for (int i = 0; i < 3; ++i) Frame();  // open, enter the mode, first picture
    ASSERT_EQ(GetGLMovie(0)->frameCount.load(), 50);
    ASSERT_EQ(GetGLMovie(0)->playingWithAudio, 1);
    MOVIE_SOUND_STATUS st;
    ASSERT_TRUE(GetMovieSoundStatus(0, &st));
    EXPECT_TRUE(st.hasSound);

    std::vector<int> shown = Play(8, 1);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] + 1) << "step " << i;
    ASSERT_TRUE(GetMovieSoundStatus(0, &st));
    EXPECT_LE(shown.back(), st.timeFrames / kPerFrame);

    shown = Play(4, 1, 2);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] + 1) << "50 Hz step " << i;

    Param(1, 255);  // play speed 2.0
    Frame();
    shown = Play(6, 1);
    for (size_t i = 2; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] + 2) << "double speed step " << i;
}

// Leaving the sound mode: the movie is opened anew, the layer steps from frame 0 in the new mode
// and its sound stops.
TEST_F(MovieSoundGl, LeavingTheSoundModeReopensTheMovie) {
    LoadMovie(true);
    Param(16, 71);
    for (int i = 0; i < 3; ++i) Frame();
    Play(10, 1);
    ASSERT_GT(GetGLMovie(0)->parameters[37].value.load(), 5.0f);
    Param(16, 0);  // "InFrame", in point 0
    Frame();
    EXPECT_EQ(GetGLMovie(0)->playingWithAudio, 0);
    MOVIE_SOUND_STATUS st;
    EXPECT_FALSE(GetMovieSoundStatus(0, &st));
    EXPECT_EQ(GetGLMovie(0)->loadedMovieKey.load(), -1);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(GetGLMovie(0)->loadedMovieKey.load(), (1 << 16) | 1);
    int d = 0;
    EXPECT_EQ(CentreFrame(&d), 0);
}

// No sound track: the layer still plays at the movie's own rate on the clock, and nothing
// breaks when the clock runs past the end of a looping movie.
TEST_F(MovieSoundGl, MovieWithoutSoundPlaysItsPictures) {
    LoadMovie(false);
    Param(16, 71);
    for (int i = 0; i < 3; ++i) Frame();
    MOVIE_SOUND_STATUS st;
    ASSERT_TRUE(GetMovieSoundStatus(0, &st));
    EXPECT_FALSE(st.hasSound);
    std::vector<int> shown = Play(60, 1);
    int wraps = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        if (shown[i] < shown[i - 1]) ++wraps;
        else EXPECT_EQ(shown[i], shown[i - 1] + 1) << "step " << i;
    }
    EXPECT_EQ(wraps, 1);
}

}  // namespace
