// The library window on screen: opened by the program's own wiring, its selector switching the
// visible list, rows that drag out with their library and file numbers or FX ids, and the
// preset grid's command menu and layer boxes. Windows are offscreen; input is scripted.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "core/lists.h"
#include "engine/engine.h"
#include "engine/seams.h"
#include "library/library_window.h"
#include "library/library_window_ui.h"
#include "library/media_library.h"
#include "library/preset_commands.h"
#include "library/cue_editor.h"
#include "library/extra_folders.h"
#include "library/layer_cues.h"
#include "library/preset_devices.h"
#include "library/presets.h"
#include "layers/register.h"
#include "library/register.h"
#include "shell/eventloop.h"
#include "shell/filedialogs.h"
#include "shell/keyboard.h"
#include "shell/menus.h"
#include "shell/message_window.h"
#include "shell/register.h"
#include "devices/framework/register.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

std::string& ChosenFolder() {
    static std::string folder;
    return folder;
}

std::string& CapturedTitle() {
    static std::string title;
    return title;
}

class LibraryWindowPanes : public orvtest::ToolkitTest {
protected:
    // The library window opens where its template places it on a 1920 x 1080 screen.
    LibraryWindowPanes() { screenWidth = 1920, screenHeight = 1080; }
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        RegisterDeviceFramework();
        ResetEngineSeams();
        SetMessageDialogToAbout(0);  // past start-up: the scans' progress window closes after them
        SetMaxOrvLayers(2, 32);
        SetMaxOrvLayers(2, 2);  // two layers in use
        RegisterLibrary();
        ResetMediaLibrary();
        const fs::path main = work.path() / "Media Library";
        for (const char* f : {"001 A/000 z.mov", "001 A/004 y.mov", "002 B/001 x.mov"}) {
            fs::create_directories((main / f).parent_path());
            orvtest::WriteFile(main / f, "x");
        }
        LIBRARY_SCAN_SOURCES s;
        s.mainLibrary = main.string();
        SetLibraryScanSources(&s);
        OrvaneIIIFindLibraryFiles(0, 0);
        RegisterLayers();
        EngineMediaServer().SetUpGeometryLookup();  // the geometry FX table, as the engine's start-up makes it
        EngineMediaServer().MakeOrvIIIFilelistWindow();  // as the layer device does at start-up
        wd = GetFilelistWindowDef();
        ASSERT_NE(wd->dialog, nullptr);
        // No stored place (a first start): it opens hidden, and the Window menu shows it.
        ASSERT_FALSE(WDIsWindowVisible(wd->dialog));
        WDOpenWindow(wd);
        ASSERT_TRUE(WDIsWindowVisible(wd->dialog));
        WDDrawContents(wd->dialog);
    }
    void TearDown() override {
        CloseLibraryWindowForTests();
        ResetMessageWindow();
        ResetMediaLibrary();
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // The window-local point of a pane's rectangle, offset from its top-left.
    Point InItem(short item, int dh, int dv) {
        Rect r;
        WDGetDialogItemRect(wd->dialog, item, &r);
        return G(wd->dialog, r.left + dh, r.top + dv);
    }
    void Click(Point global, uint16_t modifiers = 0) {
        platform::ScriptClick(platform::ScriptNowMs() + 5, global, modifiers);
        Pump();
    }
    // The colour in the middle of a file-list row (rows of 32 pixels from the top of the rows).
    uint32_t RowPixel(int row) {
        GRID_VIEW* v = GetLibraryGrid(1);
        return wd->dialog->GetPort().PixelAt(v->rowsRect.left + 300, v->rowsRect.top + row * 32 + 16);
    }
    // The middle of a selector tab (tabs every tabWidth + 18 pixels from the margin).
    Point Tab(int tab) {
        Rect r;
        WDGetDialogItemRect(wd->dialog, 4, &r);
        return G(wd->dialog, r.left + 4 + tab * (66 + 18) + 30, r.top + r.Height() / 2);
    }
    orvtest::TempDir work;
    WINDOWDEF* wd = nullptr;
};

