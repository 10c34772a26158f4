// "Midigraph 3" (notes from another thread lighting their cells, the decay of released notes) and
// the automatic crossfade's step, through the layers' own registration.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "effect_fixture.h"
#include "engine/render.h"
#include "layers/midi_autofade_fx.h"

namespace {

using namespace orv;
using orvtest::EffectGl;

class MidiGraphGl : public EffectGl {
protected:
    void SetUp() override {
        EffectGl::SetUp();
        ResetMidiNotes();
        SetFrame(1000);
    }
    void TearDown() override {
        SetFrame(0);
        EffectGl::TearDown();
    }
    static void SetFrame(uint32_t f) { GetGLOutput(0)->frameCounter = f; }
    // The cell of a note: one output pixel each, rows of 18 notes from (-0.5, 0) (pixel 16, 32).
    char Cell(int note) {
        const int index = note <= 36 ? note - 21 : (note - 37) % 18;
        const int row = note <= 36 ? 0 : (note - 37) / 18 + 1;
        return At(16 + index, 32 + row);
    }
};

// 100,000 notes from another thread while the graph draws: the last message of every note wins.
TEST_F(MidiGraphGl, NotesFromAnotherThreadLightTheirCells) {
    std::atomic<bool> done{false};
    std::thread midi([&] {
        for (int i = 0; i < 100000; ++i) {
            const int16_t note = static_cast<int16_t>(i % 128), channel = static_cast<int16_t>((i / 128) % 16);
            SendMidiNotesToVisualFXNonPlugin(channel, (i / 2048) % 2 ? 2 : 1, note, 100);
        }
        // Finally every note of channel 4 on, of the others off.
        for (int16_t ch = 0; ch < 16; ++ch)
            for (int16_t n = 0; n < 128; ++n) SendMidiNotesToVisualFXNonPlugin(ch, ch == 4 ? 1 : 2, n, 0);
        done = true;
    });
    Set(36, 255);
    while (!done.load()) Draw(126);
    midi.join();
    SetFrame(1000 + 400);  // the released notes have decayed
    Draw(126);
    for (int n = 21; n <= 126; ++n) {
        EXPECT_FLOAT_EQ(GetMidiNoteLevel(4, n), 1.0f) << n;
        EXPECT_FLOAT_EQ(GetMidiNoteLevel(3, n), 0.0f) << n;
        ASSERT_EQ(Cell(n), 'w') << n;
    }
    EXPECT_EQ(At(15, 32), '.') << "nothing left of the first note";
    EXPECT_EQ(At(16 + 16, 32), '.') << "the first row holds notes 21 to 36";
    // Channel selection: FX 1 5 is channel index 4; 4 is index 3 (all off); 17 shows nothing.
    for (float c : {5.0f, 0.0f}) {
        Set(35, c);
        Draw(126);
        EXPECT_EQ(Cell(60), 'w') << c;
    }
    for (float c : {4.0f, 17.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Set(35, c);
        Draw(126);
        EXPECT_EQ(Cell(60), std::isnan(c) ? 'w' : '.') << c;  // NaN reads as 0: all channels
    }
    // Out of range channels, notes and types change nothing.
    EXPECT_TRUE(SendMidiNotesToVisualFXNonPlugin(16, 1, 60, 1));
    EXPECT_TRUE(SendMidiNotesToVisualFXNonPlugin(-1, 1, 60, 1));
    EXPECT_TRUE(SendMidiNotesToVisualFXNonPlugin(0, 1, 128, 1));
    EXPECT_TRUE(SendMidiNotesToVisualFXNonPlugin(0, 3, 60, 1));
    Set(35, 1);
    Draw(126);
    EXPECT_EQ(Cell(60), '.');
}

// Decay 255: a released note is e^(-k/60) k frames after its note off and 0 from 318 frames on;
// decay 0 keeps it lit. Notes below 21 are never shown.
TEST_F(MidiGraphGl, ReleasedNotesDecay) {
    Set(36, 255);
    SendMidiNotesToVisualFXNonPlugin(0, 1, 60, 100);
    SendMidiNotesToVisualFXNonPlugin(0, 1, 20, 100);
    Draw(126);
    EXPECT_FLOAT_EQ(GetMidiNoteLevel(0, 60), 1.0f);
    SetFrame(1200);
    Draw(126);
    EXPECT_FLOAT_EQ(GetMidiNoteLevel(0, 60), 1.0f) << "held until the note off";
    SendMidiNotesToVisualFXNonPlugin(0, 2, 60, 0);
    for (uint32_t k : {0u, 10u, 60u, 200u, 317u}) {
        SetFrame(1200 + k);
        Draw(126);
        EXPECT_NEAR(GetMidiNoteLevel(0, 60), std::exp(-static_cast<float>(k) / 60.0f), 1e-5) << k;
    }
    SetFrame(1200 + 318);
    Draw(126);
    EXPECT_EQ(GetMidiNoteLevel(0, 60), 0.0f);
    SetFrame(1200 + 5000);
    Draw(126);
    EXPECT_EQ(GetMidiNoteLevel(0, 60), 0.0f) << "stays off";
    EXPECT_EQ(Row(32, 1).find_first_not_of('.'), std::string::npos) << "note 20 is never shown";
    Set(36, 0);
    SendMidiNotesToVisualFXNonPlugin(1, 1, 70, 1);
    Draw(126);
    SendMidiNotesToVisualFXNonPlugin(1, 2, 70, 1);
    SetFrame(1200 + 9000);
    Draw(126);
    EXPECT_FLOAT_EQ(GetMidiNoteLevel(1, 70), 1.0f) << "decay 0 keeps a released note lit";
}

class AutoFade : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetEngineState();
        RegisterLayers();
        ctl = GetGLMovie(0);
        A = GetGLMovie(1);
        B = GetGLMovie(2);
        ctl->parameters[7].value = 0.8f;
        ctl->parameters[13].value = 91;
        ctl->parameters[35].value = 2;  // layer A: layer 2
        ctl->parameters[36].value = 3;  // layer B: layer 3
        ctl->parameters[30].value = 10;
        ctl->parameters[31].value = 10;
        A->loopStart = 0;
        A->loopEnd = 101;
        B->loopStart = 0;
        B->loopEnd = 51;
    }
    void TearDown() override { ResetAllSeams(); }
    void Step(int32_t t) {
        ctl->layerFrameCounter = t;
        RunFrameSteps(FramePhase::LayerAutoFadeFX);  // the step the layers added
    }
    ONEGLMOVIE *ctl = nullptr, *A = nullptr, *B = nullptr;
};

