// The RtAudio output backend: JACK when a server runs, else ALSA when a playback device exists.
#include <rtaudio/RtAudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <chrono>

#include "platform/audio/audio.h"
#include "platform/audio/rtaudio_stream.h"
#include "platform/jack/jack_probe.h"

namespace orv::platform::audio {

namespace {

// An ALSA playback device node exists (RtAudio's ALSA probe is not asked on a machine with no
// sound card at all).
bool AlsaPlaybackNodeExists() {
    std::error_code ec;
    // With `ec` given, a missing /dev/snd makes an empty loop instead of an exception. ALSA names
    // its PCM nodes by card, device and direction: pcmC0D0p is for playback and matches, pcmC0D0c
    // is for capture and does not.
    for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("pcmC", 0) == 0 && !n.empty() && n.back() == 'p') return true;
    }
    return false;
}

// Answers a device number, or -1 when there is no output or RtAudio throws. The default device is
// checked too, since it may be out of range or have no output channels; then the first device with
// outputs is taken.
int FirstOutputDevice(RtAudio& dac) {
    try {
        const unsigned n = dac.getDeviceCount();
        if (n == 0) return -1;
        const unsigned preferred = dac.getDefaultOutputDevice();
        if (preferred < n && dac.getDeviceInfo(preferred).outputChannels > 0) return static_cast<int>(preferred);
        for (unsigned i = 0; i < n; ++i)
            if (dac.getDeviceInfo(i).outputChannels > 0) return static_cast<int>(i);
    } catch (const RtAudioError&) {
    }
    return -1;
}

// JACK comes first, and when its server runs no ALSA device is probed. The string serves both
// results: the system's name on true, the reason on false. `api` is set only on true, so callers
// must not read it after a false.
bool ChooseApi(RtAudio::Api* api, std::string* systemOrWhy) {
    if (jack::ServerRuns()) {
        *api = RtAudio::UNIX_JACK;
        if (systemOrWhy) *systemOrWhy = "JACK";
        return true;
    }
    if (AlsaPlaybackNodeExists()) {
        try {
            // A device node alone is not enough: a temporary RtAudio object must also find a
            // device with output channels. It is gone again before the real stream is made.
            RtAudio probe(RtAudio::LINUX_ALSA);
            probe.showWarnings(false);
            if (FirstOutputDevice(probe) >= 0) {
                *api = RtAudio::LINUX_ALSA;
                if (systemOrWhy) *systemOrWhy = "ALSA";
                return true;
            }
        } catch (const RtAudioError&) {
        }
    }
    if (systemOrWhy)
        *systemOrWhy = jack::ClientLibraryStuck() ? std::string(jack::kClientLibraryStuckText)
                                                  : std::string("no JACK server and no ALSA playback device");
    return false;
}

class RtAudioOutput final : public AudioOutputStream {
public:
    RtAudioOutput(RtAudio::Api api, AudioRenderProc render, void* context)
        : render_(render), context_(context), stream_(api) {}

    // Opens without starting. The device is looked up afresh, because the probe in ChooseApi kept
    // no number and the device may have gone since.
    bool Open(const AudioStreamFormat& f, std::string* why) {
        RtAudio& dac = stream_.rt();
        const int device = FirstOutputDevice(dac);
        if (device < 0) {
            if (why) *why = "no output device";
            return false;
        }
        try {
            const RtAudio::DeviceInfo info = dac.getDeviceInfo(static_cast<unsigned>(device));
            unsigned rate = static_cast<unsigned>(std::max(1, f.sampleRate));
            // A JACK server runs at one rate; ALSA devices list theirs: take the asked rate when
            // listed, else the device's own.
            if (!info.sampleRates.empty() &&
                std::find(info.sampleRates.begin(), info.sampleRates.end(), rate) == info.sampleRates.end())
                rate = info.preferredSampleRate ? info.preferredSampleRate : info.sampleRates.front();
            RtAudio::StreamParameters out;
            out.deviceId = static_cast<unsigned>(device);
            // Asking for 6 channels on a stereo device gives 2, and asking for 0 gives 1. The
            // render procedure is told the resulting count, so it must not assume the one it asked
            // for.
            out.nChannels = static_cast<unsigned>(std::clamp(f.channels, 1, static_cast<int>(std::max(1u, info.outputChannels))));
            out.firstChannel = 0;
            unsigned frames = static_cast<unsigned>(std::max(16, f.bufferFrames));
            RtAudio::StreamOptions options;
            options.streamName = f.name;
            // `frames` goes in as a wish and may come back changed, so it is stored only after
            // this call. `this` is handed to the callback, so the object must stay at its address
            // while the stream is open.
            dac.openStream(&out, nullptr, RTAUDIO_FLOAT32, rate, &frames, &RtAudioOutput::Callback, this, &options);
            rate_ = static_cast<int>(dac.getStreamSampleRate());
            if (rate_ <= 0) rate_ = static_cast<int>(rate);
            channels_ = static_cast<int>(out.nChannels);
            frames_ = static_cast<int>(frames);
            // These two values set how long the JACK watch waits for a callback before it takes
            // the server for lost: at 48000 Hz and 2048 frames a period rounds up to 43 ms, giving
            // 172 ms.
            stream_.SetOpened(rate_, frames_);
            name_ = std::string(stream_.api() == RtAudio::UNIX_JACK ? "JACK " : "ALSA ") + info.name;
            return true;
        } catch (const RtAudioError& e) {
            if (why) *why = e.getMessage();
            return false;
        }
    }

