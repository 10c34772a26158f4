// The SMPTE audio reader device (device 48, panel kind 280, one instance): hooks the LTC decoder
// into the sound input, keeps the decode switch and the two channels' zero times, and takes the
// "L Zero time" and "R Zero time" cues.
#pragma once

#include <cstdint>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"

namespace orv {

constexpr short kSMPTEReaderDevice = 48;
constexpr short kSMPTEReaderPanelKind = 280;

short MakeSMPTEAudioIn();
void InitSMPTETrigger();
short GetNumSMPTE();

// The sound input's buffers: channels 1 and 2 of the first buffer go to the L and R decoders
// while decoding is on.
struct ONE_AUDIO_INPUT_DEVICE;
struct SOUND_BUFFER_LIST;
int32_t SMPTEAudioIn(ONE_AUDIO_INPUT_DEVICE* device, const SOUND_BUFFER_LIST* buffers);

short SMPTEControlOut(THE_SEQ_CUE* cue);
char* SMPTECommandString(THE_SEQ_CUE* cue, char* buffer);
char* SMPTEDeviceString(THE_SEQ_CUE* cue, char* buffer);
short SMPTEDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// The decode switch: sets it and answers the previous value.
bool SetSMPTEOnOff(bool on);
bool GetIsSMPTEOn();

}  // namespace orv
