// Geometry FX with values far outside their parameters' ranges, in the program's wiring.
//
// The general-controller modifier (geometry FX 127) writes a controller's scaled value straight
// into another layer's slot every frame; the controller's output range comes from the settings or
// the controllers page and reaches ±400000 or more, so the written value must be held to the
// target parameter's range as every other input is. The drawing then meets every geometry FX with
// values no input should pass (NaN, infinities, negatives, 1e9) written into the slots directly,
// in case one ever does: each effect draws without undefined behaviour (built with the float cast
// check, a conversion out of range is reported) and without a hang.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "control/modifiers.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "engine/controllers.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "engine/texture_load.h"
#include "platform/gl/gl.h"
#include "support/headless_gl.h"
#include "support/layer_picture.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// The effect's own parameters: fx 1 and 2, then fx 3 to 20.
std::vector<int> EffectParameters() {
    std::vector<int> p = {35, 36};
    for (int k = 3; k <= 20; ++k) p.push_back(41 + k);
    return p;
}

constexpr int kDrawn = 1;  // the layer whose effect is drawn (0-based)

class GeometryFxValuesGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir.str());
        WireProgram(WiringOptions{.startWindowToolkit = false});
        SetMaxOrvLayers(2, 32);
        for (int layer = 0; layer < 32; ++layer) ResetLayerParameters(0, layer);
        ctx = orvtest::CurrentHeadlessGl(64, 64);
        ASSERT_TRUE(ctx);
        // Layer 2 shows a 2x2 picture at full intensity.
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, tex);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        m = GetGLMovie(kDrawn);
        ASSERT_NE(m, nullptr);
        m->currentTexture = tex;
        SetLayerMovieBox(m, 2, 2);
        m->textureLoadState = kD_LOADED;
        m->fragmentTarget = 0;  // no colour FX program
        m->strobeOn = 1;
        SetOrvIIIParamFromControllerFloat(kDrawn, 7, 1.0f);
    }
    void TearDown() override {
        SetGeneralControllersOn(false);
        SetGeneralControllerRange(0, 0.0f, 20000.0f, 0.0f, 20000.0f);
        if (ctx) glDeleteTextures(1, &tex);
        ctx.reset();
        UnwireProgram();
        ResetAllSeams();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    // One frame as the render task runs it for this layer: modifiers, rotations, the layer drawn;
    // GL errors the drawing leaves are cleared.
    void Frame() {
        RunFrameSteps(FramePhase::ControllerModifiers);
        orvtest::DrawLayerOverGrey(m, 64, 0.5f, kDrawn);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    float Slot(int parameter) const { return m->parameters[static_cast<size_t>(parameter)].value.load(); }

    orvtest::TempDir dir;
    std::unique_ptr<platform::GlContext> ctx;
    GLuint tex = 0;
    ONEGLMOVIE* m = nullptr;
};

// Layers 3 to 22 each run the general-controller modifier on gc1, one of the drawn layer's twenty
// effect parameters each; gc1's output range reaches far past every one of them.
TEST_F(GeometryFxValuesGl, ControllerModifierValuesAreHeldToTheTargetsRange) {
    const std::vector<int> targets = EffectParameters();
    for (size_t i = 0; i < targets.size(); ++i) {
        const int layer = 2 + static_cast<int>(i);
        SetOrvIIIParamFromControllerFloat(layer, 13, static_cast<float>(kGeometryGCModifier));
        SetOrvIIIParamFromControllerFloat(layer, 35, static_cast<float>(120 + i));  // "visfx<i+1>"
        SetOrvIIIParamFromControllerFloat(layer, 36, 0.0f);                           // gc1
        SetOrvIIIParamFromControllerFloat(layer, 44, static_cast<float>(kDrawn + 1)); // "Layer - 2"
    }
    SetGeneralControllersOn(true);
    struct Case {
        float outMin, outMax, input;
    };
    for (const Case c : {Case{-1.0f, 1e9f, 0.0f}, Case{-1.0f, 1e9f, 1.0f}, Case{-1e9f, 400000.0f, 0.0f},
                         Case{-1e9f, 400000.0f, 1.0f}}) {
        SetGeneralControllerRange(0, 0.0f, 1.0f, c.outMin, c.outMax);
        SetGeneralControllerParamFromInput(kGCSourceHUD, kGenControllerFirstIndex, c.input, c.input);
        const float sent = GetOneGenControllerParamScaled(kGenControllerFirstIndex);
        for (int fx = 1; fx <= 152; ++fx) {
            SetOrvIIIParamFromControllerFloat(kDrawn, 13, static_cast<float>(fx));
            Frame();
            for (int p : targets) {
                float lo = 0, hi = 0;
                GetOrvIIIParamInternalMinMax(0, static_cast<uint32_t>(p), &lo, &hi);
                const float v = Slot(p);
                ASSERT_TRUE(v >= lo && v <= hi) << "effect " << fx << ", parameter " << p << " = " << v << " (gc1 sent "
                                                << sent << ", range " << lo << ".." << hi << ")";
            }
        }
    }
}

// Every effect 1-152 draws a few frames with each of its parameters (and the effect number
// itself) at NaN, both infinities, -1 and 1e9, and once more with sound values after.
TEST_F(GeometryFxValuesGl, EveryEffectSurvivesValuesOutsideItsRanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::array<float, 6> bad = {nan, inf, -inf, -1.0f, 1e9f, -1e9f};
    const std::vector<int> parameters = EffectParameters();
    for (int fx = 1; fx <= 152; ++fx) {
        for (float v : bad) {
            SCOPED_TRACE(testing::Message() << "effect " << fx << ", value " << v);
            m->parameters[13].value.store(static_cast<float>(fx));
            for (int p : parameters) m->parameters[static_cast<size_t>(p)].value.store(v);
            for (int frame = 0; frame < 3; ++frame) Frame();
        }
        for (int p : parameters) m->parameters[static_cast<size_t>(p)].value.store(0.0f);
        Frame();
    }
    // The effect number itself out of range draws the plain plane.
    for (float v : bad) {
        m->parameters[13].value.store(v);
        Frame();
    }
    m->parameters[13].value.store(0.0f);
    Frame();
    const auto centre = ctx->ReadPixels(32, 32, 1, 1);
    EXPECT_NE(centre[0] + centre[1] + centre[2], 3 * 128) << "the plain plane draws the picture again";
}

}  // namespace
