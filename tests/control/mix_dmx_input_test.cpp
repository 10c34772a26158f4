// The mix DMX personalities driving mix 1 through the DMX input registry: layer selection, mix
// shape parameters with their value conversions, and the edge curves.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "colourfx/gamma.h"
#include "control/dmx_registry.h"
#include "control/mix_dmx_input.h"
#include "engine/media_server_device.h"
#include "outputs/mix_screens.h"
#include "outputs/register.h"
#include "support/test_support.h"

#include "control_world.h"

namespace orv {
namespace {

// Hands DMX frames to mix 1 and reads the outcome back from the live screen, layer and gamma
// state. The frame starts as all zeros, and zero means no change on several channels, so a test
// sets mainly the slots it is about. The 16-bit keystone channels differ: there zero is a
// position.
class MixDMXInput : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetControlWorld(app.path(), 1);
        RegisterOutputs();
        ResetKelmarScreens();
        InitialiseGammaBlendArrays();
        frame.fill(0);
    }
    void TearDown() override {
        ResetKelmarScreens();
        orvtest::ClearControlWorld();
    }
    // The frame goes to personality `key` of mix 1 from slot 0.
    void Send(uint32_t key, int16_t mix = 1) { DMXInputDeviceDoInputData(key, 60, mix, 0, frame.data()); }
    // High byte first: 5001 is stored as 19 then 137, since 19 * 256 + 137 = 5001. Two bytes are
    // written, so `slot` can be at most 510.
    void Put16(int slot, int value) {
        frame[static_cast<size_t>(slot)] = static_cast<uint8_t>(value >> 8);
        frame[static_cast<size_t>(slot + 1)] = static_cast<uint8_t>(value);
    }
    orvtest::TempDir app;
    std::array<uint8_t, 512> frame{};
    // Fetched when the fixture is constructed, before SetUp runs, so the tests rely on
    // ResetKelmarScreens resetting this screen in place.
    ONE_KELMAR_SCREEN* mix = GetKelmarScreen(1);
};

TEST_F(MixDMXInput, NinePersonalitiesForEveryMix) {
    struct P {
        uint32_t key;
        const char* name;
        int16_t slots;
    };
    // Asking for unit 31 shows that the registration reaches beyond mix 1, which the other tests
    // drive.
    for (const P& p : {P{102, "Mix -Layer Select", 32}, P{103, "Mix - Keystone 8bit", 8}, P{104, "Mix - Type", 63},
                       P{105, "Mix - Curve Points", 64}, P{106, "Mix - edge Gamma ", 32}, P{107, "Mix - Colour FX", 9},
                       P{108, "Mix - Fade Only ", 1}, P{109, "Mix - Position Only", 4}, P{300, "Mix - screen enable ", 6}}) {
        const DMXINPUT_DEFS* defs = GetMixPersonality(p.key);
        ASSERT_NE(defs, nullptr) << p.key;
        EXPECT_STREQ(defs->name, p.name);
        EXPECT_EQ(CountDMXChannelInChannelDef(defs), p.slots) << p.name;
        EXPECT_TRUE(CheckDMXInputTypeExists(p.key, 60, 31)) << p.name;
    }
}

TEST_F(MixDMXInput, LayerSelectForcesALayerAndHandsItBack) {
    // The slot index is the zero-based layer, so slot 1 is layer 2, and the queries below take it
    // as 1 too.
    frame[1] = 200;  // layer 2 on
    Send(102);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(1, 1));
    EXPECT_FALSE(GetOrvIIILayerOutputSourceIsInternal(1, 1));
    frame[1] = 60;  // off
    Send(102);
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(1, 1));
    frame[1] = 5;  // back to the user interface, which keeps the last state
    Send(102);
    EXPECT_TRUE(GetOrvIIILayerOutputSourceIsInternal(1, 1));
    EXPECT_FALSE(GetOrvIIILayerOutputEnableFromGUI(1, 1));
}

