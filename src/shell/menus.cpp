// The menu bar, its commands and the Window menu.
#include "shell/menus.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "platform/ipc/desktop_open.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/keyboard.h"
#include "shell/prefsdialog.h"
#include "shell/startup.h"
#include "shell/window/Alerts.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// Builds the menu bar, runs the chosen commands and keeps the Window menu in step with the
// program's list of windows. Menus built in code record a command number for each item in
// gItemCommands. DoHandleMainApplicationMenu handles some menus by item position and looks up the
// rest through MenuItemCommand, after which RunMenuCommand calls the matching row. Much of the
// work is handed on through the MenuActions seam. TheWindowList has the same order as the Window
// menu, so one position serves both. Without a started toolbox that list is still kept, but no
// menu is touched.
MenuActionsSeam gMenuActions;

// The command numbers of the items of the menus the program builds, by menu id (index item - 1).
std::map<short, std::vector<long>> gItemCommands;
// The Window menu's entries, kept in menu order.
std::vector<WINDOW_MENU_ENTRY> TheWindowList;

// The support site of the Help menu; a setting, never opened under the loopback-only policy.
constexpr const char* kSupportSiteItem = "OrvaneTZ Support Web Site";
constexpr const char* kSupportSiteKey = "Support/WebAddress";

bool Toolbox() { return platform::ToolboxStarted(); }

// Builds a menu: item texts and their command numbers (0 for a separator "-").
struct MenuRow {
    const char* text;
    long command;
    // Shortcut letter, such as 'S' for Save; 0 for none.
    char key;
};
// Items and commands grow in step, so item n of a menu finds its command at index n - 1. A
// separator takes a place in both lists, and its command 0 also leaves it disabled.
void AppendItems(platform::Menu& menu, std::vector<long>& commands, std::initializer_list<MenuRow> rows) {
    for (const MenuRow& r : rows) {
        platform::MenuItemDef item;
        item.text = r.text;
        item.key = r.key;
        item.enabled = r.command != 0;
        menu.items.push_back(item);
        commands.push_back(r.command);
    }
}

void InsertBuiltMenu(short id, const char* title, std::initializer_list<MenuRow> rows, short beforeID = 0) {
    platform::Menu menu;
    menu.id = id;
    menu.title = title;
    std::vector<long>& commands = gItemCommands[id];
    // Building the same menu again starts a fresh list; otherwise the old numbers would come first
    // and items would run the wrong commands.
    commands.clear();
    AppendItems(menu, commands, rows);
    // The commands are recorded by now, so MenuItemCommand works for this menu even without a menu
    // bar.
    if (!Toolbox()) return;
    // Goes in front of the given menu when that one is in the bar; otherwise it is inserted in the
    // ordinary way below.
    if (beforeID != 0 && platform::MenuInBar(beforeID) != nullptr) {
        auto& bar = platform::MenuBarMenus();
        auto at = std::find_if(bar.begin(), bar.end(), [&](const platform::Menu& m) { return m.id == beforeID; });
        bar.insert(at, menu);
        return;
    }
    platform::InsertMenuIntoBar(menu);
}

void InsertResourceMenu(short id) {
    if (!Toolbox()) return;
    const platform::Menu* menu = platform::FindMenuResource(id);
    // A missing resource is logged and skipped, and the rest of the bar is still built.
    if (menu == nullptr) {
        InitPrintfDEBUG_INIT("Menus: menu %d is missing from the resources\n", id);
        return;
    }
    platform::InsertMenuIntoBar(*menu);
}

// Window menu order: group first, then the names without regard to case, then byte order.
bool CompareWindowNames(const WINDOW_MENU_ENTRY& a, const WINDOW_MENU_ENTRY& b) {
    if (a.group != b.group) return a.group < b.group;
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a.name[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b.name[i]));
        if (ca != cb) return ca < cb;
    }
    // Reached when one name begins with the other, case aside. The shorter goes first, so "Cue"
    // comes before "cue 2". At equal length byte order decides, so "Cue" comes before "cue".
    // Identical names compare false both ways, as the sorted insertion needs.
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Null without a toolbox, and also before SetUpMenus has put the Window menu in the bar, so
// callers check it.
platform::Menu* WindowMenuRef() { return Toolbox() ? platform::MenuInBar(kWindowMenuID) : nullptr; }

