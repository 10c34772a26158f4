#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/wiring.h"
#include "colourfx/register.h"
#include "control/artnet.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "engine/texture_load.h"
#include "layers/geometry_fx.h"
#include "layers/register.h"
#include "liveinput/register.h"
#include "liveinput/render_timers.h"
#include "outputs/display_info.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "remote/ip_remote.h"
#include "support/engine_test_support.h"
#include "support/free_port.h"
#include "support/remote_machine.h"
#include "support/settings_folder.h"
#include "support/startup_log.h"
#include "support/test_support.h"
#include "support/textured_quad.h"
#include "platform/threads/threads.h"

namespace {

using namespace orv;

// The outputs answer the engine's questions about the display links, as in the program; each
// link has measured `hz` (0: nothing measured yet).
void SetMeasuredLinkRefresh(float hz) {
    for (int16_t o = 0; o < 4; ++o) GetDisplayLinkRecord(o)->refreshPeriod.store(hz > 0 ? 1.0 / hz : 0.0);
}

class RenderTask : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        ResetRenderTaskTiming();
        SetMeasuredLinkRefresh(0.0f);
    }
    void TearDown() override {
        SetRenderClock(nullptr);
        SetGLUpdateSpeedCode(kDefaultUpdateSpeedCode);
        SetMeasuredLinkRefresh(0.0f);
    }
};

TEST_F(RenderTask, UpdateSpeedCodesGiveRatesPeriodsAndPacing) {
    RegisterOutputs();
    struct Case {
        int code;
        float linkHz, fps;
        bool linked;
        int screen, divider;
    };
    const Case cases[] = {
        {39, 0, 25.0f, false, 0, 0},   {99, 0, 25.0f, false, 0, 0},   {43, 0, 23.976f, false, 0, 0},
        {14, 0, 100.0f, false, 0, 0},  {1, 0, 1.0f, false, 0, 0},     {16, 0, 29.97f, false, 0, 0},
        {28, 60, 30.0f, true, 0, 1},   {46, 50, 50.0f, true, 2, 0},   {47, 75, 25.0f, true, 3, 2},
        {31, 0, 25.0f, true, 0, 0},  // a locked code without a known refresh falls back to 25
    };
    for (const Case& c : cases) {
        SetGLUpdateSpeedCode(c.code);
        SetMeasuredLinkRefresh(c.linkHz);
        EXPECT_FLOAT_EQ(getGLUpdateFramesPerSecond(), c.fps) << c.code;
        EXPECT_FLOAT_EQ(getGLUpdateSpeed(), 1000000.0f / c.fps) << c.code;
        int32_t screen = -1, divider = -1;
        EXPECT_EQ(UsingWhichDisplayLinkSemaphore(&screen, &divider), c.linked) << c.code;
        if (c.linked) {
            EXPECT_EQ(screen, c.screen) << c.code;
            EXPECT_EQ(divider, c.divider) << c.code;
        }
    }
}

TEST_F(RenderTask, DeadlinesKeepThePeriodAndTakeAFifthOfTheLateness) {
    platform::ManualClock clock(1'000'000'000);
    SetRenderClock(&clock);
    for (int code : {39, 12, 43}) {
        SetGLUpdateSpeedCode(code);
        ResetRenderTaskTiming();
        const int64_t period = static_cast<int64_t>(getGLUpdateSpeed() * 1000.0f);
        for (int frame = 0; frame < 6; ++frame) {
            const int64_t start = clock.Now();
            RenderOneFrame();
            EXPECT_EQ(GetLastRenderDeadline() - start, period) << code << " frame " << frame;
            clock.Advance(GetLastRenderDeadline() - clock.Now());
        }
    }
    // One frame 5 ms late: the next deadline comes 1 ms (a fifth) early.
    SetGLUpdateSpeedCode(39);
    ResetRenderTaskTiming();
    RenderOneFrame();
    clock.Advance(45'000'000);
    const int64_t start = clock.Now();
    RenderOneFrame();
    EXPECT_EQ(GetLastRenderDeadline() - start, 39'000'000);
}

TEST_F(RenderTask, ChangeCountersCountDownFrameByFrame) {
    platform::ManualClock clock;
    SetRenderClock(&clock);
    RenderOneFrame();  // settle every slot
    SetOrvIIIParamFromController(2, 5, 300);
    std::vector<int> seen;
    for (int frame = 0; frame < 7; ++frame) {
        RenderOneFrame();
        seen.push_back(GetGLMovie(2)->parameters[5].changeCounter.load());
        EXPECT_EQ(OrvIIIGetGLParameterHasChanged(2, 5), seen.back() != 0);
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 4, 3, 2, 1, 0, 0}));
    const uint32_t before = GetOrvaneOutputFrameCount();
    RenderOneFrame();
    EXPECT_EQ(GetOrvaneOutputFrameCount(), before + 1);
}

