// The RtAudio sound input over JACK (only where a JACK server runs).
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <chrono>

#include "platform/audio/audio_input.h"
#include "platform/audio/rtaudio_stream.h"
#include "platform/jack/jack_probe.h"

namespace orv::platform::audio {

namespace {

// Lists JACK devices and opens one of them as an input stream through RtAudio. Both free functions
// ask for a running server before they create any RtAudio object. Opening builds an RtAudioInput,
// whose Open settles the rate, channel count and buffer size; once started, RtAudio calls
// Callback, which passes the samples on to the user's proc. Failures to open come back as null
// with a reason.
class RtAudioInput final : public AudioInputStream {
public:
    RtAudioInput(AudioInputProc proc, void* context) : proc_(proc), context_(context), stream_(RtAudio::UNIX_JACK) {}
    ~RtAudioInput() override {
        // Pairs with the release at the end of every callback: whatever the last callback did
        // happens before the stream goes, also when the server took the process thread away.
        (void)callbacks_.load(std::memory_order_acquire);
    }

    bool Open(const AudioInputSource& source, int device, std::string* why) {
        RtAudio& adc = stream_.rt();
        try {
            if (device < 0 || static_cast<unsigned>(device) >= adc.getDeviceCount()) {
                if (why) *why = "no such device";
                return false;
            }
            const RtAudio::DeviceInfo info = adc.getDeviceInfo(static_cast<unsigned>(device));
            if (info.inputChannels == 0) {
                if (why) *why = "the device has no input";
                return false;
            }
            RtAudio::StreamParameters in;
            in.deviceId = static_cast<unsigned>(device);
            // Takes the device's first channels, 64 at most, which is also the file reader's
            // limit.
            in.nChannels = std::min(info.inputChannels, 64u);
            in.firstChannel = 0;
            // openStream may replace this request with the size it was granted, so frames_ is
            // filled from it only after the call.
            unsigned frames = static_cast<unsigned>(std::clamp(source.bufferFrames, 16, 8192));
            RtAudio::StreamOptions options;
            options.streamName = source.clientName;
            const unsigned rate = info.preferredSampleRate ? info.preferredSampleRate : 48000;
            // Callback gets this as its user pointer, so the object must stay at one address while
            // the stream is open.
            adc.openStream(nullptr, &in, RTAUDIO_FLOAT32, rate, &frames, &RtAudioInput::Callback, this, &options,
                           &RtAudioInput::Error);
            // Asked back because the stream may run at another rate than requested; the request
            // stands in when no rate is reported.
            rate_ = static_cast<int>(adc.getStreamSampleRate());
            if (rate_ <= 0) rate_ = static_cast<int>(rate);
            // Callback reads channels_, so it must be set before Start.
            channels_ = static_cast<int>(in.nChannels);
            frames_ = static_cast<int>(frames);
            stream_.SetOpened(rate_, frames_);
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
    bool Start() override { return stream_.Start(); }
    void Stop() override { stream_.Stop(); }
    bool IsRunning() const override { return stream_.IsRunning(); }

private:
    static int Callback(void*, void* inputBuffer, unsigned int frames, double, RtAudioStreamStatus, void* user) {
        auto* self = static_cast<RtAudioInput*>(user);
        // Without an input buffer proc is skipped, yet the callback is still counted and beats.
        // Returning 0 tells RtAudio to keep the stream going.
        if (inputBuffer && self->proc_)
            self->proc_(self->context_, static_cast<const float*>(inputBuffer), frames, self->channels_);
        self->callbacks_.fetch_add(1, std::memory_order_release);
        self->stream_.Beat();
        return 0;
    }
    static void Error(RtAudioError::Type, const std::string&) {}

    AudioInputProc proc_;
    void* context_;
    int rate_ = 0, channels_ = 0, frames_ = 0;
    std::string name_;
    // Only the memory ordering on this counter matters; its value is not used.
    std::atomic<uint64_t> callbacks_{0};
    // Last, so that it is stopped and closed before the members its callback uses go.
    RtAudioStream stream_;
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
        // No count: its client failed to open (or the server has no ports at all).
        if (n == 0 && jack::MarkStuckIfServerWentAwayDuringOpen()) {
            if (why) *why = jack::kClientLibraryStuckText;
            return list;
        }
        const unsigned preferred = n ? probe.getDefaultInputDevice() : 0;
        // Devices without input stay in the list, with 0 channels, so that an entry's index equals
        // RtAudio's device number, which Open expects.
        for (unsigned i = 0; i < n && list.size() < limit; ++i) {
            const RtAudio::DeviceInfo info = probe.getDeviceInfo(i);
            AudioInputDevice d;
            d.name = info.name;
            d.maker = "JACK";
            // Falls back to the first rate the device lists, and to 0 when it lists none.
            d.sampleRate = info.preferredSampleRate ? info.preferredSampleRate
                                                    : (info.sampleRates.empty() ? 0 : info.sampleRates.front());
            d.inputChannels = static_cast<int>(std::min(info.inputChannels, 64u));
            d.bufferFrames = 256;
            // The preferred index can be 0 without naming an input device, so the channel count is
            // checked as well.
            d.isDefaultInput = (i == preferred) && info.inputChannels > 0;
            list.push_back(d);
        }
    } catch (const RtAudioError& e) {
        // Devices gathered before the exception are still returned, along with the reason.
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
        // The constructor runs outside Open's own catch, so an RtAudioError from it is caught here
        // instead.
        auto s = std::make_unique<RtAudioInput>(proc, context);
        if (!s->Open(source, device, why)) {
            // The server check stands before the test of why, so that it runs even when no reason
            // is wanted. Its text replaces the one from Open.
            if (jack::MarkStuckIfServerWentAwayDuringOpen() && why) *why = jack::kClientLibraryStuckText;
            return nullptr;
        }
        return s;
    } catch (const RtAudioError& e) {
        if (why) *why = e.getMessage();
        return nullptr;
    }
}

}  // namespace orv::platform::audio
