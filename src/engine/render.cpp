#include "engine/render.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/logs.h"
#include "core/registry.h"
#include "core/util.h"
#include "engine/autofade.h"
#include "engine/controllers.h"
#include "engine/event_timers.h"
#include "engine/media_server_device.h"
#include "engine/movie_sound.h"
#include "engine/parameters.h"
#include "engine/play_modes.h"
#include "engine/seams.h"
#include "engine/texture_load.h"
#include "platform/threads/threads.h"

namespace orv {
namespace {

std::array<ONEGLOUTPUT, kMaxOutputs> theGLOutputs;
std::unique_ptr<platform::GlContext> textureUploadContext;

std::atomic<bool> glMPLoopRunning{false};
std::atomic<bool> glRunDrawLoop{true};
std::atomic<bool> runningGL{false};
std::binary_semaphore drawLoopSemaphore{0};
std::atomic<bool> gSemaphoreExists{false};
std::atomic<bool> gSemaphorePending{false};
std::atomic<double> applicationStartTime{0.0};
std::atomic<int32_t> timecodeDisplayFPS{30};
std::atomic<int32_t> gMultiThreadedGL{0};
std::atomic<int32_t> gBeamTimingFudge{0};
std::array<std::atomic<int32_t>, kMaxOutputs> gBeamPositions{};
std::thread gRenderThread;
std::atomic<bool> gThreadEnabled{true};
std::string gStartupError;
std::mutex gStartupLock;

std::atomic<int32_t> gUpdateSpeedCode{kDefaultUpdateSpeedCode};
std::atomic<int32_t> gTextureWaitMode{0};
std::atomic<int32_t> gTextureWaitDelay{0};
std::atomic<int32_t> gSwapPoint{0};
std::atomic<int32_t> gMoviesTaskType{0};
std::atomic<int32_t> gDirectFrameLoading{0};

// Destroyed before the contexts and the render task above (statics go in reverse order). By the
// time static destructors run, the GL driver's own exit handlers have run, and destroying a
// context after them can wait for ever on driver threads that are gone. The engine's exit hook
// has normally stopped everything already; whatever is still held here is left to the end of
// the process rather than destroyed (kept reachable here, so a leak check at exit does not count
// them), and a render task still running (exit() called on it) is not waited for.
platform::GlContext* volatile gContextsLeftAtExit[kMaxOutputs + 1] = {};
struct LeaveGLToProcessEnd {
    ~LeaveGLToProcessEnd() {
        for (size_t i = 0; i < theGLOutputs.size(); ++i) gContextsLeftAtExit[i] = theGLOutputs[i].context.release();
        gContextsLeftAtExit[kMaxOutputs] = textureUploadContext.release();
        if (gRenderThread.joinable()) gRenderThread.detach();
    }
} gLeaveGLToProcessEnd;

void ShutDownEngineAtExit();
std::atomic<int32_t> gExitHookRuns{0};
// The exit handler: the engine's exit hook, counted.
void RunEngineExitHook() {
    gExitHookRuns.fetch_add(1);
    ShutDownEngineAtExit();
}

// The thread that runs static initialisation: the process's main thread.
const std::thread::id gMainThread = std::this_thread::get_id();

// Armed on the main thread when the engine starts. exit() on that thread (a return from main
// too) runs the thread's own thread-local destructors before any exit handler or static
// destructor, so the engine stops there while everything the render task draws with still
// exists; exit handlers registered after the engine's own (statics the render task made on first
// use) would otherwise go while it still draws.
struct StopEngineOnMainThreadExit {
    bool armed = false;
    ~StopEngineOnMainThreadExit() {
        if (armed) ShutDownEngineAtExit();
    }
};
thread_local StopEngineOnMainThreadExit tlStopEngineOnExit;

std::atomic<platform::TickClock*> gClock{nullptr};
platform::TickClock& Clock() {
    platform::TickClock* c = gClock.load();
    return c ? *c : platform::SystemMonotonicClock();
}

// The frame steps: rows keyed by phase x kStepsPerPhase + the step's place in its phase.
struct FrameStepRow {
    void (*step)();
};
constexpr long kStepsPerPhase = 64;

constexpr const char* kFramePhaseNames[] = {
    "SampleDeckClocks", "SampleTimecodeClocks", "PresetCommands",  "DMXInput",        "LayerAutoFadeFX",
    "ArtNetPoll",       "ArtNetOIBOutput",      "EdgeBlendGamma",  "MixFades",        "ControllerModifiers",
    "RealTimeScript",   "RemoteBroadcast",      "OutputZeroDrawn", "PerformanceTesting",
};
static_assert(std::size(kFramePhaseNames) == kFramePhaseCount, "a name for every frame phase");

// The seam map's "unregistered:" list of the frame steps: the phases nobody added a step to.
std::string MissingFramePhases() {
    std::string text;
    for (const std::string& name : UnregisteredFramePhases()) text += (text.empty() ? "" : ", ") + name;
    return text;
}

struct FrameStepRegistry : Registry<FrameStepRow> {
    FrameStepRegistry() : Registry<FrameStepRow>("frame steps", Subsystem::Engine) {
        SetMissingKeys(&MissingFramePhases);
    }
};
FrameStepRegistry gFrameSteps;
std::mutex gFrameStepAddLock;

// Render-task timing state.
int64_t gFrameStart = 0;
int64_t gLastFrameStart = -1;
int64_t gLastFrameLength = 0;
std::atomic<int64_t> gDeadline{0};

struct LockedCode {
    int32_t code, screen, divider;
};
constexpr LockedCode kLockedCodes[] = {{31, 1, 1}, {28, 1, 2}, {27, 1, 3}, {32, 2, 1}, {30, 2, 2}, {29, 2, 3},
                                       {46, 3, 1}, {45, 3, 2}, {44, 3, 3}, {49, 4, 1}, {48, 4, 2}, {47, 4, 3}};

constexpr std::array<UPDATE_SPEED_ROW, 38> updateTimeLoopkup = {{
    {1, 1.0f},     {2, 10.0f},    {3, 15.0f},    {4, 20.0f},    {43, 23.976f}, {40, 23.98f},  {5, 24.0f},
    {22, 24.95f},  {36, 24.96f},  {37, 24.97f},  {24, 24.98f},  {38, 24.99f},  {39, 25.0f},   {25, 25.01f},
    {33, 25.02f},  {34, 25.03f},  {35, 25.04f},  {23, 25.05f},  {41, 25.06f},  {42, 25.07f},  {56, 25.5f},
    {6, 26.0f},    {7, 27.0f},    {8, 28.0f},    {9, 29.0f},    {17, 29.75f},  {18, 29.85f},  {19, 29.87f},
    {15, 29.95f},  {16, 29.97f},  {10, 30.0f},   {20, 30.02f},  {21, 30.05f},  {11, 35.0f},   {26, 50.0f},
    {12, 60.0f},   {13, 75.0f},   {14, 100.0f},
}};

void GLTIMING_LOG_Frame(float P, float adjust, float last, float err, float lastErr, uint32_t demand, uint32_t actual) {
    printToLog(kLogWrite, kLogGLTiming, 0, 0, "   %.1f - next loop %ld - last  %.1f -  err %.2f -- last err %.3f ",
               static_cast<double>(P), static_cast<long>(-(P - adjust)), static_cast<double>(last),
               static_cast<double>(err), static_cast<double>(lastErr));
    printToLog(kLogWrite, kLogGLTiming, 0, 0, "  -demand %ld - actual %ld ", static_cast<long>(demand),
               static_cast<long>(actual));
    const uint32_t p = static_cast<uint32_t>(P) ? static_cast<uint32_t>(P) : 1;
    printToLog(kLogWrite, kLogGLTiming, 0, 0, "  -moddemand %ld - modactual %ld ", static_cast<long>(demand % p),
               static_cast<long>(actual % p));
}

void BufferRectFromBounds(ONEGLOUTPUT* o) {
    o->bufferRect = {o->bounds.left, o->bounds.top, o->bounds.right - o->bounds.left, o->bounds.bottom - o->bounds.top};
    o->viewport = {static_cast<float>(o->bufferRect.x), static_cast<float>(o->bufferRect.y),
                   static_cast<float>(o->bufferRect.width), static_cast<float>(o->bufferRect.height)};
}

void ClearOutput() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SwapAll(int32_t point) {
    if (point != getLoopSwapBufferPoint() || (point != 1 && point != 2)) return;
    const EngineStatsSeam& stats = EngineStats();
    for (auto& o : theGLOutputs) {
        if (!o.context) continue;
        const int16_t timer = o.outputIndex == 0 ? kTimerOutputSwap : kTimerOutputSwap + 1;
        stats.glPerformance(kPerfStart, timer);
        o.context->MakeCurrent();
        o.context->Swap();
        stats.glPerformance(kPerfStop, timer);
    }
}

void Fail(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(gStartupLock);
        gStartupError = text;
    }
    printToLog(kLogWrite, kLogStartup, 0, 0, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
}

void RenderTaskBody() {
    platform::NameCurrentThread("orv-render");  // for top, debuggers and profilers
    MarkCurrentThreadAsRenderTask(true);
    // The time-constraint policy: a refusal is reported once by the threads layer and the task runs on.
    if (platform::RequestFifoPriority(platform::CurrentThread(), 40) == 0)
        StartupLogDetail("GL - using high res timer\n");
    else
        InitPrintfDEBUG_INIT("GL - unable to set high res timer\n");
    for (auto& o : theGLOutputs) Initialise_glDrawProcessForEachThread(&o);
    const EngineStartupSeam& startup = EngineStartup();
    startup.OrvIIIStartupRemoteGLPort(1);
    startup.ArtNetStartupRemotePorts(1);
    while (glMPLoopRunning.load(std::memory_order_acquire)) {
        if (!glRunDrawLoop.load()) {
            // Drawing is switched off: keep taking parameter set-ups, but sleep rather than spin.
            DrainParameterSetups();
            Clock().SleepUntil(Clock().Now() + 10 * platform::kNanosPerMilli);
            continue;
        }
        RenderOneFrame();
        RenderFrameWait();
    }
    for (auto& o : theGLOutputs)
        if (o.context) platform::GlContext::ReleaseCurrent();
    MarkCurrentThreadAsRenderTask(false);
}

void DrawOutput(ONEGLOUTPUT* o) {
    const EngineOutputsSeam& outputs = EngineOutputs();
    const EngineHudSeam& hud = EngineHud();
    const EngineStatsSeam& stats = EngineStats();
    const int16_t index = static_cast<int16_t>(o->outputIndex);
    stats.glPerformance(kPerfStart, kTimerOutput + index);
    o->context->MakeCurrent();
    o->isShowing.store(outputs.GetIsOrvaneIIIStageShown(index));
    outputs.drawingLayersEnables(o);
    CheckForChangeInGLContext(o);
    SetAntiAliasingForOutput(o);
    EngineDrawing().RunColourShaderOnce(o);
    glViewport(0, 0, o->context->width(), o->context->height());
    const bool showing = o->isShowing.load() != 0;
    if (!showing) {
        ClearOutput();
    } else {
        switch (o->drawMode.load()) {
            case 0: ClearOutput(); break;
            case 1: hud.glContextDrawColourFXPreview(o); break;
            case 2: hud.glContextDrawGeometryFXPreview(o); break;
            case 4:
                ClearOutput();
                hud.glContextDrawNLayerPreview(o, o->previewFlag.load() ? 30 : 31, 0, o->previewFlag.load());
                break;
            case 5:
            case 6:
            case 7:
                ClearOutput();
                hud.glContextDrawCompositedLayers(100, o);
                break;
            case 256: hud.glContextDotmuraDrawCompositedLayers(o); break;
            default: break;
        }
    }
    stats.glPerformance(kPerfStart, kTimerOutputHud + index);
    if (showing) hud.OrvaneIIIHUD(o);
    outputs.OrvaneVCheckUndrawnMixes(o);
    stats.glPerformance(kPerfStop, kTimerOutputHud + index);
    if (o->outputIndex == 0 && showing) RunFrameSteps(FramePhase::OutputZeroDrawn);
    const int32_t point = getLoopSwapBufferPoint();
    if (point == 0 || point == 1) {
        stats.glPerformance(kPerfStart, kTimerOutputSwap + index);
        if (point == 0) o->context->Swap();
        else glFinish();
        stats.glPerformance(kPerfStop, kTimerOutputSwap + index);
    }
    stats.glPerformance(kPerfStop, kTimerOutput + index);
}

}  // namespace

// ---- Frame steps -------------------------------------------------------------------------------
bool AddFrameStep(FramePhase phase, void (*step)(), Subsystem by) {
    if (!step) return false;
    std::lock_guard<std::mutex> lock(gFrameStepAddLock);
    const long first = static_cast<long>(phase) * kStepsPerPhase;
    long next = first;
    for (const auto& e : gFrameSteps.Rows()) {
        if (e.key < first || e.key >= first + kStepsPerPhase) continue;
        if (e.row.step == step) return true;
        next = e.key + 1;
    }
    if (next >= first + kStepsPerPhase) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "engine: frame phase %s is full; a step of %s is left out",
                   FramePhaseName(phase), SubsystemName(by));
        return false;
    }
    return gFrameSteps.Add(next, FrameStepRow{step}, by);
}

