// The machine's update speeds, engineering options, remote menu and its two panels (the control
// panel's menus and texts, and the web panel).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/engine.h"
#include "outputs/display_info.h"
#include "outputs/stages.h"
#include "remote/status_pages.h"
#include "remote/machine.h"
#include "remote/machine_options.h"
#include "remote/machine_panel.h"
#include "remote/register.h"
#include "remote/remote_seams.h"
#include "remote_fixture.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// Devices, preferences and machine settings outlive a test. SetUp therefore moves to a fresh
// settings folder before it loads the panel preferences, and TearDown undoes the refresh period,
// speed code and relay recorder that tests set.
class MachinePanels : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetMachineForTests();
        InitDeviceList();
        MakeOrvaneControlWindow();
        LoadControlPanelEnablePrefs();
        InitOrvaneOIBDevice();
        RegisterRemote();
    }
    void TearDown() override {
        GetDisplayLinkRecord(0)->refreshPeriod.store(0.0);
        ResetMachineForTests();
        SetGLUpdateSpeedCode(kDefaultUpdateSpeedCode);
        orvtest::RemoveRelayRecorder();
        RemoteRelay().Reset();
        ResetPreferencesStore();
    }
    orvtest::TempDir dir;
};

struct WebOption {
    int32_t value;
    bool selected, disabled;
    std::string text;
    bool operator==(const WebOption&) const = default;
};

