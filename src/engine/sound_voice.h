// A movie's sound as one voice of a sound output: the movie's position on the output's clock,
// and the decoded sound ahead of it. Layers with movies in the sound play modes and the movie
// players both play their sound tracks through voices; the output's callback mixes them.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/media/audio_decode.h"

namespace orv {

// Voices play stereo; the output maps it onto its own channels.
constexpr int kVoiceChannels = 2;
constexpr size_t kVoiceChunkFrames = 1024;
constexpr uint32_t kVoiceChunks = 48;  // about a second ahead at 48 kHz
constexpr int64_t kVoiceRingFrames = static_cast<int64_t>(kVoiceChunkFrames) * kVoiceChunks;
constexpr int64_t kVoiceNoEnd = std::numeric_limits<int64_t>::max() / 4;


struct SoundChunk {
    uint32_t gen = 0, lap = 0;
    int64_t start = 0;
    uint32_t count = 0;
    std::array<float, kVoiceChunkFrames * kVoiceChannels> data{};
};

// One movie's sound: its position on the output's clock, and the decoded sound ahead
// of it. The owner's thread (the movie timer's for layers, the main thread for the movie players)
// sets the position, rate, play range, looping and gain; the output
// callback (the consumer) moves the position and mixes; the decoding thread (the producer)
// keeps the ring filled ahead of the position. Chunks carry the seek generation and loop lap
// they were decoded for and their place on the timeline, so nobody ever has to empty the ring
// under another thread: whatever no longer fits the position is dropped by the consumer.
class SoundVoice {
public:
    ~SoundVoice() { Detach(); }

