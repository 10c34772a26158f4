// The OSC controller: OSC senders (touch-screen apps, show controllers, TUIO trackers) set layer
// parameters, a layer's mix membership and presets over UDP port 8020. Every datagram is parsed
// as one OSC message or a bundle of them; an address is resolved through a small name-space
// table first and then through the path names of the controller table. Every datagram leaves a
// readable trace that the panel shows.
//
// Device 75, control-panel kind 5140 with at most 5 units; all traffic goes to unit 1. As a cue
// device it sends and records nothing.
//
// Network settings (preference file 20; every address passes the network policy):
//   "OSC/bindAddress"  local address of the socket, dotted IPv4 (default: the port layer's bind
//                      address, "tcpip_ot/bindAddress", itself all interfaces by default)
//   "OSC/port"         the UDP port (default 8020)
// OSC is unauthenticated UDP by design: bind it to the interface the controllers use.
//
// Threads: the port's receive task parses and acts; the setters it calls hand their work to the
// render task as every input does. The panel reads the last trace (under a lock) and the flags
// (atomics) on the main thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kOSCPanelCode = 5140;
constexpr short kOSCDevice = 75;
constexpr int kMaxOSCUnits = 5;
constexpr uint16_t kOSCPort = 8020;
constexpr int kOSCTraceSize = 2000;
constexpr int kOSCMaxArguments = 16;

// Argument kinds by type tag.
enum : int32_t {
    kOSCArgTrue = 1,
    kOSCArgFalse = 2,
    kOSCArgNil = 4,
    kOSCArgInfinitum = 8,
    kOSCArgInt32 = 16,
    kOSCArg64 = 32,
    kOSCArgFloat = 64,
    kOSCArgDouble = 128,
    kOSCArgString = 256
};

struct ONE_OSC_ARGUMENT {
    int32_t kind;
    int32_t integer;
    float value;
    char string[256];
};

// One decoded message.
struct ONE_OSC_PACKET {
    char address[512];
    char typeTags[32];
    uint8_t data[512];
    int32_t dataSize;
    int32_t argumentCount;
    ONE_OSC_ARGUMENT arguments[kOSCMaxArguments];
};

struct ONE_OSC_CONTROLLER {
    int32_t type = 0;  // kept in the settings; no behaviour
    SERIALDEVICE outputPort{};
    SERIALDEVICE inputPort{};
    char trace[kOSCTraceSize] = {};  // receive task only
    std::mutex lastTraceLock;
    char lastTrace[kOSCTraceSize] = {};  // lastTraceLock
    std::atomic<uint32_t> datagrams{0};
    std::atomic<uint8_t> newDatagram{0};
    std::atomic<uint8_t> handled{0};
};

extern std::array<ONE_OSC_CONTROLLER, kMaxOSCUnits> TheOSC;
int16_t GetNumOSC();

// Start-up.
short MakeOSCControllerWindow();
void InitOSCController();
int32_t StartupOSCPort();
// The end of the program (and tests): stops the receive task, closes the port, withdraws the
// service.
void ShutdownOSC();

// The port's receive callback: counts, lights the input port, parses, flags the panel.
int32_t ReceiveOSCRemoteCommand(const uint8_t* data, long length);
void ParseOSCPacket(ONE_OSC_CONTROLLER* unit, const uint8_t* data, long length);
void FindTypeTaggedArguments(ONE_OSC_CONTROLLER* unit, ONE_OSC_PACKET* packet);
bool SearchOrvaneNameSpaceForOSCCommand(ONE_OSC_CONTROLLER* unit, ONE_OSC_PACKET* packet);
// The decimal integer directly after `pattern` in the packet's address (case ignored, one leading
// "/" dropped from each, the pattern taken as ending with "/"): 1 and *value on success, else 0.
int GetSingleIntegerParameterFromEnd(const ONE_OSC_PACKET* packet, const char* pattern, long* value);

// Device operations.
short OSCMessages(short message, const DEVICE_MESSAGE_ARGS* args);
char* OSCDeviceString(THE_SEQ_CUE* cue, char* buffer);

// The panel's view: the unit's last complete trace and whether it was acted on; the
// new-datagram flag is read and cleared (the panel's periodic update).
std::string GetOSCLastTrace(int16_t unit, bool* handled);
bool TakeOSCNewDatagram(int16_t unit);

// The panel's actions (main thread). The unit shown: messages 1 and 4 answer it, 2 and 3 choose
// `unit` (held to the units in use).
short OSCSetCurrentEdit(short message, short unit);
// "OSC Controller N" for the unit shown, and the port line ("Port 8020": the port bound, else
// the one the settings ask for).
std::string OSCPanelTitleText();
std::string OSCPortInfoText();
// The periodic update of one unit: which parts of the panel to redraw. The activity lights count
// down here; a new datagram's trace is taken once.
enum : uint32_t { kOSCRedrawInputLight = 1, kOSCRedrawOutputLight = 2, kOSCRedrawTrace = 4 };
uint32_t OSCUpdateDisplayed(int16_t unit);

// The port actually bound (0 when closed), and the number of units (tests).
uint16_t GetOSCLocalPort();
void SetNumOSCForTest(int16_t count);
// Forgets the debug switch so the next trace reads it again (tests).
void ResetOSCForTest();

}  // namespace orv
