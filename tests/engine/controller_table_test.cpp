/*
 * Checks the table that describes every controllable parameter and the functions that look rows up
 * in it. A row can be reached by index, by parameter number or by path, and the tests compare the
 * returned pointers, so all three ways must lead to the same row object and not merely to equal
 * contents. Sampled rows pin the field values, a loop over the whole table checks that the lookups
 * agree, and the rest covers failed lookups, path matching and the default and range queries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/engine_test_support.h"

namespace {

using namespace orv;

class ControllerTable : public ::testing::Test {
protected:
    void SetUp() override { orvtest::ResetEngineState(); }
};

TEST_F(ControllerTable, RowsAnswerByNumberPathAndIndex) {
    // The `c` limits are the whole numbers a controller sends and the `i` limits the range the
    // engine works in: Intensity takes 0 to 255 outside and 0 to 1 inside. `def` is on the
    // controller scale.
    struct Row {
        int index, param, kind, flags, group;
        const char *shortName, *longName, *path;
        int cmin, cmax;
        float imin, imax;
        int def;
    };
    // Index and parameter number are separate orderings: index 2 holds parameter 7. Within the
    // curve points the numbers run x then y, column by column, from 130: point 2,3 is the seventh
    // point, so its Y is 130 + 6 * 2 + 1 = 143, and point 4,4 ends the block at 161.
    const Row rows[] = {
        {0, 28, 0, 0x11, 1, "Library", "Library", "Layer/Library", 0, 255, 0, 255, 0},
        {2, 7, 0, 0x10, 4, "Int", "Intensity", "Layer/Int", 0, 255, 0, 1, 255},
        {4, 30, 0, 0x11, 1, "In", "In", "Layer/Inpoint", 0, 864000, 0, 864000, 0},
        {9, 16, 0, 0x11, 1, "|>", "Play Mode", "Layer/Playmode", 0, 255, 0, 255, 0},
        {18, 62, 0, 0x30, 4, "col 4", "col 4", "Layer/ColFXparam/4", 0, 255, 0, 1, 255},
        {25, 69, 0, 0x30, 4, "col 11", "col 11", "Layer/ColFXparam/11", 0, 65535, 0, 1, 0},
        {34, 78, 0, 0x30, 4, "col 20", "col 20", "Layer/ColFXparam/20", 0, 65535, 0, 1, 0},
        {39, 44, 0, 0x30, 8, "fx 3", "fx 3", "Layer/VisualFXparam/3", 0, 255, 0, 255, 0},
        {56, 61, 0, 0x30, 8, "fx 20", "fx 20", "Layer/VisualFXparam/20", 0, 65535, 0, 65535, 0},
        {57, 5, 0, 0x10, 2, "Size", "Layer Size", "Layer/Size", -2000, 2000, -8, 8, 160},
        {61, 20, 0, 0x10, 8, "Key y1", "Corner y1", "Layer/keyy1", -100, 100, -0.5f, 0.5f, 0},
        {67, 26, 0, 0x10, 8, "Key y4", "Corner y4", "Layer/keyy4", -100, 100, -0.5f, 0.5f, 0},
        {69, 39, 0, 0x19, 1, "SyncID", "SyncID", "Layer/syncid", 0, 40, 0, 40, 0},
        {76, 17, 0, 0x10, 8, "Mix Select Enable", "Mix Select Enable", "Layer/mixSelectEnable", 0, 65535, 0, 65535, 0},
        {80, 103, 1, 0x11, 16, "Mix Screen1 Height", "Mix Screen1 Height", "Mix/Screen1Height", 0, 4000, 0, 4000, 240},
        {84, 125, 1, 0x11, 16, "Mix Screen2 Height", "Mix Screen2 Height", "Mix/Screen2Height", 0, 4000, 0, 4000, 240},
        {89, 218, 1, 0x11, 16, "Mix Screen4 Top", "Mix Screen4 Top", "Mix/Screen4Top", -4000, 4000, -4000, 4000, 0},
        {100, 111, 1, 0x10, 16, "Mix Key y4", "Corner y4", "mix/y4", -2000, 2000, -2000, 2000, 0},
        {104, 198, 1, 0x10, 16, "Rotate", "Mix Rotate", "Mix/RawRotate", -7200, 7200, -720, 720, 0},
        {123, 213, 1, 0x10, 16, "Mix Screen 4 Enable", "Mix Screen 4 Enable", "Mix/mixScreen4Enable", 0, 1, 0, 1, 0},
        {126, 130, 1, 0x10, 16, "Curve 1,1 X", "Curve 1,1 X", "Mix/CurvePoint/1/1/x", -2000, 2000, -2000, 2000, 0},
        {139, 143, 1, 0x10, 16, "Curve 2,3 Y", "Curve 2,3 Y", "Mix/CurvePoint/2/3/y", -2000, 2000, -2000, 2000, 0},
        {157, 161, 1, 0x10, 16, "Curve 4,4 Y", "Curve 4,4 Y", "Mix/CurvePoint/4/4/y", -2000, 2000, -2000, 2000, 0},
        {160, 164, 1, 0x10, 16, "Gamma Left 2 X", "Gamma Left 2 X", "Mix/GammaLeft/2/x", 0, 256, 0, 256, 50},
        {171, 175, 1, 0x10, 8, "Gamma Right 3 Y", "Gamma Right 3 Y", "Mix/GammaRight/3/y", 0, 256, 0, 256, 200},
        {189, 193, 1, 0x10, 8, "Gamma Bottom 4 Y", "Gamma Bottom 4 Y", "Mix/GammaBottom/4/y", 0, 256, 0, 256, 255},
        {190, 300, 2, 0x10, 0, "On Off", "On Off", "VideoInput/Onoff", 0, 256, 0, 256, 255},
        {195, 350, 3, 0x10, 0, "On Off", "On Off", "Folder/Enable", 0, 1, 0, 1, 0},
        {197, 401, 4, 0x10, 0, "Intensity", "Intensity", "ExactMapControl/Intensity", 0, 255, 0, 1, 0},
    };
    for (const Row& r : rows) {
        // The checks below carry no message of their own; this adds the row's path to each
        // failure.
        SCOPED_TRACE(r.path);
        const ONE_CONTROLLER_DEF* byIndex = GetOrvaneControllerFromIndex(r.index);
        // Stops the test here, since the fields are read through this pointer further down.
        ASSERT_NE(byIndex, nullptr);
        EXPECT_EQ(GetControllerFromParameter(static_cast<uint32_t>(r.param)), byIndex);
        EXPECT_EQ(GetControllerFromXMLName(r.path), byIndex);
        EXPECT_EQ(byIndex->parameterNumber, r.param);
        EXPECT_EQ(byIndex->kind, r.kind);
        EXPECT_EQ(byIndex->flags, r.flags);
        EXPECT_EQ(byIndex->groupBits, r.group);
        EXPECT_STREQ(byIndex->shortName, r.shortName);
        EXPECT_STREQ(byIndex->longName, r.longName);
        EXPECT_EQ(byIndex->controllerMin, r.cmin);
        EXPECT_EQ(byIndex->controllerMax, r.cmax);
        EXPECT_FLOAT_EQ(byIndex->internalMin, r.imin);
        EXPECT_FLOAT_EQ(byIndex->internalMax, r.imax);
        EXPECT_EQ(byIndex->defaultControllerValue, r.def);
    }
}

TEST_F(ControllerTable, EveryRowIsFoundByItsNumberAndByItsPathInAnyCaseAnd77RowsAreLayerParameters) {
    int layerRows = 0;
    for (int i = 0; i < kNumControllers; ++i) {
        const ONE_CONTROLLER_DEF* row = GetOrvaneControllerFromIndex(i);
        ASSERT_NE(row, nullptr);
        // By number: the first row with that number (only "None" rows share a path, not a number).
        EXPECT_EQ(GetControllerFromParameter(static_cast<uint32_t>(row->parameterNumber)), row) << i;
        // By path: the row itself, except the second "None" row, which the first one shadows.
        if (i != 7) {
            EXPECT_EQ(GetControllerFromXMLName(row->pathName), row) << row->pathName;
        }
        // Followed by an index and a value, in another case, it still resolves to the same row.
        std::string lower = std::string(row->pathName) + "/3=12";
        // std::tolower is undefined for negative values other than EOF, and plain char may be
        // signed, hence the cast to unsigned char first.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Index 7 is left out for the same reason as above: its path finds the earlier "None" row.
        if (i != 7) {
            EXPECT_EQ(GetControllerFromXMLName(lower.c_str()), row) << lower;
        }
        // The way back from row pointer to index must undo the lookup by index.
        EXPECT_EQ(GetOrvaneControllerIndex(row), i);
        if (row->kind == kControllerKindLayer) ++layerRows;
    }
    // Pins the number of layer rows, so adding or removing one means changing this count and the
    // test's name.
    EXPECT_EQ(layerRows, 77);
    // These are gaps in the numbering below the highest layer numbers; a number without a row
    // answers null, not a neighbouring row.
    for (int p : {0, 6, 12, 27, 43}) EXPECT_EQ(GetControllerFromParameter(static_cast<uint32_t>(p)), nullptr) << p;
}

TEST_F(ControllerTable, BadNumbersPathsAndIndexesAnswerNone) {
    EXPECT_EQ(GetControllerFromParameter(999), nullptr);
    EXPECT_EQ(GetControllerFromParameter(1000), nullptr);
    // The cast turns -1 into 4294967295, so the lookup has to reject numbers far above its range
    // as well as unused ones.
    EXPECT_EQ(GetControllerFromParameter(static_cast<uint32_t>(-1)), nullptr);
    EXPECT_EQ(GetOrvaneControllerFromIndex(-1), nullptr);
    // Index 197 is the last row, as sampled above, so 198 is the first one past the end.
    EXPECT_EQ(GetOrvaneControllerFromIndex(198), nullptr);
    EXPECT_EQ(GetControllerFromXMLName(nullptr), nullptr);
    EXPECT_EQ(GetControllerFromXMLName(""), nullptr);
    EXPECT_EQ(GetControllerFromXMLName("Layer/Nothing"), nullptr);
    // Matching goes one way: a row's path must be the beginning of the text, not the reverse.
    // "Layer/In" begins both "Layer/Int" and "Layer/Inpoint" and still finds neither.
    EXPECT_EQ(GetControllerFromXMLName("Layer/In"), nullptr);  // shorter than any path
}

TEST_F(ControllerTable, PathLookupTakesTheLongestMatchingName) {
    struct Case {
        const char* text;
        int param;
    };
    // "Layer/ColFXparam/10" also begins with "Layer/ColFXparam/1", so taking the first match could
    // give 8 instead of 68. With "/1/4=0.5" the longest match is the row ending in "/1", and the
    // rest is left over as index and value. Path numbers do not run on evenly in parameter
    // numbers: colour 2 is 9, but colour 10 is 68.
    const Case cases[] = {
        {"None", 80},
        {"layer/int/3=128", 7},
        {"Layer/Inpoint/3", 30},
        {"Layer/ColFXparam/1", 8},
        {"Layer/ColFXparam/1/4=0.5", 8},
        {"Layer/ColFXparam/10", 68},
        {"Layer/ColFXparam/19/2", 77},
        {"Layer/ColFXparam/2", 9},
        {"Layer/ColFXparam/20=1", 78},
        {"Layer/VisualFXparam/1", 35},
        {"Layer/VisualFXparam/10", 51},
        {"Layer/VisualFXparam/17/0=3", 58},
        {"Layer/VisualFXparam/2", 36},
        {"Layer/VisualFXparam/20", 61},
        {"Layer/VisualFX/0", 13},
        {"Mix/ColFXparam/1", 201},
        {"mix/x1", 104},
    };
    for (const Case& c : cases) {
        const ONE_CONTROLLER_DEF* row = GetControllerFromXMLName(c.text);
        ASSERT_NE(row, nullptr) << c.text;
        EXPECT_EQ(row->parameterNumber, c.param) << c.text;
    }
}

TEST_F(ControllerTable, DefaultsAndRanges) {
    // -5 is not a default expected here, so it shows whether a call wrote to `v`.
    int32_t v = -5;
    EXPECT_TRUE(GetOrvIIIParamDefaultControlValue(7, &v));
    EXPECT_EQ(v, 255);
    v = -5;
    // The row exists and its default field holds 0, yet the answer is false; a false result
    // therefore does not mean that the parameter is unknown. Parameter 0 on the next line has no
    // row at all.
    EXPECT_FALSE(GetOrvIIIParamDefaultControlValue(39, &v));  // SyncID has no default
    EXPECT_FALSE(GetOrvIIIParamDefaultControlValue(0, &v));
    // Neither failed call may write its output.
    EXPECT_EQ(v, -5);
    int32_t mn = 1, mx = 1;
    GetOrvIIIParamControllerMinMax(0, 5, &mn, &mx);
    EXPECT_EQ(mn, -2000);
    EXPECT_EQ(mx, 2000);
    float fmn = 1, fmx = 1;
    // Either output may be null when the caller wants only the other limit.
    GetOrvIIIParamInternalMinMax(0, 5, &fmn, nullptr);
    EXPECT_FLOAT_EQ(fmn, -8.0f);
    GetOrvIIIParamInternalMinMax(0, 12, &fmn, &fmx);  // no row: untouched
    EXPECT_FLOAT_EQ(fmn, -8.0f);
    // Still the initial 1: the first call was given no place for the maximum and the second found
    // no row. Had either written Size's maximum, this would read 8.
    EXPECT_FLOAT_EQ(fmx, 1.0f);
}

}  // namespace
