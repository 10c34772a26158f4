// The frame step on a real offscreen output 0 showing colour bars: each pixel mix lands at its
// place in the canvas (clipped at the canvas's edges), units give the bars' colours, the DMX
// master drives the MINT channel, and a frozen screen read keeps the last canvas. Then the
// "Dotmura out" layer FX draws the units' squares from mix 0's texture.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "control/dmx_input_device.h"
#include "engine/layer.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "layers/geometry_fx.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap_world.h"
#include "platform/gl/gl.h"
#include "support/test_support.h"

namespace orv {
namespace {

constexpr int kOutW = 64, kOutH = 48;
constexpr std::array<std::array<uint8_t, 3>, 8> kBars = {{{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                                                          {192, 0, 192}, {192, 0, 0}, {0, 0, 192}, {16, 16, 16}}};

class FrameStepGl : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::StartPixelMapWorld(dir.path() / "app");
        platform::SetGlBackend(platform::GlBackend::Headless);
        std::string err;
        platform::GlDrawableDesc spec;
        spec.width = kOutW;
        spec.height = kOutH;
        output.context = platform::GlContext::Create(nullptr, spec, &err);
        ASSERT_TRUE(output.context) << err;
        ASSERT_TRUE(output.context->MakeCurrent());
        // The render engine's start-up, as the program wires it.
        EngineStartup().SetUpDarerIzuzaOpenGL();
        DrawBars(0);
        TheDarerIzuza.outputOn.store(1);
    }
    void TearDown() override {
        SetNumDMXInputsForTest(0);
        output.context.reset();
        orvtest::ClearPixelMapWorld();
    }
    // Eight vertical bars of 8 pixels; `shift` moves the colours along.
    void DrawBars(int shift) {
        glBindFramebuffer(GL_FRAMEBUFFER, output.context->drawFramebuffer());
        glViewport(0, 0, kOutW, kOutH);
        glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < 8; ++i) {
            const auto& c = kBars[static_cast<size_t>((i + shift) % 8)];
            glScissor(i * 8, 0, 8, kOutH);
            glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    void Mix(int m, int xOffset, int yOffset, int width, int height, int x, int y) {
        ONE_PIXEL_MIX& mix = TheDarerIzuza.mixes[m];
        mix.enable.store(1);
        SetOffsetsFromImageCentre(static_cast<short>(m), static_cast<short>(xOffset), static_cast<short>(yOffset),
                                  static_cast<short>(width), static_cast<short>(height));
        mix.xPosition.store(static_cast<int16_t>(x));
        mix.yPosition.store(static_cast<int16_t>(y));
    }
    const ONE_BGRA_EXT_PIXEL& Canvas(int x, int y) const {
        return GetDotmuraCanvas()[static_cast<size_t>(y) * kDotmuraCanvasWidth + x];
    }
    orvtest::TempDir dir;
    ONEGLOUTPUT output;
};

TEST_F(FrameStepGl, MixesLandAtTheirPreviewPlacesAndUnitsGiveTheBarsColours) {
    // Without a mix window the composited centre is (0, 0): the offsets alone place the read.
    Mix(0, 32, 24, kOutW, kOutH, 0, 0);                    // the whole output at the canvas origin
    Mix(1, 20, 10, 16, 8, 1000, 500);                      // x 12..27, y 6..13 of the output
    Mix(2, 4, 4, 10, 10, kDotmuraCanvasWidth - 4, 0);      // only 4 columns fit on the canvas
    Mix(3, 40, 40, 10, 10, 0, 0);
    TheDarerIzuza.mixes[3].enable.store(0);                // disabled: not read
    for (int i = 0; i < 8; ++i) orvtest::PlaceUnit(i, 256, i * 8 + 4, 10, 0, 0, i * 3);
    orvtest::PlaceUnit(8, 272, 1000, 500, 1, 1, 0);        // 2 pixels along mix 1's bottom row
    orvtest::PlaceUnit(9, 517, 0, 0, 1, 2, 0);             // the 28-channel line with MINT
    DoDarerIzuzaNewEditableUnits(&output);

    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("bar " + std::to_string(i));
        EXPECT_EQ(orvtest::Channel(0, i * 3), kBars[static_cast<size_t>(i)][0]);
        EXPECT_EQ(orvtest::Channel(0, i * 3 + 1), kBars[static_cast<size_t>(i)][1]);
        EXPECT_EQ(orvtest::Channel(0, i * 3 + 2), kBars[static_cast<size_t>(i)][2]);
    }
    // Mix 1 reads from x 12: bar 1 (12..15) then bar 2 at x 16.
    EXPECT_EQ(orvtest::Channel(1, 0), 192);
    EXPECT_EQ(orvtest::Channel(1, 2), 0);
    EXPECT_EQ(Canvas(1004, 500).red, 0) << "x 16 is bar 2";
    EXPECT_EQ(Canvas(1004, 500).blue, 192);
    EXPECT_EQ(Canvas(kDotmuraCanvasWidth - 1, 0).red, 192) << "mix 2's fourth column";
    EXPECT_EQ(TheDarerIzuza.mixes[2].readDone.load(), 1);
    EXPECT_EQ(TheDarerIzuza.mixes[3].readDone.load(), 0);
    EXPECT_NE(TheDarerIzuza.mixes[0].texture.load(), 0u);
    EXPECT_EQ(TheDarerIzuza.mixes[3].texture.load(), 0u) << "a mix never enabled makes no texture";
    EXPECT_EQ(orvtest::Channel(2, 27), 255) << "no DMX input drives the master: full";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameStepGl, TheDMXMasterAndTheScreenReadSwitchComeFromDMXInput) {
    Mix(0, 32, 24, kOutW, kOutH, 0, 0);
    orvtest::PlaceUnit(0, 517, 0, 0, 1, 2, 0);
    // A DMX input slot that drives the master intensity of pixel-line unit 0.
    SetNumDMXInputsForTest(1);
    TheDMXInputs[0].on.store(1);
    TheDMXInputs[0].key.store(100);
    TheDMXInputs[0].deviceType.store(kPixelLineDevice);
    TheDMXInputs[0].unit.store(0);
    SetPixelLineMINT(40);
    DoDarerIzuzaNewEditableUnits(&output);
    EXPECT_EQ(orvtest::Channel(2, 27), 40);
    EXPECT_EQ(orvtest::Channel(2, 0), 192);

    TheDarerIzuza.screenReadOff.store(1);
    DrawBars(1);  // the output changes ...
    DoDarerIzuzaNewEditableUnits(&output);
    EXPECT_EQ(orvtest::Channel(2, 0), 192) << "... but a frozen canvas keeps its last content";
    EXPECT_EQ(orvtest::Channel(2, 2), 192);
    TheDarerIzuza.screenReadOff.store(0);
    DoDarerIzuzaNewEditableUnits(&output);
    EXPECT_EQ(orvtest::Channel(2, 2), 0) << "bar 1's colour now";
}

TEST_F(FrameStepGl, TheLayerFXDrawsTheUnitsSquaresFromMixZeroAndNothingWithOutputOff) {
    // Mix 0 placed so that the canvas centre (the middle of the FX's plane) shows the output's.
    Mix(0, 32, 24, kOutW, kOutH, kDotmuraCanvasWidth / 2 - 32, kDotmuraCanvasHeight / 2 - 24);
    DoDarerIzuzaNewEditableUnits(&output);
    // The FX is the program's row 130 of the geometry FX table.
    const GeometryDrawRow* row = GeometryDrawRows().Find(130);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->draw, nullptr);
    ONEGLMOVIE layer;
    // Enlarged, so that squares of three quarters of a canvas pixel cover whole output pixels.
    layer.drawSize = layer.drawAbsSize = 20.0f;
    layer.drawAspectX = layer.drawAspectY = 1.0f;
    layer.drawStrobeAlpha = 1.0f;
    auto drawFX = [&]() -> std::vector<uint8_t> {
        glBindFramebuffer(GL_FRAMEBUFFER, output.context->drawFramebuffer());
        glViewport(0, 0, kOutW, kOutH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        row->draw(&layer);
        glDisable(GL_TEXTURE_RECTANGLE);
        return output.context->ReadPixels(0, 0, kOutW, kOutH);
    };
    auto lit = [](const std::vector<uint8_t>& rgba) {
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) n += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
        return n;
    };
    // A 16x10 grid around the canvas centre: output columns 27 to 42, bars 3 to 5.
    orvtest::PlaceUnit(0, 609, kDotmuraCanvasWidth / 2 - 5, kDotmuraCanvasHeight / 2 - 5, 1, 0, 0);
    EXPECT_EQ(lit(drawFX()), 0) << "the frame that records the squares draws nothing";
    const std::vector<uint8_t> shown = drawFX();
    EXPECT_GT(lit(shown), 0);
    bool sawBarColour = false;
    for (size_t i = 0; i < shown.size(); i += 4)
        if (shown[i] == 192 && shown[i + 1] == 0 && shown[i + 2] == 192) sawBarColour = true;  // bar 4
    EXPECT_TRUE(sawBarColour) << "squares are coloured from mix 0";
    TheDarerIzuza.outputOn.store(0);
    EXPECT_EQ(lit(drawFX()), 0) << "output off: nothing";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace orv
