// The MSC trigger device (device 27, panel kind 279, up to 20 instances): each instance listens
// on one MIDI port for MIDI Show Control addressed to its device ID. A GO with a cue number makes
// instance 0 run every preset whose name holds the number in square brackets ("[12]"), and any
// other instance play the cue with that number in its linked cue list. The device sends nothing
// and records no cue; it keeps the last GO's text, whether it found something and when it came.
//
// Threads: bytes are parsed on the port threads; GOs are handled on the play-bar tick; the panel,
// the settings and the information-text readers run on the main thread and the render task. The
// link text and the last-GO fields of an instance are guarded by the instance's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kMSCTriggerDevice = 27;
constexpr short kMSCTriggerPanelKind = 279;
constexpr short kMaxMSCTriggers = 20;

// Start-up: the panel kind's declaration and its init function.
short MakeMSCTriggerControlWindow();
void InitTriggerDevice();
short GetNumMidiShowControlTrigger();

short MidiShowControlTriggerParse(PARSEMIDIIN* in);
short MidiShowControlTriggerInput(MIDICOMMAND* cmd, THE_SEQ_CUE* cue);
short TriggerSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
char* TriggerDeviceString(THE_SEQ_CUE* cue, char* buffer);

// One GO's data bytes (00 separates the fields) for instance `unit`: runs the presets or plays
// the linked list's cue; answers 1 when something was found.
short CheckForNewMSCLXLinking(const uint8_t* data, short unit, long count);

// The last GO of instance n: false when n is not below the instance count.
struct MSC_TRIGGER_INFO {
    short found = 0;
    std::string cue;   // fields joined by ':'
    std::string time;  // "%dh%.2d:%.2d "
};
bool GetLasMSCInputTriggerInfo(unsigned n, MSC_TRIGGER_INFO* out);
// The information-text lines of every instance (detail: with the found state and the time).
void FormatMSCInputTriggers(bool detail, char* text, size_t size);

// The panel's choices, the choice as argument.
int16_t GetMSCTriggerDeviceID(short unit);
void SetMSCTriggerDeviceID(short unit, int16_t id);  // 0..127; no cue is renumbered
// Instance 0 always runs presets; another instance links to the list with that number text
// when one exists (cut to 40 characters). False when nothing changed.
bool SetMSCTriggerLink(short unit, const char* listNumber);
std::string GetMSCTriggerLink(short unit);
// The panel's texts: the link ("Preset", the list's number or "no Cue List") and the last cue.
std::string MSCTriggerLinkText(short unit);
SERIALDEVICE* GetMSCTriggerInputPort(short unit);
SERIALDEVICE* GetMSCTriggerOutputPort(short unit);
// True once after every GO handled since the last call (the panel's redraw).
bool TakeMSCTriggerChanged(short unit);

void ResetMSCTriggersForTests();

}  // namespace orv
