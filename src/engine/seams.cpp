#include "engine/seams.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "core/logs.h"
#include "engine/render.h"

namespace orv {
namespace {

// One start-up log line per missing entry, the first time it is called.
#define ORV_SEAM_SAY_ONCE(NAME)                                                                       \
    do {                                                                                              \
        static std::atomic<bool> said{false};                                                         \
        if (!said.exchange(true))                                                                     \
            printToLog(kLogWrite, kLogStartup, 0, 0, "engine: %s is not available (nothing registered)", \
                       NAME);                                                                         \
    } while (0)

EngineOutputsSeam DefaultOutputs() {
    EngineOutputsSeam s{};
    s.GetIsOrvaneIIIFullScreen = [](int16_t) -> uint8_t { return 0; };
    s.GetOrvaneIIIPreviewWindowPtrForStage = [](int16_t) -> ORV_PORT { return ORV_PORT{}; };
    s.drawingLayersEnables = [](ONEGLOUTPUT*) { ORV_SEAM_SAY_ONCE("drawingLayersEnables"); };
    s.GetDisplayLinkRefreshRate = [](int16_t, int32_t) -> float { return 0.0f; };
    s.DumpOpenGLInfo = [] { ORV_SEAM_SAY_ONCE("DumpOpenGLInfo"); };
    s.SetupPBufferTest = [] { ORV_SEAM_SAY_ONCE("SetupPBufferTest"); };
    s.OrvaneVCheckUndrawnMixes = [](ONEGLOUTPUT*) { ORV_SEAM_SAY_ONCE("OrvaneVCheckUndrawnMixes"); };
    s.UpdateOrvVMixFades = [] { ORV_SEAM_SAY_ONCE("UpdateOrvVMixFades"); };
    s.SetOrvIIIMixParameterValues = [](int32_t, int32_t, float) { ORV_SEAM_SAY_ONCE("SetOrvIIIMixParameterValues"); };
    s.SetOrvIIIMixParameterValuesFromCue = [](int32_t, int32_t, float, const ONEORVANEIIICUEPARAMETER*) {
        ORV_SEAM_SAY_ONCE("SetOrvIIIMixParameterValuesFromCue");
    };
    s.GetMixParametersForCueEdit = [](int32_t, int32_t, float*) -> bool {
        ORV_SEAM_SAY_ONCE("GetMixParametersForCueEdit");
        return false;
    };
    s.InitDisplayLink = [] { ORV_SEAM_SAY_ONCE("InitDisplayLink"); };
    s.StopDisplayLink = [] {};
    return s;
}

EngineHudSeam DefaultHud() {
    EngineHudSeam s{};
    s.OrvaneIIIHUD = [](ONEGLOUTPUT*) { ORV_SEAM_SAY_ONCE("OrvaneIIIHUD"); };
    s.glContextDrawColourFXPreview = [](ONEGLOUTPUT*) { ORV_SEAM_SAY_ONCE("glContextDrawColourFXPreview"); };
    s.glContextDrawGeometryFXPreview = [](ONEGLOUTPUT*) { ORV_SEAM_SAY_ONCE("glContextDrawGeometryFXPreview"); };
    s.glContextDrawNLayerPreview = [](ONEGLOUTPUT*, int32_t, int32_t, int32_t) {
        ORV_SEAM_SAY_ONCE("glContextDrawNLayerPreview");
    };
    s.glContextDrawCompositedLayers = [](int32_t, ONEGLOUTPUT*) { ORV_SEAM_SAY_ONCE("glContextDrawCompositedLayers"); };
    s.glContextDotmuraDrawCompositedLayers = [](ONEGLOUTPUT*) {
        ORV_SEAM_SAY_ONCE("glContextDotmuraDrawCompositedLayers");
    };
    return s;
}

EngineControlSeam DefaultControl() {
    EngineControlSeam s{};
    s.CheckForPresetCommandsMP = [] { ORV_SEAM_SAY_ONCE("CheckForPresetCommandsMP"); };
    s.ReadDMXInputAtInteruptTime = [] { ORV_SEAM_SAY_ONCE("ReadDMXInputAtInteruptTime"); };
    s.DoLayerAutoFadeFX = [] { ORV_SEAM_SAY_ONCE("DoLayerAutoFadeFX"); };
    s.ArtNetPollDevices = [] { ORV_SEAM_SAY_ONCE("ArtNetPollDevices"); };
    s.ControllerModifiers = [] { ORV_SEAM_SAY_ONCE("controller modifiers"); };
    s.DoDarerIzuza = [] { ORV_SEAM_SAY_ONCE("DoDarerIzuza"); };
    s.getIsRemoteMimicing = [](int32_t*) -> bool { return false; };
    s.OrvIIIGetRemoteGLParameter = [](int32_t, int32_t, int32_t, float*) -> bool { return false; };
    s.OrvVDoOutputRemoteBroadcast = [] { ORV_SEAM_SAY_ONCE("OrvVDoOutputRemoteBroadcast"); };
    s.DoFindSyncIDInputFrame = [](int32_t, int32_t* frame) -> bool {
        if (frame) *frame = 0;
        return false;
    };
    s.SetOrvVLibraryFolderParameterValues = [](int32_t, int32_t, float) {
        ORV_SEAM_SAY_ONCE("SetOrvVLibraryFolderParameterValues");
    };
    s.SetExactMapControllerFXFromParameter = [](int32_t, int32_t, float) {
        ORV_SEAM_SAY_ONCE("SetExactMapControllerFXFromParameter");
    };
    s.OrvaneIIIFindLibraryFiles = [] { ORV_SEAM_SAY_ONCE("OrvaneIIIFindLibraryFiles"); };
    s.RealTimeScriptStep = [] {};
    s.RegisterOrvaneIIIDMXInput = [] { ORV_SEAM_SAY_ONCE("RegisterOrvaneIIIDMXInput"); };
    s.RegisterOrvaneIIIPresetTriggerDMXInput = [] { ORV_SEAM_SAY_ONCE("RegisterOrvaneIIIPresetTriggerDMXInput"); };
    return s;
}

EngineLayerOptionsSeam DefaultLayerOptions() {
    EngineLayerOptionsSeam s{};
    s.GetLayerIntensitySmoothness = [](int32_t) -> float { return 0.0f; };
    s.GetLayerMovementSmoothnessEnables = [](int32_t) -> int32_t { return 0; };
    s.GetLayerMovementOverideSmoothness = [](int32_t) -> float { return 0.0f; };
    s.GetLayerPlaySpeedOveride = [](int32_t) -> int32_t { return 0; };
    s.GetColourFXParameterLabel = [](int32_t, int32_t, char* text, size_t size) {
        if (text && size) text[0] = 0;
    };
    s.GetGeometryFXParameterLabel = [](int32_t, int32_t, int32_t, int32_t, char* text, size_t size) {
        if (text && size) text[0] = 0;
    };
    return s;
}

EngineClockSeam DefaultClocks() {
    EngineClockSeam s{};
    s.SampleSonyTimesNOW = [] {};
    s.SampleCurrentMTCTimesNOW = [] {};
    s.GetMTCSampledTimeNoConvert = [](ORV_CLOCK_TIME*, int32_t, int32_t*) -> bool { return false; };
    s.GetMTCLockFlags = [](int32_t) -> int32_t { return 0; };
    s.GetIsMTCValid = [](int32_t) -> bool { return false; };
    s.GetSMPTEAudioTimeExactFrames = [](int32_t, int32_t*, ORV_CLOCK_TIME*) -> bool { return false; };
    s.GetSMPTELockFlags = [](int32_t) -> int32_t { return 0; };
    s.GetSMPTEPlaySlopTime = [](int32_t) -> int32_t { return 0; };
    s.GetSMPTEPlaySpeedAdjust = [](int32_t) -> double { return 0.0; };
    s.GetSMPTEGlobalFrameOffset = [](int32_t) -> int32_t { return 0; };
    s.GetSampledSonyTimeWithFrameRate = [](int32_t, ORV_CLOCK_TIME*, int32_t*) -> bool { return false; };
    s.GetIsSonyPlaying = [](int32_t) -> bool { return false; };
    s.GetCATime = [](int32_t, ORV_CLOCK_TIME*) -> bool { return false; };
    return s;
}

EngineTextureSeam DefaultTextures() {
    EngineTextureSeam s{};
    s.AnyTextureStillLoading = []() -> bool { return false; };
    s.RotateLayerTextures = [] {};
    s.FireUserLoopNow = [] {};
    return s;
}

EngineDrawingSeam DefaultDrawing() {
    EngineDrawingSeam s{};
    s.UpdateLayerStrobe = [](ONEGLMOVIE*) { ORV_SEAM_SAY_ONCE("UpdateLayerStrobe"); };
    s.UpdateRotations = [](ONEGLMOVIE*) { ORV_SEAM_SAY_ONCE("UpdateRotations"); };
    s.UpdateVideoInputMPFlag = [](ONEGLMOVIE*) {};
    s.RefreshEdgeBlendGammaTextures = [] {};
    s.RunColourShaderOnce = [](ONEGLOUTPUT*) {};
    s.GenerateGeometryLists = [] { ORV_SEAM_SAY_ONCE("GenerateGeometryLists"); };
    return s;
}

EngineMainThreadSeam DefaultMainThread() {
    EngineMainThreadSeam s{};
    s.AddTimer = [](double, double, void (*)()) -> int32_t {
        ORV_SEAM_SAY_ONCE("main-thread timers");
        return 0;
    };
    s.RemoveTimer = [](int32_t) {};
    // Without the message window the start-up steps still reach the start-up log.
    s.WaitMessage = [](int16_t, const char* text) {
        if (text) printToLog(kLogWrite, kLogStartup, 0, 0, "%s", text);
    };
    return s;
}

EngineMediaServerSeam DefaultMediaServer() {
    EngineMediaServerSeam s{};
    s.DoEnterMovies = [] {};
    s.InitOrvaneIIIPreviewDevice = [] { ORV_SEAM_SAY_ONCE("InitOrvaneIIIPreviewDevice"); };
    s.SecondaryLibrariesMessages = [](int16_t) -> int16_t {
        ORV_SEAM_SAY_ONCE("SecondaryLibrariesMessages");
        return 0;
    };
    s.SecondaryLibrariesCheckForRemoteEnables = [] {};
    s.InitRenderTimers = [] {};
    s.RegisterOrvIIIPresetDevice = [] { ORV_SEAM_SAY_ONCE("RegisterOrvIIIPresetDevice"); };
    s.SetUpGeometryLookup = [] { ORV_SEAM_SAY_ONCE("SetUpGeometryLookup"); };
    s.MakeOrvIIIFilelistWindow = [] { ORV_SEAM_SAY_ONCE("MakeOrvIIIFilelistWindow"); };
    s.LoadKelmarSettings = [] { ORV_SEAM_SAY_ONCE("LoadKelmarSettings"); };
    s.LoadOrvanneRemoteIPPrefs = [] { ORV_SEAM_SAY_ONCE("LoadOrvanneRemoteIPPrefs"); };
    s.SaveOrvanneRemoteIPPrefs = [] { ORV_SEAM_SAY_ONCE("SaveOrvanneRemoteIPPrefs"); };
    s.CreditsTextMessages = [](int16_t) -> int16_t {
        ORV_SEAM_SAY_ONCE("credits texts");
        return 0;
    };
    s.SaveAllPresets = [] { ORV_SEAM_SAY_ONCE("SaveAllPresets"); };
    return s;
}

// Copies the set entries of `from` over `to`; both are structs of function pointers only, so
// the struct is walked slot by slot (bytes copied, never read through another pointer type).
template <typename Seam>
void Merge(Seam& to, const Seam& from) {
    using Slot = void (*)();
    static_assert(std::is_trivially_copyable_v<Seam>, "seams are plain structs");
    static_assert(sizeof(Seam) % sizeof(Slot) == 0, "seams hold function pointers only");
    unsigned char* dst = reinterpret_cast<unsigned char*>(&to);
    const unsigned char* src = reinterpret_cast<const unsigned char*>(&from);
    static const unsigned char kNull[sizeof(Slot)] = {};
    for (size_t at = 0; at < sizeof(Seam); at += sizeof(Slot))
        if (std::memcmp(src + at, kNull, sizeof(Slot)) != 0) std::memcpy(dst + at, src + at, sizeof(Slot));
}

// One seam table as the render task sees it. Subsystems may register while the render task
// already runs (a movie timer installed after the task started), so a registration builds a
// new table and publishes it with one atomic store; tables handed out earlier stay valid for
// the reader still using them.
template <typename Seam>
class SeamSlot {
public:
    explicit SeamSlot(Seam (*makeDefault)()) : makeDefault_(makeDefault) { Reset(); }
    const Seam& Get() const { return *current_.load(std::memory_order_acquire); }
    void Add(const Seam& from) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto table = std::make_unique<Seam>(*current_.load(std::memory_order_relaxed));
        Merge(*table, from);
        Publish(std::move(table));
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        Publish(std::make_unique<Seam>(makeDefault_()));
    }

private:
    void Publish(std::unique_ptr<Seam> table) {
        current_.store(table.get(), std::memory_order_release);
        kept_.push_back(std::move(table));
    }
    Seam (*makeDefault_)();
    std::mutex mutex_;
    std::atomic<const Seam*> current_{nullptr};
    std::vector<std::unique_ptr<Seam>> kept_;
};

SeamSlot<EngineOutputsSeam> gOutputs(&DefaultOutputs);
SeamSlot<EngineMediaServerSeam> gMediaServer(&DefaultMediaServer);
SeamSlot<EngineMainThreadSeam> gMainThread(&DefaultMainThread);
SeamSlot<EngineDrawingSeam> gDrawing(&DefaultDrawing);
SeamSlot<EngineHudSeam> gHud(&DefaultHud);
SeamSlot<EngineControlSeam> gControl(&DefaultControl);
SeamSlot<EngineLayerOptionsSeam> gLayerOptions(&DefaultLayerOptions);
SeamSlot<EngineClockSeam> gClocks(&DefaultClocks);
SeamSlot<EngineTextureSeam> gTextures(&DefaultTextures);

}  // namespace

