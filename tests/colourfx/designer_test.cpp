// What the programmable design editor changes in a design when the designer page is clicked:
// which edits ask for a new program and which do not, the tone-curve point limits and mode switch,
// names, and the refusals of bad input (each with one log line).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "colourfx/designer.h"
#include "colourfx/designs.h"
#include "colourfx/editors.h"
#include "colourfx/gamma.h"
#include "core/seam.h"
#include "support/startup_log.h"

namespace {

using namespace orv;

constexpr uint32_t kRGBCurves = SubShaderKind("rgbG");
constexpr uint32_t kRGBAMix = SubShaderKind("dRGB");
constexpr uint32_t kHSBMix = SubShaderKind("HSBr");
constexpr int kDesign = 7;

class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgrammableShaders();
        ResetDesignerState();
        // The default curves, as the first texture build gives them.
        for (int c = 0; c < kDesignCurves; ++c) SetDefaultDesignCurve(D()->curvePoints[c]);
        BuildDesignToneTexturesNow();
        MarkBuilt();
    }
    void TearDown() override {
        ResetAllSeams();
        ResetProgrammableShaders();
        ResetDesignerState();
    }
    static PROGRAMMABLE_SHADER_INFO* D() { return GetProgrammableShaderInfo(kDesign); }
    static void MarkBuilt() { D()->programBuilt.fill(1); }
    static bool AllFlagsClear() {
        for (uint8_t f : D()->programBuilt)
            if (f) return false;
        return true;
    }
    static bool AllFlagsSet() {
        for (uint8_t f : D()->programBuilt)
            if (!f) return false;
        return true;
    }
};

// Edits that change the program text clear all five per-context flags; map targets, colours and
// controller values are read every frame and leave the program alone.
TEST_F(Designer, ProgramChangingEditsClearTheFiveFlagsOthersDoNot) {
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 0, kRGBAMix));
    const int32_t red = DesignerParamRef(0, 0);  // the RGBA mix's "red"
    const int32_t hue = DesignerParamRef(1, 9);  // a switchable parameter of an HSB mix in slot 2
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 1, kHSBMix));
    const int32_t swap = DesignerParamRef(2, 4);       // channel swap "red"
    const int32_t invert = DesignerParamRef(3, 43);    // transparency "invert" menu
    struct Case {
        const char* what;
        bool (*edit)(int32_t ref);
        int32_t ref;
        bool rebuilds;
    };
    const Case cases[] = {
        {"kind", [](int32_t) { return SetDesignSlotKind(kDesign, 0, kRGBCurves); }, 0, true},
        {"switch", [](int32_t r) { return ToggleDesignParameterSwitch(kDesign, r); }, hue, true},
        {"channel swap", [](int32_t r) { return SetDesignParameterMenuValue(kDesign, r, 1002); }, swap, true},
        {"menu", [](int32_t r) { return SetDesignParameterMenuValue(kDesign, r, 1); }, invert, true},
        {"map target", [](int32_t r) { return SetDesignParameterMapTarget(kDesign, r, 10); }, red, false},
        {"colour", [](int32_t r) { return SetDesignParameterColour(kDesign, r, 0x11223300); }, red, false},
        {"controller", [](int32_t r) { return SetDesignParameterControllerValue(kDesign, r, 42); }, red, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkBuilt();
        ASSERT_TRUE(c.edit(c.ref));
        if (c.rebuilds) EXPECT_TRUE(AllFlagsClear());
        else EXPECT_TRUE(AllFlagsSet());
    }
    EXPECT_EQ(D()->subShaders[0].kind, kRGBCurves);
    EXPECT_EQ(GetDesignerParam(kDesign, hue)->enableFlags & 1u, 1u);
    EXPECT_EQ(GetDesignerParam(kDesign, swap)->controllerValue, 1002);
    EXPECT_EQ(GetDesignerParam(kDesign, red)->mapTarget, 10);
    EXPECT_EQ(static_cast<uint32_t>(GetDesignerParam(kDesign, red)->controllerValue), 42u);
}

