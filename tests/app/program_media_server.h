// The media server started in this process the way the program starts it headless: the program's
// wiring, an application folder with a media library beside it, output 0 full screen on a display
// of its own showing "Mixed All Layers with FX", and the media server's panel kind, whose start
// function starts the render engine. The render task and the movie timer then run on threads of
// their own, as in the program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/engine.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "shell/startup.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace orvtest {

class ProgramMediaServer : public ::testing::Test {
protected:
    static constexpr int kParamLibrary = 28, kParamFile = 29, kParamPlayMode = 16, kParamIntensity = 7, kParamSize = 5;

    void SetUp() override {
        orv::ResetPreferencesStore();
        orv::SetApplicationFolders(dir.str());
        orv::LoadStartupPreferences();
        clips = dir.path() / orv::kMediaLibraryFolderName / "001 Clips";
        std::filesystem::create_directories(clips);
        orv::platform::SetGlBackend(orv::platform::GlBackend::Headless);
        orv::platform::SetSyntheticDisplays({{0, 0, 0, 64, 48, 60, 32, true, "program"}});
        EXPECT_FALSE(orv::WireProgram(orv::WiringOptions{.startWindowToolkit = false}));
        orv::InitDeviceList();
        orv::ResetControlPanelRegistry();
    }
    void TearDown() override {
        if (started) orv::SendDeviceMessage(orv::kMediaServerDevice, 2, nullptr);  // shut down: stops both threads
        orv::UnwireProgram();
        orv::ResetControlPanelRegistry();
        orv::SetNumOrvInstances(0);
        orv::SetMaxOrvLayers(2, 32);
        orv::ResetAllSeams();
        orv::ResetPreferencesStore();
        orv::SetApplicationFolders("");
    }
    // Files a test movie in library 1 as "NNN name.mov".
    void AddMovie(int number, const std::string& name, const MovieSpec& spec) {
        std::string log;
        ASSERT_TRUE(MakeTestMovie(clips / (IndexText(number) + " " + name + ".mov"), spec, &log)) << log;
    }
    static std::string IndexText(int n) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", n);
        return text;
    }
    // Starts the media server with `layers` layers, all drawn on output 0.
    void StartMediaServer(int layers) {
        orv::SetStagesToFirstTwoScreens();
        orv::OrvaneIIIEnterFullScreen(0);
        orv::SetStageOutputType(0, 101);  // "Mixed All Layers with FX"
        orv::SetMaxOrvLayers(2, layers);
        const orv::PanelKindRow* row = orv::PanelKinds().Find(orv::kPanelOrvControl);
        ASSERT_NE(row, nullptr);
        row->make();
        orv::SetNumberControlPanelDevices(orv::kMediaServerPanelKind, static_cast<short>(layers));
        orv::SetRenderTaskThreadEnabled(true);
        orv::DeviceFrameworkStartup().OpenControlPanelWindows();
        ASSERT_TRUE(orv::IsRunningGL()) << orv::GetRenderEngineStartupError();
        started = true;
        for (int layer = 0; layer < layers; ++layer) orv::SetOrvIIILayerOutputEnableFromGUI(0, static_cast<int16_t>(layer), 1);
    }
    // As the web server's task sets a layer parameter (a "/setparam/" request).
    static void Set(int layer, int parameter, float value) { orv::SetOrvIIParamFromRemoteInput(layer, parameter, value); }
    static void Show(int layer, int library, int file) {
        Set(layer, kParamLibrary, static_cast<float>(library));
        Set(layer, kParamFile, static_cast<float>(file));
    }
    // Waits (at most `seconds`) for `frames` more output frames.
    static bool RenderFrames(uint32_t frames, double seconds) {
        const uint32_t from = orv::GetOrvaneOutputFrameCount();
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (orv::GetOrvaneOutputFrameCount() - from < frames) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    TempDir dir;
    std::filesystem::path clips;
    bool started = false;
};

}  // namespace orvtest
