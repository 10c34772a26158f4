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

#include "engine/engine.h"
#include "engine/register.h"
#include "engine/texture_load.h"
#include "layers/register.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "support/test_support.h"

extern char** environ;

namespace {

using namespace orv;

// An X server of our own for the length of the test.
class Xvfb {
public:
    explicit Xvfb(int display) : display_(display) {
        const std::string name = ":" + std::to_string(display);
        std::vector<std::string> args = {"Xvfb", name, "-screen", "0", "320x240x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        for (int i = 0; i < 500 && pid_ > 0 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ready_ = pid_ > 0 && std::filesystem::exists(socket);
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    bool ready() const { return ready_; }
    std::string name() const { return ":" + std::to_string(display_); }

private:
    int display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

uint32_t BE32(const std::string& d, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8) | static_cast<uint8_t>(d[at + 3]);
}

// The RGB of one pixel of a 24/32-bit ZPixmap XWD screenshot; false when the file is not one.
bool XwdPixel(const std::string& d, int x, int y, uint8_t rgb[3]) {
    if (d.size() < 100) return false;
    const uint32_t headerSize = BE32(d, 0), depth = BE32(d, 12), width = BE32(d, 16), byteOrder = BE32(d, 28);
    const uint32_t bpp = BE32(d, 44), bytesPerLine = BE32(d, 48), ncolors = BE32(d, 76);
    if (bpp != 32 || depth < 24 || static_cast<uint32_t>(x) >= width) return false;
    const size_t at = headerSize + ncolors * 12 + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * 4;
    if (at + 4 > d.size()) return false;
    uint32_t p = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t b = static_cast<uint8_t>(d[at + static_cast<size_t>(i)]);
        p |= byteOrder == 0 ? b << (8 * i) : b << (8 * (3 - i));
    }
    rgb[0] = static_cast<uint8_t>(p >> 16);
    rgb[1] = static_cast<uint8_t>(p >> 8);
    rgb[2] = static_cast<uint8_t>(p);
    return true;
}

TEST(OutputWindowGl, AnOutputOpensAWindowOnItsScreenAndClearsToItsColour) {
    if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xwd")) GTEST_SKIP() << "needs Xvfb and xwd";
    Xvfb x(50 + static_cast<int>(getpid() % 40));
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
    for (int attempt = 0; attempt < 50 && !matched; ++attempt) {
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
        matched = rgb[0] == 255 && (rgb[1] == 127 || rgb[1] == 128) && rgb[2] == 0;
        if (!matched) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(matched) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
    output.reset();
    upload.reset();
    OrvaneIIILeaveFullScreen(0);

    // The same through the render engine: output 0 mixes all layers and goes full screen on its
    // display while the engine runs. Layer 0, visible on output 0, shows the open-white picture
    // over the whole output (the open-white preference is a part the program does not have yet:
    // a stand-in answers "white").
    RegisterEngine();
    RegisterLayers();
    RegisterOutputs();
    SeamFiller(Subsystem::Test)(EngineTextureSources().OpenWhiteMode, [] { return 1; });
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 1);
    SetStageOutputType(0, 101);
    SetRenderTaskThreadEnabled(false);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    GetGLMovie(0)->parameters[5].value = 1.0f;  // size
    GetGLMovie(0)->parameters[7].value = 1.0f;  // intensity
    OrvaneIIIEnterFullScreen(0);
    matched = false;
    for (int attempt = 0; attempt < 50 && !matched; ++attempt) {
        std::thread([] {
            MarkCurrentThreadAsRenderTask(true);
            RenderOneFrame();
            platform::GlContext::ReleaseCurrent();
            MarkCurrentThreadAsRenderTask(false);
        }).join();
        ASSERT_EQ(orvtest::RunProgram({"xwd", "-root", "-silent", "-display", x.name(), "-out", shot}, 20), 0);
        ASSERT_TRUE(XwdPixel(orvtest::ReadFile(shot), 10, 230, rgb));
        matched = rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
        if (!matched) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(matched) << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
    EXPECT_EQ(GetGLOutput(0)->context->width(), 320);
    OrvaneIIIShutDown();
    SetRenderTaskThreadEnabled(true);
    OrvaneIIILeaveFullScreen(0);
    SetStageOutputType(0, 0);
    SetOrvIIILayerOutputEnableFromGUI(0, 0, 0);
    ResetEngineSeams();
    platform::SetGlBackend(platform::GlBackend::Headless);
    unsetenv("DISPLAY");
}

}  // namespace
