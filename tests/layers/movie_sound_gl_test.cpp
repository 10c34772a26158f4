// A movie with sound played in layer 0 in the sound play modes, drawn onto an offscreen output:
// its pictures follow the sound output's clock (moved by hand here), whatever the render rate,
// and leaving the mode reopens the movie and steps it from frame 0 again.
#include <gtest/gtest.h>

#include <map>

#include "engine/engine.h"
#include "engine/engine_test_support.h"
#include "engine/movie_open.h"
#include "engine/movie_sound.h"
#include "engine/texture_load.h"
#include "layers/draw_contents.h"
#include "layers/geometry_fx.h"
#include "layers/layer_updates.h"
#include "platform/media/test_movies.h"

namespace {

using namespace orv;

std::map<std::pair<int, int>, std::string> gFiles;

bool FindFile(int16_t library, int16_t file, std::string* path, std::string* name) {
    auto it = gFiles.find({library, file});
    if (it == gFiles.end()) return false;
    *path = it->second;
    *name = "clip";
    return true;
}

void DrawLayerZero(int32_t, ONEGLOUTPUT* o) {
    const int w = o->context->width(), h = o->context->height();
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double r = static_cast<double>(h) / w;
    glOrtho(-1, 1, -r, r, 5, -5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ONEGLMOVIE* m = GetGLMovie(0);
    m->fragmentTarget = 0;
    DrawContents(m, 0, true);
}

constexpr int kRate = 48000;
constexpr int kPerFrame = kRate / 25;

class MovieSoundGl : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        SetMaxOrvLayers(2, 1);
        gFiles.clear();
        RegisterEngineMovieSource({FindFile, nullptr, nullptr, nullptr});
        EngineOutputsSeam outputs{};
        outputs.GetIsOrvaneIIIFullScreen = [](int16_t) -> uint8_t { return 1; };
        RegisterEngineOutputs(outputs);
        EngineHudSeam hud{};
        hud.glContextDrawCompositedLayers = DrawLayerZero;
        RegisterEngineHud(hud);
        platform::SetGlBackend(platform::GlBackend::Headless);
        SetRenderTaskThreadEnabled(false);
        ORV_PORT port;
        port.bounds = ORV_RECT16{0, 0, 48, 64};
        SetOrvIIICurrentVisiblePort(0, port, nullptr);
        ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
        GetGLOutput(0)->drawMode = 5;
        ForgetMovieTextureNames();
        InstallTaskNeededSoonerCallback(false);
        ResetGeometryTable();
        RegisterLayerDrawing();
        UseManualMovieSoundClock(kRate);
    }
    void TearDown() override {
        OrvaneIIIShutDown();
        ShutDownMovieSound();
        ResetEngineMovieSource();
        ResetEngineSeams();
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
        const auto path = dir.path() / "movie.mov";
        std::string log;
        ASSERT_TRUE(orvtest::MakeTestMovie(path, spec, &log)) << log;
        gFiles[{1, 1}] = path.string();
        Param(28, 1);
        Param(29, 1);
        Param(7, 1.0f);
        Param(5, 1.0f);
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
