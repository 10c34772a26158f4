/*
 * Connects the live inputs to the rest of the program by storing function pointers in seams and
 * adding rows to registries under Subsystem::LiveInput. RegisterLiveInput at the end runs the
 * fillers one after another. Where a seam's signature differs from the function behind it, a small
 * adapter or lambda narrows integers, drops a result or checks ranges; where they match, the
 * function goes in directly. Besides recording pointers, the engine step also gives waiting
 * visual-FX plug-ins their sound callbacks.
 */
#include "liveinput/register.h"

#include <cstddef>

#include "control/control_seams.h"
#include "control/inputs_hud.h"
#include "core/seam.h"
#include "engine/seams.h"
#include "engine/visualfx_host.h"
#include "layers/geometry_fx.h"
#include "layers/info_fx.h"
#include "liveinput/frame_grabber_settings.h"
#include "liveinput/framestore.h"
#include "liveinput/hardware_probe.h"
#include "liveinput/input_panels.h"
#include "liveinput/inputs_hud_tabs.h"
#include "liveinput/render_timers.h"
#include "liveinput/sound_fx.h"
#include "liveinput/sound_tab.h"
#include "liveinput/sound_device.h"
#include "liveinput/sound_input.h"
#include "liveinput/video_input.h"
#include "library/library_seams.h"
#include "remote/remote_seams.h"
#include "engine/texture_load.h"
#include "shell/eventloop.h"
#include "shell/prefsdialog.h"
#include "shell/startup.h"

