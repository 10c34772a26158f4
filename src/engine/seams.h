// Calls from the render engine up into subsystems built on top of it.
//
// The engine sits below the outputs, mixes, HUD, presets, control inputs, pixel mapping, remote
// machines and the clock-source devices, yet its render task drives them every frame. Each of
// those subsystems fills the entries it answers from its register.cpp at start-up; an entry
// nobody filled runs its default (nothing, "nothing there", or the default given below) and the
// start-up seam map names it. Per-frame work that takes and answers nothing is not here: the
// libraries add it as frame steps of the render task (AddFrameStep, engine/render.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/seam.h"
#include "devices/framework/cue.h"
#include "engine/cue_parameter.h"
#include "engine/render.h"

namespace orv {

// Four signed 16-bit time fields: hours, minutes, seconds, frames (or ticks).
struct ORV_CLOCK_TIME {
    int16_t hours = 0, minutes = 0, seconds = 0, frames = 0;
};

// Outputs and mixes.
struct EngineOutputsSeam : SeamTable {
    EngineOutputsSeam() : SeamTable("EngineOutputs", Subsystem::Engine) {}
    // Whether an output's picture is seen (full screen, or in its open output window); an output
    // that is not shown is only cleared.
    SeamFn<uint8_t(int16_t output)> GetIsOrvaneIIIStageShown{this, "GetIsOrvaneIIIStageShown"};
    SeamFn<ORV_PORT(int16_t output)> GetOrvaneIIIPreviewWindowPtrForStage{this, "GetOrvaneIIIPreviewWindowPtrForStage"};
    SeamFn<void(ONEGLOUTPUT* output)> drawingLayersEnables{this, "drawingLayersEnables"};
    SeamFn<float(int16_t output, int32_t divider)> GetDisplayLinkRefreshRate{this, "GetDisplayLinkRefreshRate"};
    SeamFn<void()> DumpOpenGLInfo{this, "DumpOpenGLInfo"};
    SeamFn<void()> SetupPBufferTest{this, "SetupPBufferTest"};
    SeamFn<void(ONEGLOUTPUT* output)> OrvaneVCheckUndrawnMixes{this, "OrvaneVCheckUndrawnMixes"};
    SeamFn<void(int32_t mix, int32_t parameter, float value)> SetOrvIIIMixParameterValues{
        this, "SetOrvIIIMixParameterValues"};
    SeamFn<void(int32_t mix, int32_t parameter, float value, const ONEORVANEIIICUEPARAMETER* entry)>
        SetOrvIIIMixParameterValuesFromCue{this, "SetOrvIIIMixParameterValuesFromCue"};
    SeamFn<bool(int32_t mix, int32_t parameter, float* value)> GetMixParametersForCueEdit{
        this, "GetMixParametersForCueEdit"};
    // The display links that release the render task when its update speed is locked to a
    // screen's refresh: started with the task, stopped before its contexts go.
    SeamFn<void()> InitDisplayLink{this, "InitDisplayLink"};
    SeamFn<void()> StopDisplayLink{this, "StopDisplayLink"};
    // The scan line the display of an output is drawing now (0 where the display tells none); the
    // render task reads it for every output at the head of each frame, for the performance pages.
    SeamFn<int32_t(int16_t output)> GetOutputDisplayBeamPosition{this, "GetOutputDisplayBeamPosition"};
};

// HUD and preview pages, and the composite of the layers on an output.
struct EngineHudSeam : SeamTable {
    EngineHudSeam() : SeamTable("EngineHud", Subsystem::Engine) {}
    SeamFn<void(ONEGLOUTPUT* output)> OrvaneIIIHUD{this, "OrvaneIIIHUD"};
    SeamFn<void(ONEGLOUTPUT* output)> glContextDrawColourFXPreview{this, "glContextDrawColourFXPreview"};
    SeamFn<void(ONEGLOUTPUT* output)> glContextDrawGeometryFXPreview{this, "glContextDrawGeometryFXPreview"};
    // The thumbnail grid of a code's items (30 layers with colour FX, 31 without, 40 video inputs,
    // 50 mixes), over the HUD window (overHUD 1) or the whole output.
    SeamFn<void(ONEGLOUTPUT* output, int32_t code, int32_t overHUD, int32_t withFX)> glContextDrawNLayerPreview{
        this, "glContextDrawNLayerPreview"};
    SeamFn<void(int32_t selector, ONEGLOUTPUT* output)> glContextDrawCompositedLayers{
        this, "glContextDrawCompositedLayers"};
    SeamFn<void(ONEGLOUTPUT* output)> glContextDotmuraDrawCompositedLayers{this, "glContextDotmuraDrawCompositedLayers"};
    // The library thumbnails of the file preview page: each output's textures are made with its
    // context; changed thumbnails are uploaded by the movie timer in the texture-upload context.
    SeamFn<void(ONEGLOUTPUT* output)> SetUpFilePreviewTexturesMultiHUD{this, "SetUpFilePreviewTexturesMultiHUD"};
    SeamFn<void()> UploadFileTexturesForPreviewWindowIfRequiredMultiHUD{
        this, "UploadFileTexturesForPreviewWindowIfRequiredMultiHUD"};
};

// The control side's answers to the render task and the parameter setters.
struct EngineControlSeam : SeamTable {
    EngineControlSeam() : SeamTable("EngineControl", Subsystem::Engine) {}
    SeamFn<bool(int32_t* machine)> getIsRemoteMimicing{this, "getIsRemoteMimicing"};
    SeamFn<bool(int32_t machine, int32_t layer, int32_t parameter, float* value)> OrvIIIGetRemoteGLParameter{
        this, "OrvIIIGetRemoteGLParameter"};
    // The remote machine slots (0 to 19) as the HUD's Layers window shows and chooses them: the
    // chosen slot without switching mimicking, mimicking on or off, the "Save Remote Settings"
    // switch, a slot's name, address and number (false outside 0 to 19), whether a slot is active,
    // and the active slots one by one (step 0 restarts at slot 0, any other step advances one).
    SeamFn<void(int32_t slot)> SetRemotePreviewOrvane{this, "SetRemotePreviewOrvane"};
    SeamFn<void(bool on, int32_t slot)> SetIsRemoteMimicing{this, "SetIsRemoteMimicing"};
    SeamFn<bool()> GetRemoteSaveSettings{this, "GetRemoteSaveSettings"};
    SeamFn<void(bool on)> SetRemoteSaveSettings{this, "SetRemoteSaveSettings"};
    SeamFn<bool(int32_t slot, std::string* name, std::string* address, std::string* number)>
        OrvIIIGetRemoteInfoStrings{this, "OrvIIIGetRemoteInfoStrings"};
    SeamFn<bool(int32_t slot)> OrvIIIGetIsRemoteActive{this, "OrvIIIGetIsRemoteActive"};
    SeamFn<bool(int16_t step, std::string* name, std::string* address, std::string* frames)>
        OrvIIIGetRemoteGLDeviceStrings{this, "OrvIIIGetRemoteGLDeviceStrings"};
    // Without a remote machine to ask, the sampled frame is 0.
    SeamFn<bool(int32_t syncId, int32_t* frame)> DoFindSyncIDInputFrame{this, "DoFindSyncIDInputFrame",
                                                                       [](int32_t, int32_t* frame) {
                                                                           if (frame) *frame = 0;
                                                                           return false;
                                                                       }};
    SeamFn<void(int32_t folder, int32_t parameter, float value)> SetOrvVLibraryFolderParameterValues{
        this, "SetOrvVLibraryFolderParameterValues"};
    SeamFn<void(int32_t element, int32_t parameter, float value)> SetExactMapControllerFXFromParameter{
        this, "SetExactMapControllerFXFromParameter"};
    SeamFn<void()> OrvaneIIIFindLibraryFiles{this, "OrvaneIIIFindLibraryFiles"};
    SeamFn<void()> RegisterOrvaneIIIDMXInput{this, "RegisterOrvaneIIIDMXInput"};  // layer and mix personalities
    SeamFn<void()> RegisterOrvaneIIIPresetTriggerDMXInput{this, "RegisterOrvaneIIIPresetTriggerDMXInput"};
};

// Per-layer updates and colour FX work of the drawing subsystems.
struct EngineDrawingSeam : SeamTable {
    EngineDrawingSeam() : SeamTable("EngineDrawing", Subsystem::Engine) {}
    SeamFn<void(ONEGLMOVIE* layer)> UpdateLayerStrobe{this, "UpdateLayerStrobe"};
    SeamFn<void(ONEGLMOVIE* layer)> UpdateRotations{this, "UpdateRotations"};
    SeamFn<void(ONEGLMOVIE* layer)> UpdateVideoInputMPFlag{this, "UpdateVideoInputMPFlag"};
    SeamFn<void(ONEGLOUTPUT* output)> RunColourShaderOnce{this, "RunColourShaderOnce"};
    // Builds the display lists of the 3D shapes in the contexts just made (engine start, with
    // the upload context current).
    SeamFn<void()> GenerateGeometryLists{this, "GenerateGeometryLists"};
};

// Per-layer options kept by the colour FX layer options.
struct EngineLayerOptionsSeam : SeamTable {
    EngineLayerOptionsSeam() : SeamTable("EngineLayerOptions", Subsystem::Engine) {}
    SeamFn<float(int32_t layer)> GetLayerIntensitySmoothness{this, "GetLayerIntensitySmoothness"};
    SeamFn<int32_t(int32_t layer)> GetLayerMovementSmoothnessEnables{this, "GetLayerMovementSmoothnessEnables"};
    SeamFn<float(int32_t layer)> GetLayerMovementOverideSmoothness{this, "GetLayerMovementOverideSmoothness"};
    SeamFn<int32_t(int32_t layer)> GetLayerPlaySpeedOveride{this, "GetLayerPlaySpeedOveride"};
    // Labels of a colour FX's first three parameters (which 0..2) and of a geometry FX's FX 1 and
    // FX 2 (selector 5 or 6); empty text when the FX has none.
    SeamFn<void(int32_t fxId, int32_t which, char* text, size_t size)> GetColourFXParameterLabel{
        this, "GetColourFXParameterLabel", [](int32_t, int32_t, char* text, size_t size) {
            if (text && size) text[0] = 0;
        }};
    SeamFn<void(int32_t fxId, int32_t selector, int32_t fx1, int32_t fx2, char* text, size_t size)>
        GetGeometryFXParameterLabel{this, "GetGeometryFXParameterLabel",
                                    [](int32_t, int32_t, int32_t, int32_t, char* text, size_t size) {
                                        if (text && size) text[0] = 0;
                                    }};
};

// Clock sources of the timecode, deck and audio devices.
struct EngineClockSeam : SeamTable {
    EngineClockSeam() : SeamTable("EngineClocks", Subsystem::Engine) {}
    SeamFn<bool(ORV_CLOCK_TIME* time, int32_t source, int32_t* rate)> GetMTCSampledTimeNoConvert{
        this, "GetMTCSampledTimeNoConvert"};
    SeamFn<int32_t(int32_t source)> GetMTCLockFlags{this, "GetMTCLockFlags"};
    SeamFn<bool(int32_t source)> GetIsMTCValid{this, "GetIsMTCValid"};
    SeamFn<bool(int32_t source, int32_t* rate, ORV_CLOCK_TIME* time)> GetSMPTEAudioTimeExactFrames{
        this, "GetSMPTEAudioTimeExactFrames"};
    SeamFn<int32_t(int32_t source)> GetSMPTELockFlags{this, "GetSMPTELockFlags"};
    SeamFn<int32_t(int32_t source)> GetSMPTEPlaySlopTime{this, "GetSMPTEPlaySlopTime"};
    SeamFn<double(int32_t source)> GetSMPTEPlaySpeedAdjust{this, "GetSMPTEPlaySpeedAdjust"};
    SeamFn<int32_t(int32_t source)> GetSMPTEGlobalFrameOffset{this, "GetSMPTEGlobalFrameOffset"};
    SeamFn<bool(int32_t deck, ORV_CLOCK_TIME* time, int32_t* rate)> GetSampledSonyTimeWithFrameRate{
        this, "GetSampledSonyTimeWithFrameRate"};
    SeamFn<bool(int32_t deck)> GetIsSonyPlaying{this, "GetIsSonyPlaying"};
    SeamFn<bool(int32_t player, ORV_CLOCK_TIME* time)> GetCATime{this, "GetCATime"};
    // Tells the timecode reader that a movie with a timecode track was loaded into the layer.
    SeamFn<int32_t(ONEGLMOVIE* layer)> MovieWithTimecodeLoaded{this, "MovieWithTimecodeLoaded"};
};

// What the media-server device calls in the subsystems around it while it starts, loads and saves
// its settings: the movie layer, the output device, the secondary libraries, the presets, the IP
// remote, the credits texts, the geometry FX and the mix settings; and the layer cue operations
// of its device record, which the presets' cue blocks give meaning to.
struct EngineMediaServerSeam : SeamTable {
    EngineMediaServerSeam() : SeamTable("EngineMediaServer", Subsystem::Engine) {}
    SeamFn<void()> DoEnterMovies{this, "DoEnterMovies"};
    SeamFn<void()> InitOrvaneIIIPreviewDevice{this, "InitOrvaneIIIPreviewDevice"};
    SeamFn<int16_t(int16_t message)> SecondaryLibrariesMessages{this, "SecondaryLibrariesMessages"};  // 1 load, 5 save
    SeamFn<void()> SecondaryLibrariesCheckForRemoteEnables{this, "SecondaryLibrariesCheckForRemoteEnables"};
    SeamFn<void()> InitRenderTimers{this, "InitRenderTimers"};
    SeamFn<void()> RegisterOrvIIIPresetDevice{this, "RegisterOrvIIIPresetDevice"};
    SeamFn<void()> SetUpGeometryLookup{this, "SetUpGeometryLookup"};
    SeamFn<void()> MakeOrvIIIFilelistWindow{this, "MakeOrvIIIFilelistWindow"};
    SeamFn<void()> LoadKelmarSettings{this, "LoadKelmarSettings"};
    SeamFn<void()> LoadOrvanneRemoteIPPrefs{this, "LoadOrvanneRemoteIPPrefs"};
    SeamFn<void()> SaveOrvanneRemoteIPPrefs{this, "SaveOrvanneRemoteIPPrefs"};
    SeamFn<int16_t(int16_t message)> CreditsTextMessages{this, "CreditsTextMessages"};  // 1 load, 5 save
    SeamFn<void()> SaveAllPresets{this, "SaveAllPresets"};
    // Device 60's cue operations (the layer cue: a block of parameter entries for one layer).
    SeamFn<short(THE_SEQ_CUE* cue)> OrvaneIIICueListControlOut{this, "OrvaneIIICueListControlOut"};
    SeamFn<char*(THE_SEQ_CUE* cue, char* text)> OrvaneIIICueListCommandString{this, "OrvaneIIICueListCommandString"};
    SeamFn<short(short kind, THE_SEQ_CUE* cue, void* cell)> OrvaneIIICueListEditType{this, "OrvaneIIICueListEditType"};
    SeamFn<void*(short message, THE_SEQ_CUE* cue, char* text)> OrvaneIIICueListSpecialData{
        this, "OrvaneIIICueListSpecialData"};
};

// What the engine's start-up and the render task's start call in the libraries above it, in the
// order they are called: the GL resources made once the contexts exist (colour FX programs, file
// preview textures, models, pixel mapping, interface images, vertex programs), then the ports the
// render task opens when it starts.
struct EngineStartupSeam : SeamTable {
    EngineStartupSeam() : SeamTable("EngineStartup", Subsystem::Engine) {}
    // In the texture-upload context.
    SeamFn<void()> SetUpColourShaders{this, "SetUpColourShaders"};
    // With the context of that slot current: slot 2 in the texture-upload context, 0..3 in each
    // output's own context.
    SeamFn<void(int16_t slot)> SetUpArbProgramsPreContext{this, "SetUpArbProgramsPreContext"};
    SeamFn<void()> InitialiseAndLoadOBJModels{this, "InitialiseAndLoadOBJModels"};
    SeamFn<void()> SetUpDarerIzuzaOpenGL{this, "SetUpDarerIzuzaOpenGL"};
    SeamFn<void()> LoadGraphicsImages{this, "LoadGraphicsImages"};
    SeamFn<void()> InitialiseAndLoadVertexShaders{this, "InitialiseAndLoadVertexShaders"};
    // On the render task as it starts (flag 1): the IP remote's port and the Art-Net ports.
    SeamFn<int32_t(uint8_t flag)> OrvIIIStartupRemoteGLPort{this, "OrvIIIStartupRemoteGLPort"};
    SeamFn<int32_t(uint8_t flag)> ArtNetStartupRemotePorts{this, "ArtNetStartupRemotePorts"};
    // As the engine stops, before its own contexts go: contexts that other libraries made sharing
    // the upload context are destroyed here, on the stopping thread, never left to the static
    // destructors (which run after the GL driver's own exit handlers and hung there).
    SeamFn<void()> ReleaseSharedContexts{this, "ReleaseSharedContexts"};
};

// The render timers of the statistics and performance pages: operation 0 starts (restarts) timer
// `timer`, 1 stops it and keeps the time it ran, 2..8 note intermediate times since its start.
struct EngineStatsSeam : SeamTable {
    EngineStatsSeam() : SeamTable("EngineStats", Subsystem::Engine) {}
    SeamFn<void(int16_t operation, int16_t timer)> glPerformance{this, "glPerformance"};
    // What the pages and the web server read of a timer: `what` 0 the smoothed average, 1 the
    // last time, 2 the peak of the last 100, 3 the starts per second, 10..16 split slot what - 10
    // (microseconds); 0 for anything else.
    SeamFn<float(int16_t timer, int16_t what)> glPerformanceReading{this, "glPerformanceReading"};
    // The render load of type 0 (the frame head) or 1 (the movies task) in per cent of output 0's
    // frame period, smoothed or last (the timers publish their times, so a reader on another thread
    // than the timer's never sees half a stop).
    SeamFn<float(int16_t type, bool averaged)> glPerformanceGetOverall{this, "glPerformanceGetOverall"};
    // The switch that queues the timers' stops as timed events.
    SeamFn<void(bool on)> glPerformanceQueueOnOff{this, "glPerformanceQueueOnOff"};
    SeamFn<bool()> glPerformanceGetQueueOnOff{this, "glPerformanceGetQueueOnOff"};
};

EngineOutputsSeam& EngineOutputs();
EngineHudSeam& EngineHud();
EngineControlSeam& EngineControl();
EngineLayerOptionsSeam& EngineLayerOptions();
EngineClockSeam& EngineClocks();
EngineDrawingSeam& EngineDrawing();
EngineMediaServerSeam& EngineMediaServer();
EngineStartupSeam& EngineStartup();
EngineStatsSeam& EngineStats();

// Puts every table the engine declares back to its defaults and forgets the frame steps (tests
// that build their world anew).
void ResetEngineSeams();

}  // namespace orv
