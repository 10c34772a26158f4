// The library scan over a small folder tree made by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "engine/engine.h"
#include "library/media_library.h"
#include "platform/toolbox/toolbox.h"
#include "shell/message_window.h"
#include "shell/startup.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    orvtest::WriteFile(p, "x");
}

class MediaLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        ResetMediaLibrary();
        main = dir.path() / "Media Library";
        extra = dir.path() / "Extra";
        fs::create_directories(main);
        LIBRARY_SCAN_SOURCES s;
        s.mainLibrary = main.string();
        s.extraFolders[0] = extra.string();
        SetLibraryScanSources(&s);
    }
    void TearDown() override { ResetMediaLibrary(); }
    std::string Name(int16_t library, int16_t file) {
        std::string n;
        return OrvIIIFindFileInOrvaneFolderIndexed(&n, library, file) ? n : "<none>";
    }
    orvtest::TempDir dir;
    fs::path main, extra;
};

TEST_F(MediaLibrary, NamingRuleTable) {
    struct Case {
        const char* name;
        int number;  // -1: no index
    };
    const Case cases[] = {{"000 Intro", 0}, {"255x", 255}, {"0001 x.mov", 0}, {"256 clip.mov", -1},
                          {"07 clip.mov", -1}, {"12a clip", -1}, {"123", -1}, {"", -1}, {"999 big", -1}};
    for (const Case& c : cases) {
        int32_t n = 77;
        EXPECT_EQ(hasOrvaneIIIFileNameAnIndex(c.name, &n), c.number >= 0) << c.name;
        EXPECT_EQ(n, c.number >= 0 ? c.number : 77) << c.name;
    }
}

TEST_F(MediaLibrary, ScanBuildsTheIndexByTheNamingRules) {
    Touch(main / "001 Clips" / "000 a.mov");
    Touch(main / "001 Clips" / "000 b.mov");  // same slot: the first in name order wins
    Touch(main / "001 Clips" / "005 c.mov");
    Touch(main / "001 Clips" / ".007 hidden.mov");
    Touch(main / ".006 Hidden" / "000 h.mov");  // a hidden folder is no library, and its files none
    Touch(main / "001 Clips" / "notes.txt");
    Touch(main / "003 New" / "001 new.mov");
    Touch(main / "003 Old" / "001 old.mov");
    Touch(main / "003 Old" / "002 old.mov");  // fills the slot "003 New" left empty
    Touch(main / "002 Stills" / "000 still.png");
    Touch(main / "004 x.mov");  // lies after "003 Old": joins library 3 as file 4
    Touch(main / "256 Extra" / "000 lost.mov");
    Touch(main / "Misc" / "009 lost.mov");
    Touch(main / "254 Spare" / "000 spare.mov");
    Touch(extra / "003 Mine" / "001 mine.mov");  // an extra folder beats the main library
    OrvaneIIIFindLibraryFiles(0, 0);

    EXPECT_EQ(Name(1, 0), "000 a.mov");
    EXPECT_EQ(Name(1, 5), "005 c.mov");
    EXPECT_FALSE(orvaneIIIDoesFileExist(1, 7));
    EXPECT_EQ(CountLibraryFilesInThisFolder(1), 2);
    EXPECT_EQ(Name(3, 1), "001 mine.mov");
    EXPECT_EQ(Name(3, 2), "002 old.mov");
    EXPECT_EQ(Name(3, 4), "004 x.mov");
    std::string folder;
    EXPECT_TRUE(orvaneIIIFolderGetLibraryName(&folder, 3));
    EXPECT_EQ(folder, "003 Mine");
    EXPECT_EQ(Name(2, 0), "000 still.png");
    EXPECT_FALSE(orvaneIIIFolderGetLibraryName(&folder, 9));
    EXPECT_FALSE(orvaneIIIFolderGetLibraryName(&folder, 6));
    EXPECT_EQ(CountLibraryFilesInThisFolder(6), 0);
    // Folders that do not count, and the files behind them.
    EXPECT_EQ(Name(0, 0), "<none>");
    EXPECT_EQ(CountLibraryFilesInThisFolder(0), 0);
    // Library 254 is scanned, yet its accessors answer for layers and mixes.
    EXPECT_TRUE(orvaneIIIDoesFileExist(254, 0));
    EXPECT_EQ(Name(254, 0), "<none>");
    std::string text;
    OrvIIIFindFileInOrvaneFolderIndexed(&text, 254, 60);
    EXPECT_EQ(text, "Use Mix 1");
    OrvIIIFindFileInOrvaneFolderIndexed(&text, 254, 31);
    EXPECT_EQ(text, "Use Layer 32");
    OrvIIIFindFileInOrvaneFolderIndexed(&text, 255, 0);
    EXPECT_EQ(text, "Video Input 1");
    text = "unchanged";
    EXPECT_TRUE(GetLibraryFileMovieInfoString(&text, 254, 45));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(GetLibraryFileMovieInfoString(&text, 254, 60));
    EXPECT_EQ(text, "Use Mix 1");
    EXPECT_FALSE(GetLibraryFileMovieInfoString(&text, 1, 0));  // not analysed yet

    int16_t source = -1;
    EXPECT_TRUE(orvaneIIIFileGetWhichLibrary(&source, 3, 1));
    EXPECT_FALSE(orvaneIIIFileGetWhichLibrary(&source, 254, 0));
    EXPECT_EQ(GetLibraryFilePath(1, 5), (main / "001 Clips" / "005 c.mov").string());
    EXPECT_EQ(GetTotalLibraryFileCount(), 7);
    EXPECT_FALSE(GetScanningFilesNow());
}

