// The render task and the movie thread of the running program, each on a thread of its own as the
// program runs them headless, while layers keep loading and switching movies of different sizes,
// a still, a live input, another layer's picture and a missing file. The layers' movies pass
// between the two threads on every switch; the TSan build runs this test to show those hand-offs
// are race-free.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/engine.h"
#include "engine/texture_load.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "shell/startup.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr int kLayers = 4;
constexpr int kLibrary = 1;
constexpr int kParamLibrary = 28, kParamFile = 29, kParamPlayMode = 16, kParamIntensity = 7, kParamSize = 5;

class ProgramMovieThreadsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir.str());
        // The media library beside the application, as a user fills it: two movies of different
        // sizes and codecs and a still.
        const auto clips = dir.path() / kMediaLibraryFolderName / "001 Clips";
        std::filesystem::create_directories(clips);
        orvtest::MovieSpec small;
        small.frames = 20;
        orvtest::MovieSpec wide;
        wide.codec = "h264";
        wide.width = 96;
        wide.height = 32;
        wide.frames = 20;
        orvtest::MovieSpec still;
        still.codec = "png";
        still.frames = 1;
        still.width = 40;
        still.height = 30;
        std::string log;
        ASSERT_TRUE(orvtest::MakeTestMovie(clips / "001 small.mov", small, &log)) << log;
        ASSERT_TRUE(orvtest::MakeTestMovie(clips / "002 wide.mov", wide, &log)) << log;
        ASSERT_TRUE(orvtest::MakeTestMovie(clips / "003 still.mov", still, &log)) << log;

        // Headless output 0 full screen on a display of its own, showing the layers.
        platform::SetGlBackend(platform::GlBackend::Headless);
        platform::SetSyntheticDisplays({{0, 0, 0, 64, 48, 60, 32, true, "threads"}});
        EXPECT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
        InitDeviceList();
        ResetControlPanelRegistry();
        SetStagesToFirstTwoScreens();
        OrvaneIIIEnterFullScreen(0);
        SetStageOutputType(0, 101);  // "Mixed All Layers with FX"
        SetMaxOrvLayers(2, kLayers);
        // The media server's panel kind as the start-up makes it, with one panel per layer; its
        // start function starts the render engine and the movie timers.
        const PanelKindRow* row = PanelKinds().Find(kPanelOrvControl);
        ASSERT_NE(row, nullptr);
        row->make();
        SetNumberControlPanelDevices(kMediaServerPanelKind, kLayers);
        SetRenderTaskThreadEnabled(true);
        DeviceFrameworkStartup().OpenControlPanelWindows();
        ASSERT_TRUE(IsRunningGL()) << GetRenderEngineStartupError();
        started = true;
        for (int layer = 0; layer < kLayers; ++layer) SetOrvIIILayerOutputEnableFromGUI(0, static_cast<int16_t>(layer), 1);
    }
    void TearDown() override {
        if (started) SendDeviceMessage(kMediaServerDevice, 2, nullptr);  // shut down: stops both threads
        UnwireProgram();
        ResetControlPanelRegistry();
        SetNumOrvInstances(0);
        SetMaxOrvLayers(2, 32);
        ResetAllSeams();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    // As the web server's task sets a layer parameter (a "/setparam/" request).
    static void Set(int layer, int parameter, float value) { SetOrvIIParamFromRemoteInput(layer, parameter, value); }
    static void Show(int layer, int library, int file) {
        Set(layer, kParamLibrary, static_cast<float>(library));
        Set(layer, kParamFile, static_cast<float>(file));
    }
    // Waits (at most `seconds`) for `frames` more output frames.
    static bool RenderFrames(uint32_t frames, double seconds) {
        const uint32_t from = GetOrvaneOutputFrameCount();
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (GetOrvaneOutputFrameCount() - from < frames) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    orvtest::TempDir dir;
    bool started = false;
};

TEST_F(ProgramMovieThreadsGl, LayersSwitchMoviesWhileTheRenderTaskDrawsThem) {
    for (int layer = 0; layer < kLayers; ++layer) {
        Set(layer, kParamIntensity, 1.0f);
        Set(layer, kParamSize, 1.0f);
        Set(layer, kParamPlayMode, 2.0f);  // looping forward
        Show(layer, kLibrary, 1);
    }
    ASSERT_TRUE(RenderFrames(3, 20.0)) << "the render task draws on its own thread";
    // Sources a layer switches between: each movie size, the still, a live input, another layer's
    // picture and a file the library does not have.
    struct Source {
        int library, file;
    };
    const Source sources[] = {{kLibrary, 1}, {kLibrary, 2}, {kLibrary, 3}, {255, 0}, {254, 1}, {254, 2}, {kLibrary, 9}};
    std::mt19937 random(16);
    for (int step = 0; step < 60; ++step) {
        const int layer = static_cast<int>(random() % kLayers);
        const Source& s = sources[random() % std::size(sources)];
        Show(layer, s.library, s.file);
        // Now and then the same again and back, within one frame.
        if (step % 7 == 0) Show(layer, kLibrary, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(step % 3 == 0 ? 1 : 25));
    }
    // Every layer ends on a movie: each loads it and plays (its textures rotate).
    for (int layer = 0; layer < kLayers; ++layer) Show(layer, kLibrary, layer % 2 == 0 ? 1 : 2);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int layer = 0; layer < kLayers; ++layer) {
        const ONEGLMOVIE* m = GetGLMovie(layer);
        const int32_t key = (kLibrary << 16) | (layer % 2 == 0 ? 1 : 2);
        while ((m->loadedMovieKey.load() != key || m->frameCount.load() != 20 || m->textureLoadState.load() == kBlack) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(m->loadedMovieKey.load(), key) << "layer " << layer;
        EXPECT_EQ(m->frameCount.load(), 20) << "layer " << layer;
        EXPECT_NE(m->textureLoadState.load(), kBlack) << "layer " << layer;
    }
    const int32_t played = GetGLMovie(0)->playedFrames.load();
    ASSERT_TRUE(RenderFrames(10, 30.0));
    EXPECT_GT(GetGLMovie(0)->playedFrames.load(), played) << "the movie plays on";
}

}  // namespace
