// Calls from the render engine up into subsystems built on top of it.
//
// The engine sits below the outputs, mixes, HUD, presets, control inputs, pixel mapping, remote
// machines and the clock-source devices, yet its render task drives them every frame. Each of
// those subsystems fills in its struct below when it registers at start-up; until then every
// entry is a default that does nothing (and answers "nothing there") and says so once in the
// start-up log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/cue_parameter.h"

namespace orv {

struct ONEGLOUTPUT;
struct ORV_PORT;
struct ONEGLMOVIE;

// Four signed 16-bit time fields: hours, minutes, seconds, frames (or ticks).
struct ORV_CLOCK_TIME {
    int16_t hours = 0, minutes = 0, seconds = 0, frames = 0;
};

// Outputs and mixes.
struct EngineOutputsSeam {
    uint8_t (*GetIsOrvaneIIIFullScreen)(int16_t output);
    ORV_PORT (*GetOrvaneIIIPreviewWindowPtrForStage)(int16_t output);
    void (*drawingLayersEnables)(ONEGLOUTPUT* output);
    float (*GetDisplayLinkRefreshRate)(int16_t output, int32_t divider);
    void (*DumpOpenGLInfo)();
    void (*SetupPBufferTest)();
    void (*OrvaneVCheckUndrawnMixes)(ONEGLOUTPUT* output);
    void (*UpdateOrvVMixFades)();
    void (*SetOrvIIIMixParameterValues)(int32_t mix, int32_t parameter, float value);
    void (*SetOrvIIIMixParameterValuesFromCue)(int32_t mix, int32_t parameter, float value,
                                               const ONEORVANEIIICUEPARAMETER* entry);
    bool (*GetMixParametersForCueEdit)(int32_t mix, int32_t parameter, float* value);
    // The display links that release the render task when its update speed is locked to a
    // screen's refresh: started with the task, stopped before its contexts go.
    void (*InitDisplayLink)();
    void (*StopDisplayLink)();
};

// HUD and preview pages.
struct EngineHudSeam {
    void (*OrvaneIIIHUD)(ONEGLOUTPUT* output);
    void (*glContextDrawColourFXPreview)(ONEGLOUTPUT* output);
    void (*glContextDrawGeometryFXPreview)(ONEGLOUTPUT* output);
    void (*glContextDrawNLayerPreview)(ONEGLOUTPUT* output, int32_t count, int32_t start, int32_t flag);
    void (*glContextDrawCompositedLayers)(int32_t selector, ONEGLOUTPUT* output);
    void (*glContextDotmuraDrawCompositedLayers)(ONEGLOUTPUT* output);
};

// Per-frame inputs and outputs of the control side.
struct EngineControlSeam {
    void (*CheckForPresetCommandsMP)();
    void (*ReadDMXInputAtInteruptTime)();
    void (*DoLayerAutoFadeFX)();
    void (*ArtNetPollDevices)();
    void (*ControllerModifiers)();  // MIDI trigger, MIDI controller and general controller modifiers
    void (*DoDarerIzuza)();         // pixel mapping
    bool (*getIsRemoteMimicing)(int32_t* machine);
    bool (*OrvIIIGetRemoteGLParameter)(int32_t machine, int32_t layer, int32_t parameter, float* value);
    void (*OrvVDoOutputRemoteBroadcast)();
    bool (*DoFindSyncIDInputFrame)(int32_t syncId, int32_t* frame);
    void (*SetOrvVLibraryFolderParameterValues)(int32_t folder, int32_t parameter, float value);
    void (*SetExactMapControllerFXFromParameter)(int32_t element, int32_t parameter, float value);
    void (*OrvaneIIIFindLibraryFiles)();
    void (*RealTimeScriptStep)();              // the remote scripts' per-frame step
    void (*RegisterOrvaneIIIDMXInput)();       // the layer and mix DMX input personalities
    void (*RegisterOrvaneIIIPresetTriggerDMXInput)();
};

// Per-frame layer updates and colour FX work of the drawing subsystems.
struct EngineDrawingSeam {
    void (*UpdateLayerStrobe)(ONEGLMOVIE* layer);
    void (*UpdateRotations)(ONEGLMOVIE* layer);
    void (*UpdateVideoInputMPFlag)(ONEGLMOVIE* layer);
    void (*RefreshEdgeBlendGammaTextures)();
    void (*RunColourShaderOnce)(ONEGLOUTPUT* output);
    // Builds the display lists of the 3D shapes in the contexts just made (engine start, with
    // the upload context current).
    void (*GenerateGeometryLists)();
};

// Per-layer options kept by the colour FX layer options.
struct EngineLayerOptionsSeam {
    float (*GetLayerIntensitySmoothness)(int32_t layer);
    int32_t (*GetLayerMovementSmoothnessEnables)(int32_t layer);
    float (*GetLayerMovementOverideSmoothness)(int32_t layer);
    int32_t (*GetLayerPlaySpeedOveride)(int32_t layer);
    // Labels of a colour FX's first three parameters (which 0..2) and of a geometry FX's FX 1 and
    // FX 2 (selector 5 or 6); empty text when the FX has none.
    void (*GetColourFXParameterLabel)(int32_t fxId, int32_t which, char* text, size_t size);
    void (*GetGeometryFXParameterLabel)(int32_t fxId, int32_t selector, int32_t fx1, int32_t fx2, char* text,
                                        size_t size);
};

// Clock sources of the timecode, deck and audio devices.
struct EngineClockSeam {
    void (*SampleSonyTimesNOW)();
    void (*SampleCurrentMTCTimesNOW)();
    bool (*GetMTCSampledTimeNoConvert)(ORV_CLOCK_TIME* time, int32_t source, int32_t* rate);
    int32_t (*GetMTCLockFlags)(int32_t source);
    bool (*GetIsMTCValid)(int32_t source);
    bool (*GetSMPTEAudioTimeExactFrames)(int32_t source, int32_t* rate, ORV_CLOCK_TIME* time);
    int32_t (*GetSMPTELockFlags)(int32_t source);
    int32_t (*GetSMPTEPlaySlopTime)(int32_t source);
    double (*GetSMPTEPlaySpeedAdjust)(int32_t source);
    int32_t (*GetSMPTEGlobalFrameOffset)(int32_t source);
    bool (*GetSampledSonyTimeWithFrameRate)(int32_t deck, ORV_CLOCK_TIME* time, int32_t* rate);
    bool (*GetIsSonyPlaying)(int32_t deck);
    bool (*GetCATime)(int32_t player, ORV_CLOCK_TIME* time);
};

// Texture hand-off between the main thread's uploads and the render task.
struct EngineTextureSeam {
    bool (*AnyTextureStillLoading)();  // TextureDoubleBufferFlags(3)
    void (*RotateLayerTextures)();     // TextureDoubleBufferFlags(1)
    void (*FireUserLoopNow)();         // hands the frame's movie control to the main thread
};

// What the media-server device calls in the subsystems around it while it starts, loads and saves
// its settings: the movie layer, the output device, the secondary libraries, the presets, the IP
// remote, the credits texts, the geometry FX and the mix settings.
struct EngineMediaServerSeam {
    void (*DoEnterMovies)();
    void (*InitOrvaneIIIPreviewDevice)();
    int16_t (*SecondaryLibrariesMessages)(int16_t message);  // 1 load, 5 save
    void (*SecondaryLibrariesCheckForRemoteEnables)();
    void (*InitRenderTimers)();
    void (*RegisterOrvIIIPresetDevice)();
    void (*SetUpGeometryLookup)();
    void (*MakeOrvIIIFilelistWindow)();
    void (*LoadKelmarSettings)();
    void (*LoadOrvanneRemoteIPPrefs)();
    void (*SaveOrvanneRemoteIPPrefs)();
    int16_t (*CreditsTextMessages)(int16_t message);  // 1 load, 5 save
    void (*SaveAllPresets)();
};

// The main thread's event loop: its timers (fired between events, on the main thread) and the
// start-up message window. Filled in when the window toolkit runs; without it the engine has no
// main-thread timers and gives the movie timer a thread of its own.
struct EngineMainThreadSeam {
    // Answers the timer's id (> 0), or 0 when no timer could be installed.
    int32_t (*AddTimer)(double firstSeconds, double intervalSeconds, void (*action)());
    void (*RemoveTimer)(int32_t id);
    // A line of the start-up message window (kind 3: a step of the start-up).
    void (*WaitMessage)(int16_t kind, const char* text);
};

// Registration (at start-up, before the render task runs). Entries left null keep their default.
void RegisterEngineOutputs(const EngineOutputsSeam& seam);
void RegisterEngineHud(const EngineHudSeam& seam);
void RegisterEngineControl(const EngineControlSeam& seam);
void RegisterEngineLayerOptions(const EngineLayerOptionsSeam& seam);
void RegisterEngineClocks(const EngineClockSeam& seam);
void RegisterEngineTextures(const EngineTextureSeam& seam);
void RegisterEngineDrawing(const EngineDrawingSeam& seam);
void RegisterEngineMainThread(const EngineMainThreadSeam& seam);
void RegisterEngineMediaServer(const EngineMediaServerSeam& seam);

const EngineOutputsSeam& EngineOutputs();
const EngineHudSeam& EngineHud();
const EngineControlSeam& EngineControl();
const EngineLayerOptionsSeam& EngineLayerOptions();
const EngineClockSeam& EngineClocks();
const EngineTextureSeam& EngineTextures();
const EngineDrawingSeam& EngineDrawing();
const EngineMainThreadSeam& EngineMainThread();
const EngineMediaServerSeam& EngineMediaServer();

// Puts every seam back to its defaults (tests).
void ResetEngineSeams();

}  // namespace orv