void MarkWindowItem(short position, bool mark) {
    platform::Menu* menu = WindowMenuRef();
    if (menu == nullptr || position < 1 || position > static_cast<short>(menu->items.size())) return;
    // A disabled item keeps the mark it has, whichever way the call wants to set it.
    if (!menu->items[position - 1].enabled) return;
    menu->items[position - 1].mark = mark ? 0x12 : 0;
}

std::string WindowTitle(WINDOWDEF* wd) {
    if (wd == nullptr) return {};
    // The window's own title wins; failing that, the title of its dialog template is used, and
    // without either the name is empty.
    if (wd->title != nullptr) return wd->title;
    if (Toolbox())
        if (const platform::DialogTemplate* t = platform::FindDialogTemplate(wd->dialogID)) return t->title;
    return {};
}

void OpenBundleResource(const char* relative) {
    const std::filesystem::path path = std::filesystem::path(ResourcesFolder()) / relative;
    std::error_code ec;
    // This form of exists reports an error through ec instead of throwing, so a path that cannot
    // be examined is treated like a missing file.
    if (!std::filesystem::exists(path, ec)) {
        InitPrintfDEBUG_INIT("Menus: %s is not in the resources\n", path.string().c_str());
        return;
    }
    OpenWithDefaultApplication(path.string());
}

void OpenSupportSite() {
    char address[512] = {};
    GetCStringPreferences(kPrefsSettings, kSupportSiteKey, address, sizeof address);
    if (address[0] == '\0') {
        InitPrintfDEBUG_INIT("Menus: no support web address is set (\"%s\")\n", kSupportSiteKey);
        return;
    }
    // A web address still has to pass the loopback check in OpenWithDefaultApplication.
    OpenWithDefaultApplication(address);
}

// Sends an editing command to the focus as event 7. The Edit menu uses the values 2 to 9.
void FocusCommand(short command) {
    FocusArgs args;
    args.value = command;
    EventFocus(7, args);
}

void SetTimeDisplay(short mode) {
    // The mode is changed before the redraw, so the windows draw with the new one.
    MenuActions().DisplayTimeFrameMode(2, mode);
    MenuActions().RedrawWindowsWithTime();
}

// The commands of the built menus.
struct MenuCommandRow {
    // Both ends of the range are included, and run receives the actual number, so one row can
    // serve several neighbouring commands.
    long first, last;
    void (*run)(long command);
};
// The first row whose range holds the command runs. Commands 2000 to 2004 share a row: 2003 minus
// 1999 sets time display mode 4. The two closing rows have no function and an empty range, so they
// match nothing.
constexpr std::array<MenuCommandRow, 20> kMenuCommands{{
    {500, 500, [](long) { DoAboutDialog(); }},
    {520, 520, [](long) { MenuActions().ControlPanelsEnable(); }},
    {1000, 1000, [](long) { MenuActions().LoadShow(); }},
    {1001, 1001, [](long) { MenuActions().SaveShow(); }},
    {1002, 1002, [](long) { MenuActions().SaveShowNow(); }},
    {1003, 1003, [](long) { MenuActions().MakeNewTrack(); }},
    {1004, 1004, [](long) { MenuActions().DeleteSequence(2); }},
    {1005, 1005, [](long) { MenuActions().DeleteSequence(1); }},
    {1006, 1006, [](long) { MenuActions().PrintSystemProfile(); }},
    {1007, 1007, [](long) { DoTestPreferencesDialog(); }},
    {1008, 1008, [](long) { MenuActions().SaveAllOrvanePreferences(); }},
    {2000, 2004, [](long c) { SetTimeDisplay(static_cast<short>(c - 1999)); }},
    {3000, 3000, [](long) { MenuActions().DoEditPixelUnits(); }},
    {3500, 3500, [](long) { OpenBundleResource("w2woutput/w2wfrm.htm"); }},
    {3501, 3501, [](long) { OpenBundleResource("pdf for performance tests/whatsnew_v5_090814.pdf"); }},
    {3502, 3502, [](long) { MenuActions().OpenUpOrvws(""); }},
    {3503, 3503, [](long) { OpenSupportSite(); }},
    {3506, 3506, [](long) { SetRestartApplicationFlag(1); }},
    {0, -1, nullptr},
    {0, -1, nullptr},
}};

