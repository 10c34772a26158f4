// The MIDI time code writer (device 30, panel kind 1045, up to 5 instances): while the cue list
// an instance follows plays, its time goes out as 30 fps quarter frames, one a real-time tick
// (so a whole time every 8 ticks), on the instance's MIDI port. It takes no cues.
//
// Threads: MTCOutputRealTime runs on the real-time tick; the followed list is chosen on the
// main thread. The list's number text is copied under a lock on both sides, so the tick never
// reads a text being replaced.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"
#include "devices/framework/timecode.h"

namespace orv {

constexpr short kMTCWriterDevice = 30;
constexpr short kMTCWriterPanelKind = 1045;
constexpr short kMaxMTCWriters = 5;

short MakeMTCWriterControlWindow();
void InitMTCWriterDevice();
short GetNumMTCWriters();

// Every real-time tick, first.
void MTCOutputRealTime();

// The panel's choice of the followed cue list, by its number text (empty: none).
void SetMTCWriterList(short unit, const char* listNumber);
std::string GetMTCWriterList(short unit);
// The followed list's time at the last piece 0 while it played; whether it is sending.
ENCODED_SMPTE_FRAME GetMTCWriterListTime(short unit);
bool GetMTCWriterSending(short unit);
SERIALDEVICE* GetMTCWriterOutputPort(short unit);
SERIALDEVICE* GetMTCWriterInputPort(short unit);
// "%.15s %.20s" of the followed list's number and name, or "no cue list".
std::string MTCWriterListText(short unit);

short MTCWriterDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// Tests: `count` idle writers.
void ResetMTCWritersForTests(short count);

}  // namespace orv
