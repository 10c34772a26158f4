// Calls from the web server and the machine commands into parts of the system that are built
// elsewhere or later: the IP remote between machines (relayed commands and presets), pixel
// mapping, the outputs' edge blends and the video inputs. Each is a seam table (core/seam.h);
// until a part fills its entries they do nothing (the start-up seam map names the entries
// nobody filled).
#pragma once

#include <cstdint>
#include <cstdio>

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

// Template tags of pages whose parts of the program write them: the donor and user texts, the
// keyframe texts, the configuration scripts and the web file editors. Each writes its page into
// the reply at the place of its tag; unfilled, the tag writes nothing.
struct RemotePagesServices : SeamTable {
    RemotePagesServices() : SeamTable("RemotePages", Subsystem::Remote) {}
    SeamFn<int32_t(const char* tag, std::FILE* page)> ProcessRemoteCreditsTextCommand{this, "ProcessRemoteCreditsTextCommand"};
    SeamFn<int32_t(const char* tag, std::FILE* page)> ProcessRemoteDonorCommand{this, "ProcessRemoteDonorCommand"};
    SeamFn<int32_t(const char* tag, std::FILE* page)> ProcessRemoteAEKeysCommand{this, "ProcessRemoteAEKeysCommand"};
    SeamFn<int32_t(const char* tag, std::FILE* page)> ProcessRemoteMainBackupCommand{this, "ProcessRemoteMainBackupCommand"};
    SeamFn<int32_t(const char* tag, std::FILE* page)> ProcessRemoteFixturesCommand{this, "ProcessRemoteFixturesCommand"};
    SeamFn<int32_t(const char* tag, std::FILE* page)> ProcessRemoteScriptsCommand{this, "ProcessRemoteScriptsCommand"};
    SeamFn<int32_t(const char* tag, std::FILE* page)> ProcessRemoteExactMapCommand{this, "ProcessRemoteExactMapCommand"};
};
RemotePagesServices& RemotePages();

// The render task's performance figures and the uptime for the status pages, kept by the
// statistics pages. Unfilled, every figure reads 0 and the uptime counts from the program's start.
struct RemoteStatusServices : SeamTable {
    RemoteStatusServices();
    // Percent of the output frame period that timer group `type` took (0 graphics, 1 movies, 2 timing).
    SeamFn<float(int32_t type, int32_t flags)> glPerformanceGetOverall{this, "glPerformanceGetOverall"};
    // The running average of render timer `timer`, in microseconds.
    SeamFn<double(int32_t timer)> glPerformanceGetTime{this, "glPerformanceGetTime"};
    // "<d> days hh:mm:ss" into text (at most size bytes).
    SeamFn<void(char* text, int32_t size)> GetUptimeString;
    // Starts (operation 0) or stops (1) render timer `timer`; its last interval in microseconds.
    SeamFn<void(int32_t operation, int32_t timer)> glPerformance{this, "glPerformance"};
    SeamFn<double(int32_t timer)> glPerformanceGetTimeNoAverage{this, "glPerformanceGetTimeNoAverage"};
    // The network status text of the pixel-mapping network settings, and their unit slots.
    SeamFn<void(char* text, int32_t size)> GetNetworkConnectionInfo;
    SeamFn<int32_t()> GetNumPixelMapUnitSlots{this, "GetNumPixelMapUnitSlots"};
};
RemoteStatusServices& RemoteStatus();

// Owners of the texts and files that pages post to "/forms/": each takes (form text, reply,
// body length, body; the body is followed by zero bytes) and may add HTML to the reply. A form
// whose owner is not filled is answered 404: nothing stored is never reported as success.
using WebFormOwner = int32_t(const char* form, std::FILE* reply, int32_t length, const char* body);
struct RemoteFormsServices : SeamTable {
    RemoteFormsServices() : SeamTable("RemoteForms", Subsystem::Remote) {}
    SeamFn<WebFormOwner> ProcessCreditsTextPostInputMulti{this, "ProcessCreditsTextPostInputMulti"};
    SeamFn<WebFormOwner> ProcessCreditsTextPostInput{this, "ProcessCreditsTextPostInput"};
    SeamFn<WebFormOwner> ProcessDonorTextPostInput{this, "ProcessDonorTextPostInput"};
    SeamFn<WebFormOwner> ProcessMainTextPostInput{this, "ProcessMainTextPostInput"};
    SeamFn<WebFormOwner> ProcessScriptRemotePostInputToFile{this, "ProcessScriptRemotePostInputToFile"};
    SeamFn<WebFormOwner> ProcessFixturesPostInputToFile{this, "ProcessFixturesPostInputToFile"};
    SeamFn<WebFormOwner> ProcessExactMapPostInputToFile{this, "ProcessExactMapPostInputToFile"};
    SeamFn<WebFormOwner> ProcessAEKeysTextPostInput{this, "ProcessAEKeysTextPostInput"};
    SeamFn<WebFormOwner> ProcessVisFXPrefsPostInput{this, "ProcessVisFXPrefsPostInput"};
    // This machine's visual-FX designs as XML (what the network servers are sent).
    SeamFn<void(std::FILE* stream)> WriteProgrammableShaderToFileStream{this, "WriteProgrammableShaderToFileStream"};
    // The layers' five visual-FX texts (index from 0).
    SeamFn<void(int16_t index, const char* text)> SetVisFXTextString{this, "SetVisFXTextString"};
};
RemoteFormsServices& RemoteForms();

// What the machine control panel asks of other parts: the modal name editor of the window
// toolkit, the USB DMX interface box's open state and the pixel-mapping network status check.
struct MachinePanelServices : SeamTable {
    MachinePanelServices() : SeamTable("MachinePanel", Subsystem::Remote) {}
    // Edits `text` (at most size bytes) in place at the rectangle (left, top, right, bottom);
    // true when the user confirmed.
    SeamFn<bool(char* text, int32_t size, int16_t left, int16_t top, int16_t right, int16_t bottom)> EditNameWithUndo{
        this, "EditNameWithUndo"};
    SeamFn<int16_t()> IsOIBVornInterfaceOpen{this, "IsOIBVornInterfaceOpen"};
    SeamFn<void()> CheckNetworkConnection{this, "CheckNetworkConnection"};
    SeamFn<bool()> GetNetworkConnectionHasChanged{this, "GetNetworkConnectionHasChanged"};
};
MachinePanelServices& MachinePanel();

}  // namespace orv
