// The MIDI notes and controllers device (device 16, panel kind 1025, up to 10 instances): cues
// send notes (with their note-offs timed by the play bar), programs, controllers and pitch bend
// on an instance's port and channel; channel messages received on it become cues a cue list
// can record.
//
// Threads: cues are sent and input cues made on the play-bar tick; the panel's actions run on
// the main thread and fire their cues through the control-panel queue.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kStandardMidiDevice = 16;
constexpr short kStandardMidiPanelKind = 1025;
constexpr short kMaxStandardMidi = 10;
enum : int16_t {
    kMidiCueNote = 1,
    kMidiCueProgram = 4,
    kMidiCueControl = 7,
    kMidiCuePolyPressure = 8,
    kMidiCuePitch = 9,
    kMidiCueNoteOn = 14,
    kMidiCueNoteOff = 15
};

short MakeStandardMidiWindow();
void InitStandardMidi();
short GetNumStandardMidi();

short StandardMidiOut(THE_SEQ_CUE* cue);
short MidiNewInputParse(PARSEMIDIIN* in);
short StandardMidiInput(MIDICOMMAND* command, THE_SEQ_CUE* cue);
char* StandardMidiCommandString(THE_SEQ_CUE* cue, char* buffer);
char* StandardMidiDeviceString(THE_SEQ_CUE* cue, char* buffer);
short StandardMidiEditType(short message, THE_SEQ_CUE* cue, void* rect);
short MidiMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// The cue-row editor of a MIDI cue's command cell (rect: the cell, in the window the click was
// in): left of 48 pixels the command pop-up, 48 to 89 data byte 1 (a fader for pitch bend), 90
// to 129 data byte 2 of notes and controllers, from 130 a note's length. Non-zero when it
// changed the cue. The notes device's cues and the MIDI controllers' cues use it.
short EditStandardMidiType(THE_SEQ_CUE* cue, void* rect);
// The device column's pop-up of the notes device's instances; 1 when one was chosen.
short EditStandardMidiUnit(THE_SEQ_CUE* cue, void* rect);

SERIALDEVICE* GetStandardMidiOutputPort(short unit);
SERIALDEVICE* GetStandardMidiInputPort(short unit);
// The panel's port channel choice (1..16, 0 off): both bindings take it.
void SetStandardMidiChannel(short unit, int16_t channel);
int16_t GetStandardMidiControllerValue(short unit, int16_t controller);
int16_t GetStandardMidiProgram(short unit);
int16_t GetStandardMidiPitch(short unit);
// The panel's last-message text ("Note On  Ch%d %d %d " ...).
std::string StandardMidiLastMessageText(short unit);
// The cue a panel key press (down) or release (up) fires; false when the note is above 127.
bool MakeStandardMidiKeyCue(short unit, int16_t key, bool down, THE_SEQ_CUE* out);
void SetStandardMidiOctave(short unit, int16_t octave);
int16_t GetStandardMidiOctave(short unit);
// The controller number of panel knob k (0..9).
int16_t GetStandardMidiKnobController(short unit, int knob);
void SetStandardMidiKnobController(short unit, int knob, int16_t controller);

void ResetStandardMidiForTests(short count);

}  // namespace orv