uint8_t RunMenuCommand(long command) {
    // 0 stands for a separator or an item without a recorded command, so nothing runs and the
    // answer is 0.
    if (command == 0) return 0;
    for (const MenuCommandRow& row : kMenuCommands) {
        if (row.run == nullptr || command < row.first || command > row.last) continue;
        row.run(command);
        return 1;
    }
    return 0;
}

}  // namespace

MenuActionsSeam& MenuActions() { return gMenuActions; }

// Translates a menu id and an item counted from 1 into a command number; Help item 4 gives 3502.
// The answer is 0 for a menu with no recorded commands and for an item outside its list.
long MenuItemCommand(short menuID, short item) {
    auto it = gItemCommands.find(menuID);
    if (it == gItemCommands.end() || item < 1 || item > static_cast<short>(it->second.size())) return 0;
    return it->second[item - 1];
}

// ---- the bar ----------------------------------------------------------------------------------

void SetUpMenus() {
    // Emptied first, so calling this again rebuilds the bar instead of adding the menus twice.
    if (Toolbox()) platform::ClearMenuBar();
    // The application menu: the system glyph of its title has no counterpart here.
    InsertBuiltMenu(kAppleMenuID, "OrvaneTZ", {});
    InsertResourceMenu(kFileMenuID);
    InsertResourceMenu(kEditMenuID);
    InsertBuiltMenu(kWindowMenuID, "Windows", {});
    gItemCommands.erase(kWindowMenuID);  // dispatched by position
    SetUpQuorlaPluginMenus();
    // The application menu was inserted empty and its command list cleared, so both start at item
    // 1 here and stay in step.
    if (Toolbox())
        if (platform::Menu* apple = platform::MenuInBar(kAppleMenuID))
            AppendItems(*apple, gItemCommands[kAppleMenuID],
                        {{"About Orvane ...", 500, 0},
                         {"-", 0, 0},
                         {"Preferences ...", 1007, 0},
                         {"Save ALL Preferences Now ...", 1008, 0},
                         {"-", 0, 0},
                         {"Create Support PDF Profile ...", 1006, 0},
                         {"-", 0, 0},
                         {"Show Device Setup ...", 520, 0}});
    RegisterAppleHelp();
    // Windows made before the bar existed.
    if (platform::Menu* menu = WindowMenuRef()) {
        // TheWindowList outlives the bar, so the menu is refilled from it in list order. Positions
        // then agree again, which DoWindowMenu and the removal of entries depend on.
        menu->items.clear();
        for (const WINDOW_MENU_ENTRY& e : TheWindowList) {
            platform::MenuItemDef item;
            item.text = e.name;
            item.enabled = e.openable != 0;
            menu->items.push_back(item);
        }
    }
    // Drawn once, after the last change to the bar.
    if (Toolbox()) platform::DrawTheMenuBar();
}

void SetUpQuorlaPluginMenus() {
    // The commands are tied to the row and not to its position, so items can be moved here without
    // touching the dispatch.
    InsertBuiltMenu(kShowControlMenuID, "Show Control",
                    {{"New Cue list ...", 1003, 0},
                     {"-", 0, 0},
                     {"Load Show ...", 1000, 0},
                     {"-", 0, 0},
                     {"Save", 1002, 'S'},
                     {"Save Show ...", 1001, 0},
                     {"-", 0, 0},
                     {"Delete Current Cuelist ...", 1004, 0},
                     {"Delete all Cuelists ...", 1005, 0}});
}

void SetUpDotmuraPluginMenus() {
    // Goes in front of Help, so SetUpMenus has to run first for it to land there. This draws the
    // bar itself, since SetUpMenus has already done its drawing.
    InsertBuiltMenu(kDotmuraMenuID, "Dotmura", {{"Edit Fixtures ...", 3000, 0}}, kHelpMenuID);
    if (Toolbox()) platform::DrawTheMenuBar();
}

