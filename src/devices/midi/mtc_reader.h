// The MIDI time code reader (device 29, panel kind 1028, up to 5 instances): quarter-frame
// messages on an instance's MIDI port become a running time. Reader n is the cue lists' clock
// source 250 + n and the clock of the layers' MIDI time code play modes. Its one command,
// "Zero time" (4), sets the time subtracted from what is received.
//
// Threads: quarter frames are parsed on the port's input thread; the render task samples the
// time once a frame; the real-time tick and the main thread read it. Every time is published
// whole (one 64-bit word), so no reader sees half of an update.
#pragma once

#include <cstdint>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"
#include "devices/framework/timecode.h"

namespace orv {

constexpr short kMTCReaderDevice = 29;
constexpr short kMTCReaderPanelKind = 1028;
constexpr short kMaxMTCReaders = 5;
constexpr short kMTCZeroTimeCommand = 4;

// Option bits of a reader (the layers' MTC play modes read them).
enum : int32_t { kMTCSlopOff = 1, kMTCPlaySpeed = 2, kMTCSpeedUp6002 = 4, kMTCNoLooping = 8 };

// Frames per second of an MTC rate code 0..3 (24, 25, 30 drop-frame, 30).
short GetFrameFromTimecodeType(short rateCode);
// a - b with frame borrows at `fps`; hours compared on their low 5 bits. A negative result is
// cleared to 0:0:0:0 and answers false.
bool nOpcodeSubtractSmpteTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* a,
                              const ENCODED_SMPTE_FRAME* b, short fps);

// A zero time as cues and the timecode editor keep it (fourth field in 1/120 s ticks) in the
// frames of `fps`, ready to be subtracted from a received time (fourth field in frames).
ENCODED_SMPTE_FRAME ZeroTimeInFrames(const ENCODED_SMPTE_FRAME& zero, short fps);

// Start-up: the panel kind and its init function.
short MakeOpcodeControlWindow();
void InitOpcodeDevice();

short GetNumOpcode();
// The received time of reader n in the internal form (1/120 s); `out` untouched for an unknown n.
void GetMTCTime(ENCODED_SMPTE_FRAME* out, short n);
// The render task's sample at the start of every frame; the validity counts down once a frame.
void SampleCurrentMTCTimesNOW();
int32_t GetMTCLockFlags(short n);
bool GetIsMTCValid(short n);
bool GetMTCTimeNoConvert(ENCODED_SMPTE_FRAME* out, short n, short* fps);
void GetMTCSampledTimeNoConvert(ENCODED_SMPTE_FRAME* out, short n, short* fps);
// The offset (received minus zero) time, raw form.
bool GetMTCOffsetTime(ENCODED_SMPTE_FRAME* out, short n);
bool GetMTCLocked(short n);
short GetMTCRateCode(short n);

// One quarter-frame data byte for reader n (what the port parser hands on after an F1).
void NewParseMTC(short n, uint8_t data);
// The device's byte parser: F1 and its data byte on the instance's input port.
short OpcodeInputParse(PARSEMIDIIN* in);

short OpcodeMidiOut(THE_SEQ_CUE* cue);
char* OpcodeCommandString(THE_SEQ_CUE* cue, char* buffer);
char* OpcodeDeviceString(THE_SEQ_CUE* cue, char* buffer);
short OpcodeSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// The panel's actions, the choice as argument.
void SetMTCLockFlags(short n, int32_t flags);
void SetMTCZeroTime(short n, const ENCODED_SMPTE_FRAME& zero);
void ToggleMTCShowInputTime(short n);
// The time text the panel shows ("%.2d:%.2d:%.2d:%.2d", " +" after the offset time), the rate
// text ("24", "25", "30DF", "30") and the lock text ("Lock" or "----").
void MTCPanelTexts(short n, char* time, char* rate, char* lock);
SERIALDEVICE* GetMTCInputPort(short n);
SERIALDEVICE* GetMTCOutputPort(short n);
ENCODED_SMPTE_FRAME GetMTCZeroTime(short n);

// Tests: every reader back to its start state, with `count` instances.
void ResetMTCReadersForTests(short count);

}  // namespace orv
