// The audio output engine of the audio playback channels: the sound output devices found once
// at start-up, every stereo pair of their streams listed as a numbered output a channel can be
// sent to, and one output callback a usable device that hands the device's buffer to the
// channels' mixer (audio_files.h).
//
// A device here is one output stream of the audio layer (RtAudio over JACK or ALSA, or the
// stand-in "no audio device"), its channels one stream of interleaved float frames. A device is
// usable at exactly 44.1 kHz with more than one channel; the stand-in counts as usable so that
// the channels' clocks run on a machine without a sound card.
//
// Threads: set-up, start, stop and the menu on the main thread; the tables are written before
// any callback runs and only read afterwards. Each started device calls back on its own thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace orv {

class SoundVoice;

constexpr int kMaxCADevices = 30;
constexpr int kMaxCAStreams = 100;
constexpr int kMaxCAOutputs = 100;

struct AUDIO_OUTPUT_DEVICE {
    uint32_t deviceID = 0;  // first field: the callback's client value starts with it
    uint8_t usable = 0;
    int16_t index = 0;
    char name[256] = {};
    char manufacturer[256] = {};
    int16_t totalOutputChannels = 0;
    double formatRate = 0;      // the output stream format's rate
    int32_t channelsPerFrame = 0;
    int32_t bitsPerChannel = 32;
    double nominalRate = 0;
    std::atomic<uint8_t> started{0};
    uint32_t bufferSize = 0;  // bytes of one callback's buffer
    char transportType[5] = {};
    int16_t callbackError = 0;
    int16_t startError = 0;
    int16_t streamCount = 0;       // one stream a device here
    std::atomic<uint8_t> lost{0};  // the device stopped taking frames on its own (logged once)
};

struct AUDIO_OUTPUT_STREAM {
    AUDIO_OUTPUT_DEVICE* device = nullptr;
    uint32_t streamID = 0;
    int16_t channels = 0;
    int16_t startingChannel = 0;
    int16_t index = 0;
};

struct MY_AUDIO_OUTPUT {
    uint8_t compatible = 0;
    int32_t number = 0;
    uint32_t deviceID = 0;
    int16_t channels = 0;
    char name[256] = {};
    int16_t channelOffset = 0;
    int16_t streamNumber = 0;
    int16_t pairNumber = 0;
    int16_t streamIndex = 0;
    AUDIO_OUTPUT_STREAM* stream = nullptr;
};

// What the engine looks for at set-up: by default one device through the backend the settings
// choose ("audio/backend"). Tests put their own list here (stand-ins with a manual clock at any
// rate and channel count), before set-up.
struct CoreAudioCandidate {
    platform::audio::AudioBackendKind kind = platform::audio::AudioBackendKind::None;
    int sampleRate = 44100;
    int channels = 2;
    int bufferFrames = 512;
    bool manualClock = false;
    std::string manufacturer = "OrvaneTZ";
};
void SetCoreAudioCandidatesForTests(std::vector<CoreAudioCandidate> candidates);

short SetupCoreAudioPlayback();
void SetUpMyAudioBuffersAndStreams();
short StartCoreAudioPlayback();
short StopCoreAudioPlayback();
uint8_t GetHaveCA();
MY_AUDIO_OUTPUT* GetPlaybackAudioOutputBuffer(int n);
short GetCAOutputChannelName(char* buf, int n);  // buf holds 256 bytes
short DoAudioChannelSelectMenu(short* value, void* rect);
int GetCAOutputCount();
int GetCADeviceCount();
AUDIO_OUTPUT_DEVICE* GetCADevice(int n);
// The device's stream (tests drive a manual-clock stand-in through it); null when not open.
platform::audio::AudioOutputStream* GetCADeviceStream(int n);
// A device that stopped taking frames (a JACK server that went away) is logged once and marked
// not started; the channels routed to it, and movie sound on it, are silent. A device lost with
// its JACK server is opened again with its first format once a server of that name runs (looked
// for every 2 s), and plays on. Main thread, from the channels' idle step.
void CheckCoreAudioDevices();
// Stops everything and forgets the tables and the test candidates (tests).
void ResetCoreAudioForTests();

// The movie players' sound tracks: one voice a player, mixed by the callback of the device that
// holds the movie output (the first compatible output) into that output's two channels, after
// the audio channels. The voices live as long as the engine, so no callback outlives them.
constexpr int kCAMovieVoices = 8;
SoundVoice* GetCAMovieVoice(int n);
// The output movie sound plays on (-1 while there is none), and the rate it plays at (that
// output's device's, else 44100).
int GetCAMovieOutput();
int GetCAMovieSoundRate();
// Whether the movie output's device is started and taking frames.
bool IsCAMovieOutputRunning();

}  // namespace orv
