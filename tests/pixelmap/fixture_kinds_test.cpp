// The fixture kinds table and its lookups, every sampling path and colour mode over a canvas
// whose pixels say where they are, and the unit lookup grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pixelmap/pixel_mapping.h"
#include "pixelmap_world.h"
#include "support/test_support.h"

namespace orv {
namespace {

using orvtest::CodeG;
using orvtest::CodeR;

// Places units in the shared slot table, samples a canvas into the DMX buffer and compares
// channels with values worked out beforehand. The usual order is to place a unit, publish again if
// its fields were edited directly, run SampleFrame, then read Channel and UniverseInUse. Single
// cases use a canvas whose colours encode the position: red is x, green is y and blue is x + y,
// each modulo 256. The large mixed frame uses noise instead and is compared with ExpectedFrame, a
// second, simpler calculation of the same rules. Other tests cover the kinds table and the lookup
// grid.
constexpr int W = kDotmuraCanvasWidth, H = kDotmuraCanvasHeight;

class FixtureKinds : public ::testing::Test {
protected:
    void SetUp() override { orvtest::StartPixelMapWorld(dir.path() / "app"); }
    void TearDown() override { orvtest::ClearPixelMapWorld(); }
    orvtest::TempDir dir;
};

TEST_F(FixtureKinds, TableHoldsTheBuiltInRowsInOrderAndLooksThemUp) {
    const auto& kinds = GetPixelUnitKinds();
    ASSERT_EQ(kinds.size(), static_cast<size_t>(kInternalPixelUnitTypes + kInternalGridPixelUnitTypes));
    EXPECT_STREQ(kinds[0].menuText, "None - Off");
    EXPECT_STREQ(kinds[27].menuText, "Custom XML");
    EXPECT_EQ(kinds[27].mode, kKindModeHeader);
    EXPECT_STREQ(kinds[28].menuText, "(-");
    EXPECT_STREQ(kinds[29].menuText, "Grid");
    EXPECT_STREQ(kinds.back().exportID, "INTGRID10x10");

    ASSERT_NE(FindUnitType(517), nullptr);
    // Nine RGB pixels fill channels 0 to 26 of this kind, so the master value goes on offset 27.
    EXPECT_EQ(FindUnitType(517)->mintOffset, 27);
    EXPECT_EQ(FindUnitType(12345)->id, 255) << "an unknown id falls back to \"Unknown\"";

    // A text that names a table row gives that row's id, so "RGBGRID16x10" is 609. Otherwise a
    // size pattern gives a generic id from 1 to 4 and its size is read from the text: "RGBGRID5x7"
    // is id 3, 5 by 7. Matching is case-sensitive, and empty or lower-case text gives 0.
    struct Case {
        const char* text;
        int32_t id;
        int width, height;
    } cases[] = {
        {"JTE28", 517, 9, 1},          {"RGBGRID16x10", 609, 16, 10}, {"RGB24", 1, 24, 1}, {"RGBGRID5x7", 3, 5, 7},
        {"INTGRID3x3", 4, 3, 3},       {"INT7", 2, 7, 1},             {"rgb24", 0, 0, 0},  {"", 0, 0, 0},
        {"NOTKNOWN", 255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at -1 shows that the lookup really writes the sizes, since "NOTKNOWN" expects 0
        // by 0. For id 0 the sizes are not checked.
        int w = -1, h = -1;
        EXPECT_EQ(FindPixelFixtureType(c.text, &w, &h), c.id);
        if (c.id != 0) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }
    EXPECT_EQ(FindPixelFixtureType(nullptr, nullptr, nullptr), 0);

    char out[64];
    ONE_EDIT_PIXELUNIT u{};
    u.kind = 609;
    EXPECT_STREQ(FindPixelFixtureExportID(&u, out), "RGBGRID16x10");
    u.kind = 1;  // a size pattern no row has
    EXPECT_STREQ(FindPixelFixtureExportID(&u, out), "NONE");
    u.kind = 0;
    EXPECT_STREQ(FindPixelFixtureExportID(&u, out), "NONE");

    const char* texts[] = {"Up", "Right", "Down", "Left", "***", "***"};
    // The last round passes -1 in place of 5, so values on both sides of the range 0 to 3 are
    // tried.
    for (int o = 0; o < 6; ++o) EXPECT_STREQ(GetPixelUnitOrientationString(o == 5 ? -1 : o), texts[o]);
}

// One unit on the position-coded canvas: the channels it writes in its universe.
struct SampleCase {
    const char* what;
    int32_t kind;
    int x, y, orientation, channel, master;
    // Channels not listed here are not checked, so a case lists the ones that would show a wrong
    // start, step, order or cut-off.
    std::vector<std::pair<int, int>> expected;  // channel, value
    int16_t xCount = -1;                        // -1: the kind's own
};

TEST_F(FixtureKinds, EachSamplingPathAndColourModeWritesItsChannels) {
    // The sum is cut off, not rounded: (10, 21, 31) gives 3 + 12.6 + 3.1 = 18.7 and so 18.
    auto lum = [](int r, int g, int b) { return static_cast<int>(0.3 * r + 0.6 * g + 0.1 * b); };
    // For a unit facing Right from here, columns 0 to 2 are on the canvas and column 3 is the
    // first one off it, which is why channels 9 to 11 stay 0 in the RGB cases below.
    const int xr = W - 3;  // three pixels left on the canvas
    // Take 609 at (100, 100) facing Right: y grows upwards, so pixel 0 is in the top row at (100,
    // 109) and gives 100, 109, 209. Pixel 16 starts the next row at (100, 108) on channel 48. For
    // the packed colour, (200, 100) has blue 300 - 256 = 44; divided by 8 the colours are 25, 12
    // and 5, giving bytes 4 * 32 + 25 = 153 and 5 * 4 + 1 = 21.
    const std::vector<SampleCase> cases = {
        {"28-channel line with MINT at M=128", 517, 0, 0, 1, 0, 128,
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 1}, {24, 8}, {25, 0}, {26, 8}, {27, 128}}},
        {"61-channel line: 54..59 zero, 60 full, whatever M", 514, 0, 0, 1, 0, 77,
         {{51, 17}, {54, 0}, {55, 0}, {59, 0}, {60, 255}}},
        {"2 pixel RGB facing Down samples (5,5) then (5,4)", 272, 5, 5, 2, 0, 255,
         {{0, 5}, {1, 5}, {2, 10}, {3, 5}, {4, 4}, {5, 9}}},
        {"3-channel kind at channel 510 keeps 510 and 511 only", 256, 7, 9, 0, 510, 255, {{510, 7}, {511, 9}}},
        {"intensity line facing Up", 336, 10, 20, 0, 3, 255, {{3, lum(10, 20, 30)}, {4, lum(10, 21, 31)}}},
        {"7x7 snake partly off the canvas keeps its numbering", 307, xr, 0, 1, 0, 255,
         {{0, CodeR(xr)}, {6, CodeR(xr + 2)}, {9, 0}, {10, 0}, {11, 0}, {39, CodeR(xr)}, {40, 1}}},
        {"4x4 snake double spaced facing Right", 369, 0, 0, 1, 0, 255, {{0, 0}, {1, 7}, {45, 0}, {46, 1}}},
        {"4x4 snake double spaced facing Up", 369, 0, 0, 0, 0, 255, {{0, 0}, {1, 0}, {45, 6}, {46, 0}}},
        {"six channels per pixel", 773, 3, 4, 1, 0, 255, {{0, 0}, {1, 3}, {2, 4}, {3, 7}, {4, 0}, {5, 0}, {7, 4}}},
        {"frame kind: 255, R, G, B", 306, 3, 4, 0, 0, 255, {{0, 255}, {1, 3}, {2, 4}, {3, 7}}},
        {"packed 15-bit colour", 286, 200, 100, 1, 0, 255,
         {{0, ((100 / 8) % 8) * 32 + 200 / 8}, {1, (44 / 8) * 4 + (100 / 8) / 8}}},
        {"eight-channel kind", 310, 3, 4, 0, 0, 255,
         {{0, 255}, {1, 255}, {2, 3}, {3, 4}, {4, 7}, {5, 0}, {6, 0}, {7, 128}}},
        {"CMY", 1024, 3, 4, 0, 0, 255, {{0, 252}, {1, 251}, {2, 248}}},
        {"16x5 grid facing Up: pixel 1 above pixel 0", 608, 100, 100, 0, 0, 255,
         {{0, 100}, {1, 100}, {3, 100}, {4, 101}, {45, 100}, {46, 115}, {48, 101}, {49, 100}}},
        {"16x5 grid facing Down: pixel 1 below pixel 0", 608, 100, 100, 2, 0, 255,
         {{3, 100}, {4, 99}, {48, 99}, {49, 100}}},
        {"\"RGB24\": 24 pixels of the start colour", 1, 40, 50, 1, 0, 255,
         {{0, 40}, {1, 50}, {69, 40}, {70, 50}, {71, 90}}, 24},
        {"16x10 grid facing Right: rows from the top one down", 609, 100, 100, 1, 0, 255,
         {{0, 100}, {1, 109}, {2, 209}, {3, 101}, {48, 100}, {49, 108}, {477, 115}, {478, 100}, {479, 215}}},
        {"16x10 grid facing Left: rows from the bottom one up, right to left", 609, 100, 100, 3, 0, 255,
         {{0, 100}, {1, 91}, {2, 191}, {3, 99}, {48, 100}, {49, 92}, {477, 85}, {478, 100}, {479, 185}}},
        {"4x4 grid ending on channel 511", 580, 10, 20, 1, 464, 255, {{464, 10}, {465, 23}, {509, 13}, {510, 20}, {511, 33}}},
        {"4x4 grid one channel later drops its last channel", 580, 10, 20, 1, 465, 255, {{465, 10}, {510, 13}, {511, 20}}},
        {"16x5 grid partly off the right edge keeps its numbering", 608, xr, 0, 1, 0, 255,
         {{0, CodeR(xr)}, {1, 4}, {6, CodeR(xr + 2)}, {9, 0}, {10, 0}, {48, CodeR(xr)}, {49, 3}}},
        {"2x2 intensity grid facing Down", 768, 50, 60, 2, 0, 255,
         {{0, lum(50, 60, 110)}, {1, lum(50, 59, 109)}, {2, lum(49, 60, 109)}, {3, lum(49, 59, 108)}}},
        {"16 pixel RGB facing Left", 282, 200, 300, 3, 0, 255, {{0, 200}, {1, 44}, {2, 244}, {45, 185}, {46, 44}, {47, 229}}},
        {"16 pixel RGB at channel 500 keeps 500 .. 511", 282, 10, 10, 1, 500, 255,
         {{500, 10}, {501, 10}, {502, 20}, {509, 13}, {510, 10}, {511, 23}}},
    };
    orvtest::TestCanvas canvas;
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ONE_EDIT_PIXELUNIT& u = orvtest::PlaceUnit(0, c.kind, c.x, c.y, c.orientation, 4, c.channel);
        if (c.xCount >= 0) {
            u.xCount = c.xCount;
            u.yCount = 1;
            // The counts were changed directly in the slot after PlaceUnit, so the lookup is
            // rebuilt before the frame is sampled.
            ReInitialiseDevicePixelBufferLookup();
        }
        orvtest::SampleFrame(canvas, c.master);
        for (const auto& [channel, value] : c.expected) EXPECT_EQ(orvtest::Channel(4, channel), value) << "channel " << channel;
        // Channel 512 of universe 4 would be channel 0 of universe 5 in one continuous buffer, so
        // a unit running past its universe's end would show here.
        EXPECT_EQ(orvtest::Channel(5, 0), 0) << "nothing carries over into the next universe";
        EXPECT_FALSE(orvtest::UniverseInUse(5));
    }
}

