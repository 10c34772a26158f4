/*
 * Feeds parameter values into the engine's layers from controller, cue, DMX and remote inputs,
 * then reads back the slots to see what was stored, converted or refused. A setter either writes
 * the slot at once or leaves a fade in it, and the tests call StepLayer to move that fade one
 * frame at a time. The tests work on shared engine state, so the fixture resets it before each
 * one. Tests that depend on layer options or editor labels also wire the program, and must undo
 * that themselves because the fixture has no tear-down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/wiring.h"
#include "colourfx/options.h"
#include "support/engine_test_support.h"

namespace {

using namespace orv;

class ParameterSetters : public ::testing::Test {
protected:
    void SetUp() override { orvtest::ResetEngineState(); }
    // Reads the stored internal value, not controller units. GetGLMovie returns null past the live
    // layer count, so the layer must be live when this is called.
    static float V(int layer, int p) { return GetGLMovie(layer)->parameters[static_cast<size_t>(p)].value.load(); }
};

TEST_F(ParameterSetters, ControllerValuesRoundTripForEveryIntensityValue) {
    // Tries every value because c / 255 is often inexact as a float: a way back that truncated a
    // product just under c would return c - 1, and a few samples could miss it.
    for (int c = 0; c <= 255; ++c) {
        SetOrvIIIParamFromController(0, 7, c);
        int32_t back = -1;
        const char* name = nullptr;
        ASSERT_TRUE(GetOrvIIIParamForController(0, 7, &back, &name));
        EXPECT_EQ(back, c);
        EXPECT_STREQ(name, "Int");
    }
    SetOrvIIIParamFromController(0, 7, 128);
    EXPECT_FLOAT_EQ(V(0, 7), 128.0f / 255.0f);
}

TEST_F(ParameterSetters, ScaleConversionsBothWays) {
    struct Case {
        int param, controller;
        float internal;
    };
    // Each row fixes one parameter's scale: parameter 5 uses 250 steps per unit (160 / 250 =
    // 0.64), 14 uses 400 (8000 / 400 = 20), and 2 passes through unchanged.
    const Case cases[] = {
        {5, 160, 0.64f}, {5, -2000, -8.0f}, {14, 8000, 20.0f}, {19, -100, -0.5f}, {62, 255, 1.0f},
        {69, 65535, 1.0f}, {2, 1440, 1440.0f}, {198, 7200, 720.0f}, {197, 100, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RescaleOrvIIIParamInCueControllerToInternal(c.param, c.controller), c.internal, 1e-5) << c.param;
        // The integer side gets no tolerance, so a result that truncated to 159 instead of 160
        // would fail.
        EXPECT_EQ(RescaleOrvIIIParamInCueInternalToController(c.param, c.internal), c.controller) << c.param;
    }
    // Truncated toward zero, no row gives 0, values that are not numbers give 0.
    EXPECT_EQ(RescaleOrvIIIParamInCueInternalToController(38, 0.002f), 0);
    EXPECT_EQ(RescaleOrvIIIParamInCueInternalToController(38, 0.004f), 1);
    // -0.01 x 250 is -2.5, which truncates to -2; rounding down would give -3.
    EXPECT_EQ(RescaleOrvIIIParamInCueInternalToController(5, -0.01f), -2);
    EXPECT_EQ(RescaleOrvIIIParamInCueInternalToController(12, 1.0f), 0);
    EXPECT_FLOAT_EQ(RescaleOrvIIIParamInCueControllerToInternal(12, 5), 0.0f);
    // Converting NaN or infinity to an integer is undefined in C++, so both have to be caught
    // before the cast.
    EXPECT_EQ(RescaleOrvIIIParamInCueInternalToController(7, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(RescaleOrvIIIParamInCueInternalToController(7, std::numeric_limits<float>::infinity()), 0);
}

TEST_F(ParameterSetters, DmxValuesIn8And16Bit) {
    struct Case {
        int param;
        bool sixteen;
        int raw;
        float expected;
    };
    // One straight line over 0..65535 would miss these values: its middle is 32767.5, yet 32768
    // must give exactly 0, and parameters 14 and 15 give 0 just beside the centre too. The last
    // rows hold raw values outside the channel's range to its ends, so 300 gives 1 and -4 gives 0.
    const Case cases[] = {
        {2, true, 32768, 0.0f},     {2, true, 49153, 720.0f},  {2, true, 16383, -720.0f}, {2, true, 65535, 1440.0f},
        {2, true, 0, -1440.0f},     {3, true, 24576, -360.0f}, {2, false, 255, 1440.0f},  {2, false, 0, -1440.0f},
        {14, true, 32769, 0.0f},    {15, true, 32767, 0.0f},   {14, true, 65535, 20.0f},  {7, false, 255, 1.0f},
        {7, true, 65535, 1.0f},     {7, false, 300, 1.0f},     {7, false, -4, 0.0f},      {7, true, 70000, 1.0f},
    };
    for (const Case& c : cases) {
        // Keeps a value or a running fade from the previous row out of this one.
        orvtest::ResetEngineState();
        SetOrvIIIParamFromDMXInput(1, c.param, c.sixteen, c.raw);
        // Smoothing, when asked for, fades from where the fade was: step until it settles.
        for (int i = 0; i < 400; ++i) orvtest::StepLayer(1);
        EXPECT_FLOAT_EQ(V(1, c.param), c.expected) << c.param << " raw " << c.raw;
    }
    // Rotation with an 8-bit channel always takes the full-range map.
    orvtest::ResetEngineState();
    SetOrvIIIParamFromDMXInput(0, 2, false, 128);
    // 128 lands at about 5.65 degrees of the scale rather than 0, since no whole 8-bit step falls
    // on the middle of 0..255.
    EXPECT_FLOAT_EQ(V(0, 2), -1440.0f + 2880.0f * 128.0f / 255.0f);
    // 16-bit in point: the upper half comes from parameter 80.
    SetOrvIIIParamFromController(0, 80, 3);
    SetOrvIIIParamFromDMXInput(0, 30, true, 100);
    EXPECT_FLOAT_EQ(V(0, 30), 3.0f * 65536.0f + 100.0f);
    // The raw input keeps the channel's own 100, while the value holds the combined 196708.
    EXPECT_EQ(GetGLMovie(0)->parameters[30].rawInput.load(), 100);
}

TEST_F(ParameterSetters, DmxSmoothingFadesOverTheSmoothTime) {
    SetOrvIIIParamFromController(0, 33, 25);  // Smooth 25 x 0.04 = 1 s = 25 frames at 25 fps
    SetOrvIIIParamFromDMXInput(0, 5, true, 65535);
    // The raw value is written first, then the fade starts from where the fade state was (160 -> 0.64).
    orvtest::StepLayer(0);
    // One of 25 equal steps over 7.36, so the first frame shows about 0.9344.
    EXPECT_NEAR(V(0, 5), 0.64f + (8.0f - 0.64f) / 25.0f, 1e-4);
    // Runs past the 25 frames on purpose: the fade must stop at 8 and not overshoot.
    for (int i = 0; i < 30; ++i) orvtest::StepLayer(0);
    EXPECT_FLOAT_EQ(V(0, 5), 8.0f);
}

TEST_F(ParameterSetters, CueEntriesForMixSelectAndFadeOff) {
    ONEORVANEIIICUEPARAMETER e;
    e.parameterNumber = 7;
    e.fadeType = kFadeOff;
    e.value = 0.25f;
    SetOrvIIIParamFromCue(0, &e);
    EXPECT_FLOAT_EQ(V(0, 7), 1.0f);  // fade type 0 changes nothing
    e.parameterNumber = 17;
    e.value = 5;
    SetOrvIIIParamFromCue(0, &e);
    EXPECT_FLOAT_EQ(V(0, 17), 5.0f);  // mix select enable is written whatever the fade type
    // Layers 1 and 2 start enabled, so that being left alone and being switched off give different
    // results.
    SetOrvIIILayerOutputEnableFromGUI(1, 0, 1);
    SetOrvIIILayerOutputEnableFromGUI(2, 0, 1);
    e.parameterNumber = 18;
    // The mask in parameter 17 is 5 (binary 101), so only layers 0 and 2 are touched. The set is 1
    // (binary 001), which turns layer 0 on and layer 2 off.
    e.value = 1;
    SetOrvIIIParamFromCue(0, &e);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(0, 0));
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(1, 0));  // not in the mask: left alone
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(2, 0));
    EXPECT_FLOAT_EQ(V(0, 18), 0.0f);  // the slot itself is not written
    float bits = 0;
    EXPECT_TRUE(GetOrvIIIParamForCueEdit(0, 18, &bits, nullptr));
    // Built from the live enables instead of the slot: layers 0 and 1 are on, so 1 + 2 = 3.
    EXPECT_FLOAT_EQ(bits, 3.0f);
}

TEST_F(ParameterSetters, BadInputIsRefusedAndChangesNothing) {
    const float before = V(0, 7);
    SetOrvIIIParamFromController(32, 7, 0);  // layer out of range
    SetOrvIIIParamFromController(-1, 7, 0);
    SetOrvIIIParamFromController(0, 12, 0);   // no row
    SetOrvIIIParamFromController(0, 5000, 0);
    SetOrvIIIParamFromController(0, -3, 0);
    SetOrvIIIParamFromControllerFloat(0, 7, std::numeric_limits<float>::quiet_NaN());
    SetOrvIIIParamFromControllerFloat(0, 7, std::numeric_limits<float>::infinity());
    SetOrvIIParamFromRemoteInput(0, 7, std::numeric_limits<float>::quiet_NaN());
    ONEORVANEIIICUEPARAMETER e;
    e.parameterNumber = 7;
    e.fadeType = kFadeTo;
    e.value = 0.5f;
    // The target value is valid here; the infinite time alone must make the whole entry be
    // refused, leaving no fade behind.
    e.seconds = std::numeric_limits<float>::infinity();
    SetOrvIIIParamFromCue(0, &e);
    SetOrvIIIParamFromCue(0, nullptr);
    EXPECT_FLOAT_EQ(V(0, 7), before);
    EXPECT_EQ(GetGLMovie(0)->parameters[7].fadeType.load(), 0);
    // Layers past the live count do not exist for the setters.
    SetMaxOrvLayers(2, 8);
    EXPECT_EQ(GetGLMovie(8), nullptr);
    SetOrvIIIParamFromController(8, 7, 0);
    // Layer 8 has to be live again before its slot can be read. Its intensity still being 1 shows
    // the earlier write of 0 was dropped, not kept for later.
    SetMaxOrvLayers(2, 32);
    EXPECT_FLOAT_EQ(V(8, 7), 1.0f);
}

TEST_F(ParameterSetters, RemoteInputRespectsTheNotFromRemoteFlag) {
    // Remote values are stored in internal units; the controller path would have divided by 250.
    SetOrvIIParamFromRemoteInput(0, 5, 2.5f);
    EXPECT_FLOAT_EQ(V(0, 5), 2.5f);
    SetOrvIIParamFromRemoteInput(0, 300, 1.0f);  // not a layer row
    // Starts at a value the getter would not leave by chance, so an untouched output can be
    // recognised.
    float v = -1;
    EXPECT_TRUE(GetOrvIIIParameterForPlugin(0, 0, &v));  // slot without a row: true, nothing written
    EXPECT_FLOAT_EQ(v, -1.0f);
    EXPECT_FALSE(GetOrvIIIParameterForPlugin(0, 82, &v));
}

TEST_F(ParameterSetters, ResetRestoresDefaultsLeavesSyncIdAndCancelsFades) {
    SetOrvIIIParamFromController(3, 39, 7);
    ONEORVANEIIICUEPARAMETER e;
    e.parameterNumber = 5;
    e.fadeType = kFadeSine;
    e.value = 1;
    e.value2 = 0;
    e.seconds = 1;
    SetOrvIIIParamFromCue(3, &e);
    // Without a fade running at this point, the check for fade type 0 after the reset would prove
    // nothing.
    ASSERT_EQ(GetGLMovie(3)->parameters[5].fadeType.load(), kFadeSine);
    // The first argument picks the kind of reset and the second is the layer. Kind 2 leaves the
    // intensity at 1, while kind 1 below leaves it at 0.
    ResetLayerParameters(2, 3);
    EXPECT_EQ(GetGLMovie(3)->parameters[5].fadeType.load(), 0);
    EXPECT_NEAR(V(3, 5), 0.64f, 1e-5);
    EXPECT_FLOAT_EQ(V(3, 39), 7.0f);
    EXPECT_FLOAT_EQ(V(3, 29), 1.0f);
    EXPECT_FLOAT_EQ(V(3, 7), 1.0f);
    ResetLayerParameters(1, 3);
    EXPECT_FLOAT_EQ(V(3, 7), 0.0f);
}

}  // namespace

namespace {

TEST_F(ParameterSetters, ExtremeFiniteValuesAreCarriedWithoutOverflow) {
    // Close to the largest float, about 3.4e38, so even doubling it would overflow to infinity.
    const float huge = 3e38f;
    for (int p : {1, 16, 17, 18, 30, 31, 37, 80}) SetOrvIIIParamFromControllerFloat(0, p, p == 18 ? 1.0f : huge);
    ONEORVANEIIICUEPARAMETER e;
    e.parameterNumber = 18;
    e.value = -huge;
    SetOrvIIIParamFromCue(0, &e);  // no mix bits from a negative set
    e.parameterNumber = 5;
    e.fadeType = kFadeSineFade;
    e.value = 0;
    e.value2 = 1;
    // Counted in frames, this time is too large even for a 64-bit integer.
    e.seconds = 1e30f;
    e.option = huge;
    SetOrvIIIParamFromCue(0, &e);
    e.fadeType = kFadeRepeat;
    SetOrvIIIParamFromCue(1, &e);
    // The upper half comes from parameter 80, which is huge here, so multiplying it by 65536 would
    // exceed the float range.
    SetOrvIIIParamFromDMXInput(0, 30, true, 5);
    GetGLMovie(0)->frameCount = 50;
    for (int i = 0; i < 3; ++i) {
        orvtest::StepLayer(0);
        orvtest::StepLayer(1);
        CalculateCurrentNextMovieFrame_4_06(0);
    }
    int32_t in = 0, out = 0;
    GetOrvIIIMovieLoopPoints(0, &in, &out);
    EXPECT_EQ(in, 864000);  // held to the in point's range
    float v = 0;
    // Only the success of the read is checked, not the value.
    EXPECT_TRUE(GetOrvIIIParamForCueEdit(0, 16, &v, nullptr));
    int32_t c = 0;
    EXPECT_TRUE(GetOrvIIIParamForController(0, 37, &c, nullptr));
    EXPECT_GE(c, 0);  // brought back into the play range
}

}  // namespace

namespace {

// The layer's options as its options menu sets them (HIGH smoothness; the keystone and aspect
// enables), read by the parameter input through the program's own wiring.
struct Options {
    bool intensitySmooth = false, overrideSmooth = false;
    int32_t enables = 0;
};

void WireWithOptions(int32_t layer, const Options& options) {
    WireProgram(WiringOptions{.startWindowToolkit = false});
    // Has to come before the menu choices: it clears what an earlier case chose, and would wipe
    // the new choices if it ran after them.
    ResetLayerOptions();
    if (options.intensitySmooth) DoLayerOptionsMenuChoice(layer, 1003);
    if (options.overrideSmooth) DoLayerOptionsMenuChoice(layer, 2003);
    if (options.enables & kSmoothKeystone) DoLayerOptionsMenuChoice(layer, 1004);
    if (options.enables & kSmoothAspect) DoLayerOptionsMenuChoice(layer, 1005);
}

TEST_F(ParameterSetters, DmxSmoothingFollowsTheLayerOptions) {
    struct Case {
        const char* name;
        int param;
        Options options;
        float smoothParam;  // parameter 33
        bool fades;
    };
    // The rows that snap often have other smoothing sources switched on, to show that those do not
    // count. The corner row, for example, has the override and the aspect enable, but without the
    // keystone enable it still snaps.
    const Case cases[] = {
        {"intensity without smoothness snaps", 7, {}, 25, false},
        {"intensity with smoothness fades", 7, {true, false, 0}, 0, true},
        {"size takes the smooth parameter", 5, {}, 25, true},
        {"size with smooth 0 snaps", 5, {}, 0, false},
        {"size takes the override first", 5, {false, true, 0}, 0, true},
        {"corner without its enable snaps", 19, {false, true, kSmoothAspect}, 25, false},
        {"corner with its enable fades", 19, {false, true, kSmoothKeystone}, 0, true},
        {"aspect with its enable fades", 32, {false, false, kSmoothAspect}, 25, true},
        {"aspect without its enable snaps", 32, {false, false, kSmoothKeystone}, 25, false},
        {"colour parameter never fades", 8, {true, true, kSmoothKeystone | kSmoothAspect}, 25, false},
    };
    for (const Case& c : cases) {
        orvtest::ResetEngineState();
        WireWithOptions(0, c.options);
        SetOrvIIIParamFromControllerFloat(0, 33, c.smoothParam);
        // Brings the parameter to its low end and lets it settle, so the jump to 255 starts from a
        // resting value.
        SetOrvIIIParamFromDMXInput(0, c.param, false, 0);
        orvtest::StepLayer(0);
        for (int i = 0; i < 60; ++i) orvtest::StepLayer(0);
        const float low = V(0, c.param);
        SetOrvIIIParamFromDMXInput(0, c.param, false, 255);
        orvtest::StepLayer(0);
        const float afterOne = V(0, c.param);
        for (int i = 0; i < 60; ++i) orvtest::StepLayer(0);
        const float settled = V(0, c.param);
        // A snap reaches its final value in the first step, so the two readings are equal; a fade
        // is still on its way after one step.
        EXPECT_EQ(afterOne != settled, c.fades) << c.name << " " << low << " " << afterOne << " " << settled;
        if (c.fades) {
            // The type stays kFadeTo after the value has settled, so it does not tell whether a
            // fade is still moving.
            EXPECT_EQ(GetGLMovie(0)->parameters[static_cast<size_t>(c.param)].fadeType.load(), kFadeTo) << c.name;
        }
    }
    ResetLayerOptions();
    ResetAllSeams();
}

TEST_F(ParameterSetters, CueEditorLabelsAndValues) {
    WireProgram(WiringOptions{.startWindowToolkit = false});
    // The labels are the layer's colour FX's (5: hue and saturation) and geometry FX's (21: its
    // FX 2 counts movies); FX 8 names no parameter and keeps the row's own label.
    SetOrvIIIParamFromController(0, 11, 5);
    SetOrvIIIParamFromController(0, 13, 21);
    std::string label;
    float v = -1;
    EXPECT_TRUE(GetOrvIIIParamForCueEdit(0, 9, &v, &label));
    EXPECT_EQ(label, "Saturation");
    // The value pointer may be null when only the label is wanted.
    EXPECT_TRUE(GetOrvIIIParamForCueEdit(0, 36, nullptr, &label));
    EXPECT_EQ(label, "Movie Count");
    SetOrvIIIParamFromController(0, 13, 8);
    EXPECT_TRUE(GetOrvIIIParamForCueEdit(0, 35, nullptr, &label));
    EXPECT_EQ(label, "fx 1");
    EXPECT_TRUE(GetOrvIIIParamForCueEdit(0, 5, nullptr, &label));
    EXPECT_EQ(label, "Layer Size");
    // Parameter 79 succeeds without writing a label, which only shows if the string already holds
    // text. Its value follows the movie's frame count.
    label = "kept";
    GetGLMovie(0)->frameCount = 250;
    EXPECT_TRUE(GetOrvIIIParamForCueEdit(0, 79, &v, &label));
    EXPECT_EQ(label, "kept");
    EXPECT_FLOAT_EQ(v, 250.0f);
    SetOrvIIIParamFromController(0, 16, 9);
    EXPECT_TRUE(GetOrvIIIParamForCueEdit(0, 16, &v, nullptr));
    EXPECT_FLOAT_EQ(v, 9.0f);
    EXPECT_FALSE(GetOrvIIIParamForCueEdit(0, 12, &v, &label));
    int32_t c = 0;
    EXPECT_FALSE(GetOrvIIIParamForController(0, 300, &c, nullptr));  // video input rows are not layer values
    GetGLMovie(0)->frameCount = 0;
    ResetAllSeams();
}

}  // namespace