void RegisterAppleHelp() {
    InsertBuiltMenu(kHelpMenuID, "Help",
                    {{"Manual", 3500, 0},
                     {"What's New in this version", 3501, 0},
                     {"-", 0, 0},
                     {"Inbuilt Web server", 3502, 0},
                     {"-", 0, 0},
                     {kSupportSiteItem, 3503, 0},
                     {"-", 0, 0},
                     {"Create Support PDF Profile ...", 1006, 0},
                     {"-", 0, 0},
                     {"Restart Application", 3506, 0}});
}

void enable(platform::Menu* menu, short item, bool flag) {
    // Items count from 1. A null menu or an item it does not have is ignored, so callers need not
    // check how long the menu is.
    if (menu == nullptr || item < 1 || item > static_cast<short>(menu->items.size())) return;
    menu->items[item - 1].enabled = flag;
}

void DoFileMenu(short item) {
    // Items are known by position, so the menu resource and these numbers must change together.
    // Positions not listed do nothing.
    switch (item) {
    case 1: MenuActions().DeleteAllLists(); break;
    case 2: MenuActions().LoadShow(); break;
    case 3: MenuActions().SaveShow(); break;
    case 5: MenuActions().ReinitialiseControlPanels(); break;
    case 6: MenuActions().NewCommsToolboxSerialSetup(); break;
    case 10: MenuActions().ExportCueListAsText(); break;
    case 12: SetRunning(2); break;
    default: break;
    }
}

uint8_t DoHandleMainApplicationMenu(long menuAndItem) {
    // The menu id is in the upper 16 bits and the item in the lower 16: 9437189 is menu 144, item
    // 5, which sets time display mode 2. A result of 1 means the menu is handled here, even if the
    // item has no action.
    const short menu = static_cast<short>(menuAndItem >> 16);
    const short item = static_cast<short>(menuAndItem & 0xFFFF);
    if (menu == 0) return 0;
    switch (menu) {
    case kOldFileMenuID: DoFileMenu(item); return 1;
    case kEditMenuID:
        switch (item) {
        case 1: Undo(); break;
        case 3: FocusCommand(2); break;
        case 4: FocusCommand(3); break;
        case 5:
        case 6:
        case 7:
            // Items 5, 6 and 7 choose paste modes 2, 1 and 3. The mode is set before command 4
            // goes to the focus, so the paste that follows can use it.
            MenuActions().CuePasteMode(2, item == 5 ? 2 : item == 6 ? 1 : 3);
            FocusCommand(4);
            break;
        case 8: FocusCommand(5); break;
        case 10:
        case 11:
        case 12:
        // Items 10 to 13 become focus commands 6 to 9.
        case 13: FocusCommand(static_cast<short>(item - 4)); break;
        default: break;
        }
        return 1;
    case 143: return 1;
    case 144:
        // Items 4 to 8 of this menu set time display modes 1 to 5, the same numbering by which
        // SetDisplayTimeMenu places its mark.
        if (item == 1) MenuActions().MakeNewTrack();
        else if (item == 2) MenuActions().DeleteSequence(2);
        else if (item >= 4 && item <= 8) SetTimeDisplay(static_cast<short>(item - 3));
        else if (item == 10) MenuActions().DoGotoCueDialog();
        else if (item == 11) DoUserInterfaceLockoutDialog();
        return 1;
    case 147: MenuActions().SetTrackInsertMode(item); return 1;
    case 154: MenuActions().CuePasteMode(2, item); return 1;
    case kFileMenuID:
        if (item == 1) {
            SetRunning(2);
            // The toolbox is told only when it is running; the quit request after it is made
            // either way.
            if (Toolbox()) CarbonEventTellAppToQuit();
            RequestApplicationQuit();
        }
        return 1;
    case kWindowMenuID: DoWindowMenu(item); return 1;
    // Menus built in code end up here. An id without recorded commands yields command 0, and the
    // answer is then 0, not handled.
    default: return RunMenuCommand(MenuItemCommand(menu, item));
    }
}

void SetEditMenuText(short flags, const char* text) {
    platform::Menu* edit = Toolbox() ? platform::MenuInBar(kEditMenuID) : nullptr;
    char line[64];
    // Bit 0x10 rewrites item 8 (Clear) and bit 1 rewrites item 1 (Undo). Text shorter than 20
    // characters is padded with spaces, null gives only spaces after the word, and the whole line
    // is cut at 63 characters.
    if (flags & 0x10) {
        std::snprintf(line, sizeof line, "Clear %-20s", text ? text : "");
        if (edit && edit->items.size() >= 8) edit->items[7].text = line;
    }
    if (flags & 1) {
        std::snprintf(line, sizeof line, "Undo %-20s", text ? text : "");
        if (edit && edit->items.size() >= 1) edit->items[0].text = line;
    }
}

