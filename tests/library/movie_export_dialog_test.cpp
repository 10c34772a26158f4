// The movie export dialog under scripted input: a control-click on a library file opens it,
// Cancel keeps the choices and converts nothing, OK converts with the settings row picked from
// its pop-up into the source's own slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/folders.h"
#include "devices/framework/register.h"
#include "engine/engine.h"
#include "engine/seams.h"
#include "library/library_window_ui.h"
#include "library/media_library.h"
#include "library/movie_export_dialog.h"
#include "library/register.h"
#include "shell/eventloop.h"
#include "shell/register.h"
#include "support/idle_pass_probe.h"
#include "support/test_movies.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

std::function<void()> gWhileOpen;
void WhileOpenHook(short) {
    if (gWhileOpen && GetExportMoviesWindowDef()->dialog) gWhileOpen();
}

class MovieExportDialog : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        if (!orvtest::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
        RegisterShell();
        RegisterDeviceFramework();
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        SetMaxOrvLayers(2, 2);
        RegisterLibrary();
        ResetMediaLibrary();
        ResetMovieExportDialogState();
        app = work.path() / "bundle" / "app";
        fs::create_directories(app);
        SetApplicationFolders(app.string());
        clips = work.path() / "Media Library" / "003 Clips";
        fs::create_directories(clips);
        orvtest::MovieSpec spec;
        spec.frames = 3;
        spec.width = 64;
        spec.height = 48;
        ASSERT_TRUE(orvtest::MakeTestMovie(clips / "007 clip.mov", spec));
        LIBRARY_SCAN_SOURCES s;
        s.mainLibrary = (work.path() / "Media Library").string();
        SetLibraryScanSources(&s);
        OrvaneIIIFindLibraryFiles(0, 0);
        orvtest::SetIdlePassProbe(WhileOpenHook);
    }
    void TearDown() override {
        orvtest::SetIdlePassProbe(nullptr);
        gWhileOpen = nullptr;
        CloseLibraryWindowForTests();
        ResetMediaLibrary();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    static DialogPtr Dialog() { return GetExportMoviesWindowDef()->dialog; }
    static Point ItemPoint(short item, int dh = 10) {
        Rect r;
        WDGetDialogItemRect(Dialog(), item, &r);
        return G(Dialog(), r.left + dh, r.top + r.Height() / 2);
    }
    static void PressDragRelease(Point from, Point to) {
        orvtest::ScriptPressDragRelease(from, to, 5);
    }
    std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        return out;
    }
    orvtest::TempDir work;
    fs::path app, clips;
    int stage = 0;
    std::vector<bool> folderTabShows;
};

TEST_F(MovieExportDialog, ControlClickOpensItAndCancelKeepsTheChoicesButConvertsNothing) {
    EngineMediaServer().MakeOrvIIIFilelistWindow();
    WINDOWDEF* library = GetFilelistWindowDef();
    ASSERT_NE(library->dialog, nullptr);
    WDOpenWindow(library);  // shown from the Window menu (a first start opens it hidden)
    WDDrawContents(library->dialog);
    gWhileOpen = [this] {
        if (stage == 0 && platform::ScriptDone()) {  // the control-click has been let go
            platform::ScriptClick(platform::ScriptNowMs() + 5, ItemPoint(12));  // "move converted files" off
            stage = 1;
        } else if (stage == 1 && platform::ScriptDone()) {
            platform::ScriptClick(platform::ScriptNowMs() + 5, ItemPoint(3, 4 + 90 + 18 + 30));  // the "Folders" tab
            stage = 2;
        } else if (stage == 2 && platform::ScriptDone()) {
            for (short item : {5, 6, 7, 8, 9, 10}) {
                Rect r;
                WDGetDialogItemRect(Dialog(), item, &r);
                const platform::DialogItem* it = Dialog()->Item(item);
                if (it && it->control) r = it->control->bounds;  // the check box moves as a control
                folderTabShows.push_back(r.top >= 0);
            }
            platform::ScriptClick(platform::ScriptNowMs() + 5, ItemPoint(2));  // Cancel
            stage = 3;
        }
    };
    // Row 3 of the file list (after the two layers) is library 3, file 7.
    GRID_VIEW* files = GetLibraryGrid(1);
    platform::ScriptClick(platform::ScriptNowMs() + 5,
                          G(library->dialog, files->rowsRect.left + 200, files->rowsRect.top + 2 * 32 + 16),
                          platform::kModControl);
    Pump();
    EXPECT_EQ(stage, 3) << "the dialog was up";
    EXPECT_EQ(folderTabShows, (std::vector<bool>{false, false, false, false, true, true}))
        << "the folder tab shows the library range, not the single file's pop-ups";
    EXPECT_EQ(GetMovieExportDialogState().whichTab, 2);
    const MOVIE_EXPORT_DIALOG_STATE& s = GetMovieExportDialogState();
    EXPECT_EQ(s.sourceLibrary, 3);
    EXPECT_EQ(s.sourceFile, 7);
    EXPECT_EQ(s.destFile, 7);
    EXPECT_EQ(s.moveOriginalFiles, 0) << "Cancel still keeps the options";
    EXPECT_EQ(s.scanFilesAfterConvert, 1);
    EXPECT_EQ(Names(clips), std::vector<std::string>{"007 clip.mov"});
    EXPECT_FALSE(fs::exists(app.parent_path() / "MovieExportLog.txt")) << "no log without a conversion";
}

