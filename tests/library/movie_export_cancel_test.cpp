// Escape during a conversion: the run stops, nothing half written stays behind, the source is
// left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/folders.h"
#include "engine/engine.h"
#include "engine/seams.h"
#include "library/media_library.h"
#include "library/movie_export.h"
#include "platform/toolbox/toolbox.h"
#include "shell/keyboard.h"
#include "support/test_movies.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// Runs a folder conversion with an Escape key press already waiting in the event queue, then
// judges the stop by what is left on disk and in the log. The fixture puts a small library tree
// and an application folder in a temporary directory. The scan comes before the run, so that
// library 3 has files to convert.
class MovieExportCancel : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        ResetMediaLibrary();
        // The log is written beside this folder, so the extra level keeps it inside the temporary
        // directory.
        app = work.path() / "bundle" / "app";
        fs::create_directories(app);
        SetApplicationFolders(app.string());
        clips = work.path() / "Media Library" / "003 Clips";
        fs::create_directories(clips);
        LIBRARY_SCAN_SOURCES s;
        s.mainLibrary = (work.path() / "Media Library").string();
        SetLibraryScanSources(&s);
    }
    // GoogleTest calls this even when SetUp skipped, so it must work with only the base fixture
    // set up.
    void TearDown() override {
        ResetMediaLibrary();
        ToolkitTest::TearDown();
    }
    orvtest::TempDir work;
    fs::path app, clips;
};

TEST_F(MovieExportCancel, EscapeStopsTheFolderRunAndRemovesThePartialMovie) {
    orvtest::MovieSpec spec;
    spec.frames = 4;
    spec.width = 32;
    spec.height = 24;
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "001 a.mov", spec));
    ASSERT_TRUE(orvtest::MakeTestMovie(clips / "002 b.mov", spec));
    OrvaneIIIFindLibraryFiles(0, 0);
    // Posted beforehand because the test gets no turn while RunMovieExport is running; 27 is the
    // Escape character.
    EventRecord esc;
    esc.what = keyDown;
    esc.message = 27;
    platform::PostToolboxEvent(esc);

    MOVIE_EXPORT_CHOICE c;
    c.tab = 2;
    c.row = 13;
    c.folderStart = c.folderEnd = 3;
    EXPECT_EQ(RunMovieExport(c), 0);
    EXPECT_FALSE(fs::exists(clips / "Temp Movie"));
    // A converted movie or a folder of moved originals would show up here as an extra entry or a
    // directory.
    size_t items = 0;
    for (const auto& e : fs::directory_iterator(clips)) {
        ++items;
        EXPECT_FALSE(e.is_directory()) << "nothing was moved: " << e.path();
    }
    EXPECT_EQ(items, 2u) << "only the two sources";
    const std::string log = orvtest::ReadFile(app.parent_path() / "MovieExportLog.txt");
    EXPECT_NE(log.find("\tConvert Movie - Aborted \n"), std::string::npos) << log;
    EXPECT_NE(log.find("Convert Aborted 4\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Folder File.. 2 of 2"), std::string::npos) << "the run ended at the first file";
}

}  // namespace
