// Timed lists of the tick that never allocate: pending MIDI note-offs, notes held down on
// input, and cues to be fired later. All three are fixed pools made once at start-up.
#pragma once

#include <cstdint>

#include "core/pools.h"
#include "devices/framework/midi_parser.h"
#include "sequencer/track.h"

namespace orv {

struct SERIALDEVICE;

constexpr int kNoteOffCapacity = 127;
constexpr int kHeldNoteCapacity = 30;
constexpr int kCommandOffCapacity = 30;

struct NOTEOFFBUFFER {
    uint8_t note = 0;
    uint8_t channel = 0;   // 0..15
    uint8_t velocity = 0;  // release velocity
    void* port = nullptr;  // the MIDI output port binding that played the note
    int16_t flags = 0;     // bit 0: send the note-off
    ENCODED_SMPTE_FRAME offTime{};  // on the absolute clock
};

struct COMMANDOFF_ENTRY {
    THE_SEQ_CUE cue{};
    ENCODED_SMPTE_FRAME offTime{};
};

extern SLINKEDLIST NoteOffBuffer;
extern SLINKEDLIST NoteInputBuffer;
extern SLINKEDLIST CommandOffBuffer;

// Creates the three pools (once) and the four cue queues.
void CreateCueManagementBuffers();

void PutInpNoteOffBuffer(int16_t note, int16_t channel, int16_t velocity, int16_t flags, void* port,
                         const ENCODED_SMPTE_FRAME* offTime);
void SendOffNote(const NOTEOFFBUFFER* entry);
// Plays a note on a MIDI output port: its note-on now and its note-off `length` later on the
// absolute clock. A note of no length ends at the next step of the play bar, as a message of its
// own (both in one write reached MIDI systems as one six-byte event, which they refuse), and
// keeps the note's velocity as its release velocity. `note` and `velocity` are 7-bit values,
// `channel` 0..15.
void PlayNoteWithTimedOff(SERIALDEVICE* port, uint8_t channel, uint8_t note, uint8_t velocity,
                          const ENCODED_SMPTE_FRAME& length);
void CheckNoteOffList(const ENCODED_SMPTE_FRAME* now);
// Sends every pending note-off now (stop-all: no note is left sounding).
void ReleaseAllPendingNoteOffs();
void CheckCommandOffList(const ENCODED_SMPTE_FRAME* now);
// Schedules a copy of `cue` to be queued for firing once the absolute clock has passed
// `offTime`. 1 when scheduled, 0 when 30 entries already wait.
int PutCueInCommandOffBuffer(const THE_SEQ_CUE* cue, const ENCODED_SMPTE_FRAME* offTime);

MIDICOMMAND* AddToNoteOnList(const MIDICOMMAND* message);
int16_t SetNoteLengthFromNoteOnList(const MIDICOMMAND* noteOff, int16_t* velocity, ENCODED_SMPTE_FRAME* start,
                                    ENCODED_SMPTE_FRAME* length);
int16_t FindNoteValue(const MIDICOMMAND* a, const MIDICOMMAND* b);
int16_t CompareTimes(const void* a, const void* b);
int16_t CompareOffTimes(const void* a, const void* b);
int16_t NoNoteSort(const void* a, const void* b);

// Note-offs sent early because all 127 were pending, and command-offs refused because 30
// waited, since start-up.
uint64_t NoteOffPoolOverflows();
uint64_t CommandOffRefusals();

// Where note-offs go: the port layer's MIDI writer by default; tests record them.
using MidiOffWriter = void (*)(const unsigned char* bytes, int16_t count, void* port);
void SetMidiOffWriter(MidiOffWriter writer);

// Tests: returns every node of the three pools.
void ClearNoteListsForTests();

}  // namespace orv