TEST_F(MovieExportDialog, OkConvertsThePickedRowIntoTheSourceSlotAndMovesTheSource) {
    Rect shown;
    gWhileOpen = [this, &shown] {
        if (stage == 0) {
            // Let go beside the settings menu first, to see where its items are.
            PressDragRelease(ItemPoint(4, 150), Point{10, 10});
            stage = 1;
        } else if (stage == 1 && platform::ScriptDone()) {
            shown = platform::LastPopUpBounds();
            const int h = platform::LastPopUpRowHeight();
            // Item 16 is row 15, ProRes HQ (less the rows a long menu scrolled past).
            const int row = 15 - platform::LastPopUpFirstShown();
            PressDragRelease(ItemPoint(4, 150), Point{static_cast<short>(shown.top + row * h + h / 2),
                                                      static_cast<short>(shown.left + 30)});
            stage = 2;
        } else if (stage == 2 && platform::ScriptDone()) {
            platform::ScriptClick(platform::ScriptNowMs() + 5, ItemPoint(1));  // Convert
            stage = 3;
        }
    };
    EXPECT_TRUE(ExportMoviesDialog(3, 7));
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(GetMovieExportDialogState().chosenItem, 16);
    bool converted = false, originals = false;
    for (const std::string& name : Names(clips)) {
        if (name.rfind("007  clip.mov>PROHQ", 0) == 0) converted = true;
        if (name.rfind("003 Original ", 0) == 0) {
            originals = true;
            EXPECT_TRUE(fs::exists(clips / name / "007 clip.mov")) << "the source moved";
        }
    }
    EXPECT_TRUE(converted);
    EXPECT_TRUE(originals);
    const std::string log = orvtest::ReadFile(app.parent_path() / "MovieExportLog.txt");
    EXPECT_NE(log.find("Source File 7 Dest File 7"), std::string::npos) << log;
}

}  // namespace

namespace {

// A full scan makes the file's preview picture; the file list draws it at the row's left.
TEST_F(MovieExportDialog, FileRowsShowTheMoviePreviewAfterAFullScan) {
    OrvaneIIIFindLibraryFiles(1, 0);
    EngineMediaServer().MakeOrvIIIFilelistWindow();
    WINDOWDEF* library = GetFilelistWindowDef();
    ASSERT_NE(library->dialog, nullptr);
    WDOpenWindow(library);  // shown from the Window menu (a first start opens it hidden)
    WDDrawContents(library->dialog);
    GRID_VIEW* files = GetLibraryGrid(1);
    // Row 3 (after the two layers) is library 3 file 7; its picture fills 2-52 by 3-29.
    const int top = files->rowsRect.top + 2 * 32;
    const uint32_t preview = library->dialog->GetPort().PixelAt(files->rowsRect.left + 27, top + 16);
    const uint32_t layerRow = library->dialog->GetPort().PixelAt(files->rowsRect.left + 27, files->rowsRect.top + 16);
    EXPECT_NE(preview, 0xebe6e1u) << "not the row's background";
    EXPECT_NE(preview, layerRow) << "a layer row has no picture";
}

// With "different output index" on, the output index is the one picked in its own pop-up;
// without it, a pick there falls back to the source slot.
TEST_F(MovieExportDialog, OutputIndexIsItsOwnOnlyWithDifferentOutputIndex) {
    for (const bool different : {true, false}) {
        stage = 0;
        gWhileOpen = [this] {
            if (stage == 0) {
                // The option is kept between runs: the first run turns it on, the second off again.
                platform::ScriptClick(platform::ScriptNowMs() + 5, ItemPoint(8));
                stage = 1;
            } else if (stage == 1 && platform::ScriptDone()) {
                PressDragRelease(ItemPoint(7, 150), Point{10, 10});  // beside the menu: learn where it is
                stage = 2;
            } else if (stage == 2 && platform::ScriptDone()) {
                const Rect shown = platform::LastPopUpBounds();
                const int h = platform::LastPopUpRowHeight();
                const int row = 20 - platform::LastPopUpFirstShown();  // a long menu may be scrolled
                PressDragRelease(ItemPoint(7, 150), Point{static_cast<short>(shown.top + row * h + h / 2),
                                                          static_cast<short>(shown.left + 30)});  // slot 20
                stage = 3;
            } else if (stage == 3 && platform::ScriptDone()) {
                platform::ScriptClick(platform::ScriptNowMs() + 5, ItemPoint(2));  // Cancel
                stage = 4;
            }
        };
        EXPECT_FALSE(ExportMoviesDialog(3, 7));
        EXPECT_EQ(stage, 4);
        const MOVIE_EXPORT_DIALOG_STATE& s = GetMovieExportDialogState();
        EXPECT_EQ(s.differentDestination, different ? 1 : 0);
        EXPECT_EQ(s.destFile, different ? 20 : 7) << different;
    }
}

}  // namespace