TEST_F(RenderTask, FramesPlayedPerSecondAreSampledOncePerSecond) {
    platform::ManualClock clock;
    SetRenderClock(&clock);
    GetGLOutput(0)->frameCounter = 0;
    ONEGLMOVIE* m = GetGLMovie(1);
    m->playedFrames = 0;
    m->playedFramesAtSample = 0;
    for (int frame = 1; frame <= 25; ++frame) {
        m->playedFrames.fetch_add(1);
        RenderOneFrame();  // frame counter 25 is a multiple of the rate: the sample is taken
    }
    EXPECT_FLOAT_EQ(m->parameters[41].value.load(), 25.0f);
    EXPECT_EQ(m->playedFramesPerSecond, 25);
}

TEST_F(RenderTask, OutputRecordsAndOptions) {
    EXPECT_EQ(GetGLOutput(4), nullptr);
    EXPECT_EQ(GetGLOutput(-1), nullptr);
    SetOutputOptions(4, 101, 0);  // changes nothing, no crash
    SetOutputOptions(1, 101, 2);
    EXPECT_EQ(GetGLOutput(1)->stageOption.load(), 101);
    EXPECT_EQ(GetGLOutput(1)->clearRequest.load(), 1);
    EXPECT_EQ(SetTimecodeDisplayFPS(1, 0), 30);
    EXPECT_EQ(SetTimecodeDisplayFPS(2, 25), 25);
    EXPECT_EQ(GetTimecodeDisplayFPS(), 25);
    EXPECT_EQ(SetTimecodeDisplayFPS(5, 0), 1);
    EXPECT_EQ(SetTimecodeDisplayFPS(9, 0), 0);
    SetTimecodeDisplayFPS(2, 30);
}

// ---- On real contexts ---------------------------------------------------------------------------

GLuint gTexture = 0;

// Four outputs of 8 x 8 pixels, each full screen on a display of its own, as the outputs set them
// up in the program; what an output shows follows its type (the outputs' draw modes), and the
// layers' own composite draws the layers on it, as the layers register it in the program.
void ShowOutputsFullScreen() {
    std::vector<platform::GlDisplayInfo> displays;
    for (int d = 0; d < 4; ++d) displays.push_back({d, d * 8, 0, 8, 8, 60, 32, true, "display"});
    platform::SetSyntheticDisplays(displays);
    RegisterOutputs();
    RegisterLayers();
    RegisterColourFX();
    SetStagesToFirstTwoScreens();
    for (int16_t o = 0; o < 4; ++o) OrvaneIIIEnterFullScreen(o);
}

class RenderEngineGl : public RenderTask {
protected:
    void SetUp() override {
        RenderTask::SetUp();
        platform::SetGlBackend(platform::GlBackend::Headless);
        ShowOutputsFullScreen();
    }
    void TearDown() override {
        OrvaneIIIShutDown();
        SetRenderTaskThreadEnabled(true);
        RenderTask::TearDown();
    }
    platform::ManualClock clock;  // outlives the engine's shut-down
};