uint8_t DoMainApplicationAdjustMenus(const platform::Menu* menu) {
    // Null means adjust regardless of the menu; a menu other than Edit is left alone and answered
    // with 0.
    if (menu != nullptr && menu->id != kEditMenuID) return 0;
    // The plain wording goes in before event 8 is sent, so text that a handler sets while
    // answering is not overwritten.
    SetEditMenuText(0x10, nullptr);
    const short bits = EventFocus(8);
    const char* undo = UndoAvailable();
    SetEditMenuText(1, undo);
    platform::Menu* edit = Toolbox() ? platform::MenuInBar(kEditMenuID) : nullptr;
    enable(edit, 1, undo != nullptr && undo[0] != '\0');
    // Each bit of the focus's answer enables the items for one kind of command: 0x02 item 3, 0x04
    // item 4, 0x08 items 5 to 7, 0x10 item 8 and 0x40 items 10 to 13. An answer of 0x0A therefore
    // enables items 3, 5, 6 and 7 and disables the others. Undo depends on the stored undo text
    // instead.
    enable(edit, 3, (bits & 0x02) != 0);
    for (short i : {5, 6, 7}) enable(edit, i, (bits & 0x08) != 0);
    enable(edit, 4, (bits & 0x04) != 0);
    enable(edit, 8, (bits & 0x10) != 0);
    for (short i : {10, 11, 13, 12}) enable(edit, i, (bits & 0x40) != 0);
    return 1;
}

void SetDisplayTimeMenu(short mode) {
    // The marks go on the show menu's time items (4 to 8), the mode's item checked.
    platform::Menu* menu = Toolbox() ? platform::MenuInBar(144) : nullptr;
    if (menu == nullptr) return;
    // Mode 2 marks item 5 and clears the other four. The second test stops the loop early when the
    // menu is shorter.
    for (short item = 4; item <= 8 && item <= static_cast<short>(menu->items.size()); ++item)
        menu->items[item - 1].mark = item == mode + 3 ? 0x12 : 0;
}

// ---- dialogs ----------------------------------------------------------------------------------