void RunFrameSteps(FramePhase phase) {
    const long first = static_cast<long>(phase) * kStepsPerPhase;
    for (const auto& e : gFrameSteps.Rows()) {
        if (e.key >= first + kStepsPerPhase) break;
        if (e.key >= first) e.row.step();
    }
}

void ClearFrameSteps() { gFrameSteps.Clear(); }

const char* FramePhaseName(FramePhase phase) {
    const auto at = static_cast<size_t>(phase);
    return at < kFramePhaseCount ? kFramePhaseNames[at] : "";
}

std::vector<std::string> UnregisteredFramePhases() {
    std::array<bool, kFramePhaseCount> has{};
    for (const auto& e : gFrameSteps.Rows()) {
        const auto phase = static_cast<size_t>(e.key / kStepsPerPhase);
        if (phase < kFramePhaseCount) has[phase] = true;
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < kFramePhaseCount; ++i)
        if (!has[i]) out.emplace_back(kFramePhaseNames[i]);
    return out;
}

// ---- Settings ----------------------------------------------------------------------------------
int32_t getLoadTextureWaitMode() { return gTextureWaitMode.load(); }
int32_t getLoadTextureWaitLoopDelay() { return gTextureWaitDelay.load(); }
int32_t getLoopSwapBufferPoint() { return gSwapPoint.load(); }
int32_t getMoviesTaskType() { return gMoviesTaskType.load(); }
int32_t getGLUpdateSpeedCode() { return gUpdateSpeedCode.load(); }
void SetGLUpdateSpeedCode(int32_t code) {
    gUpdateSpeedCode.store(code);
    // Locking a running loop to a screen starts that screen's link (links already running stay).
    if (runningGL.load() && UsingDisplayLinkSemaphore()) EngineOutputs().InitDisplayLink();
}
void SetLoadTextureWaitMode(int32_t mode) { gTextureWaitMode.store(mode < 0 ? 0 : mode > 4 ? 4 : mode); }
void SetLoadTextureWaitLoopDelay(int32_t delay) { gTextureWaitDelay.store(delay); }
void SetLoopSwapBufferPoint(int32_t point) { gSwapPoint.store(point); }
void SetMoviesTaskType(int32_t type) { gMoviesTaskType.store(type); }
void SetDirectFrameLoading(int32_t setting) { gDirectFrameLoading.store(setting); }

