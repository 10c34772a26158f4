// This machine's identity on the network: the primary interface's MAC address, the hardware
// serial number, a stable machine id, the identifier of this run and the IPv4 address.
// Each is read from the system once and kept.
#pragma once

#include <cstdint>

namespace orv {

struct ETHERNET_ADDRESS {
    uint16_t reserved;  // not written here
    uint8_t bytes[6];
};

// The MAC address of the primary interface (the one of the default route, else the first
// non-loopback interface with a hardware address). False, bytes zero, when there is none.
bool myGetPrimaryMacAddress(ETHERNET_ADDRESS* address);

// The machine's hardware serial number into text (at most size - 1 characters and a zero).
// Read once from the firmware tables (often readable only by root); empty when unavailable,
// and not retried.
void CopySerialNumber(char* text, long size);

// The serial text this machine shows on the network (service names): the hardware serial
// number only when the setting "net/shareHardwareSerial" (file 20) is on; otherwise the stable
// machine id, so the hardware serial never leaves the machine unasked.
void CopyNetworkSerialNumber(char* text, long size);

// A stable id of this machine that needs no privileges: "M" and 12 hex digits, derived from the
// system's machine id (a keyed hash: the machine id itself is not shown), or from the host name
// when there is none.
void CopyStableMachineID(char* text, long size);

// The identifier of this run: the low 16 bits of the system uptime at the first call.
uint16_t GetRandomIDUptimeValue();

// address[0] := the primary interface's IPv4 address, address[1] := its netmask (host order,
// 0 when never found), refreshed at most every 10 s. Answers 0.
int MyGetOTInetGetInterfaceInfo(unsigned long address[2]);

// The last refreshed address as "%d.%d.%d.%d" (text: at least 16 bytes).
void GetThisMachineIPAddress(char* text);

// Test hooks: forget the caches; read the serial number and machine id from other files.
void ResetMachineIdentityForTest(const char* serialPath, const char* machineIdPath);

}  // namespace orv