void DrawOrvaneInfo(DialogPtr dialog, short item) {
    if (dialog == nullptr || dialog->Item(item) == nullptr) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    const platform::TbRect area = dialog->Item(item)->rect;
    Rect r = area;
    EraseCRect(&r, 0, 0xFF646464);
    // Row 69 is Futura-Medium, 14 points, plain. It is applied to the current port, so the
    // dialog's port has to be set first.
    SetDFont(69);
    char line[160];
    std::snprintf(line, sizeof line, "%s %s %s", "OrvaneTZ", "4_4 ", "Dec 18 2017");
#ifdef ORV_VERSION
    char version[64];
    std::snprintf(version, sizeof version, "Version %s", ORV_VERSION);
#else
    const char* version = "";
#endif
    // Text is drawn with its baseline on the rectangle's top: each line's baseline sits 16 pixels
    // into its 20-pixel band, so the first line lies inside the picture.
    Rect text = r;
    // With the top at 100 the three baselines fall at 116, 136 and 156. The bottom is worked out
    // from the raised top, which keeps the band 20 high.
    text.top = static_cast<short>(text.top + 16);
    text.bottom = static_cast<short>(text.top + 20);
    DrawGenText(0, line, &text, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
    text.top = static_cast<short>(text.top + 20);
    text.bottom = static_cast<short>(text.bottom + 20);
    DrawGenText(0, "Media server and show controller", &text, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
    text.top = static_cast<short>(text.top + 20);
    text.bottom = static_cast<short>(text.bottom + 20);
    DrawGenText(0, version, &text, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
}

void SetUpAboutDialogInfo(DialogPtr dialog, short item) { DrawOrvaneInfo(dialog, item); }

// Returns null without a toolbox or when the dialog cannot be loaded; otherwise the caller owns
// the dialog and must dispose of it, as DoAboutDialog does.
DialogPtr OpenAboutDialog() {
    if (!Toolbox()) return nullptr;
    DialogPtr d = LOADDIALOG(255, nullptr, -1);
    if (d == nullptr) return nullptr;
    // The information is the user item's drawing: it is drawn again whenever the dialog is
    // (drawn once before the modal loop, the loop's first update erased it to a blank box).
    if (platform::DialogItem* info = d->Item(4); info != nullptr && info->kind == platform::ItemKind::kUser)
        info->userDraw = [](platform::Window* w, short item) { DrawOrvaneInfo(w, item); };
    d->Show();
    d->Select();
    return d;
}

void DoAboutDialog() {
    DialogPtr d = OpenAboutDialog();
    if (d == nullptr) return;
    for (;;) {
        DrawOrvaneInfo(d, 4);
        const short hit = RunDialogModal(d, nullptr);
        // Items 1 and 3 close the dialog. Other hits go round again, unless the program is
        // quitting or the window is already gone.
        if (hit == 1 || hit == 3) break;
        if (platform::QuitRequested() || !platform::WindowAlive(d)) break;
    }
    // The window may have been destroyed during the loop, and disposing of it then would use a
    // dead pointer.
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
}

void DoUserInterfaceLockoutDialog() {
    if (!Toolbox()) return;
    DialogPtr d = LOADDIALOG(197, nullptr, -1);
    if (d == nullptr) return;
    // Only item 1 ends this dialog by choice; a quit request or the loss of the window also ends
    // the loop, so the program can still shut down.
    d->appModal = true;
    d->defaultItem = 1;
    d->Show();
    d->Select();
    for (;;) {
        const short hit = RunDialogModal(d, GuiLockoutMovableModalDialogUPP);
        if (hit == 1) break;
        if (platform::QuitRequested() || !platform::WindowAlive(d)) break;
    }
    if (platform::WindowAlive(d)) platform::DisposeToolboxWindow(d);
}

// ---- the Window menu --------------------------------------------------------------------------

std::vector<WINDOW_MENU_ENTRY> WindowMenuEntries() { return TheWindowList; }

void ClearWindowMenu() {
    // List and menu are emptied together, because entries are matched by position.
    TheWindowList.clear();
    if (platform::Menu* menu = WindowMenuRef()) menu->items.clear();
}

short WindowMenuAddEntry(short op, WINDOWDEF* window, const char* name, short disabled, short group, short id) {
    WINDOW_MENU_ENTRY e;
    e.window = window;
    e.name = name ? name : "";
    e.group = group;
    // Only op 1 makes an entry that can be opened; one added with op 5 is listed but disabled in
    // the menu.
    e.openable = op == 1 ? 1 : 0;
    e.id = id;
    // Finds the place after any equal entries, so the list stays sorted without a new sort. With
    // Alpha and Gamma in the same group, Beta goes in at index 1, which is position 2.
    auto at = std::upper_bound(TheWindowList.begin(), TheWindowList.end(), e, &CompareWindowNames);
    const short position = static_cast<short>(at - TheWindowList.begin() + 1);
    TheWindowList.insert(at, e);
    if (platform::Menu* menu = WindowMenuRef()) {
        platform::MenuItemDef item;
        item.text = e.name;
        // The disabled argument affects the menu item only; the list entry stays openable.
        item.enabled = e.openable != 0 && disabled == 0;
        // Uses the same place as in the list, so the menu must hold the same entries at this
        // point.
        menu->items.insert(menu->items.begin() + (position - 1), item);
        if (item.enabled) menu->items[position - 1].mark = 0x12;
    }
    return 1;
}

short MenuBarWindowMenuItem(short op, WINDOWDEF* window, short (*fn)(WINDOWDEF*)) {
    FIND_ITEM found;
    switch (op) {
    case 1:
    case 5:
        // A window is listed once, and adding it again changes nothing. The check needs a window,
        // so an entry with a null window is added on every call.
        if (window != nullptr && FindWindowItem(0, &found, window)) return 1;  // listed already
        return WindowMenuAddEntry(op, window, WindowTitle(window).c_str(),
                                  window && (window->flags & kWDMenuDisabled) ? 1 : 0,
                                  window ? window->menuGroup : 0, window ? window->windowID : 0);
    case 0:
    case 3:
        // Op 0 sets the mark and op 3 removes it; a window that is not listed is ignored, and the
        // answer is 1 all the same.
        if (FindWindowItem(0, &found, window)) MarkWindowItem(found.position, op == 0);
        return 1;
    case 2:
        if (FindWindowItem(0, &found, window)) {
            // The same position is removed from list and menu, and later entries move up by one in
            // both.
            TheWindowList.erase(TheWindowList.begin() + (found.position - 1));
            if (platform::Menu* menu = WindowMenuRef())
                if (found.position <= static_cast<short>(menu->items.size()))
                    menu->items.erase(menu->items.begin() + (found.position - 1));
        }
        return 1;
    case 4: {
        const auto copy = TheWindowList;  // the function may open or close windows
        for (const WINDOW_MENU_ENTRY& e : copy)
            if (e.openable && fn) fn(e.window);
        return 1;
    }
    default: return 0;
    }
}

// The mode decides what key points to: 0 a window, 1 a short holding a position from 1, 2 a short
// holding an id. In mode 3 key is itself a function, called for the openable entries, and the
// answer is false. Otherwise the first match is copied into found, which may be null.
bool FindWindowItem(short mode, FIND_ITEM* found, void* key) {
    short position = 0;
    // The calls in mode 3 may add or remove windows, which would invalidate a loop over the live
    // list, so they work from a copy. The other modes skip that cost.
    const auto copy = mode == 3 ? TheWindowList : std::vector<WINDOW_MENU_ENTRY>{};
    if (mode == 3) {
        auto fn = reinterpret_cast<short (*)(WINDOWDEF*)>(key);
        for (const WINDOW_MENU_ENTRY& e : copy)
            if (e.openable && fn) fn(e.window);
        return false;
    }
    for (const WINDOW_MENU_ENTRY& e : TheWindowList) {
        ++position;
        bool match = false;
        switch (mode) {
        case 0: match = e.window != nullptr && e.window == key; break;
        case 1: match = key != nullptr && *static_cast<short*>(key) == position; break;
        case 2: match = key != nullptr && *static_cast<short*>(key) == e.id; break;
        default: return false;
        }
        if (!match) continue;
        if (found) {
            found->entry = e;
            found->position = position;
        }
        return true;
    }
    return false;
}

void DoWindowMenu(short item) {
    FIND_ITEM found;
    if (!FindWindowItem(1, &found, &item)) return;
    // An entry that is not openable or has no window is found but does nothing.
    if (found.entry.openable && found.entry.window != nullptr) WDOpenWindow(found.entry.window);
}

const char* GetAppWindowMenuText(short id, char* buffer) {
    FIND_ITEM found;
    if (!FindWindowItem(2, &found, &id)) return "Window not Enabled";
    // Writes up to 30 characters and a terminator, so the buffer needs at least 31 bytes. When the
    // id is not listed, the fixed text is returned and the buffer is left untouched.
    std::snprintf(buffer, 31, "%.30s", found.entry.name.c_str());
    return buffer;
}

// ---- the desktop's default application ---------------------------------------------------------

bool OpenWithDefaultApplication(const std::string& target) {
    // Recognised by how the target begins, in lower case only. A file path is not a web target, so
    // it still opens when ORVANETZ_LOOPBACK_ONLY is "1".
    const bool web = target.rfind("http:", 0) == 0 || target.rfind("https:", 0) == 0 || target.rfind("mailto:", 0) == 0;
    const char* loopback = std::getenv("ORVANETZ_LOOPBACK_ONLY");
    if (web && loopback && std::strcmp(loopback, "1") == 0 && target.find("://127.") == std::string::npos &&
        target.find("://localhost") == std::string::npos) {
        InitPrintfDEBUG_INIT("Open %s: not opened (loopback only)\n", target.c_str());
        return false;
    }
    // A failed hand-over is logged and answered with false.
    if (!platform::ipc::OpenWithDesktop(target)) {
        InitPrintfDEBUG_INIT("Open %s: not available\n", target.c_str());
        return false;
    }
    InitPrintfDEBUG_INIT("Open %s\n", target.c_str());
    return true;
}

}  // namespace orv