// A 0..101, B stop 51, In 10, Out 10: a cycle of 130 frames; at 95 A is at half weight and B shows
// frame 5; the two intensities always sum to the controlling layer's.
TEST_F(AutoFade, CrossfadesTwoLayers) {
    struct Case {
        int32_t t;
        float wA;
        int32_t frameA, frameB;
    };
    for (const Case& c : {Case{95, 0.5f, 95, 5}, Case{5, 0.5f, 5, 45}, Case{50, 1.0f, 50, 0}, Case{100, 0.0f, 0, 10},
                          Case{95 + 130, 0.5f, 95, 5}, Case{129, 0.0f, 0, 39}}) {
        Step(c.t);
        EXPECT_NEAR(A->parameters[7].value.load(), c.wA * 0.8f, 1e-6) << c.t;
        EXPECT_NEAR(A->parameters[7].value.load() + B->parameters[7].value.load(), 0.8f, 1e-6) << c.t;
        EXPECT_EQ(A->parameters[37].value.load(), static_cast<float>(c.frameA)) << c.t;
        EXPECT_EQ(B->parameters[37].value.load(), static_cast<float>(c.frameB)) << c.t;
        EXPECT_EQ(ctl->parameters[37].value.load(), static_cast<float>(c.t % 130)) << c.t;
    }
    EXPECT_FLOAT_EQ(ctl->loopEnd.load(), 130.0f);
}

TEST_F(AutoFade, OneLayerLongFadesAndBadLayers) {
    // A only: its loop with fades at both ends; B untouched.
    ctl->parameters[36].value = 0;
    B->parameters[7].value = 0.3f;
    Step(5);
    EXPECT_NEAR(A->parameters[7].value.load(), 0.4f, 1e-6);
    EXPECT_FLOAT_EQ(B->parameters[7].value.load(), 0.3f);
    Step(150);  // 150 mod 100
    EXPECT_NEAR(A->parameters[7].value.load(), 0.8f, 1e-6);
    // Fades longer than the loops: no wrap to huge frames, intensities stay in 0..master.
    ctl->parameters[36].value = 3;
    ctl->parameters[30].value = 1000;
    ctl->parameters[31].value = 1e9f;
    B->loopEnd = 0;
    for (int32_t t : {0, 1, 99, 100, 5000}) {
        Step(t);
        for (const ONEGLMOVIE* m : {A, B}) {
            const float v = m->parameters[7].value.load();
            EXPECT_TRUE(v >= 0.0f && v <= 0.8f) << t;
            EXPECT_GE(m->parameters[37].value.load(), 0.0f) << t;
            EXPECT_LE(m->parameters[37].value.load(), 101.0f) << t;
        }
    }
    // Layer numbers past the count, negative and NaN are "Off": nothing changes.
    ctl->parameters[30].value = 10;
    ctl->parameters[31].value = 10;
    for (float v : {33.0f, 1e9f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        ctl->parameters[35].value = v;
        ctl->parameters[36].value = v;
        A->parameters[7].value = 0.25f;
        ctl->parameters[37].value = -7;
        Step(40);
        EXPECT_FLOAT_EQ(A->parameters[7].value.load(), 0.25f) << v;
        EXPECT_FLOAT_EQ(ctl->parameters[37].value.load(), -7.0f) << v;
    }
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* keys = GetAutoFadeLayerKeysAutoInit(0, &n);
    ASSERT_EQ(n, 33u);
    EXPECT_STREQ(keys[0].keyText, "Off");
    EXPECT_STREQ(keys[32].menuText, "Layer - 32");
}

}  // namespace
