#include "engine/frame_follow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orv;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kLeaderPeriod = 40 * kMs;  // 25 frames per second

// One leader message: the frame it carries and when the follower's receiving thread got it.
struct Message {
    int32_t frame;
    int64_t arrives;
};

// The leader as the follower hears it: frame `first + k` (looping at `loop`) is sent at
// k * period; `arrival` turns the send time of message k into its arrival time (or -1: lost).
// `hold` (a frame index range) makes the leader hold its frame there, as a paused leader does.
struct Leader {
    int32_t first = 100;
    int32_t loop = 300;
    int64_t holdFrom = -1, holdTo = -1;  // message indexes while which the frame does not move

    int32_t FrameOfIndex(int64_t k) const {
        int64_t moved = k;
        if (holdFrom >= 0 && k > holdFrom) moved = k < holdTo ? holdFrom : k - (holdTo - holdFrom);
        return static_cast<int32_t>((first + moved) % loop);
    }
    // What the leader shows at `t` (its frame changes as it sends).
    int32_t FrameAt(int64_t t) const { return FrameOfIndex(t / kLeaderPeriod); }
};

struct Case {
    std::string name;
    Leader leader;
    std::function<int64_t(int64_t k, int64_t sent)> arrival;
};

// The follower samples its clock once per rendered frame, slightly slower than the leader and
// out of phase with it; before each sample it takes every message that has arrived.
struct Followed {
    int worst = 0;             // the most frames the follower showed apart from the leader
    int worstLastHeard = 0;    // the same for showing the last frame heard (how the script bites)
};

int Apart(int32_t a, int32_t b, int32_t loop) {
    const int d = std::abs(a - b) % loop;
    return std::min(d, loop - d);
}

Followed Follow(const Case& c, int64_t seconds) {
    std::vector<Message> messages;
    for (int64_t k = 0; k * kLeaderPeriod < seconds * 1000 * kMs; ++k) {
        const int64_t at = c.arrival(k, k * kLeaderPeriod);
        if (at >= 0) messages.push_back({c.leader.FrameOfIndex(k), at});
    }
    // The receiving thread hands them on in the order they arrive.
    std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) { return a.arrives < b.arrives; });
    LeaderFrameClock clock;
    FollowerStep step;
    Followed run;
    size_t next = 0;
    int32_t shown = -1, lastTarget = -1, lastHeard = -1;
    const int64_t followerPeriod = 40'100'000;  // 24.94 frames per second
    for (int64_t t = 17 * kMs; t < seconds * 1000 * kMs; t += followerPeriod) {
        while (next < messages.size() && messages[next].arrives <= t) {
            clock.Heard(messages[next].frame, messages[next].arrives);
            lastHeard = messages[next].frame;
            ++next;
        }
        int32_t target = 0;
        if (!clock.FrameAt(t, &target)) continue;
        target %= c.leader.loop;
        const int32_t advance = target != lastTarget ? 1 : 0;
        lastTarget = target;
        shown = step.Next(shown, target, advance, c.leader.loop);
        if (t < 1000 * kMs) continue;  // a second to learn the leader's pace
        const int32_t truth = c.leader.FrameAt(t);
        run.worst = std::max(run.worst, Apart(shown, truth, c.leader.loop));
        run.worstLastHeard = std::max(run.worstLastHeard, Apart(lastHeard, truth, c.leader.loop));
    }
    return run;
}

TEST(FrameFollow, TheFollowerStaysWithinTwoFramesOfTheLeaderWhateverTheArrivals) {
    Leader plain;
    Leader looping;
    looping.first = 250;
    Leader holding;
    holding.holdFrom = 100;  // four seconds in, the leader holds for two seconds
    holding.holdTo = 150;
    const std::vector<Case> cases = {
        {"on time", plain, [](int64_t, int64_t sent) { return sent + kMs; }},
        // Every fifth message 110 ms late, after the ones sent behind it.
        {"late", plain, [](int64_t k, int64_t sent) { return sent + (k % 5 == 0 ? 110 : 1) * kMs; }},
        // The receiving thread gets no processor for 150 ms of every 600: what was sent meanwhile
        // comes in one bunch.
        {"bunched", plain,
         [](int64_t, int64_t sent) {
             const int64_t in = sent % (600 * kMs);
             return in < 150 * kMs ? sent - in + 150 * kMs : sent + kMs;
         }},
        // Arrival anywhere from 1 to 90 ms after sending, and one message in seven lost.
        {"scattered", plain,
         [](int64_t k, int64_t sent) { return k % 7 == 3 ? -1 : sent + (1 + (k * 37) % 90) * kMs; }},
        {"looping", looping, [](int64_t k, int64_t sent) { return sent + (k % 4 == 0 ? 110 : 2) * kMs; }},
        {"holding", holding, [](int64_t k, int64_t sent) { return sent + (k % 5 == 0 ? 110 : 1) * kMs; }},
    };
    for (const Case& c : cases) {
        const Followed run = Follow(c, 12);
        EXPECT_LE(run.worst, 2) << c.name;
        if (c.name != "on time") {
            // The arrivals are bad enough that showing the last frame heard falls further behind.
            EXPECT_GT(run.worstLastHeard, 2) << c.name;
        }
    }
}

