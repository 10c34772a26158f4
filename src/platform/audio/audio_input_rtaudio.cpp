// The RtAudio sound input over JACK (only where a JACK server runs).
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <chrono>

#include "platform/audio/audio_input.h"
#include "platform/audio/jack_stream_watch.h"
#include "platform/jack/jack_probe.h"

namespace orv::platform::audio {

namespace {

class RtAudioInput final : public AudioInputStream {
public:
    RtAudioInput(AudioInputProc proc, void* context) : adc_(std::make_unique<RtAudio>(RtAudio::UNIX_JACK)), proc_(proc), context_(context) {
        adc_->showWarnings(false);
    }
    ~RtAudioInput() override {
        // Pairs with the release at the end of every callback: whatever the last callback did
        // happens before the stream goes, also when the server took the process thread away.
        (void)callbacks_.load(std::memory_order_acquire);
        std::lock_guard lock(m_);
        if (!WaitForServerShutdownClose()) {
            // Destroying it would wait on that closing for ever: it stays, unreachable.
            (void)adc_.release();
            return;
        }
        try {
            if (adc_->isStreamRunning()) adc_->abortStream();
            if (adc_->isStreamOpen()) adc_->closeStream();
        } catch (const RtAudioError&) {
        }
    }

    bool Open(const AudioInputSource& source, int device, std::string* why) {
        try {
            if (device < 0 || static_cast<unsigned>(device) >= adc_->getDeviceCount()) {
                if (why) *why = "no such device";
                return false;
            }
            const RtAudio::DeviceInfo info = adc_->getDeviceInfo(static_cast<unsigned>(device));
            if (info.inputChannels == 0) {
                if (why) *why = "the device has no input";
                return false;
            }
            RtAudio::StreamParameters in;
            in.deviceId = static_cast<unsigned>(device);
            in.nChannels = std::min(info.inputChannels, 64u);
            in.firstChannel = 0;
            unsigned frames = static_cast<unsigned>(std::clamp(source.bufferFrames, 16, 8192));
            RtAudio::StreamOptions options;
            options.streamName = source.clientName;
            const unsigned rate = info.preferredSampleRate ? info.preferredSampleRate : 48000;
            adc_->openStream(nullptr, &in, RTAUDIO_FLOAT32, rate, &frames, &RtAudioInput::Callback, this, &options,
                            &RtAudioInput::Error);
            rate_ = static_cast<int>(adc_->getStreamSampleRate());
            if (rate_ <= 0) rate_ = static_cast<int>(rate);
            channels_ = static_cast<int>(in.nChannels);
            frames_ = static_cast<int>(frames);
            name_ = "JACK " + info.name;
            return true;
        } catch (const RtAudioError& e) {
            if (why) *why = e.getMessage();
            return false;
        }
    }

    std::string deviceName() const override { return name_; }
    int sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }
    int bufferFrames() const override { return frames_; }
    bool Start() override {
        std::lock_guard lock(m_);
        try {
            if (stuck_ || !adc_->isStreamOpen()) return false;
            if (!adc_->isStreamRunning()) adc_->startStream();
            return true;
        } catch (const RtAudioError&) {
            return false;
        }
    }
    void Stop() override {
        std::lock_guard lock(m_);
        if (!WaitForServerShutdownClose()) return;
        try {
            if (adc_->isStreamRunning()) adc_->abortStream();
        } catch (const RtAudioError&) {
        }
    }
    bool IsRunning() const override {
        std::lock_guard lock(m_);
        return !stuck_ && adc_->isStreamOpen() && adc_->isStreamRunning();
    }

    // False when the stream must be left alone (see JackStreamWatch).
    bool WaitForServerShutdownClose() {
        if (stuck_) return false;
        stuck_ = watch_.WaitIfServerLost([this] { return adc_->isStreamRunning(); }, [this] { return adc_->isStreamOpen(); },
                                rate_, frames_) == JackStreamWatch::Outcome::Stuck;
        return !stuck_;
    }

private:
    static int Callback(void*, void* inputBuffer, unsigned int frames, double, RtAudioStreamStatus, void* user) {
        auto* self = static_cast<RtAudioInput*>(user);
        if (inputBuffer && self->proc_)
            self->proc_(self->context_, static_cast<const float*>(inputBuffer), frames, self->channels_);
        self->callbacks_.fetch_add(1, std::memory_order_release);
        self->watch_.Beat();
        return 0;
    }
    static void Error(RtAudioError::Type, const std::string&) {}

    mutable std::mutex m_;
    std::unique_ptr<RtAudio> adc_;
    bool stuck_ = false;  // left to RtAudio's own closing, which never ended
    AudioInputProc proc_;
    void* context_;
    int rate_ = 0, channels_ = 0, frames_ = 0;
    std::string name_;
    std::atomic<uint64_t> callbacks_{0};
    JackStreamWatch watch_;
};

}  // namespace

std::vector<AudioInputDevice> ListRtAudioInputDevices(size_t limit, std::string* why) {
    std::vector<AudioInputDevice> list;
    if (!jack::ServerRuns()) {
        if (why) *why = jack::ClientLibraryStuck() ? jack::kClientLibraryStuckText : "no JACK server";
        return list;
    }
    try {
        RtAudio probe(RtAudio::UNIX_JACK);
        probe.showWarnings(false);
        const unsigned n = probe.getDeviceCount();
        const unsigned preferred = n ? probe.getDefaultInputDevice() : 0;
        for (unsigned i = 0; i < n && list.size() < limit; ++i) {
            const RtAudio::DeviceInfo info = probe.getDeviceInfo(i);
            AudioInputDevice d;
            d.name = info.name;
            d.maker = "JACK";
            d.sampleRate = info.preferredSampleRate ? info.preferredSampleRate
                                                    : (info.sampleRates.empty() ? 0 : info.sampleRates.front());
            d.inputChannels = static_cast<int>(std::min(info.inputChannels, 64u));
            d.bufferFrames = 256;
            d.isDefaultInput = (i == preferred) && info.inputChannels > 0;
            list.push_back(d);
        }
    } catch (const RtAudioError& e) {
        if (why) *why = e.getMessage();
    }
    return list;
}

std::unique_ptr<AudioInputStream> OpenRtAudioInput(const AudioInputSource& source, int device, AudioInputProc proc,
                                                   void* context, std::string* why) {
    if (!jack::ServerRuns()) {
        if (why) *why = jack::ClientLibraryStuck() ? jack::kClientLibraryStuckText : "no JACK server";
        return nullptr;
    }
    try {
        auto s = std::make_unique<RtAudioInput>(proc, context);
        if (!s->Open(source, device, why)) return nullptr;
        return s;
    } catch (const RtAudioError& e) {
        if (why) *why = e.getMessage();
        return nullptr;
    }
}

}  // namespace orv::platform::audio
