// The port list of the port setup dialog and the capture monitor's port status page.
#include "devices/framework/net/port_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/framework/net/ipports.h"
#include "devices/framework/ports.h"

namespace orv {

namespace {

// IP entries sort before serial entries; entries of one kind keep the order they were added in.
int16_t ComparePorts(const void* a, const void* b) {
    const bool ipA = static_cast<const ONE_PORT_ENTRY*>(a)->portKind == kPortEntryIP;
    const bool ipB = static_cast<const ONE_PORT_ENTRY*>(b)->portKind == kPortEntryIP;
    return static_cast<int16_t>(ipA == ipB ? 0 : ipA ? -1 : 1);
}

void DeletePort(void* element) {
    ONE_PORT_ENTRY* e = static_cast<ONE_PORT_ENTRY*>(element);
    std::free(e->displayText);
    e->displayText = nullptr;
}

// The list has no show-file section.
int16_t PortLinkedListMessages(int16_t, char*, void*) { return 0; }

LINKEDLIST TheSerialPortsLinkedList{0, sizeof(ONE_PORT_ENTRY), ComparePorts, DeletePort, PortLinkedListMessages};

constexpr int32_t kIPPortIcon = 243;

struct Preset {
    short rate, bits, stop, parity;
};
constexpr std::array<Preset, 6> kPresets{{{3, 2, 1, 2}, {6, 2, 1, 1}, {3, 2, 1, 1}, {5, 2, 1, 1}, {8, 2, 1, 3}, {6, 2, 1, 1}}};

std::string Format(const char* format, auto... args) {
    char text[300];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string ErrorText(const ONETCPIPPORT& p) {
    return Format("(%s: Init%ld Rx%ld Tx%ld Cnt%ld)", "", static_cast<long>(p.initError.load()),
                  static_cast<long>(p.rxError.load()), static_cast<long>(p.txError.load()),
                  static_cast<long>(p.countError.load()));
}

bool AnyError(const ONETCPIPPORT& p) {
    return p.initError.load() || p.rxError.load() || p.txError.load() || p.countError.load();
}

}  // namespace

LINKEDLIST* GetSerialPortsLinkedList() { return &TheSerialPortsLinkedList; }

ONE_PORT_ENTRY* PortListEntry(short n) {
    LISTNODE* node = GetFirstNode(&TheSerialPortsLinkedList);
    for (short i = 0; node != nullptr && i < n; ++i) node = GetNextNode(node);
    return node ? static_cast<ONE_PORT_ENTRY*>(node->element()) : nullptr;
}

void AddTCPIPPortToList(short index, int16_t portOn, const char* address, const char* name, uint16_t tcpPort,
                        int16_t portType, int32_t icon) {
    ONE_PORT_ENTRY e;
    e.portKind = kPortEntryIP;
    e.portIndex = index;
    e.portOn = portOn;
    e.portType = portType;
    std::snprintf(e.address, sizeof e.address, "%s", address ? address : "");
    std::snprintf(e.thePortName, sizeof e.thePortName, "%s", name ? name : "");
    e.tcpPort = tcpPort;
    e.icon = icon;
    AddNode(0, 0, &TheSerialPortsLinkedList, &e);
}

void AddOSXSerialPortToList(short index, const char* description, uint8_t open) {
    ONE_PORT_ENTRY e;
    e.portKind = kPortEntrySerial;
    e.portIndex = index;
    e.portOpen = open;
    e.displayText = strdup(description ? description : "");
    if (const SERIAL_PORT_SETTINGS* s = GetOSXSerialSetting(index)) e.serialSettings = *s;
    e.serialSettings.mode = 2;
    if (AddNode(0, 0, &TheSerialPortsLinkedList, &e) == 0) std::free(e.displayText);
}

void AddAllPortsToSerialPortList() {
    DeleteAllListElements(&TheSerialPortsLinkedList);
    for (short i = 0; i < getTCPIPSerialPortCount(); ++i) {
        char address[257] = {}, name[257] = {};
        uint16_t tcpPort = 0;
        int16_t portOn = 0, portType = 0;
        getSocketsTCPIPPortParameters(i, address, name, &tcpPort, &portOn, &portType);
        AddTCPIPPortToList(i, portOn, address, name, tcpPort, portType, kIPPortIcon);
    }
    for (short i = 0; i < getOSXSerialPortCount(); ++i) {
        char description[256] = {};
        uint8_t open = 0;
        getOSXSerialPortParameters(i, description, &open);
        AddOSXSerialPortToList(i, description, open);
    }
}

bool LookupSerialPresets(short preset, short* rate, short* bits, short* stop, short* parity) {
    if (preset < 1 || preset > static_cast<short>(kPresets.size())) return false;
    const Preset& p = kPresets[static_cast<size_t>(preset - 1)];
    if (rate) *rate = p.rate;
    if (bits) *bits = p.bits;
    if (stop) *stop = p.stop;
    if (parity) *parity = p.parity;
    return true;
}

void LookupShortFormSerialPortSettings(char* buffer, short rate, short bits, short stop, short parity) {
    if (buffer == nullptr) return;
    std::snprintf(buffer, 64, "%s %s%s%s", SerialRateText(rate), SerialDataBitsText(bits), SerialParityText(parity),
                  SerialStopBitsText(stop));
}

const char* SerialParityLongText(short parity) {
    static const char* const texts[] = {"", "None", "Even", "Odd"};
    return parity >= 0 && parity <= 3 ? texts[parity] : "";
}

std::string PortViewCellText(const ONE_PORT_ENTRY& e, short column) {
    const bool ip = e.portKind == kPortEntryIP;
    switch (column) {
    case 1:
        if (ip) return e.thePortName[0] ? e.thePortName : "no name";
        return e.displayText == nullptr || e.displayText[0] == 0 ? "No Name" : e.displayText;
    case 2: {
        if (ip) {
            if (!e.address[0]) return "no IP Address";
            static const char* const types[] = {"TCP - Output", "UDP InOut", "TCP - Input", "TCP - HTTP Output"};
            const char* type = e.portType >= 0 && e.portType <= 3 ? types[e.portType] : "***";
            return Format("%s %d %s", e.address, e.tcpPort, type);
        }
        const SERIAL_PORT_SETTINGS& s = e.serialSettings;
        return Format("%s %s bits %ss %s parity", SerialRateText(s.rate), SerialDataBitsText(s.dataBits),
                      SerialStopBitsText(s.stopBits), SerialParityLongText(s.parity));
    }
    case 3: return Format(ip ? "TCP %d" : "Serial %d", e.portIndex + 1);
    case 4: {
        if (!ip) {
            const ONE_OSX_SERIALPORT* port = GetOSXSerialPort(e.portIndex);
            if (port == nullptr || port->descriptor == -1) return "Cant Open";
            return Format("Out %6ld In %6ld", static_cast<long>(port->bytesSent.load()),
                          static_cast<long>(port->bytesReceived.load()));
        }
        const ONETCPIPPORT* port = GetTCPIPSocketPortForStatus(e.portIndex);
        if (port == nullptr) return "";
        switch (port->portType) {
        case 0:
            if (port->connected.load()) {
                std::string text = Format("Connected Tx %ld Rx %ld", static_cast<long>(port->txTotal.load()),
                                          static_cast<long>(port->rxTotal.load()));
                if (AnyError(*port)) text += " " + ErrorText(*port);
                return text;
            }
            return "no Connect " + ErrorText(*port);
        case 1:
            if (AnyError(*port)) return ErrorText(*port);
            return Format("Tx %ld Rx %ld", static_cast<long>(port->txTotal.load()), static_cast<long>(port->rxTotal.load()));
        default: return "";
        }
    }
    default: return "";
    }
}

void ApplySerialPortSetup(void (*beforeIPRestart)()) {
    short ipNumber = 0;
    for (LISTNODE* node = GetFirstNode(&TheSerialPortsLinkedList); node != nullptr; node = GetNextNode(node)) {
        const ONE_PORT_ENTRY& e = *static_cast<const ONE_PORT_ENTRY*>(node->element());
        if (e.portKind == kPortEntryIP) {
            setSocketsTCPIPPortParameter(ipNumber++, e.address, e.thePortName, e.tcpPort, e.portOn, e.portType);
        } else if (SERIAL_PORT_SETTINGS* s = GetOSXSerialSetting(e.portIndex)) {
            *s = e.serialSettings;
        }
    }
    ShutDownSerialPorts();
    StartupSerialPorts();
    AddAllPortsToSerialPortList();
    if (beforeIPRestart) beforeIPRestart();
    RestartTCPIP();
}

}  // namespace orv
