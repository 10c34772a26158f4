// The render engine: the four output records with their GL contexts, the hidden texture-upload
// context, start-up and shut-down, and the render task that does all per-frame work and paces
// itself to the update speed (a deadline) or to a display's refresh (a semaphore).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <semaphore>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/layer.h"
#include "platform/gl/gl.h"

namespace orv {

namespace platform {
class TickClock;
}

// Where an output draws: a window on a display (screen 0..), or an offscreen buffer (screen -1).
struct ORV_PORT {
    int32_t screen = -1;
    ORV_RECT16 bounds{0, 0, 360, 640};
    // Where a windowed output's window opens on its screen (the drawing keeps its own origin).
    int16_t windowLeft = 0, windowTop = 0;
    bool fullScreen = false;
    const char* title = "";
};

struct ORV_BUFFER_RECT {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
struct ORV_VIEWPORT {
    float x = 0, y = 0, width = 0, height = 0;
};

struct ONEGLOUTPUT {
    int32_t outputIndex = 0;
    std::atomic<uint8_t> isShowing{0};
    std::atomic<int32_t> stageOption{0};
    ORV_PORT port;            // render task (after start-up)
    ORV_RECT16 bounds;        // render task (after start-up)
    ORV_RECT16 newBounds;     // under portLock
    std::atomic<uint8_t> boundsChanged{0};
    ORV_BUFFER_RECT bufferRect;
    ORV_VIEWPORT viewport;
    std::unique_ptr<platform::GlContext> context;
    ORV_PORT requestedPort;   // under portLock
    std::atomic<uint8_t> portRequested{0};
    std::atomic<uint8_t> previewFlag{0};
    std::atomic<uint8_t> allLayersFlag{0};  // set: the composite draws every layer, whatever the enables
    // The composite's own: cleared as each pass starts, set once it has erased for its first layer.
    std::atomic<uint8_t> clearedFlag{0};
    std::atomic<int32_t> antiAliasOption{0};
    std::atomic<uint8_t> clearRequest{0};
    std::atomic<int32_t> drawMode{0};
    std::atomic<uint32_t> frameCounter{0};
    std::atomic<int32_t> totalPlayedFrames{0}, totalWaitedFrames{0};
    std::atomic<int32_t> playedFramesLastSecond{0}, waitedFramesLastSecond{0};
    // Timing state (output 0 only).
    float framePeriod = 0;
    uint32_t demandTime = 0, actualTime = 0;
    float lastError = 0;
    std::mutex portLock;
};

// Update speed codes locked to a display refresh, and the rest of the table.
constexpr int32_t kDefaultUpdateSpeedCode = 39;  // 25 frames per second
// The update speeds at a fixed rate: the code stored in the machine settings and its frames per
// second, in menu order.
struct UPDATE_SPEED_ROW {
    int32_t code;
    float fps;
};
std::span<const UPDATE_SPEED_ROW> FixedUpdateSpeeds();
// The code of the speed locked to display `screen` (1..4) divided by `divider` (1..3); 0 outside.
int32_t LockToScreenSpeedCode(int32_t screen, int32_t divider);

// ---- Settings the render loop reads every frame ------------------------------------------------
int32_t getLoadTextureWaitMode();
int32_t getLoadTextureWaitLoopDelay();
int32_t getLoopSwapBufferPoint();
int32_t getMoviesTaskType();
int32_t getGLUpdateSpeedCode();
float getGLUpdateFramesPerSecond();
float getGLUpdateSpeed();  // microseconds per frame
bool UsingWhichDisplayLinkSemaphore(int32_t* screen, int32_t* divider);
bool UsingDisplayLinkSemaphore();
// Written by the machine settings (codes as stored there).
void SetGLUpdateSpeedCode(int32_t code);
void SetLoadTextureWaitMode(int32_t mode);
void SetLoadTextureWaitLoopDelay(int32_t delay);
void SetLoopSwapBufferPoint(int32_t point);
void SetMoviesTaskType(int32_t type);
// Whether movie frames are read straight from the files (low byte of the setting); the whole
// setting word as the mode when it is not 0.
bool GetDirectFrameLoading(int32_t* mode);
void SetDirectFrameLoading(int32_t setting);

// ---- Outputs and contexts ----------------------------------------------------------------------
ONEGLOUTPUT* GetGLOutput(int32_t output);
platform::GlContext* GetTextureUploadContext();
uint32_t GetOrvaneOutputFrameCount();
void SetOrvIIICurrentVisiblePort(int32_t output, const ORV_PORT& port, const ORV_RECT16* ignored);
void SetOutputOptions(int32_t output, int32_t stageOption, int32_t antiAliasOption);
void SetGLLoopRunning(bool run);
bool GetGLLoopRunning();
int32_t MultiProcessingOpenGLMode(int32_t operation, int32_t value);
int32_t SetTimecodeDisplayFPS(int32_t operation, int32_t value);
int32_t GetTimecodeDisplayFPS();
double GetApplicationStartTime();
void SetDrawLoopSemaphore();
void ResetDropFrameCounter();
int32_t GetBeamTimingFudge();
void SetBeamTimingFudge(int32_t value);
bool IsRunningGL();
// The per-output anti-alias step and per-thread set-up: nothing to do, they hand the output back.
ONEGLOUTPUT* SetAntiAliasingForOutput(ONEGLOUTPUT* output);
ONEGLOUTPUT* Initialise_glDrawProcessForEachThread(ONEGLOUTPUT* output);

// Start-up: returns 1 when the engine runs; 0 (with the reason in the start-up log and on
// standard error) when no GL context could be made, in which case no render task runs.
int32_t OrvaneIIIMain();
// Stops and joins the render task, then destroys every context. Safe to call more than once.
int32_t OrvaneIIIShutDown();
// The last start-up failure text, empty when start-up succeeded.
std::string GetRenderEngineStartupError();
// How many times the process's exit handlers have run the engine's exit hook (tests: one however
// often the engine started).
int32_t EngineExitHookRuns();

// Context set-up and the per-frame window check (render task).
bool SetupGLContexts();
void ShutDownGLContextsForFailedStart();
void CheckForChangeInGLContext(ONEGLOUTPUT* output);

// ---- Render timers ------------------------------------------------------------------------------
// The render timers (EngineStats().glPerformance) the render task and the movie timer run.
constexpr int16_t kPerfStart = 0, kPerfStop = 1;
constexpr int16_t kTimerFrameHead = 0;      // frame head to pacing
constexpr int16_t kTimerOutput = 1;         // + output: each output's drawing
constexpr int16_t kTimerOutputHud = 7;      // + output: each output's HUD and mixes
constexpr int16_t kTimerPacingWait = 13;    // the wait for the next frame
constexpr int16_t kTimerWholeFrame = 14;    // one frame start to the next
constexpr int16_t kTimerOutputSwap = 15;    // + output: each output's swap or finish
constexpr int16_t kTimerMoviesTask = 21;    // the movies task
constexpr int16_t kTimerInputsLayers = 22;  // inputs and layers
constexpr int16_t kTimerBroadcast = 25;     // the broadcast to the remote machines
constexpr int16_t kTimerFrameUpload = 26;   // + layer: a layer's frame upload
constexpr int16_t kTimerMovieLoad = 62;     // + layer: a layer's movie load

// The beam positions of the outputs' displays read at the head of the last frame (performance
// pages); 0 for an output outside 0..3.
int32_t GetOutputBeamPosition(int32_t output);

// ---- The render task ---------------------------------------------------------------------------
// One frame of the render task, in order. A phase is a point of the frame where the libraries
// above the engine run work of their own that takes and answers nothing (AddFrameStep, from their
// register.cpp); the engine's own work between the phases is named in the comments.
enum class FramePhase : uint8_t {
    // 1. Frame start; swap point 1.
    // 2. Clock sources:
    SampleDeckClocks,      // the deck positions (SampleSonyTimesNOW)
    SampleTimecodeClocks,  // MIDI timecode (SampleCurrentMTCTimesNOW)
    //    then the sync-id frame times and the frame count.
    // 3. The bounded wait for textures still loading.
    // 4. Frame rates once a second; the layer texture rotation.
    // 5. Inputs:
    PresetCommands,  // queued preset commands (CheckForPresetCommandsMP)
    //    then the queued parameter set-ups, and the remote machine's parameters while mimicking one,
    DMXInput,             // or else the DMX input (ReadDMXInputAtInteruptTime)
    LayerAutoFadeFX,      // the layer cross-fade FX (DoLayerAutoFadeFX)
    ArtNetPoll,           // ArtNetPollDevices
    ArtNetOIBOutput,      // SendOIBOutputToArtNet10 (which polls the Art-Net devices again)
    EdgeBlendGamma,       // RefreshEdgeBlendGammaTextures
    MixFades,             // UpdateOrvVMixFades
    ControllerModifiers,  // MIDI trigger, MIDI controller and general controller modifiers
    RealTimeScript,       // the remote scripts' per-frame step (RealTimeScriptStep)
    // 6. Layers: parameter fades, change counters, strobe, rotations, the next movie frame.
    // 7. Layers that follow a sync id;
    RemoteBroadcast,  // the broadcast to the remote machines (OrvVDoOutputRemoteBroadcast)
    //    then the main thread's movie timer is fired.
    // 8. Outputs, each drawn by its draw mode, then the HUD and the undrawn mixes;
    OutputZeroDrawn,  // output 0 when it shows, before its swap: pixel mapping (DoDarerIzuza)
    // 9. Pacing and its three timing log lines;
    PerformanceTesting,  // the performance tests' step (PerformanceTesting)
    //    then swap point 2.
    // 10. The wait for the next frame.
};
constexpr size_t kFramePhaseCount = static_cast<size_t>(FramePhase::PerformanceTesting) + 1;
// The phase's name as the seam map shows it ("DMXInput").
const char* FramePhaseName(FramePhase phase);
// The phases to which no library has added a step, in frame order (the seam map lists them).
std::vector<std::string> UnregisteredFramePhases();
// Adds a step to a phase; steps of one phase run in the order they were added, each once per
// frame (OutputZeroDrawn only in frames in which output 0 shows). Adding a step to a phase that
// has it already changes nothing. False when the phase is full.
bool AddFrameStep(FramePhase phase, void (*step)(), Subsystem by);
// Runs the steps of one phase (the render task; the phases inside other engine routines).
void RunFrameSteps(FramePhase phase);
// Forgets every step (tests that build their world anew).
void ClearFrameSteps();

// The clock the task paces itself with (the monotonic clock unless a test gives another).
void SetRenderClock(platform::TickClock* clock);
// Whether start-up launches the task's thread (tests step frames by hand when it does not).
void SetRenderTaskThreadEnabled(bool enabled);
// One frame's work, without the final wait; the task's loop calls it and then waits.
void RenderOneFrame();
// The wait at the end of a frame: the display-link semaphore (at most 100 ms) or the deadline.
void RenderFrameWait();
// Deadline of the last frame's pacing in clock nanoseconds (tests read it).
int64_t GetLastRenderDeadline();
void CalculateFrameRates(ONEGLOUTPUT* output0);
// Forgets the measured frame lengths and the accumulated lateness (tests, and a restart).
void ResetRenderTaskTiming();
// How many times the display-link semaphore was signalled since start (statistics, tests).
uint64_t GetDrawLoopSignalCount();

}  // namespace orv
