// The hospital client device (device slot 72, panel kind 1050, one unit): six lit push buttons on
// a digital input/output module (ASCII commands on a serial port) choose what plays. While the
// installation is interactive the device polls the module, lights the buttons that can be pressed
// and, on a press, plays the cue list named for that button; its cues drive a video player with
// MIDI notes on the output port and switch between screen saver, interactive and playing.
//
// Threads: the poll and the cues on the play-bar tick, the module's replies where port input is
// dispatched, the lamps and the panel on the main thread; the shared state words are atomics.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "devices/framework/ports.h"

struct PARSEMIDIIN;

namespace orv {

constexpr short kMCHDevice = 72;
constexpr short kMCHPanelKind = 1050;
constexpr int kMCHButtons = 6;

// The module protocol: the status query of module 01, and the lamp outputs.
inline constexpr char kAdamPoll[] = "$016\r";
std::string AdamLampCommand(int mask);  // "#0100%02X\r"

// The answer parser ("!01" oo ii "00" CR, upper-case hex digits): one byte at a time; answers
// the input value (0 to 255) when an answer completes, else -1. A byte out of place resets it.
class AdamSwitchParser {
public:
    int Feed(uint8_t byte);
    void Reset() { state_ = 0; }
    int State() const { return state_; }

private:
    int state_ = 0;
    int high_ = 0, low_ = 0;
};

// The video player's note for a cue command (-1 for commands that send no note); command 7 takes
// `random` (0 to 15).
int KTNoteForCommand(int command, int random);
// The six bytes of one note: on with velocity 127, then off, channel 1.
std::string KTNoteBytes(int note);

short MakeMCHControlWindow();
void InitMCHDevice();
short GetNumKT();

short KTControlOut(THE_SEQ_CUE* cue);
char* KTCommandString(THE_SEQ_CUE* cue, char* text);
char* KTDeviceString(THE_SEQ_CUE* cue, char* text);
short KTEditType(short kind, THE_SEQ_CUE* cue, void* rect);
short KTTriggerInput(MIDICOMMAND* command, THE_SEQ_CUE* out);
short KTNewInputParse(PARSEMIDIIN* in);
short KTNullProcess();
short KTRealTime();
short KTSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
short KTMidiShowControlOut(short ignored, short lamp, short state);
// A complete module answer: the buttons' pressed states, and a start when one is pressed.
void KTInputValue(int value);
// A press of a button (1 to 6) from the panel or the module.
void KTPressButton(int button);

SERIALDEVICE* GetKTOutputPort();
SERIALDEVICE* GetKTInputPort();
SERIALDEVICE* GetKTSensorOutput();
SERIALDEVICE* GetKTSensorInput();
void SetKTCueListName(int button, const std::string& name);  // button 1 to 6; "" none
std::string GetKTCueListName(int button);
bool GetKTPressed(int button);
bool GetKTLamp(int button);
int GetKTPlayingButton();
bool GetKTInteractive();
int GetKTPlaylist();
int GetKTLastClip();
int GetKTLastMask();

void ResetMCHForTests();

}  // namespace orv
