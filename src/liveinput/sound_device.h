// The sound input as the rest of the system sees it: the sound-input panel kind (5138) and
// device 66, the one persisted on/off switch, and the analysis of every input buffer into
// interleaved samples, a level per channel and a 512-point spectrum of the first channel, which
// the sound-driven FX and the HUD read.
//
// The analysis runs on the input's thread and writes its results without locks; readers on the
// render task may see one buffer's samples mixed with the next one's. Levels are written only
// once a whole buffer has been scanned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "liveinput/sound_input.h"

namespace orv {

constexpr short kSoundInputPanelCode = 5138;
constexpr short kSoundInputDevice = 66;
constexpr int kSoundSampleBufferFloats = 16384;  // 512 frames x 32 channels
constexpr int kSoundMaxChannels = 32;
constexpr int kSoundMaxFrames = 512;
constexpr int kSpectrumRows = 512;
constexpr float kSpectrumScale = 0.007f;

struct ONE_SOUND_INPUT {
    int16_t status = 0;  // the last switch: the set-up status when on (0 fine), 1 when off
    uint8_t on = 0;
    uint8_t redraw = 0;
};

struct ONE_SOUND_CHANNEL_LEVEL {
    float level = 0;  // peak magnitude of the last complete buffer
    float peak = 0;   // running maximum while a buffer is scanned
};

short MakeAudioInputControlWindow();
void InitOrvaneIIIAudioInputDevice();
int32_t InitializeOrvaneIIIAudioInput();
void OrvaneSoundInputTurnOnOff(int16_t instance, bool on);
uint8_t GetIsOrvaneSoundInputOn(int16_t instance);
int16_t GetSoundInputStatus(int16_t instance);

// The sample of frame 0, channel c of the last buffer; *count (when given) the interleave stride.
float* GetAudioInputdata(int32_t channel, int32_t* count);
float GetSoundChannelLevel(int32_t channel);
// Row r of the spectrum column: the packed real part of bin r / 2 times 0.007.
float GetSoundSpectrumRow(int32_t row);
int32_t doSomethingInOrvaneIII(ONE_AUDIO_INPUT_DEVICE* device, const SOUND_BUFFER_LIST* buffers);

char* AudioInputCommandString(THE_SEQ_CUE* cue, char* text);
char* AudioInputDeviceString(THE_SEQ_CUE* cue, char* text);
short AudioInputDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
short OnOffButtonMessages(short message);
short SoundInputSetCurrentEdit(short message, short value);
// The panel's text pane (empty while off): "No sound input hardware" or the default device line.
std::string SoundInputInfoText();
// The panel's channel pop-up: the items and their reference values (informational: a choice
// changes nothing).
struct SoundChannelMenuItem {
    std::string text;
    int32_t refcon;
};
std::vector<SoundChannelMenuItem> SoundInputChannelMenu();
// The redraw flag, cleared by the read (the panel's update).
bool TakeSoundInputRedraw(int16_t instance);

// Input off, the switch and the analysis back to their start (tests).
void ResetSoundDeviceForTest();

}  // namespace orv
