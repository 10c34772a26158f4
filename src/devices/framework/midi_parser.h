// The running-status MIDI byte parser and the MIDI input queue.
//
// MIDI devices feed their bound port's bytes, one at a time, into ParseMidiIn. Complete
// messages become MIDICOMMANDs in one queue shared by every device; the play bar later reads
// the queue and hands each command back to the device instance that parsed it (input.h).
// System-exclusive bytes go into a ring owned by the device; the command says where they
// start and how many there are.
#pragma once

#include <cstdint>

#include "devices/framework/timecode.h"

namespace orv {

// MIDICOMMAND kinds.
enum : int16_t {
    kMidiNoteOn = 1,
    kMidiNoteOff = 2,
    kMidiProgramChange = 4,
    kMidiSysEx = 6,
    kMidiControlChange = 7,
    kMidiPolyPressure = 8,
    kMidiPitchBend = 9
};

struct MIDICOMMAND {
    ENCODED_SMPTE_FRAME recordTime;  // the current cue list's time at the first data byte
    uint8_t channel;                 // 0..15
    uint8_t sourceKind;              // source kind of the status byte (input.h)
    int16_t portIndex;
    int16_t kind;
    int16_t data1;       // note, program, controller; pitch bend 14-bit value; SysEx byte count
    int16_t data2;       // velocity, controller value, pressure
    int16_t noteStatus;  // notes: 1 under a note-on status, 2 under a note-off status
    int16_t device;      // device number of the parsing device
    int16_t unit;        // unit of the parsing device
    union {
        ENCODED_SMPTE_FRAME absoluteTime{};  // notes: the play bar's absolute clock at completion
        unsigned char* sysexStart;         // SysEx: first byte of the message in the device's ring
    };
};

// A device's SysEx ring: the area is allocated zeroed once and kept until exit.
struct SYSEXINBUFFER {
    unsigned char* start;
    unsigned char* last;
    unsigned char* write;
};

// Parser states (the running state of PARSEMIDIIN).
enum : int16_t {
    kMidiStateNone = 0,
    kMidiStateNoteOn = 1,
    kMidiStateNoteOff = 2,
    kMidiStateProgram = 4,
    kMidiStateQuarterFrame = 5,
    kMidiStateSysEx = 6,
    kMidiStateControl = 7,
    kMidiStatePolyPressure = 8,
    kMidiStatePitchBend = 9
};

// One received byte, and inside each port binding that binding's parser state.
struct PARSEMIDIIN {
    int16_t sourceKind;     // 0 older serial port, 1 IP port, 3 serial port, 4 CoreMIDI endpoint
    int16_t portIndex;
    int16_t legacyPort;     // 0 from every current port
    int16_t unit;           // set by the fan-out to the unit being offered the byte
    int16_t byte;           // 0..255
    int16_t count;          // data bytes seen of the current message
    int16_t savedState;     // running state saved across a time-code quarter frame
    int16_t status;         // high nibble of the last status byte
    int16_t runningState;   // kind of message being assembled
    MIDICOMMAND command;
    SYSEXINBUFFER* sysex;   // null: SysEx bytes are dropped
};

// Parses the record's byte with the record's state. Answers 0.
short ParseMidiIn(PARSEMIDIIN* record);

// The MIDI input queue: 400 places; several producers (every thread that parses received
// bytes), one consumer (the play bar). At most 399 commands wait unread: a command that finds
// them all taken is refused and counted, the waiting ones are kept.
constexpr int kMidiInQueueSize = 400;
void InitMidiInBuffers();
void MidiInputCommand(const MIDICOMMAND* command);
// Commands refused because the queue was full, since start-up.
uint64_t MidiInQueueRefusals();
short ReadMidiInBuffer(MIDICOMMAND* out);
// Empties the queue (tests, and the control-panel rebuild).
void ClearMidiInBuffer();

unsigned char* InitSysexBuffer(SYSEXINBUFFER* ring, long size);
void SetNextByteFromSysExBuffer(SYSEXINBUFFER* ring);
unsigned char* GetNextByteFromSysExBuffer(SYSEXINBUFFER* ring, unsigned char* position);
// Frees a ring's area (tests; devices keep theirs until exit).
void FreeSysexBuffer(SYSEXINBUFFER* ring);

}  // namespace orv