TEST_F(LibraryWindowPanes, OpensOnTheFileListWithEveryRow) {
    EXPECT_TRUE(IsLibraryWindowItemShown(1));
    EXPECT_TRUE(IsLibraryWindowItemShown(5));
    GRID_VIEW* files = GetLibraryGrid(1);
    ASSERT_NE(files->list, nullptr);
    EXPECT_EQ(GetLinkedListElementCount(files->list), 5) << "two layers, then three files";
    EXPECT_EQ(GetLinkedListElementCount(GetLibraryGrid(9)->list), 800);
    EXPECT_EQ(GetLinkedListElementCount(GetLibraryGrid(8)->list), 50);
    // The row of library 1 file 4 is drawn with its odd-library background.
    // Rows of 32 pixels under the list's frame: layers 1 and 2 (library 254), library 1's two
    // files on the odd-library colour, library 2's file on the even one.
    const uint32_t kOdd = 0xebe6e1, kEven = 0xe1e6eb;
    const uint32_t expected[] = {kEven, kEven, kOdd, kOdd, kEven};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(RowPixel(row), expected[row]) << "row " << row;
}

TEST_F(LibraryWindowPanes, SelectorTabsShowOneListAndTheScanButtonOnlyWithFilesAndFolders) {
    struct Case {
        int tab;
        short shownList;
        bool scanButton;
    };
    const Case cases[] = {{2, 2, false}, {3, 3, false}, {4, 9, false}, {1, 8, true}, {0, 1, true}};
    for (const Case& c : cases) {
        Click(Tab(c.tab));
        for (short item : {1, 2, 3, 8, 9}) {
            Rect r;
            WDGetDialogItemRect(wd->dialog, item, &r);
            EXPECT_EQ(r.top >= 0, item == c.shownList) << "tab " << c.tab << " item " << item;
            EXPECT_EQ(IsLibraryWindowItemShown(item), item == c.shownList) << "tab " << c.tab << " item " << item;
        }
        Rect scan;
        WDGetDialogItemRect(wd->dialog, 5, &scan);
        EXPECT_EQ(scan.top >= 0, c.scanButton) << "tab " << c.tab;
    }
}

TEST_F(LibraryWindowPanes, DraggedRowsCarryTheirKindAndNumbers) {
    auto dragOf = [](GRID_VIEW* v, int row) {
        LISTNODE* node = GetFirstNode(v->list);
        for (int i = 0; i < row && node; ++i) node = GetNextNode(node);
        GRID_ITEM item;
        item.node = node;
        item.element = node ? node->element() : nullptr;
        DRAGRECORD drag;
        GRID_MESSAGE m;
        m.view = v;
        m.item = &item;
        m.drag = &drag;
        EXPECT_EQ(v->messages(15, m), 1);
        int16_t kind = 0;
        int32_t first = 0, second = 0;
        std::memcpy(&kind, drag.payload.data(), 2);
        std::memcpy(&first, drag.payload.data() + 4, 4);
        std::memcpy(&second, drag.payload.data() + 8, 4);
        return std::tuple<int, int, int>{kind, first, second};
    };
    EXPECT_EQ(dragOf(GetLibraryGrid(1), 3), (std::tuple<int, int, int>{3, 1, 4}));
    EXPECT_EQ(dragOf(GetLibraryGrid(1), 0), (std::tuple<int, int, int>{3, 254, 0}));
    GRID_VIEW* colour = GetLibraryGrid(2);
    if (GetLinkedListElementCount(colour->list) > 0) {
        EXPECT_EQ(std::get<0>(dragOf(colour, 0)), 4);
    }
    GRID_VIEW* geometry = GetLibraryGrid(3);
    ASSERT_GT(GetLinkedListElementCount(geometry->list), 1);
    const auto second = dragOf(geometry, 1);
    EXPECT_EQ(std::get<0>(second), 5);
    EXPECT_EQ(std::get<1>(second), FindIndexedGeometryFXIDFromSortedList(1)) << "rows in the sorted order";

    // A preset row leaves as one preset cue that runs it.
    GRID_VIEW* presets = GetLibraryGrid(9);
    LISTNODE* node = GetFirstNode(presets->list);
    for (int i = 0; i < 5 && node; ++i) node = GetNextNode(node);
    ASSERT_NE(node, nullptr);
    GRID_ITEM item;
    item.node = node;
    item.element = node->element();
    DRAGRECORD drag;
    GRID_MESSAGE m;
    m.view = presets;
    m.item = &item;
    m.drag = &drag;
    EXPECT_EQ(presets->messages(15, m), 1);
    int16_t cues = 0;
    std::memcpy(&cues, drag.payload.data(), 2);
    EXPECT_EQ(cues, 1);
    const THE_SEQ_CUE* cue = static_cast<const THE_SEQ_CUE*>(drag.element);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->DeviceType, 68);
    EXPECT_EQ(cue->Command, 1);
    EXPECT_EQ(cue->Data1, 5);
}

