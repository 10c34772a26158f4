// The extra library folders: stored with the settings, scanned before the main library, and
// switched on and off by remote control.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/folders.h"
#include "core/prefs.h"
#include "engine/engine.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "library/extra_folders.h"
#include "library/media_library.h"
#include "library/register.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// Scans counted by the hook since SetUp; the tests compare it before and after an action to see
// whether that action rescanned.
int gScans = 0;
void CountScans() { ++gScans; }

// Each test runs on a temporary application folder whose main library holds files 1 and 2 of
// library 3, with the in-memory library, folder entries and preferences reset before and after.
class ExtraFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        RegisterLibrary();
        ResetMediaLibrary();
        ResetExtraLibraryFolders();
        ResetPreferencesStore();
        app = dir.path() / "app";
        fs::create_directories(app / "Media Library" / "003 Main");
        orvtest::WriteFile(app / "Media Library" / "003 Main" / "001 main.mov", "x");
        orvtest::WriteFile(app / "Media Library" / "003 Main" / "002 main.mov", "x");
        SetApplicationFolders(app.string());
        LoadPreferencesFile(kPrefsSettings);
        SetLibraryScanSources(nullptr);
        gScans = 0;
        SetLibraryScanHookForTests(&CountScans);
    }
    void TearDown() override {
        // Unhooked first, so nothing in the resets below can reach the counter.
        SetLibraryScanHookForTests(nullptr);
        ResetMediaLibrary();
        ResetExtraLibraryFolders();
        ResetPreferencesStore();
    }
    // A restart: nothing in memory, the entries from the settings file.
    void Restart() {
        // The entries must be handed to the preferences before these are saved, and both stores
        // emptied before loading; otherwise the entries would be lost, or would survive in memory
        // without proving that the file holds them.
        SecondaryLibrariesMessages(5);
        SavePreferencesFile(kPrefsSettings, false);
        ResetExtraLibraryFolders();
        ResetPreferencesStore();
        SetApplicationFolders(app.string());
        LoadPreferencesFile(kPrefsSettings);
        SecondaryLibrariesMessages(1);
    }
    // Every folder made here offers library 3, file 1, the same numbers as the main library's "001
    // main.mov", so the folders compete for one slot. The file name tells an extra folder from the
    // main library; two extra folders differ only in the source index.
    fs::path Folder(const char* name) {
        const fs::path p = dir.path() / name;
        fs::create_directories(p / "003 Mine");
        orvtest::WriteFile(p / "003 Mine" / "001 mine.mov", "x");
        return p;
    }
    std::string Name(int16_t library, int16_t file) {
        std::string n;
        return orvaneIIIFolderGetFileName(&n, library, file) ? n : "<none>";
    }
    orvtest::TempDir dir;
    fs::path app;
};

TEST_F(ExtraFolders, AFreshInstallationEnablesEveryEntryAndScansLibraryFilesBesideTheApplication) {
    fs::create_directories(app / "Library Files" / "003 Beside");
    orvtest::WriteFile(app / "Library Files" / "003 Beside" / "001 beside.mov", "x");
    SecondaryLibrariesMessages(1);
    for (int16_t i = 0; i < kExtraLibraryFolders; ++i) {
        const EXTRA_FOLDER_STATE s = GetExtraFolderState(i);
        EXPECT_TRUE(s.enabled) << i;
        EXPECT_TRUE(s.path.empty()) << i;
    }
    // The entry's own path is empty, yet entry 0 answers the folder beside the application: the
    // default is worked out on asking and does not appear as a chosen path.
    ASSERT_NE(GetSecondLibraryFolder(0), nullptr);
    EXPECT_EQ(*GetSecondLibraryFolder(0), (app / "Library Files").string());
    EXPECT_EQ(GetSecondLibraryFolder(50), nullptr);
    EXPECT_EQ(GetSecondLibraryFolder(-1), nullptr);

    OrvaneIIIFindLibraryFiles(0, 0);
    EXPECT_EQ(Name(3, 1), "001 beside.mov") << "folder 1 wins over the main library";
    // Folders are merged file by file: the extra one has no file 2, so the main library's stays,
    // even though the two "003" folders have different names.
    EXPECT_EQ(Name(3, 2), "002 main.mov");
    EXPECT_EQ(GetExtraFolderState(0).fileCount, 1);
}

