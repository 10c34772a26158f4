// Sound input streams: a device delivers its input as buffers of interleaved 32-bit float frames
// to a callback on the input's own thread.
//
// Sources, chosen at run time:
// - RtAudio over JACK, when a JACK server runs: every JACK client with output ports is a device,
//   the system capture ports are the default input.
// - A sound file (WAV: 8-, 16-, 24- or 32-bit PCM or 32-bit float, any rate, 1 to 64 channels)
//   played in a loop at its own rate on a thread of its own, as a stand-in for a machine without
//   a sound card. Made with `manualClock`, it has no thread and delivers only when Advance() is
//   called (tests drive time by hand).
// - None: no device at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform::audio {

enum class AudioInputKind { None, RtAudio, File };

struct AudioInputSource {
    AudioInputKind kind = AudioInputKind::None;
    std::string path;            // File: the sound file
    int bufferFrames = 256;      // frames per delivered buffer (a request for RtAudio)
    bool manualClock = false;    // File: buffers only through Advance()
    std::string clientName = "OrvaneTZ-in";  // JACK client name
};

// "jack", "none" or "file:PATH" (the setting and ORVANETZ_SOUND_INPUT); false otherwise.
bool ParseAudioInputSource(const std::string& text, AudioInputSource* source);

struct AudioInputDevice {
    std::string name;
    std::string maker;
    double sampleRate = 0;
    int inputChannels = 0;  // 0 for a device that only plays
    int bufferFrames = 0;
    bool isDefaultInput = false;
};

// The devices the source offers, in the system's order (at most `limit`); empty with *why when
// the source cannot run here.
std::vector<AudioInputDevice> ListAudioInputDevices(const AudioInputSource& source, size_t limit, std::string* why);

// Receives `frames` frames of `channels` interleaved floats; must not block or allocate.
using AudioInputProc = void (*)(void* context, const float* samples, size_t frames, int channels);

class AudioInputStream {
public:
    virtual ~AudioInputStream() = default;
    virtual std::string deviceName() const = 0;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual int bufferFrames() const = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // False once the device stopped delivering (stopped, or lost: a JACK server that went away).
    virtual bool IsRunning() const = 0;
    // Manual-clock file input: delivers `buffers` buffers now on the caller's thread. False for
    // every other stream.
    virtual bool Advance(size_t buffers) {
        (void)buffers;
        return false;
    }
};

// Opens device `device` (an index of ListAudioInputDevices) without starting it; null with *why.
std::unique_ptr<AudioInputStream> OpenAudioInput(const AudioInputSource& source, int device, AudioInputProc proc,
                                                 void* context, std::string* why);

// A sound file read whole into memory as interleaved floats (the file input's reader).
struct SoundFileData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // frames x channels
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};
// False with *why for a file that is not a WAV we read, or holds no whole frame. A data chunk
// longer than the file (a truncated file) keeps the whole frames that are there.
bool ReadSoundFile(const std::string& path, SoundFileData* data, std::string* why);

}  // namespace orv::platform::audio