    // ---- Movie thread ----
    void Attach(std::unique_ptr<platform::MovieSoundDecoder> decoder, int64_t start) {
        Detach();
        if (!chunks_) chunks_ = std::make_unique<std::array<SoundChunk, kVoiceChunks>>();
        hasSound_ = decoder != nullptr;
        decoder_ = std::move(decoder);
        rate_.store(0.0);
        in_.store(0);
        out_.store(kVoiceNoEnd);
        looping_.store(false);
        SetTime(start);
        active_.store(true, std::memory_order_release);
        if (decoder_) {
            run_.store(true);
            thread_ = std::thread([this] { Produce(); });
        }
    }
    void Detach() {
        active_.store(false, std::memory_order_release);
        if (run_.exchange(false)) {
            {
                std::lock_guard lock(wakeLock_);
            }
            wake_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
        decoder_.reset();
        hasSound_ = false;
    }
    bool attached() const { return active_.load(); }
    bool hasSound() const { return hasSound_; }

    int64_t Time() const {
        if (ackGen_.load(std::memory_order_acquire) != seekGen_.load(std::memory_order_acquire)) return seekPos_.load();
        return static_cast<int64_t>(std::floor(pos_.load()));
    }
    void SetTime(int64_t frame) {
        seekPos_.store(std::clamp(frame, in_.load(), std::max(in_.load(), out_.load())));
        seekGen_.fetch_add(1, std::memory_order_acq_rel);
        Wake();
    }
    double rate() const { return rate_.load(); }
    void SetRate(double r) {
        const double old = rate_.exchange(r);
        // Played backwards the voice is silent and the sound ahead no longer fits: forwards
        // again, decoding starts anew where the movie is.
        if (old < 0 && r > 0) SetTime(Time());
        Wake();
    }
    void SetSegment(int64_t in, int64_t out) {
        if (out < in) out = in;
        if (in == in_.load() && out == out_.load()) return;
        in_.store(in);
        out_.store(out);
        const int64_t t = Time();
        if (t < in || t > out) SetTime(t);
        Wake();
    }
    int64_t inFrame() const { return in_.load(); }
    int64_t outFrame() const { return out_.load(); }
    void SetLooping(bool on) { looping_.store(on); }
    bool looping() const { return looping_.load(); }
    void SetGain(float g) { gain_.store(g); }
    void SetGainRamp(bool on) { rampGain_.store(on); }
    float gain() const { return gain_.load(); }
    // At the end of the active segment in the direction of play (a stopped movie counts as
    // playing forwards).
    bool IsDone() const {
        const int64_t t = Time();
        return rate() < 0 ? t <= in_.load() : t >= out_.load();
    }
    // Frames of sound decoded ahead of the position (tests).
    int64_t Buffered() const {
        if (producedGen_.load(std::memory_order_acquire) != seekGen_.load(std::memory_order_acquire)) return 0;
        return producedEnd_.load(std::memory_order_acquire) - Time();
    }

    // ---- Output callback ----
    void Mix(float* stereo, size_t frames) {
        if (!active_.load(std::memory_order_acquire)) return;
        const uint32_t g = seekGen_.load(std::memory_order_acquire);
        if (g != cGen_) {
            cGen_ = g;
            cPos_ = static_cast<double>(seekPos_.load());
            cLap_ = 0;
        }
        const double r = rate_.load(std::memory_order_relaxed);
        const int64_t in = in_.load(std::memory_order_relaxed), out = out_.load(std::memory_order_relaxed);
        const bool loop = looping_.load(std::memory_order_relaxed) && out > in;
        // With the ramp on, a change of gain is spread over the buffer, so that fades in steps
        // move without clicks.
        const float target = gain_.load(std::memory_order_relaxed);
        float gain = cGain_ < 0.0f || !rampGain_.load(std::memory_order_relaxed) ? target : cGain_;
        const float gainStep = frames > 0 ? (target - gain) / static_cast<float>(frames) : 0.0f;
        cGain_ = target;
        DropPassed(static_cast<int64_t>(std::floor(cPos_)));
        for (size_t f = 0; f < frames && r != 0.0; ++f) {
            if (r > 0) {
                if (cPos_ >= static_cast<double>(out)) {
                    if (!loop) {
                        cPos_ = static_cast<double>(out);
                        break;
                    }
                    cPos_ = static_cast<double>(in) + (cPos_ - static_cast<double>(out));
                    if (cPos_ >= static_cast<double>(out)) cPos_ = static_cast<double>(in);
                    ++cLap_;
                }
                float l = 0, rr = 0;
                if (chunks_ && SampleAt(cPos_, &l, &rr)) {
                    stereo[2 * f] += l * gain;
                    stereo[2 * f + 1] += rr * gain;
                }
                gain += gainStep;
                cPos_ += r;
            } else {
                // Backwards the movie keeps its time but plays no sound.
                if (cPos_ <= static_cast<double>(in)) {
                    if (!loop) {
                        cPos_ = static_cast<double>(in);
                        break;
                    }
                    cPos_ = static_cast<double>(out) - (static_cast<double>(in) - cPos_);
                }
                cPos_ += r;
            }
        }
        pos_.store(cPos_, std::memory_order_relaxed);
        lap_.store(cLap_, std::memory_order_relaxed);
        ackGen_.store(cGen_, std::memory_order_release);
    }

private:
    void Wake() {
        {
            std::lock_guard lock(wakeLock_);
        }
        wake_.notify_all();
    }

    bool Stale(const SoundChunk& c, int64_t frame) const {
        return c.gen != cGen_ || c.lap < cLap_ || (c.lap == cLap_ && c.start + c.count <= frame);
    }
    void DropPassed(int64_t frame) {
        if (!chunks_) return;
        uint32_t t = tail_.load(std::memory_order_relaxed);
        const uint32_t h = head_.load(std::memory_order_acquire);
        while (t != h && Stale((*chunks_)[t % kVoiceChunks], frame)) ++t;
        tail_.store(t, std::memory_order_release);
    }
    // The frame at `frame` (whole frames) into l, r; false where the ring has no sound for it.
    bool FrameAt(int64_t frame, float* l, float* r, bool mayDrop) {
        uint32_t t = tail_.load(std::memory_order_relaxed);
        const uint32_t h = head_.load(std::memory_order_acquire);
        if (mayDrop) {
            while (t != h && Stale((*chunks_)[t % kVoiceChunks], frame)) ++t;
            tail_.store(t, std::memory_order_release);
        }
        for (uint32_t k = t; k != h && k - t < 2; ++k) {
            const SoundChunk& c = (*chunks_)[k % kVoiceChunks];
            if (c.gen != cGen_ || c.lap != cLap_ || frame < c.start) return false;
            if (frame < c.start + c.count) {
                const size_t at = static_cast<size_t>(frame - c.start) * kVoiceChannels;
                *l = c.data[at];
                *r = c.data[at + 1];
                return true;
            }
        }
        return false;
    }
    bool SampleAt(double pos, float* l, float* r) {
        const int64_t i = static_cast<int64_t>(std::floor(pos));
        if (!FrameAt(i, l, r, true)) return false;
        const float frac = static_cast<float>(pos - static_cast<double>(i));
        if (frac > 0.0f) {
            float l1 = *l, r1 = *r;
            if (FrameAt(i + 1, &l1, &r1, false)) {
                *l += (l1 - *l) * frac;
                *r += (r1 - *r) * frac;
            }
        }
        return true;
    }

    // ---- Decoding thread ----
    void WaitABit() {
        std::unique_lock lock(wakeLock_);
        wake_.wait_for(lock, std::chrono::milliseconds(3));
    }
    void Produce() {
        uint32_t gen = seekGen_.load(std::memory_order_acquire) - 1;
        uint32_t lap = 0;
        bool ended = false;
        int64_t lapFrames = 0;
        while (run_.load()) {
            const uint32_t g = seekGen_.load(std::memory_order_acquire);
            if (g != gen) {
                gen = g;
                lap = 0;
                lapFrames = 0;
                ended = !decoder_->Seek(seekPos_.load());
            }
            const uint32_t h = head_.load(std::memory_order_relaxed);
            if (h - tail_.load(std::memory_order_acquire) >= kVoiceChunks) {
                WaitABit();
                continue;
            }
            const int64_t in = in_.load(), out = out_.load();
            const bool loop = looping_.load() && out > in;
            int64_t next = decoder_->position();
            // Where the player is: a producer that fell behind (or ran off) starts again there.
            if (ackGen_.load(std::memory_order_acquire) == gen) {
                const int64_t at = static_cast<int64_t>(std::floor(pos_.load()));
                const uint32_t clap = lap_.load();
                int64_t ahead = 0;
                bool restart = false;
                if (lap == clap) ahead = next - at;
                else if (lap == clap + 1 && loop) ahead = (out - at) + (next - in);
                else if (lap > clap + 1) {
                    WaitABit();
                    continue;
                } else restart = true;
                if (restart || ahead < -static_cast<int64_t>(kVoiceChunkFrames) || ahead > 2 * kVoiceRingFrames) {
                    lap = clap;
                    lapFrames = 0;
                    ended = !decoder_->Seek(std::max<int64_t>(at, 0));
                    next = decoder_->position();
                }
            }
            if (next >= out || ended) {
                if (loop && !(ended && lapFrames == 0)) {
                    // Round to the start of the play range for the next lap.
                    ended = !decoder_->Seek(in);
                    ++lap;
                    lapFrames = 0;
                    continue;
                }
                WaitABit();
                continue;
            }
            SoundChunk& c = (*chunks_)[h % kVoiceChunks];
            const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kVoiceChunkFrames), out - next));
            const size_t n = decoder_->Read(c.data.data(), want);
            if (n == 0) {
                ended = true;
                continue;
            }
            c.gen = gen;
            c.lap = lap;
            c.start = next;
            c.count = static_cast<uint32_t>(n);
            lapFrames += static_cast<int64_t>(n);
            head_.store(h + 1, std::memory_order_release);
            producedEnd_.store(next + static_cast<int64_t>(n), std::memory_order_release);
            producedGen_.store(gen, std::memory_order_release);
        }
    }

    // Shared.
    std::atomic<bool> active_{false};
    std::atomic<uint32_t> seekGen_{0};
    std::atomic<int64_t> seekPos_{0};
    std::atomic<uint32_t> ackGen_{0};
    std::atomic<double> pos_{0.0};
    std::atomic<uint32_t> lap_{0};
    std::atomic<double> rate_{0.0};
    std::atomic<int64_t> in_{0}, out_{kVoiceNoEnd};
    std::atomic<bool> looping_{false};
    std::atomic<float> gain_{1.0f};
    std::atomic<bool> rampGain_{false};
    std::unique_ptr<std::array<SoundChunk, kVoiceChunks>> chunks_;  // made once, before the first use
    std::atomic<uint32_t> head_{0}, tail_{0};
    std::atomic<int64_t> producedEnd_{0};
    std::atomic<uint32_t> producedGen_{0};
    // Consumer only.
    uint32_t cGen_ = 0, cLap_ = 0;
    double cPos_ = 0.0;
    float cGain_ = -1.0f;  // the gain the last buffer ended at; below 0 before the first
    // Producer.
    std::atomic<bool> run_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::thread thread_;
    std::unique_ptr<platform::MovieSoundDecoder> decoder_;
    // Movie thread only.
    bool hasSound_ = false;
};

}  // namespace orv
