#include "engine/register.h"

#include "engine/media_server_device.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "shell/eventloop.h"
#include "shell/prefsdialog.h"
#include "shell/startup.h"

namespace orv {

namespace {

void FillShellSeams() {
    RegisterPanelKind(kPanelOrvControl, &MakeOrvControlWindow, Subsystem::Engine);
    // The engine's settings in the preferences.
    SeamFiller fill(Subsystem::Engine);
    AppPreferenceSettersSeam& prefs = AppPreferenceSetters();
    fill(prefs.SetMaxOrvLayers, [](short op, long v) -> long { return SetMaxOrvLayers(static_cast<uint32_t>(op), static_cast<int32_t>(v)); });
    fill(prefs.SetMaxOrvMixes, [](short op, long v) -> long { return SetMaxOrvMixes(static_cast<uint32_t>(op), static_cast<int32_t>(v)); });
    fill(prefs.SetMaxDMXInputs, [](short op, long v) -> long { return SetMaxDMXInputs(static_cast<uint32_t>(op), static_cast<int32_t>(v)); });
    fill(prefs.MultiProcessingOpenGLMode, [](short op, long v) -> long { return MultiProcessingOpenGLMode(op, static_cast<int32_t>(v)); });
    // The open-white mode of the preferences, read when a movie opens.
    fill(EngineTextureSources().OpenWhiteMode, [] { return static_cast<int32_t>(OpenWhiteMode(1, 0)); });
    fill(prefs.SetTimecodeDisplayFPS, [](short op, long v) -> long { return SetTimecodeDisplayFPS(op, static_cast<int32_t>(v)); });
}

}  // namespace

void RegisterEngine() {
    FillShellSeams();
    AddIdlePassRow(Subsystem::Engine, 0, &LayerPanelIdle);
    // With the window toolkit running, the movie timers live on its event loop and the start-up
    // steps show in its message window: the engine calls the toolkit directly for both
    // (engine/event_timers.cpp), nothing to fill.
}

}  // namespace orv