// A once-per-design kind chosen a second time marks the later slot as a repeat; choosing another
// kind for it lifts the mark.
TEST_F(Designer, ASecondOncePerDesignSlotIsMarkedUntilItsKindChanges) {
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 0, kRGBCurves));
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 3, kRGBCurves));
    EXPECT_FALSE(D()->subShaders[0].flags & kSlotSuppressed);
    EXPECT_TRUE(D()->subShaders[3].flags & kSlotSuppressed);
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 3, kRGBAMix));
    EXPECT_FALSE(D()->subShaders[3].flags & kSlotSuppressed);
}

// Kinds outside the table, map target 999, a controller value of 1e9 (or not a number), menu
// values the menu lacks and a design outside 0..49: refused or clamped, one log line each.
TEST_F(Designer, BadInputIsRefusedOrClampedWithOneLogLine) {
    ASSERT_TRUE(SetDesignSlotKind(kDesign, 0, kRGBAMix));
    const int32_t red = DesignerParamRef(0, 0);
    const int32_t swap = DesignerParamRef(2, 4);
    struct Case {
        const char* what;
        bool (*edit)(int32_t ref);
        bool answer;
    };
    const Case cases[] = {
        {"kind XXXX", [](int32_t) { return SetDesignSlotKind(kDesign, 1, SubShaderKind("XXXX")); }, false},
        {"kind 5", [](int32_t) { return SetDesignSlotKind(kDesign, 1, 5); }, false},
        {"map 999", [](int32_t r) { return SetDesignParameterMapTarget(kDesign, r, 999); }, false},
        {"controller 1e9", [](int32_t r) { return SetDesignParameterControllerValue(kDesign, r, 1e9); }, true},
        {"controller -1e9", [](int32_t r) { return SetDesignParameterControllerValue(kDesign, r, -1e9); }, true},
        {"controller NaN",
         [](int32_t r) { return SetDesignParameterControllerValue(kDesign, r, std::numeric_limits<double>::quiet_NaN()); },
         true},
        {"channel swap 99", [](int32_t) { return SetDesignParameterMenuValue(kDesign, DesignerParamRef(2, 4), 99); }, false},
        {"design 50", [](int32_t) { SetCurrentEditShaderFX(50); return false; }, false},
        {"colour FX 200", [](int32_t) { return EditProgrammableFXParameters(0, 200) != 0; }, false},
    };
    (void)swap;
    const int32_t before = GetDesignerParam(kDesign, red)->mapTarget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkBuilt();
        const size_t logged = orvtest::StartupLogCount();
        EXPECT_EQ(c.edit(red), c.answer);
        const std::string lines = orvtest::StartupLogSince(logged);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_TRUE(AllFlagsSet()) << "bad input asks for no new program";
    }
    EXPECT_EQ(D()->subShaders[1].kind, 0u);
    EXPECT_EQ(GetDesignerParam(kDesign, red)->mapTarget, before);
    EXPECT_EQ(GetDesignerParam(kDesign, red)->controllerValue, 0) << "NaN came last and reads as 0";
    SetDesignParameterControllerValue(kDesign, red, 1e9);
    EXPECT_EQ(GetDesignerParam(kDesign, red)->controllerValue, kDesignerEditMax);
    EXPECT_EQ(GetCurrentEditShaderFX(), 0);
    EXPECT_EQ(GetDesignerParam(kDesign, DesignerParamRef(2, 4))->controllerValue, 0);
}

