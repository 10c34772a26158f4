// Custom fixture kinds read from "FixtureTypes.xml" in the resources and beside the application.
#include <gtest/gtest.h>

#include <string>

#include "pixelmap/pixel_mapping.h"
#include "pixelmap_world.h"
#include "support/test_support.h"

namespace orv {
namespace {

// Packs four characters with the first in the highest byte: "STBL" becomes 0x5354424C. Going
// through uint8_t keeps a negative char from spreading its sign bit over the other bytes, and the
// array size of 5 rejects literals of another length.
constexpr int32_t Code(const char (&c)[5]) {
    return static_cast<int32_t>((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                                (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

// The resources' copy.
const char* kBundled = R"(<?xml version="1.0"?>
<FixtureTypes>
  <Fixture menuname="Strip BL" excelexportid="STRIPBL" uniqueid="STBL" pixelwidth="3" pixelheight="2" output="RGB" orientation="BOTTOMLEFT"/>
  <Fixture menuname="Strip TL" excelexportid="STRIPTL" uniqueid="STTL" pixelwidth="3" pixelheight="2" output="RGB" orientation="TOPLEFT"/>
  <Note text="not a fixture"/>
  <Fixture menuname="Mixed" uniqueid="MIX6" output="RGB" orientation="BOTTOMLEFT">
    <pixel index="1" xcoord="0" ycoord="0"/>
    <channel index="1" output="RED"/>
    <pixel index="2" xcoord="1" ycoord="0" orientationicon="FIRSTPIXEL"/>
    <channel index="2" output="GREEN" />
    <pixel index="3" xcoord="2" ycoord="0"/>
    <pixel index="4" xcoord="3" ycoord="0"/>
  </Fixture>
  <Fixture menuname="Stride" uniqueid="STRD" pixelwidth="16" pixelheight="1" channelsperpixel="3" orientation="BOTTOMLEFT">
    <channel index="1" output="RED" stride="16"/>
  </Fixture>
  <Fixture menuname="Deep" uniqueid="DEEP" pixelwidth="1" pixelheight="1" channelsperpixel="4" orientation="BOTTOMLEFT">
    <channel index="1" output="RED16"/>
    <channel index="3" fixedoutput="99"/>
    <channel index="4" output="MASTER_INT"/>
  </Fixture>
  <Fixture menuname="Long id" uniqueid="LONGIDX" pixelwidth="99999999" pixelheight="99999999" output="NOSUCHKEY"/>
</FixtureTypes>
)";

// Builds an application folder with the bundled kinds and, if given, a second file beside the
// application.
class CustomFixtures : public ::testing::Test {
protected:
    // Both files must be written before the world starts, since the kinds are read during the
    // start. An empty `external` writes no second file.
    void Start(const std::string& external) {
        const auto app = dir.path() / "app";
        std::filesystem::create_directories(app / "Resources");
        orvtest::WriteFile(app / "Resources" / "FixtureTypes.xml", kBundled);
        if (!external.empty()) orvtest::WriteFile(app / "FixtureTypes.xml", external);
        orvtest::StartPixelMapWorld(app);
    }
    void TearDown() override { orvtest::ClearPixelMapWorld(); }
    orvtest::TempDir dir;
};

TEST_F(CustomFixtures, BothFilesJoinTheTableAfterTheCustomHeader) {
    Start(R"(<Types><Fixture menuname="Outside" excelexportid="OUT1" uniqueid="OUT1" pixelwidth="1" pixelheight="1" output="INT"/></Types>)");
    const auto& kinds = GetPixelUnitKinds();
    // The bundled root has seven children, six fixtures and one Note, and the outside file adds
    // one more. The grid kinds follow after them.
    ASSERT_EQ(kinds.size(), static_cast<size_t>(kInternalPixelUnitTypes + 7 + 1 + kInternalGridPixelUnitTypes));
    EXPECT_STREQ(kinds[kInternalPixelUnitTypes].menuText, "Strip BL");
    EXPECT_EQ(kinds[kInternalPixelUnitTypes + 2].id, 0) << "a child that is not a Fixture leaves an empty slot";
    EXPECT_EQ(kinds[kInternalPixelUnitTypes + 2].menuText, nullptr);
    EXPECT_STREQ(kinds[kInternalPixelUnitTypes + 7].menuText, "Outside");
    EXPECT_STREQ(kinds[kInternalPixelUnitTypes + 8].menuText, "(-");

    const PIXELUNIT_KIND* k = FindUnitType(Code("STBL"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->flags & 1, 1);
    EXPECT_EQ(k->directional, 1);
    EXPECT_EQ(k->orderFlag, 1);
    EXPECT_EQ(k->mode, 1);
    int w = 0, h = 0;
    // Searches by excelexportid but returns the code made from uniqueid, and hands the size back
    // through the pointers.
    EXPECT_EQ(FindPixelFixtureType("STRIPTL", &w, &h), Code("STTL"));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);

    const PIXELUNIT_KIND* mixed = FindUnitType(Code("MIX6"));
    // The element has four pixels and two channels, and each child keeps its own place among the
    // six in both lists. The GREEN channel is the fourth child, so it lands in customChannels[3],
    // while place 0 belongs to a pixel and stays 0 in the channel list.
    ASSERT_EQ(mixed->customPixels.size(), 6u) << "pixels and channels counted together";
    ASSERT_EQ(mixed->customChannels.size(), 6u);
    EXPECT_EQ(mixed->customPixels[1].index, 0) << "a channel element's place in the pixel list is empty";
    EXPECT_EQ(mixed->customPixels[2].firstPixel, 1);
    EXPECT_EQ(mixed->customChannels[3].type, 11);
    EXPECT_EQ(mixed->customChannels[0].type, 0);

    const PIXELUNIT_KIND* longId = FindUnitType(Code("LONG"));
    ASSERT_NE(longId, nullptr) << "an id longer than four characters keeps its first four";
    EXPECT_EQ(longId->mode, 0) << "an unmatched key leaves the field";
    // Widening before the multiplication keeps the check itself from overflowing if the sizes were
    // left unbounded.
    EXPECT_LE(static_cast<int64_t>(longId->width) * longId->height, 65536) << "sizes are bounded";
}

TEST_F(CustomFixtures, AMalformedFileAddsNoKinds) {
    // The Fixture element isn't closed before Types ends, so the file doesn't parse. The seven
    // bundled entries must remain without it.
    Start("<Types><Fixture menuname=\"Broken\" uniqueid=\"BRKN\"></Types>");
    EXPECT_EQ(GetPixelUnitKinds().size(), static_cast<size_t>(kInternalPixelUnitTypes + 7 + kInternalGridPixelUnitTypes));
    // An unknown code gives an entry with ID 255 rather than null, so callers tell a miss by the
    // ID.
    EXPECT_EQ(FindUnitType(Code("BRKN"))->id, 255);
}

TEST_F(CustomFixtures, PixelPositionsFollowTheOrderFlagAndChannelsTheirList) {
    Start("");
    orvtest::TestCanvas canvas;
    canvas.Set(30, 30, 200, 10, 20);
    // The lookup is stored column by column, x times the canvas height plus y. The snapshot is
    // fetched on each call, so a read after PlaceUnit sees the new layout.
    auto entry = [](int x, int y) { return GetDotmuraSnapshot()->lookup[static_cast<size_t>(x) * kDotmuraCanvasHeight + y]; };
    struct Case {
        const char* what;
        int32_t kind;
        int x, y, orientation;
        std::vector<std::pair<int, int>> expected;
    };
    // Pixels not set on the canvas read red as x and green as y, which makes a channel value show
    // the position sampled. Pixel 3 of the 3x2 strip starts at channel 3 * 3 = 9, so 10 and 11
    // there mean it sits at (10,11).
    const std::vector<Case> cases = {
        {"BOTTOMLEFT 3x2 facing Right at (10,10): pixel 0 at (10,10), pixel 3 at (10,11)", Code("STBL"), 10, 10, 1,
         {{0, 10}, {1, 10}, {9, 10}, {10, 11}}},
        {"TOPLEFT: pixel 0 at (10,11)", Code("STTL"), 10, 10, 1, {{0, 10}, {1, 11}, {9, 10}, {10, 10}}},
        {"a stride of 16 puts red of pixel n at start + n + 16", Code("STRD"), 0, 5, 1,
         {{16, 0}, {20, 4}, {31, 15}, {0, 0}}},
        {"RED16 for red 200 writes 200 twice; fixed and master channels", Code("DEEP"), 30, 30, 1,
         {{0, 200}, {1, 200}, {2, 99}, {3, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case puts its kind into unit 0 again, in universe 2 from channel 0.
        orvtest::PlaceUnit(0, c.kind, c.x, c.y, c.orientation, 2, 0);
        orvtest::SampleFrame(canvas);
        for (const auto& [channel, value] : c.expected) EXPECT_EQ(orvtest::Channel(2, channel), value) << "channel " << channel;
    }
    orvtest::PlaceUnit(0, Code("STBL"), 10, 10, 1, 2, 0);
    // A pixel belonging to a unit has flag 2, and the first pixel has 1 added to it.
    EXPECT_EQ(entry(10, 10).flags, 3) << "the first pixel";
    EXPECT_EQ(entry(12, 11).flags, 2);
    // The strip is three wide from x = 10, so x = 13 is just outside and has no flags.
    EXPECT_EQ(entry(13, 11).flags, 0);
    orvtest::PlaceUnit(0, Code("MIX6"), 50, 50, 1, 2, 0);
    // The FIRSTPIXEL mark sits on the pixel with xcoord 1, so (51,50) gets the extra flag and the
    // pixel listed first does not.
    EXPECT_EQ(entry(50, 50).flags, 2);
    EXPECT_EQ(entry(51, 50).flags, 3) << "the pixel marked FIRSTPIXEL";
    EXPECT_EQ(entry(53, 50).flags, 2);
}

}  // namespace
}  // namespace orv