namespace orv {

namespace {

// Drops the queue pointer. If the queue could not be made, timing still works and stops are simply
// not queued as events.
void InitRenderTimers() { InitPerformanceTimers(); }

// One number selects the reading: 0 average, 1 last, 2 peak, 3 starts per second, and 10 to 16 the
// seven splits. For example, 12 reads split slot 2, which glPerformance fills in mode 4. Other
// numbers, such as 4 to 9, answer 0.
float TimerReading(int16_t timer, int16_t what) {
    switch (what) {
    case 0: return glPerformanceGetTime(timer);
    case 1: return glPerformanceGetTimeNoAverage(timer);
    case 2: return glPerformanceGetPeakTime(timer);
    case 3: return glPerformanceGetTimerFPS(timer);
    default:
        if (what >= 10 && what < 10 + kRenderTimerSplits)
            return glPerformanceGetSubTimeNoAverage(timer, static_cast<int16_t>(what - 10));
        return 0.0f;
    }
}

// The range is checked on the 32-bit values, before the casts: a timer of 65536 would otherwise
// narrow to 0 and drive timer 0.
void ControlTimer(int32_t operation, int32_t timer) {
    if (operation < 0 || operation > 8 || timer < 0 || timer >= kNumRenderTimers) return;
    glPerformance(static_cast<int16_t>(operation), static_cast<int16_t>(timer));
}

void FillEngineSeams() {
    SeamFiller fill(Subsystem::LiveInput);
    fill(EngineStats().glPerformance, &glPerformance);
    fill(EngineStats().glPerformanceReading, &TimerReading);
    fill(EngineStats().glPerformanceGetOverall, &glPerformanceGetOverall);
    fill(EngineStats().glPerformanceQueueOnOff, &glPerformanceQueueOnOff);
    fill(EngineStats().glPerformanceGetQueueOnOff, &glPerformanceGetQueueOnOff);
    fill(EngineMediaServer().InitRenderTimers, &InitRenderTimers);
    // Visual-FX plug-ins receive every sound input buffer, as the plug-in interface's record.
    static_assert(sizeof(SOUND_BUFFER) == sizeof(VISUALFX_SOUND_BUFFER));
    // The two record types are declared separately but must describe the same memory, so size and
    // field offsets are compared at build time. A field added to or moved in one of them alone
    // stops the build here instead of giving plug-ins misread samples.
    static_assert(offsetof(SOUND_BUFFER, channels) == offsetof(VISUALFX_SOUND_BUFFER, channels));
    static_assert(offsetof(SOUND_BUFFER, bytes) == offsetof(VISUALFX_SOUND_BUFFER, bytes));
    static_assert(offsetof(SOUND_BUFFER, data) == offsetof(VISUALFX_SOUND_BUFFER, data));
    static_assert(sizeof(SOUND_BUFFER_LIST) == sizeof(VISUALFX_SOUND_BUFFER_LIST));
    static_assert(offsetof(SOUND_BUFFER_LIST, buffers) == offsetof(VISUALFX_SOUND_BUFFER_LIST, buffers));
    static_assert(kMaxAudioStreams == VISUALFX_MAX_SOUND_BUFFERS);
    fill(EngineVisualFXHost().SoundInput, &InstallTheExternalDefaultSoundInputProcessingProc);
    // Plug-ins started before this point asked for sound into the void: they get it now.
    InstallPendingVisualFXSoundProcs();
    // Layers on library 255 show the video-input buffers.
    fill(EngineTextureSources().GetVideoInputpBufferIDSize, &GetVideoInputpBufferIDSize);
    fill(EngineTextureSources().GetVideoInputAspectRatioCompensation, &GetVideoInputAspectRatioCompensation);
    fill(EngineTextureSources().VideoInputNullProcess, &VideoInputNullProcess);
}

int32_t NumVideoInputs() { return GetNumSGInput(); }

bool InfoVideoInputOn(int32_t input) { return GetIsVideoInputOn(static_cast<int16_t>(input)) != 0; }

// The source kind and grabbed-frame count of active capture channel k, for the info pages
// (render task, where the channels grab their frames).
bool InfoChannelCounts(int32_t k, int32_t* sourceKind, uint32_t* grabbedFrames) {
    // A null channel means k is not an active one; the caller's outputs are then left untouched.
    // Either output pointer may be null when that value is not wanted.
    const MULTI_CHANNEL_INPUT* c = GetSGMultiChannelIndex(k, nullptr);
    if (!c) return false;
    if (sourceKind) *sourceKind = c->sourceKind;
    if (grabbedFrames) *grabbedFrames = static_cast<uint32_t>(c->frameCount);
    return true;
}

// The info pages of the layers show the capture channels.
void FillLayersSeams() {
    SeamFiller fill(Subsystem::LiveInput);
    fill(LayersInfo().GetIsVideoInputOn, &InfoVideoInputOn);
    fill(LayersInfo().GetTotalActiveSGMultiChannelInputs, &GetTotalActiveSGMultiChannelInputs);
    fill(LayersInfo().GetSGMultiChannelCounts, &InfoChannelCounts);
}

void FillLibrarySeams() {
    SeamFiller fill(Subsystem::LiveInput);
    fill(LibraryHud().GetNumSGInput, &NumVideoInputs);
}

void FillRemoteSeams() {
    SeamFiller fill(Subsystem::LiveInput);
    fill(MachineCommands().RemoteVideoInputOnOff, &RemoteVideoInputOnOff);
    // The status pages and the form posts read and run the render timers.
    RemoteStatusServices& status = RemoteStatus();
    // The status services pass 32-bit integers and the timers take 16-bit ones, hence the lambdas.
    // They capture nothing, so there is no lifetime to look after.
    fill(status.glPerformance, [](int32_t op, int32_t timer) {
        glPerformance(static_cast<int16_t>(op), static_cast<int16_t>(timer));
    });
    fill(status.glPerformanceGetTime, [](int32_t timer) -> double { return glPerformanceGetTime(static_cast<int16_t>(timer)); });
    fill(status.glPerformanceGetTimeNoAverage,
         [](int32_t timer) -> double { return glPerformanceGetTimeNoAverage(static_cast<int16_t>(timer)); });
    // Nonzero flags select the smoothed time and 0 the last one.
    fill(status.glPerformanceGetOverall, [](int32_t type, int32_t flags) -> float {
        return glPerformanceGetOverall(static_cast<int16_t>(type), flags != 0);
    });
}

void MakeVideoInputPanelKind() { MakeSGControlWindow(); }

// MakeAudioInputControlWindow returns a short that the panel registry has no use for, so this
// wrapper gives it a function without a result.
void MakeSoundInputPanelKind() { MakeAudioInputControlWindow(); }

void MakeSDIOutputPanelKind() { MakeDecklinkSDKOutputControlWindow(); }

void FillShellSeams() {
    SeamFiller fill(Subsystem::LiveInput);
    // The hardware probe runs once at start-up, before the settings load.
    fill(LiveInputStartup().GetAppHardwareResources, &GetAppHardwareResources);
    RegisterPanelKind(kPanelDecklinkSDKOutput, &MakeSDIOutputPanelKind, Subsystem::LiveInput);
    RegisterPanelKind(kPanelSG, &MakeVideoInputPanelKind, Subsystem::LiveInput);
    RegisterPanelKind(kPanelAudioInput, &MakeSoundInputPanelKind, Subsystem::LiveInput);
    // The live inputs' rows of the preferences dialog.
    AppPreferenceSettersSeam& prefs = AppPreferenceSetters();
    // The dialog passes and expects long values, while this setter and the two frame store modes
    // take 32-bit ones, so lambdas convert. The setters further down are stored as they are.
    fill(prefs.SetMaxActiveVideoInputs, [](short op, long value) -> long {
        return SetMaxActiveVideoInputs(op, static_cast<int32_t>(value));
    });
    fill(prefs.FrameStoreMode, [](short op, long value) -> long { return FrameStoreMode(op, static_cast<int32_t>(value)); });
    fill(prefs.FrameStoreSizeMode,
         [](short op, long value) -> long { return FrameStoreSizeMode(op, static_cast<int32_t>(value)); });
    fill(prefs.GetVideoInputRecordKeysAutoInit, &GetVideoInputRecordKeysAutoInit);
    fill(prefs.SetLFGInputSize, &SetLFGInputSize);
    fill(prefs.SetLFGMaxActiveVideoInputs, &SetLFGMaxActiveVideoInputs);
    fill(prefs.SetLFGDirectMode, &SetLFGDirectMode);
    fill(prefs.SetLFGBlueCutMode, &SetLFGBlueCutMode);
}

// The sound-driven rows of the geometry FX table.
void AddGeometryRows() {
    // Eight consecutive FX numbers, from kSoundModifierFirstFx to that number plus 7, share the
    // same draw, information and HTML functions. Other rows must keep clear of that range.
    for (int32_t c = 0; c < 8; ++c)
        GeometryDrawRows().Add(kSoundModifierFirstFx + c,
                               {&DrawSomethingWithSoundModifiers, &GetSoundInputModifierExtendedInformation,
                                &WriteVisFXSoundInputModifierHTML},
                               Subsystem::LiveInput);
    // The two nulls stand for the information and HTML functions, which this row does not supply.
    GeometryDrawRows().Add(kSpectrographFx, {&DrawSomethingWithAudio, nullptr, nullptr}, Subsystem::LiveInput);
    // The frame store's playback and record control rows.
    GeometryDrawRows().Add(kFramestorePlaybackFx, {&DrawVideoInputRecordPlayback, nullptr, nullptr}, Subsystem::LiveInput);
    GeometryDrawRows().Add(kFramestoreControlFx,
                           {&DrawVideoInputRecordControl, &GetFramestoreControlExtendedInformation,
                            &WriteVisFXFramestoreControlHTML},
                           Subsystem::LiveInput);
}

void FillControlSeams() {
    SeamFiller fill(Subsystem::LiveInput);
    // ControlTimer goes in here instead of glPerformance because this seam passes 32-bit numbers
    // that need their range check before narrowing.
    fill(ControlStats().glPerformance, &ControlTimer);
    // The Video, Sound and Framestore tabs of the inputs HUD window.
    InputsHudTabs().Add(kInputsTabVideo, {"Video", &VideoInputHUD, &HUDClickVideoInput}, Subsystem::LiveInput);
    InputsHudTabs().Add(kInputsTabSound, {"Sound", &SoundInputTab, &HUDClickSoundInput}, Subsystem::LiveInput);
    InputsHudTabs().Add(kInputsTabFramestore, {"Framestore", &HUDEditFrameBufferControlTab, &HUDClickFrameBufferControl},
                        Subsystem::LiveInput);
}

// The frame-store panel as a HUD window of its own ("Frame Buffer Control").
void AddHudWindowKinds() {
    MULTI_HUD_SCREENS frameBuffer;
    // Drawing uses the whole-window form of the panel, but clicks go to the same handler as the
    // Framestore tab, so a change to that handler affects both places.
    frameBuffer.draw = &HUDEditFrameBufferControlFX;
    frameBuffer.click = &HUDClickFrameBufferControl;
    frameBuffer.kind = 6;
    frameBuffer.width = 300;
    frameBuffer.height = 200;
    frameBuffer.flags = 0x214;
    frameBuffer.title = "Frame Buffer Control";
    HudWindowKinds().Add(kFrameBufferHudWindowID, frameBuffer, Subsystem::LiveInput);
}

}  // namespace

void RegisterLiveInput() {
    // The idle work is split into three rows numbered 0 to 2: video input, input panels, then the
    // sound stream check. The last takes no argument, so its lambda ignores the short.
    AddIdlePassRow(Subsystem::LiveInput, 0, &VideoInputIdle);
    AddIdlePassRow(Subsystem::LiveInput, 1, &InputPanelsIdle);
    AddIdlePassRow(Subsystem::LiveInput, 2, [](short) { CheckSoundInputStream(); });
    FillEngineSeams();
    FillLayersSeams();
    FillControlSeams();
    FillShellSeams();
    FillLibrarySeams();
    FillRemoteSeams();
    AddGeometryRows();
    AddHudWindowKinds();
}

}  // namespace orv
