#include "core/colour.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(ColourCodes, Conversion) {
    struct Case {
        std::uint32_t code;
        RGBColor expected;
    };
    const Case cases[] = {
        {0xFF646464, {0x6400, 0x6400, 0x6400}},
        {0xFFFFFFFF, {0xFF00, 0xFF00, 0xFF00}},  // byte x 256, not 0xFFFF
        {0xFF123456, {0x1200, 0x3400, 0x5600}},
        {0x00000000, {0xFFFF, 0xFFFF, 0xFFFF}},
        {0x00000001, {0x0000, 0x0000, 0x0000}},
        {0x00000007, {0xD793, 0x3BB2, 0x187A}},
        {0x00000011, {0x68BE, 0xFFFF, 0x68BE}},
        {0x00000012, {0xFFFF, 0xFFFF, 0x0000}},
        {0x00000044, {0xFD00, 0xE500, 0x8100}},  // last entry, 68
        {0xFE000000, {0, 0, 0}},                 // HSV with value 0 is black
        {0xFE0000FF, {0xFEFF, 0xFEFF, 0xFEFF}},  // no saturation: grey of the value
    };
    for (const auto& c : cases) {
        RGBColor out{1, 2, 3};
        FHColourToRGB(c.code, &out);
        EXPECT_EQ(out, c.expected) << std::hex << c.code;
    }

    // Not colours: the output is left as it was.
    for (std::uint32_t code : {0x80000000u, 0x01FFFFFFu, 0xFD000000u, 0x00000045u, 0x00FFFFFFu}) {
        RGBColor out{1, 2, 3};
        FHColourToRGB(code, &out);
        EXPECT_EQ(out, (RGBColor{1, 2, 3})) << std::hex << code;
    }
    FHColourToRGB(0xFF000000, nullptr);  // no output: nothing happens
}

TEST(ColourCodes, HsvHues) {
    // Saturation and value full; hue bytes at the six corners of the hexcone.
    struct Case {
        std::uint32_t code;
        int dominant;  // 0 red, 1 green, 2 blue
        RGBColor approx;
    };
    const Case cases[] = {
        {0xFE00FFFF, 0, {0xFF00, 0x00FF, 0x00FF}},  // red
        {0xFE55FFFF, 1, {0x0100, 0xFF00, 0x00FF}},  // about a third of a turn: green
        {0xFEAAFFFF, 2, {0x00FF, 0x0200, 0xFF00}},  // about two thirds: blue
    };
    for (const auto& c : cases) {
        RGBColor out;
        FHColourToRGB(c.code, &out);
        const int comps[3] = {out.red, out.green, out.blue};
        const int want[3] = {c.approx.red, c.approx.green, c.approx.blue};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(comps[i], want[i], 0x300) << std::hex << c.code << " component " << i;
        }
        for (int i = 0; i < 3; ++i) {
            if (i != c.dominant) {
                EXPECT_LT(comps[i], comps[c.dominant]);
            }
        }
    }
    // Exact corners of our own conversion.
    EXPECT_EQ(HSVToRGBColour(0, 65536, 65536), (RGBColor{65535, 0, 0}));
    EXPECT_EQ(HSVToRGBColour(32768, 65536, 32768), (RGBColor{0, 32768, 32768}));  // cyan
    const RGBColor yellow = HSVToRGBColour(65536 / 6, 65536, 65536);
    EXPECT_EQ(yellow.red, 65535);
    EXPECT_NEAR(yellow.green, 65535, 8);
    EXPECT_EQ(yellow.blue, 0);
    EXPECT_EQ(HSVToRGBColour(12345, 0, 16384), (RGBColor{16384, 16384, 16384}));
}

// A drawing port that remembers its colours, standing in for the toolkit's window port.
RGBColor gFore, gBack;
int gSets;
short gPattern;