    AudioBackendKind kind() const override { return AudioBackendKind::RtAudio; }
    std::string deviceName() const override { return name_; }
    int sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }
    bool Start() override { return stream_.Start(); }
    void Stop() override { stream_.Stop(); }
    bool IsRunning() const override { return stream_.IsRunning(); }
    void SetVolume(float gain) override { gain_.store(std::clamp(gain, 0.0f, 1.0f)); }
    float volume() const override { return gain_.load(); }
    int64_t FramesPlayed() const override { return played_.load(std::memory_order_acquire); }

private:
    // Runs on RtAudio's thread, so what it shares with other threads while running is atomic;
    // channels_ is set in Open, before the stream can start.
    static int Callback(void* outputBuffer, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
        auto* self = static_cast<RtAudioOutput*>(user);
        auto* out = static_cast<float*>(outputBuffer);
        const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(self->channels_);
        std::memset(out, 0, n * sizeof(float));
        if (self->render_) self->render_(self->context_, out, frames, self->channels_);
        const float g = self->gain_.load(std::memory_order_relaxed);
        if (g != 1.0f)
            for (size_t i = 0; i < n; ++i) out[i] *= g;
        self->played_.fetch_add(frames, std::memory_order_release);
        // Without this beat a healthy JACK stream would look lost when it is stopped or asked
        // whether it runs.
        self->stream_.Beat();
        // Zero tells RtAudio to keep the stream going.
        return 0;
    }

    AudioRenderProc render_;
    void* context_;
    int rate_ = 0, channels_ = 0, frames_ = 0;
    std::string name_;
    std::atomic<float> gain_{1.0f};
    std::atomic<int64_t> played_{0};
    // Last, so that it is stopped and closed before the members its callback uses go.
    RtAudioStream stream_;
};

}  // namespace

bool RtAudioUsable(std::string* systemOrWhy) {
    RtAudio::Api api;
    return ChooseApi(&api, systemOrWhy);
}

std::unique_ptr<AudioOutputStream> OpenRtAudioOutput(const AudioStreamFormat& format, AudioRenderProc render,
                                                     void* context, std::string* why) {
    RtAudio::Api api;
    std::string reason;
    // The choice is made again here and not passed in from RtAudioUsable, so a server that started
    // or ended in between is taken into account.
    if (!ChooseApi(&api, &reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    try {
        auto s = std::make_unique<RtAudioOutput>(api, render, context);
        if (!s->Open(format, why)) {
            // Called while `s` still exists: if it marks the client library as stuck, the stream's
            // destructor sees that and leaves a still open stream alone instead of waiting on it.
            if (api == RtAudio::UNIX_JACK) jack::MarkStuckIfServerWentAwayDuringOpen();
            return nullptr;
        }
        return s;
    } catch (const RtAudioError& e) {
        // Catches what making the RtAudio object itself may throw; Open handles its own RtAudio
        // errors.
        if (why) *why = e.getMessage();
        return nullptr;
    }
}

}  // namespace orv::platform::audio