bool GetDirectFrameLoading(int32_t* mode) {
    const int32_t setting = gDirectFrameLoading.load();
    if (mode && setting != 0) *mode = setting;
    return (setting & 0xFF) != 0;
}

bool UsingWhichDisplayLinkSemaphore(int32_t* screen, int32_t* divider) {
    const int32_t code = gUpdateSpeedCode.load();
    for (const auto& row : kLockedCodes) {
        if (row.code != code) continue;
        if (screen) *screen = row.screen - 1;
        if (divider) *divider = row.divider - 1;
        return true;
    }
    return false;
}

bool UsingDisplayLinkSemaphore() { return UsingWhichDisplayLinkSemaphore(nullptr, nullptr); }

std::span<const UPDATE_SPEED_ROW> FixedUpdateSpeeds() { return updateTimeLoopkup; }

int32_t LockToScreenSpeedCode(int32_t screen, int32_t divider) {
    for (const auto& row : kLockedCodes)
        if (row.screen == screen && row.divider == divider) return row.code;
    return 0;
}

float getGLUpdateFramesPerSecond() {
    int32_t screen = 0, divider = 0;
    if (UsingWhichDisplayLinkSemaphore(&screen, &divider)) {
        const float rate = EngineOutputs().GetDisplayLinkRefreshRate(static_cast<int16_t>(screen), divider);
        return (rate > 0.0f && std::isfinite(rate)) ? rate : 25.0f;
    }
    const int32_t code = gUpdateSpeedCode.load();
    for (const auto& row : updateTimeLoopkup)
        if (row.code == code) return row.fps;
    return 25.0f;
}

