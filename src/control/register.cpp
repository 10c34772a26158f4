#include "control/register.h"

#include "control/artnet.h"
#include "control/dmx_input_device.h"
#include "control/dmx_registry.h"
#include "engine/seams.h"
#include "shell/startup.h"

namespace orv {
namespace {

void MakeDMXInputPanelKind() {
    // The layer personalities must be in the registry before the slots load and validate their
    // settings; the layer panel registers them when it is built, and this makes sure of it.
    RegisterOrvaneIIIDMXInput();
    MakeDMXInputControlWindow();
}

void FillEngineSeams() {
    EngineControlSeam engine{};
    engine.ReadDMXInputAtInteruptTime = [] { ReadDMXInputAtInteruptTime(); };
    engine.ArtNetPollDevices = [] { ArtNetPollDevices(); };
    RegisterEngineControl(engine);
}

void FillShellSeams() { RegisterPanelKind(kPanelDMXInput, &MakeDMXInputPanelKind, Subsystem::Control); }

}  // namespace

void RegisterControl() {
    FillEngineSeams();
    FillShellSeams();
}

}  // namespace orv
