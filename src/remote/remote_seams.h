// Calls from the web server and the machine commands into parts of the system that are built
// elsewhere or later: the IP remote between machines (relayed commands and presets), pixel
// mapping, the outputs' edge blends and the video inputs. Until a part installs its table the
// defaults do nothing (the start-up log names the seams nobody filled in).
#pragma once

#include <cstdint>

#include "shell/legacy_service_seam.h"

namespace orv {

struct APP_PREFS_FILES;

struct RemoteRelayServices {
    // Queues a do-command for the other machines (sent by the render task's broadcast).
    void (*OrvaneMachineQueueUpOutputCommand)(int16_t command);
    // Queues a preset for the other machines.
    void (*OrvaneMachineQueueUpPresetCommand)(int32_t preset, int32_t value2, int32_t value3);
};
extern ServiceSeam<RemoteRelayServices> gRemoteRelayServices;

struct MachineCommandServices {
    void (*DotmuraRemoteCommand)(int16_t command, uint8_t value);                  // pixel mapping
    void (*KelmarScreenCommands)(int16_t mode, int16_t command, int16_t value);    // mixes' edge blends
    void (*RemoteVideoInputOnOff)(int16_t command, int16_t value);                 // video inputs
    void (*ReloadExactMapPrefs)();                                                 // exact mapping
    void (*CloseDMXPepperoniInterface)();                                          // USB DMX widget
};
extern ServiceSeam<MachineCommandServices> gMachineCommandServices;

// What the machine control device loads, saves and starts together with its own settings, in
// parts of the system built elsewhere: the per-file media settings and the exact-map settings
// (which also write their sections of the configuration document), the colour shader choice,
// the network servers, hardware monitoring and two client hooks.
struct MachineSettingsServices {
    void (*LoadMoviePrefsXMLSettings)();
    void (*SaveMoviePrefsXMLSettings)();
    long (*MediaPrefsXMLMessages)(short message, APP_PREFS_FILES* row);
    long (*MixExactMapMessages)(short message, APP_PREFS_FILES* row);
    void (*SaveColourShaderPrefs)();
    void (*LoadNetworkServerSettings)();
    void (*SaveNetworkServerPanelSettings)();
    void (*DoNetworkServerStateMachine)();
    void (*SetupHardwareMonitoring)();
    void (*Lunden_CreateUDPSocket)();
    void (*SearchForDMXAnimateFiles)();
};
extern ServiceSeam<MachineSettingsServices> gMachineSettingsServices;

}  // namespace orv