// Dragging a point: x stays one away from its neighbours (point 0 from 0, point 3 to 255), y in
// 0..255; a move that changes nothing reports no change.
TEST_F(Designer, CurvePointsStayInsideTheirNeighboursAndTheGraph) {
    // The default curve: (0,0) (50,50) (200,200) (255,255).
    struct Case {
        int point, x, y;
        int wantX, wantY;
    };
    const Case cases[] = {
        {1, -40, 300, 1, 255},    // left of point 0, above the graph
        {1, 500, -20, 199, 0},    // right of point 2, below the graph
        {1, 120, 90, 120, 90},    // free
        {0, 200, 10, 119, 10},    // point 0 stops left of point 1 (now at 120)
        {0, -5, 0, 0, 0},
        {3, 100, 255, 201, 255},  // point 3 stops right of point 2
        {3, 900, 255, 255, 255},
        {2, 0, 128, 121, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("point " + std::to_string(c.point) + " to " + std::to_string(c.x) + "," + std::to_string(c.y));
        MoveDesignCurvePoint(kDesign, 0, c.point, c.x, c.y);
        EXPECT_EQ(D()->curvePoints[0][c.point].x, static_cast<float>(c.wantX));
        EXPECT_EQ(D()->curvePoints[0][c.point].y, static_cast<float>(c.wantY));
    }
    EXPECT_FALSE(MoveDesignCurvePoint(kDesign, 0, 2, 0, 128)) << "no change, no rebuild";
    EXPECT_FALSE(MoveDesignCurvePoint(kDesign, 5, 0, 1, 1));
    EXPECT_FALSE(MoveDesignCurvePoint(kDesign, 0, 4, 1, 1));
}

// "Use Master" and "Use RGB" flip bit 1 and the texels follow: master mode copies the master
// table into red, green and blue.
TEST_F(Designer, TheModeSwitchFlipsBitOneAndTheTexelsFollow) {
    MoveDesignCurvePoint(kDesign, 1, 1, 50, 200);  // red lifted, master stays the identity
    ASSERT_EQ(D()->curveFlags & kCurvePerChannel, 0u);
    ASSERT_GT(D()->curveTables[1][50], 150.0f) << "the red table follows its point";
    EXPECT_EQ(D()->curveTexels[50 * 4 + 1], 50) << "master mode: red = master";
    ASSERT_TRUE(ToggleDesignCurveMode(kDesign));
    EXPECT_EQ(D()->curveFlags & kCurvePerChannel, kCurvePerChannel);
    EXPECT_EQ(D()->curveTexels[50 * 4 + 1], static_cast<uint8_t>(D()->curveTables[1][50])) << "per channel: red table";
    EXPECT_EQ(D()->curveTexels[50 * 4 + 2], 50);
    ASSERT_TRUE(ToggleDesignCurveMode(kDesign));
    EXPECT_EQ(D()->curveFlags & kCurvePerChannel, 0u);
    EXPECT_FALSE(ToggleDesignCurveMode(50));
}

// Names keep at most 256 characters; no text is no name.
TEST_F(Designer, NamesAreCutAt256Characters) {
    ASSERT_TRUE(SetDesignName(kDesign, "Warm"));
    EXPECT_STREQ(D()->name.data(), "Warm");
    const std::string longName(400, 'n');
    ASSERT_TRUE(SetDesignName(kDesign, longName.c_str()));
    EXPECT_EQ(std::string(D()->name.data()).size(), 256u);
    ASSERT_TRUE(SetDesignName(kDesign, nullptr));
    EXPECT_STREQ(D()->name.data(), "");
    EXPECT_FALSE(SetDesignName(-1, "x"));
}

// Click values carry parameters as numbers; anything outside the slots and keys is no parameter.
TEST_F(Designer, ParameterReferencesRoundTripAndRejectOutsiders) {
    int slot = -1;
    int32_t key = -1;
    ASSERT_TRUE(DesignerParamFromRef(DesignerParamRef(9, 82), &slot, &key));
    EXPECT_EQ(slot, 9);
    EXPECT_EQ(key, 82);
    ASSERT_TRUE(DesignerParamFromRef(DesignerParamRef(3, 5016), &slot, &key));
    EXPECT_EQ(key, 5016);
    EXPECT_EQ(GetDesignerParam(kDesign, 5016), &D()->globalParams[16]);
    for (int32_t bad : {-1, 83, 1000, 5050, 999999}) EXPECT_EQ(GetDesignerParam(kDesign, bad), nullptr) << bad;
    EXPECT_EQ(GetDesignerParam(50, 0), nullptr);
}

}  // namespace
