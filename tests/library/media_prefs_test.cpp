// Per-file media settings: the XML file, its damaged forms, and the timecode override a layer
// takes over when it opens the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/folders.h"
#include "core/prefs.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/movie_open.h"
#include "library/media_library.h"
#include "library/media_prefs.h"
#include "library/register.h"
#include "support/test_movies.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// Moves per-file media records between memory, an XML file in a temporary folder and a layer, and
// checks what survives. The tests ask GetLibraryMoviePrefsForFile for a record, change it through
// the returned pointer, then save it or open the movie it belongs to. LoadFrom drops the records
// in memory before it reads a text, so what a test finds afterwards came from that text. SetUp and
// TearDown both reset the shared records, so no test sees another's.
class MediaPrefs : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        RegisterLibrary();
        ResetMediaLibrary();
        ResetMediaFilePrefs();
        ResetPreferencesStore();
        app = dir.path() / "bundle" / "app";
        fs::create_directories(app);
        SetApplicationFolders(app.string());
    }
    void TearDown() override {
        ResetMediaLibrary();
        ResetMediaFilePrefs();
        ResetPreferencesStore();
    }
    // The file beside the application, as preference file 22 names it.
    fs::path File() { return fs::path(GetPreferencesFile(kPrefsMediaFilesPrefs)->url); }
    // The folder is set again after the store is reset and before File() asks for the path. The
    // text must be on disk before the load, which takes no argument and finds the file itself.
    void LoadFrom(const std::string& text) {
        ResetMediaFilePrefs();
        ResetPreferencesStore();
        SetApplicationFolders(app.string());
        orvtest::WriteFile(File(), text);
        LoadMoviePrefsXMLSettings();
    }
    // Wraps entries in the exact layout SaveMoviePrefsXMLSettings writes, so it gives both the
    // expected output of the round trip and the input of the damaged cases.
    static std::string Doc(const std::string& media) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<prefs>\n<mediaprefs version=\"0.1\">\n" + media +
               "</mediaprefs>\n</prefs>\n";
    }
    orvtest::TempDir dir;
    fs::path app;
};

TEST_F(MediaPrefs, RecordsRoundTripThroughTheFile) {
    // With 0 as the first argument a missing record gives null; with 1 it is made. Library 256 is
    // out of range and gives null even with 1.
    EXPECT_EQ(GetLibraryMoviePrefsForFile(0, 3, 7), nullptr);
    EXPECT_EQ(GetLibraryMoviePrefsForFile(1, 256, 0), nullptr);
    MEDIA_FILE_PREFS* on = GetLibraryMoviePrefsForFile(1, 3, 7);
    ASSERT_NE(on, nullptr);
    on->active = 1;
    on->startTimecode[0] = 10;
    // Made after the record for library 3, yet expected ahead of it in the file: the save does not
    // follow the order of creation.
    MEDIA_FILE_PREFS* off = GetLibraryMoviePrefsForFile(1, 1, 2);
    off->startTimecode[2] = 30;
    SaveMoviePrefsXMLSettings();
    EXPECT_EQ(orvtest::ReadFile(File()),
              Doc("\t<media folder=\"1\" file=\"2\">\n\t\t<overide  active=\"NO\" timecode=\"0:0:30:0\" />\n\t</media>\n"
                  "\t<media folder=\"3\" file=\"7\">\n\t\t<overide  active=\"YES\" timecode=\"10:0:0:0\" />\n\t</media>\n"));

    LoadFrom(orvtest::ReadFile(File()));
    on = GetLibraryMoviePrefsForFile(0, 3, 7);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->active, 1);
    EXPECT_EQ(on->startTimecode[0], 10);
    off = GetLibraryMoviePrefsForFile(0, 1, 2);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->active, 0);
    EXPECT_EQ(off->startTimecode[2], 30);
}

