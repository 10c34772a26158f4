#include "control/register.h"

#include "control/artnet.h"
#include "control/dmx_input_device.h"
#include "control/dmx_output_device.h"
#include "control/control_seams.h"
#include "control/dmx_registry.h"
#include "control/inputs_hud.h"
#include "control/mix_dmx_input.h"
#include "control/midi_controller.h"
#include "control/modifiers.h"
#include "control/oib_panel.h"
#include "control/osc.h"
#include "control/usb_dmx.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "engine/visualfx_host.h"
#include "hud/kit/hud_persistence.h"
#include "hud/kit/hud_tables.h"
#include "shell/eventloop.h"
#include "shell/prefsdialog.h"
#include "library/preset_devices.h"
#include "outputs/mix_settings.h"
#include "layers/geometry_fx.h"
#include "outputs/mix_settings.h"
#include "shell/startup.h"

namespace orv {

namespace {

void MakeDMXInputPanelKind() {
    // The layer personalities must be in the registry before the slots load and validate their
    // settings; the layer panel registers them when it is built, and this makes sure of it.
    RegisterOrvaneIIIDMXInput();
    MakeDMXInputControlWindow();
}

void ReadDMXInputEachFrame() { ReadDMXInputAtInteruptTime(); }
void PollArtNetEachFrame() { ArtNetPollDevices(); }
void SendArtNetOutputEachFrame() { SendOIBOutputToArtNet10(); }
int32_t StartArtNetPorts(uint8_t flag) { return ArtNetStartupRemotePorts(flag); }

// The preset trigger: the library's one-channel personality (a DMX value picks a preset).
ONEDMXINPUT_CHANNEL_DEF presetTriggerDefs[] = {{1, 0, 255, 0, "Preset", 0x4020, 0, nullptr, 0, 0}};
const DMXINPUT_DEFS kPresetTriggerPersonality{121, "Preset Trigger", presetTriggerDefs, 1, "orvv4/preset"};

uint8_t OrvaneIIIPresetTriggerDMXInputCommand(const DMXINPUT_DEFS*, int16_t unit, int16_t offset, const uint8_t* dmx) {
    if (dmx == nullptr || offset < 0 || offset >= 512) return 0;
    return OrvaneIIIPresetTriggerValue(unit, dmx[offset]) ? 1 : 0;
}

void RegisterOrvaneIIIPresetTriggerDMXInput() {
    for (const auto& e : GetDMXInputRegistry())
        if (e.key == 121 && e.callback == OrvaneIIIPresetTriggerDMXInputCommand) return;
    RegisterDMXInput(121, 60, GetpNumPresetTriggers(), OrvaneIIIPresetTriggerDMXInputCommand, &kPresetTriggerPersonality, 1, 0);
}

// The seams and frame steps of the render engine that the control inputs fill.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::Control);
    fill(EngineControl().RegisterOrvaneIIIDMXInput, &RegisterOrvaneIIIDMXInput);
    fill(EngineControl().RegisterOrvaneIIIPresetTriggerDMXInput, &RegisterOrvaneIIIPresetTriggerDMXInput);
    fill(EngineStartup().ArtNetStartupRemotePorts, &StartArtNetPorts);
    // Visual-FX plug-ins read the Art-Net input universes as latched for the frame.
    fill(EngineVisualFXHost().ArtNetInput, [](int16_t universe, const uint8_t** dmx) -> int32_t {
        uint8_t* data = nullptr;
        if (!GetArtNetUniverseInputData(universe, &data) || data == nullptr) return 0;
        if (dmx) *dmx = data;
        return 1;
    });
    AddFrameStep(FramePhase::DMXInput, &ReadDMXInputEachFrame, Subsystem::Control);
    AddFrameStep(FramePhase::ArtNetPoll, &PollArtNetEachFrame, Subsystem::Control);
    AddFrameStep(FramePhase::ArtNetOIBOutput, &SendArtNetOutputEachFrame, Subsystem::Control);
    AddFrameStep(FramePhase::ControllerModifiers, &ApplyControllerModifiers, Subsystem::Control);
}

// The geometry FX rows whose drawing and texts belong to the control inputs.
void FillLayerRows() {
    GeometryDrawRows().Add(kGeometryMidiModifier,
                           {&DoMidiControllerModifiers, &GetMidiInputModifierExtendedInformation,
                            &WriteVisFXMidiInputModifierHTML},
                           Subsystem::Control);
    GeometryDrawRows().Add(kGeometryGCModifier,
                           {&DoGCControllerDraw, &GetGeneralControllerModifierExtendedInformation,
                            &WriteVisFXGeneralControllerModifierHTML},
                           Subsystem::Control);
}

// The mix personalities join the layer personalities when those register.
void FillControlSeams() {
    SeamFiller fill(Subsystem::Control);
    fill(ControlMix().RegisterMixDMXInput, &RegisterMixDMXInput);
}

// The general controllers' ranges, names and switch load and save with the mix settings. The MIDI
// note controllers keep nothing: their rows and switch start fresh every run.
void NoteControllersKeepNothing() {}

void FillOutputsSeams() {
    SeamFiller fill(Subsystem::Control);
    fill(MixSettings().LoadGeneralControllersSettings, &LoadGeneralControllersSettings);
    fill(MixSettings().SaveGeneralControllersSettings, &SaveGeneralControllersSettings);
    fill(MixSettings().LoadMidiControllersSettings, &NoteControllersKeepNothing);
    fill(MixSettings().SaveMidiControllersSettings, &NoteControllersKeepNothing);
}

// The inputs HUD window: the general controllers, the MIDI note controllers and the motion input.
void AddHudWindowKinds() {
    MULTI_HUD_SCREENS inputs;
    inputs.draw = &DrawInputsHUD;
    inputs.click = &HUDClickInputs;
    // Its opening size: the six tabs side by side; the window keeps the size it is given.
    SizeInputsHUD(0, &inputs.width, &inputs.height);
    inputs.kind = 6;
    inputs.flags = 0x214;
    inputs.title = "Inputs";
    inputs.priority = 2;
    HudWindowKinds().Add(kInputsHudWindowID, inputs, Subsystem::Control);
    SeamFiller fill(Subsystem::Control);
    fill(HudStatsPrefs().SaveInputsPrefs, &SaveInputsPrefs);
    fill(HudStatsPrefs().LoadInputsPrefs, &LoadInputsPrefs);
}

void MakeOSCPanelKind() { MakeOSCControllerWindow(); }
void MakeDMXOutputPanelKind() { MakeDMXOutputControlWindow(); }
void MakeMidiControllerPanelKind() { MakeTZMidiControllerWindow(); }
void MakeOIBOnlyPanelKind() { MakeOrvaneOIBOnlyControlWindow(); }

void FillShellSeams() {
    RegisterPanelKind(kPanelDMXInput, &MakeDMXInputPanelKind, Subsystem::Control);
    RegisterPanelKind(kPanelOSCController, &MakeOSCPanelKind, Subsystem::Control);
    RegisterPanelKind(kPanelDMXOutput, &MakeDMXOutputPanelKind, Subsystem::Control);
    // The Art-Net output mode in the preferences.
    SeamFiller fill(Subsystem::Control);
    fill(AppPreferenceSetters().SetTZOutputMode, [](short op, long v) -> long { return SetTZOutputMode(op, v); });
    RegisterPanelKind(kPanelTZMidiController, &MakeMidiControllerPanelKind, Subsystem::Control);
    RegisterPanelKind(kPanelOrvaneOIBOnly, &MakeOIBOnlyPanelKind, Subsystem::Control);
}

}  // namespace

void RegisterControl() {
    AddIdlePassRow(Subsystem::Control, 0, &MidiControllerPanelIdle);
    AddIdlePassRow(Subsystem::Control, 1, &OIBOnlyPanelIdle);
    FillEngineSeams();
    FillControlSeams();
    FillOutputsSeams();
    FillShellSeams();
    FillLayerRows();
    AddHudWindowKinds();
}

void ShutdownControl() {
    ShutdownOIB();
    ShutdownOSC();
    ShutdownArtNet();
}

}  // namespace orv