float getGLUpdateSpeed() { return 1000000.0f / getGLUpdateFramesPerSecond(); }

// ---- Outputs -----------------------------------------------------------------------------------
ONEGLOUTPUT* GetGLOutput(int32_t output) {
    if (output < 0 || output >= kMaxOutputs) return nullptr;
    return &theGLOutputs[static_cast<size_t>(output)];
}

platform::GlContext* GetTextureUploadContext() { return textureUploadContext.get(); }
uint32_t GetOrvaneOutputFrameCount() { return theGLOutputs[0].frameCounter.load(); }

void SetOrvIIICurrentVisiblePort(int32_t output, const ORV_PORT& port, const ORV_RECT16*) {
    ONEGLOUTPUT* o = GetGLOutput(output);
    if (!o || !o->context) return;
    std::lock_guard<std::mutex> lock(o->portLock);
    o->requestedPort = port;
    o->newBounds = port.bounds;
    o->boundsChanged.store(1);
    o->portRequested.store(1);
}

void SetOutputOptions(int32_t output, int32_t stageOption, int32_t antiAliasOption) {
    ONEGLOUTPUT* o = GetGLOutput(output);
    if (!o) return;
    o->stageOption.store(stageOption);
    o->antiAliasOption.store(antiAliasOption);
    o->clearRequest.store(1);
}

void SetGLLoopRunning(bool run) { glRunDrawLoop.store(run); }
bool GetGLLoopRunning() { return glRunDrawLoop.load(); }

int32_t MultiProcessingOpenGLMode(int32_t operation, int32_t value) {
    switch (operation) {
        case 1: return gMultiThreadedGL.load();
        case 2: gMultiThreadedGL.store(value); return value;
        case 5: return 1;
        default: return 0;
    }
}

int32_t SetTimecodeDisplayFPS(int32_t operation, int32_t value) {
    switch (operation) {
        case 1: return timecodeDisplayFPS.load();
        case 2: timecodeDisplayFPS.store(value); return value;
        case 5: return 1;
        default: return 0;
    }
}

int32_t GetTimecodeDisplayFPS() { return timecodeDisplayFPS.load(); }
double GetApplicationStartTime() { return applicationStartTime.load(); }

std::atomic<uint64_t> gSignalCount{0};

