// Movie conversion on small generated movies: each buildable codec row, the skip rule, the
// names and the log, and the rows no encoder exists for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/folders.h"
#include "engine/engine.h"
#include "engine/movie_atoms.h"
#include "library/media_library.h"
#include "library/movie_export.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// Runs real conversions of small generated movies in a temporary media library and checks the
// results with ffprobe, the engine's own movie reader and the export log. Conversions name their
// source by folder number and file slot, not by path, so each test first makes the movies, then
// scans the library, then converts. The scan results, the last converted path and the open log are
// shared by the whole process, which is why the fixture resets or closes them around each test.
// Later tests cover the settings table and its menus, a run over several folders, and sound.
class MovieExport : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the paths below stay empty and the test body does not
        // run. TearDown still runs.
        if (!orvtest::HaveProgram("ffmpeg") || !orvtest::HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        ResetMediaLibrary();
        // The export log is written in the parent of the application folder, so the extra "bundle"
        // level gives it a place inside the temporary directory.
        app = dir.path() / "bundle" / "app";
        fs::create_directories(app);
        SetApplicationFolders(app.string());
        // The leading digits are the library number: "003 Clips" is folder 3 in the conversion
        // calls, and a file named "007 clip.mov" is its slot 7.
        clips = dir.path() / "Media Library" / "003 Clips";
        fs::create_directories(clips);
        LIBRARY_SCAN_SOURCES s;
        s.mainLibrary = (dir.path() / "Media Library").string();
        SetLibraryScanSources(&s);
        OpenMovieExportLogFIle();
    }
    void TearDown() override {
        CloseMovieExportLogFIle();
        ResetMediaLibrary();
    }
    // codec_tag_string, width, height of the first video stream.
    static std::string Probe(const std::string& path) {
        std::string out;
        // The csv=p=0 form leaves out the section name, so a result reads "apch,64,48" and can be
        // compared whole once the line end is stripped.
        orvtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "stream=codec_tag_string,width,height", "-of", "csv=p=0", path},
                            30, &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // Reads the quality from the sample description with the engine's own reader. A file that
    // can't be opened or parsed gives -1, which matches none of the expected qualities.
    static int32_t Quality(const std::string& path) {
        MOVIE_FILE_SOURCE f;
        MOVIE_SAMPLE_TABLES t;
        std::string reason;
        if (!f.OpenFile(path) || !LoadMovieSampleTables(f, &t, &reason)) return -1;
        return t.spatialQuality;
    }
    orvtest::TempDir dir;
    fs::path app, clips;
};

TEST_F(MovieExport, BuildableRowsConvertToTheirCodecSizeAndQuality) {
    orvtest::MovieSpec spec;
    spec.frames = 4;
    spec.width = 64;
    spec.height = 48;
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "007 clip.mov", spec));
    OrvaneIIIFindLibraryFiles(0, 0);
    struct Case {
        int row;
        std::string probe;  // tag,width,height
        int32_t quality;
        const char* tag;
    };
    // The rows are picked by their index in the settings table. Those without a size in the tag
    // must keep the 64x48 of the source; the others must scale to 320x240.
    const Case cases[] = {
        {15, "apch,64,48", 1023, ">PROHQ"},
        {12, "apco,64,48", 1023, ">PROxy"},
        {38, "mp4v,320,240", 256, ">mp4-320x240"},
        {43, "jpeg,64,48", 768, ">PJPEG75-"},
        {48, "jpeg,320,240", 512, ">PJPEG50-320x240"},
    };
    auto table = GetExportSettings();
    int16_t index = 10;
    for (const Case& c : cases) {
        // A conversion can write the worked-out size into the row it is given, so each case passes
        // its own copy and the table stays as it was.
        MOVIE_EXPORT_SETTINGS row = table[static_cast<size_t>(c.row)];
        ASSERT_EQ(ConvertOrvaneFileToSomethingElse(&row, 3, 7, index, 0), kConvertDone) << c.row;
        const std::string out = GetLastConvertedFilePath();
        ASSERT_FALSE(out.empty()) << c.row;
        const std::string name = fs::path(out).filename().string();
        char prefix[64];
        // The output number replaces the source's "007", and the closing 2 is the first digit of
        // the year. The first case gives "010  clip.mov>PROHQ2".
        std::snprintf(prefix, sizeof prefix, "%03d  clip.mov%s2", index, c.tag);
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        // The 2 in the prefix already belongs to the 13-character stamp, hence the minus one: 20 -
        // 1 + 13 = 32 characters for the first case. Nothing may follow the stamp.
        EXPECT_EQ(name.size(), std::string(prefix).size() - 1 + 13) << name;  // YYYYMMDD_HHMM
        EXPECT_EQ(Probe(out), c.probe) << c.row;
        EXPECT_EQ(Quality(out), c.quality) << c.row;
        ++index;
    }
    EXPECT_FALSE(fs::exists(clips / "Temp Movie"));
    EXPECT_TRUE(fs::exists(clips / "007 clip.mov")) << "the source is left alone";
    // The log is still open here, so its lines must reach the file without waiting for the close
    // in TearDown.
    const std::string log = orvtest::ReadFile(app.parent_path() / "MovieExportLog.txt");
    EXPECT_NE(log.find("Convert Folder 3 Input File 7 Output File Index 10\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\t New File Name - 010  clip.mov>PROHQ"), std::string::npos) << log;
}

