// Layers of the running media server as the program wires them: what a layer with nothing to show
// draws over the layers under it, and the movie length that the layer's "Layer/MovieLength" slot
// carries to the effects that read it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

#include "engine/layer.h"
#include "engine/parameters.h"
#include "engine/texture_load.h"
#include "liveinput/sound_fx.h"
#include "outputs/output_capture.h"
#include "program_media_server.h"

namespace {

using namespace orv;

constexpr int kFrames = 30;
constexpr int kParamCurrentFrame = 37, kParamLength = 79;

class ProgramLayerPicturesGl : public orvtest::ProgramMediaServer {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramMediaServer::SetUp());
        orvtest::MovieSpec movie;
        movie.frames = kFrames;
        ASSERT_NO_FATAL_FAILURE(AddMovie(1, "counting", movie));
        ASSERT_NO_FATAL_FAILURE(StartMediaServer(3));
        SetOutputCaptureEnabled(true);
        // Layer 0 shows the movie standing on its first frame; layers 1 (no media chosen) and
        // 2 (a file the library does not have) lie over it at full size and intensity.
        for (int layer = 0; layer < 3; ++layer) {
            Set(layer, kParamIntensity, 1.0f);
            Set(layer, kParamSize, 1.0f);
        }
        Set(0, kParamPlayMode, 6.0f);  // "Stop": the frame stays where it is put
        Show(0, 1, 1);
        Show(2, 1, 9);
    }
    void TearDown() override {
        SetOutputCaptureEnabled(false);
        ProgramMediaServer::TearDown();
    }
    static std::array<int, 3> Centre() {
        ORV_OUTPUT_PICTURE picture;
        if (!GetOutputZeroPicture(&picture) || picture.width <= 0) return {-1, -1, -1};
        const size_t at = (static_cast<size_t>(picture.height / 2) * static_cast<size_t>(picture.width) +
                           static_cast<size_t>(picture.width / 2)) * 4;
        return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
    }
    // Waits (at most 30 s) until layer 0 has its movie open.
    static bool MovieOpen() {
        const ONEGLMOVIE* m = GetGLMovie(0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (m->movie && m->frameCount.load() == kFrames && m->textureLoadState.load() != kBlack) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// Empty layers draw nothing: the movie's first frame shows through both.
TEST_F(ProgramLayerPicturesGl, LayersWithNothingToShowLeaveTheLayersUnderThemVisible) {
    ASSERT_TRUE(MovieOpen());
    const orvtest::Rgb first = orvtest::FrameColour(0);
    std::array<int, 3> c{};
    // The first picture comes a few frames after the movie opened (more on a loaded machine):
    // read again until it is there, for a minute at most.
    const auto firstShown = [&] {
        return std::abs(c[0] - first.r) <= 14 && std::abs(c[1] - first.g) <= 14 && std::abs(c[2] - first.b) <= 14;
    };
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !firstShown() && std::chrono::steady_clock::now() < until;) {
        ASSERT_TRUE(RenderFrames(2, 10.0));
        c = Centre();
    }
    EXPECT_NEAR(c[0], first.r, 14);
    EXPECT_NEAR(c[1], first.g, 14);
    EXPECT_NEAR(c[2], first.b, 14);
    EXPECT_EQ(GetGLMovie(1)->movie, nullptr);
    EXPECT_EQ(GetGLMovie(2)->movie, nullptr);
}

// Opening a movie fills the layer's "Layer/MovieLength" slot, so the sound modifier's "inframe"
// (mode 40) sets the frame the sound's output points at; a layer without a movie stays at frame 0.
TEST_F(ProgramLayerPicturesGl, TheMovieLengthSlotFollowsTheOpenMovieForInframe) {
    ASSERT_TRUE(MovieOpen());
    ONEGLMOVIE* m = GetGLMovie(0);
    EXPECT_EQ(m->parameters[kParamLength].value.load(), static_cast<float>(kFrames));
    AUDIO_INTENSITY_OVERLAY_INFO info;
    info.output = 0.5f;
    SOUND_MODIFIED_DRAW draw;
    ASSERT_TRUE(ApplySoundModifier(m, 40, info, &draw, nullptr, nullptr));
    EXPECT_EQ(m->parameters[kParamCurrentFrame].value.load(), 15.0f);
    info.output = 0.25f;
    ASSERT_TRUE(ApplySoundModifier(m, 40, info, &draw, nullptr, nullptr));
    EXPECT_EQ(m->parameters[kParamCurrentFrame].value.load(), 7.0f);
    ONEGLMOVIE* empty = GetGLMovie(2);
    ASSERT_TRUE(ApplySoundModifier(empty, 40, info, &draw, nullptr, nullptr));
    EXPECT_EQ(empty->parameters[kParamCurrentFrame].value.load(), 0.0f);
}

// Out-of-range values on every geometry FX (as a burst of "/setparam/" requests sends them): the
// remote input refuses what is not a number, the rest reaches the FX, and the render task keeps
// drawing frame after frame through all of them with a movie and two empty layers.
TEST_F(ProgramLayerPicturesGl, EveryGeometryFXSurvivesOutOfRangeValues) {
    ASSERT_TRUE(MovieOpen());
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f,
                         1e9f, -1e9f};
    const int fxParameters[] = {35, 36, 41, 42, 43, 44, 45, 46, 47, 48};
    for (int fx = 1; fx <= 152; ++fx) {
        for (float v : bad) {
            for (int layer = 0; layer < 3; ++layer) {
                // As "/setparam/" sets them.
                SetOrvIIIParamFromControllerFloat(layer, 13, static_cast<float>(fx));
                for (int p : fxParameters) SetOrvIIIParamFromControllerFloat(layer, p, v);
            }
            ASSERT_TRUE(RenderFrames(1, 20.0)) << "geometry FX " << fx << " value " << v;
        }
    }
    for (int layer = 0; layer < 3; ++layer) SetOrvIIIParamFromControllerFloat(layer, 13, 0.0f);
    EXPECT_TRUE(RenderFrames(3, 20.0));
}

}  // namespace
