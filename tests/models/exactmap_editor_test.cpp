// The exact-map editor's actions behind its click ids: the menus' choices, the numeric edit of a
// joined point, the level drag, and the configuration texts.
#include <gtest/gtest.h>

#include "models/exactmap/exactmap.h"
#include "models/exactmap/exactmap_editor.h"

namespace {

using namespace orv;

// Calls the editor's option, point, level and counter functions directly, without a window or GL,
// and reads back what they stored in the shared map configurations. The tests build their elements
// through the same menu choices and then check slots, flags, row marks and texts. Those
// configurations are process-wide, so the fixture resets them on both sides of a test; slot
// numbers and the starting display flags below depend on that.
class ExactMapEditor : public ::testing::Test {
protected:
    void SetUp() override { ResetExactMaps(); }
    void TearDown() override { ResetExactMaps(); }
};

TEST_F(ExactMapEditor, MenusInsertDeleteAndToggle) {
    struct Case {
        int32_t choice;
        uint32_t kind;
    };
    const Case kinds[] = {{201, kExactMapLine},     {202, kExactMapTriangle}, {203, kExactMap2dRect},
                          {204, kExactMap2dRectRotatable}, {205, kExactMapKeystone}, {206, kExactMapWarp}};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        ApplyExactMapLocalOption(1, kinds[i].choice);
        EXPECT_EQ(GetExactMapConfig(1)->elements[i].kind, kinds[i].kind) << kinds[i].choice;
    }
    // Insert after element 1, then delete element 0: the later slots follow.
    ApplyExactMapElementOption(1, 1, 205);
    EXPECT_EQ(GetExactMapConfig(1)->elements[2].kind, kExactMapKeystone);
    EXPECT_EQ(GetExactMapConfig(1)->elements[3].kind, kExactMap2dRect);
    ApplyExactMapElementOption(1, 0, 200);
    EXPECT_EQ(GetExactMapConfig(1)->elements[0].kind, kExactMapTriangle);
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(1)), 6);
    ApplyExactMapElementOption(1, 1200, 200);  // no such element
    ApplyExactMapElementOption(25, 0, 200);    // no such configuration
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(1)), 6);
    // Choice 200 removes a single element in the element menu, but empties the whole configuration
    // here.
    ApplyExactMapLocalOption(1, 200);
    EXPECT_EQ(CountExactMapElementsInUse(GetExactMapConfig(1)), 0);

    // Choice 52 flips the bit of value 2, so the starting 7 becomes 5, and row 3 below loses its
    // check mark.
    ApplyExactMapDisplayOption(52);
    EXPECT_EQ(GetExactMapPreviewOptions(), 5u);
    ApplyExactMapDisplayOption(50);
    EXPECT_TRUE(GetExactMapMappingOn());
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetExactMapGlobalDisplayOptionsKeysAutoInit(4, &n);
    ASSERT_EQ(n, 5u);
    EXPECT_TRUE(rows[0].flags & kAttrKeyChecked);
    EXPECT_TRUE(rows[2].flags & kAttrKeyChecked);
    EXPECT_FALSE(rows[3].flags & kAttrKeyChecked);
    EXPECT_EQ(GetExactMapLocalOptionsKeysAutoInit(0, &n)[5].value, 204);
    EXPECT_EQ(n, 16u);
}

TEST_F(ExactMapEditor, APointSetByNumberTakesItsJoinedPointsAlong) {
    ONE_EXACTMAP_CONFIG* c = GetExactMapConfig(0);
    ApplyExactMapLocalOption(0, 202);
    ApplyExactMapLocalOption(0, 202);
    c->elements[0].points[0].joinName = "corner";
    c->elements[1].points[2].joinName = "Corner";
    // The value is a position, not an offset: the joined point starts at (100, 200) and ends at y
    // 250, not 350. The names match although their case differs.
    SetExactMapPointOutput(0, 0, 0, true, 250);  // control-click on 21783, 250 entered
    EXPECT_FLOAT_EQ(c->elements[0].points[0].outputY, 250);
    EXPECT_FLOAT_EQ(c->elements[1].points[2].outputX, 100);
    EXPECT_FLOAT_EQ(c->elements[1].points[2].outputY, 250);
    EXPECT_FLOAT_EQ(c->elements[1].points[0].outputY, 100) << "an unjoined point stays";
}

TEST_F(ExactMapEditor, LevelsCountersAndTexts) {
    // Dragging up raises the level by 0.01 per unit, so -30 adds 0.3; the result is held to 0..1.
    EXPECT_FLOAT_EQ(ExactMapLevelDragValue(0.5f, -30), 0.8f);
    EXPECT_FLOAT_EQ(ExactMapLevelDragValue(0.5f, -300), 1.0f);
    EXPECT_FLOAT_EQ(ExactMapLevelDragValue(0.5f, 300), 0.0f);
    // A new counter is 0, and stepping it down keeps it there.
    StepExactMapOutputCounter(0, 1, -1);
    EXPECT_EQ(GetExactMapConfig(0)->outputSteps[1], 0u);
    GetExactMapConfig(3)->name = "stage";
    EXPECT_EQ(ExactMapConfigMenuText(3), "4 - stage");
    EXPECT_EQ(ExactMapConfigMenuText(0), "1 - no name");
    GetExactMapConfig(5)->name = std::string(10000, 'n');
    EXPECT_LE(ExactMapConfigMenuText(5).size(), 300u) << "a 10 kB name is cut for the menu";
}

}  // namespace
