// Sound output streams: one stream plays interleaved 32-bit float frames that a pull callback
// renders, at the stream's rate and channel count, with a master volume and a clock that counts
// the frames the device has taken.
//
// Backends, chosen at run time (never at build time):
// - RtAudio: over JACK when a JACK server runs (checked before anything is opened: a JACK client
//   must not be made without a server), else over ALSA when a playback device exists.
// - None: a stand-in for a machine without a sound card. It takes frames from the callback at
//   the stream's rate on a thread of its own, timed by the monotonic clock, and throws them
//   away, so whatever follows its clock runs in real time. Made with `manualClock`, it has no
//   thread and takes frames only when Advance() is called (tests drive time by hand).
//
// The choice: ORVANETZ_AUDIO_BACKEND=rtaudio|none, else the setting "audio/backend", else
// RtAudio where it can run and the stand-in otherwise (ChooseAudioBackend).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::platform::audio {

enum class AudioBackendKind { None, RtAudio };

struct AudioStreamFormat {
    int sampleRate = 48000;   // RtAudio over JACK takes the server's rate instead
    int channels = 2;
    int bufferFrames = 256;   // frames per callback (a request; the device may choose)
    bool manualClock = false;  // stand-in only: frames move only through Advance()
    std::string name = "OrvaneTZ";  // client name where the system shows one (JACK)
};

// Renders `frames` frames of `channels` interleaved floats into `out` (already zeroed). Called
// on the backend's own thread (the caller's for Advance()); it must not block.
using AudioRenderProc = void (*)(void* context, float* out, size_t frames, int channels);

class AudioOutputStream {
public:
    virtual ~AudioOutputStream() = default;
    virtual AudioBackendKind kind() const = 0;
    // What plays the sound, for logs: "JACK system", "ALSA hw:0", "no audio device".
    virtual std::string deviceName() const = 0;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // False once the device has stopped taking frames (stopped, or lost: a JACK server that went
    // away); the clock then stands still.
    virtual bool IsRunning() const = 0;
    // Master volume, 0 (silent) to 1 (as rendered); applied after the callback.
    virtual void SetVolume(float gain) = 0;
    virtual float volume() const = 0;
    // Frames taken by the device since the stream opened.
    virtual int64_t FramesPlayed() const = 0;
    // Manual-clock stand-in: renders `frames` frames now (into `out` when given, which holds
    // frames x channels floats). False for every other stream.
    virtual bool Advance(size_t frames, float* out = nullptr) {
        (void)frames;
        (void)out;
        return false;
    }
};

// Opens (and starts) an output stream; null with the reason when the backend cannot run here.
std::unique_ptr<AudioOutputStream> OpenAudioOutput(AudioBackendKind kind, const AudioStreamFormat& format,
                                                   AudioRenderProc render, void* context, std::string* why);

// Whether RtAudio can play here, and through which system ("JACK", "ALSA"); *why otherwise.
bool RtAudioUsable(std::string* systemOrWhy);

// Parses a backend name as stored in settings: "rtaudio" or "none" (any case).
bool ParseAudioBackendName(const std::string& text, AudioBackendKind* kind);
const char* AudioBackendName(AudioBackendKind kind);

// The backend to use: ORVANETZ_AUDIO_BACKEND when it names one, else `setting` when it names
// one, else RtAudio when it can run, else the stand-in. *how says which rule decided.
AudioBackendKind ChooseAudioBackend(const std::string& setting, std::string* how);

}  // namespace orv::platform::audio
