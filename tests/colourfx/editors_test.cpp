// What the colour key and tone-curve editor pages do when clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "hud/kit/multi_hud.h"
#include "hud/kit/register.h"
#include "colourfx/editors.h"
#include "colourfx/gamma.h"
#include "core/seam.h"
#include "engine/layer.h"
#include "support/engine_test_support.h"

namespace {

using namespace orv;

class ColourFXEditors : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGammaShaders();
        ResetColourFXEditors();
        // The HUD's dialog windows, as the HUD kit's own registration wires the editors to them.
        RegisterHudKit();
        ResetMultiHUD();
        // Preset records get their curves as the load gives them.
        SetUpPresetGammaTextures();
    }
    void TearDown() override {
        ResetAllSeams();
        ResetMultiHUD();
        ResetGammaShaders();
        ResetColourFXEditors();
    }
};

TEST_F(ColourFXEditors, OptionsCallbacksOpenTheirPageForTheOutputAndCloseForgetsIt) {
    EXPECT_EQ(EditColourKeyParameters(2, 7), 0);
    EXPECT_EQ(GetOutputEditedColourFX(2), 7);
    EXPECT_EQ(EditGammaShaderParameters(3, 221), 0);
    EXPECT_EQ(GetOutputEditedColourFX(3), 221);
    // Each editor's page is shown on its own output's HUD only: {output, page} of every HUD
    // dialog row shown.
    std::vector<std::pair<int16_t, int32_t>> shown;
    for (int32_t row = 0; row < kMultiHudDialogRows; ++row)
        if (const MULTI_HUD_WINDOW* d = GetMultiHUDDialogRow(row))
            for (int16_t o = 0; o < 4; ++o)
                if (d->out[static_cast<size_t>(o)].visible) shown.emplace_back(o, d->id);
    std::sort(shown.begin(), shown.end());
    const std::vector<std::pair<int16_t, int32_t>> expected = {{2, kColourKeyEditorPage}, {3, kGammaCurveEditorPage}};
    EXPECT_EQ(shown, expected);
    CloseColourFXEditor(3);
    EXPECT_EQ(GetOutputEditedColourFX(3), 0);
    EXPECT_EQ(GetCurrentGammaShaderEdit(3, nullptr), nullptr);
    EXPECT_FALSE(ToggleGammaUseRGB(3));
    EXPECT_FALSE(BeginGammaPointDrag(3, 0, 0, 0));
    EXPECT_FALSE(ChooseGammaShaderType(3, kGammaShaderTypeHSC));
}

// Default points are x 0, 50, 200, 255. Each row drags one point by (dh, dv) window pixels.
TEST_F(ColourFXEditors, PointDragsStopShortOfTheirNeighboursAndInsideTheGraph) {
    EditGammaShaderParameters(0, 200);
    const struct {
        int point, dh, dv;
        float x, y;
    } cases[] = {
        {0, 500, 0, 49, 0},       // right: one short of point 1
        {0, -20, -300, 0, 255},   // left and up: inside 0..255
        {1, -500, 0, 1, 50},      // left: one past point 0
        {1, 30, 10, 80, 40},      // free
        {2, 500, -500, 254, 255}, // right: one short of point 3
        {3, -500, 500, 201, 0},   // left: one past point 2
        {3, 100, 0, 255, 255},    // never past 255
    };
    for (const auto& c : cases) {
        ResetGammaShaders();
        SetOutputEditedColourFX(0, 200);
        SetUpPresetGammaTextures();
        ASSERT_TRUE(BeginGammaPointDrag(0, c.point, 100, 100));
        MoveGammaPointDrag(100 + c.dh, 100 + c.dv);
        EndGammaPointDrag();
        const SPLINE_POINT& p = GetGammaShaderInfo(0)->points[0][c.point];
        EXPECT_FLOAT_EQ(p.x, c.x) << c.point << " " << c.dh;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.point << " " << c.dv;
    }
    // After the mouse-up further moves change nothing.
    EXPECT_FALSE(MoveGammaPointDrag(0, 0));
}

TEST_F(ColourFXEditors, DragsEditTheCurveOfTheChosenTab) {
    EditGammaShaderParameters(1, 219);
    SetCurrentCurveEditType(3);
    SetCurrentCurveEditType(4);   // refused
    SetCurrentCurveEditType(-1);  // refused
    EXPECT_EQ(GetCurrentCurveEditType(), 3);
    ASSERT_TRUE(BeginGammaPointDrag(1, 1, 10, 10));
    EXPECT_TRUE(MoveGammaPointDrag(20, 10));
    EXPECT_FALSE(MoveGammaPointDrag(20, 10));  // no change, no rebuild
    EndGammaPointDrag();
    const ONE_GAMMA_SHADER* r = GetGammaShaderInfo(19);
    EXPECT_FLOAT_EQ(r->points[3][1].x, 60);
    EXPECT_FLOAT_EQ(r->points[0][1].x, 50);
    EXPECT_FLOAT_EQ(r->points[1][1].x, 50);
    // The blue table follows at once.
    EXPECT_LT(r->tables[3][60], 55);
}

TEST_F(ColourFXEditors, ChoosingATypeClearsEveryProgramLoadedMarkEvenForTheSameType) {
    EditGammaShaderParameters(0, 203);
    ONE_GAMMA_SHADER* r = GetGammaShaderInfo(3);
    for (auto& b : r->programLoaded) b.store(1);
    EXPECT_TRUE(ChooseGammaShaderType(0, kGammaShaderTypeRGB));
    for (auto& b : r->programLoaded) EXPECT_EQ(b.load(), 0);
    EXPECT_TRUE(ChooseGammaShaderType(0, kGammaShaderTypeAlphaTest));
    EXPECT_EQ(r->shaderType, kGammaShaderTypeAlphaTest);
}

TEST_F(ColourFXEditors, LimitsRefuseNonNumbers) {
    const ONE_GAMMA_SHADER* r = GetGammaShaderInfo(0);
    float x = std::numeric_limits<float>::quiet_NaN(), y = std::numeric_limits<float>::infinity();
    LimitGammaCurvePoint(r, 0, 1, &x, &y);
    EXPECT_FLOAT_EQ(x, 50);
    EXPECT_FLOAT_EQ(y, 50);
    x = 1e9f;
    y = -1e9f;
    LimitGammaCurvePoint(r, 0, 2, &x, &y);
    EXPECT_FLOAT_EQ(x, 254);
    EXPECT_FLOAT_EQ(y, 0);
}

TEST_F(ColourFXEditors, ColourKeyButtonsEditTheFirstLayersColourParameters) {
    orvtest::ResetEngineState();
    int32_t v = -1;
    ASSERT_TRUE(SetColourKeyParameterFromEdit(0, 9, 255));
    ASSERT_TRUE(GetColourKeyParameterForEdit(0, 9, &v));
    EXPECT_EQ(v, 255);
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[9].value, 1.0f);
    ASSERT_TRUE(SetColourKeyParameterFromEdit(0, 8, 0));
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[8].value, 0.0f);
    for (auto [layer, parameter] : {std::pair{0, 7}, {0, 11}, {-1, 8}, {32, 8}}) {
        EXPECT_FALSE(SetColourKeyParameterFromEdit(layer, parameter, 10)) << layer << " " << parameter;
        EXPECT_FALSE(GetColourKeyParameterForEdit(layer, parameter, &v));
    }
}

}  // namespace
