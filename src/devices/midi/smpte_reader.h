// The SMPTE audio reader device (device 48, panel kind 280, one instance): hooks the LTC decoder
// into the sound input, keeps the decode switch and the two channels' zero times, and takes the
// "L Zero time" and "R Zero time" cues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
struct ONEGLMOVIE;
struct SOUND_BUFFER_LIST;
int32_t SMPTEAudioIn(ONE_AUDIO_INPUT_DEVICE* device, const SOUND_BUFFER_LIST* buffers);

short SMPTEControlOut(THE_SEQ_CUE* cue);
char* SMPTECommandString(THE_SEQ_CUE* cue, char* buffer);
char* SMPTEDeviceString(THE_SEQ_CUE* cue, char* buffer);
short SMPTEDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);

// The decode switch: sets it and answers the previous value.
bool SetSMPTEOnOff(bool on);
bool GetIsSMPTEOn();
bool GetIsSMPTEControlPanelActive();
const int16_t* GetpNumSMPTE();

// The channels' settings (n: 0 L, 1 R; any other n means L).
ENCODED_SMPTE_FRAME GetSMPTEZeroTime(int16_t n);
int32_t GetSMPTELockFlags(int16_t n);
int32_t GetSMPTEGlobalFrameOffset(int16_t n);
float GetSMPTEPlaySpeedAdjust(int16_t n);  // 1.00035, 1.001001, 0.999, or 0 for none
int32_t GetSMPTEPlaySpeedAdjustValue(int16_t n);
void SetSMPTEPlaySpeedAdjustValue(int16_t n, int32_t value);
int32_t GetSMPTEPlaySlopTime(int16_t n);
void SetSMPTEPlaySlopTime(int16_t n, int32_t value);
bool GetSMPTEPlaySpeedEnable(int16_t n);
void SetSMPTEPlaySpeedEnable(int16_t n, bool on);
bool GetSMPTEPlayLooping(int16_t n);  // true: looping is off
void SetSMPTEPlayLooping(int16_t n, bool noLooping);
// A desk's level: kind 1 the zero time's hours (clamped to 0..31), kind 2 the global frame
// offset; other kinds nothing. The byte is not used.
void SetSMPTEParamFromDMXInput(int16_t n, int16_t kind, int16_t byte, int32_t value);
// A movie with a timecode track was loaded into a layer: nothing to do; answers 0.
int32_t MovieWithTimecodeLoaded(ONEGLMOVIE* layer);

// The options menu of a channel: its items ("(-" between the groups), each marked when it is the
// current value, and a choice (1-based item).
struct SMPTE_OPTION_ITEM {
    const char* text;
    bool marked;
};
std::vector<SMPTE_OPTION_ITEM> SMPTEOptionItems(int16_t n);
void ApplySMPTEOption(int16_t n, short item);

// The attribute-key tables of the settings (value, key text, menu text; first the default).
struct SMPTE_KEY_ROW {
    int32_t value;
    const char* key;
    const char* menu;
};
const std::vector<SMPTE_KEY_ROW>& GetSMPTESlopAutoInit();
const std::vector<SMPTE_KEY_ROW>& GetSMPTEPlaySpeedAutoInit();
const std::vector<SMPTE_KEY_ROW>& GetSMPTEPlaySpeedAdjustAutoInit();
const std::vector<SMPTE_KEY_ROW>& GetSMPTEPlayLoopingAutoInit();

// The panel: the switch's text, a channel's time text ("Orv Sound Input Off", "Decode OFF",
// the rate error, or the time with " +" after an offset time), its rate text, its zero time;
// a click on the time text toggles between the received and the offset time.
std::string SMPTEPanelTimeText(int16_t n, bool soundInputOn);
std::string SMPTEPanelZeroText(int16_t n);
std::string SMPTEPanelRateText(int16_t n);
void ToggleSMPTEShowInputTime(int16_t n);
// The zero time from the panel's editor: hours clamped to 0..31.
void SetSMPTEPanelZeroTime(int16_t n, const ENCODED_SMPTE_FRAME& zero);

}  // namespace orv