TEST_F(MediaPrefs, DamagedAndOddEntries) {
    struct Case {
        const char* what;
        std::string text;
        // For a bad number this is the slot a wrong reading would fill: 256 cut to 8 bits is
        // library 0, and a missing file number taken as zero is file 0.
        int library, file;     // the record looked at
        bool exists;
        int active;
        uint8_t start[4];
    };
    // Missing timecode parts become 0, so 1:2 loads as 1, 2, 0, 0, while 99 is kept unclamped.
    // Without a timecode even active="YES" loads as inactive.
    const Case cases[] = {
        {"two parts", Doc("<media folder=\"2\" file=\"4\"><overide active=\"YES\" timecode=\"1:2\"/></media>\n"), 2, 4, true, 1,
         {1, 2, 0, 0}},
        {"out of range values stored in 8 bits",
         Doc("<media folder=\"2\" file=\"4\"><overide active=\"YES\" timecode=\"99:99:99:99\"/></media>\n"), 2, 4, true, 1,
         {99, 99, 99, 99}},
        {"no timecode: inactive", Doc("<media folder=\"2\" file=\"4\"><overide active=\"YES\"/></media>\n"), 2, 4, true, 0,
         {0, 0, 0, 0}},
        {"library past 255", Doc("<media folder=\"256\" file=\"4\"><overide active=\"YES\" timecode=\"1:0:0:0\"/></media>\n"),
         0, 4, false, 0, {0, 0, 0, 0}},
        {"no file number", Doc("<media folder=\"2\"><overide active=\"YES\" timecode=\"1:0:0:0\"/></media>\n"), 2, 0, false, 0,
         {0, 0, 0, 0}},
        {"malformed document", "<prefs><mediaprefs><media folder=\"2\" file=\"4\">", 2, 4, false, 0, {0, 0, 0, 0}},
        {"no block", "<?xml version=\"1.0\"?>\n<prefs></prefs>\n", 2, 4, false, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LoadFrom(c.text);
        const MEDIA_FILE_PREFS* p = GetLibraryMoviePrefsForFile(0, static_cast<uint32_t>(c.library), static_cast<uint32_t>(c.file));
        ASSERT_EQ(p != nullptr, c.exists) << c.what;
        if (!p) continue;
        EXPECT_EQ(p->active, c.active) << c.what;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p->startTimecode[i], c.start[i]) << c.what << " part " << i;
    }
    // The entry after a skipped one is still read.
    LoadFrom(Doc("<media folder=\"-1\" file=\"4\"/>\n<media folder=\"5\" file=\"6\"><overide active=\"YES\" timecode=\"2:0:0:0\"/></media>\n"));
    ASSERT_NE(GetLibraryMoviePrefsForFile(0, 5, 6), nullptr);
}

TEST_F(MediaPrefs, ALayerOpeningTheFileTakesTheOverride) {
    if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed to make the test movie";
    const fs::path main = dir.path() / "Media Library";
    fs::create_directories(main / "003 Shows");
    orvtest::MovieSpec spec;
    spec.frames = 5;
    ASSERT_TRUE(orvtest::MakeTestMovie(main / "003 Shows" / "007 show.mov", spec));
    LIBRARY_SCAN_SOURCES s;
    s.mainLibrary = main.string();
    SetLibraryScanSources(&s);
    // The layer opens its movie by numbers, so the scan must first turn "003 Shows" and "007
    // show.mov" into library 3, file 7.
    OrvaneIIIFindLibraryFiles(0, 0);

    // The pointer is used across both loads below: clearing active through it reaches the next
    // load with no save in between.
    MEDIA_FILE_PREFS* p = GetLibraryMoviePrefsForFile(1, 3, 7);
    p->active = 1;
    p->startTimecode[0] = 10;
    ONEGLMOVIE* m = GetGLMovie(0);
    ASSERT_TRUE(GetMovieOrvIII(m, 3, 7, 0));
    EXPECT_EQ(m->hasOverrideTimecode, 1);
    EXPECT_EQ(m->overrideTimecode[0], 10);
    EXPECT_EQ(m->startTimecode[0], 10);

    // Inactive: the layer's timecode is cleared at its next load of the file.
    p->active = 0;
    ASSERT_TRUE(GetMovieOrvIII(m, 3, 7, 0));
    EXPECT_EQ(m->hasOverrideTimecode, 0);
    EXPECT_EQ(m->startTimecode[0], 0);

    // The pseudo libraries never get an override.
    GetLibraryMoviePrefsForFile(1, 254, 0)->active = 1;
    m->hasOverrideTimecode = 0;
    EXPECT_FALSE(OrvVCheckForOverideTimecodeOrvaneFolderIndexed(m, 254, 0));
    EXPECT_EQ(m->hasOverrideTimecode, 0);
}

}  // namespace
