#include "remote/remote_seams.h"

#include <chrono>

namespace orv {
namespace {

// The program's start, for the uptime text (taken as the library loads, before main).
const std::chrono::steady_clock::time_point gProgramStart = std::chrono::steady_clock::now();

void ProgramUptime(char* text, int32_t size) {
    if (text == nullptr || size <= 0) return;
    const long long s =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - gProgramStart).count();
    std::snprintf(text, static_cast<size_t>(size), "%lld days %02lld:%02lld:%02lld", s / 86400, (s / 3600) % 24, (s / 60) % 60,
                  s % 60);
}

// One instance of each table for the process; made before main, so the seam map lists them all.
RemoteRelayServices gRemoteRelay;
MachineCommandServices gMachineCommands;
MachineSettingsServices gMachineSettings;
RemotePagesServices gRemotePages;
RemoteStatusServices gRemoteStatus;
RemoteFormsServices gRemoteForms;
MachinePanelServices gMachinePanel;

void NoNetworkInfo(char* text, int32_t size) {
    if (text && size > 0) std::snprintf(text, static_cast<size_t>(size), "%s", "Network status unknown");
}

}  // namespace

RemoteRelayServices& RemoteRelay() { return gRemoteRelay; }
MachineCommandServices& MachineCommands() { return gMachineCommands; }
MachineSettingsServices& MachineSettings() { return gMachineSettings; }
RemotePagesServices& RemotePages() { return gRemotePages; }
RemoteStatusServices& RemoteStatus() { return gRemoteStatus; }
RemoteFormsServices& RemoteForms() { return gRemoteForms; }
MachinePanelServices& MachinePanel() { return gMachinePanel; }

RemoteStatusServices::RemoteStatusServices()
    : SeamTable("RemoteStatus", Subsystem::Remote),
      GetUptimeString{this, "GetUptimeString", &ProgramUptime},
      GetNetworkConnectionInfo{this, "GetNetworkConnectionInfo", &NoNetworkInfo} {}

}  // namespace orv
