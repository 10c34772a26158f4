// The list file a scan writes into the Documents folder, the movie reports and warnings of a full
// scan, and the thumbnails that come back after every scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/folders.h"
#include "engine/engine.h"
#include "library/media_library.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// Makes a movie of `frames` frames of a flat colour with ffmpeg; false when it could not.
bool MakeFlatMovie(const fs::path& out, int width, int height, int frames, const std::vector<std::string>& codec) {
    // The lavfi colour source draws the picture itself, so no input file is needed, and -frames:v
    // ends what would otherwise be an endless stream.
    std::vector<std::string> a = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "color=c=0x4080c0:s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=25",
                                  "-frames:v", std::to_string(frames)};
    // ffmpeg applies options to the next file named, so the codec options must stand after the
    // input and before the output path, which comes last.
    a.insert(a.end(), codec.begin(), codec.end());
    a.push_back(out.string());
    return orvtest::RunProgram(a, 60) == 0;
}

// Each test gets a fresh fixture, with its own temporary folder holding both the media library and
// the Documents folder. Tests put movies under main, run a scan, then read the results through the
// catalogue calls, List or Thumbnail.
class LibraryReport : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here ends SetUp and keeps the test body from running, but gtest still calls
        // TearDown, so TearDown must cope with a setup that never happened.
        if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed to make the test movies";
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        ResetMediaLibrary();
        // This has to come before a scan, because List and Thumbnail look for the scan's output
        // under this same folder.
        SetApplicationFolders(dir.str());
        main = dir.path() / "Media Library";
        // The leading number of a folder is its library number and that of a movie its file
        // number: "001 Clips/000 a.mov" is library 1, file 0.
        fs::create_directories(main / "001 Clips");
        LIBRARY_SCAN_SOURCES s;
        s.mainLibrary = main.string();
        SetLibraryScanSources(&s);
    }
    void TearDown() override { ResetMediaLibrary(); }
    // The file is read anew on each call, so text fetched before a scan has to be fetched again
    // after it.
    std::string List() { return orvtest::ReadFile(dir.path() / "Documents" / "_ORVANE_LIBRARY_FILES.TXT"); }
    fs::path Thumbnail(const char* name) { return dir.path() / "Documents" / "Orvane Documents" / "Images" / name; }
    orvtest::TempDir dir;
    fs::path main;
};

