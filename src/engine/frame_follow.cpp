#include "engine/frame_follow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orv {

namespace {
// The rate is read off the frames heard once they span this long: a shorter span is too easily
// fooled by messages that arrive bunched.
constexpr int64_t kShortestSpan = 120'000'000;  // 120 ms
// The line is drawn through the frames heard this long before the newest one: a message later
// than that is rare, and a leader that itself fell behind (its own computer busy) is not run
// ahead of for longer.
constexpr int64_t kLineSpan = 250'000'000;  // 250 ms
// Faster than a frame a millisecond is not a movie playing.
constexpr double kFastestRate = 1e-6;  // frames per nanosecond
}  // namespace

void LeaderFrameClock::StartLine(int32_t frame, int64_t nanos) {
    window_[0] = {frame, nanos, true};
    count_ = 1;
}

void LeaderFrameClock::Learn() {
    // From the first to the last frame that came on time: a late one would tilt the line.
    size_t a = 0, b = count_;
    while (a < count_ && !window_[a].onTime) ++a;
    while (b > a && !window_[b - 1].onTime) --b;
    if (b < a + 2) return;
    const Heard_& first = window_[a];
    const Heard_& last = window_[b - 1];
    const int64_t span = last.nanos - first.nanos;
    if (span < kShortestSpan) return;
    const double r = static_cast<double>(last.frame - first.frame) / static_cast<double>(span);
    rate_ = std::clamp(r, 0.0, kFastestRate);
}

void LeaderFrameClock::Heard(int32_t frame, int64_t nanos) {
    if (have_ && nanos < lastNanos_) nanos = lastNanos_;  // times never run back
    lastNanos_ = nanos;
    if (!have_) {
        have_ = true;
        StartLine(frame, nanos);
        return;
    }
    // Against the line without its cap: a leader that moved on further than the cap is a jump too.
    const double line = Line(nanos);
    if (std::fabs(frame - line) > kJumpFrames) {
        // The rate seen so far stays until the new line shows its own, unless the leader holds.
        if (frame == window_[count_ - 1].frame) rate_ = 0;
        StartLine(frame, nanos);
        return;
    }
    if (count_ == kWindow) {
        std::move(window_.begin() + 1, window_.end(), window_.begin());
        --count_;
    }
    // Half a frame below the line is late; on or above it, on time.
    window_[count_++] = {frame, nanos, frame - line > -0.5};
    Learn();
}

double LeaderFrameClock::Line(int64_t nanos) const {
    double line = -1e300;
    const int64_t from = window_[count_ - 1].nanos - kLineSpan;
    for (size_t i = 0; i < count_; ++i) {
        const Heard_& h = window_[i];
        if (h.nanos < from) continue;
        line = std::max(line, h.frame + rate_ * static_cast<double>(std::max<int64_t>(0, nanos - h.nanos)));
    }
    return line;
}

bool LeaderFrameClock::FrameAt(int64_t nanos, int32_t* frame) const {
    if (!have_ || count_ == 0) return false;
    int32_t highest = window_[count_ - 1].frame;
    for (size_t i = 0; i < count_; ++i)
        if (window_[i].nanos >= window_[count_ - 1].nanos - kLineSpan) highest = std::max(highest, window_[i].frame);
    // A whisker over the floor: a line that reaches a frame on the dot is at that frame.
    const double at = std::floor(Line(nanos) + 1e-6);
    *frame = static_cast<int32_t>(std::min<double>(at, static_cast<double>(highest) + kMostAhead));
    return true;
}

int32_t FollowerStep::Next(int32_t shown, int32_t target, int32_t ownAdvance, int32_t count) {
    if (shown < 0 || count <= 0) {
        offByOne_ = 0;
        return target;
    }
    const int32_t natural = ((shown + ownAdvance) % count + count) % count;
    // The difference the short way round the movie's loop.
    int32_t diff = ((target - natural) % count + count) % count;
    if (diff > count / 2) diff -= count;
    if (diff == 0 || std::abs(diff) > 1) {
        offByOne_ = 0;
        return target;
    }
    const int sign = diff > 0 ? 1 : -1;
    if (offByOne_ == sign) {  // off by one a second frame running: correct
        offByOne_ = 0;
        return target;
    }
    offByOne_ = sign;
    return natural;
}

}  // namespace orv
