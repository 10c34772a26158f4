// The MIDI Machine Control device (device 45, panel kind 1039, up to 10 instances): Stop, Play
// and Locate for tape machines and recorders, each instance with its own port and MMC device ID.
//
// Threads: cues are sent where the sequencer outputs them (normally the real-time tick); each
// message is built in a buffer of its own call. The panel runs on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

namespace orv {

constexpr short kMMCDevice = 45;
constexpr short kMMCPanelKind = 1039;
constexpr short kMaxMMCDevices = 10;
enum : int16_t { kMMCStop = 1, kMMCPlay = 2, kMMCLocate = 3 };

short MakeMMCControlWindow();
void InitMMCDevice();
short GetNumMMC();

// The bytes a cue sends (empty for an unknown command).
std::vector<uint8_t> BuildMMCMessage(int16_t deviceID, const THE_SEQ_CUE& cue);
short MMCMidiOut(THE_SEQ_CUE* cue);
char* MMCCommandString(THE_SEQ_CUE* cue, char* buffer);
char* MMCDeviceString(THE_SEQ_CUE* cue, char* buffer);
short MMCSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// The panel: the device ID chosen from its pop-up (0..127), and the buttons. A click on Stop or
// Play fires at once; Locate fires with the time the editor confirmed (`locateTime`).
void SetMMCDeviceID(short unit, int16_t id);
int16_t GetMMCDeviceID(short unit);
SERIALDEVICE* GetMMCOutputPort(short unit);
SERIALDEVICE* GetMMCInputPort(short unit);
ENCODED_SMPTE_FRAME GetMMCLocateTime(short unit);
THE_SEQ_CUE MakeMMCPanelCue(short unit, int16_t command);
void PressMMCButton(short unit, int16_t command, const ENCODED_SMPTE_FRAME* locateTime);

void ResetMMCDevicesForTests(short count);

}  // namespace orv
