// Closes the JACK clients of a server that went away (a sound stream, MIDI clients) on a thread of
// its own.
//
// Closing them may take a second (RtAudio closes a lost stream itself, and the stream's own closing
// waits for that), and libjack may keep it waiting for ever. No JACK client is to be opened
// meanwhile: a client opened while the old one closes can deadlock with it. So the owner hands what
// it lost over here and opens anew only once `Closed()` says so. A closing that has not ended after
// 3 s waits on a lock in libjack for good: it is left to itself (also when the program ends) and
// JACK is marked unusable for this run.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/jack/jack_probe.h"

namespace orv::platform::jack {

class LostClientCloser {
public:
    LostClientCloser() = default;
    LostClientCloser(const LostClientCloser&) = delete;
    LostClientCloser& operator=(const LostClientCloser&) = delete;
    ~LostClientCloser() {
        if (!thread_.joinable()) return;
        if (closed_->load())
            thread_.join();
        else
            thread_.detach();
    }

    // Takes what holds the clients and destroys it on a thread of its own (after an earlier closing
    // has ended).
    template <typename Clients>
    void Close(std::unique_ptr<Clients> clients) {
        FinishClosing();
        closed_ = std::make_shared<std::atomic<bool>>(false);
        since_ = std::chrono::steady_clock::now();
        thread_ = std::thread([clients = std::move(clients), closed = closed_]() mutable {
            clients.reset();
            closed->store(true);
        });
    }

    // Whether the last closing is over: it ended (its thread is then joined), there was none, or
    // it has waited 3 s and is left to itself (JACK is then marked unusable).
    bool Closed() {
        if (!closed_->load()) {
            if (std::chrono::steady_clock::now() - since_ < kPatience) return false;
            MarkClientLibraryStuck();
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

}  // namespace orv::platform::jack