void RegisterEngineOutputs(const EngineOutputsSeam& seam) { gOutputs.Add(seam); }
void RegisterEngineHud(const EngineHudSeam& seam) { gHud.Add(seam); }
void RegisterEngineControl(const EngineControlSeam& seam) { gControl.Add(seam); }
void RegisterEngineLayerOptions(const EngineLayerOptionsSeam& seam) { gLayerOptions.Add(seam); }
void RegisterEngineClocks(const EngineClockSeam& seam) { gClocks.Add(seam); }
void RegisterEngineTextures(const EngineTextureSeam& seam) { gTextures.Add(seam); }
void RegisterEngineDrawing(const EngineDrawingSeam& seam) { gDrawing.Add(seam); }
void RegisterEngineMainThread(const EngineMainThreadSeam& seam) { gMainThread.Add(seam); }
void RegisterEngineMediaServer(const EngineMediaServerSeam& seam) { gMediaServer.Add(seam); }

const EngineOutputsSeam& EngineOutputs() { return gOutputs.Get(); }
const EngineHudSeam& EngineHud() { return gHud.Get(); }
const EngineControlSeam& EngineControl() { return gControl.Get(); }
const EngineLayerOptionsSeam& EngineLayerOptions() { return gLayerOptions.Get(); }
const EngineClockSeam& EngineClocks() { return gClocks.Get(); }
const EngineTextureSeam& EngineTextures() { return gTextures.Get(); }
const EngineDrawingSeam& EngineDrawing() { return gDrawing.Get(); }
const EngineMainThreadSeam& EngineMainThread() { return gMainThread.Get(); }
const EngineMediaServerSeam& EngineMediaServer() { return gMediaServer.Get(); }

void ResetEngineSeams() {
    gOutputs.Reset();
    gHud.Reset();
    gControl.Reset();
    gLayerOptions.Reset();
    gClocks.Reset();
    gTextures.Reset();
    gDrawing.Reset();
    gMainThread.Reset();
    gMediaServer.Reset();
}

}  // namespace orv
