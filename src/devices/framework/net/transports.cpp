#include "devices/framework/net/transports.h"

#include "devices/framework/midiports.h"
#include "devices/framework/net/bonjour.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/libcurl_queue.h"
#include "devices/framework/net/stream_client.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"
#include "shell/eventloop.h"

#include <cstdio>

namespace orv {

namespace {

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

void InstallPortTransports() {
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
}

void PortTransportsIdle() {
    LibCURLProcessCompletions();
    RunCFNetworkConnections(0);
    BonjourIdle();
}

}  // namespace orv
