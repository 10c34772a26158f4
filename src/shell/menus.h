// The menu bar and its commands. The bar is built once at start-up; a choice from a fixed menu
// (the File, Edit and show menus of the resources) is dispatched by menu id and item, a choice
// from a menu the program builds itself by the command number kept with the item, so an item
// can move without changing what it does. The Window menu mirrors the sorted list of the
// program's windows and picks windows for cues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/seam.h"
#include "shell/window/WindowTypes.h"

namespace orv {

struct WINDOWDEF;

// Menu ids.
inline constexpr short kAppleMenuID = 6000;
inline constexpr short kWindowMenuID = 6001;
inline constexpr short kShowControlMenuID = 1000;
inline constexpr short kDotmuraMenuID = 1010;
inline constexpr short kHelpMenuID = 1020;
inline constexpr short kOldFileMenuID = 130;
inline constexpr short kEditMenuID = 131;
inline constexpr short kFileMenuID = 167;

// What the menu commands do in the libraries above the shell. Until filled a command does
// nothing (the menu choice is still recognised).
struct MenuActionsSeam : SeamTable {
    MenuActionsSeam() : SeamTable("MenuActions", Subsystem::Shell) {}
    // Show files and cue lists.
    SeamFn<void()> DeleteAllLists{this, "DeleteAllLists"};
    SeamFn<void()> LoadShow{this, "LoadShow"};
    SeamFn<void()> SaveShow{this, "SaveShow"};
    SeamFn<void()> SaveShowNow{this, "SaveShowNow"};
    SeamFn<void()> ExportCueListAsText{this, "ExportCueListAsText"};
    SeamFn<void()> MakeNewTrack{this, "MakeNewTrack"};
    SeamFn<void(short mode)> DeleteSequence{this, "DeleteSequence"};
    SeamFn<short(short op, short mode)> CuePasteMode{this, "CuePasteMode"};
    SeamFn<void(short mode)> SetTrackInsertMode{this, "SetTrackInsertMode"};
    SeamFn<void()> DoGotoCueDialog{this, "DoGotoCueDialog"};
    // Times: the display mode of every time field (1 to 5), and the redraw of the windows
    // that show times.
    SeamFn<short(short op, short mode)> DisplayTimeFrameMode{this, "DisplayTimeFrameMode"};
    SeamFn<void()> RedrawWindowsWithTime{this, "RedrawWindowsWithTime"};
    // Devices and ports.
    SeamFn<void()> ReinitialiseControlPanels{this, "ReinitialiseControlPanels"};
    SeamFn<void()> ControlPanelsEnable{this, "ControlPanelsEnable"};
    SeamFn<void()> NewCommsToolboxSerialSetup{this, "NewCommsToolboxSerialSetup"};
    // Remote control, statistics and pixel mapping.
    SeamFn<void()> PrintSystemProfile{this, "PrintSystemProfile"};
    SeamFn<void()> SaveAllOrvanePreferences{this, "SaveAllOrvanePreferences"};
    SeamFn<void(const char* page)> OpenUpOrvws{this, "OpenUpOrvws"};
    SeamFn<void()> DoEditPixelUnits{this, "DoEditPixelUnits"};
};
MenuActionsSeam& MenuActions();

// One entry of the Window menu's list.
struct WINDOW_MENU_ENTRY {
    WINDOWDEF* window = nullptr;  // null for a separator entry
    std::string name;
    short group = 0;
    short openable = 0;  // 1: choosing it opens the window
    short id = 0;
};
// The list in menu order (tests, the pull-down editor).
std::vector<WINDOW_MENU_ENTRY> WindowMenuEntries();

void SetUpMenus();
void SetUpQuorlaPluginMenus();
void SetUpDotmuraPluginMenus();
void RegisterAppleHelp();
uint8_t DoHandleMainApplicationMenu(long menuAndItem);
uint8_t DoMainApplicationAdjustMenus(const platform::Menu* menu);
void SetEditMenuText(short flags, const char* text);
void enable(platform::Menu* menu, short item, bool flag);
void DoFileMenu(short item);
void DoAboutDialog();
// The about box loaded and shown, its information drawn with the dialog; null without it.
DialogPtr OpenAboutDialog();
// Draws the application's name, version and build date into user item `item` of the about box
// or the splash.
void SetUpAboutDialogInfo(DialogPtr dialog, short item);
void DoUserInterfaceLockoutDialog();
void SetDisplayTimeMenu(short mode);
// The command number kept with an item of a menu the program built (0 none).
long MenuItemCommand(short menuID, short item);

// The Window menu (what the toolkit's WindowMenuItem runs). Operations: 0 shown (check mark), 1 add (openable), 2 remove, 3 hidden
// (no mark), 4 call `fn` for every openable window, 5 add a fixed entry that cannot be chosen.
short MenuBarWindowMenuItem(short op, WINDOWDEF* window, short (*fn)(WINDOWDEF*));
// Adds an entry with its own name, group and id (operations 1 and 5).
short WindowMenuAddEntry(short op, WINDOWDEF* window, const char* name, short disabled, short group, short id);
struct FIND_ITEM {
    WINDOW_MENU_ENTRY entry;
    short position = 0;  // from 1: the item number in the Window menu
};
// Mode 0 by window, 1 by position, 2 by id, 3 calls `key` as a function for every openable entry.
bool FindWindowItem(short mode, FIND_ITEM* found, void* key);
void DoWindowMenu(short item);
const char* GetAppWindowMenuText(short id, char* buffer);
// Forgets every entry (tests and the shut-down).
void ClearWindowMenu();

// Opens a file or web address with the desktop's default application; "not available" is
// logged where there is none (a headless machine). Web addresses are not opened under the
// loopback-only policy.
bool OpenWithDefaultApplication(const std::string& target);

}  // namespace orv