class ColourPort : public ::testing::Test {
protected:
    void SetUp() override {
        gFore = RGBColor{};
        gBack = RGBColor{};
        gSets = 0;
        gPattern = 0;
        DRAWING_PORT_COLOURS port;
        port.getForeground = [](RGBColor* c) { *c = gFore; };
        port.setForeground = [](const RGBColor* c) { gFore = *c, ++gSets; };
        port.getBackground = [](RGBColor* c) { *c = gBack; };
        port.setBackground = [](const RGBColor* c) { gBack = *c, ++gSets; };
        port.setPenPattern = [](short i) { gPattern = i; };
        RegisterDrawingPortColours(port);
    }
    void TearDown() override { RegisterDrawingPortColours(DRAWING_PORT_COLOURS{}); }
};

TEST_F(ColourPort, SaveSetRestoreWithTheCallersSlot) {
    gFore = RGBColor{1, 2, 3};
    RGBColor saved;
    NewAppColour(6, 0xFF102030, &saved);
    EXPECT_EQ(saved, (RGBColor{1, 2, 3}));
    EXPECT_EQ(gFore, (RGBColor{0x1000, 0x2000, 0x3000}));
    NewAppColour(1, 0, &saved);
    EXPECT_EQ(gFore, (RGBColor{1, 2, 3}));

    gBack = RGBColor{9, 9, 9};
    NewAppColour(7, 0x00000001, &saved);
    EXPECT_EQ(saved, (RGBColor{9, 9, 9}));
    EXPECT_EQ(gBack, (RGBColor{0, 0, 0}));
    NewAppColour(9, 0, &saved);
    EXPECT_EQ(gBack, (RGBColor{9, 9, 9}));

    // 10 converts into the slot and leaves the port alone.
    gSets = 0;
    NewAppColour(10, 0xFF0000FF, &saved);
    EXPECT_EQ(saved, (RGBColor{0, 0, 0xFF00}));
    EXPECT_EQ(gSets, 0);
    NewAppColour(10, 0x80000000, &saved);  // not a colour: slot unchanged
    EXPECT_EQ(saved, (RGBColor{0, 0, 0xFF00}));

    // Without a slot the slot operations do nothing; the code operations still work.
    for (short op : {0, 1, 2, 3, 6, 7, 8, 9, 10}) EXPECT_EQ(NewAppColour(op, 0xFFFFFFFF, nullptr), 1);
    EXPECT_EQ(gSets, 0);
    NewAppColour(4, 0xFF010203, nullptr);
    EXPECT_EQ(gFore, (RGBColor{0x0100, 0x0200, 0x0300}));
    EXPECT_EQ(NewAppColour(11, 0xFFFFFFFF, &saved), 1);
}

TEST_F(ColourPort, StaticSlotsAndUnknownCodes) {
    gFore = RGBColor{5, 5, 5};
    gBack = RGBColor{7, 7, 7};
    AppColour(6, 0x00000012);
    AppColour(7, 0x00000000);
    EXPECT_EQ(gFore, (RGBColor{0xFFFF, 0xFFFF, 0}));
    EXPECT_EQ(gBack, (RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    AppColour(1, 0);
    AppColour(3, 0);
    EXPECT_EQ(gFore, (RGBColor{5, 5, 5}));
    EXPECT_EQ(gBack, (RGBColor{7, 7, 7}));

    // Setting from a code that is not a colour keeps the drawing colour.
    AppColour(4, 0x12345678);
    AppColour(5, 0x00000099);
    EXPECT_EQ(gFore, (RGBColor{5, 5, 5}));
    EXPECT_EQ(gBack, (RGBColor{7, 7, 7}));

    SetPenPat(1);
    EXPECT_EQ(gPattern, 1);
}

TEST(ColourNoPort, OperationsWithoutAPortAreHarmless) {
    RegisterDrawingPortColours(DRAWING_PORT_COLOURS{});
    RGBColor slot{4, 4, 4};
    EXPECT_EQ(NewAppColour(6, 0xFFFFFFFF, &slot), 1);
    EXPECT_EQ(slot, (RGBColor{0, 0, 0}));  // reading a colour without a port gives black
    EXPECT_EQ(AppColour(4, 0xFFFFFFFF), 1);
    SetPenPat(1);
}

}  // namespace
}  // namespace orv
