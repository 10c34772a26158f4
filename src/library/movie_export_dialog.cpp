// The movie export dialog.
#include "library/movie_export_dialog.h"

#include <array>
#include <string>
#include <vector>

#include "library/movie_export.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Menus.h"
#include "shell/window/PopUpPanes.h"
#include "shell/window/SelectorPanes.h"

namespace orv {
namespace {

// Runs a modal dialog in which the user picks a movie source, a target format and options, then
// hands the result to RunMovieExport. The toolkit asks for menus and reports picks through
// callbacks, which keep the two file pop-ups in step with the source library and with each other.
// Selections stay in gState between runs: they go into the controls once the window is open and
// are read back before it closes. Pop-up items count from 1 while gState counts libraries and
// slots from 0, so each crossing adds or subtracts one.
constexpr short kExportDialog = 294;
// Items of the dialog.
enum : short {
    kItemOK = 1,
    kItemCancel = 2,
    kItemTab = 3,
    kItemCodec = 4,       // the export settings rows
    kItemSourceLib = 5,   // single file: source library
    kItemSourceFile = 6,  // single file: source slot
    kItemDestFile = 7,    // single file: output index
    kItemDifferent = 8,   // single file: a different output index
    kItemFolderStart = 9,
    kItemFolderEnd = 10,
    kItemForce = 11,
    kItemMove = 12,
    kItemScan = 13
};
// Pop-up menu ids, one per pop-up.
constexpr short kMenuBase = 2400;

// The callbacks write sourceLibrary and whichTab while the dialog is still open; the other pop-up
// and checkbox values wait for ReadControls.
MOVIE_EXPORT_DIALOG_STATE gState;

// Both file lists come from gState.sourceLibrary, so that field must hold the new library before a
// file menu is built.
std::vector<std::string> ItemsOf(short item) {
    int32_t unused = 0;
    switch (item) {
        case kItemCodec: return MovieExportCodecMenu(&unused);
        case kItemSourceFile:
        case kItemDestFile: return MovieExportFileMenu(gState.sourceLibrary);
        default: return MovieExportLibraryMenu();
    }
}

// Each pop-up gets its own menu id, 2400 plus its item number, e.g. 2405 for the source library.
// The caller keeps the handle in gMenus and disposes it.
MenuHandle BuildMenu(short item) {
    MenuHandle menu = platform::NewMenu(static_cast<short>(kMenuBase + item), "");
    for (const std::string& text : ItemsOf(item)) {
        // A separator still takes up an item number, so item n stays settings row n - 1.
        if (text == "(-") AppendCMenuWithRefCon(kAppendDisabled, menu, "-", 0, 0);
        else AppendCMenuWithRefCon(kAppendLiteral, menu, text.c_str(), 0, 0);
    }
    // Library 0 is not offered as a source.
    if ((item == kItemSourceLib || item == kItemFolderStart || item == kItemFolderEnd) && !menu->items.empty())
        menu->items.front().enabled = false;
    platform::InsertMenuInList(menu);
    return menu;
}

// Indexed directly by dialog item number, hence 14 entries for items up to 13. Entries whose item
// is not a pop-up keep their defaults.
std::array<USERPOPUP_DEF, 14> gPopUps;  // by item
// These handles own the menus. When one is disposed, the menu pointer in the matching gPopUps
// entry must be replaced or cleared too.
std::array<MenuHandle, 14> gMenus{};
// Set only while ExportMoviesDialog runs; ShowTab does nothing while it is null.
DialogPtr gDialog = nullptr;

short ExportPopUpMessages(short message, const UPUMessage& m);

USERPOPUP_DEF MakePopUp(short item, const char* label) {
    USERPOPUP_DEF p;
    p.code = item;
    p.menuID = static_cast<short>(kMenuBase + item);
    p.flags = kUPUBuildMenu | kUPUShowLabel;
    p.label = label;
    p.labelWidth = 110;
    p.callback = ExportPopUpMessages;
    return p;
}

void RedrawItem(short item);

// Message 2 asks for the item's menu to be built, message 1 reports a pick, and other messages
// answer 0.
short ExportPopUpMessages(short message, const UPUMessage& m) {
    const short item = m.code;
    if (item < 0 || item >= static_cast<short>(gPopUps.size())) return 0;
    if (message == 2) {
        // The old menu goes first, as its successor enters the menu list under the same id.
        if (gMenus[static_cast<size_t>(item)]) platform::DisposeMenu(gMenus[static_cast<size_t>(item)]);
        gMenus[static_cast<size_t>(item)] = BuildMenu(item);
        if (m.menuOut) *m.menuOut = gMenus[static_cast<size_t>(item)];
        return 1;
    }
    if (message != 1) return 0;
    // The low 16 bits hold the item picked, counted from 1: item 6 means library 5 or slot 5.
    const short chosen = static_cast<short>(m.result & 0xFFFF);
    if (item == kItemDestFile && !GetControl(gDialog, kItemDifferent)) {
        // Without "different output index" the output index follows the source file.
        gPopUps[kItemDestFile].current = gPopUps[kItemSourceFile].current;
        return 1;
    }
    if (item == kItemSourceFile && !GetControl(gDialog, kItemDifferent)) {
        gPopUps[kItemDestFile].current = chosen;
        RedrawItem(kItemDestFile);
    }
    if (item == kItemSourceLib) {
        // Another library: its files in both file pop-ups.
        gState.sourceLibrary = static_cast<int16_t>(chosen - 1);
        // The menus are rebuilt by calling this callback directly, with menuOut aimed at the
        // pop-up's own menu field, because the handle stored there is disposed on the way. The
        // current items are left alone, so slot 7 of the old library becomes slot 7 of the new
        // one.
        for (short fileItem : {kItemSourceFile, kItemDestFile}) {
            UPUMessage build;
            build.code = fileItem;
            build.menuOut = &gPopUps[static_cast<size_t>(fileItem)].menu;
            ExportPopUpMessages(2, build);
            RedrawItem(fileItem);
        }
    }
    return 1;
}

short ExportTabMessages(short message, const USelMessage& m);
USERSELECTOR_DEF MakeTabs() {
    USERSELECTOR_DEF s;
    s.flags = kUSelAskLabels | kUSelAskCount;
    s.margin = 4;
    s.tabWidth = 90;
    s.count = 2;
    s.callback = ExportTabMessages;
    return s;
}
USERSELECTOR_DEF gTabs = MakeTabs();

// The chosen tab's items get code 2 and the other tab's code 3. Items in neither group, such as
// the codec and the options, are the same on both tabs.
void ShowTab(short tab) {
    if (!gDialog) return;
    if (tab == 1) {
        WDItemMove(gDialog, 3, {kItemFolderStart, kItemFolderEnd});
        WDItemMove(gDialog, 2, {kItemSourceLib, kItemSourceFile, kItemDestFile, kItemDifferent});
    } else {
        WDItemMove(gDialog, 3, {kItemSourceLib, kItemSourceFile, kItemDestFile, kItemDifferent});
        WDItemMove(gDialog, 2, {kItemFolderStart, kItemFolderEnd});
    }
    gState.whichTab = tab;
}

// The selector counts tabs from 0 and whichTab from 1, hence the + 1. Message 2 wants a label,
// message 4 the number of tabs.
short ExportTabMessages(short message, const USelMessage& m) {
    switch (message) {
        case 1: ShowTab(static_cast<short>(m.tab + 1)); return 1;
        case 2:
            if (m.text) std::snprintf(m.text, 256, "%s", m.tab == 0 ? "One File" : "Folders");
            return 1;
        case 4: return 2;
        default: return 0;
    }
}

// Static because the window definition keeps a pointer to it, just as its rows point to gTabs and
// gPopUps.
std::array<WDLISTITEM, 8> gExportPanes;

WINDOWDEF MakeExportWindowDef() {
    gPopUps[kItemCodec] = MakePopUp(kItemCodec, "Export as");
    gPopUps[kItemSourceLib] = MakePopUp(kItemSourceLib, "Library");
    gPopUps[kItemSourceFile] = MakePopUp(kItemSourceFile, "File");
    gPopUps[kItemDestFile] = MakePopUp(kItemDestFile, "Output index");
    gPopUps[kItemFolderStart] = MakePopUp(kItemFolderStart, "First library");
    gPopUps[kItemFolderEnd] = MakePopUp(kItemFolderEnd, "Last library");
    gTabs = MakeTabs();
    gExportPanes = {{
        {kItemTab, 16, 0, &gTabs, 0, 0, 0, 0},
        {kItemCodec, 10, 0, &gPopUps[kItemCodec], 0, 0, 0, 0},
        {kItemSourceLib, 10, 0, &gPopUps[kItemSourceLib], 0, 0, 0, 0},
        {kItemSourceFile, 10, 0, &gPopUps[kItemSourceFile], 0, 0, 0, 0},
        {kItemDestFile, 10, 0, &gPopUps[kItemDestFile], 0, 0, 0, 0},
        {kItemFolderStart, 10, 0, &gPopUps[kItemFolderStart], 0, 0, 0, 0},
        {kItemFolderEnd, 10, 0, &gPopUps[kItemFolderEnd], 0, 0, 0, 0},
        {0, 0, 0, nullptr, 0, 0, 0, 0},
    }};
    WINDOWDEF wd;
    wd.dialogID = kExportDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDAppModal | kWDNoWindowMenu;
    // The closing all-zero row of gExportPanes is not counted; a new pane needs both the array
    // size and this number raised.
    wd.paneCount = 7;
    wd.panes = gExportPanes.data();
    return wd;
}
WINDOWDEF theExportMoviesDialog;

void RedrawItem(short item) {
    if (theExportMoviesDialog.dialog) WDRedrawWindowItem(&theExportMoviesDialog, item, 1);
}

// Fills the controls from the state (the settings row always starts at its default).
void CreateMenusForMovieExportWindow() {
    SetControl(gDialog, kItemScan, gState.scanFilesAfterConvert != 0);
    SetControl(gDialog, kItemMove, gState.moveOriginalFiles != 0);
    SetControl(gDialog, kItemForce, gState.forceConvertEvenIfSameType != 0);
    SetControl(gDialog, kItemDifferent, gState.differentDestination != 0);
    int32_t defaultItem = 1;
    // Called only for the default item it reports; the texts are dropped here.
    MovieExportCodecMenu(&defaultItem);
    gPopUps[kItemCodec].current = static_cast<short>(defaultItem);
    gPopUps[kItemSourceLib].current = static_cast<short>(gState.sourceLibrary + 1);
    gPopUps[kItemSourceFile].current = static_cast<short>(gState.sourceFile + 1);
    gPopUps[kItemDestFile].current = static_cast<short>(gState.destFile + 1);
    gPopUps[kItemFolderStart].current = static_cast<short>(gState.sourceFolderStart + 1);
    gPopUps[kItemFolderEnd].current = static_cast<short>(gState.sourceFolderEnd + 1);
}

// Every control into the state, on OK and on Cancel alike.
void ReadControls() {
    gState.chosenItem = gPopUps[kItemCodec].current;
    gState.sourceFile = static_cast<int16_t>(gPopUps[kItemSourceFile].current - 1);
    gState.destFile = static_cast<int16_t>(gPopUps[kItemDestFile].current - 1);
    gState.sourceLibrary = static_cast<int16_t>(gPopUps[kItemSourceLib].current - 1);
    gState.sourceFolderStart = static_cast<int16_t>(gPopUps[kItemFolderStart].current - 1);
    gState.sourceFolderEnd = static_cast<int16_t>(gPopUps[kItemFolderEnd].current - 1);
    gState.scanFilesAfterConvert = static_cast<int16_t>(GetControl(gDialog, kItemScan) != 0);
    gState.moveOriginalFiles = static_cast<int16_t>(GetControl(gDialog, kItemMove) != 0);
    gState.forceConvertEvenIfSameType = static_cast<int16_t>(GetControl(gDialog, kItemForce) != 0);
    gState.differentDestination = static_cast<int16_t>(GetControl(gDialog, kItemDifferent) != 0);
    // Repeats the rule of the callbacks, so a stale output slot cannot reach the conversion when
    // the box is unticked.
    if (!gState.differentDestination) gState.destFile = gState.sourceFile;
}

void DisposeMenus() {
    for (MenuHandle& m : gMenus) {
        if (m) platform::DisposeMenu(m);
        m = nullptr;
    }
    // The pop-ups still hold the handles just disposed, so their copies are cleared as well.
    for (USERPOPUP_DEF& p : gPopUps) p.menu = nullptr;
}

}  // namespace

bool ExportMoviesDialog(int16_t library, int16_t file) {
    // Checked before gState is touched, so a failed start keeps the previous selections.
    if (!platform::ToolboxStarted() || !platform::FindDialogTemplate(kExportDialog)) return false;
    gState.sourceLibrary = library;
    // The output slot restarts at the source slot even if the "different" option is still set from
    // the last run; the folder range is kept.
    gState.sourceFile = gState.destFile = file;
    theExportMoviesDialog = MakeExportWindowDef();
    WDOpenWindow(&theExportMoviesDialog);
    gDialog = theExportMoviesDialog.dialog;
    if (!gDialog || !platform::WindowAlive(gDialog)) {
        gDialog = nullptr;
        DisposeMenus();
        return false;
    }
    CreateMenusForMovieExportWindow();
    // The selector takes tab 0 here and ShowTab takes 1 for the same "One File" tab. Both are set,
    // so each run starts there whatever whichTab held.
    USelXSetSelectedItem(&gTabs, 0, 0);
    ShowTab(1);
    WDDrawContents(gDialog);
    bool ok = false;
    for (;;) {
        short item = 0;
        MovableModalDialog(gDialog, nullptr, &item);
        // If the window vanished during the modal call, its controls can no longer be read. The
        // loop ends with ok still false, which counts as a cancel.
        if (!platform::WindowAlive(gDialog)) break;
        if (item == kItemOK || item == kItemCancel) {
            ok = item == kItemOK;
            ReadControls();
            break;
        }
        // Unticking the box drops a separately chosen output slot at once; ticking it changes
        // nothing until the user picks one.
        if (item == kItemDifferent && !GetControl(gDialog, kItemDifferent)) {
            gPopUps[kItemDestFile].current = gPopUps[kItemSourceFile].current;
            RedrawItem(kItemDestFile);
        }
    }
    if (platform::WindowAlive(gDialog)) WDCloseWDWindow(&theExportMoviesDialog);
    theExportMoviesDialog.dialog = nullptr;
    gDialog = nullptr;
    // Menus go after the window is closed, since its pop-ups refer to them until then.
    DisposeMenus();
    if (!ok) return false;
    MOVIE_EXPORT_CHOICE choice;
    // From pop-up item to table row: item 4 is row 3.
    choice.row = gState.chosenItem - 1;
    choice.tab = gState.whichTab;
    choice.sourceLibrary = gState.sourceLibrary;
    choice.sourceFile = gState.sourceFile;
    choice.destFile = gState.destFile;
    choice.folderStart = gState.sourceFolderStart;
    choice.folderEnd = gState.sourceFolderEnd;
    choice.differentDestination = gState.differentDestination != 0;
    choice.force = gState.forceConvertEvenIfSameType != 0;
    choice.moveOriginals = gState.moveOriginalFiles != 0;
    choice.scanAfter = gState.scanFilesAfterConvert != 0;
    // Runs after the window and menus are gone. The number of converted files is ignored, so true
    // means only that the user pressed OK.
    RunMovieExport(choice);
    return true;
}

// Since Cancel also stores the controls, the source may come from a cancelled dialog.
bool ExportMoviesDialogUseCurrentFolder() { return ExportMoviesDialog(gState.sourceLibrary, gState.sourceFile); }

const MOVIE_EXPORT_DIALOG_STATE& GetMovieExportDialogState() { return gState; }
WINDOWDEF* GetExportMoviesWindowDef() { return &theExportMoviesDialog; }
void ResetMovieExportDialogState() { gState = MOVIE_EXPORT_DIALOG_STATE{}; }

}  // namespace orv
