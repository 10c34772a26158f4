// The menu bar of the running program (offscreen windows): the menus in order, each choice
// reaching its action through the program's wiring, the Edit menu's enabling and the Window menu
// following the windows as they open, hide and close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/lists.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/timecode.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/queues.h"
#include "sequencer/show.h"
#include "sequencer/tracklist.h"
#include "shell/eventloop.h"
#include "shell/menus.h"
#include "shell/startup.h"
#include "shell/window/WindowContents.h"
#include "support/test_support.h"
#include "support/startup_log.h"

namespace {

using namespace orv;

class MenuBar : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
        ::unsetenv("DISPLAY");  // offscreen windows
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        ResetStartupStateForTests();
        ASSERT_TRUE(WireProgram());
        ClearWindowMenu();
        ShellToolkit().SetUpMenus();
    }
    void TearDown() override {
        ClearWindowMenu();
        // The new-show command asks with its alert; its "New Show" button (item 3) empties the lists.
        if (const platform::DialogTemplate* t = platform::FindDialogTemplate(3002)) {
            const Rect r = t->items[2].rect;
            platform::ScriptClick(platform::ScriptNowMs() + 50, Point{static_cast<short>(t->bounds.top + r.top + 5),
                                                                      static_cast<short>(t->bounds.left + r.left + 5)});
        }
        DeleteAllLists();
        UnwireProgram();
        ResetStartupStateForTests();
        ResetPreferencesStore();
        SetApplicationFolders("");
        if (!savedDisplay_.empty()) ::setenv("DISPLAY", savedDisplay_.c_str(), 1);
    }
    static uint8_t Choose(short menu, short item) {
        return ApplicationMenus().mainApplicationMenuHandle((static_cast<long>(menu) << 16) | item);
    }
    static std::vector<std::string> WindowMenuTexts() {
        std::vector<std::string> out;
        if (const platform::Menu* m = platform::MenuInBar(kWindowMenuID))
            for (const auto& item : m->items) out.push_back(item.text);
        return out;
    }
    static std::vector<char> WindowMenuMarks() {
        std::vector<char> out;
        if (const platform::Menu* m = platform::MenuInBar(kWindowMenuID))
            for (const auto& item : m->items) out.push_back(item.mark);
        return out;
    }
    static int ListCount() { return GetLinkedListElementCount(GetTheTrackList()); }

    orvtest::TempDir dir_;
    std::string savedDisplay_;
};

TEST_F(MenuBar, TheBarHoldsItsMenusInOrderAndBuiltItemsCarryTheirCommands) {
    std::vector<short> ids;
    for (const platform::Menu& m : platform::MenuBarMenus()) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<short>{kAppleMenuID, kFileMenuID, kEditMenuID, kWindowMenuID, kShowControlMenuID,
                                       kHelpMenuID}));
    EXPECT_EQ(platform::MenuInBar(kWindowMenuID)->title, "Windows");
    EXPECT_EQ(platform::MenuInBar(kShowControlMenuID)->items[4].text, "Save");
    EXPECT_EQ(platform::MenuInBar(kShowControlMenuID)->items[4].key, 'S');
    struct Row {
        short menu, item;
        long command;
    };
    const Row rows[] = {{kShowControlMenuID, 1, 1003}, {kShowControlMenuID, 2, 0},    {kShowControlMenuID, 3, 1000},
                        {kShowControlMenuID, 5, 1002}, {kShowControlMenuID, 6, 1001}, {kShowControlMenuID, 8, 1004},
                        {kShowControlMenuID, 9, 1005}, {kAppleMenuID, 1, 500},        {kAppleMenuID, 3, 1007},
                        {kAppleMenuID, 4, 1008},       {kAppleMenuID, 6, 1006},       {kAppleMenuID, 8, 520},
                        {kHelpMenuID, 1, 3500},
                        {kHelpMenuID, 6, 3503},        {kHelpMenuID, 10, 3506},       {kHelpMenuID, 11, 0}};
    for (const Row& r : rows) EXPECT_EQ(MenuItemCommand(r.menu, r.item), r.command) << r.menu << "/" << r.item;

    // The pixel-mapping menu goes in before Help.
    SetUpDotmuraPluginMenus();
    ids.clear();
    for (const platform::Menu& m : platform::MenuBarMenus()) ids.push_back(m.id);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[ids.size() - 2], kDotmuraMenuID);
    EXPECT_EQ(MenuItemCommand(kDotmuraMenuID, 1), 3000);
}