TEST_F(RenderEngineGl, StartUpMakesSharedContextsAndOutputsDrawAnUploadedTexture) {
    SetRenderTaskThreadEnabled(false);
    SetRenderClock(&clock);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    ASSERT_NE(GetTextureUploadContext(), nullptr);
    for (int o = 0; o < 4; ++o) ASSERT_NE(GetGLOutput(o)->context, nullptr) << o;
    EXPECT_EQ(GetGLMovie(5)->layerIndex, 5);
    EXPECT_FLOAT_EQ(GetGLMovie(5)->parameters[7].value.load(), 1.0f);

    // Upload on another thread in the upload context, fenced.
    std::vector<uint8_t> texels(8 * 8 * 4);
    // Opaque, as the layer blends its picture over what is under it.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((i * 37) & 0xFF);
    platform::GlFence fence;
    std::thread([&] {
        GetTextureUploadContext()->MakeCurrent();
        // A rectangle texture, as the layers' uploads make them.
        glGenTextures(1, &gTexture);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, gTexture);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        fence.Insert();
        platform::GlContext::ReleaseCurrent();
    }).join();

    // The geometry lookup as the engine's start left it, with the layers' rows.
    ResetGeometryTable();
    RegisterLayers();
    // Layer 0 shows the uploaded texture texel for texel ("Movie- Non-infinite- PixelZoom") over
    // the whole of output 2, the only output it is visible on.
    ONEGLMOVIE* layer = GetGLMovie(0);
    layer->currentTexture = gTexture;
    SetLayerMovieBox(layer, 8, 8);
    layer->textureLoadState = kD_LOADED;  // a state the rotation leaves alone
    layer->strobeOn = 1;
    layer->parameters[13].value = 8;
    layer->parameters[5].value = 1.0f;
    SetOrvIIILayerOutputEnableFromGUI(2, 0, 1);
    SetOutputOptions(2, 101, 0);

    // The render task's frames run on their own thread (the contexts' owner from now on).
    std::vector<uint8_t> pixels, cleared;
    std::thread([&] {
        GetGLOutput(2)->context->MakeCurrent();
        fence.ServerWait();
        RenderOneFrame();
        GetGLOutput(2)->context->MakeCurrent();
        pixels = GetGLOutput(2)->context->ReadPixels(0, 0, 8, 8);
        GetGLOutput(1)->context->MakeCurrent();
        cleared = GetGLOutput(1)->context->ReadPixels(0, 0, 1, 1);
        GetGLOutput(2)->context->MakeCurrent();
        glDeleteTextures(1, &gTexture);
        platform::GlContext::ReleaseCurrent();
    }).join();
    // Texel for texel, the texture's first row at the top (read back bottom row first).
    std::vector<uint8_t> upright;
    for (int row = 7; row >= 0; --row) upright.insert(upright.end(), texels.begin() + row * 32, texels.begin() + row * 32 + 32);
    EXPECT_EQ(pixels, upright);
    EXPECT_EQ(cleared, (std::vector<uint8_t>{0, 0, 0, 255}));  // "No output": cleared to black
    layer->currentTexture = 0;
    layer->textureLoadState = kBlack;
    SetOrvIIILayerOutputEnableFromGUI(2, 0, 0);
}

TEST_F(RenderEngineGl, MovingAnOutputToAnotherPortResizesAndClearsOnce) {
    SetRenderTaskThreadEnabled(false);
    SetRenderClock(&clock);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    ORV_PORT port;
    port.bounds = {0, 0, 4, 6};
    SetOrvIIICurrentVisiblePort(0, port, nullptr);
    EXPECT_EQ(GetGLOutput(0)->context->width(), 8);  // not before the next frame
    std::thread([&] {
        RenderOneFrame();
        EXPECT_EQ(GetGLOutput(0)->context->width(), 6);
        EXPECT_EQ(GetGLOutput(0)->context->height(), 4);
        EXPECT_EQ(GetGLOutput(0)->clearRequest.load(), 0);
        EXPECT_EQ(GetGLOutput(0)->bufferRect.width, 6);
        platform::GlContext::ReleaseCurrent();
    }).join();
}