void SetDrawLoopSemaphore() {
    gSignalCount.fetch_add(1);
    // A binary semaphore: a signal while one is already pending is absorbed, as the display
    // link only ever needs to release one frame.
    if (gSemaphoreExists.load() && !gSemaphorePending.exchange(true)) drawLoopSemaphore.release();
}

uint64_t GetDrawLoopSignalCount() { return gSignalCount.load(); }

void ResetRenderTaskTiming() {
    gLastFrameStart = -1;
    gLastFrameLength = 0;
    theGLOutputs[0].actualTime = 0;
    theGLOutputs[0].demandTime = 0;
}

void ResetDropFrameCounter() {
    theGLOutputs[0].totalPlayedFrames.store(0);
    theGLOutputs[0].totalWaitedFrames.store(0);
}

int32_t GetBeamTimingFudge() { return gBeamTimingFudge.load(); }
void SetBeamTimingFudge(int32_t value) { gBeamTimingFudge.store(value); }
int32_t GetOutputBeamPosition(int32_t output) {
    if (output < 0 || output >= kMaxOutputs) return 0;
    return gBeamPositions[static_cast<size_t>(output)].load(std::memory_order_relaxed);
}
bool IsRunningGL() { return runningGL.load(); }
int32_t EngineExitHookRuns() { return gExitHookRuns.load(); }
ONEGLOUTPUT* SetAntiAliasingForOutput(ONEGLOUTPUT* output) { return output; }
ONEGLOUTPUT* Initialise_glDrawProcessForEachThread(ONEGLOUTPUT* output) { return output; }

std::string GetRenderEngineStartupError() {
    std::lock_guard<std::mutex> lock(gStartupLock);
    return gStartupError;
}

void SetRenderClock(platform::TickClock* clock) { gClock.store(clock); }
void SetRenderTaskThreadEnabled(bool enabled) { gThreadEnabled.store(enabled); }
int64_t GetLastRenderDeadline() { return gDeadline.load(); }

// ---- Start-up and shut-down --------------------------------------------------------------------
namespace {

// The three texture names of each live layer's movie (A, B and C), made in the upload context so
// that every output draws them; a layer's first movie frame gives them their size.
void SetUpLayerMovieTextures() {
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovieStorage(i);
        GLuint names[3] = {0, 0, 0};
        glGenTextures(3, names);
        m->textureA = names[0];
        m->textureB = names[1];
        m->textureC = names[2];
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m->textureA);
        SetUpMovieTexture(m);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

}  // namespace

bool SetupGLContexts() {
    const EngineStartupSeam& startup = EngineStartup();
    std::string err;
    platform::GlDrawableDesc hidden;
    hidden.width = 1;
    hidden.height = 1;
    hidden.screen = -1;
    hidden.title = "upload";
    textureUploadContext = platform::GlContext::Create(nullptr, hidden, &err);
    if (!textureUploadContext) {
        Fail("GL - no OpenGL context could be made: " + err);
        return false;
    }
    // In the upload context: the colour FX programs, the layers' movie textures and the fragment
    // programs of slot 2.
    textureUploadContext->MakeCurrent();
    startup.SetUpColourShaders();
    SetUpLayerMovieTextures();
    startup.SetUpArbProgramsPreContext(2);
    platform::GlContext::ReleaseCurrent();
    int made = 0;
    for (auto& o : theGLOutputs) {
        BufferRectFromBounds(&o);
        platform::GlDrawableDesc desc;
        desc.width = o.bufferRect.width > 0 ? o.bufferRect.width : 1;
        desc.height = o.bufferRect.height > 0 ? o.bufferRect.height : 1;
        desc.screen = o.port.screen;
        desc.x = o.bounds.left + (o.port.fullScreen ? 0 : o.port.windowLeft);
        desc.y = o.bounds.top + (o.port.fullScreen ? 0 : o.port.windowTop);
        desc.fullScreen = o.port.fullScreen;
        desc.title = o.port.title ? o.port.title : "";
        o.context = platform::GlContext::Create(textureUploadContext.get(), desc, &err);
        if (!o.context) {
            printToLog(kLogWrite, kLogStartup, 0, 0, "GL - output %d has no context: %s", o.outputIndex + 1, err.c_str());
            continue;
        }
        ++made;
        o.context->MakeCurrent();
        EngineHud().SetUpFilePreviewTexturesMultiHUD(&o);
        o.context->SetSwapInterval(1);
        ClearOutput();
        platform::GlContext::ReleaseCurrent();
    }
    if (made == 0) {
        Fail("GL - no output context could be made: " + err);
        return false;
    }
    textureUploadContext->MakeCurrent();
    EngineOutputs().SetupPBufferTest();
    return true;
}

