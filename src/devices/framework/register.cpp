#include "devices/framework/register.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "devices/framework/control_panels.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/net/bonjour.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/libcurl_queue.h"
#include "devices/framework/net/stream_client.h"
#include "devices/framework/net/transports.h"
#include "devices/framework/ports.h"
#include "devices/framework/realtime.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"
#include "devices/framework/settings.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

void MakeDevicesWindow() { MakeBrixCommandsWindow(); }
void LoadVariables() { LoadSavedVariables(); }
void StoreVariables() { SaveVariables(); }
void MakeCaptureWindow() { gCaptureServices->MakeCaptureControlWindow(); }
void CloseIPPorts() { gPortTransportServices->ShutdownSocketsTCPIP(); }
void NoPortList() {}

void PortName(short index, char* text) { getSocketsTCPIPPortName(text, index); }

bool MidiEndpointName(long id, char* text, int size) {
    if (!text || size <= 0) return false;
    char name[256];
    GetPortNameForOSXMidiUniqueID(id, name);
    bool found = CheckForOSXMidiUniqueOutputID(id) >= 0;
    std::snprintf(text, static_cast<size_t>(size), "%s", found ? name : "OFF");
    return found;
}

void SerialParameters(short index, char* text) { getOSXSerialPortParameters(index, text, nullptr); }
void SetupSerial() { SetupOSXSerialPorts(); }
void InitMidi() { InitOSXCoreMidi(); }
void ShutDownSerial() {
    ShutDownOSXSerialPorts();
    ShutDownOSXCoreMidi();
}
void StartIPPorts() { InitialiseSocketsIPPorts(); }
void IdlePass(short) { PortTransportsIdle(); }

}  // namespace

void RegisterDeviceFramework() {
    DeviceFrameworkStartupServices s{};
    s.SetDeviceControlWindowName = &SetDeviceControlWindowName;
    s.SetAppSettingsFilenameGlobal = [](const char* n) { SetAppSettingsFilenameGlobal(n); };
    s.SetAppResourceFilenameGlobal = [](const char* n) { SetAppResourceFilenameGlobal(n); };
    s.SetCurrentResourceFile = &SetCurrentResourceFile;
    s.InitSerialBuffers = &InitSerialBuffers;
    s.LoadControlPanelEnablePrefs = &LoadControlPanelEnablePrefs;
    s.MakeBrixCommandsWindow = &MakeDevicesWindow;
    s.MakeCaptureControlWindow = &MakeCaptureWindow;
    s.MakeTCPIPSerialControlWindow = nullptr;  // the IP-port panel registers with the transports
    s.LoadSavedVariables = &LoadVariables;
    s.StartupSerialPorts = &StartupSerialPorts;
    s.LoadTCPIPPrefs = &LoadTCPIPPrefs;
    s.StartupTCPIP = &StartupTCPIP;
    s.OpenControlPanelWindows = &OpenControlPanelWindows;
    s.GetDevicesPreferences = &GetDevicesPreferences;
    s.InitRealTimeProcess = &InitRealTimeProcess;
    s.AddAllPortsToSerialPortList = &NoPortList;  // the port setup dialog's list comes with the transports
    s.CloseSettingsResFile = &CloseSettingsResFile;
    s.StopRealTimeProcess = &StopRealTimeProcess;
    s.ShutDownDevices = &ShutDownDevices;
    s.ShutdownSocketsTCPIP = &CloseIPPorts;
    s.SaveControlPanelEnablePrefs = &SaveControlPanelEnablePrefs;
    s.SaveVariables = &StoreVariables;
    s.ShutDownSerialPorts = &ShutDownSerialPorts;
    gDeviceFrameworkStartupServices.Install(s);

    PortTransportServices t{};
    t.tcpSocketsIPWrite = tcpSocketsIPWrite;
    t.getTCPIPSerialPortCount = getTCPIPSerialPortCount;
    t.getTCPIPSerialPortType = getTCPIPSerialPortType;
    t.getSocketsTCPIPPortName = PortName;
    t.WriteOSXMidi = WriteOSXMidi;
    t.FindMidiPortIDFromPartialName = FindMidiPortIDFromPartialName;
    t.CheckForOSXMidiUniqueOutputID = CheckForOSXMidiUniqueOutputID;
    t.GetMidiEndpointName = MidiEndpointName;
    t.getOSXMidiDevicesIndexed = getOSXMidiDevicesIndexed;
    t.SerialPortOSXWrite = SerialPortOSXWrite;
    t.CheckForOSXSerialPortName = CheckForOSXSerialPortName;
    t.getOSXSerialPortParameters = SerialParameters;
    t.SetupOSXSerialPorts = SetupSerial;
    t.InitOSXCoreMidi = InitMidi;
    t.ShutDownOSXSerialPorts = ShutDownSerial;
    t.CheckOSXSerialPortInputs = CheckOSXSerialPortInputs;
    t.LoadSocketTCPIPPrefs = LoadSocketTCPIPPrefs;
    t.InitialiseSocketsIPPorts = StartIPPorts;
    t.ShutdownSocketsTCPIP = ShutdownSocketsTCPIP;
    gPortTransportServices.Install(t);
    // The interface timer's idle pass delivers HTTP results, stream events and discovery
    // results on the main thread (added once, whatever the number of calls).
    AddIdlePassHook(&IdlePass);

    // Window positions and split offsets live in the settings records of the main settings file.
    WindowSettingsRecordServices records{};
    records.Load = [](long type, short id, uint8_t* out, long capacity) -> long {
        SettingsBlock block = LoadSettingsResource(type, id);
        if (!block) return -1;
        long size = static_cast<long>(block->size());
        if (out && capacity > 0) std::copy_n(block->begin(), std::min(size, capacity), out);
        return size;
    };
    records.Update = [](const uint8_t* bytes, long size, long type, short id) -> short {
        if (!bytes || size < 0) return -1;
        return UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(bytes, bytes + size), type, id);
    };
    gWindowSettingsRecords.Install(records);
}

}  // namespace orv