TEST_F(MediaLibrary, RescanPicksUpChangesAndAnEmptyTreeIsEmpty) {
    OrvaneIIIFindLibraryFiles(0, 0);
    EXPECT_EQ(GetTotalLibraryFileCount(), 0);
    EXPECT_FALSE(orvaneIIIDoesFileExist(5, 5));

    Touch(main / "005 Loops" / "005 loop.mov");
    OrvaneIIIFindLibraryFiles(1, 0);
    EXPECT_EQ(Name(5, 5), "005 loop.mov");
    fs::rename(main / "005 Loops" / "005 loop.mov", main / "005 Loops" / "006 loop.mov");
    EXPECT_EQ(RemoteCommandScanFiles(1, 0), 0);
    EXPECT_FALSE(orvaneIIIDoesFileExist(5, 5));
    EXPECT_EQ(Name(5, 6), "006 loop.mov");
    EXPECT_EQ(GetTotalLibraryFileCount(), 1);
}

TEST_F(MediaLibrary, ReadersOnAnotherThreadSeeWholeIndexesDuringRescans) {
    // The web server reads the index while the main thread rescans: each answer comes from one
    // whole index (the old or the new), never from one half freed.
    for (int f = 0; f < 20; ++f) Touch(main / "010 Many" / (std::to_string(100 + f) + " clip.mov"));
    OrvaneIIIFindLibraryFiles(0, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> badCounts{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const int32_t n = CountLibraryFilesInThisFolder(10);
            if (n != 20 && n != 21) badCounts.fetch_add(1);
            std::string name;
            orvaneIIIFolderGetFileName(&name, 10, 100);
            (void)GetLibraryFilePath(10, 105);
        }
    });
    for (int i = 0; i < 30; ++i) {
        if (i % 2) Touch(main / "010 Many" / "130 extra.mov");
        else fs::remove(main / "010 Many" / "130 extra.mov");
        OrvaneIIIFindLibraryFiles(0, 0);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(badCounts.load(), 0);
}