void CheckForChangeInGLContext(ONEGLOUTPUT* o) {
    if (!o || !o->context) return;
    if (o->boundsChanged.load() || o->portRequested.load()) {
        {
            std::lock_guard<std::mutex> lock(o->portLock);
            if (o->boundsChanged.exchange(0)) o->bounds = o->newBounds;
            if (o->portRequested.exchange(0)) o->port = o->requestedPort;
        }
        BufferRectFromBounds(o);
        platform::GlDrawableDesc desc;
        desc.width = o->bufferRect.width;
        desc.height = o->bufferRect.height;
        desc.screen = o->port.screen;
        desc.x = o->bounds.left + (o->port.fullScreen ? 0 : o->port.windowLeft);
        desc.y = o->bounds.top + (o->port.fullScreen ? 0 : o->port.windowTop);
        desc.fullScreen = o->port.fullScreen;
        o->context->MoveTo(desc);
        o->context->MakeCurrent();
        o->context->SetSwapInterval(1);
        o->clearRequest.store(1);
    }
    if (o->clearRequest.exchange(0)) {
        glViewport(0, 0, o->context->width(), o->context->height());
        ClearOutput();
    }
}

int32_t OrvaneIIIMain() {
    if (glMPLoopRunning.load()) return 1;
    {
        std::lock_guard<std::mutex> lock(gStartupLock);
        gStartupError.clear();
    }
    const EngineStartupSeam& startup = EngineStartup();
    applicationStartTime.store(getFloatTimeSecsNow());
    OrvaneIIIStartupMessage("Find Library Files");
    EngineControl().OrvaneIIIFindLibraryFiles();
    OrvaneIIIStartupMessage("Found Library Files");
    // The GL library, ready for contexts made here and used on the render and movie threads. A
    // library that cannot be used is reported when the first context fails.
    std::string glLibraryError;
    platform::PrepareGlLibrary(&glLibraryError);
    SetUpParameterToControllerLookup();
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovieStorage(i);
        m->layerIndex = static_cast<int16_t>(i);
        ResetLayerParameters(0, i);
        m->loadedMovieKey.store(-1);
    }
    for (int32_t i = 0; i < kMaxOutputs; ++i) {
        ONEGLOUTPUT& o = theGLOutputs[static_cast<size_t>(i)];
        o.outputIndex = i;
        o.port = EngineOutputs().GetOrvaneIIIPreviewWindowPtrForStage(static_cast<int16_t>(i));
        o.requestedPort = o.port;
        o.bounds = o.port.bounds;
        o.isShowing.store(1);
        o.clearRequest.store(1);
    }
    OrvaneIIIStartupMessage("Setting up opengl\rthis can take a long time!\ron older g5s... ...");
    // A start after an earlier one (the control panels' rebuild) makes new contexts: the texture
    // names the layers and the tiny white and black textures kept from the old ones mean nothing
    // there, or another texture, and would draw black.
    ForgetMovieTextureNames();
    if (!SetupGLContexts()) {
        ShutDownGLContextsForFailedStart();
        return 0;
    }
    OrvaneIIIStartupMessage("printing opengl info");
    EngineOutputs().DumpOpenGLInfo();
    OrvaneIIIStartupMessage("making geometry lists");
    if (textureUploadContext && textureUploadContext->MakeCurrent()) EngineDrawing().GenerateGeometryLists();
    OrvaneIIIStartupMessage("Loading Models");
    startup.InitialiseAndLoadOBJModels();
    OrvaneIIIStartupMessage("Loaded Models");
    if (MultiProcessingOpenGLMode(1, 0)) {
        if (platform::EnableMultithreadedGlEngine()) InitPrintfDEBUG_INIT("GL - Initialised kCGLCEMPEngine\n");
        else InitPrintfDEBUG_INIT("GL - Couldnt Initialised kCGLCEMPEngine\n");
    }
    // The fragment programs of each output, in its own context; the last output's context stays
    // current for the pixel mapping, interface images and vertex programs that follow.
    for (auto& o : theGLOutputs) {
        if (!o.context || !o.context->MakeCurrent()) continue;
        startup.SetUpArbProgramsPreContext(static_cast<int16_t>(o.outputIndex));
    }
    OrvaneIIIStartupMessage("Setup Dotlines");
    startup.SetUpDarerIzuzaOpenGL();
    OrvaneIIIStartupMessage("Load GUI Images");
    startup.LoadGraphicsImages();
    OrvaneIIIStartupMessage("Load shaders");
    startup.InitialiseAndLoadVertexShaders();
    // From here on the output contexts belong to the render task.
    platform::GlContext::ReleaseCurrent();
    OrvaneIIIStartupMessage("Start Loop");
    glRunDrawLoop.store(true);
    glMPLoopRunning.store(true);
    gSemaphoreExists.store(true);
    ResetRenderTaskTiming();
    // A loop locked to a screen's refresh needs that screen's display link running.
    if (UsingDisplayLinkSemaphore()) EngineOutputs().InitDisplayLink();
    if (gThreadEnabled.load()) {
        SetRenderTaskOwnsParameters(true);
        gRenderThread = std::thread(RenderTaskBody);
    }
    runningGL.store(true);
    // Once per process, at the first start that succeeds: the GL library is prepared once and
    // stays loaded, so the driver's exit handlers that loading and the first contexts bring in
    // are in place by then and run after this hook. Registered at every start, a process that
    // starts the engine again and again (the control panels' rebuild, tests) would pile up one
    // handler per start. This hook covers exit() on other threads; on the main thread the engine
    // stops before any exit handler runs.
    static std::once_flag exitHookRegistered;
    std::call_once(exitHookRegistered, [] { std::atexit(&RunEngineExitHook); });
    if (std::this_thread::get_id() == gMainThread) tlStopEngineOnExit.armed = true;
    // The movie timers start with the media-server device's start, on the movie thread.
    return 1;
}

