#include "remote/remote_seams.h"

namespace orv {
namespace {

// One instance of each table for the process; made before main, so the seam map lists them all.
RemoteRelayServices gRemoteRelay;
MachineCommandServices gMachineCommands;
MachineSettingsServices gMachineSettings;

}  // namespace

RemoteRelayServices& RemoteRelay() { return gRemoteRelay; }
MachineCommandServices& MachineCommands() { return gMachineCommands; }
MachineSettingsServices& MachineSettings() { return gMachineSettings; }

}  // namespace orv