// The scans tell the program's message window what they are doing (offscreen windows).
class LibraryAnalysis : public MediaLibrary {
protected:
    void SetUp() override {
        MediaLibrary::SetUp();
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        ::unsetenv("DISPLAY");
        ResetPreferencesStore();
        SetApplicationFolders(dir.str());
        ASSERT_TRUE(WireProgram());
        ResetMessageWindow();
        if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed to make the test movie";
        orvtest::MovieSpec spec;
        spec.frames = 30;
        spec.width = 64;
        spec.height = 48;
        spec.timecode = true;
        fs::create_directories(main / "001 Clips");
        ASSERT_TRUE(orvtest::MakeTestMovie(main / "001 Clips" / "000 a.mov", spec));
        Touch(main / "001 Clips" / "001 notes.txt");  // indexed, but no movie
    }
    void TearDown() override {
        SetLibraryScanHookForTests(nullptr);
        ResetMessageWindow();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
        if (!savedDisplay_.empty()) ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
        MediaLibrary::TearDown();
    }
    // The message window's text ("<closed>" when it is not open), and the one seen while a scan ran.
    static std::string Shown() {
        DialogPtr d = MessageWindowDialog();
        if (d == nullptr) return "<closed>";
        return platform::GetItemText(d, d->templateId == 255 ? 2 : 1);
    }
    static inline std::string shownDuringScan;
    static void NoteWindowDuringScan() { shownDuringScan = Shown(); }
    std::string savedDisplay_;
    static bool Analysed(int16_t library, int16_t file) { return GetLibraryMovieGWorldPictFromFile(library, file) != nullptr; }
};

TEST_F(LibraryAnalysis, FullScansAnalyseEveryFileQuickScansOnlyThoseTheConversionMarked) {
    struct Case {
        const char* what;
        int16_t kind;  // as the remote commands give it: 0 full, 1 quick, other: nothing
        bool markFirst;
        bool analysed;
    };
    const Case cases[] = {
        {"quick scan", 1, false, false},
        {"quick scan of a file the conversion just wrote", 1, true, true},
        {"full scan", 0, false, true},
        {"unknown scan kind", 7, false, false},
    };
    for (const Case& c : cases) {
        ResetMediaLibrary();
        LIBRARY_SCAN_SOURCES s;
        s.mainLibrary = main.string();
        SetLibraryScanSources(&s);
        OrvaneIIIFindLibraryFiles(0, 0);
        if (c.markFirst) SetFileChangedByExport(1, 0, 1);
        EXPECT_EQ(RemoteCommandScanFiles(c.kind, 0), 0);
        EXPECT_EQ(Analysed(1, 0), c.analysed) << c.what;
        std::string line;
        EXPECT_EQ(GetLibraryFileMovieInfoString(&line, 1, 0), c.analysed) << c.what;
        EXPECT_EQ(orvaneIIIFolderGetInfo1String(1, 0) != nullptr, c.analysed) << c.what;
        if (c.analysed) {
            EXPECT_EQ(GetFileChangedByExport(1, 0), 0) << c.what << ": the mark is spent";
        }
    }
}

