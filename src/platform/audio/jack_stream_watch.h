// Tells, for a running RtAudio stream over JACK, whether its server has gone away.
//
// When a JACK server goes away, RtAudio closes the stream itself on a thread of its own. Closing
// it from here at the same time would free it twice, and a JACK client opened or closed meanwhile
// can deadlock with that thread. So before a running JACK stream is stopped or closed: if its
// server is gone, or its callbacks have stopped coming, wait until RtAudio has closed it. When
// that closing never ends (libjack can leave it waiting on a lock of a thread that has ended),
// the stream must be left as it is: closing or destroying it would wait for ever too.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/jack/jack_probe.h"

namespace orv::platform::audio {

class JackStreamWatch {
public:
    // From the stream's callback.
    void Beat() { beats_.fetch_add(1, std::memory_order_release); }
    uint64_t beats() const { return beats_.load(std::memory_order_acquire); }

    // Whether a callback came within a few buffer periods (at least 100 ms).
    bool CallbacksCome(int sampleRate, int bufferFrames) const {
        const uint64_t before = beats_.load(std::memory_order_acquire);
        const int periodMs = sampleRate > 0 ? (1000 * std::max(1, bufferFrames) + sampleRate - 1) / sampleRate : 50;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(100, 4 * periodMs));
        while (std::chrono::steady_clock::now() < limit) {
            if (beats_.load(std::memory_order_acquire) != before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // When its server goes away RtAudio closes the stream on a thread of its own, within
    // milliseconds; libjack can leave that closing waiting for ever, and the stream then still
    // says it runs. Seen so: no callback for 3 s, across two looks, and the server does not answer.
    // Called from one thread at a time (the stream's lock).
    bool ClosingNeverEnded() {
        const auto now = std::chrono::steady_clock::now();
        const uint64_t beats = this->beats();
        if (beats != seenBeats_ || seenAt_ == std::chrono::steady_clock::time_point{}) {
            seenBeats_ = beats;
            seenAt_ = now;
            return false;
        }
        return now - seenAt_ >= std::chrono::seconds(3) && !jack::ServerRuns();
    }
    // Forgets the last look, for a stream (re)started now.
    void StartLooking() { seenAt_ = {}; }

    enum class Outcome { Usable, Stuck };

    // Call with the stream's lock held, before stopping or closing it. `running` and `open` read
    // the stream's state. Usable: the stream may be stopped and closed from this thread (RtAudio
    // may have closed it already). Stuck: leave it alone; JACK is marked unusable for this run.
    template <typename Running, typename Open>
    Outcome WaitIfServerLost(Running running, Open open, int sampleRate, int bufferFrames) const {
        if (jack::ClientLibraryStuck()) return open() ? Outcome::Stuck : Outcome::Usable;
        if (!running()) return Outcome::Usable;  // RtAudio only closes a stream that runs
        if (jack::ServerRuns() && CallbacksCome(sampleRate, bufferFrames)) return Outcome::Usable;
        for (int i = 0; i < 100 && open(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!open()) return Outcome::Usable;
        jack::MarkClientLibraryStuck();
        return Outcome::Stuck;
    }

private:
    std::atomic<uint64_t> beats_{0};
    // The callbacks counted at the last look that saw them move, and when.
    uint64_t seenBeats_ = 0;
    std::chrono::steady_clock::time_point seenAt_{};
};

}  // namespace orv::platform::audio
