// Serial ports: at start-up the ports the system offers are listed, each gets the settings
// the user chose for it (remembered by port name, not position), is opened and stays open
// until quit. Output is handed to the port at once (a bounded per-port queue takes what the
// line cannot take yet, so a write never blocks the sender); input is polled on every
// real-time tick and fed byte by byte to the input distribution as serial port n.
#pragma once

#include "devices/framework/midi_parser.h"
#include "platform/serial/serial.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct DATAPACKET;

constexpr int kMaxSerialPorts = 30;
constexpr int kSerialInputPerTick = 200;
constexpr int kSerialSettingsRecordSize = 268;

// One port's settings; also the stored record (268 bytes, little-endian).
struct SERIAL_PORT_SETTINGS {
    int16_t mode = 0;      // set by the port setup dialog; not read here
    int16_t rate = 6;      // rate code (table below)
    int16_t dataBits = 2;  // 0: 5 bits, 1: 7 bits, 2: 8 bits
    int16_t stopBits = 1;  // 0 or 1: one, 2: one and a half, 3: two
    int16_t parity = 1;    // 0 or 1: none, 2: even, 3: odd
    int16_t spare = 0;
    char name[256] = {};
};

struct ONE_OSX_SERIALPORT {
    char name[256] = {};   // the name the settings follow
    char path[256] = {};   // what is opened
    int32_t descriptor = -1;
    std::atomic<int32_t> bytesSent{0};
    std::atomic<int32_t> bytesReceived{0};
    std::atomic<uint8_t> activity{0};
    std::atomic<bool> writeRefused{false};  // logged once until a write succeeds
    PARSEMIDIIN parser{};
    SERIAL_PORT_SETTINGS settings;
    platform::serial::SerialPort port;
};

// Codes to line settings and texts.
int SerialRateFromCode(int code);                  // 0 for an unknown code
const char* SerialRateText(int code);              // "9600", "115.2k", "" ...
const char* SerialDataBitsText(int code);          // "", "7", "8"
const char* SerialStopBitsText(int code);          // "", "1", "1.5", "2"
const char* SerialParityText(int code);            // "", "N", "E", "O"
// False for codes outside the tables.
bool SerialSettingsFromCodes(short rate, short dataBits, short stopBits, short parity,
                             platform::serial::SerialSettings* out);
// "%s %s%s%s": rate, data bits, parity, stop bits.
void SerialShortFormText(const SERIAL_PORT_SETTINGS* settings, char* text, size_t size);

// The stored form of a settings record.
std::vector<uint8_t> PackSerialPortSettings(const SERIAL_PORT_SETTINGS& s);
bool UnpackSerialPortSettings(const std::vector<uint8_t>& bytes, SERIAL_PORT_SETTINGS* s);

short SetupOSXSerialPorts();
short ShutDownOSXSerialPorts();
short SerialPortOSXWrite(short index, DATAPACKET* packet);
void CheckOSXSerialPortInputs();
void getOSXSerialPortParameters(short index, char* text, uint8_t* isOpen);
ONE_OSX_SERIALPORT* GetOSXSerialPort(short index);
SERIAL_PORT_SETTINGS* GetOSXSerialSetting(short index);
short getOSXSerialPortCount();
short CheckForOSXSerialPortName(const char* name);
uint8_t GetOSXSerialPortChangedStatus(short index);
void SetOSXSerialPortName(short index, const char* text);
void GetOSXSerialPortName(short index, char* text);
void SetOSXSerialPortPath(short index, const char* text);
void SetOSXPortCount(short count);
void LoadOSXSerialSetup();
void SaveOSXSerialSetup();

// Plain descriptor functions.
int OpenSerialPort(const char* path, short rate, short dataBits, short stopBits, short parity);
bool WriteBSDSerialData(int descriptor, const char* bytes, long length);
long ReadBSDSerialData(int descriptor, char* buffer, long size);
void CloseSerialPort(int descriptor);

// Ports to list besides the system's (pseudo-terminals, adapters under other names): the
// colon-separated paths of ORVANETZ_SERIAL_PORTS, or what the tests set here.
void SetExtraSerialPortPaths(const std::vector<std::string>& paths);

}  // namespace orv
