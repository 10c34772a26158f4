/*
 * Checks the fader engine by stepping whole fades and comparing the value reported at each step.
 * Tests create a set, start a fade on a channel, then let Steps drive DoActiveGenFaders, which
 * reaches Record through the set's callback. Record appends to the shared gReported, which Steps
 * empties before every step, so a silent step can be told from a reporting one.
 */
#include "sequencer/timed_faders.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

std::vector<int32_t> gReported;
void Record(TIMEDCHANGES* c) { gReported.push_back(c->current); }

// Steps the set `steps` times and answers what each step reported (-1 for a silent step).
std::vector<int32_t> Steps(AUTOFADE* set, int steps) {
    std::vector<int32_t> out;
    for (int i = 0; i < steps; ++i) {
        gReported.clear();
        DoActiveGenFaders(set);
        // Keeps only the last report and drops its channel, so tests fade one channel at a time.
        out.push_back(gReported.empty() ? -1 : gReported.back());
    }
    return out;
}

TEST(TimedFaders, FixedStepModeReachesTheTargetOnTheFinalStep) {
    auto set = CreateAUTOFADE(nullptr, &Record, 2);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->channels[1].channel, 1);
    StartGenFader(&set->channels[0], 255, 10);
    // The step has 8 fractional bits: 255 * 256 / 10 = 6528, or 25.5 units, hence the alternating
    // gains of 25 and 26 below.
    EXPECT_EQ(set->channels[0].step, 6528);
    EXPECT_EQ(Steps(set.get(), 12),
              (std::vector<int32_t>{-1, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255, -1}));
    EXPECT_EQ(set->channels[0].state & 3, 0);
    // Downwards too.
    StartGenFader(&set->channels[0], 0, 5);
    EXPECT_EQ(Steps(set.get(), 6), (std::vector<int32_t>{-1, 204, 153, 102, 51, 0}));
}

TEST(TimedFaders, ErrorTermModeMovesAtMostOneUnitPerStep) {
    auto set = CreateAUTOFADE(nullptr, &Record, 1);
    StartGenFader(&set->channels[0], 5, 10);
    // Five units over ten steps move on every other one; the closing step reports the target again
    // though it was already reached.
    EXPECT_EQ(Steps(set.get(), 11), (std::vector<int32_t>{-1, 1, -1, 2, -1, 3, -1, 4, -1, 5, 5}));
    EXPECT_EQ(set->channels[0].state & 3, 0);
}

TEST(TimedFaders, ZeroStepsNoChangeNegativeStepsAndPresets) {
    auto set = CreateAUTOFADE(nullptr, &Record, 1);
    TIMEDCHANGES* c = &set->channels[0];
    StartGenFader(c, 90, 0);
    EXPECT_EQ(Steps(set.get(), 2), (std::vector<int32_t>{90, -1}));
    StartGenFader(c, 90, 10);  // already there: idle, nothing reported
    EXPECT_EQ(c->state & 3, 0);
    EXPECT_EQ(Steps(set.get(), 1), (std::vector<int32_t>{-1}));
    StartGenFader(c, 0, -4);  // refused
    EXPECT_EQ(c->state & 3, 0);
    EXPECT_EQ(c->current, 90);

    // A preset during a fixed-step fade moves the value; the fade goes on from its accumulator.
    PresetOneFader(set.get(), 0, 0);
    StartGenFader(c, 200, 4);  // 50 a step
    // The first step after a start is silent, so two steps advance the value only once.
    Steps(set.get(), 2);
    EXPECT_EQ(c->current, 50);
    PresetGenFaders(set.get(), 7);
    EXPECT_EQ(c->current, 7);
    // Continues from 50, not from the preset 7.
    EXPECT_EQ(Steps(set.get(), 3), (std::vector<int32_t>{100, 150, 200}));
    PresetOneFader(set.get(), 5, 1);  // out of range: ignored
    DoActiveGenFaders(nullptr);
    EXPECT_EQ(CreateAUTOFADE(nullptr, &Record, 0), nullptr);
}

TEST(TimedFaders, FadeTimesBecomeStepsAtTheDriversRate) {
    const ENCODED_SMPTE_FRAME t{1, 2, 3, 60};
    // The final 60 counts as half a second: 5 steps here, 20 at 40 Hz.
    EXPECT_EQ(FadeStepsAt10Hz(t), 36000 + 1200 + 30 + 5);
    EXPECT_EQ(FadeStepsAt40Hz(t), 144000 + 4800 + 120 + 20);
}

}  // namespace
}  // namespace orv
