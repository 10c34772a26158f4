#include "devices/midi/register.h"

#include "core/seam.h"
#include "devices/midi/msc_device.h"
#include "shell/startup.h"

namespace orv {

namespace {

void MakeShowControlPanelKind() { MakeShowControlWindow(); }

}  // namespace

void RegisterMidiDevices() {
    RegisterPanelKind(kPanelShowControl, &MakeShowControlPanelKind, Subsystem::DevicesMidi);
}

}  // namespace orv