namespace {
// exit() while the engine runs (a library's fatal error, a quit before the application's own
// shut-down hook is in place, a test's child process) stops the engine the normal way before the
// GL driver's exit handlers run: atexit handlers run last-registered first, and this one is
// registered after the engine's contexts and start-up drawing have brought the driver's in.
void ShutDownEngineAtExit() {
    if (runningGL.load() || textureUploadContext) OrvaneIIIShutDown();
}
}  // namespace

void ShutDownGLContextsForFailedStart() {
    EngineStartup().ReleaseSharedContexts();
    for (auto& o : theGLOutputs) o.context.reset();
    textureUploadContext.reset();
    platform::GlContext::ReleaseCurrent();
}

int32_t OrvaneIIIShutDown() {
    glMPLoopRunning.store(false, std::memory_order_release);
    // Called on the render task itself (exit() from inside a frame runs the exit hooks there):
    // it cannot wait for itself, and its contexts are current on it. The other tasks still stop;
    // the render task and the contexts are left to the end of the process.
    const bool onRenderTask = gRenderThread.joinable() && gRenderThread.get_id() == std::this_thread::get_id();
    SetDrawLoopSemaphore();
    Clock().Wake();
    if (gRenderThread.joinable() && !onRenderTask) gRenderThread.join();
    EngineOutputs().StopDisplayLink();
    // The movie timers draw into the upload context: they stop before it goes.
    StopOrvaneIIIMovieTimers();
    ShutDownMovieSound();
    if (onRenderTask) return 0;
    SetRenderTaskOwnsParameters(false);
    DrainParameterSetups();
    runningGL.store(false);
    gSemaphoreExists.store(false);
    while (drawLoopSemaphore.try_acquire()) {
    }
    gSemaphorePending.store(false);
    // Every context goes after the task that drew with it has ended; those sharing the upload
    // context first.
    EngineStartup().ReleaseSharedContexts();
    for (auto& o : theGLOutputs) o.context.reset();
    textureUploadContext.reset();
    platform::GlContext::ReleaseCurrent();
    return 0;
}

// ---- The frame ---------------------------------------------------------------------------------
void CalculateFrameRates(ONEGLOUTPUT* output0) {
    const int32_t rate = static_cast<int32_t>(getGLUpdateFramesPerSecond());
    if (rate <= 0 || output0->frameCounter.load() % static_cast<uint32_t>(rate) != 0) return;
    output0->playedFramesLastSecond.store(0);
    output0->waitedFramesLastSecond.store(0);
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        const int32_t played = m->playedFrames.load(), waited = m->waitedFrames.load();
        const int32_t d = played - m->playedFramesAtSample;
        m->parameters[41].value.store(static_cast<float>(d));
        m->playedFramesPerSecond = static_cast<int16_t>(d);
        m->waitedFramesPerSecond = static_cast<int16_t>(waited - m->waitedFramesAtSample);
        m->playedFramesAtSample = played;
        m->waitedFramesAtSample = waited;
        output0->playedFramesLastSecond.fetch_add(m->playedFramesPerSecond);
        output0->totalPlayedFrames.fetch_add(m->playedFramesPerSecond);
        output0->waitedFramesLastSecond.fetch_add(m->waitedFramesPerSecond);
        output0->totalWaitedFrames.fetch_add(m->waitedFramesPerSecond);
    }
}

