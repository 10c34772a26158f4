// The device-framework services the sequencer calls, gathered in one place.
#pragma once

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"

namespace orv {

// The I/O capture monitor: time errors of a chased clock (7 forward, 8 backward) and decoded
// input cues.
void SeqCaptureMTCErrors(ENCODED_SMPTE_FRAME* time, short code);
void SeqCaptureDecodedCue(THE_SEQ_CUE* cue);
// Hands a parsed MIDI message to the control-panel instance that parsed it; non-zero when it
// made a cue.
short SeqNewMidiInputProcess(MIDICOMMAND* message, THE_SEQ_CUE* cue);
// Serial input messages turned into cues, and the serial ports' poll.
void ReadSerialInputToCues();
void SeqPollSerialPorts();
void SeqTCPIPIdle();
// Sends bytes to a MIDI output port binding.
void SeqMidiDataOut(const unsigned char* bytes, short count, void* port);

}  // namespace orv
