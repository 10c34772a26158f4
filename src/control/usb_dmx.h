// The USB DMX interface box ("OIB"), the USB DMX widget and the DMX read task.
//
// The box is an 8051-based USB controller with no program of its own when plugged in: in its
// boot form (vendor 0x0CB0, product 4 or 1, release 0) the driver downloads its firmware into it
// (vendor requests 0x40/0xA0 to the 8051's memory, with CPUCS at 0x7F92 held in reset around
// the records); it then comes back in its runtime form (product 5), whose interface the driver
// opens, clears the box's display (24 00 on pipe 1) and sends it the start-up picture (1600 bytes
// on pipe 5). From then on one read is the request 05 00 on pipe 1 and up to 512 DMX slots
// from pipe 4.
//
// A read task polls the box and the USB DMX widget every 22 ms at a fixed rate into two
// 512-byte frames; the DMX input device latches them once per render frame.
//
// Resources (in the resources folder): "usb/oib_firmware.hex", the box's firmware as Intel HEX
// records of at most 16 bytes (not shipped: without it a boot-form box is left alone), and
// "usb/oib_screen.ppm", the 160 x 40 start-up picture (binary PPM).
// Setting "usb/transport" (file 20): "libusb" (default) or "scripted" (no hardware; devices come
// from the scripted transport the tests and stand-ins drive).
//
// Threads: device arrival and removal are handled on the read task (it polls the transport) or,
// for devices present at start-up, on the main thread; the frames are handed to readers under a
// short lock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/usb/usb.h"

namespace orv {

constexpr uint16_t kOIBVendor = 0x0CB0;
constexpr uint16_t kOIBRuntimeProduct = 5;
constexpr uint16_t kPeperoniVendor = 0x0CE1;  // the USB DMX widget: products 3, 8 and 1
constexpr uint16_t kOIBCPUCS = 0x7F92;
constexpr int kOIBScreenBytes = 1600;
constexpr int kOIBScreenWidth = 160, kOIBScreenHeight = 40;
constexpr auto kDMXReadPeriod = std::chrono::milliseconds(22);

// One load record of the firmware.
struct OIB_FIRMWARE_RECORD {
    uint32_t length;
    uint32_t address;
    uint32_t type;  // 0 data; anything else ends the table
    uint8_t data[16];
};

// Parses Intel HEX text into load records ending with one end record. False, with `error` set,
// for a malformed line, a bad checksum, a record longer than 16 bytes or no end record.
bool ParseOIBFirmware(const std::string& text, std::vector<OIB_FIRMWARE_RECORD>* records, std::string* error);

// Packs an RGB picture (width 160, height 40, 3 bytes a pixel, rows from the top) into the
// display's 1600 bytes: byte n covers row n mod 40 and columns 4(n div 40) to +3, two bits each
// (the top bits of red), leftmost in bits 7-6.
std::array<uint8_t, kOIBScreenBytes> PackOIBScreenImage(const uint8_t* rgb);

// Installs the USB watch once: 0, or -1 when no transport could start.
int loadOIBBootDriver();
// Starts the read task once.
void InitialiseOIB();
bool IsOIBVornInterfaceOpen();
int GetUSBDMXDataSync(uint8_t* buffer);
// The last result of the box's DMX request (0 when it went out).
int GetOIBError();

// The frames as the read task left them at the last latch (render task), and their updates for
// the HUD's DMX page (change countdowns of 20 updates per changed channel).
const uint8_t* getDMXOIBpInputData();
const uint8_t* getDMXPepperonipInputData();
const uint8_t* getDMXOIBpInputDataUpdate();
const uint8_t* getDMXPepperonipInputDataUpdate();
bool GetHasDMXChannelChanged(int channel);
bool GetHasppDMXChannelChanged(int channel);
bool HaveOIBDMXInput();
// Copies the read task's frames for this render frame.
void LatchUSBDMXFrames();
int32_t ReadDMXInput();

// The read task's schedule: the next deadline after `deadline` (fixed rate, never from now).
std::chrono::steady_clock::time_point NextDMXReadDeadline(std::chrono::steady_clock::time_point deadline);
// Cycle count of the read task (statistics, benchmarks); the last cycle start times.
uint64_t GetDMXReadCycles();
std::vector<std::chrono::steady_clock::time_point> GetDMXReadCycleTimes();

// The USB DMX widget: one read (request 01 03 00 02 on pipe 1, up to 512 bytes from pipe 2)
// answering the byte count read (0 when no read was made); the open flag; the close at shut-down.
int GetUSBDMXPeperoniData(uint8_t* buffer);
bool havePepperoniInterface();
void CloseDMXPepperoniInterface();

// Stops the read task and forgets every device (shut-down, tests).
void ShutdownOIB();
// Tests and stand-ins: use this transport instead of the setting's (before loadOIBBootDriver).
void SetOIBTransport(std::shared_ptr<platform::usb::UsbTransport> transport);
// Runs one read cycle at once (tests), including the transport's pending arrivals.
void RunDMXReadCycleForTests();

}  // namespace orv