TEST_F(FixtureKinds, EachFrameHoldsOnlyWhatItsUnitsWrite) {
    orvtest::TestCanvas canvas;
    orvtest::PlaceUnit(0, 609, 100, 100, 1, 4, 0);
    orvtest::PlaceUnit(1, 282, 10, 10, 1, 6, 20);
    orvtest::SampleFrame(canvas);
    EXPECT_EQ(orvtest::Channel(4, 0), 100);
    // Pixel 0 of the 16x10 grid facing Right is in its top row, at y 100 + 9, so this one pixel
    // feeds channels 0 to 2.
    canvas.Set(100, 109, 1, 2, 3);
    orvtest::SampleFrame(canvas);
    EXPECT_EQ(orvtest::Channel(4, 0), 1) << "a changed pixel reaches its channels in the next frame";
    EXPECT_EQ(orvtest::Channel(4, 2), 3);

    // Writes into a universe that has no unit, and the value can be read at once. The next frame
    // has to clear it and the in-use mark as well.
    putValueInDMXBuffer(7, 10, 99);
    EXPECT_EQ(orvtest::Channel(7, 10), 99);
    orvtest::SampleFrame(canvas);
    EXPECT_EQ(orvtest::Channel(7, 10), 0) << "a value no unit writes lasts one frame";
    EXPECT_FALSE(orvtest::UniverseInUse(7));

    TheDarerIzuza.units[0].kind = 0;
    PublishDotmuraUnits();
    orvtest::SampleFrame(canvas);
    for (int c = 0; c < kPixelUniverseSize; ++c) ASSERT_EQ(orvtest::Channel(4, c), 0) << "channel " << c;
    EXPECT_FALSE(orvtest::UniverseInUse(4)) << "a unit taken away leaves nothing behind";
    EXPECT_TRUE(orvtest::UniverseInUse(6));
    EXPECT_EQ(orvtest::Channel(6, 19), 0);
    EXPECT_EQ(orvtest::Channel(6, 20), 10);

    // Sixteen RGB pixels move from channels 20..67 to 30..77. The channels 20 to 29 are no longer
    // written, so they would keep their old values if the frame did not clear them.
    TheDarerIzuza.units[1].startChannel = 30;
    PublishDotmuraUnits();
    orvtest::SampleFrame(canvas);
    EXPECT_EQ(orvtest::Channel(6, 20), 0) << "a moved unit's old channels are cleared";
    EXPECT_EQ(orvtest::Channel(6, 30), 10);
}

