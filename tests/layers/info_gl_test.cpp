// "test charts" and "Info help" drawn through the layers' own registration.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "effect_fixture.h"
#include "engine/render.h"
#include "layers/info_fx.h"

namespace {

using namespace orv;
using orvtest::EffectGl;

TEST(TestChart, CellsCycleRoundTheSquare) {
    const int32_t expected[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (uint32_t f = 0; f < 5; ++f) {
        int32_t c = -1, r = -1;
        TestChartCell(f, &c, &r);
        EXPECT_EQ(c, expected[f][0]) << f;
        EXPECT_EQ(r, expected[f][1]) << f;
    }
}

// The small square steps (-0.5, -0.5), (0, -0.5), (0, 0), (-0.5, 0) round the layer position; the
// large one shows on frames 1 and 61, not 60. In play modes 80..120 the layer's next frame is the
// clock, the frame is stored as the layer's current frame and its frame count is left alone.
TEST_F(EffectGl, TestChartsFollowTheFrame) {
    Set(16, 100);
    m->frameCount = 1;
    struct Probe {
        int frame, x, y;
    };
    for (const Probe& p : {Probe{0, 16, 16}, Probe{1, 32, 16}, Probe{2, 32, 32}, Probe{3, 16, 32}, Probe{4, 16, 16}}) {
        m->nextFrame = p.frame;
        Draw(109);
        EXPECT_EQ(At(p.x, p.y), 'w') << p.frame;
        EXPECT_EQ(At(p.x + 6, p.y), p.frame == 1 ? 'w' : '.') << p.frame << ": the large square";
        EXPECT_FLOAT_EQ(m->parameters[37].value.load(), static_cast<float>(p.frame));
    }
    for (int frame : {60, 61, 121}) {
        m->nextFrame = frame;
        Draw(109);
        EXPECT_EQ(At(32 + 6, 16), frame % 60 == 1 ? 'w' : '.') << frame;
    }
    EXPECT_EQ(m->frameCount.load(), 1);
    // Outside those play modes the output's frame count is the clock.
    Set(16, 0);
    Draw(109);
    int32_t c = 0, r = 0;
    TestChartCell(GetOrvaneOutputFrameCount(), &c, &r);
    EXPECT_EQ(At(16 + 16 * c, 16 + 16 * r), 'w');
}

// Info help: no row draws the plain plane; 0 the plane only; 6 the playback page's boxes alone
// in the fixed region; 5 the picture with the page over its lower part.
TEST_F(EffectGl, InfoPagesByFxOne) {
    Set(5, 1.0f);
    Set(35, 3);  // no row
    Draw(96);
    EXPECT_EQ(Quadrants(20), "rgbw");
    Set(35, 0);
    Draw(96);
    EXPECT_EQ(Quadrants(20), "rgbw");
    Set(35, 6);
    Draw(96);
    EXPECT_EQ(Quadrants(20), "....") << "no picture under the page";
    const auto background = ctx->ReadPixels(2, 60, 1, 1);
    EXPECT_LT(ctx->ReadPixels(12, 30, 1, 1)[0], background[0] - 20) << "the page's boxes from base -0.12";
    EXPECT_EQ(ctx->ReadPixels(12, 26, 1, 1), background) << "nothing below the base";
    EXPECT_EQ(ctx->ReadPixels(4, 30, 1, 1), background) << "nothing left of -0.75";
    Set(35, 5);
    Draw(96);
    EXPECT_EQ(At(32 - 20, 32 + 20), 'r') << "the picture";
    EXPECT_NE(At(32 - 20, 2), 'b') << "the page darkens the bottom of the picture";

    char text[64] = {};
    struct Label {
        int16_t selector;
        float fx1;
        const char* text;
    };
    for (const Label& l : {Label{5, 5, "Overlay Playback"}, Label{5, 6, "Playback no overlay"}, Label{5, 7, "none"},
                           Label{5, NAN, "default"}, Label{6, 5, "none"}, Label{13, 5, "position"}}) {
        Set(35, l.fx1);
        text[0] = 0;
        GetInfoTextExtendedInformation(l.selector, m, text, nullptr);
        EXPECT_STREQ(text, l.text) << l.selector << " " << l.fx1;
    }
    unsigned long n = 0;
    GetInfoTextKeysAutoInit(0, &n);
    EXPECT_EQ(n, 8u);
    // The playback page's layer: 0 the drawing layer, 3 the third, past the count the first.
    EXPECT_EQ(InfoPlaybackLayer(4, 0), 4);
    EXPECT_EQ(InfoPlaybackLayer(4, 3), 2);
    EXPECT_EQ(InfoPlaybackLayer(4, 200), 0);
    FormatInfoTime(text, sizeof text, 25 * 3661 + 7, 25);
    EXPECT_STREQ(text, " 1: 1: 1: 7");
}

}  // namespace

namespace {

struct IconCall {
    int32_t image;
    float x, y;
    uint32_t colour;
};
std::vector<IconCall> gIcons;
void RecordIcon(int32_t image, float x, float y, float, uint32_t colour) { gIcons.push_back({image, x, y, colour}); }
bool gInputsOn = false;
bool InputsOn(int32_t) { return gInputsOn; }
int32_t TwoChannels() { return 2; }
bool Counts(int32_t k, int32_t* kind, uint32_t* grabbed) {
    *kind = k == 0 ? 1 : 0;
    *grabbed = k == 0 ? 12345 : 1005;
    return true;
}

// The pages' icons, recorded through stand-ins for the interface icons and the capture channels:
// the layers tests start neither the HUD kit's images nor the live inputs (tests/liveinput checks
// what the program hands the pages of its channels).
TEST_F(EffectGl, InfoPageIcons) {
    const SeamFiller fill(Subsystem::Test);
    fill(LayersInfo().DrawTexturedGLRectIntoLayer, &RecordIcon);
    fill(LayersInfo().GetIsVideoInputOn, &InputsOn);
    fill(LayersInfo().GetTotalActiveSGMultiChannelInputs, &TwoChannels);
    fill(LayersInfo().GetSGMultiChannelCounts, &Counts);
    SetMaxOrvLayers(2, 2);
    SetOrvIIILayerOutputEnableFromGUI(3, 1, 1);
    Set(7, 1.0f);
    // Mix select: 32 mix icons per layer (22 where enabled) and a fader knob per layer.
    Set(35, 20);
    gIcons.clear();
    Draw(96);
    ASSERT_EQ(gIcons.size(), 2u * 33u);
    int enabled = 0;
    for (const IconCall& c : gIcons) enabled += c.image == 22;
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(gIcons[33 + 3].image, 22) << "layer 2, mix 4";
    EXPECT_EQ(gIcons[32].image, 14) << "the fader";
    EXPECT_EQ(gIcons[0].colour & 0xFF, 204u) << "alpha 0.8 of the intensity";
    // Layers: the tint turns every 16 frames.
    Set(35, 30);
    for (auto [frame, tint] : {std::pair{5.0f, 0xFFFFFFu}, std::pair{20.0f, 0x4CFF99u}, std::pair{36.0f, 0xFFFFFFu}}) {
        gIcons.clear();
        Set(37, frame);
        Draw(96);
        ASSERT_EQ(gIcons.size(), 2u);
        EXPECT_EQ(gIcons[0].colour >> 8, tint) << frame;
    }
    // Video inputs: nothing while input is off; a source's icon 22, an empty channel's 21.
    Set(35, 50);
    gIcons.clear();
    Draw(96);
    EXPECT_TRUE(gIcons.empty());
    gInputsOn = true;
    Draw(96);
    ASSERT_EQ(gIcons.size(), 2u);
    EXPECT_EQ(gIcons[0].image, 22);
    EXPECT_EQ(gIcons[1].image, 21);
    EXPECT_EQ(gIcons[0].colour >> 8, 0x4CFF99u) << "12345 & 31 = 25";
    gInputsOn = false;
}

// "Video Inputs 2": a channel's tint is re-evaluated on every eleventh draw and turns red when its
// frame count did not move between two evaluations.
TEST(InfoArrivals, TintFollowsArrivingFrames) {
    ResetVideoInputArrival();
    uint32_t frames = 100;
    std::string tints;
    for (int draw = 1; draw <= 44; ++draw) {
        if (draw <= 22) frames += 1;  // frames arrive for the first 22 draws only
        const uint32_t t = VideoInputArrivalTint(0, frames);
        if (draw % 11 == 0) tints += t == 0x4CFF4Cu ? 'g' : 'r';
    }
    EXPECT_EQ(tints, "ggrr");
    EXPECT_EQ(VideoInputArrivalTint(99, 1), 0xFF4C4Cu);
}

}  // namespace
