// Sound input: the table of the machine's sound devices, one input stream on the default input
// device, and the procedures registered to receive every input buffer (the sound analysis, the
// audio timecode reader, visual-FX plug-ins).
//
// Each buffer of a SOUND_BUFFER_LIST is one input stream of the device, interleaved 32-bit float
// samples. Procedures run on the input's own thread once per buffer and must neither block nor
// allocate. Registrations are kept for the life of the process (10 at most; later ones are
// dropped) and receive nothing while input is off.
//
// Where the input comes from: ORVANETZ_SOUND_INPUT ("jack", "none", "file:PATH"), else the setting
// "SoundInput/Source", else JACK when a server runs, else none (SetSoundInputSource in tests).
#pragma once

#include <cstddef>
#include <cstdint>

#include <string>
#include <vector>

#include "core/seam.h"
#include "devices/framework/timecode.h"
#include "platform/audio/audio_input.h"

namespace orv {

constexpr int kMaxAudioDevices = 40;
constexpr int kMaxAudioStreams = 40;
constexpr int kMaxSoundInputProcs = 10;

// What a device's input stream carries (the fields the clients read).
struct SOUND_STREAM_FORMAT {
    double sampleRate = 0;
    uint32_t formatID = 0;  // 'lpcm'
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t reserved = 0;
};

struct ONE_AUDIO_INPUT_DEVICE {
    uint32_t deviceID = 0;  // 0: no device
    int16_t index = 0;
    char name[256] = {};
    char maker[256] = {};
    SOUND_STREAM_FORMAT inputFormat{};
    int16_t streamCount = 0;
    uint32_t streamIDs[kMaxAudioStreams] = {};
    int16_t streamChannels[kMaxAudioStreams] = {};
    int16_t streamFirstChannel[kMaxAudioStreams] = {};
    uint32_t dataSourceCount = 0;
    uint32_t dataSourceIDs[kMaxAudioStreams] = {};
    char dataSourceNames[kMaxAudioStreams][256] = {};
    char streamNames[kMaxAudioStreams][256] = {};
    int16_t totalChannels = 0;
    int16_t preferredStream = 0;
    uint8_t running = 0;
    uint32_t bufferSize = 0;  // bytes of one IO buffer
};

struct SOUND_BUFFER {
    uint32_t channels = 0;
    uint32_t bytes = 0;
    const float* data = nullptr;
};
struct SOUND_BUFFER_LIST {
    uint32_t count = 0;
    SOUND_BUFFER buffers[kMaxAudioStreams];
};

// A device procedure gets the default input device's record and the buffers; a buffer procedure
// (the plug-ins' kind) gets the SOUND_BUFFER_LIST only.
using SoundDeviceProc = int32_t (*)(ONE_AUDIO_INPUT_DEVICE* device, const SOUND_BUFFER_LIST* buffers);
using SoundBufferProc = void (*)(void* buffers);

struct SOUND_INPUT_PROCESSING_PROC {
    int16_t kind = 0;  // 0 free, 1 device procedure, 2 buffer procedure
    SoundDeviceProc deviceProc = nullptr;
    SoundBufferProc bufferProc = nullptr;
};

// Status 0 when the default input device was found (and its input started), else not 0. A
// second call while input is on re-reads the stream layout only and answers 0.
int32_t SetupCoreAudioSoundInput();
int32_t StopCoreAudioInput();
int32_t StartCoreAudioInput();
int32_t InstallTheExternalSoundInputProcessingProc(void* client, SoundDeviceProc proc);
int32_t InstallTheExternalDefaultSoundInputProcessingProc(void* client, SoundBufferProc proc);
// The dispatch of one IO cycle: buffers of any device but the default input are ignored.
int32_t appIOInputProc(uint32_t device, const SOUND_BUFFER_LIST* input);

int16_t GetCANumberInputChannels();
uint8_t GetCAInputChannelName(char* text, size_t size, int32_t channel);
int16_t GetDefaultDeviceInfo(char* text, size_t size);
int16_t GetCADefaultPreferredStreamInputChannels(char* text, size_t size);
int32_t GetCAStreamPreferredInputChannelName(char* text, size_t size, float ignored);
const char* GetCADefaultDeviceStreamInputName(int32_t stream);
int16_t GetCADefaultPreferredStreamInputIndex();
void SetCAStreamPreferredInputStream(int32_t stream);
void LoadSoundInputPrefs();
void SaveSoundInputPrefs();
void NewPropertyGetTest();

bool IsSoundInputSetUp();
int GetNumberAudioDevices();
ONE_AUDIO_INPUT_DEVICE* GetAudioDevice(int index);
ONE_AUDIO_INPUT_DEVICE* GetDefaultInputDevice();
// The running input stream (its manual clock in tests), or null.
platform::audio::AudioInputStream* GetSoundInputStream();
// On the idle pass (main thread): a JACK input whose server went away is closed and said so
// once in the log; it is opened and started again when a server of the same name runs.
void CheckSoundInputStream();
// The input is on but its JACK server went away (and is not back yet).
bool IsSoundInputLost();

// The input source (tests; the program reads the environment and the setting).
void SetSoundInputSource(const platform::audio::AudioInputSource& source);
void ClearSoundInputSource();
// Input off, every table and registration emptied (tests).
void ResetSoundInputForTest();

// What the inputs window's Sound tab shows of one channel (0 L, 1 R) of the audio timecode
// reader.
struct SMPTE_CHANNEL_VIEW {
    int32_t fps = 0;          // 25 or 30
    bool fresh = false;       // a time decoded in the last 3 output frames
    float meanSamples = 0;    // mean samples per frame, 0 for none
    bool showInputTime = false;
    ENCODED_SMPTE_FRAME shown{};  // the incoming or the offset-applied time, by showInputTime
    ENCODED_SMPTE_FRAME zero{};
    int32_t globalFrameOffset = 0;
    uint32_t lastFrameBits[3] = {};
    int32_t bitErrors = 0;
    uint32_t bitCount = 0, syncBitCount = 0;
    bool dropFrame = false, colourFrame = false;
    int32_t userBits[8] = {};
    int32_t settings[4] = {};  // slop, play speed, adjust, loop: the values of the menus below
};
// The reader's settings menus: 0 slop, 1 play speed, 2 adjust, 3 loop.
struct SMPTE_MENU_ROW {
    int32_t value = 0;
    std::string text;
};

// Clients of the sound input in libraries above this one.
struct LiveInputSoundSeam : SeamTable {
    LiveInputSoundSeam() : SeamTable("LiveInputSound", Subsystem::LiveInput) {}
    // The audio timecode (LTC) reader: a device procedure registered when the sound-input panel
    // starts; its default does nothing.
    SeamFn<int32_t(ONE_AUDIO_INPUT_DEVICE* device, const SOUND_BUFFER_LIST* buffers)> SMPTEAudioIn{
        this, "SMPTEAudioIn"};
    // The reader as the Sound tab shows and sets it. Without a reader: no panel, decoding off.
    SeamFn<bool()> GetIsSMPTEControlPanelActive{this, "GetIsSMPTEControlPanelActive"};
    SeamFn<bool()> GetIsSMPTEOn{this, "GetIsSMPTEOn"};
    SeamFn<bool(bool on)> SetSMPTEOnOff{this, "SetSMPTEOnOff"};
    SeamFn<bool(int16_t channel, SMPTE_CHANNEL_VIEW* view)> GetSMPTEChannelView{this, "GetSMPTEChannelView"};
    SeamFn<void(int16_t channel)> ToggleSMPTEShowInputTime{this, "ToggleSMPTEShowInputTime"};
    // Hours clamped to 0..31.
    SeamFn<void(int16_t channel, const ENCODED_SMPTE_FRAME& zero)> SetSMPTEZeroTime{this, "SetSMPTEZeroTime"};
    SeamFn<std::vector<SMPTE_MENU_ROW>(int16_t menu)> GetSMPTEMenuRows{this, "GetSMPTEMenuRows"};
    SeamFn<void(int16_t menu, int16_t channel, int32_t value)> SetSMPTEMenuValue{this, "SetSMPTEMenuValue"};
};
LiveInputSoundSeam& LiveInputSound();

}  // namespace orv
