// Fixture files: the tab-separated export of the editor's list and the import of such files
// (and of what spreadsheets and damaged files make of them) into the list.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "pixelmap/fixture_file.h"
#include "pixelmap/unit_editing.h"
#include "pixelmap_world.h"
#include "support/test_support.h"

namespace orv {
namespace {

// Checks the tab-separated fixture format in both directions against the editor's global list. A
// test either places units, opens them in that list, exports and reads the text back, or writes a
// small file, imports it and looks at the resulting entries. The shared world is started and
// cleared around a test, but imports within one test act on the same list, so it is cleared
// wherever old entries could hide a failure. The slot limit is tested by handing lines straight to
// the parser.
class FixtureFile : public ::testing::Test {
protected:
    void SetUp() override { orvtest::StartPixelMapWorld(dir.path() / "app"); }
    void TearDown() override { orvtest::ClearPixelMapWorld(); }
    std::string Path(const char* name) const { return (dir.path() / name).string(); }
    // Reuses one in.txt, so a second import in a test replaces the first file's text. The result
    // is the loader's own verdict, which is true even for a readable file that names no kind.
    bool Import(const std::string& content) {
        orvtest::WriteFile(dir.path() / "in.txt", content);
        return DoLoadFileFSSpec(Path("in.txt"));
    }
    const ONE_EDIT_PIXELUNIT& At(size_t i) const { return GetEditPixelUnitLinkedList().at(i); }
    orvtest::TempDir dir;
};

// Splits at '\n' only: an empty line in the middle stays as "", while a final line end adds no
// extra entry. The line counts and indexes in the export test rely on both.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(FixtureFile, ExportWritesTheHeaderAndOneLinePerUnitThatImportReadsBack) {
    ONE_EDIT_PIXELUNIT& u = orvtest::PlaceUnit(0, 609, 0, 17, 3, 299, 511);
    std::strcpy(u.name, "left wall");
    orvtest::PlaceUnit(1, 272, 1919, 1079, 2, 0, 0);
    OpenEditPixelUnits(TheDarerIzuza.units.get(), kPixelUnitSlots);
    ASSERT_TRUE(ExportFixtureFile(Path("out.txt")));
    const std::vector<std::string> lines = Lines(orvtest::ReadFile(dir.path() / "out.txt"));
    ASSERT_EQ(lines.size(), 6u + kPixelUnitSlots);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind("//---------OrvaneTZ ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].back(), ' ');
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Dotmura Export v1.01");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Fixture Type\tOutput\tChannel\tXpos\tYpos\tOrientation\tName");
    // Channels are counted from 1 in the file and from 0 in the unit: 511 is written as 512, while
    // universe 299 is written unchanged.
    EXPECT_EQ(lines[6], "RGBGRID16x10\t299\t512\t0\t17\tLeft\tleft wall");
    EXPECT_EQ(lines[7], "RGB2\t0\t1\t1919\t1079\tDown\t");
    EXPECT_EQ(lines[8], "NONE\t0\t1\t0\t0\tUp\t");

