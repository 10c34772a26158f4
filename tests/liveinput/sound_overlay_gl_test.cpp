// The level overlay of the sound-level modifiers: with the HUD kit's character grids loaded, its
// four value lines are written over the dark box (white glyphs in the first line's band), and
// nothing of it is drawn while the overlay is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "hud/kit/interface_images.h"
#include "hud/kit/register.h"
#include "liveinput/sound_fx.h"
#include "platform/gl/gl.h"
#include "support/test_support.h"
#include "support/headless_gl.h"

namespace orv {
namespace {

class SoundOverlayGl : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        LoadGraphicsImagesFrom(dir.str());  // no image files: the character grids are made anyway
        RegisterHudKit();
        SetMaxOrvLayers(2, 32);
        m = GetGLMovie(0);
        m->drawXPos = m->drawYPos = 0;
        m->drawSize = m->drawAbsSize = 1;
        m->drawAspectX = m->drawAspectY = m->drawTextureAspect = 1;
    }
    void TearDown() override {
        UnloadGraphicsImages();
        ResetAllSeams();
        ctx.reset();
    }
    // Draws the overlay (the view is the layer's -1..1 square) and answers the brightest grey level
    // (the smallest channel) of the pixel row at `y` layer units.
    int BrightestAt(const AUDIO_INTENSITY_OVERLAY_INFO& info, float y) {
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawSoundInfoOverlay(m, info);
        glFinish();
        int best = 0;
        const int row = static_cast<int>((y + 1.0f) * 32.0f);
        const std::vector<uint8_t> px = ctx->ReadPixels(0, row, 64, 1);
        for (int x = 0; x < 64; ++x) best = std::max(best, std::min({int{px[x * 4]}, int{px[x * 4 + 1]}, int{px[x * 4 + 2]}}));
        return best;
    }

    orvtest::TempDir dir;
    std::unique_ptr<platform::GlContext> ctx;
    ONEGLMOVIE* m = nullptr;
};

TEST_F(SoundOverlayGl, TheValueLinesAreWrittenOverTheBox) {
    AUDIO_INTENSITY_OVERLAY_INFO info;
    info.dB = -12.5f;
    info.output = 0.5f;
    info.scaleMax = 1;
    EXPECT_EQ(BrightestAt(info, -0.79f), 0) << "overlay off: nothing";
    info.enabled = 1;
    // The whole view is the layer (-1..1): the first line's band is just above the box's red strip
    // bottom, at -1 + 0.18 .. -1 + 0.24.
    EXPECT_GT(BrightestAt(info, -0.79f), 150) << "white glyphs in the first line";
    EXPECT_LT(BrightestAt(info, -0.70f), 20) << "nothing above the box";
}

}  // namespace
}  // namespace orv