TEST_F(RenderEngineGl, TheTaskRunsSleepsWhenPausedTakesSetUpsAndJoinsBeforeContextsGo) {
    SetGLUpdateSpeedCode(14);  // 100 frames per second
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    const auto waitFor = [](auto predicate) {
        for (int i = 0; i < 2000 && !predicate(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return predicate();
    };
    const uint32_t first = GetOrvaneOutputFrameCount();
    EXPECT_TRUE(waitFor([&] { return GetOrvaneOutputFrameCount() > first + 3; }));
    // Set-ups from this thread go through the queue while the task runs: many writers, one owner.
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([w] {
            for (int i = 0; i < 500; ++i) {
                SetOrvIIIParamFromController(w, 5, i);
                ONEORVANEIIICUEPARAMETER e;
                e.parameterNumber = 7;
                e.fadeType = kFadeTo;
                e.value = 0.5f;
                e.seconds = 0.05f;
                SetOrvIIIParamFromCue(w, &e);
                int32_t v = 0;
                GetOrvIIIParamForController(w, 5, &v, nullptr);
                ONEORVANEIIICUEPARAMETER copy;
                GetOrvIIICurrentFadeParametersForCueEdit(w, 7, &copy);
            }
            SetOrvIIIParamFromController(w, 5, 1000 + w);
        });
    }
    for (auto& t : writers) t.join();
    for (int w = 0; w < 4; ++w) {
        EXPECT_TRUE(waitFor([w] { return RescaleOrvIIIParamInCueInternalToController(5, GetGLMovie(w)->parameters[5].value.load()) == 1000 + w; })) << w;
        EXPECT_TRUE(waitFor([w] { return GetGLMovie(w)->parameters[7].value.load() == 0.5f; })) << w;
    }
    // Paused: no frames, but set-ups still land.
    SetGLLoopRunning(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint32_t paused = GetOrvaneOutputFrameCount();
    SetOrvIIIParamFromController(9, 7, 0);
    EXPECT_TRUE(waitFor([] { return GetGLMovie(9)->parameters[7].value.load() == 0.0f; }));
    EXPECT_EQ(GetOrvaneOutputFrameCount(), paused);
    SetGLLoopRunning(true);
    EXPECT_TRUE(waitFor([&] { return GetOrvaneOutputFrameCount() > paused; }));
    EXPECT_EQ(OrvaneIIIShutDown(), 0);
    EXPECT_EQ(GetGLOutput(0)->context, nullptr);
    EXPECT_EQ(GetTextureUploadContext(), nullptr);
    EXPECT_FALSE(IsRunningGL());
    // After shut-down a setter applies directly again.
    SetOrvIIIParamFromController(9, 7, 255);
    EXPECT_FLOAT_EQ(GetGLMovie(9)->parameters[7].value.load(), 1.0f);
}

// As it starts, the render task opens the IP remote's port and then the Art-Net ports, on its
// own thread, once; then it runs its frames.
TEST_F(RenderEngineGl, TheTaskOpensTheRemotePortsWhenItStarts) {
    // The program's own wiring: the IP remote opens its port and the control inputs the Art-Net
    // ports, here both on loopback and on ports of the test's or the system's choosing.
    orvtest::TempDir app;
    orvtest::UseFreshSettingsFolder(app.path());
    WireProgram(WiringOptions{.startWindowToolkit = false});
    ResetIPRemoteForTests();
    ResetArtNetForTest();
    const uint16_t remotePort = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    SaveIntegerPreferences(kPrefsSettings, "OrvIPRemote/port", remotePort);
    SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
    SetArtNetPortForTest(0, 0);
    InitialiseArtNet();
    ASSERT_EQ(GetArtNetLocalPort(), 0);
    SetGLUpdateSpeedCode(14);  // 100 frames per second
    // Without the render task's thread the engine starts, but nothing opens the ports: it is the
    // task, on its own thread, that opens them.
    SetRenderTaskThreadEnabled(false);
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    EXPECT_FALSE(IsIPRemotePortOpen());
    EXPECT_EQ(GetArtNetLocalPort(), 0);
    OrvaneIIIShutDown();
    SetRenderTaskThreadEnabled(true);
    const size_t logFrom = orvtest::StartupLogCount();
    ASSERT_EQ(OrvaneIIIMain(), 1) << GetRenderEngineStartupError();
    const uint32_t first = GetOrvaneOutputFrameCount();
    for (int i = 0; i < 2000 && GetOrvaneOutputFrameCount() < first + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(GetOrvaneOutputFrameCount(), first + 3);
    EXPECT_NE(GetArtNetLocalPort(), 0) << "the Art-Net port is open";
    EXPECT_TRUE(IsIPRemotePortOpen());
    EXPECT_EQ(GetIPRemoteLocalPort(), remotePort);
    OrvaneIIIShutDown();
    // Each port opened once, the IP remote's first (before the Art-Net port was open).
    const std::string log = orvtest::StartupLogSince(logFrom);
    const std::string remoteLine = "IP remote on UDP port " + std::to_string(remotePort) + "\n";
    const size_t remoteAt = log.find(remoteLine), artnetAt = log.find("Art-Net node on UDP port ");
    ASSERT_NE(remoteAt, std::string::npos) << log;
    EXPECT_EQ(log.find("IP remote on UDP port ", remoteAt + 1), std::string::npos) << log;
    ASSERT_NE(artnetAt, std::string::npos) << log;
    EXPECT_EQ(log.find("Art-Net node on UDP port ", artnetAt + 1), std::string::npos) << log;
    EXPECT_LT(remoteAt, artnetAt) << log;
    ResetArtNetForTest();
    ResetIPRemoteForTests();
    UnwireProgram();
    ResetAllSeams();
    SetApplicationFolders("");
}

// Every start of the engine used to add its exit hook to the process's exit handlers again: a
// process that starts the engine many times (the control panels' rebuild, a test) ran it once per
// start at exit. The hook is in the exit handlers once.
TEST_F(RenderEngineGl, RestartsLeaveTheEngineOneExitHook) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered before the engine's hook, so it runs after it: exit handlers run
            // last-registered first.
            std::atexit(+[] { std::_Exit(EngineExitHookRuns()); });
            SetRenderTaskThreadEnabled(false);
            SetRenderClock(&clock);
            for (int start = 0; start < 3; ++start) {
                if (OrvaneIIIMain() != 1) std::_Exit(100);
                OrvaneIIIShutDown();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(RenderEngineGl, StartUpWithoutAnyContextFailsLoudly) {
    // A window backend with no X server to talk to: no context can be made.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":97", 1);
    platform::SetGlBackend(platform::GlBackend::Window);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OrvaneIIIMain(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("GL - no OpenGL context could be made"), std::string::npos) << err;
    EXPECT_NE(GetRenderEngineStartupError().find("no OpenGL context"), std::string::npos);
    EXPECT_FALSE(IsRunningGL());
    EXPECT_EQ(GetTextureUploadContext(), nullptr);
    platform::SetGlBackend(platform::GlBackend::Headless);
    unsetenv("DISPLAY");
}

}  // namespace

namespace {

std::vector<std::string> gOrder;
// The render timers' clock counts its readings; each step notes how many there were by then, so
// the timers' stamps place their starts and stops among the steps.
uint64_t gTicks = 0;
std::vector<uint64_t> gNoted;
void Note(std::string what) {
    gOrder.push_back(std::move(what));
    gNoted.push_back(gTicks);
}
// Layer 0's strobe as the steps on either side of the layers' strobe update saw it.
int gStrobeAtScript = -1, gStrobeAtBroadcast = -1;

std::string LayerZeroTextureState() { return loadState_s[static_cast<size_t>(GetGLMovie(0)->textureLoadState.load())]; }

void MixFadesStep() { Note("mix fades"); }

// The frame steps that the libraries above the engine add in the program, added here out of order
// by the test itself (the engine's own test: those libraries sit above it); each step notes its
// name, and the first ones the texture state of layer 0, which the engine rotates in between.
void AddRecordingSteps() {
    const Subsystem t = Subsystem::Test;
    AddFrameStep(FramePhase::PerformanceTesting, [] { Note("performance tests"); }, t);
    AddFrameStep(FramePhase::RemoteBroadcast, [] {
        gStrobeAtBroadcast = GetGLMovie(0)->strobeOn;
        Note("broadcast");
    }, t);
    AddFrameStep(FramePhase::RealTimeScript, [] {
        gStrobeAtScript = GetGLMovie(0)->strobeOn;
        Note("script");
    }, t);
    AddFrameStep(FramePhase::ControllerModifiers, [] { Note("modifiers"); }, t);
    AddFrameStep(FramePhase::MixFades, &MixFadesStep, t);
    AddFrameStep(FramePhase::EdgeBlendGamma, [] { Note("edge blend"); }, t);
    AddFrameStep(FramePhase::ArtNetOIBOutput, [] { Note("artnet output"); }, t);
    AddFrameStep(FramePhase::ArtNetPoll, [] { Note("artnet"); }, t);
    AddFrameStep(FramePhase::LayerAutoFadeFX, [] { Note("crossfade"); }, t);
    AddFrameStep(FramePhase::DMXInput, [] { Note("dmx"); }, t);
    AddFrameStep(FramePhase::PresetCommands, [] { Note("presets " + LayerZeroTextureState()); }, t);
    AddFrameStep(FramePhase::SampleTimecodeClocks, [] { Note("mtc"); }, t);
    AddFrameStep(FramePhase::SampleDeckClocks, [] { Note("sony " + LayerZeroTextureState()); }, t);
    // Two steps of one phase run in the order they were added; adding one again changes nothing.
    AddFrameStep(FramePhase::PresetCommands, [] { Note("presets 2"); }, t);
    AddFrameStep(FramePhase::MixFades, &MixFadesStep, t);
}

// The frame's steps and the render timers' starts and stops in the order they happened: each
// timer's last start and stop after the clock reading `from`, placed among the steps by its stamp.
std::vector<std::string> FrameOrder(uint64_t from) {
    std::vector<std::pair<std::pair<uint64_t, int>, std::string>> events;
    for (size_t i = 0; i < gOrder.size(); ++i) events.push_back({{gNoted[i], 1}, gOrder[i]});
    for (int16_t timer = 0; timer < kNumRenderTimers; ++timer) {
        const ONE_GL_TIMER* t = GetRenderTimer(timer);
        if (!t || !t->started) continue;
        if (t->startStamp > from) events.push_back({{t->startStamp, 0}, "start " + std::to_string(timer)});
        if (t->stopStamp > from) events.push_back({{t->stopStamp, 0}, "stop " + std::to_string(timer)});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> order;
    for (const auto& e : events) order.push_back(e.second);
    return order;
}

TEST_F(RenderTask, OneFrameRunsItsStepsInPhaseOrderOnceEach) {
    platform::ManualClock clock;
    SetRenderClock(&clock);
    AddRecordingSteps();
    AddRecordingSteps();  // a library registered twice: its steps still run once each
    // The layers' strobe update and the render timers of the statistics pages, as the program
    // registers them; the timers read a clock that counts its readings.
    RegisterLayers();
    RegisterLiveInput();
    ResetRenderTimers();
    SetRenderTimerClock([]() -> uint64_t { return ++gTicks; });
    GetGLMovie(0)->parameters[34].value = 1.0f;  // the strobe turns over every frame
    ServiceMovieTimer();  // nothing due from before
    // A first frame, so that the whole-frame timer has a start to stop from.
    RenderOneFrame();
    clock.Advance(GetLastRenderDeadline() - clock.Now());
    RenderFrameWait();
    ServiceMovieTimer();
    for (int frame = 0; frame < 2; ++frame) {
        GetGLMovie(0)->textureLoadState = kA_LOADED;
        gOrder.clear();
        gNoted.clear();
        const uint64_t from = gTicks;
        const int strobeBefore = GetGLMovie(0)->strobeOn;
        RenderOneFrame();
        clock.Advance(GetLastRenderDeadline() - clock.Now());  // the frame's deadline has come
        RenderFrameWait();
        const std::vector<std::string> expected = {
            "stop 14",       "start 14",  // whole frames, from one start to the next
            "start 0",       "sony A_LOADED", "mtc", "start 22", "presets B_LOAD", "presets 2", "dmx", "crossfade",
            "artnet",        "artnet output", "edge blend", "mix fades", "modifiers", "script",
            "stop 22",       "start 25",  "broadcast", "stop 25", "stop 0", "start 13", "performance tests",
            "stop 13"};  // the wait for the next frame
        EXPECT_EQ(FrameOrder(from), expected) << "frame " << frame;
        // The strobe turned over once, between the script and the broadcast.
        EXPECT_EQ(gStrobeAtScript, strobeBefore) << "frame " << frame;
        EXPECT_EQ(gStrobeAtBroadcast, strobeBefore ? 0 : 1) << "frame " << frame;
        EXPECT_EQ(GetGLMovie(0)->strobeOn, gStrobeAtBroadcast) << "frame " << frame;
        EXPECT_TRUE(ServiceMovieTimer()) << "the frame fires the movie timer";
    }
    SetRenderTimerClock(nullptr);
    ResetRenderTimers();
    GetGLMovie(0)->parameters[34].value = 0.0f;
    GetGLMovie(0)->strobeOn = 1;
    GetGLMovie(0)->strobeCounter = 0;
    // A machine that mimics a remote one takes its parameters from it instead of the DMX input:
    // the program's own wiring from here, its IP remote hearing another machine (slot 1) that
    // sends an intensity of 0.5 for layer 0, and mimicking it.
    orvtest::TempDir app;
    WireProgram(WiringOptions{.startWindowToolkit = false});
    orvtest::UseFreshSettingsFolder(app.path());
    ResetIPRemoteForTests();
    orvtest::ListenToLoopbackRemotes();
    orvtest::HearRemoteLayers(1, 0, 1, [](int, int) { return 0.0f; });
    orvtest::HearRemoteLayers(2, 0, 1, [](int, int p) { return p == 7 ? 0.5f : 0.0f; });
    SetIsRemoteMimicing(true, 1);
    GetGLMovie(0)->parameters[7].value = 1.0f;
    gOrder.clear();
    RenderOneFrame();
    EXPECT_EQ(std::count(gOrder.begin(), gOrder.end(), "dmx"), 0);
    EXPECT_EQ(std::count(gOrder.begin(), gOrder.end(), "artnet"), 1);
    EXPECT_EQ(std::count(gOrder.begin(), gOrder.end(), "artnet output"), 1);
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[7].value.load(), 0.5f) << "layer 0 took the remote's intensity";
    GetGLMovie(0)->textureLoadState = kBlack;
    ServiceMovieTimer();
    // No longer mimicking: the DMX input's step runs again.
    SetIsRemoteMimicing(false, 1);
    gOrder.clear();
    RenderOneFrame();
    EXPECT_EQ(std::count(gOrder.begin(), gOrder.end(), "dmx"), 1);
    GetGLMovie(0)->textureLoadState = kBlack;
    ServiceMovieTimer();
    ResetIPRemoteForTests();
    UnwireProgram();
    ResetAllSeams();
    ResetEngineSeams();
    SetApplicationFolders("");
    gOrder.clear();
    RenderOneFrame();
    EXPECT_TRUE(gOrder.empty());  // the steps are gone with the world they belonged to
}

}  // namespace

namespace {

TEST_F(RenderTask, LateTexturesAreWaitedForInThreeMillisecondSteps) {
    GetGLMovie(3)->textureLoadState = kB_LOADING;  // an upload that does not finish in this frame
    SetLoadTextureWaitMode(4);
    for (int delay : {0, 1}) {
        platform::ManualClock clock(5'000'000'000);
        SetRenderClock(&clock);
        SetLoadTextureWaitLoopDelay(delay);
        ResetRenderTaskTiming();
        const int64_t start = clock.Now();
        std::thread frame([] { RenderOneFrame(); });
        for (int wait = 0; wait < 4; ++wait) {
            ASSERT_TRUE(clock.WaitForSleeper()) << "wait " << wait;
            clock.Advance(3'000'000);  // each wait ends 3 ms after the previous one
        }
        frame.join();  // no fifth wait: the frame goes on
        EXPECT_EQ(clock.Now() - start, 12'000'000) << delay;
        // With a delay setting the frame's time restarts after the waits.
        EXPECT_EQ(GetLastRenderDeadline() - start, 40'000'000 + (delay ? 12'000'000 : 0)) << delay;
        SetRenderClock(nullptr);
    }
    SetLoadTextureWaitMode(0);
    SetLoadTextureWaitLoopDelay(0);
    GetGLMovie(3)->textureLoadState = kBlack;
}

}  // namespace
