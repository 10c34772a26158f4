// The stand-in output (no audio device) and the choice of backend.
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"

namespace orv::platform::audio {

// Picks an audio backend, opens a stream for it, and supplies a silent stream that keeps time
// without hardware. ChooseAudioBackend settles the kind from an environment variable, a setting or
// a probe; OpenAudioOutput turns a kind into a stream that is already started. The silent stream
// pulls frames from the caller's render procedure, on its own thread paced by the monotonic clock
// or, with a manual clock, when Advance is called. Both ways go through Render, which applies the
// volume and counts the frames.
std::unique_ptr<AudioOutputStream> OpenRtAudioOutput(const AudioStreamFormat& format, AudioRenderProc render,
                                                     void* context, std::string* why);

namespace {

int64_t MonoNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The deadline is absolute, so a sleep interrupted by a signal is repeated with the same ts and
// does not grow longer; a deadline already past returns at once.
void SleepUntil(int64_t deadline) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1000000000LL);
    ts.tv_nsec = static_cast<long>(deadline % 1000000000LL);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Takes frames at the stream's rate and discards them: a device with nothing attached.
class NullOutput final : public AudioOutputStream {
public:
    // Out-of-range requests are bent, not refused: 0 buffer frames become 16, 20000 become 8192. A
    // rate of at least 1 also keeps Run's division by it valid.
    NullOutput(const AudioStreamFormat& f, AudioRenderProc render, void* context)
        : rate_(std::max(1, f.sampleRate)), channels_(std::max(1, f.channels)),
          block_(static_cast<size_t>(std::clamp(f.bufferFrames, 16, 8192))), manual_(f.manualClock), render_(render),
          context_(context) {}
    ~NullOutput() override { Stop(); }

    AudioBackendKind kind() const override { return AudioBackendKind::None; }
    std::string deviceName() const override { return "no audio device"; }
    int sampleRate() const override { return rate_; }
    int channels() const override { return channels_; }

    bool Start() override {
        if (manual_) {
            running_.store(true);
            return true;
        }
        // A second Start must not reach the assignment below: assigning over a joinable
        // std::thread ends the program.
        if (running_.exchange(true)) return true;
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void Stop() override {
        // Clearing the flag ends Run's loops; the join then waits out the current sleep or block.
        // The render procedure must not call this, as the thread would join itself.
        if (!running_.exchange(false)) return;
        if (thread_.joinable()) thread_.join();
    }
    bool IsRunning() const override { return running_.load(); }
    void SetVolume(float gain) override { gain_.store(std::clamp(gain, 0.0f, 1.0f)); }
    float volume() const override { return gain_.load(); }
    int64_t FramesPlayed() const override { return played_.load(std::memory_order_acquire); }

    bool Advance(size_t frames, float* out) override {
        if (!manual_ || !running_.load()) return false;
        std::vector<float> scratch;
        float* dest = out;
        if (!dest) {
            scratch.resize(frames * static_cast<size_t>(channels_));
            dest = scratch.data();
        }
        Render(dest, frames);
        return true;
    }

private:
    void Render(float* dest, size_t frames) {
        // Cleared first, so a null or idle render procedure yields silence.
        std::memset(dest, 0, frames * static_cast<size_t>(channels_) * sizeof(float));
        if (render_) render_(context_, dest, frames, channels_);
        const float g = gain_.load();
        if (g != 1.0f)
            for (size_t i = 0; i < frames * static_cast<size_t>(channels_); ++i) dest[i] *= g;
        played_.fetch_add(static_cast<int64_t>(frames), std::memory_order_release);
    }

    void Run() {
        std::vector<float> buffer(block_ * static_cast<size_t>(channels_));
        const int64_t start = MonoNow();
        const int64_t period = static_cast<int64_t>(block_) * 1000000000LL / rate_;
        int64_t deadline = start;
        int64_t taken = 0;
        while (running_.load()) {
            // At 48000 Hz with 512-frame blocks the period is 10666666 ns. If the first wake comes
            // 35 ms after the start, 1680 frames are due and three blocks (1536) are rendered; the
            // deadlines passed meanwhile then return at once and find no whole block due.
            deadline += period;
            SleepUntil(deadline);
            // Every frame that is due by now, in device-sized blocks: a late wake-up catches up
            // instead of slowing the clock.
            const int64_t due = (MonoNow() - start) * rate_ / 1000000000LL;
            while (taken + static_cast<int64_t>(block_) <= due && running_.load()) {
                Render(buffer.data(), block_);
                taken += static_cast<int64_t>(block_);
            }
        }
    }

    const int rate_, channels_;
    const size_t block_;
    const bool manual_;
    AudioRenderProc render_;
    void* context_;
    std::atomic<bool> running_{false};
    std::atomic<float> gain_{1.0f};
    std::atomic<int64_t> played_{0};
    std::thread thread_;
};

}  // namespace

bool ParseAudioBackendName(const std::string& text, AudioBackendKind* kind) {
    if (strcasecmp(text.c_str(), "none") == 0) {
        *kind = AudioBackendKind::None;
        return true;
    }
    if (strcasecmp(text.c_str(), "rtaudio") == 0) {
        *kind = AudioBackendKind::RtAudio;
        return true;
    }
    return false;
}

const char* AudioBackendName(AudioBackendKind kind) { return kind == AudioBackendKind::RtAudio ? "rtaudio" : "none"; }

AudioBackendKind ChooseAudioBackend(const std::string& setting, std::string* how) {
    AudioBackendKind k = AudioBackendKind::None;
    // An unknown name here is not an error: the choice falls through to the setting, and from
    // there to the probe.
    if (const char* env = std::getenv("ORVANETZ_AUDIO_BACKEND"); env && *env) {
        if (ParseAudioBackendName(env, &k)) {
            if (how) *how = "ORVANETZ_AUDIO_BACKEND";
            return k;
        }
    }
    if (!setting.empty() && ParseAudioBackendName(setting, &k)) {
        if (how) *how = "setting";
        return k;
    }
    std::string system;
    if (RtAudioUsable(&system)) {
        if (how) *how = "found " + system;
        return AudioBackendKind::RtAudio;
    }
    // With nothing usable found, the probe left its reason in `system`, so `how` explains the
    // silent output.
    if (how) *how = system;
    return AudioBackendKind::None;
}

std::unique_ptr<AudioOutputStream> OpenAudioOutput(AudioBackendKind kind, const AudioStreamFormat& format,
                                                   AudioRenderProc render, void* context, std::string* why) {
    std::unique_ptr<AudioOutputStream> s;
    if (kind == AudioBackendKind::RtAudio) {
        s = OpenRtAudioOutput(format, render, context, why);
        // A failed RtAudio open is not replaced by the silent stream; the caller gets null and
        // decides.
        if (!s) return nullptr;
    } else {
        s = std::make_unique<NullOutput>(format, render, context);
    }
    if (!s->Start()) {
        if (why && why->empty()) *why = "the stream did not start";
        return nullptr;
    }
    return s;
}

}  // namespace orv::platform::audio
