// The remote-control subsystem's own seam tables.
#include "remote/remote_seams.h"

namespace orv {
namespace {

// Defaults for the tables below: each ignores its arguments, so a call through an entry still
// holding one has no effect.
void NoRelayCommand(int16_t) {}
void NoRelayPreset(int32_t, int32_t, int32_t) {}
void NoPixelMap(int16_t, uint8_t) {}
void NoEdgeBlend(int16_t, int16_t, int16_t) {}
void NoVideoInput(int16_t, int16_t) {}
void NoAction() {}
// The caller gets 0 and the row is left untouched.
long NoXmlMessages(short, APP_PREFS_FILES*) { return 0; }

}  // namespace

ServiceSeam<RemoteRelayServices> gRemoteRelayServices("IP remote relay", RemoteRelayServices{NoRelayCommand, NoRelayPreset});
ServiceSeam<MachineCommandServices> gMachineCommandServices(
    "machine commands: pixel mapping, edge blends, video inputs",
    MachineCommandServices{NoPixelMap, NoEdgeBlend, NoVideoInput, NoAction, NoAction});
// The initialisers are matched by position: NoXmlMessages stands third and fourth because those
// two entries take a message and a row and return a long.
ServiceSeam<MachineSettingsServices> gMachineSettingsServices(
    "machine settings: media file settings, exact maps, shaders, network servers, hardware monitor",
    MachineSettingsServices{NoAction, NoAction, NoXmlMessages, NoXmlMessages, NoAction, NoAction, NoAction, NoAction,
                            NoAction, NoAction, NoAction});

}  // namespace orv
