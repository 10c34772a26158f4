// The sound-driven geometry FX: their rows in the geometry FX table, the modifier modes, the dB
// mapping with thresholds and scales, the smoothing, and the spectrograph's shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/layer.h"
#include "layers/geometry_fx.h"
#include "liveinput/sound_fx.h"
#include "platform/gl/gl.h"
#include "sound_world.h"

namespace orv {
namespace {

// Works on layer 0 with all its parameters at zero, so a test sets only those it is about. Set
// writes a parameter and Scale runs one level through the dB mapping with the parameters as they
// stand.
class SoundFX : public ::testing::Test {
protected:
    void SetUp() override {
        SetMaxOrvLayers(2, 32);
        layer_ = GetGLMovie(0);
        ASSERT_NE(layer_, nullptr);
        for (auto& p : layer_->parameters) p.value = 0.0f;
        ResetSoundFXForTest();
    }
    // The layer outlives the test, so parameters and smoothing are cleared afterwards as well as
    // before.
    void TearDown() override {
        for (auto& p : layer_->parameters) p.value = 0.0f;
        ResetSoundFXForTest();
    }
    void Set(int n, float v) { layer_->parameters[static_cast<size_t>(n)].value = v; }
    AUDIO_INTENSITY_OVERLAY_INFO Scale(float level) {
        AUDIO_INTENSITY_OVERLAY_INFO info;
        info.level = level;
        DoAudioParameterClippingScaling(layer_, &info);
        return info;
    }
    // One buffer of `channels` channels where sample(frame, channel) gives each value, through
    // the analysis with input switched on (file source of silence).
    void Feed(orvtest::SoundWorld& world, int channels, float (*sample)(int, int)) {
        // The silent file only lets the input be switched on; the samples under test go in by hand
        // at the end of this method.
        orvtest::WriteFloatWav(world.File("quiet.wav"), 48000, 1, 1024, [](int, int) { return 0.0f; });
        world.UseFile(world.File("quiet.wav"));
        world.StartPanel();
        OrvaneSoundInputTurnOnOff(0, true);
        std::vector<float> data(512 * static_cast<size_t>(channels));
        // The samples are interleaved: channel 1 of frame 10 in a two-channel buffer is at 10 * 2
        // + 1 = 21.
        for (int f = 0; f < 512; ++f)
            for (int c = 0; c < channels; ++c) data[static_cast<size_t>(f * channels + c)] = sample(f, c);
        ONE_AUDIO_INPUT_DEVICE dev;
        // Four bytes for each float sample, so two channels make 8 bytes a frame and 4096 for the
        // 512 frames.
        dev.inputFormat.bytesPerFrame = 4u * static_cast<uint32_t>(channels);
        dev.bufferSize = 512u * dev.inputFormat.bytesPerFrame;
        SOUND_BUFFER_LIST list;
        list.count = 1;
        list.buffers[0] = {static_cast<uint32_t>(channels), static_cast<uint32_t>(data.size() * 4), data.data()};
        // The samples live in a local vector that ends with this call, while tests read levels and
        // shapes later, so the analysis has to keep its own copy.
        doSomethingInOrvaneIII(&dev, &list);
    }
    ONEGLMOVIE* layer_ = nullptr;
};

TEST_F(SoundFX, RowsAreInTheGeometryTable) {
    orvtest::SoundWorld world;
    ResetGeometryTable();
    SetUpGeometryLookup();
    // Rows 110 to 117 share one draw function and one text function; what sets them apart is not
    // the function, so a change to either reaches all eight. The Spectrograph at 123 has a draw
    // function of its own.
    for (int id = 110; id <= 117; ++id) {
        const ONE_ORVANE_GENPLUGIN* row = GetGeometryLookup(id);
        ASSERT_EQ(row->fxId, id);
        EXPECT_EQ(row->drawFunction, &DrawSomethingWithSoundModifiers) << id;
        EXPECT_EQ(row->extendedInformationFunction, &GetSoundInputModifierExtendedInformation);
        EXPECT_STREQ(row->label1, "Parameter");
    }
    EXPECT_EQ(GetGeometryLookup(123)->drawFunction, &DrawSomethingWithAudio);
    EXPECT_STREQ(GetGeometryLookup(123)->name, "Spectrograph");
    ResetGeometryTable();
}

TEST_F(SoundFX, DecibelsThresholdsAndScales) {
    // The logarithm is to base 2: a half gives -1, which the dB mapping turns into -2.94. The
    // result is held between -60 and 0, but levels of zero or below read 0 dB, not the floor.
    EXPECT_EQ(approxLn2(1.0f), 0.0f);
    EXPECT_EQ(approxLn2(0.5f), -1.0f);
    EXPECT_FLOAT_EQ(convertIntensityToDBScale(0.5f, 60, 0), -2.94f);
    EXPECT_EQ(convertIntensityToDBScale(1e-30f, 60, 0), -60.0f);
    EXPECT_EQ(convertIntensityToDBScale(4.0f, 60, 0), 0.0f);
    EXPECT_EQ(convertIntensityToDBScale(0.0f, 60, 0), 0.0f);
    EXPECT_EQ(convertIntensityToDBScale(-1.0f, 60, 0), 0.0f);

    struct Case {
        const char* what;
        float fx4, fx5, fx6, fx7, level, dB, output, thMin, thMax;
    };
    // With the default thresholds of -80 and 0, the floor of -60 dB gives (-60 + 80) / 80 = 0.25.
    // The scale values are parts of 255: 127.5 gives a minimum of 0.5, which the floor yields when
    // the lower threshold is -60 too, and 51 gives 0.2.
    const Case cases[] = {
        {"defaults, loud", 0, 0, 0, 0, 1.0f, 0.0f, 1.0f, -80, 0},
        {"defaults, silent reads 0 dB", 0, 0, 0, 0, 0.0f, 0.0f, 1.0f, -80, 0},
        {"defaults, -60 dB floor", 0, 0, 0, 0, 1e-30f, -60.0f, 0.25f, -80, 0},
        {"thresholds -60..0", 0, 0, 1, 255, 0.5f, -2.94f, 1.0f - 2.94f / 60.0f, -60, 0},
        {"scale 0.5..1", 255.0f / 2, 0, 1, 255, 1e-30f, -60.0f, 0.5f, -60, 0},
        {"equal thresholds: the scale minimum", 51, 0, 128, 128, 0.5f, -2.94f, 0.2f, 0, 0},
        {"NaN FX values read as unset", NAN, NAN, NAN, NAN, 1.0f, 0.0f, 1.0f, -80, 0},
    };
    for (const Case& c : cases) {
        Set(45, c.fx4);
        Set(46, c.fx5);
        Set(47, c.fx6);
        Set(48, c.fx7);
        const AUDIO_INTENSITY_OVERLAY_INFO info = Scale(c.level);
        EXPECT_NEAR(info.dB, c.dB, 1e-4) << c.what;
        EXPECT_NEAR(info.output, c.output, 2e-3) << c.what;
        // The row with equal thresholds carries zeros that are only fillers, so its thresholds are
        // not compared. Its point is that the output is the scale minimum and finite, although the
        // range to divide by is zero.
        if (c.fx6 != 128) {
            EXPECT_NEAR(info.thresholdMinDB, c.thMin, 1e-4) << c.what;
            EXPECT_NEAR(info.thresholdMaxDB, c.thMax, 1e-4) << c.what;
        }
        EXPECT_TRUE(std::isfinite(info.output)) << c.what;
    }
    Set(44, 1);
    EXPECT_EQ(Scale(0.5f).enabled, 1);
    EXPECT_EQ(SoundOverlayTexts(Scale(0.5f))[0], "Audio In  -2.9db");
}

TEST_F(SoundFX, ModifierModes) {
    AUDIO_INTENSITY_OVERLAY_INFO info;
    // Output and level differ on purpose, so the expected numbers show which of the two a mode
    // uses. Modes 3 and 30 take the level, 0.8 - 0.1 and 1.5 - 0.1; mode 33 takes the output, 1.5
    // - 0.4 = 1.1.
    info.output = 0.4f;
    info.level = 0.1f;
    const SOUND_MODIFIED_DRAW start{0.8f, 0.2f, -0.3f, 1.5f, 1.5f};
    struct Case {
        int32_t mode;
        SOUND_MODIFIED_DRAW expect;
    };
    const Case cases[] = {
        {0, {0.8f * 0.4f, 0.2f, -0.3f, 1.5f, 1.5f}},
        {3, {0.8f - 0.1f, 0.2f, -0.3f, 1.5f, 1.5f}},  // the smoothed level, not the output
        {13, {0.8f, 0.2f - 0.4f, -0.3f, 1.5f, 1.5f}},
        {30, {0.8f, 0.2f, -0.3f, 1.4f, 1.4f}},
        {33, {0.8f, 0.2f, -0.3f, 1.1f, 1.1f}},
    };
    for (const Case& c : cases) {
        SOUND_MODIFIED_DRAW d = start;
        // Set to -1 so that the 0 checked below proves the call wrote it: these modes change the
        // draw values and drive no layer parameter.
        int32_t p = -1;
        ASSERT_TRUE(ApplySoundModifier(layer_, c.mode, info, &d, &p, nullptr)) << c.mode;
        EXPECT_FLOAT_EQ(d.alpha, c.expect.alpha) << c.mode;
        EXPECT_FLOAT_EQ(d.x, c.expect.x) << c.mode;
        EXPECT_FLOAT_EQ(d.y, c.expect.y) << c.mode;
        EXPECT_FLOAT_EQ(d.size, c.expect.size) << c.mode;
        EXPECT_FLOAT_EQ(d.absSize, c.expect.absSize) << c.mode;
        EXPECT_EQ(p, 0) << c.mode;
    }
    // A size pushed below zero keeps its magnitude as the absolute size.
    SOUND_MODIFIED_DRAW d = start;
    // 0.1 - 0.4 = -0.3, so the absolute size must be 0.3.
    d.size = 0.1f;
    ASSERT_TRUE(ApplySoundModifier(layer_, 33, info, &d, nullptr, nullptr));
    EXPECT_FLOAT_EQ(d.absSize, 0.3f);

    // Mode 40: the current frame from the Length; Length 0 gives frame 0.
    Set(37, 99);
    Set(79, 0);
    ASSERT_TRUE(ApplySoundModifier(layer_, 40, info, &d, nullptr, nullptr));
    EXPECT_EQ(layer_->parameters[37].value.load(), 0.0f);
    Set(79, 250);
    ASSERT_TRUE(ApplySoundModifier(layer_, 40, info, &d, nullptr, nullptr));
    EXPECT_EQ(layer_->parameters[37].value.load(), 100.0f);

    // Mode 52 ("Red current up"): parameter 8 gets its stored value plus the output; the stored
    // value itself is not touched here.
    Set(8, 0.25f);
    int32_t p = 0;
    float v = 0;
    ASSERT_TRUE(ApplySoundModifier(layer_, 52, info, &d, &p, &v));
    EXPECT_EQ(p, 8);
    EXPECT_FLOAT_EQ(v, 0.65f);
    EXPECT_EQ(layer_->parameters[8].value.load(), 0.25f);

    // The mode numbers have gaps: 4 and 41 lie between used ones and are refused just like those
    // outside the range.
    for (int32_t bad : {-1, 4, 41, 94, 1000}) EXPECT_FALSE(ApplySoundModifier(layer_, bad, info, &d, &p, &v)) << bad;

    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* keys = GetSoundModifierParameterChannelKeysAutoInit(0, &n);
    ASSERT_EQ(n, 37u);
    EXPECT_EQ(keys[0].flags, 0x21u);
    char text[64] = "";
    // Parameter 35 holds the modifier mode, and its text comes from the same numbering: 13 is a
    // mode, while 14 falls in a gap and reads "none".
    Set(35, 13);
    GetSoundInputModifierExtendedInformation(5, layer_, text, nullptr);
    EXPECT_STREQ(text, "xpos current left");
    Set(35, 14);
    GetSoundInputModifierExtendedInformation(5, layer_, text, nullptr);
    EXPECT_STREQ(text, "none");
}

// Channel 0 is a sine of amplitude 0.5, channel 1 a constant -0.2 whose level is exactly 0.2, and
// further channels are silent.
float Tone(int f, int c) { return c == 0 ? 0.5f * static_cast<float>(std::sin(f * 0.1)) : (c == 1 ? -0.2f : 0.0f); }

TEST_F(SoundFX, SmoothingAdvancesPerDrawOfTheChannel) {
    orvtest::SoundWorld world;
    Feed(world, 2, &Tone);
    ASSERT_NEAR(GetSoundChannelLevel(1), 0.2f, 1e-6);
    // Each call goes a tenth of the way to the level: 0.2 / 10 = 0.02, then 0.02 + 0.18 / 10 =
    // 0.038. It is the call that advances the value, not the buffer, so drawing more layers on one
    // channel makes it settle sooner.
    EXPECT_NEAR(ParameterConvolution(1), 0.02f, 1e-6);
    EXPECT_NEAR(ParameterConvolution(1), 0.038f, 1e-6);  // a second layer on the same channel
    EXPECT_EQ(ParameterConvolution(7), 0.0f);              // a channel the buffer does not have
    OrvaneSoundInputTurnOnOff(0, false);
}

TEST_F(SoundFX, SpectrographShapes) {
    orvtest::SoundWorld world;
    Feed(world, 2, &Tone);
    std::vector<SPECTROGRAPH_SHAPE> shapes;

    BuildSpectrographShapes(0, &shapes);  // the mirrored waveform
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].primitive, static_cast<uint32_t>(GL_QUADS));
    // A quad is four corners of two floats, so 8 floats for each of the 512 samples, and quad 10
    // starts at 10 * 8. Its x runs from -0.5 in steps of 1/512; one edge follows the sample and
    // the other its negative.
    ASSERT_EQ(shapes[0].xy.size(), 512u * 8);
    const float s10 = Tone(10, 0);
    const float* q = &shapes[0].xy[10 * 8];
    EXPECT_FLOAT_EQ(q[0], -0.5f + 10.0f / 512);
    EXPECT_FLOAT_EQ(q[1], s10);
    EXPECT_FLOAT_EQ(q[2], -0.5f + 11.0f / 512);
    EXPECT_FLOAT_EQ(q[5], -s10);

