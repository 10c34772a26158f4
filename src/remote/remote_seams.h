// Calls from the web server and the machine commands into parts of the system that are built
// elsewhere or later: the IP remote between machines (relayed commands and presets), pixel
// mapping, the outputs' edge blends and the video inputs. Each is a seam table (core/seam.h);
// until a part fills its entries they do nothing (the start-up seam map names the entries
// nobody filled).
#pragma once

#include <cstdint>

#include "core/seam.h"

namespace orv {

struct APP_PREFS_FILES;

struct RemoteRelayServices : SeamTable {
    RemoteRelayServices() : SeamTable("RemoteRelay", Subsystem::Remote) {}
    // Queues a do-command for the other machines (sent by the render task's broadcast).
    SeamFn<void(int16_t command)> OrvaneMachineQueueUpOutputCommand{this, "OrvaneMachineQueueUpOutputCommand"};
    // Queues a preset for the other machines.
    SeamFn<void(int32_t preset, int32_t value2, int32_t value3)> OrvaneMachineQueueUpPresetCommand{
        this, "OrvaneMachineQueueUpPresetCommand"};
};
RemoteRelayServices& RemoteRelay();

struct MachineCommandServices : SeamTable {
    MachineCommandServices() : SeamTable("MachineCommands", Subsystem::Remote) {}
    SeamFn<void(int16_t command, uint8_t value)> DotmuraRemoteCommand{this, "DotmuraRemoteCommand"};  // pixel mapping
    SeamFn<void(int16_t mode, int16_t command, int16_t value)> KelmarScreenCommands{
        this, "KelmarScreenCommands"};                                                         // mixes' edge blends
    SeamFn<void(int16_t command, int16_t value)> RemoteVideoInputOnOff{this, "RemoteVideoInputOnOff"};  // video inputs
    SeamFn<void()> ReloadExactMapPrefs{this, "ReloadExactMapPrefs"};                                     // exact mapping
    SeamFn<void()> CloseDMXPepperoniInterface{this, "CloseDMXPepperoniInterface"};                       // USB DMX widget
};
MachineCommandServices& MachineCommands();

// What the machine control device loads, saves and starts together with its own settings, in
// parts of the system built elsewhere: the per-file media settings and the exact-map settings
// (which also write their sections of the configuration document), the colour shader choice,
// the network servers, hardware monitoring and two client hooks.
struct MachineSettingsServices : SeamTable {
    MachineSettingsServices() : SeamTable("MachineSettings", Subsystem::Remote) {}
    SeamFn<void()> LoadMoviePrefsXMLSettings{this, "LoadMoviePrefsXMLSettings"};
    SeamFn<void()> SaveMoviePrefsXMLSettings{this, "SaveMoviePrefsXMLSettings"};
    SeamFn<long(short message, APP_PREFS_FILES* row)> MediaPrefsXMLMessages{this, "MediaPrefsXMLMessages"};
    SeamFn<long(short message, APP_PREFS_FILES* row)> MixExactMapMessages{this, "MixExactMapMessages"};
    SeamFn<void()> SaveColourShaderPrefs{this, "SaveColourShaderPrefs"};
    SeamFn<void()> LoadNetworkServerSettings{this, "LoadNetworkServerSettings"};
    SeamFn<void()> SaveNetworkServerPanelSettings{this, "SaveNetworkServerPanelSettings"};
    SeamFn<void()> DoNetworkServerStateMachine{this, "DoNetworkServerStateMachine"};
    SeamFn<void()> SetupHardwareMonitoring{this, "SetupHardwareMonitoring"};
    SeamFn<void()> Lunden_CreateUDPSocket{this, "Lunden_CreateUDPSocket"};
    SeamFn<void()> SearchForDMXAnimateFiles{this, "SearchForDMXAnimateFiles"};
};
MachineSettingsServices& MachineSettings();

}  // namespace orv
