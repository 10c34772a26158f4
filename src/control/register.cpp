#include "control/register.h"

#include "control/artnet.h"
#include "control/dmx_input_device.h"
#include "control/dmx_output_device.h"
#include "control/dmx_registry.h"
#include "control/midi_controller.h"
#include "control/modifiers.h"
#include "control/oib_panel.h"
#include "control/osc.h"
#include "control/usb_dmx.h"
#include "core/seam.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "layers/geometry_fx.h"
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

// The seams and frame steps of the render engine that the control inputs fill.
void FillEngineSeams() {
    SeamFiller fill(Subsystem::Control);
    fill(EngineControl().RegisterOrvaneIIIDMXInput, &RegisterOrvaneIIIDMXInput);
    fill(EngineStartup().ArtNetStartupRemotePorts, &StartArtNetPorts);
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

void MakeOSCPanelKind() { MakeOSCControllerWindow(); }
void MakeDMXOutputPanelKind() { MakeDMXOutputControlWindow(); }
void MakeMidiControllerPanelKind() { MakeTZMidiControllerWindow(); }
void MakeOIBOnlyPanelKind() { MakeOrvaneOIBOnlyControlWindow(); }

void FillShellSeams() {
    RegisterPanelKind(kPanelDMXInput, &MakeDMXInputPanelKind, Subsystem::Control);
    RegisterPanelKind(kPanelOSCController, &MakeOSCPanelKind, Subsystem::Control);
    RegisterPanelKind(kPanelDMXOutput, &MakeDMXOutputPanelKind, Subsystem::Control);
    RegisterPanelKind(kPanelTZMidiController, &MakeMidiControllerPanelKind, Subsystem::Control);
    RegisterPanelKind(kPanelOrvaneOIBOnly, &MakeOIBOnlyPanelKind, Subsystem::Control);
}

}  // namespace

void RegisterControl() {
    FillEngineSeams();
    FillShellSeams();
    FillLayerRows();
}

void ShutdownControl() {
    ShutdownOIB();
    ShutdownOSC();
    ShutdownArtNet();
}

}  // namespace orv
