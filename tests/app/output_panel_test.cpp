// The output panel's menus in the program's wiring: their items, the cues their choices queue for
// the output device (seen by the capture monitor as the cue lists send them) and the key letters.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/capture.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "outputs/output_panel_buttons.h"
#include "outputs/stages.h"
#include "sequencer/noteoff.h"
#include "sequencer/queues.h"
#include "sequencer/show.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// These tests call the output panel's menu functions directly in the wired program, without a
// window toolkit, and check the items returned, the stage fields changed or the cues produced. A
// choice's cue waits in the cue queues until SentCommands runs the cue lists and the capture
// monitor by hand, so no other thread or timing is involved in reading it. Capture has to be
// switched on before the first choice whose cue is to be seen. The stages outlive each test, so
// what a test changes in them is put back.
class OutputPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        SetApplicationFolders(dir_.str());
        WireProgram(WiringOptions{.startWindowToolkit = false});
        InitDeviceList();  // the device table as start-up makes it
        CreateCueManagementBuffers();
        ClearCueQueuesForTests();
        ResetCaptureForTests();
        StartCaptureMonitorForTests();
        for (int16_t i = 0; i < 4; ++i) saved_[static_cast<size_t>(i)] = GetOrvaneIIIStage(i)->hasDisplay.load();
    }
    void TearDown() override {
        for (int16_t i = 0; i < 4; ++i) GetOrvaneIIIStage(i)->hasDisplay = saved_[static_cast<size_t>(i)];
        ResetCaptureForTests();
        ClearCueQueuesForTests();
        ResetDeviceListForTests();
        UnwireProgram();
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    static void Screens(int n) {
        // The first n of the four outputs get a display: Screens(3) leaves 1, 1, 1, 0.
        for (int16_t i = 0; i < 4; ++i) GetOrvaneIIIStage(i)->hasDisplay = i < n ? 1 : 0;
    }
    static std::vector<std::string> Texts(const std::vector<OUTPUT_PANEL_MENU_ITEM>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.text);
        return out;
    }
    // The commands of the output device's cues the cue lists sent since the last call.
    static std::vector<int> SentCommands() {
        // The order matters: the cue lists must send the queued cues before the monitor can record
        // them.
        ReadMidiInputConvertToCues();
        CaptureNullProcess();
        std::vector<int> out;
        for (const THE_SEQ_CUE& cue : CapturedCues())
            if (cue.DeviceType == 62) out.push_back(cue.DeviceID * 100 + cue.Command);
        // Empties the record once it is copied; otherwise the second case of a loop would return
        // 301 and 302 together.
        CaptureButtonPress(2);
        return out;
    }
    orvtest::TempDir dir_;
    std::array<uint8_t, 4> saved_{};
};

TEST_F(OutputPanel, DisplayChoicesAppearOnlyWithMoreThanTwoScreens) {
    Screens(2);
    std::vector<std::string> texts = Texts(FullScreenMenuItems(1));
    EXPECT_EQ(texts, (std::vector<std::string>{"Full Screen On", "Full Screen Off", "(-", "HUD On", "HUD Off", "(-",
                                               "Mix Lock On", "Mix Lock Off", "(-", "Goto Full Screen At Startup"}));
    Screens(3);
    const auto items = FullScreenMenuItems(1);
    ASSERT_EQ(items.size(), 14u);
    EXPECT_EQ(items[11].text, "UseDisplayIndex 1");
    EXPECT_EQ(items[13].text, "UseDisplayIndex 3");
    // The value is 600 plus the zero-based display index, while the text counts from one:
    // "UseDisplayIndex 3" carries 602 and sets index 2.
    EXPECT_EQ(items[13].value, 602);
    EXPECT_TRUE(items[11].checked) << "display index 0 is the current one";
    EXPECT_TRUE(items[1].checked) << "not full screen";

    FullScreenMenuChoice(1, 602);
    EXPECT_EQ(GetOrvaneIIIStage(1)->useDisplayIndex, 2);
    // TearDown restores only hasDisplay, so the test resets this itself.
    GetOrvaneIIIStage(1)->useDisplayIndex = 0;
    const uint8_t before = GetOrvaneIIIStage(1)->gotoFullScreenAtStartup;
    FullScreenMenuChoice(1, 2);
    // Choice 2 toggles the setting, so the check is against the earlier value, not a fixed one.
    EXPECT_NE(GetOrvaneIIIStage(1)->gotoFullScreenAtStartup, before);
    GetOrvaneIIIStage(1)->gotoFullScreenAtStartup = before;
}

TEST_F(OutputPanel, ChoicesQueueTheOutputDevicesCues) {
    CaptureButtonPress(7);  // output capture on: the cues the cue lists send are recorded
    struct Case {
        long value;
        int command;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 6}, Case{4, 5}, Case{5, 20}, Case{6, 19}}) {
        FullScreenMenuChoice(3, c.value);
        EXPECT_EQ(SentCommands(), (std::vector<int>{300 + c.command})) << c.value;
    }
    HUDMenuChoice(2, 3);
    EXPECT_EQ(SentCommands(), (std::vector<int>{206}));
    HUDMenuChoice(2, 4);
    EXPECT_EQ(SentCommands(), (std::vector<int>{205}));
    // Values outside the menus, negative or too large, must queue nothing.
    FullScreenMenuChoice(3, -1);
    HUDMenuChoice(3, 99);
    EXPECT_TRUE(SentCommands().empty());
}

TEST_F(OutputPanel, KeyLettersOfEachOutput) {
    EXPECT_STREQ(FullScreenKeyLetter(0, 0), "A");
    EXPECT_STREQ(FullScreenKeyLetter(3, 1), "K");
    EXPECT_STREQ(HUDKeyLetter(3, 0), "M");
    EXPECT_STREQ(HUDKeyLetter(3, 1), ",");
    EXPECT_STREQ(HUDKeyLetter(1, 1), "X");
    // Index 4 is past the last output and gives an empty string, not null.
    EXPECT_STREQ(HUDKeyLetter(4, 0), "");
}

}  // namespace