    // Emptying the list first makes sure that the values checked below come from the file and not
    // from the units opened for the export.
    ClearAllDotlinesEditUnits();
    ASSERT_TRUE(DoLoadFileFSSpec(Path("out.txt")));
    ASSERT_EQ(GetEditPixelUnitLinkedList().size(), static_cast<size_t>(kPixelUnitSlots));
    EXPECT_EQ(At(0).kind, 609);
    EXPECT_EQ(At(0).xCount, 16);
    EXPECT_EQ(At(0).yCount, 10);
    EXPECT_EQ(At(0).startUniverse, 299);
    EXPECT_EQ(At(0).startChannel, 511);
    EXPECT_EQ(At(0).xStart, 0);
    EXPECT_EQ(At(0).yStart, 17);
    EXPECT_EQ(At(0).orientation, 3);
    EXPECT_STREQ(At(0).name, "left wall");
    EXPECT_STREQ(At(0).kindText, "RGBGRID16x10");
    EXPECT_EQ(At(1).kind, 272);
    EXPECT_EQ(At(1).xStart, 1919);
    EXPECT_EQ(At(1).orientation, 2);
    EXPECT_EQ(At(2).kind, 0) << "lines naming no kind are skipped; the list is filled up with empty units";
    EXPECT_EQ(At(2).unitID, 3);
}

TEST_F(FixtureFile, ImportReadsSpreadsheetLinesAsTheyCome) {
    struct Case {
        const char* what;
        std::string file;
        size_t index;
        int32_t kind;
        int universe, channel, x, y, orientation;
        const char* name;
    };
    // The expected channel is the file's minus one, kept within 0 to 511: "10" gives 9, "600"
    // gives 511 and "0" stays 0. In the empty-fields case the second line sets just kind, x and
    // name, so universe 7, channel 19, y 4 and orientation 3 come from the first.
    const std::vector<Case> cases = {
        {"commas separate like tabs", "RGB2,4,10,5,6,Down,a name\n", 0, 272, 4, 9, 5, 6, 2, "a name"},
        {"universe 400 imports as 300", "RGB1\t400\t1\t0\t0\tU\tx\n", 0, 256, 300, 0, 0, 0, 0, "x"},
        {"channel \"0\" imports as 0", "RGB1\t1\t0\t0\t0\tr\tx\n", 0, 256, 1, 0, 0, 0, 1, "x"},
        {"positions are limited to the canvas", "RGB1\t1\t600\t-5\t99999\tl\t\n", 0, 256, 1, 511, 0, 1079, 3, ""},
        {"empty fields take the line before's",
         "RGB1\t7\t20\t3\t4\tL\tfirst\nRGB2\t\t\t9\t\t\tsecond\n", 1, 272, 7, 19, 9, 4, 3, "second"},
        {"a last line without line end is imported", "RGB1\t1\t1\t1\t1\tU\tone\rRGB2\t2\t2\t2\t2\tD\ttwo", 1, 272, 2, 1, 2, 2,
         2, "two"},
        {"CR LF line ends", "head\r\nRGB1\t1\t1\t1\t1\tU\tone\r\nRGB2\t2\t2\t2\t2\tR\ttwo\r\n", 1, 272, 2, 1, 2, 2, 1,
         "two"},
        {"size patterns name the unknown kinds", "RGB24\t3\t1\t40\t50\tR\tstrip\n", 0, 1, 3, 0, 40, 50, 1, "strip"},
        {"control bytes in a name become blanks", std::string("RGB1\t1\t1\t1\t1\tU\ta\x01") + "b\x7f" + "c\n", 0, 256, 1,
         0, 1, 1, 0, "a b c"},
        {"31 fields: the first seven count", "RGB1" + std::string(30, '\t') + "\n", 0, 256, 0, 0, 0, 0, 0, ""},
        {"a 20,000-character name is cut", "RGB1\t1\t1\t1\t1\tU\t" + std::string(20000, 'n') + "\n", 0, 256, 1, 0, 1, 1,
         0, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearAllDotlinesEditUnits();
        ASSERT_TRUE(Import(c.file));
        ASSERT_EQ(GetEditPixelUnitLinkedList().size(), static_cast<size_t>(kPixelUnitSlots));
        const ONE_EDIT_PIXELUNIT& u = At(c.index);
        EXPECT_EQ(u.kind, c.kind);
        EXPECT_EQ(u.unitID, c.index + 1);
        EXPECT_EQ(u.startUniverse, c.universe);
        EXPECT_EQ(u.startChannel, c.channel);
        EXPECT_EQ(u.xStart, c.x);
        EXPECT_EQ(u.yStart, c.y);
        EXPECT_EQ(u.orientation, c.orientation);
        EXPECT_STREQ(u.name, c.name);
    }
}

TEST_F(FixtureFile, EachFileStartsAfreshAndFilesWithoutUnitsChangeNothing) {
    ASSERT_TRUE(Import("RGB1\t9\t30\t5\t6\tD\tfirst file\n"));
    // Had the parser kept its last values between files, the empty fields would give universe 9
    // and orientation 2 here.
    ASSERT_TRUE(Import("RGB2\t\t\t\t\t\t\n"));
    EXPECT_EQ(At(0).kind, 272);
    EXPECT_EQ(At(0).startUniverse, 0) << "nothing is inherited from another file";
    EXPECT_EQ(At(0).orientation, 0);
    EXPECT_STREQ(At(0).name, "");

    ASSERT_TRUE(Import("Fixture Type\tOutput\n\n\x01\x02\x03garbage\n"));
    EXPECT_EQ(At(0).kind, 272) << "a file naming no kind leaves the list";
    EXPECT_FALSE(DoLoadFileFSSpec(Path("missing.txt")));
    EXPECT_EQ(At(0).kind, 272);
}

TEST_F(FixtureFile, LinesBeyondTheSlotsAreCountedButNotAdded) {
    std::string file;
    // Five lines more than there are slots; the remainder keeps the universes within 0 to 299.
    for (int i = 0; i < kPixelUnitSlots + 5; ++i) file += "RGB1\t" + std::to_string(i % 300) + "\t1\t0\t0\tU\t\n";
    orvtest::WriteFile(dir.path() / "many.txt", file);
    FixtureFileParser parser;
    for (const std::string& line : Lines(file)) parser.ParseTabbedFile(line.c_str());
    parser.Finish();
    EXPECT_EQ(parser.accepted(), kPixelUnitSlots + 5);
    EXPECT_EQ(GetEditPixelUnitLinkedList().size(), static_cast<size_t>(kPixelUnitSlots));
    EXPECT_EQ(GetEditPixelUnitLinkedList().back().unitID, kPixelUnitSlots);
}

}  // namespace
}  // namespace orv
