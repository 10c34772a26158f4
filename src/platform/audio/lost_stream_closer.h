// Closes a sound stream that stopped on its own (its JACK server went away) on a thread of its own.
//
// RtAudio closes such a stream itself, which may take a second; the stream's own closing waits for
// that (see JackStreamWatch), and libjack may keep it waiting for ever. No JACK client is to be
// opened meanwhile: a client opened while the old one closes can deadlock with it. So the owner
// hands the lost stream over here and opens a new one only once `Closed()` says so. A closing that
// has not ended after 3 s waits on a lock in libjack for good: it is left to itself (also when the
// program ends) and JACK is marked unusable for this run.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/jack/jack_probe.h"

namespace orv::platform::audio {

class LostStreamCloser {
public:
    LostStreamCloser() = default;
    LostStreamCloser(const LostStreamCloser&) = delete;
    LostStreamCloser& operator=(const LostStreamCloser&) = delete;
    ~LostStreamCloser() {
        if (!thread_.joinable()) return;
        if (closed_->load())
            thread_.join();
        else
            thread_.detach();
    }

    // Takes the stream and closes it on a thread of its own (after an earlier closing has ended).
    template <typename Stream>
    void Close(std::unique_ptr<Stream> stream) {
        FinishClosing();
        closed_ = std::make_shared<std::atomic<bool>>(false);
        since_ = std::chrono::steady_clock::now();
        thread_ = std::thread([stream = std::move(stream), closed = closed_]() mutable {
            stream.reset();
            closed->store(true);
        });
    }

    // Whether the last closing is over: it ended (its thread is then joined), there was none, or
    // it has waited 3 s and is left to itself (JACK is then marked unusable).
    bool Closed() {
        if (!closed_->load()) {
            if (std::chrono::steady_clock::now() - since_ < kPatience) return false;
            jack::MarkClientLibraryStuck();
            thread_.detach();
            closed_ = std::make_shared<std::atomic<bool>>(true);  // the thread keeps the flag it was given
            return true;
        }
        if (thread_.joinable()) thread_.join();
        return true;
    }

    // Waits until the last closing is over (at most 3 s after it began).
    void FinishClosing() {
        while (!closed_->load() && std::chrono::steady_clock::now() - since_ < kPatience)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        (void)Closed();
    }

private:
    static constexpr std::chrono::seconds kPatience{3};
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(true);
    std::chrono::steady_clock::time_point since_{};
};

}  // namespace orv::platform::audio