TEST(FrameFollow, TheClockReadsTheLeaderOffTheEarliestArrivalsAndCapsWhenItFallsSilent) {
    LeaderFrameClock clock;
    int32_t frame = -1;
    EXPECT_FALSE(clock.FrameAt(0, &frame));
    // Frames 0..9 on time, 40 ms apart: the rate is learnt.
    for (int k = 0; k < 10; ++k) clock.Heard(k, k * kLeaderPeriod);
    EXPECT_NEAR(clock.FramesPerSecond(), 25.0, 0.01);
    ASSERT_TRUE(clock.FrameAt(9 * kLeaderPeriod + 39 * kMs, &frame));
    EXPECT_EQ(frame, 9);
    ASSERT_TRUE(clock.FrameAt(10 * kLeaderPeriod + 1 * kMs, &frame));
    EXPECT_EQ(frame, 10);  // not heard yet, but due
    // Frame 10 arrives 35 ms late: the line does not drop back to it.
    clock.Heard(10, 10 * kLeaderPeriod + 35 * kMs);
    ASSERT_TRUE(clock.FrameAt(11 * kLeaderPeriod + 1 * kMs, &frame));
    EXPECT_EQ(frame, 11);
    // Silence: never more than two frames beyond the highest frame heard.
    ASSERT_TRUE(clock.FrameAt(60 * kLeaderPeriod, &frame));
    EXPECT_EQ(frame, 10 + LeaderFrameClock::kMostAhead);
    // A jump (a seek, a loop) starts a new line at once.
    clock.Heard(500, 12 * kLeaderPeriod);
    ASSERT_TRUE(clock.FrameAt(12 * kLeaderPeriod, &frame));
    EXPECT_EQ(frame, 500);
    // A leader that holds its frame is not run away from.
    for (int k = 13; k < 30; ++k) clock.Heard(500, k * kLeaderPeriod);
    ASSERT_TRUE(clock.FrameAt(30 * kLeaderPeriod, &frame));
    EXPECT_EQ(frame, 500);
    EXPECT_EQ(clock.FramesPerSecond(), 0.0);
}

TEST(FrameFollow, TheStepTakesOneFrameDifferencesAtItsOwnPaceAndLargerOnesAtOnce) {
    struct Row {
        const char* name;
        std::vector<int32_t> targets;  // the leader's frame at each step (movie of 100 frames)
        std::vector<int32_t> shown;    // what the follower shows, starting from frame 10
    };
    const std::vector<Row> rows = {
        {"in step", {11, 12, 13}, {11, 12, 13}},
        {"one ahead once", {12, 13, 14}, {11, 13, 14}},
        {"one ahead twice", {12, 14, 15}, {11, 14, 15}},
        {"one behind once, leader holding", {9, 10, 10}, {9, 10, 10}},
        {"three ahead", {14, 15}, {14, 15}},
        {"round the loop the short way", {99, 0, 1}, {99, 0, 1}},
    };
    for (const Row& r : rows) {
        FollowerStep step;
        int32_t shown = 10, last = 10;
        std::vector<int32_t> got;
        for (int32_t target : r.targets) {
            const int32_t advance = target != last ? 1 : 0;
            last = target;
            shown = step.Next(shown, target, advance, 100);
            got.push_back(shown);
        }
        EXPECT_EQ(got, r.shown) << r.name;
    }
    FollowerStep fresh;
    EXPECT_EQ(fresh.Next(-1, 42, 1, 100), 42);  // nothing shown yet: straight to the leader
}

}  // namespace
