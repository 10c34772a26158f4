// The MIDI trigger device (device 26, panel kind 273, up to 20 instances): each instance listens
// to one MIDI port with 8 trigger slots, each a condition on a message (kind, channel, checks of
// its data bytes, fire every time, once, or never) and a cue fired when it matches. Its own cues
// switch a slot's mode. The slots live in the settings and in the show's "Midi_Trigger_v2".
//
// Threads: matching runs on the play-bar tick; the panel, the condition dialog and the show file
// edit the slots on the main thread. Each instance's slots are guarded by a lock held for a
// match or an edit, so the tick never sees a slot half edited.
#pragma once

#include <cstdint>
#include <string>

#include "core/lists.h"
#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kMidiTriggerDevice = 26;
constexpr short kMidiTriggerPanelKind = 273;
constexpr short kMaxMidiTriggers = 20;
constexpr int kTriggerSlots = 8;

enum : int16_t { kTriggerNone = 0, kTriggerNoteOn = 1, kTriggerNoteOff = 2, kTriggerKeyPressure = 3,
                 kTriggerController = 4, kTriggerProgram = 5 };
enum : int16_t { kTriggerCheckData1 = 2, kTriggerCheckData2 = 4, kTriggerFired = 8 };
enum : int16_t { kTriggerEveryTime = 0, kTriggerOnce = 1, kTriggerDisabled = 2 };

struct MIDI_TRIGGER_SLOT {
    int16_t triggerFlags = 0;
    int16_t triggerKind = 0;
    int16_t byte2Mode = 0, byte3Mode = 0;
    int16_t midiChannel = 0;
    int16_t byte2Value1 = 0, byte2Value2 = 0;
    int16_t byte3Value1 = 0, byte3Value2 = 0;
    int16_t triggerMode = 0;
    THE_SEQ_CUE cue{};       // owned texts; a command of 0 fires nothing
    std::string slotName;    // kept for the show file only
    int16_t activity = 0;
};

// 0 data = value2; 1 data >= value2; 2 data <= value2; 3 between value1 and value2 inclusive.
bool CheckDataRange(int16_t mode, int16_t value1, int16_t value2, int16_t data);

short MakeMidiTriggerWindow();
void InitMidiTriggers();
short GetNumMidiTriggers();

short MidiTriggerNewInputParse(PARSEMIDIIN* in);
short MidiTriggerInput(MIDICOMMAND* command, THE_SEQ_CUE* cue);
short MidiTriggerDeviceOutput(THE_SEQ_CUE* cue);
char* MidiTriggerCommandString(THE_SEQ_CUE* cue, char* buffer);
char* MidiTriggerDeviceString(THE_SEQ_CUE* cue, char* buffer);
short MidiTriggerMessages(short message, const DEVICE_MESSAGE_ARGS* args);
int16_t MidiTriggerLinkedListMessages(int16_t message, char* text, void* element);
LINKEDLIST* GetTheDefaultTriggerLinkedList();

// The panel and the condition dialog: a copy of a slot, and a slot's condition set from the
// dialog (its cue kept); a cue dropped on a slot (copied in whole).
MIDI_TRIGGER_SLOT GetMidiTriggerSlot(short unit, int slot);
void SetMidiTriggerCondition(short unit, int slot, const MIDI_TRIGGER_SLOT& condition);
void SetMidiTriggerCue(short unit, int slot, const THE_SEQ_CUE& cue);
// The condition button's text ("Note On  60 Multi", "No trigger Disabled", ...).
std::string MidiTriggerConditionText(short unit, int slot);
SERIALDEVICE* GetMidiTriggerInputPort(short unit);
SERIALDEVICE* GetMidiTriggerOutputPort(short unit);
// A deep copy of a slot's cue (the caller frees its texts with DeleteTheSeqCue).
THE_SEQ_CUE CopyMidiTriggerCue(short unit, int slot);
// The last message received ("Note On  Ch%d %d %d ", ...; "" before the first).
std::string MidiTriggerLastMessageText(short unit);

void ResetMidiTriggersForTests(short count);

}  // namespace orv