TEST_F(MenuBar, EachChoiceReachesItsAction) {
    const int lists = ListCount();
    // A new list is confirmed in the cue list options dialog: Return presses its OK.
    platform::ScriptKey(platform::ScriptNowMs() + 50, 13);
    EXPECT_EQ(Choose(kShowControlMenuID, 1), 1);  // New Cue list
    EXPECT_EQ(ListCount(), lists + 1);
    platform::ScriptKey(platform::ScriptNowMs() + 50, 13);
    EXPECT_EQ(Choose(144, 1), 1);  // the show menu's new list
    EXPECT_EQ(ListCount(), lists + 2);

    // The five time-display modes of the show menu.
    for (short item = 4; item <= 8; ++item) {
        EXPECT_EQ(Choose(144, item), 1);
        EXPECT_EQ(DisplayTimeFrameMode(1, 0), item - 3) << item;
        const platform::Menu* show = platform::MenuInBar(144);
        if (show) {
            EXPECT_EQ(show->items[item - 1].mark, 0x12);
        }
    }
    EXPECT_EQ(Choose(147, 2), 1);
    EXPECT_EQ(GetTrackInsertMode(), 1) << "item 2 is mode 1";

    // The paste modes of the Edit menu set the cue lists' paste mode (items 5, 6, 7: modes 2, 1,
    // 3), as do the paste-mode menu's items (154/3: mode 3); each from "placed" (4).
    struct PasteChoice {
        short menu, item, mode;
    };
    for (const PasteChoice& c : {PasteChoice{kEditMenuID, 5, 2}, PasteChoice{kEditMenuID, 6, 1},
                                 PasteChoice{kEditMenuID, 7, 3}, PasteChoice{154, 3, 3}}) {
        CuePasteMode(2, kPastePlaced);
        EXPECT_EQ(Choose(c.menu, c.item), 1) << c.menu << "/" << c.item;
        EXPECT_EQ(CuePasteMode(1, 0), c.mode) << c.menu << "/" << c.item;
    }
    CuePasteMode(2, kPasteAfter);

    // Not recognised: no menu, a separator of a built menu, an unknown menu.
    EXPECT_EQ(Choose(0, 1), 0);
    EXPECT_EQ(Choose(kShowControlMenuID, 2), 0);
    EXPECT_EQ(Choose(4242, 1), 0);
    EXPECT_EQ(Choose(143, 7), 1) << "menu 143 is recognised and does nothing";

    // The support site is a setting; without one nothing opens.
    EXPECT_EQ(Choose(kHelpMenuID, 6), 1);

    // File > Quit ends the event loop.
    EXPECT_FALSE(ApplicationQuitRequested());
    EXPECT_EQ(Choose(kFileMenuID, 1), 1);
    EXPECT_TRUE(ApplicationQuitRequested());
    EXPECT_EQ(running, 2);
}

TEST_F(MenuBar, WithNothingToUndoTheEditMenuReadsUndoAndBlanksAndIsDisabled) {
    EXPECT_EQ(ApplicationMenus().mainApplicationMenuUpdate(nullptr), 1);
    const platform::Menu* edit = platform::MenuInBar(kEditMenuID);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->items[0].text, "Undo " + std::string(20, ' '));
    EXPECT_FALSE(edit->items[0].enabled);
    EXPECT_EQ(edit->items[7].text, "Clear " + std::string(20, ' '));
    for (short i : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13}) EXPECT_FALSE(edit->items[i - 1].enabled) << i;
    EXPECT_EQ(ApplicationMenus().mainApplicationMenuUpdate(platform::MenuInBar(kFileMenuID)), 0);
}