TEST_F(FixtureKinds, KindsThatConvertNothingAndUniversesPastTheTableLeaveTheBufferUnused) {
    orvtest::TestCanvas canvas;
    struct Case {
        const char* what;
        int32_t kind;
        int universe;
    } cases[] = {{"hi-res kind (mode 7)", 371, 2}, {"unknown kind id", 4242, 2}, {"grid pattern id 3", 3, 2},
                 {"universe 300", 256, 300}, {"universe -1", 256, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::PlaceUnit(0, c.kind, 10, 10, 0, c.universe, 0);
        // A size of 3 by 3 is forced so that a kind without a size of its own cannot pass merely
        // by having no pixels to convert.
        TheDarerIzuza.units[0].xCount = 3;
        TheDarerIzuza.units[0].yCount = 3;
        PublishDotmuraUnits();
        orvtest::SampleFrame(canvas);
        // Looks through the whole table, because a write for universe 300 or -1 could land in some
        // other universe's channels.
        for (int u = 0; u < kPixelOutputUniverses; ++u) ASSERT_FALSE(orvtest::UniverseInUse(u)) << "universe " << u;
    }
}

// The DMX a frame should hold, worked out pixel by pixel from the rules alone: pixel n of a unit
// lies where its kind's walk puts it, converts by its colour mode into its channels from the
// unit's start channel, and is skipped (keeping its number) when it is off the canvas; channels
// past 511 are dropped, and a later slot overwrites an earlier one.
class ExpectedFrame {
public:
    // Keeps a reference, so the canvas must outlive this object. Add reads the pixels when it is
    // called, so the canvas must have its final content by then.
    explicit ExpectedFrame(const orvtest::TestCanvas& canvas) : canvas_(canvas) {}
    // Results build up over the calls, and a later call overwrites an earlier one's channels, so
    // units must be added in slot order.
    void Add(const ONE_EDIT_PIXELUNIT& u, int master) {
        const PIXELUNIT_KIND* k = FindUnitType(u.kind);
        ASSERT_NE(k, nullptr);
        const int x = u.xStart, y = u.yStart, xc = u.xCount, yc = u.yCount;
        const int32_t id = u.kind;
        // These ids are treated as a single line of xCount pixels whatever their yCount, and their
        // colour mode is fixed here and not taken from the table. Kinds outside both lists are
        // walked as grids and use the table's mode.
        const bool rgbLine = id == 1 || id == 256 || (id >= 272 && id <= 285) || (id >= 512 && id <= 514) || id == 516 ||
                             id == 517 || id == 528;
        const bool intensityLine = id == 257 || (id >= 336 && id <= 345);
        const bool line = rgbLine || intensityLine;
        std::vector<std::pair<int, int>> walk;  // pixel positions in pixel-number order
        if (line) {
            static constexpr int kStep[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
            // A kind that is not directional gets a step of 0, so its pixels all read the start
            // position. That is the "RGB24" case above: at (40, 50), pixel 23 on channel 69 still
            // gives 40.
            const int dx = k->directional ? kStep[u.orientation][0] : 0, dy = k->directional ? kStep[u.orientation][1] : 0;
            for (int i = 0; i < xc; ++i) walk.push_back({x + i * dx, y + i * dy});
        } else {
            // The outer loop counts rows of xc pixels. Facing Up or Down, a row runs along y and
            // the rows follow each other along x, so a 16x5 unit covers 5 columns and 16 lines.
            // Facing Right or Left it covers 16 columns and 5 lines, and the start point is a
            // corner of the box but not pixel 0 unless yc is 1.
            for (int a = 0; a < yc; ++a)
                for (int b = 0; b < xc; ++b) switch (u.orientation) {
                    case 0: walk.push_back({x + a, y + b}); break;
                    case 1: walk.push_back({x + b, y + yc - 1 - a}); break;
                    case 2: walk.push_back({x - a, y - b}); break;
                    default: walk.push_back({x - b, y - (yc - 1) + a}); break;
                    }
        }
        for (size_t n = 0; n < walk.size(); ++n) {
            const auto [px, py] = walk[n];
            // Skips the pixel without renumbering the later ones, as their channels come from n.
            // The channels of a skipped pixel keep what an earlier unit wrote there, or 0.
            if (px < 0 || py < 0 || px >= W || py >= H) continue;
            const ONE_BGRA_EXT_PIXEL& p = canvas_.pixels[static_cast<size_t>(py) * W + px];
            const int lum = static_cast<int>(std::min(0.3 * p.red + 0.6 * p.green + 0.1 * p.blue, 255.0));
            const int c = static_cast<int>(n);
            switch (rgbLine ? 1 : intensityLine ? 2 : k->mode) {
            case 1: Put(u, 3 * c, {p.red, p.green, p.blue}); break;
            case 2: Put(u, c, {lum}); break;
            case 3: Put(u, 3 * c, {255 - p.red, 255 - p.green, 255 - p.blue}); break;
            case 5: Put(u, 4 * c, {255, p.red, p.green, p.blue}); break;
            default: FAIL() << "kind " << u.kind << " has no rule here";
            }
        }
        // Written after the pixels and without looking at the canvas, so a unit lying wholly off
        // it still sends its master value and marks its universe as used. An offset of 0 means
        // that the kind has no such channel.
        if (rgbLine && k->mintOffset != 0) Put(u, k->mintOffset, {master});
        // Seven values from offset 54: 54 to 59 become 0 and 60 becomes 255, replacing pixel
        // colours already put there.
        if (id == 514) Put(u, 54, {0, 0, 0, 0, 0, 0, 255});
    }
    // Starts at zero, so a channel that no unit writes is expected to be 0 in the sampled frame
    // too.
    std::array<uint8_t, kPixelOutputUniverses * kPixelUniverseSize> dmx{};
    // Set by a write that lands inside the universe, even when the value is 0. A unit whose
    // channels are all dropped leaves it false.
    std::array<bool, kPixelOutputUniverses> inUse{};

private:
    // Checks the channel but not the universe, so the unit's startUniverse must already lie within
    // the table.
    void Put(const ONE_EDIT_PIXELUNIT& u, int offset, std::initializer_list<int> values) {
        int channel = u.startChannel + offset;
        for (int v : values) {
            if (channel >= 0 && channel < kPixelUniverseSize) {
                dmx[static_cast<size_t>(u.startUniverse) * kPixelUniverseSize + channel] = static_cast<uint8_t>(v);
                inUse[static_cast<size_t>(u.startUniverse)] = true;
            }
            // Counts dropped values too, so the values after them keep their places.
            ++channel;
        }
    }
    const orvtest::TestCanvas& canvas_;
};

TEST_F(FixtureKinds, AFrameOfManyUnitsHoldsExactlyWhatTheirPixelsGive) {
    // A canvas of noise: a channel taken from the wrong pixel or the wrong colour shows.
    orvtest::TestCanvas canvas;
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 noise(47);
    for (ONE_BGRA_EXT_PIXEL& p : canvas.pixels) {
        const uint32_t v = noise();
        p = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    }
    struct Kind {
        int32_t id;
        int16_t xCount, yCount;  // 0: the kind's own size
    };
    const Kind kinds[] = {
        {609, 0, 0},  {608, 0, 0},  {577, 0, 0},  {579, 0, 0},  {609, 7, 3}, {580, 1, 5},  {282, 0, 0}, {278, 0, 0},
        {273, 0, 0},  {517, 0, 0},  {514, 0, 0},  {1, 13, 1},   {1, 3, 1},   {343, 0, 0},  {772, 0, 0}, {768, 3, 7},
        {306, 0, 0},  {304, 0, 0},  {1024, 0, 0}, {256, 0, 0},
    };
    // Inside, on the first row and column, on the last ones (partly off), and with the universe's
    // end cutting the unit short.
    struct Place {
        int x, y, channel;
    };
    // The last place cuts the large kinds short: a 16x10 RGB grid needs 480 channels, and from
    // channel 37 it would end at 516, so its last five values are dropped.
    const Place places[] = {{700, 500, 0}, {0, 0, 0}, {W - 1, H - 1, 0}, {W - 5, 3, 0}, {2, H - 4, 0}, {300, 200, 37}};
    ExpectedFrame expected(canvas);
    const int master = 200;
    int slot = 0;
    // 20 kinds at 6 places in 4 orientations fill the first 480 slots.
    for (const Kind& kind : kinds)
        for (const Place& place : places)
            for (int orientation = 0; orientation < 4; ++orientation) {
                ONE_EDIT_PIXELUNIT& u = TheDarerIzuza.units[slot];
                u = ONE_EDIT_PIXELUNIT{};
                u.kind = kind.id;
                const PIXELUNIT_KIND* k = FindUnitType(kind.id);
                u.xCount = static_cast<int16_t>(kind.xCount ? kind.xCount : k->width);
                u.yCount = static_cast<int16_t>(kind.yCount ? kind.yCount : k->height);
                u.xStart = static_cast<int16_t>(place.x);
                u.yStart = static_cast<int16_t>(place.y);
                u.orientation = orientation;
                // Two units to most universes, the second often over the first's channels.
                u.startUniverse = static_cast<int16_t>(slot / 2 % kPixelOutputUniverses);
                // Even slots start at the place's own channel. Odd slots add 0, 60 or 120: slot 1
                // adds 60, slot 3 adds 0 and slot 5 adds 120, so the overlap with the slot before
                // varies.
                u.startChannel = static_cast<int16_t>(place.channel + (slot % 2) * (slot % 3) * 60);
                u.unitID = static_cast<uint16_t>(slot + 1);
                ++slot;
            }
    // Later, smaller units inside the channels of earlier, larger ones: each writes its own
    // channels and not one past them.
    for (int under = 0, placed = slot; under < placed; ++under) {
        const ONE_EDIT_PIXELUNIT& big = TheDarerIzuza.units[under];
        // Takes just units with at least 100 pixels that start on channel 0, so that the larger
        // unit has channels before the small one and, usually, after it.
        if (big.startChannel != 0 || big.xCount * big.yCount < 100) continue;
        ONE_EDIT_PIXELUNIT& u = TheDarerIzuza.units[slot];
        u = big;
        u.kind = under % 3 == 0 ? 282 : 609;
        // Slot 2, for example, gets a 609 of 6 by 4 pixels starting on channel 26, so it covers
        // channels 26 to 97. The small units have at most 32 pixels and start no later than
        // channel 30, so they end by channel 125.
        u.xCount = static_cast<int16_t>(under % 3 == 0 ? 16 : 4 + under % 5);
        u.yCount = static_cast<int16_t>(under % 3 == 0 ? 1 : 2 + under % 3);
        u.xStart = static_cast<int16_t>(900 + under);
        u.yStart = 600;
        u.orientation = 1 + 2 * (under % 2);
        u.startChannel = static_cast<int16_t>(24 + under % 7);
        u.unitID = static_cast<uint16_t>(slot + 1);
        ++slot;
    }
    ASSERT_LE(slot, kPixelUnitSlots);
    // The slots were filled directly, so they are published once here, after the last of them.
    ReInitialiseDevicePixelBufferLookup();
    for (int i = 0; i < slot; ++i) expected.Add(TheDarerIzuza.units[i], master);

    // Canvas and units are the same in both rounds, so the second frame must match too, although
    // the buffer then starts with the first frame's values.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame == 0 ? "first frame" : "next frame, buffer kept");
        orvtest::SampleFrame(canvas, master);
        for (int universe = 0; universe < kPixelOutputUniverses; ++universe) {
            ASSERT_EQ(orvtest::UniverseInUse(universe), expected.inUse[static_cast<size_t>(universe)]) << "universe " << universe;
            for (int c = 0; c < kPixelUniverseSize; ++c) {
                const int want = expected.dmx[static_cast<size_t>(universe) * kPixelUniverseSize + c];
                if (orvtest::Channel(universe, c) == want) continue;
                int firstUnit = -1;
                for (int i = slot - 1; i >= 0 && firstUnit < 0; --i)
                    if (TheDarerIzuza.units[i].startUniverse == universe) firstUnit = i;
                FAIL() << "universe " << universe << " channel " << c << ": " << int(orvtest::Channel(universe, c))
                       << " instead of " << want << " (last unit there: slot " << firstUnit << ", kind "
                       << TheDarerIzuza.units[firstUnit].kind << ", orientation " << TheDarerIzuza.units[firstUnit].orientation
                       << ", at " << TheDarerIzuza.units[firstUnit].xStart << "," << TheDarerIzuza.units[firstUnit].yStart << ")";
            }
        }
    }
}

TEST_F(FixtureKinds, LookupMarksEachUnitsBoxAndFirstPixelLaterSlotsWinning) {
    // The lookup is stored column by column, x * H + y, unlike the canvas with y * W + x. The
    // snapshot is fetched anew on each call, so an entry reflects the units placed just before.
    auto entry = [](int x, int y) { return GetDotmuraSnapshot()->lookup[static_cast<size_t>(x) * H + y]; };
    orvtest::PlaceUnit(0, 608, 100, 100, 0, 0, 0);  // 16x5 grid facing Up: x 100..104, y 100..115
    EXPECT_EQ(TheDarerIzuza.units[0].boxMinX, 100);
    EXPECT_EQ(TheDarerIzuza.units[0].boxMaxX, 104);
    EXPECT_EQ(TheDarerIzuza.units[0].boxMaxY, 115);
    EXPECT_EQ(entry(100, 100).flags, 3) << "first pixel";
    EXPECT_EQ(entry(104, 115).flags, 2);
    EXPECT_EQ(entry(105, 115).flags, 0);
    // The box now extends to lower coordinates, 100 - 4 = 96 and 100 - 15 = 85. The two boxes
    // share the single pixel (100, 100), which is the first pixel of both units.
    orvtest::PlaceUnit(1, 608, 100, 100, 2, 0, 0);  // facing Down: x 96..100, y 85..100
    EXPECT_EQ(TheDarerIzuza.units[1].boxMinX, 96);
    EXPECT_EQ(TheDarerIzuza.units[1].boxMinY, 85);
    EXPECT_EQ(entry(100, 100).unitIndex, 1) << "the later slot wins a shared pixel";
    EXPECT_EQ(entry(101, 101).unitIndex, 0);
    EXPECT_EQ(entry(96, 85).flags, 2);

    // A unit far off the canvas marks nothing and breaks nothing.
    orvtest::PlaceUnit(2, 609, 32000, -32000, 3, 0, 0);
    EXPECT_EQ(GetDotmuraSnapshot()->lookup.size(), static_cast<size_t>(W) * H);
}

}  // namespace
}  // namespace orv
