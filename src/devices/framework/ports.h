// Port bindings and the single output path. A device unit holds one SERIALDEVICE per
// direction: which kind of port (IP port, MIDI endpoint, serial port) and which port of that
// kind it uses, its MIDI channel and its activity light. Output is cut into packets and written
// by the writer of the binding's port kind (the IP, MIDI or serial transport),
// then echoed to repeaters, shown on the light and offered to the capture monitor.
#pragma once

#include <cstdint>

#include "devices/framework/midi_parser.h"

namespace orv {

// Port kinds.
enum : int16_t {
    kPortOff = 0,
    kPortNone2 = 2,  // no port: writes succeed and send nothing
    kPortNone = 5,   // the same, for the older serial port kind
    kPortIP = 6,
    kPortMidi = 7,
    kPortSerial = 8
};

constexpr uint16_t kBindingIsInput = 8;  // flags bit 3
constexpr int kMaxPacketData = 249;      // bytes per packet of GeneralSerialDataOut

struct DATAPACKET {
    uint16_t word;   // 0
    uint8_t length;  // 0..255
    uint8_t data[256];
};

struct SERIALDEVICE {
    int16_t DeviceType;      // role: 1, 3 input; 2, 4 input or output by flags bit 3; else output
    int16_t InputOutputType; // port kind
    int16_t DeviceRegisterID;
    int16_t UseSerialPort;   // port index within its kind
    uint16_t flags;
    int16_t MidiChannel;     // 1..16, 0 off
    int32_t uniqueID;        // MIDI endpoint unique id
    int16_t activity;        // light countdown; lit while above 0
    int16_t lit;             // last reported lit state
    PARSEMIDIIN parser;      // this binding's parser state
    char theSerialPortName[256];
    // A MIDI or serial binding re-attached while its endpoint or port was missing is off (kind 0),
    // and this keeps its kind: it is saved with that kind, so settings saved meanwhile do not lose
    // it. A MIDI binding is also used as soon as its endpoint is listed (input reaches it, writes
    // go to it): a show opened before its MIDI device is plugged in, or before a time code
    // generator starts, needs no restart. 0 for every other binding.
    int16_t awaitedKind;
};

// Storage under "SerialPort/..." with the device kind's four-character code and the unit.
short SaveSerialPortToXML(long code, short unit, const SERIALDEVICE* port);
bool GetSerialPortFromXML(long code, short unit, SERIALDEVICE* port);

char* GetXMLNameFromSerialPort(char* text, const SERIALDEVICE* port);  // text: 256 bytes
short GetSerialPortFromXMLName(SERIALDEVICE* port, const char* text);
void CheckForCTBDeviceName(SERIALDEVICE* port, SERIALDEVICE* paired);
// The MIDI entry an off binding waits for, when it is listed now; -1 otherwise.
short AwaitedMidiEntry(const SERIALDEVICE* port);

void SetMidiChannelTo1IfOff(SERIALDEVICE* input, SERIALDEVICE* output);
void GetSerialDeviceText(const SERIALDEVICE* port, char* text);  // text: 256 bytes

void GeneralSerialDataOut(const void* bytes, short length, SERIALDEVICE* port);
void MidiDataOutpDevice(const void* bytes, unsigned char* status, short length, SERIALDEVICE* port);
short AppWritepDevice(DATAPACKET* packet, SERIALDEVICE* port);
short writepDevice(DATAPACKET* packet, SERIALDEVICE* port);
bool BrixRepeaterIsOutput(DATAPACKET* packet, SERIALDEVICE* written, SERIALDEVICE* repeaterInput,
                          SERIALDEVICE* repeaterOutput);

// Activity lights.
void SetpDeviceActive(SERIALDEVICE* port);
short IspDeviceActive(const SERIALDEVICE* port);
bool IspDeviceMonoChanged(SERIALDEVICE* port);
bool isMonoChanged(short* counter, short* lit);
void SetMonoTime(short* counter);
short GetSerialMonoTime();

// IP-port bridge.
bool haveTCPIP();
short tcpIPWrite(short index, DATAPACKET* packet);
void StartupTCPIP();
void LoadTCPIPPrefs();
short CheckForTCPIPNullProcess();
char* GetTCPIPErrorCode(long code, char* text);
void SetUserReply(short mode);
short GetUserReply();
short UseOMS(short operation, short value);
short forceTCPIP(short operation, short value);
void StartupSerialPorts();
void ShutDownSerialPorts();

// Resets the light calibration (tests).
void ResetPortLights();

}  // namespace orv
