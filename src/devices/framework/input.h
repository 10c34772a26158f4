// Input distribution: every received byte is offered, one at a time, to every control-panel
// instance's byte parser; each parser keeps the bytes of its own binding only. Parsed MIDI
// messages go back, on the next play-bar tick, to the instance that made them.
//
// Runs on whichever thread received the byte (MIDI callback, the real-time tick for serial
// ports, an IP port's task); the instance order is read from the published table snapshot.
#pragma once

#include "devices/framework/cue.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"

namespace orv {

// Source kinds of PARSEMIDIIN.
enum : int16_t { kSourceOldSerial = 0, kSourceIP = 1, kSourceSerial = 3, kSourceMidi = 4 };

void NewParseSerialIn(PARSEMIDIIN* byteRecord);
bool ParseInputIsForThisDevice(const PARSEMIDIIN* byteRecord, const SERIALDEVICE* binding);
short NewMidiInputProcess(MIDICOMMAND* command, THE_SEQ_CUE* cue);
void InitSerialBuffers();

// The part of a device's NewInputParse that every MIDI device shares: when the byte is from
// the binding's port, copies it into the binding's parser (with the device number, unit and
// SysEx ring) and parses it. Answers 1 when the byte was for this binding.
short ParseMidiByteForBinding(const PARSEMIDIIN* byteRecord, SERIALDEVICE* binding, short device,
                              SYSEXINBUFFER* sysex);

// The play bar's cue-making step for MIDI input: every queued command is handed to its
// instance; `sink` receives each cue made. Answers how many cues were made.
using MadeCueSink = void (*)(const THE_SEQ_CUE* cue, void* context);
int ConvertMidiInputToCues(MadeCueSink sink, void* context);

}  // namespace orv