TEST_F(LibraryWindowPanes, PresetNumberMenuSnapshotsALayerIntoThePreset) {
    ResetPresetStore();
    SelectLibraryWindowList(4);  // (the selector's tabs are clicked in their own test)
    ASSERT_TRUE(IsLibraryWindowItemShown(9));
    ASSERT_FALSE(hasPresetLayerGotData(2, 0));
    // Press on preset 3's number, hold, move to "SnapShot Layer 1" (item 7) and let go there.
    GRID_VIEW* presets = GetLibraryGrid(9);
    const short rowTop = static_cast<short>(presets->rowsRect.top + 2 * 22);
    const Point press = G(wd->dialog, presets->columns[0].left + 40, rowTop + 10);
    const Point menuTopLeft = G(wd->dialog, presets->columns[0].left + 23, rowTop);
    const Point item7{static_cast<short>(menuTopLeft.v + 6 * 18 + 9), static_cast<short>(menuTopLeft.h + 30)};
    orvtest::ScriptPressDragRelease(press, item7, 5);
    Pump();
    ASSERT_GE(platform::LastPopUpMenu().items.size(), 7u);
    EXPECT_EQ(platform::LastPopUpMenu().items[6].text, "SnapShot Layer 1");
    EXPECT_TRUE(hasPresetLayerGotData(2, 0)) << "the snapshot went into preset 3";
    EXPECT_FALSE(hasPresetLayerGotData(2, 1));
    EXPECT_FALSE(hasPresetLayerGotData(1, 0));
}

// The cue cells of the preset cue and the layer cue pop up toolkit menus at the cell; the item
// released on becomes the cue's value.
TEST_F(LibraryWindowPanes, CueCellPullDownsSetTheCueFromTheChosenItem) {
    struct Case {
        const char* what;
        short kind;
        short device;  // 68 preset cue, 60 layer cue
        int itemsBelowCurrent;
        short THE_SEQ_CUE::*field;
        int expected;
    };
    const Case cases[] = {
        {"preset number", 2, 68, 3, &THE_SEQ_CUE::Data1, 3},
        {"target machine", 1, 68, 2, &THE_SEQ_CUE::DeviceID, 2},
        {"layer", 1, 60, 1, &THE_SEQ_CUE::DeviceID, 1},
    };
    platform::SetCurrentPort(&wd->dialog->GetPort());
    for (const Case& c : cases) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = c.device;
        cue.Command = 1;
        Rect cell = platform::MakeRect(100, 100, 300, 120);
        const Point at = G(wd->dialog, 110, 105);
        auto popUpReleasingAt = [&](Point release) {
            orvtest::ScriptPressDragRelease(at, release, 5);
            while (!platform::MouseButtonIsDown()) {
            }
            const short answer = c.device == 68 ? OrvaneIIIPresetEditTypeAt(c.kind, &cue, &cell, 10)
                                                : OrvaneIIICueListEditType(c.kind, &cue, &cell);
            Pump();
            return answer;
        };
        // Let go beside the menu: nothing is chosen and the cue keeps its value; the menu shows
        // where its items are (a long one is moved up to stay on the screen).
        EXPECT_EQ(popUpReleasingAt(Point{at.v, static_cast<short>(at.h - 60)}), 0) << c.what;
        EXPECT_EQ(cue.*(c.field), 0) << c.what;
        const Rect shown = platform::LastPopUpBounds();
        const short h = static_cast<short>(platform::LastPopUpRowHeight());
        const int row = c.itemsBelowCurrent - platform::LastPopUpFirstShown();  // a long menu may be scrolled
        const Point pick{static_cast<short>(shown.top + row * h + h / 2), static_cast<short>(shown.left + 20)};
        EXPECT_EQ(popUpReleasingAt(pick), 1) << c.what;
        EXPECT_EQ(cue.*(c.field), c.expected) << c.what;
    }
}

// Closing the window hides it; the Window menu lists it and brings it back.
TEST_F(LibraryWindowPanes, ClosedWindowComesBackFromTheWindowMenu) {
    short position = 0;
    const auto entries = WindowMenuEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].window == wd) position = static_cast<short>(i + 1);
    ASSERT_GT(position, 0) << "the Window menu lists the library window";
    EXPECT_EQ(entries[static_cast<size_t>(position - 1)].name, "Library");
    WDCloseWDWindow(wd);
    EXPECT_FALSE(WDIsWindowVisible(wd->dialog));
    EXPECT_NE(wd->dialog, nullptr) << "closing only hides it";
    DoHandleMainApplicationMenu((static_cast<long>(kWindowMenuID) << 16) | position);
    EXPECT_TRUE(WDIsWindowVisible(wd->dialog));
    EXPECT_TRUE(IsLibraryWindowItemShown(1));
}