    BuildSpectrographShapes(5, &shapes);  // the spectrum mirrored
    ASSERT_EQ(shapes[0].xy.size(), 512u * 8);
    EXPECT_FLOAT_EQ(shapes[0].xy[3 * 8 + 1], GetSoundSpectrumRow(3));

    BuildSpectrographShapes(6, &shapes);  // vectorscope: channel 1 across, channel 0 up
    EXPECT_EQ(shapes[0].primitive, static_cast<uint32_t>(GL_LINE_LOOP));
    // One point a sample, two floats each. Channel 1 is constant, so every x is -0.2 and only y
    // follows the sine.
    ASSERT_EQ(shapes[0].xy.size(), 512u * 2);
    EXPECT_FLOAT_EQ(shapes[0].xy[20 * 2], -0.2f);
    EXPECT_FLOAT_EQ(shapes[0].xy[20 * 2 + 1], Tone(20, 0));

    BuildSpectrographShapes(21, &shapes);  // thick line through 512 samples
    EXPECT_EQ(shapes[0].primitive, static_cast<uint32_t>(GL_TRIANGLE_STRIP));
    ASSERT_EQ(shapes[0].xy.size(), 512u * 4);
    const float* v = &shapes[0].xy[100 * 4];
    // The strip has two vertices a sample. Their midpoint lies on the curve, raised by 0.25, and
    // their distance is the line's thickness, measured with hypot because the pair may be tilted.
    EXPECT_NEAR((v[1] + v[3]) / 2, 0.25f + Tone(100, 0), 1e-5);
    EXPECT_NEAR(std::hypot(v[0] - v[2], v[1] - v[3]), 0.04f, 1e-5);

    // The vector still holds the shape built before, so an unknown kind has to empty it rather
    // than leave it alone.
    for (int32_t none : {13, 19, 22, -1}) {
        BuildSpectrographShapes(none, &shapes);
        EXPECT_TRUE(shapes.empty()) << none;
    }
    // Bands of channels the buffer does not have are flat.
    BuildSpectrographShapes(20, &shapes);
    // Four bands of 512 quads. Band 3 starts at float 3 * 512 * 8, and as the buffer has two
    // channels its first corner sits on the band's base line at -0.25.
    ASSERT_EQ(shapes[0].xy.size(), 4u * 512 * 8);
    EXPECT_FLOAT_EQ(shapes[0].xy[3 * 512 * 8 + 1], -0.25f);
    OrvaneSoundInputTurnOnOff(0, false);
}

}  // namespace
}  // namespace orv