// Encodes real movies and runs a full scan over them, so the flags come from what the scan finds
// in the files rather than from made-up values.
TEST_F(LibraryReport, WarningFlagsFollowCodecSizeAndFrameCount) {
    struct Case {
        const char* name;
        int width, height, frames;
        std::vector<std::string> codec;
        // A flag named in neither mask is not checked, so a case may raise further warnings
        // without failing.
        uint32_t set, clear;  // flags that must be set, flags that must not be
    };
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast"};
    const std::vector<std::string> mjpeg = {"-c:v", "mjpeg", "-q:v", "3"};
    const std::vector<std::string> png = {"-c:v", "png"};
    const std::vector<std::string> prores = {"-c:v", "prores_ks", "-profile:v", "3"};
    const std::vector<std::string> raw = {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"};
    // The number in each name must equal the row's index, since the loop below uses one counter
    // for both. The width rules are told apart by 1366, which is even but leaves 6 when divided by
    // 16, while 1920 is exactly 120 times 16. The two png rows differ only in frame count: one
    // frame is accepted, two raise the still warning.
    const Case cases[] = {
        {"000 hd.mov", 1920, 1080, 1, h264, kMovieWarnUnknownCodec | kMovieWarnHiDef,
         kMovieWarnWidthNot16 | kMovieWarnTooLarge | kMovieWarnSound | kMovieWarnWidthOdd},
        {"001 wide.mov", 1366, 768, 1, mjpeg, kMovieWarnWidthNot16, kMovieWarnWidthOdd | kMovieWarnUnknownCodec},
        {"002 huge.mov", 5000, 2000, 1, mjpeg, kMovieWarnTooLarge | kMovieWarnHiDef, 0},
        {"003 one png.mov", 64, 48, 1, png, 0, kMovieWarnStill | kMovieWarnUnknownCodec | kMovieWarnHiDef},
        {"004 two png.mov", 64, 48, 2, png, kMovieWarnStill, 0},
        {"005 hq.mov", 64, 48, 2, prores, kMovieWarnProRes, kMovieWarnUnknownCodec},
        {"006 raw.mov", 64, 48, 2, raw, kMovieWarnUncompressed, kMovieWarnUnknownCodec},
    };
    for (const Case& c : cases) ASSERT_TRUE(MakeFlatMovie(main / "001 Clips" / c.name, c.width, c.height, c.frames, c.codec)) << c.name;
    OrvaneIIIFindLibraryFiles(1, 0);
    for (int16_t file = 0; file < static_cast<int16_t>(std::size(cases)); ++file) {
        const Case& c = cases[file];
        const INDEXED_FILES_CATALOG* r = GetLibraryMovieCatalogueInfoForFile(1, file);
        ASSERT_NE(r, nullptr) << c.name;
        // All bits of the set mask must be present. With a mask of 0, as for the single png frame,
        // this holds trivially and the clear mask does the work.
        EXPECT_EQ(r->warningFlags & c.set, c.set) << c.name << std::hex << " flags 0x" << r->warningFlags;
        EXPECT_EQ(r->warningFlags & c.clear, 0u) << c.name << std::hex << " flags 0x" << r->warningFlags;
        EXPECT_EQ(r->width, c.width) << c.name;
    }
}

// Calls the rule directly with codec, frame count and quality, so the limits can be tested without
// encoding movies that hit them.
TEST_F(LibraryReport, CodecGroupsAndQualityRules) {
    struct Case {
        const char* codec;
        int32_t frames, quality;
        uint32_t flag;
    };
    // Pairs of rows sit on either side of a limit: jpeg quality 700 passes and 701 is poor, one
    // png frame passes and two do not. The answer is compared whole, so an extra flag fails too.
    const Case cases[] = {
        {"avc1", 1, 0, kMovieWarnUnknownCodec}, {"mp4v", 10, 0, kMovieWarnInterframe},
        {"dvhp", 10, 0, kMovieWarnPoorCodec},   {"rle ", 10, 0, kMovieWarnPoorCodec},
        {"png ", 1, 0, 0},                      {"png ", 2, 0, kMovieWarnStill},
        {"jpeg", 5, 700, 0},                    {"jpeg", 5, 701, kMovieWarnPoorQuality},
        {"2vuy", 5, 0, kMovieWarnUncompressed}, {"apch", 5, 0, kMovieWarnProRes},
        {"apcn", 5, 0, 0},                      {"icod", 5, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MovieCodecWarning(c.codec, c.frames, c.quality), c.flag) << c.codec << " " << c.quality;

    // Warnings print in table order, not in the order of their values.
    INDEXED_FILES_CATALOG r;
    r.warningFlags = kMovieWarnWidthNot16 | kMovieWarnSound | kMovieWarnMediaRounding | kMovieWarnTimescale;
    EXPECT_EQ(PrintWebMovieAttributeWarnings(0, 0, &r),
              "<p><i>has sound track</i></p>\n<p><i>has movie timescale not equal to media timescale</i></p>\n"
              "<p><i>has media timescale duration rounding error</i></p>\n<p><i>width not divisible by 16</i></p>\n");
    // A null record gives empty text, so callers may pass on a failed catalogue lookup.
    EXPECT_EQ(PrintWebMovieAttributeWarnings(0, 0, nullptr), "");
}

// The three scans build on each other: the full one writes the report and thumbnail, the quick one
// must drop the report yet still supply the thumbnail, and the last reports again because the file
// was marked. Their order cannot be changed.
TEST_F(LibraryReport, FullScanWritesTheListWithReportsAndThumbnailsThatQuickScansReload) {
    orvtest::MovieSpec spec;
    spec.frames = 10;
    spec.width = 64;
    spec.height = 48;
    spec.audio = true;
    ASSERT_TRUE(orvtest::MakeTestMovie(main / "001 Clips" / "000 a.mov", spec));
    fs::create_directories(main / "002 Empty");
    // If the scan took this folder for a movie, the file count of 1 checked below would be wrong.
    fs::create_directories(main / "001 Clips" / "003 folder.mov");  // a folder named like a movie

    OrvaneIIIFindLibraryFiles(1, 0);
    std::string list = List();
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // list begins with the header.
    EXPECT_EQ(list.rfind("//---------OrvaneTZ ", 0), 0u) << list;
    EXPECT_NE(list.find("---***--- Time Now "), std::string::npos);
    // Library headings are matched with line feed before carriage return, while file rows use a
    // lone line feed. The comparison is byte for byte, so neither may be tidied.
    EXPECT_NE(list.find("\n\r---------Library 1   '001 Clips' \n\r"), std::string::npos) << list;
    EXPECT_NE(list.find("\n\r---------Library 2   '002 Empty' \n\r"), std::string::npos) << "an empty library is listed";
    EXPECT_NE(list.find("\n[ (000) Lib 001, File 000 ] '000 a.mov'   \n\tfile data "), std::string::npos) << list;
    EXPECT_NE(list.find("Box(0, 0) 64x48 -Bound(0,0) 64x48 -len "), std::string::npos) << list;
    // The second track is the sound asked for with spec.audio.
    EXPECT_NE(list.find("\t\tTrack 1 of 2 -ON- Video Media Handler((vide)\n"), std::string::npos) << list;
    EXPECT_NE(list.find("\t\t    Media    1of 1 jpeg(86) "), std::string::npos) << list;
    EXPECT_NE(list.find("- 1Ch 16bit 48000Hz"), std::string::npos) << list;
    EXPECT_NE(list.find("** Movie warning - has sound track\n "), std::string::npos) << list;
    EXPECT_EQ(GetTotalLibraryFileCount(), 1);

    // The thumbnail fits 96 by 96 and is loaded back as opaque ARGB in frame 0's colour.
    ASSERT_TRUE(fs::exists(Thumbnail("001_000.jpg")));
    LIBRARY_THUMBNAIL* t = GetLibraryMovieThumbnailFromFile(1, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->pixels, nullptr);
    // The 64 by 48 picture is scaled up by 96 / 64 = 1.5, which gives 96 by 72 and keeps its
    // shape.
    EXPECT_EQ(t->width, 96);
    EXPECT_EQ(t->height, 72);
    // Row 36, column 48 of rows 96 pixels wide at 4 bytes each: (36 * 96 + 48) * 4 = byte 14016.
    // Byte 0 of a pixel is alpha, the next three are the colour.
    const uint8_t* centre = t->pixels + (36 * 96 + 48) * 4;
    EXPECT_EQ(centre[0], 255);
    // JPEG does not keep colours exactly, so the test asks which of the 10 frames is nearest
    // instead of comparing values.
    EXPECT_EQ(orvtest::NearestFrame(centre[1], centre[2], centre[3], 10), 0);

    // A quick scan lists the file without a report but brings the thumbnail back.
    OrvaneIIIFindLibraryFiles(0, 0);
    list = List();
    EXPECT_NE(list.find("[ (000) Lib 001, File 000 ] '000 a.mov'"), std::string::npos);
    // The earlier report must be gone, which also shows that a scan replaces the list file and
    // does not append to it.
    EXPECT_EQ(list.find("\tfile data "), std::string::npos) << list;
    // The record is asked for again, not reused from before the scan.
    t = GetLibraryMovieThumbnailFromFile(1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->pixels, nullptr);
    EXPECT_EQ(t->width, 96);

    // A quick scan reports the files the conversion marked, and only those.
    SetFileChangedByExport(1, 0, 1);
    OrvaneIIIFindLibraryFiles(0, 0);
    EXPECT_NE(List().find("\tfile data "), std::string::npos);
}

// Four kinds of damage lie between two good movies, so file 5 can only be catalogued if the scan
// carries on past every failure.
TEST_F(LibraryReport, DamagedFilesGetOneWarningEachAndTheScanGoesOn) {
    orvtest::MovieSpec spec;
    spec.frames = 5;
    ASSERT_TRUE(orvtest::MakeTestMovie(main / "001 Clips" / "000 good.mov", spec));
    const std::string good = orvtest::ReadFile(main / "001 Clips" / "000 good.mov");
    orvtest::WriteFile(main / "001 Clips" / "001 cut.mov", good.substr(0, good.size() / 2));
    orvtest::WriteFile(main / "001 Clips" / "002 garbage.mov", std::string(4000, '\x5a'));
    orvtest::WriteFile(main / "001 Clips" / "003 empty.mov", "");
    std::string corrupt = good;  // the first atom claims more than the file holds
    // An atom starts with its size as a big-endian 32-bit number, so this top byte makes it at
    // least 0x7f000000, over two thousand million bytes.
    corrupt[0] = '\x7f';
    orvtest::WriteFile(main / "001 Clips" / "004 atoms.mov", corrupt);
    ASSERT_TRUE(orvtest::MakeTestMovie(main / "001 Clips" / "005 also good.mov", spec));

    OrvaneIIIFindLibraryFiles(1, 0);
    const std::string list = List();
    for (int16_t file : {1, 2, 3, 4}) {
        const INDEXED_FILES_CATALOG* r = GetLibraryMovieCatalogueInfoForFile(1, file);
        ASSERT_NE(r, nullptr) << file;
        // Compared whole, not masked: a file that cannot be opened carries this warning and no
        // other.
        EXPECT_EQ(r->warningFlags, kMovieWarnNotOpen) << file;
        // Code that reads a catalogue record must expect a null image description for such files.
        EXPECT_EQ(r->imageDescription, nullptr) << file;
    }
    size_t count = 0;
    // Each search resumes one character after the start of the last match, and the loop ends when
    // nothing more is found.
    for (size_t at = 0; (at = list.find("** Movie warning - could not open movie file\n", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 4u) << list;
    for (int16_t file : {0, 5}) {
        const INDEXED_FILES_CATALOG* r = GetLibraryMovieCatalogueInfoForFile(1, file);
        ASSERT_NE(r, nullptr);
        EXPECT_NE(r->imageDescription, nullptr) << file;
    }
}

}  // namespace
