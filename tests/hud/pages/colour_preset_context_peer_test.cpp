// The colour presets' textures are rebuilt on the main thread (the curve editor, a settings load)
// in a context of their own that shares the engine's objects. Where contexts are X windows, a new
// context shares with the one current on the thread that makes it; once the movie thread holds the
// engine's upload context, the main thread can no longer make that one current.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "colourfx/gamma.h"
#include "colourfx/register.h"
#include "engine/event_timers.h"
#include "engine/register.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "hud/pages/register.h"
#include "layers/register.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/engine_test_support.h"
#include "support/settings_folder.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

using namespace orv;

TEST(ColourPresetContextPeer, PresetTexturesRebuiltWhileTheMovieThreadRunsAreTheEngines) {
    if (!orvtest::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    orvtest::Xvfb x("640x480x24");
    ASSERT_TRUE(x.ready());
    setenv("DISPLAY", x.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    orvtest::TempDir dir;
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    orvtest::ResetEngineState();
    RegisterEngine();
    RegisterOutputs();
    RegisterColourFX();
    platform::SetGlBackend(platform::GlBackend::Window);
    platform::SetSyntheticDisplays({{0, 0, 0, 640, 480, 60, 32, true, "presets"}});
    SetStagesToFirstTwoScreens();
    OrvaneIIIEnterFullScreen(0);
    SetRenderTaskThreadEnabled(false);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    RegisterLayers();
    RegisterHudPages();

    // The movie thread takes the upload context as it starts; its first movies task follows.
    const uint64_t tasks = GetMoviesTaskRunCount();
    InstallOrvaneIIIMovieTimers();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetMoviesTaskRunCount() == tasks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(GetMoviesTaskRunCount(), tasks);

    // On this thread: the settings load makes the presets' textures, an edit rebuilds one.
    ColourShaderPreferencesMessages(1);
    SetGammaCurvePoint(GetGammaShaderInfo(7), 0, 1, 50, 20);
    UpdatePresetGammaTextures();
    ASSERT_NE(GetPresetGammaTextureID(7), 0u);

    // The engine's upload context sees the edited curve under the preset's texture name.
    StopOrvaneIIIMovieTimers();
    ASSERT_TRUE(GetTextureUploadContext()->MakeCurrent());
    std::vector<uint8_t> texels(256 * 4, 0);
    glBindTexture(GL_TEXTURE_1D, GetPresetGammaTextureID(7));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, texels.data());
    glBindTexture(GL_TEXTURE_1D, 0);
    platform::GlContext::ReleaseCurrent();
    // Alpha, red, green, blue per texel: the red of entry 50 follows the edit, entry 200 stays.
    EXPECT_NEAR(texels[50 * 4 + 1], 20, 1);
    EXPECT_EQ(texels[200 * 4 + 1], 200);
    EXPECT_EQ(texels[200 * 4], 255);
    OrvaneIIIShutDown();
}

}  // namespace