TEST_F(MovieExport, SameFormatIsSkippedUnlessForcedAndIntermediateRowsHaveNoEncoder) {
    orvtest::MovieSpec spec;
    spec.frames = 3;
    spec.width = 64;
    spec.height = 48;
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "001 a.mov", spec));
    OrvaneIIIFindLibraryFiles(0, 0);
    auto table = GetExportSettings();
    // Convert once to Photo JPEG 100% at the source size, then ask again of the result.
    MOVIE_EXPORT_SETTINGS row = table[44];
    ASSERT_EQ(ConvertOrvaneFileToSomethingElse(&row, 3, 1, 2, 0), kConvertDone);
    const std::string first = GetLastConvertedFilePath();
    ASSERT_FALSE(first.empty());
    // The result was written as file 2, and only a new scan makes it available as a source in slot
    // 2.
    OrvaneIIIFindLibraryFiles(0, 0);
    row = table[44];
    EXPECT_EQ(ConvertOrvaneFileToSomethingElse(&row, 3, 2, 5, 0), kConvertSameFormat);
    // A skipped conversion clears the path left by the one before it, so a caller can't take the
    // older file for a new result.
    EXPECT_TRUE(GetLastConvertedFilePath().empty());
    EXPECT_EQ(ConvertOrvaneFileToSomethingElse(&row, 3, 2, 5, 1), kConvertDone) << "forced";

    // The intermediate codec: the percentage is worked out, then no encoder exists.
    row = table[5];
    EXPECT_EQ(ConvertOrvaneFileToSomethingElse(&row, 3, 1, 9, 0), kConvertError);
    // The size is written back although the conversion fails: three quarters of 64x48 is 48x36.
    EXPECT_EQ(row.width, 48);
    EXPECT_EQ(row.height, 36);
    EXPECT_FALSE(fs::exists(clips / "Temp Movie"));
    // An empty slot converts nothing.
    EXPECT_EQ(ConvertOrvaneFileToSomethingElse(&row, 3, 99, 9, 0), kConvertDone);
}

TEST_F(MovieExport, TableRows) {
    const auto table = GetExportSettings();
    EXPECT_STREQ(table[0].menuText, "DV NTSC 720x486");
    EXPECT_EQ(table[0].height, 480);
    // In Mac menu strings "(" disables an item and "-" draws a dividing line. Such separators take
    // up a row number, so adding or removing one shifts the rows after it.
    EXPECT_STREQ(table[2].menuText, "(-");
    EXPECT_EQ(table[3].flags, 0x190ul);
    EXPECT_STREQ(table[4].tag, "AIC-80%size");
    EXPECT_STREQ(table[15].tag, "PROHQ");
    EXPECT_STREQ(table[26].tag, "AIC-320x240");
    EXPECT_STREQ(table[41].tag, "PJPEG25-");
    EXPECT_STREQ(table[79].menuText, "Photojpeg 100% - 1920x1080");
    EXPECT_EQ(table[47].quality, 410);
    EXPECT_STREQ(table[73].menuText, "(-");

    // The dialog's menus: the codec rows with the default row picked; files and libraries.
    int32_t item = 0;
    const auto codecs = MovieExportCodecMenu(&item);
    ASSERT_EQ(codecs.size(), 80u);
    EXPECT_EQ(item, 4);
    orvtest::MovieSpec spec;
    spec.frames = 2;
    // "(" and ";" have a meaning in Mac menu strings and must not reach the menu. The closing
    // bracket has none and stays.
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "002 (a;b).mov", spec));
    OrvaneIIIFindLibraryFiles(0, 0);
    const auto files = MovieExportFileMenu(3);
    ASSERT_EQ(files.size(), 254u);
    // The position in the menu is the file slot; an empty slot shows just its number.
    EXPECT_EQ(files[1], "1");
    EXPECT_EQ(files[2], "002  a b).mov     **          **    ") << "metacharacters become blanks";
    const auto libraries = MovieExportLibraryMenu();
    ASSERT_EQ(libraries.size(), 254u);
    EXPECT_EQ(libraries[3], " 3 003 Clips    1 items");
}

}  // namespace

