// The mix screens' HUD controls as the interface kit registers them, and the mix window
// parameters moving the HUD's mix windows: the engine, the outputs and the kit registered as the
// program does, one frame drawn by hand into output 1.
#include <gtest/gtest.h>

#include "engine/media_server_device.h"
#include "engine/render.h"
#include "hud/kit/click_boxes.h"
#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "layers/layer_zero_output.h"
#include "outputs/mix_bezier.h"
#include "outputs/mix_parameters.h"
#include "outputs/mix_screens.h"
#include "outputs/model_sphere_screens.h"
#include "platform/gl/gl.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr uint32_t kOwner = 77;

class MixWindowsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetKelmarScreens();
        ASSERT_NO_FATAL_FAILURE(orvtest::StartLayerZeroOutput());
        RegisterHudKit();
        GetGLOutput(0)->context->MakeCurrent();
    }
    void TearDown() override {
        OrvaneIIIShutDown();
        orvtest::LeaveTestMediaLibrary();
        ResetKelmarScreens();
        SetMaxOrvLayers(2, 32);
    }
    // Draws one screen into output 1 and publishes the click boxes it registered.
    template <typename Draw>
    void DrawBoxes(Draw draw) {
        InitClickBoxDraw(0);
        SetDrawingScreenClickBoxDraw(0, kOwner);
        draw();
        EndClickBoxDraw(0);
    }
    // The click id and first value at a point of the drawing area (y upwards); 0 where none.
    static std::pair<int32_t, int32_t> ClickAt(float x, float y, int32_t* value2 = nullptr) {
        int32_t id = 0, v1 = -1, v2 = -1;
        Point p;
        p.h = static_cast<int16_t>(x), p.v = static_cast<int16_t>(y);
        if (!SearchCurrentClickBoxes(0, kOwner, p, &id, &v1, &v2, nullptr)) return {0, -1};
        if (value2) *value2 = v2;
        return {id, v1};
    }
    orvtest::TempDir dir;
};

TEST_F(MixWindowsGl, AFlatScreenInEditingShowsItsLabelAndCornerHandles) {
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(4);
    ResetScreenKeystonePoints(3, s);
    s->drawMixCompositedLayersMode = 2;
    s->width = 40, s->height = 20;
    s->keystoneAspectRatio = 1;
    ONEGLOUTPUT* o = GetGLOutput(0);
    const float W = o->bufferRect.width, H = o->bufferRect.height;
    MIX_CORNERS c;
    ASSERT_TRUE(GetKelmarScreenCorners(s, W, H, &c));

    // Without the editing flag nothing is clickable.
    DrawBoxes([&] { DrawOneScreenForMixWindow(o, s, 4); });
    EXPECT_EQ(ClickAt(c.cx, c.cy).first, 0);

    s->flags = kMixFlagShowOutline;
    DrawBoxes([&] { DrawOneScreenForMixWindow(o, s, 4); });
    EXPECT_EQ(ClickAt(c.cx, c.cy), std::make_pair(kClickMixLabel, int32_t{4}));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ClickAt(c.x[k] + 3, c.y[k] - 3), std::make_pair(kClickMixCorner1 + k, int32_t{4})) << k;
    // The handles are 20 pixels wide, centred on the corner.
    EXPECT_NE(ClickAt(c.x[0] - 12, c.y[0]).first, kClickMixCorner1);
}

TEST_F(MixWindowsGl, CurvedSphereAndModelScreensRegisterTheirControls) {
    ONEGLOUTPUT* o = GetGLOutput(0);
    const float W = o->bufferRect.width, H = o->bufferRect.height;
    ONE_KELMAR_SCREEN* s = GetKelmarScreen(2);
    s->flags = kMixFlagShowOutline;
    s->mixCentre_x = 3, s->mixCentre_y = -2;
    RecallBezierPresetToMixScreen(0, 2);  // "Small square": corners at +-75, smaller than the area
    // Shrink it into the small test output.
    ONE_BEZIER_SCREEN* b = GetCurrentBezierScreen(2);
    for (auto& row : b->points)
        for (auto& p : row) p.x *= 0.2f, p.y *= 0.2f;
    b->tessellated = 0;
    DrawBoxes([&] { DrawOneBezierScreenForMixWindow(o, s, 2); });
    // Every control point is a handle whose value is its row x 4 + column (the label in the
    // middle covers the inner ones).
    const float cx = W / 2 + 3, cy = H / 2 - 2;
    for (int row : {0, 3})
        for (int col = 0; col < 4; ++col) {
            const BEZIER_POINT& p = b->points[row][col];
            if (!(p.pointFlags & 1)) continue;
            int32_t value = -1;
            EXPECT_EQ(ClickAt(p.x + cx, p.y + cy, &value), std::make_pair(kClickBezierPoint, int32_t{2}));
            EXPECT_EQ(value, row * 4 + col);
        }
    // The label sits in the middle of the area whatever the centre, and drags the centre.
    EXPECT_EQ(ClickAt(W / 2 - 59, H / 2 - 9), std::make_pair(kClickBezierLabel, int32_t{2}));

    struct Case {
        int32_t type, clickId;
    };
    for (const Case& c : {Case{60, kClickBezierLabel}, Case{20, kClickModelLabel}}) {
        s->drawMixCompositedLayersMode = c.type;
        GetCurrentModelScreen(2)->whichModel = 99;  // no such model: the label still shows
        DrawBoxes([&] {
            if (c.type == 60) DrawOneSphereScreenForMixWindow(o, s, 2);
            else DrawOneModelScreenForMixWindow(o, s, 2);
        });
        EXPECT_EQ(ClickAt(W / 2, H / 2), std::make_pair(c.clickId, int32_t{2})) << c.type;
    }
}

TEST_F(MixWindowsGl, WindowParametersMoveSizeAndShowTheMixWindows) {
    const int32_t window = 512 + 5;
    SetOrvIIIMixParameterValues(5, 101, 40.0f);
    SetOrvIIIMixParameterValues(5, 100, -30.0f);
    SetOrvIIIMixParameterValues(5, 102, 200.0f);
    SetOrvIIIMixParameterValues(5, 103, 150.0f);
    CGRect r{};
    GetHUDPosition(0, window, &r);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, -30);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 150);
    // Only the one field moves; the other outputs' windows keep their places.
    SetOrvIIIMixParameterValues(5, 122, 11.0f);
    GetHUDPosition(0, window, &r);
    EXPECT_EQ(r.y, -30);
    float v = 0;
    ASSERT_TRUE(GetMixParametersForCueEdit(5, 101, &v));
    EXPECT_EQ(v, 40.0f);
    ASSERT_TRUE(GetMixParametersForCueEdit(5, 100, &v));
    EXPECT_EQ(v, -30.0f);

    EXPECT_FALSE(GetIsMultiHUDScreenOn(0, window));
    SetOrvIIIMixParameterValues(5, 120, 1.0f);
    EXPECT_TRUE(GetIsMultiHUDScreenOn(0, window));
    ASSERT_TRUE(GetMixParametersForCueEdit(5, 120, &v));
    EXPECT_EQ(v, 1.0f);
    // The first table row is not the mix window: showing mix 5 leaves it alone.
    const MULTI_HUD_WINDOW* first = GetMultiHUDRow(0);
    const uint8_t firstShown = first->out[0].visible;
    SetOrvIIIMixParameterValues(5, 120, 0.0f);
    EXPECT_FALSE(GetIsMultiHUDScreenOn(0, window));
    EXPECT_EQ(first->out[0].visible, firstShown);
}

}  // namespace
