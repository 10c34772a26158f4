#include "devices/av/register.h"

#include "core/seam.h"
#include "devices/av/custom_serial.h"
#include "devices/framework/services.h"
#include "sequencer/seams.h"
#include "shell/startup.h"

namespace orv {

namespace {

void MakeGenSerialPanelKind() { MakeGenSerialControlWindow(); }

void FillAVSeams() {
    SeamFiller fill(Subsystem::DevicesAv);
    fill(AVDeviceServices().InitSerialInBuffers, &InitSerialInBuffers);
    fill(InputSeam().NextSerialInputCue, &NextSerialInputCue);
}

}  // namespace

void RegisterAVDevices() {
    RegisterPanelKind(kPanelGenSerial, &MakeGenSerialPanelKind, Subsystem::DevicesAv);
    FillAVSeams();
}

}  // namespace orv