void RenderOneFrame() {
    platform::TickClock& clock = Clock();
    const EngineStatsSeam& stats = EngineStats();
    ONEGLOUTPUT* o0 = &theGLOutputs[0];
    // 1. Frame start; the whole-frame timer measures from one start to the next.
    gFrameStart = clock.Now();
    if (gLastFrameStart >= 0) gLastFrameLength = gFrameStart - gLastFrameStart;
    gLastFrameStart = gFrameStart;
    stats.glPerformance(kPerfStop, kTimerWholeFrame);
    stats.glPerformance(kPerfStart, kTimerWholeFrame);
    SwapAll(1);
    // 2. The displays' beam positions; clock sources (the SampleDeckClocks and
    //    SampleTimecodeClocks phases) and the frame count.
    const EngineOutputsSeam& outputs = EngineOutputs();
    for (int16_t i = 0; i < kMaxOutputs; ++i)
        gBeamPositions[static_cast<size_t>(i)].store(outputs.GetOutputDisplayBeamPosition(i), std::memory_order_relaxed);
    stats.glPerformance(kPerfStart, kTimerFrameHead);
    SampleClockSources();
    o0->frameCounter.fetch_add(1);
    // 3. Bounded wait for textures still loading.
    const int32_t waits = getLoadTextureWaitMode();
    int64_t waited = 0;
    for (int32_t i = 0; i < waits; ++i) {
        if (!TextureDoubleBufferFlags(3)) continue;
        waited += 3000 * 1000;  // 3 ms
        clock.SleepUntil(gFrameStart + waited);
    }
    if (waited && getLoadTextureWaitLoopDelay() != 0) gFrameStart = clock.Now();
    // 4. Rates once a second; texture rotation.
    CalculateFrameRates(o0);
    TextureDoubleBufferFlags(1);
    stats.glPerformance(kPerfStart, kTimerInputsLayers);
    // 5. Inputs.
    RunFrameSteps(FramePhase::PresetCommands);
    DrainParameterSetups();
    GetDMXOrRemoteParameterInput();  // the DMXInput phase unless a remote machine is mimicked
    RunFrameSteps(FramePhase::LayerAutoFadeFX);
    RunFrameSteps(FramePhase::ArtNetPoll);
    RunFrameSteps(FramePhase::ArtNetOIBOutput);
    RunFrameSteps(FramePhase::EdgeBlendGamma);
    RunFrameSteps(FramePhase::MixFades);
    RunFrameSteps(FramePhase::ControllerModifiers);
    RunFrameSteps(FramePhase::RealTimeScript);
    // 6. Layers: fades, change counters, next movie frame.
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        m->layerFrameCounter.fetch_add(1);
        for (auto& slot : m->parameters) {
            UpdateOrvaneIIIAutoFades(&slot);
            const float v = slot.value.load();
            if (v != slot.previousValue) {
                slot.previousValue = v;
                slot.changeCounter.store(5);
            } else if (slot.changeCounter.load() > 0) {
                slot.changeCounter.fetch_sub(1);
            }
        }
        const EngineDrawingSeam& drawing = EngineDrawing();
        drawing.UpdateLayerStrobe(m);
        drawing.UpdateRotations(m);
        drawing.UpdateVideoInputMPFlag(m);
        CalculateCurrentNextMovieFrame_4_06(i);
    }
    // 7. Sync ids, broadcast, the movie thread's movie control.
    stats.glPerformance(kPerfStop, kTimerInputsLayers);
    ReCalculateCurrentNextMovieFrameIfAnySyncLayersOnThisComputer_4_06();
    stats.glPerformance(kPerfStart, kTimerBroadcast);
    RunFrameSteps(FramePhase::RemoteBroadcast);
    stats.glPerformance(kPerfStop, kTimerBroadcast);
    FireUserLoopNow();
    // 8. Outputs.
    for (auto& o : theGLOutputs)
        if (o.context) DrawOutput(&o);
    // 9. Pacing.
    const float P = getGLUpdateSpeed();
    o0->framePeriod = P;
    const float t = static_cast<float>(gLastFrameLength) / 1000.0f;  // microseconds
    float err = P - t;
    if (std::fabs(err) > 5000.0f) err = 0.0f;
    const double late = std::fmod(static_cast<double>(t) - P, static_cast<double>(P));
    o0->actualTime += static_cast<uint32_t>(static_cast<int64_t>(late));
    o0->demandTime += static_cast<uint32_t>(static_cast<int64_t>(P));
    const uint32_t whole = static_cast<uint32_t>(P) ? static_cast<uint32_t>(P) : 1;
    const uint32_t r = o0->actualTime % whole;
    const float adjust = static_cast<float>(static_cast<int32_t>(0.2 * r));
    gDeadline.store(gFrameStart + static_cast<int64_t>((P - adjust) * 1000.0f));
    GLTIMING_LOG_Frame(P, adjust, t, err, o0->lastError, o0->demandTime, o0->actualTime);
    stats.glPerformance(kPerfStop, kTimerFrameHead);
    stats.glPerformance(kPerfStart, kTimerPacingWait);
    RunFrameSteps(FramePhase::PerformanceTesting);
    SwapAll(2);
}

void RenderFrameWait() {
    int32_t screen = 0, divider = 0;
    // A screen without a running link never signals: the loop then keeps the deadline of the
    // rate it reports (25 frames per second) rather than waking only on the 100 ms time-out.
    if (UsingWhichDisplayLinkSemaphore(&screen, &divider) &&
        EngineOutputs().GetDisplayLinkRefreshRate(static_cast<int16_t>(screen), divider) > 0.0f) {
        if (drawLoopSemaphore.try_acquire_for(std::chrono::milliseconds(100))) gSemaphorePending.store(false);
    } else {
        Clock().SleepUntil(gDeadline.load());
    }
    EngineStats().glPerformance(kPerfStop, kTimerPacingWait);
}

}  // namespace orv
