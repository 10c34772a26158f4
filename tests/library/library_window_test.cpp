// The library window's file list, FX catalogues, selector and scan button.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "colourfx/catalogue.h"
#include "engine/engine.h"
#include "engine/seams.h"
#include "layers/geometry_fx.h"
#include "layers/register.h"
#include "library/library_window.h"
#include "library/media_library.h"
#include "library/register.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// Builds a small library of one-byte files. They are not playable movies, which is enough here
// because the tests look only at names, numbers and order.
class LibraryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        // The file list shows one row for each layer in use, so this 3 decides how many rows come
        // before the files.
        SetMaxOrvLayers(2, 3);  // three layers in use
        RegisterLibrary();
        ResetMediaLibrary();
        const fs::path main = dir.path() / "Media Library";
        // The files are created out of order on purpose of the order test: sorted rows must come
        // from the list, not from creation order.
        for (const char* f : {"002 B/001 x.mov", "001 A/004 y.mov", "001 A/000 z.mov"}) {
            fs::create_directories((main / f).parent_path());
            orvtest::WriteFile(main / f, "x");
        }
        LIBRARY_SCAN_SOURCES s;
        s.mainLibrary = main.string();
        SetLibraryScanSources(&s);
    }
    void TearDown() override { ResetMediaLibrary(); }
    orvtest::TempDir dir;
};

TEST_F(LibraryWindow, FileListLayersThenFilesInLibraryAndFileOrder) {
    OrvaneIIIFindLibraryFiles(0, 0);  // the scan refills the list
    const auto rows = GetFileListRows();
    // Three layers and three files. This must stop the test on failure, since rows 4 and 5 are
    // indexed directly below.
    ASSERT_EQ(rows.size(), 6u);
    // Library 254 marks a layer row, whose file number counts layers from 0, so {254, 0} reads
    // "Use Layer 1".
    const std::pair<int, int> expect[] = {{254, 0}, {254, 1}, {254, 2}, {1, 0}, {1, 4}, {2, 1}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].library, expect[i].first) << i;
        EXPECT_EQ(rows[i].file, expect[i].second) << i;
    }
    EXPECT_EQ(FileList_Row(rows[0]).name, "Use Layer 1");
    const LIBRARY_FILE_ROW_TEXT r = FileList_Row(rows[4]);
    EXPECT_EQ(r.libraryText, "Library    1");
    EXPECT_EQ(r.fileText, "File       4");
    EXPECT_EQ(r.name, "004 y.mov");
    EXPECT_EQ(r.background, 0xffebe6e1u);
    EXPECT_EQ(FileList_Row(rows[5]).background, 0xffe1e6ebu) << "neighbouring libraries alternate";
    // A file row drags as kind 3 with its library and file numbers, here 1 and 4.
    const LIBRARY_DRAG d = FileList_Drag(rows[4]);
    EXPECT_EQ(d.kind, 3);
    EXPECT_EQ(d.first, 1);
    EXPECT_EQ(d.second, 4);
}

TEST_F(LibraryWindow, SortedFXListsAndSelector) {
    // The geometry FX table as the engine's start-up sets it up.
    RegisterLayers();
    EngineMediaServer().SetUpGeometryLookup();
    // At least two effects are needed, because rows 0 and 1 are compared next.
    ASSERT_GT(AddGeometryFXToGeometryFXList(), 1);
    const int16_t first = FindIndexedGeometryFXIDFromSortedList(0), second = FindIndexedGeometryFXIDFromSortedList(1);
    EXPECT_LT(first, second);
    // The two lookups are inverses: row 1 gives an id, and that id gives row 1 back.
    EXPECT_EQ(GetGeometryFXIDIndexFromSortedList(second), 1);
    EXPECT_EQ(GetGeometryFXIDIndexFromSortedList(-7), 0) << "absent ids answer the first row";
    // The count is one past the last row, and such an index answers id 0.
    EXPECT_EQ(FindIndexedGeometryFXIDFromSortedList(static_cast<int16_t>(GetNumGeometryPlugins())), 0);
    const int32_t colours = AddColourFXToColourFXList();
    EXPECT_EQ(FindIndexedColourFXIDFromSortedList(static_cast<int16_t>(colours)), 0);
    // The order can be checked only when there are two colour effects to compare.
    if (colours > 1) {
        EXPECT_LT(FindIndexedColourFXIDFromSortedList(0), FindIndexedColourFXIDFromSortedList(1));
    }
    EXPECT_EQ(GeometryFXList_Drag(second).kind, 5);
    EXPECT_EQ(ColourFXList_Drag(9).kind, 4);

    struct Case {
        int16_t choice;
        int16_t list;
        bool scanButton;
    };
    // The choice is not the item number of the list it shows: choice 1 shows item 8 and choice 4
    // item 9. The cases run so that the scan button changes state at each step.
    for (const Case& c : {Case{2, 2, false}, Case{0, 1, true}, Case{3, 3, false}, Case{1, 8, true}, Case{4, 9, false}}) {
        LibrarySelectorMessages(1, c.choice);
        for (int16_t item : {1, 2, 3, 8, 9}) EXPECT_EQ(IsLibraryWindowItemShown(item), item == c.list) << c.choice << " " << item;
        EXPECT_EQ(IsLibraryWindowItemShown(5), c.scanButton) << c.choice;
        EXPECT_TRUE(IsLibraryWindowItemShown(7));
    }
    // Choices run from 0 to 4. Item 9 is still shown because choice 4 was the last one accepted,
    // not because 9 was passed here.
    LibrarySelectorMessages(1, 9);  // ignored
    EXPECT_TRUE(IsLibraryWindowItemShown(9));
    EXPECT_STREQ(LibrarySelectorChoiceName(2), "Colour FX");
    EXPECT_STREQ(LibraryScanButtonText(), "Scan Files...");
}

}  // namespace
