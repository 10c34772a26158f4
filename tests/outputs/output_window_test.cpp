/*
 * Puts an output's picture on a virtual X screen and checks it by reading pixels from a screenshot
 * of that screen, so the window itself is tested and not just a framebuffer. The one test runs in
 * two halves on the same server. The first takes the port that the stage reports, builds a GL
 * context from it by hand and clears it to a colour. The second starts the render engine and lets
 * it draw output 0 frame by frame. The display variables and the window backend are set before
 * either half makes a context, and the engine is shut down before they are put back.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "colourfx/gamma.h"
#include "engine/engine.h"
#include "engine/register.h"
#include "engine/texture_load.h"
#include "layers/register.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "shell/prefsdialog.h"
#include "platform/gl/gl.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

using namespace orv;
using orvtest::Xvfb;
using orvtest::XwdPixel;

TEST(OutputWindowGl, AnOutputOpensAWindowOnItsScreenAndClearsToItsColour) {
    if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xwd")) GTEST_SKIP() << "needs Xvfb and xwd";
    Xvfb x;
    ASSERT_TRUE(x.ready());
    setenv("DISPLAY", x.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    platform::SetGlBackend(platform::GlBackend::Window);

    // The output is bound to the server's one screen and goes full screen on it.
    SetStagesToFirstTwoScreens();
    ASSERT_EQ(GetOrvaneIIIStageCount(), 1);
    OrvaneIIIEnterFullScreen(0);
    const ORV_PORT port = GetOrvaneIIIPreviewWindowPtrForStage(0);
    EXPECT_EQ(port.screen, 0);
    EXPECT_EQ(port.bounds.right, 320);
    EXPECT_EQ(port.bounds.bottom, 240);
    platform::GlDrawableDesc desc;
    desc.screen = port.screen;
    desc.width = port.bounds.right - port.bounds.left;
    desc.height = port.bounds.bottom - port.bounds.top;
    desc.fullScreen = port.fullScreen;
    desc.title = port.title;
    std::string err;
    // A hidden 1x1 context comes first because the output's context is created from it; the two
    // are released in the opposite order.
    auto upload = platform::GlContext::Create(nullptr, [] {
        platform::GlDrawableDesc hidden;
        hidden.width = hidden.height = 1;
        return hidden;
    }(), &err);
    ASSERT_TRUE(upload) << err;
    auto output = platform::GlContext::Create(upload.get(), desc, &err);
    ASSERT_TRUE(output) << err;
    EXPECT_EQ(output->width(), 320);

    orvtest::TempDir dir;
    const std::string shot = (dir.path() / "screen.xwd").string();
    uint8_t rgb[3] = {0, 0, 0};
    bool matched = false;
    // Draws and captures again on each pass for up to 60 seconds, since the window may not be on
    // the screen yet when the first frame is swapped.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !matched && std::chrono::steady_clock::now() < until;) {
        ASSERT_TRUE(output->MakeCurrent());
        glViewport(0, 0, output->width(), output->height());
        glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        output->Swap();
        glFinish();
        platform::GlContext::ReleaseCurrent();
        ASSERT_EQ(orvtest::RunProgram({"xwd", "-root", "-silent", "-display", x.name(), "-out", shot}, 20), 0);
        const std::string data = orvtest::ReadFile(shot);
        ASSERT_TRUE(XwdPixel(data, 160, 120, rgb));
        // Green 0.5 falls between two byte values (0.5 * 255 = 127.5), so either rounding passes.
        matched = rgb[0] == 255 && (rgb[1] == 127 || rgb[1] == 128) && rgb[2] == 0;
        if (!matched) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(matched) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
    output.reset();
    upload.reset();
    OrvaneIIILeaveFullScreen(0);

    // The same through the render engine: output 0 mixes all layers and goes full screen on its
    // display while the engine runs. Layer 0, visible on output 0, shows the open-white picture
    // over the whole output (the machine setting "open white" on, which the engine reads through
    // its own registration).
    RegisterEngine();
    RegisterLayers();
    RegisterOutputs();
    OpenWhiteMode(2, 1);
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 1);
    SetStageOutputType(0, 101);
    // With the thread off before the engine starts, frames come from the loop below, which decides
    // when each is drawn and captured.
    SetRenderTaskThreadEnabled(false);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    GetGLMovie(0)->parameters[5].value = 1.0f;  // size
    GetGLMovie(0)->parameters[7].value = 1.0f;  // intensity
    OrvaneIIIEnterFullScreen(0);
    // Still true from the first half: without this the loop would be skipped and the check would
    // pass with no frame drawn.
    matched = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !matched && std::chrono::steady_clock::now() < until;) {
        // Each frame gets a new thread that acts as the render task. It must release the context
        // before it ends, because a GL context can be current on only one thread at a time; the
        // join finishes the frame before the capture.
        std::thread([] {
            MarkCurrentThreadAsRenderTask(true);
            RenderOneFrame();
            platform::GlContext::ReleaseCurrent();
            MarkCurrentThreadAsRenderTask(false);
        }).join();
        ASSERT_EQ(orvtest::RunProgram({"xwd", "-root", "-silent", "-display", x.name(), "-out", shot}, 20), 0);
        // A point near a corner of the 320x240 screen, so a picture that fills only the middle
        // fails.
        ASSERT_TRUE(XwdPixel(orvtest::ReadFile(shot), 10, 230, rgb));
        matched = rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
        if (!matched) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(matched) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
    EXPECT_EQ(GetGLOutput(0)->context->width(), 320);
    OrvaneIIIShutDown();
    // The engine's start made the edge curves' textures in a context of the colour presets: it
    // goes while this test's X server still runs.
    ForgetGammaTextures();
    // These settings outlive the test, so they are put back for tests that run later in the same
    // process.
    SetRenderTaskThreadEnabled(true);
    OrvaneIIILeaveFullScreen(0);
    SetStageOutputType(0, 0);
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 0);
    OpenWhiteMode(2, 0);
    ResetEngineSeams();
    platform::SetGlBackend(platform::GlBackend::Headless);
    unsetenv("DISPLAY");
}

}  // namespace