std::vector<WebOption> WebOptions(const std::string& html) {
    std::vector<WebOption> out;
    // The text is matched lazily up to a dash and whole number right before the end tag: "25Hz -
    // - 3" keeps "25Hz - ", because the first dash is followed by a blank, not a digit. The regex
    // must be a named object, since the iterator holds a pointer to it.
    const std::regex option("<option value=\"(-?[0-9]+),0\" (selected=\"selected\")? (disabled=\"disabled\")?>(.*?) - (-?[0-9]+)</option>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), option); it != std::sregex_iterator(); ++it)
        out.push_back({std::stoi((*it)[1]), (*it)[2].matched, (*it)[3].matched, (*it)[4]});
    return out;
}

std::vector<WebOption> PanelOptions(const MachineMenu& menu) {
    std::vector<WebOption> out;
    // A disabled row offers no choice, so its value and text are reduced to 0 and empty, the form
    // in which the web panel's disabled options are read.
    for (const MACHINE_MENU_ITEM& item : menu)
        out.push_back({item.enabled ? item.value : 0, item.marked, !item.enabled, item.enabled ? item.text : ""});
    return out;
}

TEST_F(MachinePanels, UpdateSpeedMenuIsTheSameOnThePanelAndTheWeb) {
    GetDisplayLinkRecord(0)->refreshPeriod.store(1.0 / 60.0);  // a 60 Hz display on screen 1
    ChooseUpdateSpeed(45);
    MachineMenu menu;
    // The panel menu is told the current code, while the web panel reads the one ChooseUpdateSpeed
    // stored, so that choice has to come first and use the same 45.
    MakeFPSMenu(0, &menu, nullptr, 45);
    // 54 rows: two at 0 and 1, a divider at 2, four screens with three divides each at 3 to 14, a
    // divider at 15, and 38 rates from 16 to 53. Screen 3 therefore begins at 3 + 2 x 3 = 9.
    ASSERT_EQ(menu.size(), 2u + 1 + 12 + 1 + 38);
    const std::string web = orvtest::WrittenText([](std::FILE* f) { WriteMachineWebPanel(0, f); });
    EXPECT_EQ(WebOptions(web), PanelOptions(menu));

    EXPECT_EQ(menu[0].text, "25Hz - ");
    EXPECT_EQ(menu[1].text, "30Hz - ");
    EXPECT_EQ(menu[4].text, "Lock To Screen 1 divide 2 - 30.00Hz");
    EXPECT_EQ(menu[4].value, 28);
    // Screen 3 carries 46, 45, 44; the current one is marked.
    EXPECT_EQ(menu[9].value, 46);
    EXPECT_EQ(menu[10].value, 45);
    EXPECT_TRUE(menu[10].marked);
    EXPECT_EQ(menu[11].value, 44);
    EXPECT_EQ(menu[20].text, "23.976");
    EXPECT_EQ(menu.back().text, "100.00");
    for (const MACHINE_MENU_ITEM& item : menu) EXPECT_EQ(item.marked, item.enabled && item.value == 45) << item.text;
}

TEST_F(MachinePanels, UpdateSpeedButtonTexts) {
    GetDisplayLinkRecord(0)->refreshPeriod.store(1.0 / 60.0);
    struct Case {
        int32_t code;
        const char* text;
    };
    // The text names screen and divide without needing a refresh rate; only screen 1 was given
    // one. 23.976 in the menu becomes 23.98 here, and an unknown code such as 999 gives the same
    // text as code 0.
    const Case cases[] = {{28, "Screen 1 div 2"}, {27, "Screen 1 div 3"}, {49, "Screen 4 div 1"},
                          {12, "Playback 60.00 FPS"}, {43, "Playback 23.98 FPS"}, {0, "Playback 25.00 FPS"},
                          {999, "Playback 25.00 FPS"}};
    for (const Case& c : cases) {
        ChooseUpdateSpeed(c.code);
        EXPECT_EQ(UpdateSpeedButtonText(GetGLUpdateSpeedType()), c.text) << c.code;
    }
    EXPECT_FLOAT_EQ(GetUpdateSpeedRate(28), 30.0f);
    EXPECT_FLOAT_EQ(GetUpdateSpeedRate(46), 25.0f) << "screen 3 has no display link: 25";
    // The panel shows the change at its next update; the flag is taken once.
    ChooseUpdateSpeed(10);
    // Eight choices have been made in this test without an update and the value is still 1: it is
    // a flag, not a count.
    EXPECT_EQ(TheOIB.speedChanged.load(), 1);
    UpdateDisplayed(nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(TheOIB.speedChanged.load(), 0);
}

TEST_F(MachinePanels, DiscSpeedAndEngineeringOptions) {
    ChooseDiscSpeed(22);
    EXPECT_EQ(DiscSpeedButtonText(), "Disc - SLOW");
    EXPECT_TRUE(MakeDiscSpeedMenu()[0].marked);
    ChooseDiscSpeed(23);
    EXPECT_EQ(DiscSpeedButtonText(), "Disc - FAST");
    ApplyEngineeringOption(24);
    EXPECT_EQ(DiscSpeedButtonText(), "Disc Speed - ultra-FAST (N/A)");

    // Builds the menu anew for each question, so it reflects the settings at that moment. A value
    // that is not in the menu fails the test instead of passing for unmarked.
    auto marked = [](int32_t value) {
        for (const MACHINE_MENU_ITEM& item : MakeEngineeringOptionsMenu())
            if (item.enabled && item.value == value) return item.marked;
        ADD_FAILURE() << "no item " << value;
        return false;
    };
    // Option 202 also marks 201 and leaves 200 unmarked, so a mark here does not mean that this
    // very row was chosen.
    ApplyEngineeringOption(202);
    EXPECT_TRUE(marked(201));
    EXPECT_TRUE(marked(202));
    EXPECT_FALSE(marked(200));
    ApplyEngineeringOption(113);
    EXPECT_TRUE(marked(113));
    EXPECT_EQ(getLoadTextureWaitMode(), 2);
    ApplyEngineeringOption(302);
    EXPECT_EQ(getLoopSwapBufferPoint(), 2);
    ApplyEngineeringOption(31);
    EXPECT_TRUE(AreTripleMoviesEnabled());
    // The engineering menu needs a modifier key: a plain click opens nothing.
    Rect r{0, 0, 20, 100};
    EXPECT_EQ(doHiddenPrivateOptions(&r), 0);
}

TEST_F(MachinePanels, RemoteMenuSetsModesAndSendsCommandsToOthersOnly) {
    // The commands go out through the IP remote, to the test alone.
    orvtest::InstallRelayRecorder();
    {
        // Commands recorded earlier are dropped, so the list compared at the end holds this test's
        // alone. The lock is released with the block, before the choices below are applied.
        std::lock_guard<std::mutex> g(orvtest::Relayed().lock);
        orvtest::Relayed().commands.clear();
    }
    const MachineMenu menu = MakeRemoteMenu();
    size_t separators = 0;
    for (const MACHINE_MENU_ITEM& item : menu) separators += item.enabled ? 0 : 1;
    EXPECT_EQ(separators, 8u);
    // Nine groups of rows with a separator between neighbours: 38 choices and 8 separators, 46 in
    // all.
    EXPECT_EQ(menu.size(), 8u + 3 + 5 + 1 + 2 + 1 + 8 + 3 + 12 + 3);
    // Finds a row by its exact text, including the blank at the end of "sync only ". A missing
    // text fails the test, which then goes on with -1.
    auto value = [&](const std::string& text) {
        for (const MACHINE_MENU_ITEM& item : menu)
            if (item.text == text) return item.value;
        ADD_FAILURE() << text;
        return -1;
    };
    ApplyRemoteMenuChoice(value("Broadcast to Remote Preview On - sync only "));
    EXPECT_EQ(GetRemoteBroadcastMode(), 2);
    EXPECT_TRUE(MakeRemoteMenu()[0].marked);
    ApplyRemoteMenuChoice(value("Use broadcast Address 10.x.x.x"));
    EXPECT_EQ(GetRemoteBroadcastAddressSubnet(), 10);
    ApplyRemoteMenuChoice(value("Send Remote Preset Commands"));
    EXPECT_TRUE(isRemotePresetSendEnabled());
    // Copied just before the two sends, so that a line logged by running either command on this
    // machine would show as a difference.
    const std::vector<std::string> before = CopyLogLines(findLog(kLogCommands));
    ApplyRemoteMenuChoice(value("Send Shutdown to all connected"));
    ApplyRemoteMenuChoice(value("Send HUD Screen 4 Off"));
    {
        std::lock_guard<std::mutex> g(orvtest::Relayed().lock);
        // The list was cleared before the three settings choices, so this also shows that they
        // sent nothing. The order is that of the choices: 1 for the shutdown, 43 for the HUD.
        EXPECT_EQ(orvtest::Relayed().commands, (std::vector<int>{1, 43}));
    }
    EXPECT_EQ(CopyLogLines(findLog(kLogCommands)), before) << "nothing runs here";
    // The button follows the mode at the panel's next update.
    UpdateDisplayed(nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(TheOIB.lastDrawnBroadcastMode.load(), 2);
}

TEST_F(MachinePanels, ArtnetMenuWithoutNodesAndTheCapacities) {
    const MachineMenu menu = MakeArtnetUniversesMenu(false);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, "No Artnet Ports found");
    EXPECT_EQ(MachineCapacitiesLine(), "OrvaneTZ 300 DMX Universes - 32 Mixes - 32 Layers - 0 Fixtures");
    ASSERT_NE(GetOIBWindowDef(), nullptr);
    EXPECT_EQ(GetOIBWindowDef()->paneCount, 7);
}

TEST_F(MachinePanels, WebPanelMarksTheCurrentSettings) {
    SetOrvaneName("");
    // Stored directly, without the menu. Sending presets is not set here but left as the fixture's
    // reset put it, which is why 27, send off, is expected below.
    TheOIB.remotePreviewBroadcastMode.store(2);
    TheOIB.acceptPresets.store(1);
    const std::string web = orvtest::WrittenText([](std::FILE* f) { WriteMachineWebPanel(0, f); });
    EXPECT_EQ(web.rfind("<span class=\"text1_inline\" id=\"text_", 0), 0u);
    EXPECT_NE(web.find("\"></span>"), std::string::npos) << "an empty name is an empty first text";
    // The match may not cross a closing angle bracket, so the ON class of one button cannot be
    // paired with the command of a later one.
    const std::regex on("class=\"serialPresetButtonON\" [^>]*'61,0,([0-9]+),0,0', '', 'panel_61_0'");
    std::vector<int> marked;
    for (auto it = std::sregex_iterator(web.begin(), web.end(), on); it != std::sregex_iterator(); ++it)
        marked.push_back(std::stoi((*it)[1]));
    EXPECT_EQ(marked, (std::vector<int>{71, 24, 27})) << "sync only, accept on, send off; never the edge blend";
    EXPECT_NE(web.find("onClick=\"window.location='/commands/?QuickScanFiles=1&machines=all&dialog=OFF'\"><b>Quick Scan Files - no gui</b>"),
              std::string::npos);
    EXPECT_NE(web.find("onchange=\"doCommandMenuButtonAjax( this, '61,0,500' );\""), std::string::npos);
}

}  // namespace

namespace {

// The output lines of the status pages: the display's mode and its measured refresh.
TEST(StatusPages, OutputModeAndMeasuredRefresh) {
    ONEORV3STAGE* stage = GetOrvaneIIIStage(0);
    ASSERT_NE(stage, nullptr);
    // This test has no fixture to clean up after it, so it puts the period back itself as soon as
    // the text is written.
    const double saved = stage->measuredRefreshPeriod;
    // The period is in microseconds: 1,000,000 / 16683 = 59.941, printed as 59.94Hz. The refresh
    // line is written even though the output has no screen.
    stage->measuredRefreshPeriod = 16683;
    const std::string text = orvtest::WrittenText([](std::FILE* f) { ProcessRemoteOutputInfoCommand(0, f); });
    stage->measuredRefreshPeriod = saved;
    EXPECT_EQ(text, "<p><small><b>Output 1</b>: No Screen</small></p><p></p>\n"
                    "<p><small><b>Exact Refresh</b>: 59.94Hz - 16683</small></p><p></p>\n");
}

}  // namespace
