// What the RtAudio sound output and sound input share: one RtAudio stream under a lock, started,
// stopped and closed with the care a JACK server that goes away asks for (see JackStreamWatch).
// Internal to the audio layer.
#pragma once

#include <rtaudio/RtAudio.h>

#include <memory>
#include <mutex>

#include "platform/audio/jack_stream_watch.h"

namespace orv::platform::audio {

class RtAudioStream {
public:
    explicit RtAudioStream(RtAudio::Api api) : rt_(std::make_unique<RtAudio>(api)), api_(api) {
        rt_->showWarnings(false);
    }
    // Stops and closes the stream; a stream whose server went away and whose closing never ended
    // is left as it is (destroying it would wait on that closing for ever): it stays, unreachable.
    ~RtAudioStream() {
        std::lock_guard lock(m_);
        if (!WaitForServerShutdownClose()) {
            (void)rt_.release();
            return;
        }
        try {
            if (rt_->isStreamRunning()) rt_->abortStream();
            if (rt_->isStreamOpen()) rt_->closeStream();
        } catch (const RtAudioError&) {
        }
    }
    RtAudioStream(const RtAudioStream&) = delete;
    RtAudioStream& operator=(const RtAudioStream&) = delete;

    // For opening the stream and asking about devices (before it runs).
    RtAudio& rt() { return *rt_; }
    RtAudio::Api api() const { return api_; }
    // The stream's rate and buffer size once opened (for the watch's patience).
    void SetOpened(int rate, int frames) { rate_ = rate, frames_ = frames; }

    bool Start() {
        std::lock_guard lock(m_);
        try {
            if (stuck_ || !rt_->isStreamOpen()) return false;
            watch_.StartLooking();
            if (!rt_->isStreamRunning()) rt_->startStream();
            return true;
        } catch (const RtAudioError&) {
            return false;
        }
    }
    // Aborted rather than drained: draining a JACK stream waits for callbacks that a server
    // which went away never makes (and waits on a lock it does not hold).
    void Stop() {
        std::lock_guard lock(m_);
        if (!WaitForServerShutdownClose()) return;
        try {
            if (rt_->isStreamRunning()) rt_->abortStream();
        } catch (const RtAudioError&) {
        }
    }
    // Also false, for good, for a JACK stream left running by a closing that never ended (see
    // JackStreamWatch::ClosingNeverEnded): JACK is then marked unusable for this run.
    bool IsRunning() const {
        std::lock_guard lock(m_);
        if (stuck_ || !rt_->isStreamOpen() || !rt_->isStreamRunning()) return false;
        if (api_ == RtAudio::UNIX_JACK && watch_.ClosingNeverEnded()) {
            stuck_ = true;
            jack::MarkClientLibraryStuck();
            return false;
        }
        return true;
    }
    // From the stream's callback.
    void Beat() { watch_.Beat(); }

private:
    // False when the stream must be left alone (see JackStreamWatch). With the lock held.
    bool WaitForServerShutdownClose() {
        if (api_ != RtAudio::UNIX_JACK) return true;
        if (stuck_) return false;
        stuck_ = watch_.WaitIfServerLost([this] { return rt_->isStreamRunning(); }, [this] { return rt_->isStreamOpen(); },
                                         rate_, frames_) == JackStreamWatch::Outcome::Stuck;
        return !stuck_;
    }

    mutable std::mutex m_;
    std::unique_ptr<RtAudio> rt_;
    RtAudio::Api api_;
    mutable bool stuck_ = false;  // left to RtAudio's own closing, which never ended
    int rate_ = 0, frames_ = 0;
    mutable JackStreamWatch watch_;
};

}  // namespace orv::platform::audio
