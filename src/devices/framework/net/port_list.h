// The list of every IP port and serial port of the machine: the rows of the port setup dialog
// and of the capture monitor's port status page. Edits change the list's entries only; applying
// them writes them back into the port records and restarts the ports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/lists.h"
#include "devices/framework/serialports.h"

namespace orv {

inline constexpr int16_t kPortEntryIP = 6;
inline constexpr int16_t kPortEntrySerial = 8;

struct ONE_PORT_ENTRY {
    int16_t portKind = 0;
    int16_t portIndex = 0;
    int16_t portOpen = 0;
    char* displayText = nullptr;  // serial: the port's description, owned by the entry
    int16_t portOn = 0;
    int16_t portType = 0;
    char address[257] = {};
    char thePortName[257] = {};
    uint16_t tcpPort = 0;
    SERIAL_PORT_SETTINGS serialSettings;
    int32_t icon = 0;
    uint16_t selectFlags = 0;  // the list pane's selection mark
};

// The list, IP entries first, each kind in the order added (elements are ONE_PORT_ENTRY).
LINKEDLIST* GetSerialPortsLinkedList();
// The n-th entry from 0, or null.
ONE_PORT_ENTRY* PortListEntry(short n);
void AddAllPortsToSerialPortList();
void AddTCPIPPortToList(short index, int16_t portOn, const char* address, const char* name, uint16_t tcpPort,
                        int16_t portType, int32_t icon);
void AddOSXSerialPortToList(short index, const char* description, uint8_t open);

// Presets 1 to 6 as (rate, data bits, stop bits, parity) indexes; false for other presets.
bool LookupSerialPresets(short preset, short* rate, short* bits, short* stop, short* parity);
// "9600 8N1".
void LookupShortFormSerialPortSettings(char* buffer, short rate, short bits, short stop, short parity);
// The long texts of the indexes ("" for 0 or outside).
const char* SerialParityLongText(short parity);

// What a cell of the list shows: 1 name, 2 type (the settings of a serial port), 3 the port
// ("TCP 1", "Serial 1"), 4 the port status.
std::string PortViewCellText(const ONE_PORT_ENTRY& entry, short column);

// The dialog's OK: the edited entries go back into the ports, which restart (the serial ports
// first; `beforeIPRestart`, when given, runs between the two).
void ApplySerialPortSetup(void (*beforeIPRestart)() = nullptr);

}  // namespace orv
