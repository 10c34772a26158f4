// The MIDI Show Control output device (device slot 2, panel kind 260): up to 20 instances, each
// one MSC target on one MIDI port with a device ID, a command format, a name and a receive ring.
// A cue of device 2 names its target by MSC device ID; the first instance with that ID sends it.
// MSC received on an instance's port becomes cues the current cue list can record.
//
// Threads: settings and editing actions on the main thread; sending on the real-time tick;
// byte parsing on the port threads. The instance records are read without locks, as by every
// device: their settings change only on the main thread while the panels are up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/midi_parser.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kMSCPanelKind = 260;
constexpr short kMaxMSCDevices = 20;
constexpr long kMSCSysexRing = 2000;

struct ONE_MSC_DEVICE {
    int16_t deviceID;
    int16_t commandFormat;
    char name[30];
    SERIALDEVICE outputPort;
    SERIALDEVICE inputPort;
    SYSEXINBUFFER sysexBuffer;
};

// Start-up: the panel kind's declaration and its init function.
short MakeShowControlWindow();
void OpenShowControlPanels();

short GetNumMSCDevices();
ONE_MSC_DEVICE* GetMSCDevice(short unit);  // null outside the instance count
SERIALDEVICE* GetMSCInputDevice(short unit);
short GetMSCInputDeviceID(short unit);
SYSEXINBUFFER* GetMSCInputSysexBuffer(short unit);

// Sending.
SERIALDEVICE* FindOutputDeviceFromIDAndCommandFormat(const THE_SEQ_CUE* cue, short* format);
short MidiShowControlOut(THE_SEQ_CUE* cue);

// Receiving.
short MidiShowControlInputParse(PARSEMIDIIN* in);
short MidiShowControlInput(MIDICOMMAND* cmd, THE_SEQ_CUE* cue);

// Texts and cue-list editing.
char* MidiShowCommandString(THE_SEQ_CUE* cue, char* buffer);
char* MSCDeviceString(THE_SEQ_CUE* cue, char* buffer);
const char* FindMSCDeviceString(short id);
short MidiShowControlEditType(short message, THE_SEQ_CUE* cue, void* rect);
short MSCDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// The choices of the panel and of the cue-list editors, each taking the choice as argument.
// Device column: give the cue (or, with allSelected, every selected MSC cue of the current cue
// list) the device ID of that instance; answers the change code (4, 256 for all, 0 for none).
short ChooseMSCDeviceForCue(THE_SEQ_CUE* cue, short unit, bool allSelected);
// Cue dialog: a typed number field "5 2 1" (split at spaces, '/', ',' and newlines) gives number,
// list and path, each later part replacing the list and path fields.
void ApplyMSCCueDialog(THE_SEQ_CUE* cue, const char* numberField, const char* listField, const char* pathField);
// SET dialog: false (nothing stored) when a number is outside 0 to 16383.
bool ApplyMSCSetDialog(THE_SEQ_CUE* cue, long control, long value);
// Panel: the command-format menu choice, the name (cut to 25 characters).
void ChooseMSCCommandFormat(short unit, short menuItem);
void SetMSCDeviceName(short unit, const char* name);
// Renumbering an instance: mode 1 moves every MSC cue of every cue list with the old ID to the
// new one too, mode 2 changes only the instance, 0 cancels.
void RenumberMSCDevice(short unit, short newID, int mode);
// The cue a panel command button makes (Go, Go Off, Timed Go, Load, Stop, Resume, Set, Fire,
// All Off, Restore, Reset), fired as a control-panel press.
THE_SEQ_CUE MakeMSCPanelCue(short unit, short command);
void PressMSCButton(short unit, short command);

// The texts the cue-list row and the pop-ups show, for the drawers that wait for the toolkit:
// the data text of a cue's command ("no Cue", "%d,%d" or "no Set", "%d", "no Q_list"), and
// the device column's pop-up, one "MSC ID:%d %-30s" item per instance.
std::string MSCCommandDataText(const THE_SEQ_CUE* cue);
std::vector<std::string> MSCDevicePopUpItems();

// Tests: forgets the instances (the records stay allocated).
void ResetMSCDevicesForTests();

}  // namespace orv
