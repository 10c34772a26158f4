// "test charts" and "Info help" drawn through the layers' own registration.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "effect_fixture.h"
#include "engine/render.h"
#include "hud/kit/interface_images.h"
#include "layers/info_fx.h"
#include "liveinput/video_input.h"
#include "shell/startup.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;
using orvtest::EffectGl;
namespace fs = std::filesystem;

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

// The pages' icons as the program draws them, through its own wiring: the HUD kit's interface
// images (the two buttons and the fader, loaded from the shipped files; no fonts, so no numbers
// over them) and the live inputs' capture channels, started as the start-up starts them. Read
// back from a 1024-pixel picture drawn once over grey and once over black: a pixel an icon covers
// with opacity a keeps (1 - a) of the difference between the two backgrounds (the page's black
// numbers, drawn over parts of the icons, are left out by taking the median over the icon).
class InfoIconsGl : public EffectGl {
protected:
    static constexpr int kSize = 1024;
    void SetUp() override {
        EffectGl::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(WireProgram(WiringOptions{.startWindowToolkit = false}));
        glDeleteTextures(1, &tex);
        ctx.reset();
        std::string err;
        platform::GlDrawableDesc desc;
        desc.width = desc.height = kSize;
        ctx = platform::GlContext::Create(nullptr, desc, &err);
        ASSERT_TRUE(ctx) << err;
        ASSERT_TRUE(ctx->MakeCurrent());
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        tex = MakeTexture(2, 2, texels);
        m->currentTexture = tex;
        for (const char* name : {"button1off.psd", "button1on.psd", "fader.tif"})
            fs::copy_file(orvtest::SourceDir() / "resources" / "finished elements" / name, images.path() / name);
        LoadGraphicsImagesFrom(images.str());
        ASSERT_GT(GetGLImageTexture(kOff).width, 0);
        ASSERT_GT(GetGLImageTexture(kOn).width, 0);
        ASSERT_GT(GetGLImageTexture(kFader).width, 0);
        // One video input panel, as the start-up makes it.
        orvtest::UseFreshSettingsFolder(settings.path() / "app");
        ResetVideoInputsForTest();
        const auto* row = PanelKinds().Find(kPanelSG);
        ASSERT_NE(row, nullptr);
        row->make();
        LoadControlPanelEnablePrefs();
        SetNumberControlPanelDevices(kVideoInputPanelCode, 1);
        InitSGDevice();
        ASSERT_EQ(GetNumSGInput(), 1);
    }
    void TearDown() override {
        SetVideoInputOn(0, 0);
        ResetVideoInputsForTest();
        UnloadGraphicsImages();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
        EffectGl::TearDown();
    }
    // Draws layer 0 with geometry FX `fx` over the background `grey` (0 to 1).
    void DrawOver(int fx, float grey) {
        Set(13, static_cast<float>(fx));
        EXPECT_EQ(orvtest::DrawLayerOverGrey(m, kSize, grey), static_cast<GLenum>(GL_NO_ERROR)) << "effect " << fx;
    }
    // The pixels of the icon `image` drawn with its lower left corner at (x, y), inset by a fifth
    // of its size on each side.
    struct Box {
        int x, y, w, h;
    };
    // The page is drawn at the layer's scale (the fixture's 0.5).
    Box IconBox(int16_t image, float x, float y) const {
        const ONEGL_IMAGE_TEXTURE& t = GetGLImageTexture(image);
        const float w = 0.05f, h = w * static_cast<float>(t.height) / static_cast<float>(t.width);
        const float scale = m->parameters[5].value.load();
        auto px = [scale](float v) { return static_cast<int>(std::lround((v * scale + 1) / 2 * kSize)); };
        const int x0 = px(x), x1 = px(x + w), y0 = px(y), y1 = px(y + h);
        const int ix = (x1 - x0) / 5, iy = (y1 - y0) / 5;
        return {x0 + ix, y0 + iy, x1 - x0 - 2 * ix, y1 - y0 - 2 * iy};
    }
    struct Look {
        double r = 0, g = 0, b = 0;  // the mean over black
        int kept = 255;              // the median grey-minus-black difference: 128 where nothing covers
    };
    // Draws the page over grey and over black and looks at each box.
    std::vector<Look> Looks(int fx, const std::vector<Box>& boxes) {
        std::vector<std::vector<uint8_t>> grey, black;
        DrawOver(fx, 128.0f / 255.0f);
        for (const Box& b : boxes) grey.push_back(ctx->ReadPixels(b.x, b.y, b.w, b.h));
        DrawOver(fx, 0.0f);
        for (const Box& b : boxes) black.push_back(ctx->ReadPixels(b.x, b.y, b.w, b.h));
        std::vector<Look> looks;
        for (size_t k = 0; k < boxes.size(); ++k) {
            Look l;
            const size_t n = black[k].size() / 4;
            std::vector<int> kept;
            for (size_t p = 0; p < n; ++p) {
                l.r += black[k][p * 4];
                l.g += black[k][p * 4 + 1];
                l.b += black[k][p * 4 + 2];
                kept.push_back(int(grey[k][p * 4 + 1]) - int(black[k][p * 4 + 1]));
            }
            if (n) {
                l.r /= double(n), l.g /= double(n), l.b /= double(n);
                std::nth_element(kept.begin(), kept.begin() + kept.size() / 2, kept.end());
                l.kept = kept[kept.size() / 2];
            }
            looks.push_back(l);
        }
        return looks;
    }
    static double Distance(const Look& a, const Look& b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    }
    static constexpr int16_t kFader = 14, kOff = 21, kOn = 22;
    orvtest::TempDir images, settings;
};