namespace {

TEST_F(MovieExport, AFolderRunConvertsEveryFileMovesTheSourcesAndTheNextScanReportsThem) {
    orvtest::MovieSpec spec;
    spec.frames = 2;
    spec.width = 32;
    spec.height = 24;
    const fs::path root = dir.path() / "Media Library";
    // An empty folder inside the range must neither stop the run nor add to its count.
    fs::create_directories(root / "004 Empty");
    fs::create_directories(root / "005 More");
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "001 a.mov", spec));
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "002 b.mov", spec));
    // Slot 0 and the gaps between 0, 3, 10 and 11 check that the run goes by the slots in use.
    for (const char* n : {"000 c.mov", "003 d.mov", "010 e.mov", "011 f.mov"})
        ASSERT_TRUE(orvtest::MakeTestMovie(root / "005 More" / n, spec));
    OrvaneIIIFindLibraryFiles(0, 0);
    // The run has to open the log itself, as the lines checked at the end are written after this
    // close.
    CloseMovieExportLogFIle();

    MOVIE_EXPORT_CHOICE c;
    c.tab = 2;
    c.row = 14;  // ProRes 422 at the source size
    c.folderStart = 3;
    c.folderEnd = 5;
    // Both ends of the range are included: two files in folder 3, none in 4 and four in 5 make 6.
    EXPECT_EQ(RunMovieExport(c), 6);
    // Every converted file keeps its slot; the sources sit in dated "Original" folders.
    for (auto [library, file] : {std::pair<int16_t, int16_t>{3, 1}, {3, 2}, {5, 0}, {5, 3}, {5, 10}, {5, 11}}) {
        std::string name;
        // The test does not scan again, so finding the new names here depends on the scan that the
        // run makes at its end.
        ASSERT_TRUE(orvaneIIIFolderGetFileName(&name, library, file)) << library << "/" << file;
        EXPECT_NE(name.find(">PRO422"), std::string::npos) << name;
        const INDEXED_FILES_CATALOG* r = GetLibraryMovieCatalogueInfoForFile(library, file);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->imageDescription, nullptr) << "the quick scan after the run analysed " << name;
        // Exactly four characters are taken, so the code needs no terminator.
        EXPECT_EQ(std::string(r->codecType, 4), "apcn");
    }
    int originals = 0;
    for (const fs::path& lib : {clips, root / "005 More"})
        for (const auto& e : fs::directory_iterator(lib))
            if (e.is_directory() && e.path().filename().string().find(" Original ") == 3) {
                ++originals;
                // The date and time vary, so only the length is compared: 13 characters up to the
                // stamp and 13 in it.
                EXPECT_EQ(e.path().filename().string().size(), std::string("003 Original 20261214_2003").size());
            }
    // One folder for each library that had files: the four sources of folder 5 share theirs.
    EXPECT_EQ(originals, 2);
    const std::string log = orvtest::ReadFile(app.parent_path() / "MovieExportLog.txt");
    // The counter covers the whole range and does not start again at each folder.
    EXPECT_NE(log.find("Folder File.. 6 of 6 - File 11 Folder 5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Scan files after Convert Complete\n"), std::string::npos);
}

}  // namespace

namespace {

// The sound of the source goes along: same rate and channels, about the same length; a source
// without sound gives a movie without a sound track.
TEST_F(MovieExport, SoundIsCarriedIntoTheConvertedMovie) {
    orvtest::MovieSpec spec;
    // 25 frames at 25 frames a second last one second, the length expected of the sound below.
    spec.frames = 25;
    spec.fps = 25;
    spec.width = 64;
    spec.height = 48;
    spec.audio = true;
    spec.toneHz = 440;
    spec.audioRate = 44100;
    spec.audioChannels = 2;
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "004 tone.mov", spec));
    spec.audio = false;
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "005 quiet.mov", spec));
    OrvaneIIIFindLibraryFiles(0, 0);
    auto table = GetExportSettings();
    // Answers "rate,channels,duration" of the first audio stream, or an empty string when the
    // movie has none.
    auto audioOf = [](const std::string& path) {
        std::string out;
        orvtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                             "stream=sample_rate,channels,duration", "-of", "csv=p=0", path},
                            30, &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    };
    MOVIE_EXPORT_SETTINGS row = table[15];
    ASSERT_EQ(ConvertOrvaneFileToSomethingElse(&row, 3, 4, 20, 0), kConvertDone);
    const std::string withSound = audioOf(GetLastConvertedFilePath());
    // This must hold before the number is read: "44100,2," is 8 characters long, so the duration
    // starts at 8, and std::stod throws on text that is no number.
    ASSERT_EQ(withSound.rfind("44100,2,", 0), 0u) << withSound;
    const double seconds = std::stod(withSound.substr(8));
    EXPECT_NEAR(seconds, 1.0, 0.1) << withSound;

    row = table[15];
    ASSERT_EQ(ConvertOrvaneFileToSomethingElse(&row, 3, 5, 21, 0), kConvertDone);
    EXPECT_EQ(audioOf(GetLastConvertedFilePath()), "");
}

}  // namespace
