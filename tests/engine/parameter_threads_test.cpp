#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "remote/ip_remote.h"
#include "support/engine_test_support.h"
#include "support/remote_machine.h"
#include "support/settings_folder.h"
#include "support/test_support.h"
#include "platform/threads/threads.h"

namespace {

using namespace orv;

// A stand-in render task without GL: the frame's parameter work on its own thread, while other
// threads set parameters the way panels, the web server and cues do.
TEST(ParameterPosting, SetUpsFromOtherThreadsReachTheOwnerInOrder) {
    orvtest::ResetEngineState();
    platform::ManualClock clock;
    SetRenderClock(&clock);
    SetRenderTaskOwnsParameters(true);
    std::atomic<bool> run{true};
    std::thread owner([&] {
        MarkCurrentThreadAsRenderTask(true);
        while (run.load()) RenderOneFrame();
        DrainParameterSetups();
        MarkCurrentThreadAsRenderTask(false);
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([w] {
            for (int i = 0; i <= 300; ++i) {
                SetOrvIIIParamFromController(w, 14, i);
                ONEORVANEIIICUEPARAMETER e;
                e.parameterNumber = 5;
                e.fadeType = kFadeSnap;
                e.value = static_cast<float>(i) / 100.0f;
                SetOrvIIIParamFromCue(w, &e);
                SetOrvIIIParamFromDMXInput(w, 7, false, i & 0xFF);
                int32_t v = 0;
                GetOrvIIIParamForController(w, 14, &v, nullptr);
                EXPECT_GE(v, 0);
                ONEORVANEIIICUEPARAMETER copy;
                GetOrvIIICurrentFadeParametersForCueEdit(w, 5, &copy);
                OrvIIIGetGLParameterHasChanged(w, 5);
                SetOrvIIILayerOutputEnableFromGUI(static_cast<int16_t>(i & 31), static_cast<int16_t>(w), 2);
            }
        });
    }
    for (auto& t : writers) t.join();
    run.store(false);
    owner.join();
    SetRenderTaskOwnsParameters(false);
    SetRenderClock(nullptr);
    for (int w = 0; w < 4; ++w) {
        // The last set-up of each writer is the one that stands.
        EXPECT_EQ(RescaleOrvIIIParamInCueInternalToController(14, GetGLMovie(w)->parameters[14].value.load()), 300) << w;
        EXPECT_FLOAT_EQ(GetGLMovie(w)->parameters[5].value.load(), 3.0f) << w;
        EXPECT_FLOAT_EQ(GetGLMovie(w)->parameters[7].value.load(), 44.0f / 255.0f) << w;
    }
}

TEST(RemoteMimic, CopiesLayerParametersExceptSyncIdAndStillFrames) {
    orvtest::ResetEngineState();
    // The program's own wiring: the IP remote keeps the other machines' slots and says whether
    // this machine mimics one of them; the DMX input is a frame step of its own.
    orvtest::TempDir dir;
    WireProgram(WiringOptions{.startWindowToolkit = false});
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    ResetIPRemoteForTests();
    orvtest::ListenToLoopbackRemotes();
    static int mode = 1;
    // Two machines are heard: the first (slot 0) sends 0.75 everywhere; the second (slot 1)
    // sends its play mode in 16, an intensity of 0.25 in 7 and the parameter's number elsewhere.
    auto hearBoth = [] {
        orvtest::HearRemoteLayers(1, 0, 1, [](int, int) { return 0.75f; });
        orvtest::HearRemoteLayers(2, 0, 1, [](int, int p) {
            return p == 16 ? static_cast<float>(mode) : p == 7 ? 0.25f : static_cast<float>(p);
        });
    };
    hearBoth();
    ASSERT_TRUE(OrvIIIGetIsRemoteActive(0));
    ASSERT_TRUE(OrvIIIGetIsRemoteActive(1));
    SetIsRemoteMimicing(true, 1);
    static int dmxReads = 0;
    AddFrameStep(FramePhase::DMXInput, [] { ++dmxReads; }, Subsystem::Test);
    SetOrvIIIParamFromController(0, 39, 4);
    GetDMXOrRemoteParameterInput();
    ONEGLMOVIE* m = GetGLMovie(0);
    EXPECT_FLOAT_EQ(m->parameters[7].value.load(), 0.25f);
    EXPECT_FLOAT_EQ(m->parameters[39].value.load(), 4.0f);  // never copied
    EXPECT_FLOAT_EQ(m->parameters[37].value.load(), 0.0f);  // remote play mode 1: frame not copied
    EXPECT_FLOAT_EQ(m->parameters[16].value.load(), 1.0f);
    mode = 2;
    hearBoth();
    GetDMXOrRemoteParameterInput();
    EXPECT_FLOAT_EQ(m->parameters[37].value.load(), 37.0f);
    EXPECT_EQ(dmxReads, 0);
    SetIsRemoteMimicing(false, 1);  // not mimicking: the DMX input's frame step runs
    GetDMXOrRemoteParameterInput();
    EXPECT_EQ(dmxReads, 1);
    EXPECT_FLOAT_EQ(m->parameters[7].value.load(), 0.25f) << "nothing is taken from a remote while not mimicking";
    mode = 1;
    ResetIPRemoteForTests();
    UnwireProgram();
    ResetAllSeams();
    SetApplicationFolders("");
}

TEST(MediaServerStartGl, StartsOnlyWithAnEnabledPanelAndRegistersDevice60) {
    orvtest::ResetEngineState();
    platform::SetGlBackend(platform::GlBackend::Headless);
    InitDeviceList();
    ResetControlPanelRegistry();
    MakeOrvControlWindow();
    SetNumberControlPanelDevices(kMediaServerPanelKind, 0);
    if (GetNumberControlPanelDevices(kMediaServerPanelKind) == 0) {
        EXPECT_FALSE(StartOrvDevice());
        EXPECT_FALSE(IsDeviceRegistered(kMediaServerDevice));
        EXPECT_FALSE(IsRunningGL());
    }
    SetNumberControlPanelDevices(kMediaServerPanelKind, 1);
    ASSERT_GT(GetNumberControlPanelDevices(kMediaServerPanelKind), 0);
    SetRenderTaskThreadEnabled(false);
    ASSERT_TRUE(StartOrvDevice()) << GetRenderEngineStartupError();
    EXPECT_TRUE(IsDeviceRegistered(kMediaServerDevice));
    EXPECT_TRUE(IsRunningGL());
    EXPECT_EQ(SendDeviceMessage(kMediaServerDevice, 2, nullptr), 0);  // shut down: stops the engine
    EXPECT_FALSE(IsRunningGL());
    SetRenderTaskThreadEnabled(true);
    ResetControlPanelRegistry();
    SetNumOrvInstances(0);
}

}  // namespace

#include "engine/register.h"
#include "shell/startup.h"

namespace {

TEST(RenderEngineRegistration, TheShellDeclaresTheMediaServerPanelKindThroughIt) {
    RegisterEngine();
    const PanelKindRow* row = PanelKinds().Find(kPanelOrvControl);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->make, &MakeOrvControlWindow);
    for (const auto& e : PanelKinds().Rows()) {
        if (e.key == kPanelOrvControl) {
            EXPECT_EQ(e.by, Subsystem::Engine);
        }
    }
}

}  // namespace
