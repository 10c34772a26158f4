// The I/O capture monitor: records with time stamps what goes in and out of the program (bytes
// received and written on ports, cues sent to devices, cues decoded from input, MIDI time code
// times and errors, debug and timing records). Producers on any thread put records into two
// rings; the main thread moves them into the captured list that the "Status" window shows. The
// monitor is also device 21, so a cue list can switch capture on (11, 12) or clear it (13).
#pragma once

#include <cstdint>
#include <vector>

#include "core/lists.h"
#include "devices/framework/cue.h"

namespace orv {

struct PARSEMIDIIN;
struct DATAPACKET;
struct SERIALDEVICE;
struct ENCODED_SMPTE_FRAME;

inline constexpr short kCaptureDevice = 21;
inline constexpr int kCaptureRingRecords = 2500;

// Record kinds (the Command of records the monitor makes).
enum : int16_t {
    kCaptureByteIn = 0,
    kCaptureByteOut = 1,
    kCaptureMTCTime = 2,
    kCaptureMTCError = 3,
    kCaptureMSCToMidi = 4,
    kCaptureMidiToMSC = 5,
    kCaptureValue = 6,
    kCaptureNetwork = 7,
    kCaptureDebug = 8,
    kCaptureTiming = 9,
    kCaptureDurations = 10,
    kCaptureInputOn = 11,
    kCaptureOutputOn = 12,
    kCaptureClear = 13,
};

// Options: decoded input cues, debug and timing records; received bytes; cues sent by the
// sequencer; bytes written to ports.
enum : int16_t { kCaptureOptDecoded = 0x001, kCaptureOptBytesIn = 0x002, kCaptureOptCuesOut = 0x100, kCaptureOptBytesOut = 0x200 };

// Producers (any thread). Each answers 0.
short CaptureInputBytes(PARSEMIDIIN* record);
short CaptureSerialBytesIn(PARSEMIDIIN* record);
short CaptureOutputPacket(DATAPACKET* packet, SERIALDEVICE* port);
short CaptureSequencerOutput(THE_SEQ_CUE* cue);
short CaptureDecodedCue(THE_SEQ_CUE* cue);
void CaptureForDebug(const char* label, long value);
void CaptureStartTime();
void CaptureEndTime(const char* label, long value);
short CaptureMTCErrors(const ENCODED_SMPTE_FRAME* time, short code);
bool isCaptureOutputOn();

// The device and the main-thread side.
void InitCaptureDevice();
short CaptureNullProcess();
short CaptureSerialControlOut(THE_SEQ_CUE* cue);
char* CaptureSerialCommandString(THE_SEQ_CUE* cue, char* text);
char* CaptureSerialSubCommandString(THE_SEQ_CUE* cue, char* text);
char* CaptureDeviceString(THE_SEQ_CUE* cue, char* text);
// The first column's source label of a record ("In Char" rows: "TCP 1 in").
void CaptureSourceLabel(const THE_SEQ_CUE* cue, char* text, size_t size);
// The "Status" window: made and opened at start-up; panes of the capture page.
void MakeCaptureControlWindow();
// The window itself (opened by MakeCaptureControlWindow where the toolkit runs) and its redraw,
// at most every 15 ticks unless `now`.
void OpenCaptureWindow();
void RefreshCaptureWindow(bool now);
// The page shown (0 capture, 1 cue lists, 2 port status) and the idle refresh of the port status
// page: every 15 ticks the visitor redraws the status of each port in view that changed.
short GetCaptureWindowMode();
void SetCaptureWindowMode(short tab);
void CaptureWindowIdle();
// The window's grid list of the captured records (list id 15: its column layout is saved).
struct GRID_VIEW;
GRID_VIEW* CaptureListView();
// The captured records in arrival order: the list the window's grid shows, and a copy of them.
LINKEDLIST* CapturedCuesList();
std::vector<THE_SEQ_CUE> CapturedCues();

// The switches and buttons: 1 input on/off, 7 output on/off, 2 clear, 8, 10, 9, 11 toggle the
// options 0x001, 0x002, 0x100, 0x200.
void CaptureButtonPress(short code);
struct CAPTURE_STATE {
    short input, output, options, count;
};
CAPTURE_STATE GetCaptureState();
// Back to start-up state (tests).
void ResetCaptureForTests();
// The rings and the main-thread drain without the window and device 21 (tests of the ports).
void StartCaptureMonitorForTests();

// The options key of preference file 20.
void LoadCaptureOptions();
void SaveCaptureOptions();

}  // namespace orv