// The preset grid's name opens the in-place name editor; a layer box opens the cue editor on that
// preset and layer.
TEST_F(LibraryWindowPanes, PresetNameEditsInPlaceAndALayerBoxOpensTheCueEditor) {
    ResetPresetStore();
    SelectLibraryWindowList(4);  // (the selector's tabs are clicked in their own test)
    GRID_VIEW* presets = GetLibraryGrid(9);
    const short rowTop = static_cast<short>(presets->rowsRect.top + 1 * 22);  // preset 2
    double t = platform::ScriptNowMs() + 5;
    platform::ScriptClick(t, G(wd->dialog, presets->columns[0].left + 120, rowTop + 10));
    for (char ch : std::string("Intro")) platform::ScriptKey(t += 60, static_cast<uint8_t>(ch));
    platform::ScriptKey(t += 60, '\r');
    Pump();
    char name[256] = {};
    ASSERT_TRUE(GetOrvaneIIIPresetName(1, name));
    EXPECT_STREQ(name, "Intro");

    // The box of layer 2 (40 points each from 5 points in) on preset 2's row; the editor's own
    // dialog is exercised elsewhere, here a stand-in notes what it was opened on.
    SetCueEditDialogForTests(+[]() {
        CapturedTitle() = GetCueEditWindowTitle();
        return false;
    });
    platform::ScriptClick(platform::ScriptNowMs() + 5, G(wd->dialog, presets->columns[1].left + 5 + 40 + 20, rowTop + 10));
    Pump();
    SetCueEditDialogForTests(nullptr);
    EXPECT_EQ(CapturedTitle(), "Edit Preset 2  ---- Layer 2");
}

// The folder list: the path column asks for a folder and stores it; the enable column's menu
// turns the entry on.
TEST_F(LibraryWindowPanes, FolderRowsChooseAFolderAndEnableIt) {
    ResetExtraLibraryFolders();
    const fs::path extra = work.path() / "Extra" / "007 More";
    fs::create_directories(extra);
    orvtest::WriteFile(extra / "002 w.mov", "x");
    ChosenFolder() = (work.path() / "Extra").string();
    SetFileDialogScript(+[](FileDialogKind kind, std::string* path) {
        if (kind != kFileDialogFolder) return false;
        *path = ChosenFolder();
        return true;
    });
    SelectLibraryWindowList(1);
    GRID_VIEW* folders = GetLibraryGrid(8);
    const short row3 = static_cast<short>(folders->rowsRect.top + 3 * 20 + 10);
    Click(G(wd->dialog, folders->columns[0].left + 50, row3));
    SetFileDialogScript(nullptr);
    EXPECT_EQ(GetExtraFolderState(3).path, ChosenFolder());
    EXPECT_FALSE(GetExtraFolderState(3).enabled);

    // "Enable" is the first item of the enable menu, which opens at the cell's top-left.
    const Point cellTop = G(wd->dialog, folders->columns[1].left, row3 - 10);
    orvtest::ScriptPressDragRelease(G(wd->dialog, folders->columns[1].left + 40, row3), Point{static_cast<short>(cellTop.v + 9), static_cast<short>(cellTop.h + 30)}, 5);
    Pump();
    ASSERT_FALSE(platform::LastPopUpMenu().items.empty());
    EXPECT_EQ(platform::LastPopUpMenu().items.front().text, "Enable");
    EXPECT_TRUE(GetExtraFolderState(3).enabled);
    ResetExtraLibraryFolders();
}

// The scan button scans the library again; the window takes the new file list on its next idle pass.
TEST_F(LibraryWindowPanes, ScanButtonFindsNewFiles) {
    orvtest::WriteFile(work.path() / "Media Library" / "002 B" / "009 new.mov", "x");
    EXPECT_STREQ(LibraryScanButtonText(), "Scan Files...");
    Click(InItem(5, 20, 10));
    ApplUpdate(0);
    EXPECT_EQ(GetLinkedListElementCount(GetLibraryGrid(1)->list), 6);
    const LIBRARY_FILE_ROW& last = *static_cast<LIBRARY_FILE_ROW*>(GetLastNode(GetLibraryGrid(1)->list)->element());
    EXPECT_EQ(last.library, 2);
    EXPECT_EQ(last.file, 9);
}

}  // namespace