TEST_F(LibraryAnalysis, TheAnalysisDescribesTheMovieAndItsFirstFrame) {
    OrvaneIIIFindLibraryFiles(1, 0);
    const INDEXED_FILES_CATALOG* r = GetLibraryMovieCatalogueInfoForFile(1, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->imageDescription, nullptr);
    EXPECT_EQ(r->frameCount, 30);
    // The movie's own time scale (its header's) and its video media's.
    EXPECT_EQ(r->movieTimeScale, 1000);
    EXPECT_EQ(r->mediaTimeScale, 30);
    std::string line;
    ASSERT_TRUE(GetLibraryFileMovieInfoString(&line, 1, 0));
    EXPECT_NE(line.find(" 64x48 24bit,"), std::string::npos) << line;
    EXPECT_NE(line.find(" 30f (1000)"), std::string::npos) << line;
    EXPECT_NE(std::string(orvaneIIIFolderGetInfo2String(1, 0)).find("64x48 24bit"), std::string::npos);
    ASSERT_NE(orvaneIIIFolderTimecodeString(1, 0), nullptr);
    EXPECT_NE(std::string(orvaneIIIFolderTimecodeString(1, 0)).find("01:00:00:00"), std::string::npos);
    EXPECT_EQ(r->hasTimecode, 1);
    EXPECT_EQ(r->startTimecode[0], 1);
    // The description block carries the size big-endian where a movie file keeps it.
    EXPECT_EQ((*r->imageDescription)[32] << 8 | (*r->imageDescription)[33], 64);
    EXPECT_EQ((*r->imageDescription)[34] << 8 | (*r->imageDescription)[35], 48);

    // The first frame, fitted into 96 by 96 with its proportions: 96 by 72, in frame 0's colour.
    const LIBRARY_PICTURE* picture = GetLibraryMovieGWorldPictFromFile(1, 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 96);
    EXPECT_EQ(picture->height, 72);
    const size_t centre = (36 * 96 + 48) * 4;  // BGRA
    EXPECT_EQ(orvtest::NearestFrame(picture->pixels[centre + 2], picture->pixels[centre + 1], picture->pixels[centre], 30), 0);

    // A file that is not a movie is listed but has nothing to describe.
    EXPECT_TRUE(orvaneIIIDoesFileExist(1, 1));
    EXPECT_FALSE(GetLibraryFileMovieInfoString(&line, 1, 1));
    EXPECT_EQ(GetLibraryMovieGWorldPictFromFile(1, 1), nullptr);
    EXPECT_EQ(GetLibraryMovieGWorldPictFromFile(1, 2), nullptr);

    LIBRARY_ICON_REF icon;
    EXPECT_TRUE(GetLibraryIconRefFromFile(&icon, 1, 0));
    EXPECT_EQ(icon.name, "video-x-generic");
    EXPECT_TRUE(GetLibraryIconRefFromFile(&icon, 1, 1));
    EXPECT_EQ(icon.name, "text-x-generic");
    EXPECT_FALSE(GetLibraryIconRefFromFile(&icon, 1, 2));
}

TEST_F(LibraryAnalysis, TheProgressWindowFollowsTheDialogFlagAndTheMode) {
    // During start-up the window (the splash) stays open after a scan, showing its last text: the
    // thumbnails' line, shown after the lines a full scan gives each file (the file line is read below).
    const std::string thumbnails = "Loading thumbnails \r \r";
    struct Case {
        int16_t mode;
        uint8_t showDialog;
        std::string during;  // what the window shows once the scan is under way
        std::string after;   // and when it has ended
    };
    const Case cases[] = {
        {0, 0, "<closed>", "<closed>"},
        {0, 1, "Finding Files...", thumbnails},
        {1, 0, "<closed>", "<closed>"},
        {1, 1, "Press 'shift' for quickscan", thumbnails},
    };
    SetLibraryScanHookForTests(&NoteWindowDuringScan);
    for (const Case& c : cases) {
        const std::string what = "mode " + std::to_string(c.mode) + " dialog " + std::to_string(c.showDialog);
        ResetMessageWindow();
        ShellToolkit().WaitMessage(1, nullptr);  // the splash is up
        ASSERT_EQ(Shown(), "");
        shownDuringScan.clear();
        OrvaneIIIFindLibraryFiles(c.mode, c.showDialog);
        EXPECT_EQ(shownDuringScan, c.during) << what;
        EXPECT_EQ(Shown(), c.after) << what;
        // A scan without the window hands the messages back when it ends.
        ShellToolkit().WaitMessage(0, "next");
        EXPECT_EQ(Shown(), "next") << what;
    }
    // After start-up the window closes when the scan ends.
    ShellToolkit().WaitMessage(8, nullptr);
    OrvaneIIIFindLibraryFiles(1, 1);
    EXPECT_EQ(shownDuringScan, "Press 'shift' for quickscan");
    EXPECT_EQ(Shown(), "<closed>");
    EXPECT_EQ(GetCurrentFullScanInfoString(), "Scanning [ Lib 1, File 1 ]  File 2");
}

}  // namespace