TEST_F(MenuBar, TheWindowMenuSortsByGroupThenNameAndFollowsTheWindows) {
    static WINDOWDEF zeta, alpha, beta, later;
    zeta = {};
    alpha = {};
    beta = {};
    later = {};
    zeta.title = "zeta";
    zeta.menuGroup = 2;
    zeta.windowID = 11;
    alpha.title = "Alpha";
    alpha.menuGroup = 2;
    alpha.windowID = 12;
    beta.title = "beta";
    beta.menuGroup = 2;
    beta.windowID = 13;
    later.title = "A window with a really rather long title indeed";
    later.menuGroup = 5;
    later.windowID = 14;
    for (WINDOWDEF* wd : {&zeta, &later, &beta, &alpha}) WindowMenuItem(1, wd);
    // A fixed entry of a low group sorts first and cannot be chosen.
    WindowMenuAddEntry(5, nullptr, "(-", 0, 1, -9999);
    EXPECT_EQ(WindowMenuTexts(), (std::vector<std::string>{"(-", "Alpha", "beta", "zeta", later.title}));
    EXPECT_FALSE(platform::MenuInBar(kWindowMenuID)->items[0].enabled);
    EXPECT_EQ(WindowMenuMarks(), (std::vector<char>{0, 0x12, 0x12, 0x12, 0x12}));

    // Hidden and shown again; removed: the items after it move up and positions stay items.
    WindowMenuItem(3, &beta);
    EXPECT_EQ(WindowMenuMarks()[2], 0);
    WindowMenuItem(0, &beta);
    EXPECT_EQ(WindowMenuMarks()[2], 0x12);
    WindowMenuItem(2, &alpha);
    EXPECT_EQ(WindowMenuTexts(), (std::vector<std::string>{"(-", "beta", "zeta", later.title}));
    FIND_ITEM found;
    short position = 3;
    ASSERT_TRUE(FindWindowItem(1, &found, &position));
    EXPECT_EQ(found.entry.window, &zeta);
    ASSERT_TRUE(FindWindowItem(0, &found, &zeta));
    EXPECT_EQ(found.position, 3);
    WindowMenuItem(2, &alpha);  // not listed any more: nothing happens
    EXPECT_EQ(WindowMenuTexts().size(), 4u);

    // Operation 4 visits the openable windows in menu order.
    static std::vector<WINDOWDEF*> visited;
    visited.clear();
    WindowMenuItem(4, nullptr, [](WINDOWDEF* wd) -> short {
        visited.push_back(wd);
        return 0;
    });
    EXPECT_EQ(visited, (std::vector<WINDOWDEF*>{&beta, &zeta, &later}));

    // Names for cues: cut to 30 characters; an unknown id leaves the buffer as it was.
    char buffer[64] = "untouched";
    EXPECT_STREQ(GetAppWindowMenuText(14, buffer), "A window with a really rather ");
    char other[64] = "untouched";
    EXPECT_STREQ(GetAppWindowMenuText(99, other), "Window not Enabled");
    EXPECT_STREQ(other, "untouched");
    for (WINDOWDEF* wd : {&zeta, &beta, &later}) WindowMenuItem(2, wd);
}

TEST_F(MenuBar, ChoosingAWindowOpensItAndTheMenuFollowsHideAndClose) {
    static WINDOWDEF about;
    about = {};
    about.dialogID = 255;
    about.flags = kWDFromTemplate | kWDHideOnClose | kWDVisibleByDefault;
    about.windowID = 21;
    about.menuGroup = 3;
    WDOpenWindow(&about);
    ASSERT_TRUE(about.flags & kWDOpen);
    EXPECT_EQ(WindowMenuTexts(), (std::vector<std::string>{"About OrvaneTZ"}));
    EXPECT_EQ(WindowMenuMarks(), (std::vector<char>{0x12}));
    WDCloseWDWindow(&about);  // hides it
    EXPECT_EQ(WindowMenuMarks(), (std::vector<char>{0}));
    EXPECT_EQ(Choose(kWindowMenuID, 1), 1);
    EXPECT_TRUE(about.flags & kWDOpen);
    EXPECT_EQ(WindowMenuMarks(), (std::vector<char>{0x12}));
    WDDisposeWindow(&about);
    EXPECT_TRUE(WindowMenuTexts().empty());
}

}  // namespace

namespace {

// A recording xdg-open first on the PATH: the support site opens through it, but an address
// outside the machine is never handed to it under the loopback-only policy.
TEST_F(MenuBar, TheSupportSiteOpensThroughTheDesktopOnlyWhenItIsLocal) {
    const std::string bin = (dir_.path() / "bin").string();
    const std::string record = (dir_.path() / "opened.txt").string();
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> " << record << "\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    ::setenv("DISPLAY", ":4242", 1);  // the opener is never a real one here
    ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);

    LoadPreferencesFile(kPrefsSettings);  // as start-up does
    SaveCStringPreferences(kPrefsSettings, "Support/WebAddress", "https://support.invalid/");
    EXPECT_EQ(Choose(kHelpMenuID, 6), 1);
    SaveCStringPreferences(kPrefsSettings, "Support/WebAddress", "http://127.0.0.1:8080/");
    EXPECT_EQ(Choose(kHelpMenuID, 6), 1);
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(orvtest::ReadFile(record), "http://127.0.0.1:8080/\n");

    // Headless: no desktop to open anything with; the choice says so in the log and the opener
    // is never run.
    ::unsetenv("DISPLAY");
    EXPECT_EQ(Choose(kHelpMenuID, 6), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(orvtest::ReadFile(record), "http://127.0.0.1:8080/\n");
    EXPECT_FALSE(orvtest::StartupLogLinesWith("Open http://127.0.0.1:8080/: not available").empty());

    ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
