// Exact maps: new elements of each kind, insertion and deletion with the slots shifting, joint
// moves by join name, joining points at one position, the controller slots and the value tables.
#include <gtest/gtest.h>

#include <string>

#include "models/exactmap/exactmap.h"

namespace {

using namespace orv;

// Exercises the map functions on the configuration structures themselves, below the editor and its
// menus. Elements sit in a fixed array of 1000 slots, and the tests follow how insertion and
// deletion shift that array, how points sharing a join name move as one, and how controller slots
// and value tables answer. Configurations and controllers are shared state, which the fixture
// resets around each test.
class ExactMaps : public ::testing::Test {
protected:
    void SetUp() override { ResetExactMaps(); }
    void TearDown() override { ResetExactMaps(); }
    ONE_EXACTMAP_CONFIG* config(int n = 0) { return GetExactMapConfig(n); }
};

TEST_F(ExactMaps, NewElementsOfEveryKind) {
    struct Case {
        int32_t kind;
        uint32_t code;
        int32_t points;
        float out[4][2];
        bool sourceSame;
        int32_t integer;
    };
    // Kinds 49 and 50 make the same line. sourceSame tells whether the source points start as
    // copies of the output points or at zero; only kind 53 starts with a non-zero integer setting.
    const Case cases[] = {
        {50, 0x6D704C6E, 2, {{100, 100}, {200, 200}}, true, 0},
        {49, 0x6D704C6E, 2, {{100, 100}, {200, 200}}, true, 0},
        {51, 0x6D705452, 3, {{100, 100}, {200, 100}, {100, 200}}, true, 0},
        {52, 0x6D703264, 2, {{100, 100}, {200, 200}}, false, 0},
        {53, 0x6D703272, 2, {{100, 100}, {200, 200}}, false, 32},
        {54, 0x6B795254, 4, {{100, 100}, {200, 100}, {200, 200}, {100, 200}}, false, 0},
        {55, 0x6B793470, 4, {{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true, 0},
    };
    for (const Case& c : cases) {
        const ONE_EXACTMAP_ELEMENT e = MakeNewExactMapElement(c.kind);
        EXPECT_EQ(e.kind, c.code) << c.kind;
        EXPECT_EQ(e.pointCount, c.points) << c.kind;
        EXPECT_EQ(e.integerSetting, c.integer) << c.kind;
        EXPECT_FLOAT_EQ(e.level1, 1.0f);
        EXPECT_FLOAT_EQ(e.level2, 1.0f);
        // Only the points the kind uses are compared; the remaining rows of out are zero filler.
        for (int k = 0; k < c.points; ++k) {
            EXPECT_FLOAT_EQ(e.points[k].outputX, c.out[k][0]) << c.kind << " point " << k;
            EXPECT_FLOAT_EQ(e.points[k].outputY, c.out[k][1]) << c.kind << " point " << k;
            EXPECT_FLOAT_EQ(e.points[k].sourceX, c.sourceSame ? c.out[k][0] : 0.0f) << c.kind;
            EXPECT_FLOAT_EQ(e.points[k].sourceY, c.sourceSame ? c.out[k][1] : 0.0f) << c.kind;
        }
    }
    // Mode 2 puts the element in a free slot and does not use the position argument, while mode 1,
    // used further down, inserts after the given slot.
    InsertOneMapFromExactMap(config(), 2, 0, 51);
    EXPECT_TRUE(config()->elements[0].inUse);
    EXPECT_EQ(config()->elements[0].kind, kExactMapTriangle);
}

TEST_F(ExactMaps, InsertingAndDeletingShiftTheLaterSlots) {
    ONE_EXACTMAP_CONFIG* c = config();
    // Position 0 is passed each time, yet the elements land in slots 0 to 9 in order, which the
    // names e0 to e9 record.
    for (int i = 0; i < 10; ++i) {
        InsertOneMapFromExactMap(c, 2, 0, 50);
        c->elements[static_cast<size_t>(i)].name = "e" + std::to_string(i);
    }
    // The new triangle takes slot 6 without a name, and e6 to e9 move up to slots 7 to 10.
    InsertOneMapFromExactMap(c, 1, 5, 51);
    EXPECT_EQ(c->elements[6].kind, kExactMapTriangle);
    EXPECT_TRUE(c->elements[6].name.empty());
    for (int i = 6; i < 10; ++i) EXPECT_EQ(c->elements[static_cast<size_t>(i + 1)].name, "e" + std::to_string(i));
    EXPECT_EQ(CountExactMapElementsInUse(c), 11);

    // After the last slot there is none; a full slot 999 is overwritten (its texts go with it).
    InsertOneMapFromExactMap(c, 1, 999, 51);
    InsertOneMapFromExactMap(c, 1, -1, 51);
    EXPECT_EQ(CountExactMapElementsInUse(c), 11);
    // Inserting after 900 moves every later slot up by one, so the blank slot 998 lands on 999 and
    // "last" drops off the end.
    c->elements[999] = MakeNewExactMapElement(50);
    c->elements[999].name = "last";
    InsertOneMapFromExactMap(c, 1, 900, 52);
    EXPECT_EQ(c->elements[901].kind, kExactMap2dRect);
    EXPECT_EQ(c->elements[999].name, "");

    // Deleting slot 0 of a configuration whose elements lie in slots 0 and 7.
    DeleteMapsFromExactMap(c, 10, 0);
    EXPECT_EQ(CountExactMapElementsInUse(c), 0);
    c->elements[0] = MakeNewExactMapElement(50);
    c->elements[7] = MakeNewExactMapElement(51);
    DeleteMapsFromExactMap(c, 1, 0);
    EXPECT_EQ(CountExactMapElementsInUse(c), 1);
    EXPECT_TRUE(c->elements[6].inUse);
    EXPECT_EQ(c->elements[6].kind, kExactMapTriangle);

    // No free slot: nothing changes.
    for (auto& e : c->elements) e = MakeNewExactMapElement(50);
    // With all 1000 slots taken mode 2 finds no room, so the last slot is still a line.
    InsertOneMapFromExactMap(c, 2, 0, 51);
    EXPECT_EQ(c->elements[999].kind, kExactMapLine);
}

TEST_F(ExactMaps, JoinedCornersMoveTogether) {
    ONE_EXACTMAP_CONFIG* c = config();
    InsertOneMapFromExactMap(c, 2, 0, 51);  // (100,100), (200,100), (100,200)
    InsertOneMapFromExactMap(c, 2, 0, 51);
    // The second triangle shares only the corner at (200,100).
    c->elements[1].points[0].outputX = 200;
    // The second triangle becomes (200,100), (300,100), (300,300), touching the first one only at
    // that one's second point.
    c->elements[1].points[0].outputY = 100;
    c->elements[1].points[1].outputX = 300;
    c->elements[1].points[2].outputX = 300;
    c->elements[1].points[2].outputY = 300;
    JoinPointsWithSamePosition(c);
    // A join name is the element and point number, both from 1, of the first point found at a
    // position: slot 0, point 1 gives "1_2", and the touching corner takes the same name. A point
    // that shares its place with no other still gets a name of its own, such as "2_3".
    EXPECT_EQ(c->elements[0].points[1].joinName, "1_2");
    EXPECT_EQ(c->elements[1].points[0].joinName, "1_2");
    EXPECT_EQ(c->elements[0].points[0].joinName, "1_1");
    EXPECT_EQ(c->elements[1].points[2].joinName, "2_3");
    EXPECT_TRUE(c->elements[0].points[5].joinName.empty()) << "points past the count stay unnamed";
    exactMapMovePoints(1, 0, "1_2", 0, 0);
    // Mode 2 adds an offset, so x goes from 200 to 210 on both joined points; mode 3 below sets
    // the position itself.
    exactMapMovePoints(2, 0, "1_2", 10, 0);
    EXPECT_FLOAT_EQ(c->elements[0].points[1].outputX, 210);
    EXPECT_FLOAT_EQ(c->elements[1].points[0].outputX, 210);
    EXPECT_FLOAT_EQ(c->elements[0].points[0].outputX, 100);

    // Names are compared without regard to case; a null name moves nothing.
    c->elements[0].points[2].joinName = "A";
    c->elements[1].points[2].joinName = "a";
    exactMapMovePoints(3, 0, "a", 7, 8);
    EXPECT_FLOAT_EQ(c->elements[0].points[2].outputX, 7);
    EXPECT_FLOAT_EQ(c->elements[1].points[2].outputY, 8);
    exactMapMovePoints(3, 0, nullptr, 1, 1);
    // Configuration 40 does not exist, so this call is ignored just like the null name, and x
    // stays 7.
    exactMapMovePoints(3, 40, "a", 1, 1);
    EXPECT_FLOAT_EQ(c->elements[0].points[2].outputX, 7);
}

TEST_F(ExactMaps, ControllerSlotsAndExamples) {
    SetExactMapControllerFXFromParameter(79, 401, 0.5f);
    EXPECT_FLOAT_EQ(GetExactMapController(79)->intensity.load(), 0.5f);
    EXPECT_EQ(GetExactMapController(79)->intensityChanged.load(), 1);
    // Parameter 400 sets the source and drops the fraction, 17.9 becoming 17; 401 sets the
    // intensity and raises its changed flag.
    SetExactMapControllerFXFromParameter(3, 400, 17.9f);
    EXPECT_EQ(GetExactMapController(3)->source.load(), 17);
    // Slots run from 0 to 79, so 80 and -1 are both ignored.
    SetExactMapControllerFXFromParameter(80, 401, 0.5f);
    SetExactMapControllerFXFromParameter(-1, 401, 0.5f);
    SetExactMapControllerFXFromParameter(65536 + 4, 401, 0.25f);  // a 16-bit slot number: 4
    EXPECT_FLOAT_EQ(GetExactMapController(4)->intensity.load(), 0.25f);
    // Parameter 402 is neither of the two, so slot 5's changed flag stays down.
    SetExactMapControllerFXFromParameter(5, 402, 1.0f);
    EXPECT_EQ(GetExactMapController(5)->intensityChanged.load(), 0);
    EXPECT_EQ(GetExactMapController(80), nullptr);

    // The examples are empty: choosing one empties the configuration.
    InsertOneMapFromExactMap(config(2), 2, 0, 51);
    config(2)->elements[0].name = "x";
    AddMapFromExampleExactMap(2, 0, 3);
    EXPECT_EQ(CountExactMapElementsInUse(config(2)), 0);
}

TEST_F(ExactMaps, ValueTables) {
    unsigned long n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* src = GetSourceImageKeysAutoInit(0, &n);
    // Row order does not follow the values: the 32 mix rows come first with values from 100, then
    // the layers from 1, and the last video input ends at 219.
    ASSERT_EQ(n, 85u);
    EXPECT_STREQ(src[0].keyText, "current source");
    EXPECT_STREQ(src[1].keyText, "mix1");
    EXPECT_EQ(src[1].value, 100);
    EXPECT_STREQ(src[33].keyText, "layer1");
    EXPECT_EQ(src[33].value, 1);
    EXPECT_STREQ(src[84].keyText, "videoinput20");
    EXPECT_EQ(src[84].value, 219);
    const PREFS_ATTRIBUTE_KEY_VALUE* ctl = GetExactMixControllerKeysAutoInit(0, &n);
    // Rows 1 to 32 hold the point coordinates x11 to y44 with values 130 to 161. The gc rows start
    // at 34 with 2000, so row 133 is 2000 + 99.
    ASSERT_EQ(n, 134u);
    EXPECT_STREQ(ctl[0].menuText, "Off");
    EXPECT_STREQ(ctl[1].keyText, "x11");
    EXPECT_EQ(ctl[1].value, 130);
    EXPECT_STREQ(ctl[32].keyText, "y44");
    EXPECT_EQ(ctl[32].value, 161);
    EXPECT_STREQ(ctl[34].keyText, "gc1");
    EXPECT_EQ(ctl[34].value, 2000);
    EXPECT_EQ(ctl[133].value, 2099);
    // These are the values after a reset; 100 is also the value of "mix1" in the source table
    // above.
    EXPECT_EQ(GetExactMapPreviewOptions(), 7u);
    EXPECT_EQ(GetExactMapGetUsingPreviewImage(), 100);
}

}  // namespace
