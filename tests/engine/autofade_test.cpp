/*
 * Runs the engine's automatic fades one render step at a time and compares the parameter after
 * each step with a sequence worked out by hand. All tests but the lookup one go through Run, which
 * writes a starting value, hands the engine a cue entry and then steps layer 0. The engine is
 * reset per test, not per Run, so successive runs within a test share the layer's state. The
 * expected numbers rest on 25 render steps per second, or 0.04 s a step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/util.h"
#include "support/engine_test_support.h"

namespace {

using namespace orv;

class AutoFades : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        Rand1(4711);
    }

    // Starts a fade on a layer parameter named by its path, from `start`, and returns the values
    // after each of `steps` render steps.
    static std::vector<float> Run(const char* path, int type, float a, float b, float seconds, float option, float start,
                                  int steps) {
        const ONE_CONTROLLER_DEF* row = GetControllerFromXMLName(path);
        EXPECT_NE(row, nullptr);
        // The start value must go in before the cue, because a fade such as kFadeTo sets out from
        // the value already there.
        SetOrvIIIParamFromControllerFloat(0, row->parameterNumber, start);
        ONEORVANEIIICUEPARAMETER e;
        e.parameterNumber = row->parameterNumber;
        e.fadeType = type;
        e.value = a;
        e.value2 = b;
        e.seconds = seconds;
        e.option = option;
        SetOrvIIIParamFromCue(0, &e);
        std::vector<float> out;
        for (int i = 0; i < steps; ++i) {
            orvtest::StepLayer(0);
            out.push_back(GetGLMovie(0)->parameters[static_cast<size_t>(row->parameterNumber)].value.load());
        }
        return out;
    }
};

TEST_F(AutoFades, FadeTypesGiveTheirValueSequences) {
    // The length of `expected` also decides how many steps are run, so a repeated last value
    // checks that the fade stays put once it has ended.
    struct Case {
        const char* name;
        int type;
        float a, b, seconds, option, start;
        std::vector<float> expected;
    };
    const float k2pi = 6.283185307f;
    // Steps are 0.04 s: a fade from 1 to 0 in 0.16 s takes four steps of 0.25. kFadeTo has already
    // moved on its first step, while the sine fade and the repeat show `a` first and so run one
    // step later. The smoothstep row follows 3t² - 2t³: t = 0.25 gives 0.1875 - 0.03125 = 0.15625.
    const Case cases[] = {
        {"fade to", kFadeTo, 1, 0, 0.2f, 0, 0, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}},
        {"fade to down", kFadeTo, 0, 0, 0.16f, 0, 1, {0.75f, 0.5f, 0.25f, 0.0f, 0.0f}},
        {"fade to time 0", kFadeTo, 0.5f, 0, 0, 0, 0, {0.5f, 0.5f}},
        {"fade to negative time", kFadeTo, 0.5f, 0, -3, 0, 0, {0.5f, 0.5f}},
        {"snap", kFadeSnap, 0.3f, 0, 5, 0, 0, {0.3f, 0.3f}},
        {"snap fade", kFadeSnapFade, 0, 1, 0.16f, 0, 0.5f, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
        {"snap wait snap", kFadeSnapWaitSnap, 0.3f, 0.9f, 0.08f, 0, 0, {0.3f, 0.3f, 0.9f, 0.9f}},
        {"snap wait snap time 0", kFadeSnapWaitSnap, 0.3f, 0.9f, 0, 0, 0, {0.9f, 0.9f}},
        {"wait snap", kFadeWaitSnap, 0.7f, 0, 0.08f, 0, 0.2f, {0.2f, 0.2f, 0.7f, 0.7f}},
        {"sine fade linear", kFadeSineFade, 0, 1, 0.16f, 0, 0, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
        {"sine fade smoothstep", kFadeSineFade, 0, 1, 0.16f, 3, 0, {0.0f, 0.15625f, 0.5f, 0.84375f, 1.0f}},
        {"sine fade time 0 keeps the first value", kFadeSineFade, 0.4f, 1, 0, 0, 0, {0.4f, 0.4f}},
        {"cosine", kFadeCosine, 1, 0, 1, 0, 0, {1.0f}},
        {"fade repeat", kFadeRepeat, 0, 1, 0.2f, 0, 0, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.0f, 0.2f}},
        {"fade repeat time 0", kFadeRepeat, 0.3f, 1, 0, 0, 0, {0.3f, 0.3f}},
        {"auto fade keeps the value", kFadeAuto, 0.3f, 0, 2, 1, 0.6f, {0.3f, 0.3f}},
        {"unknown type keeps the value", 77, 0.3f, 0, 2, 1, 0.6f, {0.3f, 0.3f}},
        {"off changes nothing", kFadeOff, 0.3f, 0, 2, 1, 0.6f, {0.6f, 0.6f}},
    };
    for (const Case& c : cases) {
        const auto got = Run("Layer/Int", c.type, c.a, c.b, c.seconds, c.option, c.start, static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5) << c.name << " step " << i + 1;
        // The tolerance above would accept a fade that stops just short of its end, so the last
        // value is compared exactly.
        EXPECT_EQ(got.back(), c.expected.back()) << c.name << ": does not land exactly";
    }
    // Sine: 0.5 + 0.5 sin(2 pi k / 25) on step k + 1, the same again one period later.
    const auto sine = Run("Layer/Int", kFadeSine, 1, 0, 1, 0, 0, 27);
    for (int k = 0; k < 27; ++k) EXPECT_NEAR(sine[static_cast<size_t>(k)], 0.5f + 0.5f * std::sin(k2pi * k / 25.0f), 2e-3) << k;
    // One second is 25 steps, so index 25 is a full period after index 0.
    EXPECT_NEAR(sine[25], sine[0], 2e-3);
}

TEST_F(AutoFades, SigmoidSineFadeStartsJustAboveAAndEndsOnB) {
    // Size is used because its internal range of -8 to 8 has room for 1 and 3, which Int's 0 to 1
    // has not.
    const auto v = Run("Layer/Size", kFadeSineFade, 1, 3, 0.4f, 2, 0, 11);
    EXPECT_GT(v[0], 1.0f);
    // The curve starts at 1 / (1 + e^6) = 0.002473 of the way rather than at 0, hence 1 + 2 *
    // 0.002473 = 1.004946.
    EXPECT_NEAR(v[0], 1.0f + 2.0f * 0.002473f, 1e-4);
    EXPECT_EQ(v[10], 3.0f);
}

TEST_F(AutoFades, RandomAndFlipHoldTheirValues) {
    // Random with time 0 renews every step, within the two values.
    auto r = Run("Layer/Int", kFadeRandom, 0.2f, 0.8f, 0, 0, 0, 20);
    std::set<float> distinct(r.begin(), r.end());
    // More than half of the 20 draws must differ, which leaves room for chance repeats.
    EXPECT_GT(distinct.size(), 10u);
    for (float x : r) {
        EXPECT_GE(x, 0.2f);
        EXPECT_LE(x, 0.8f);
    }
    // With one second at 25 frames per second a value holds for 26 steps.
    r = Run("Layer/Int", kFadeRandom, 0.2f, 0.8f, 1, 0, 0, 27);
    for (int i = 1; i < 26; ++i) EXPECT_EQ(r[static_cast<size_t>(i)], r[0]);
    EXPECT_NE(r[26], r[0]);
    // Flip alternates after each hold (hold 0: every step).
    r = Run("Layer/Int", kFadeFlip, 0.0f, 1.0f, 0, 0, 0, 4);
    // The first value shown is the second one, `b`, not `a`.
    EXPECT_EQ(r, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
}

TEST_F(AutoFades, TableLookupsWrapAndNeverIndexOutside) {
    EXPECT_FLOAT_EQ(sinLookup(0.0f), 0.0f);
    EXPECT_NEAR(sinLookup(1.5707963f), 1.0f, 1e-5);
    EXPECT_NEAR(cosineLookup(0.0f), 1.0f, 1e-5);
    EXPECT_NEAR(sinLookup(-1.5707963f), -1.0f, 1e-3);
    // 3e38 is far outside the range of int64_t, so such an angle cannot simply be cast to a table
    // index.
    for (float x : {1e9f, -1e9f, 3e38f, -3e38f, std::nanf(""), INFINITY}) {
        const float s = sinLookup(x);
        // Both comparisons are false for NaN, so a NaN result fails here too.
        EXPECT_TRUE(s >= -1.0f && s <= 1.0f) << x;
    }
    EXPECT_FLOAT_EQ(sigmoid(0.0f), 0.5f);
    EXPECT_STREQ(GetFadeTypeName(100), "Fade repeat");
    EXPECT_EQ(GetFadeTypeName(99), nullptr);
}

TEST_F(AutoFades, CancelTakesTheNewValueAndEndsTheFade) {
    Run("Layer/Int", kFadeSine, 1, 0, 1, 0, 0, 3);
    SetOrvIIIParamFromController(0, 7, 51);
    orvtest::StepLayer(0);
    // Controller value 51 of 0 to 255 maps to 51 / 255 = 0.2 in the internal range of 0 to 1.
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[7].value.load(), 0.2f);
    ONEORVANEIIICUEPARAMETER entry;
    GetOrvIIICurrentFadeParametersForCueEdit(0, 7, &entry);
    EXPECT_EQ(entry.fadeType, 0);
}

}  // namespace
