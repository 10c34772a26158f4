// Following another machine's frame. The leader sends its layer's frame once per rendered frame;
// on a busy computer those messages arrive late, or bunched after a pause of the receiving
// thread. The follower therefore does not show the last frame heard: it keeps a line through the
// frames heard and their receipt times, at the rate the leader is seen to play, and reads the
// leader's frame off that line at the moment it samples its clocks. A message that arrives late
// lies below the line and does not pull it back; a message above it moves the line up.
//
// All times are monotonic nanoseconds, given by the caller (the receipt time is taken by the
// receiving thread as the message arrives), so the clock can be driven from a script.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orv {

class LeaderFrameClock {
public:
    // A leader frame heard at `nanos`.
    void Heard(int32_t frame, int64_t nanos);
    // The leader's frame at `nanos` (false before anything was heard). Never more than
    // kMostAhead frames beyond the highest frame heard, so a leader that falls silent is not
    // run away from.
    bool FrameAt(int64_t nanos, int32_t* frame) const;
    // The leader's rate in frames per second as seen (0 until it is known, or while it holds).
    double FramesPerSecond() const { return rate_ * 1e9; }
    void Reset() { *this = LeaderFrameClock{}; }

    static constexpr int32_t kMostAhead = 2;
    // A frame further than this from the line is a jump (a seek, a loop, a pause, a restart).
    static constexpr double kJumpFrames = 3.0;

private:
    struct Heard_ {
        int32_t frame;
        int64_t nanos;
        bool onTime;
    };
    void StartLine(int32_t frame, int64_t nanos);
    void Learn();
    double Line(int64_t nanos) const;  // the line's frame at `nanos` (needs a frame heard)

    static constexpr size_t kWindow = 32;
    std::array<Heard_, kWindow> window_{};  // the frames heard on the current line, oldest first
    size_t count_ = 0;
    bool have_ = false;
    int64_t lastNanos_ = 0;
    // The line is the highest of the frames heard carried forward at this rate to the time asked.
    double rate_ = 0;  // frames per nanosecond
};

// The follower's own step for one rendered frame: from the frame it shows (`shown`, -1 before it
// showed one) toward the leader's frame as read off the clock (`target`), both already in the
// follower's movie of `count` frames. Off by more than one frame it steps to the target; off by
// one it keeps its own pace one frame more, and corrects when the difference stays, so a single
// late message does not make it stutter. `ownAdvance` is what its own pace adds a frame (1 while
// the leader plays, 0 while it holds).
class FollowerStep {
public:
    int32_t Next(int32_t shown, int32_t target, int32_t ownAdvance, int32_t count);
    void Reset() { offByOne_ = 0; }

private:
    int offByOne_ = 0;  // the sign of a one-frame difference seen the frame before (0: none)
};

}  // namespace orv