TEST_F(ExtraFolders, ChoosingEnablingAndClearingSurviveARestart) {
    SecondaryLibrariesMessages(1);
    const fs::path a = Folder("A"), b = Folder("B");
    // The higher entry is chosen first, so entry 2 winning below cannot come from having been
    // there earlier.
    EXPECT_EQ(SelectLibraryFolder(4, b.string()), 8);
    EXPECT_EQ(SelectLibraryFolder(2, a.string()), 8);
    EXPECT_EQ(gScans, 2) << "each choice runs a quick scan";
    EXPECT_EQ(Name(3, 1), "001 mine.mov");
    EXPECT_EQ(GetLibraryMovieCatalogueInfoForFile(3, 1)->sourceFolderIndex, 2) << "the lower entry wins";
    EXPECT_EQ(FolderList_Text(2, 2), "  3 On 1 files");
    // Entry 4's only file lost its slot to entry 2, so no count is shown. The number in the text
    // is the index plus one.
    EXPECT_EQ(FolderList_Text(4, 2), "  5 On");
    EXPECT_EQ(FolderList_Text(2, 1), a.string());
    EXPECT_EQ(FolderList_Text(7, 1), "  8");

    EXPECT_EQ(EnableLibraryFolder(2, 2), 8);  // "Disable"
    // Disabling entry 2 rescans at once, and the slot passes to the next enabled entry that has
    // the file.
    EXPECT_EQ(GetLibraryMovieCatalogueInfoForFile(3, 1)->sourceFolderIndex, 4);
    // The answer is 8 here too, so it does not tell whether anything changed; the scan count does.
    EXPECT_EQ(EnableLibraryFolder(2, 0), 8);  // nothing picked: nothing happens
    // Two choices and one disabling make three; the empty pick added none.
    EXPECT_EQ(gScans, 3);

    // A folder that has gone away stays stored and enabled, shown as not found.
    const fs::path gone = Folder("Gone");
    SelectLibraryFolder(6, gone.string());
    // Removed only after it was chosen, so it is the restart that finds it missing.
    fs::remove_all(gone);
    Restart();
    EXPECT_FALSE(GetExtraFolderState(2).enabled) << "saved disabled stays disabled";
    EXPECT_EQ(GetExtraFolderState(2).path, a.string());
    EXPECT_TRUE(GetExtraFolderState(4).enabled);
    EXPECT_EQ(GetExtraFolderState(4).location, b.string());
    EXPECT_TRUE(GetExtraFolderState(6).enabled);
    EXPECT_FALSE(GetExtraFolderState(6).resolved);
    EXPECT_EQ(FolderList_Text(6, 2), "  7 On Not Found");

    // "Clear file path" keeps the entry enabled, without a folder; the scan skips it.
    EnableLibraryFolder(4, 50);
    EXPECT_TRUE(GetExtraFolderState(4).enabled);
    EXPECT_TRUE(GetExtraFolderState(4).path.empty());
    EXPECT_EQ(GetExtraFolderState(4).fileCount, 0);
    // Entry 2 was saved disabled, entry 4 has just lost its path and entry 6's folder is gone,
    // which leaves only the main library to supply file 1.
    EXPECT_EQ(Name(3, 1), "001 main.mov") << "with both extra folders out of the way";

    // A long path is stored as its first 2047 characters.
    SelectLibraryFolder(9, std::string(3000, 'p'));
    EXPECT_EQ(GetExtraFolderState(9).path.size(), 2047u);
}

TEST_F(ExtraFolders, RemoteRequestsChangeOnlyTheEntriesTheyName) {
    SecondaryLibrariesMessages(1);
    const fs::path a = Folder("A");
    SelectLibraryFolder(3, a.string());
    // Disabled first, so that the remote request has a real change to make.
    EnableLibraryFolder(3, 2);
    // Taken after the choice and the disabling, because both run scans of their own.
    const int before = gScans;
    // Through the layer parameters as every remote path sets them; then the layer device's idle.
    SetOrvIIIParamFromControllerFloat(3, kFolderEnableParameter, 1.0f);
    // The layer number serves as the entry number, so 1.0 on layer 3 enables entry 3. The request
    // is applied in this pass, with one scan, and is then used up: the second pass below finds
    // nothing to do.
    OrvaneVInputNullProcess();
    EXPECT_TRUE(GetExtraFolderState(3).enabled);
    EXPECT_TRUE(GetExtraFolderState(0).enabled) << "an entry never requested keeps its state";
    EXPECT_EQ(gScans, before + 1);
    EXPECT_EQ(Name(3, 1), "001 mine.mov");
    OrvaneVInputNullProcess();
    EXPECT_EQ(gScans, before + 1) << "nothing pending, no scan";

    SetOrvIIIParamFromControllerFloat(0, kFolderEnableParameter, 0.0f);
    OrvaneVInputNullProcess();
    // Entry 0 has no folder of its own, but switching it off still costs a scan.
    EXPECT_FALSE(GetExtraFolderState(0).enabled);
    EXPECT_EQ(gScans, before + 2);

    // Out of range and other parameters change nothing.
    SetOrvVLibraryFolderParameterValues(50, kFolderEnableParameter, 0.0f);
    // The call above has a bad entry with the right parameter, this one a good entry with another
    // parameter, so each check is tried alone. Entry 3 is enabled by now, so a 0.0 wrongly
    // accepted would show.
    SetOrvVLibraryFolderParameterValues(3, 351, 0.0f);
    OrvaneVInputNullProcess();
    EXPECT_TRUE(GetExtraFolderState(3).enabled);
    EXPECT_EQ(gScans, before + 2);
}

// The row values are the picks EnableLibraryFolder takes: the restart test passes 2 to disable an
// entry and 50 to clear its path. Renumbering a row would change what its menu item does.
TEST_F(ExtraFolders, EnableMenuTable) {
    int32_t n = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetLibraryEnableKeysAutoInit(0, &n);
    // Stops the test on a wrong count, since the checks below index up to row 3.
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(rows[0].menuText, "Enable");
    EXPECT_EQ(rows[1].value, 2);
    EXPECT_EQ(rows[2].flags, 4u);
    EXPECT_EQ(rows[3].value, 50);
    EXPECT_STREQ(rows[3].keyText, "Clear file path");
}

}  // namespace