TEST_F(InfoIconsGl, InfoPageIcons) {
    SetMaxOrvLayers(2, 2);
    SetOrvIIILayerOutputEnableFromGUI(3, 1, 1);
    Set(7, 1.0f);
    // Mix select: 32 mix icons per layer (the on button where enabled) and a fader knob per layer,
    // at 0.8 of the intensity.
    Set(35, 20);
    const float W = 0.22f + 0.06f * 32, H = 0.08f * 2;
    std::vector<Box> boxes;
    for (int i = 0; i < 2; ++i) {
        const float x = -H / 2 + 0.08f * static_cast<float>(i);
        for (int j = 0; j < 32; ++j)
            boxes.push_back(IconBox(i == 1 && j == 3 ? kOn : kOff, x, W / 2 - 0.06f * static_cast<float>(j)));
        boxes.push_back(IconBox(kFader, x - 0.005f, W / 2 - 32 * 0.06f - 0.22f + 1.0f * 0.2f));
    }
    std::vector<Look> looks = Looks(96, boxes);
    ASSERT_EQ(looks.size(), 2u * 33u);
    // 0.2 of the grey kept under a mix icon; under the fader knob 0.2 of the 0.7 its black
    // track (alpha 0.3) keeps.
    for (size_t k = 0; k < looks.size(); ++k)
        EXPECT_NEAR(looks[k].kept, k % 33 == 32 ? 18 : 26, 3) << "icon " << k << ": drawn, at alpha 0.8 of the intensity";
    int differing = 0;
    for (size_t k = 0; k < 32; ++k) differing += Distance(looks[k], looks[0]) > 30 ? 1 : 0;
    for (size_t k = 33; k < 65; ++k) differing += Distance(looks[k], looks[0]) > 30 ? 1 : 0;
    EXPECT_EQ(differing, 1);
    EXPECT_GT(Distance(looks[33 + 3], looks[0]), 30) << "layer 2, mix 4 shows the on button";
    EXPECT_GT(Distance(looks[32], looks[0]), 30) << "the fader is not a button";

    // Layers: the on button, its tint turning every 16 frames.
    Set(35, 30);
    const std::vector<Box> layerBoxes = {IconBox(kOn, 0, 0.09f), IconBox(kOn, 0, 0.0f)};
    std::vector<Look> byFrame;
    for (float frame : {5.0f, 20.0f, 36.0f}) {
        Set(37, frame);
        looks = Looks(96, layerBoxes);
        ASSERT_EQ(looks.size(), 2u);
        EXPECT_LT(looks[0].kept, 8) << frame << ": drawn opaque";
        EXPECT_LT(looks[1].kept, 8) << frame << ": both layers";
        byFrame.push_back(looks[0]);
    }
    const Look& white = byFrame[0];
    ASSERT_GT(white.r, 10);
    ASSERT_GT(white.g, 10);
    ASSERT_GT(white.b, 10);
    EXPECT_NEAR(byFrame[1].r / white.r, 0x4C / 255.0, 0.05) << "tint 4CFF99";
    EXPECT_NEAR(byFrame[1].g / white.g, 1.0, 0.05);
    EXPECT_NEAR(byFrame[1].b / white.b, 0x99 / 255.0, 0.05);
    EXPECT_LT(Distance(byFrame[2], white), 3) << "frame 36: white again";

    // Video inputs: nothing while input is off; with it on, a source's channel shows the on
    // button, an empty channel the off one, each tinted by its grabbed-frame count.
    Set(35, 50);
    SetMaxActiveVideoInputs(2, 2);
    MULTI_CHANNEL_INPUT& c0 = GetSGInputPanel(0)->capture.channels[0];
    MULTI_CHANNEL_INPUT& c1 = GetSGInputPanel(0)->capture.channels[1];
    c0.sourceKind = kSourceGrabber;
    c0.frameCount = 12345;  // 12345 & 31 = 25: tinted
    c1.sourceKind = kSourceOff;
    c1.frameCount = 1005;  // 1005 & 31 = 13: white
    const std::vector<Box> channelBoxes = {IconBox(kOn, 0, 0.09f), IconBox(kOff, 0, 0.0f)};
    looks = Looks(96, channelBoxes);
    EXPECT_GT(looks[0].kept, 120) << "input off: no icon";
    EXPECT_GT(looks[1].kept, 120) << "input off: no icon";
    SetVideoInputOn(0, 1);
    looks = Looks(96, channelBoxes);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_LT(looks[0].kept, 8);
    EXPECT_LT(looks[1].kept, 8);
    EXPECT_LT(Distance(looks[0], byFrame[1]), 3) << "channel 1: the on button tinted 4CFF99";
    EXPECT_GT(Distance(looks[1], white), 30) << "channel 2: not the on button";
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