TEST_F(MixDMXInput, TypePersonalityConvertsItsChannels) {
    frame[2] = 17;         // "Mix Type" 16..20: keystone
    // Both blends fit (value - 1) / 10000: 5001 gives 0.5 and 2501 gives 0.25. The offset of one
    // leaves 0 free to mean no change.
    Put16(49, 5001);       // "Blend Left": 0.5
    Put16(53, 2501);       // "Blend Right": 0.25
    frame[39] = 12;        // "Edge blend onoff" on
    // The 16-bit corners fit value - 32767, so 32767 is the centre and 0 the far negative end.
    Put16(19, 32767);      // "Key x1": about 0
    Put16(21, 0);          // "Key y1": 0 is a value: -32767
    Put16(55, 0);
    Send(104);
    EXPECT_EQ(mix->drawMixCompositedLayersMode.load(), 2);
    EXPECT_FLOAT_EQ(mix->edgeBlendLeftSize.load(), 0.5f);
    EXPECT_FLOAT_EQ(mix->edgeBlendRightSize.load(), 0.25f);
    EXPECT_TRUE(mix->flags.load() & kMixFlagEdgeBlend);
    EXPECT_EQ(mix->x0.load(), 0);
    EXPECT_EQ(mix->y0.load(), -32767);
    EXPECT_FLOAT_EQ(mix->mixRawScale.load(), 1.0f) << "a scale of 0 changes nothing";
    // A type value without a row (38) and blends of 0 leave the mix as it was.
    frame.fill(0);
    frame[2] = 38;
    Send(104);
    EXPECT_EQ(mix->drawMixCompositedLayersMode.load(), 2);
    EXPECT_FLOAT_EQ(mix->edgeBlendLeftSize.load(), 0.5f);
    EXPECT_TRUE(mix->flags.load() & kMixFlagEdgeBlend) << "0..5 is no change";
    EXPECT_EQ(mix->y0.load(), -32767) << "0 on a 16-bit keystone channel is a value";
}

TEST_F(MixDMXInput, KeystoneFadeAndTransparency) {
    // The 8-bit corners fit value - 127: 127 gives 0, and 255 in the last slot, which is y3, gives
    // 128.
    for (int i = 0; i < 8; ++i) frame[static_cast<size_t>(i)] = 127;
    frame[7] = 255;
    Send(103);
    EXPECT_EQ(mix->x0.load(), 0);
    EXPECT_EQ(mix->x3.load(), 0);
    EXPECT_EQ(mix->y3.load(), 128);
    frame.fill(0);
    frame[0] = 255;  // fade out
    frame[1] = 1;    // transparency 1: fully transparent
    frame[3] = 7;    // colour FX 7
    // The effect number is taken as it is, while its parameter is scaled by 255: 51 / 255 = 0.2.
    frame[4] = 51;   // colour FX parameter 1: 0.2
    Send(107);
    EXPECT_FLOAT_EQ(mix->mixRawIntensity.load(), 1.0f);
    EXPECT_FLOAT_EQ(mix->mixRawTransparency.load(), 0.0f);
    EXPECT_FLOAT_EQ(mix->mixColFX.load(), 7.0f);
    EXPECT_FLOAT_EQ(mix->mixColFXParam1.load(), 0.2f);
    frame[1] = 0;  // transparency 0 leaves it
    Send(107);
    EXPECT_FLOAT_EQ(mix->mixRawTransparency.load(), 0.0f);
}

TEST_F(MixDMXInput, EdgeCurvesChangeOnlyWhenOneOfTheirChannelsIsSent) {
    ONE_GAMMA_SHADER* left = GetCurrentEdgeBlendGammaShaderEdit(1, 0);
    ONE_GAMMA_SHADER* right = GetCurrentEdgeBlendGammaShaderEdit(1, 1);
    const float leftBefore = left->points[0][1].y;
    // Each edge takes eight slots, x then y for four points, so the right edge starts at slot 8
    // and 8 + 3 is its second point's y. One non-zero slot makes the whole edge apply, which is
    // why its fourth point's x becomes 0.
    frame[8 + 3] = 90;  // right y2
    Send(106);
    EXPECT_EQ(left->points[0][1].y, leftBefore) << "eight zero left channels keep that curve";
    EXPECT_EQ(right->points[0][1].y, 90.0f);
    EXPECT_EQ(right->points[0][3].x, 0.0f) << "the zeros of a sent edge are applied too";
}

TEST_F(MixDMXInput, AnyBytesAnywhereStayInBounds) {
    // The fixed seed gives the same bytes and start slots on each run, so a failure can be
    // repeated.
    std::mt19937 random(44);
    for (int round = 0; round < 200; ++round) {
        for (auto& b : frame) b = static_cast<uint8_t>(random());
        for (uint32_t key : {102u, 103u, 104u, 105u, 106u, 107u, 108u, 109u, 300u})
            for (int16_t m : {int16_t{-1}, int16_t{0}, int16_t{31}, int16_t{32}}) {
                const DMXINPUT_DEFS* defs = GetMixPersonality(key);
                // The handlers get no frame length, so they must stop at slot 512 themselves.
                // Starting at 500, the 63 slots of personality 104 would reach slot 562, and the
                // random start below can itself lie past the end. Each handler also gets every
                // personality's definition, along with mix numbers just outside 0 to 31.
                MixShapeDMXInputCommand(defs, m, 500, frame.data());
                MixBlendDMXInputCommand(defs, m, 511, frame.data());
                MixSelectDMXInputCommand(defs, m, static_cast<int16_t>(random() % 600), frame.data());
                DMXInputDeviceDoInputData(key, 60, m, 0, frame.data());
            }
    }
    // No values are compared: the test passes by getting through all the rounds without a crash.
    SUCCEED();
}

}  // namespace
}  // namespace orv
