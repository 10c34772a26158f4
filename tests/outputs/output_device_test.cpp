// The output device (62) as the program starts it: through the media-server device's start-up
// call, with cues dispatched through the device table and carried out by its null processing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/seam.h"
#include "devices/framework/device_table.h"
#include "devices/framework/settings.h"
#include "engine/render.h"
#include "engine/seams.h"
#include "hud/kit/hud_pages_state.h"
#include "hud/kit/register.h"
#include "outputs/mix_screens.h"
#include "outputs/output_device.h"
#include "outputs/output_panel_buttons.h"
#include "outputs/screen_gamma.h"
#include "outputs/register.h"
#include "outputs/stages.h"
#include "remote/command_replies.h"
#include "remote/register.h"
#include "platform/toolbox/cursor_hold.h"
#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/WindowContents.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// An output's HUD as the HUD kit holds it: switched on, its page and the page's sub-page.
struct HudState {
    int on, page, sub;
    bool operator==(const HudState&) const = default;
};
HudState Hud(int16_t output) {
    int16_t page = -1;
    const int on = GetOrvaneHUDScreen(output, &page);
    return {on, page, GetHUDSubPage(output)};
}
std::ostream& operator<<(std::ostream& os, const HudState& h) {
    return os << "{on " << h.on << ", page " << h.page << ", sub " << h.sub << "}";
}
bool AllHudsAtRest() {
    for (int16_t o = 0; o < 4; ++o)
        if (!(Hud(o) == HudState{0, 0, 0})) return false;
    return true;
}

class OutputDevice : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetGlBackend(platform::GlBackend::Headless);
        platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "headless"}});
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        ResetEngineSeams();
        OutputDeviceServices().Reset();
        InitDeviceList();
        RegisterOutputs();
        // The HUD kit's own switch and pages, as the program wires them to the device.
        RegisterHudKit();
        ResetHUDPages();
        // As the media-server device starts it (the pointer shown, as at the program's start).
        platform::HoldCursorHidden(false);
        while (platform::CursorHidden()) platform::ShowCursorAgain();
        EngineMediaServer().InitOrvaneIIIPreviewDevice();
        ClearOutputCueQueue();
        ResetScreenGammaPresets();
        for (int16_t o = 0; o < 4; ++o) {
            OrvaneIIILeaveFullScreen(o);
            ResetStage(o);
        }
    }
    void TearDown() override {
        ClearOutputCueQueue();
        for (int16_t o = 0; o < 4; ++o) OrvaneIIILeaveFullScreen(o);
        InitDeviceList();
        ResetEngineSeams();
        OutputDeviceServices().Reset();
        ResetHUDPages();
    }
    static void ResetStage(int16_t o) {
        ONEORV3STAGE* s = GetOrvaneIIIStage(o);
        s->outputType.store(0);
        s->antiAliasLevel = 0;
        s->hudOnOff = 0;
        s->gotoFullScreenAtStartup = 0;
        s->setFullScreenSizeAtStartup = 0;
        s->fullScreenWidthAtStartup = s->fullScreenHeightAtStartup = 0;
        s->outputWindowName[0] = 0;
        s->useDisplayIndex = 0;
        s->setPresetAtStartup = 0;
        s->currentGammaPreset = 0;
    }
    static short Fire(int16_t output, int16_t command) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kOutputDevice;
        cue.DeviceID = output;
        cue.Command = command;
        return ProcessSequencerOutput(&cue);
    }
    static bool CommandLogHas(const std::string& text) {
        for (const std::string& line : CopyLogLines(findLog(kLogCommands)))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    orvtest::TempDir dir;
};

// Ten cues fired within one tick wait for the main thread; the eleventh is refused, said so in the
// commands log and not reported as done.
TEST_F(OutputDevice, TenCuesWaitForTheMainThreadAndAnEleventhIsRefused) {
    std::vector<short> answers;
    std::thread tick([&] {
        for (int i = 0; i < 11; ++i) answers.push_back(Fire(static_cast<int16_t>(i % 2), 6));
    });
    tick.join();
    ASSERT_EQ(answers.size(), 11u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(answers[static_cast<size_t>(i)], 1) << i;
    EXPECT_EQ(answers[10], 0);
    EXPECT_TRUE(CommandLogHas("Output device: queue full, cue 6 for output 1 refused"));
    EXPECT_TRUE(AllHudsAtRest()) << "nothing is carried out before the main thread's null processing";
    EXPECT_EQ(GetQueuedOutputCueCount(), 10);

    // The main thread's null processing (this thread) carries them out: HUD on for outputs 1 and 2.
    DeviceNullProcess();
    EXPECT_EQ(Hud(0), (HudState{1, 0, 0}));
    EXPECT_EQ(Hud(1), (HudState{1, 0, 0}));
    EXPECT_EQ(Hud(2), (HudState{0, 0, 0}));
    EXPECT_EQ(GetQueuedOutputCueCount(), 0);
    // The queue takes cues again.
    EXPECT_EQ(Fire(3, 5), 1);
}

// What each command is called in a cue list and what it does.
TEST_F(OutputDevice, CommandNamesAndActions) {
    // Each cue starts from output 3's HUD on at page 0, sub-page 0 (off for "HUD On"); the HUD
    // the cue leaves, or the mix lock for 19 and 20 (the HUD untouched).
    struct Case {
        int16_t command;
        const char* name;
        const char* call;
        HudState after;
        int16_t value = 0;
    };
    const HudState untouched{1, 0, 0};
    const Case cases[] = {
        {1, "Full Screen On", "", untouched},          {2, "Full Screen Off", "", untouched},
        {3, "HUD Scroll Plus", "", {1, 0, 1}},         {4, "HUD Scroll Minus", "", {1, 0, 255}},
        {5, "HUD Off", "", {0, 0, 0}},                 {6, "HUD On", "", {1, 0, 0}},
        // 7 moves to the next page although its name says otherwise.
        {7, "HUD Page -", "", {1, 1, 0}},              {8, "HUD Page +", "", {1, 12, 0}},
        {9, "", "", untouched},                        {12, "", "", untouched},
        {19, "", "mix lock", untouched, 0},            {20, "", "mix lock", untouched, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        THE_SEQ_CUE cue{};
        cue.DeviceType = kOutputDevice;
        cue.DeviceID = 2;
        cue.Command = c.command;
        char text[128] = "junk";
        EXPECT_STREQ(GetCommandString(&cue, text), c.name);
        ResetHUDPages();
        if (c.command != 6) SetHUDOnOff(2, 1);
        Fire(2, c.command);
        DeviceNullProcess();
        EXPECT_EQ(Hud(2), c.after);
        for (int16_t o : {0, 1, 3}) EXPECT_EQ(Hud(o), (HudState{0, 0, 0})) << "output " << o;
        if (std::string(c.call) == "mix lock") {
            EXPECT_EQ(GetMixLocked(), c.value);
        }
    }
    ResetHUDPages();
    THE_SEQ_CUE cue{};
    cue.DeviceType = kOutputDevice;
    cue.DeviceID = 2;
    char text[128] = {};
    EXPECT_STREQ(GetDeviceString(&cue, text), " Orvane  Output 3");
    // Full screen on and off reach the output's stage (one accelerated display: output 0 only).
    Fire(0, 1);
    DeviceNullProcess();
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(0), 1);
    Fire(0, 2);
    DeviceNullProcess();
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(0), 0);
}

// The pointer hides while every output with a display is full screen and no HUD is on.
TEST_F(OutputDevice, ThePointerHidesOverFullScreenOutputsWithoutAHud) {
    platform::SetSyntheticDisplays({{0, 0, 0, 800, 600, 60, 32, true, "a"}, {1, 800, 0, 800, 600, 60, 32, true, "b"}});
    // The offscreen toolkit, for the pointer's moves.
    ASSERT_TRUE(platform::InitToolbox(platform::ToolboxSettingsFromEnvironment("offscreen")));
    // The window toolkit's pointer, as the program's own registration wires the device to it.
    DeviceNullProcess();
    EXPECT_FALSE(platform::CursorHidden());
    Fire(0, 1);
    DeviceNullProcess();
    DeviceNullProcess();
    EXPECT_FALSE(platform::CursorHidden()) << "one of two displays is full screen";
    Fire(1, 1);
    DeviceNullProcess();  // carries the cue out
    DeviceNullProcess();
    EXPECT_TRUE(platform::CursorHidden());
    EXPECT_EQ(GetOutputCursorVisible(), 0);
    // Moving over the outputs keeps it hidden (it is not a hide until the next move).
    for (short h : {300, 900, 1200}) {
        platform::ScriptStep move;
        move.kind = platform::ScriptStep::kMove;
        move.atMs = platform::ScriptNowMs();
        move.where = platform::TbPoint{200, h};
        platform::ScriptInput(move);
        platform::TbEvent e;
        while (platform::NextEvent(e, 20)) {
        }
        DeviceNullProcess();
        EXPECT_TRUE(platform::CursorHidden()) << "moved to " << h;
    }
    SetHUDOnOff(1, 1);
    DeviceNullProcess();
    EXPECT_FALSE(platform::CursorHidden());
    SetHUDOnOff(1, 0);
    DeviceNullProcess();
    EXPECT_TRUE(platform::CursorHidden());
    Fire(1, 2);
    DeviceNullProcess();
    DeviceNullProcess();
    EXPECT_FALSE(platform::CursorHidden());
    EXPECT_EQ(GetOutputCursorVisible(), 1);
    platform::ShutdownToolbox();
    for (int16_t o = 0; o < 2; ++o) OrvaneIIILeaveFullScreen(o);
    platform::SetSyntheticDisplays({{0, 0, 0, 1920, 1080, 60, 32, true, "headless"}});
}

// The output's block of the web control page, as the page refreshes it ("?updateDiv=panel_62_N"):
// the output's information, then its full-screen and HUD buttons with the current state selected.
TEST_F(OutputDevice, TheWebControlPageShowsTheOutputAndItsButtons) {
    RegisterRemote();  // the web server writes the block, as in the program
    Fire(0, 1);
    DeviceNullProcess();
    auto block = [](const char* query) {
        char* data = nullptr;
        size_t size = 0;
        std::FILE* f = open_memstream(&data, &size);
        ProcessRemoteUpdateDivCommand(query, f);
        std::fclose(f);
        std::string text(data, size);
        std::free(data);
        return text;
    };
    const std::string one = block("?updateDiv=panel_62_0");
    EXPECT_NE(one.find("<b>Output 1</b>"), std::string::npos) << one;
    auto button = [](const std::string& text, int unit, int command, bool on) {
        const std::string tail = "doCommandButtonAjaxWithUpdateDIV( '62," + std::to_string(unit) + "," +
                                 std::to_string(command) + ",0,0', '', 'panel_62_" + std::to_string(unit) + "' )";
        const size_t at = text.find(tail);
        if (at == std::string::npos) return std::string("missing");
        const size_t open = text.rfind("<button", at);
        return (text.substr(open, at - open).find("serialPresetButtonON") != std::string::npos) == on ? std::string("ok")
                                                                                                   : std::string("state");
    };
    EXPECT_EQ(button(one, 0, 1, true), "ok") << "full screen on";
    EXPECT_EQ(button(one, 0, 2, false), "ok");
    EXPECT_EQ(button(one, 0, 6, false), "ok") << "HUD off";
    EXPECT_EQ(button(one, 0, 5, true), "ok");
    const std::string two = block("?updateDiv=panel_62_1");
    EXPECT_NE(two.find("<b>Output 2</b>"), std::string::npos) << two;
    EXPECT_EQ(button(two, 1, 1, false), "ok") << "output 2 is not full screen";
    EXPECT_EQ(button(two, 1, 2, true), "ok");
    OutputDeviceServices().WriteOutputWebPanel.Reset();
}

// An output number outside 1..4 (units outside 0..3) or a command outside 1..20 changes nothing.
TEST_F(OutputDevice, CuesForOutputsThatDoNotExistChangeNothing) {
    for (int16_t unit : {-1, 4, 9, 32767}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(Fire(unit, 1), 0);
        EXPECT_EQ(Fire(unit, 6), 0);
    }
    EXPECT_EQ(GetQueuedOutputCueCount(), 0);
    EXPECT_TRUE(CommandLogHas("Output device: cue for output 5 refused (outputs are 1 to 4)"));
    THE_SEQ_CUE cue{};
    cue.DeviceType = kOutputDevice;
    cue.DeviceID = 4;
    cue.Command = 1;
    EXPECT_EQ(PreviewControl(&cue), 1);
    cue.DeviceID = 0;
    cue.Command = 21;
    PreviewControl(&cue);
    cue.Command = 0;
    PreviewControl(&cue);
    // The web panel of an output that does not exist writes nothing; output 4's does.
    RegisterRemote();  // the web server writes the block, as in the program
    auto panel = [](short unit) {
        char* data = nullptr;
        size_t size = 0;
        std::FILE* f = open_memstream(&data, &size);
        DEVICE_MESSAGE_ARGS args;
        args.unit = unit;
        args.stream = f;
        SendDeviceMessage(kOutputDevice, kDeviceMsgWebPanel, &args);
        std::fclose(f);
        std::string text(data, size);
        std::free(data);
        return text;
    };
    for (short unit : {-1, 4, 100}) EXPECT_EQ(panel(unit), "") << unit;
    DeviceNullProcess();
    EXPECT_TRUE(AllHudsAtRest());
    for (int16_t o = 0; o < 4; ++o) EXPECT_EQ(GetIsOrvaneIIIFullScreen(o), 0) << o;
    EXPECT_NE(panel(3).find("<b>Output 4</b>"), std::string::npos);
    OutputDeviceServices().WriteOutputWebPanel.Reset();
}

// Every "TheOutputState/..." key is written at save and read back at load, for each output, and
// the output type reaches the render engine.
TEST_F(OutputDevice, SettingsRoundTripThroughTheSettingsFile) {
    for (int16_t o = 0; o < 4; ++o) {
        ONEORV3STAGE* s = GetOrvaneIIIStage(o);
        s->outputType.store(o == 2 ? 11 : 103);
        s->antiAliasLevel = static_cast<int16_t>(o == 1 ? 4 : 2);
        s->hudOnOff = 0;  // the HUD's own switch is saved (none is built: 0)
        s->setFullScreenSizeAtStartup = 1;
        s->fullScreenWidthAtStartup = 1280 + o;
        s->fullScreenHeightAtStartup = 720 + o;
        std::snprintf(s->outputWindowName, sizeof s->outputWindowName, "stage %d", o);
        s->useDisplayIndex = o;
        s->setPresetAtStartup = o == 3 ? 1 : 0;
        s->currentGammaPreset = static_cast<int16_t>(o + 5);
    }
    SendDeviceMessage(kOutputDevice, kDeviceMsgSaveSettings, nullptr);
    int32_t stored = 0;
    ASSERT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/OrvIIIStageOutputOptions", 2, 4, &stored));
    EXPECT_EQ(stored, 11);
    ASSERT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/whichFullScreen", 1, 4, &stored));
    EXPECT_EQ(stored, 0);
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);

    for (int16_t o = 0; o < 4; ++o) ResetStage(o);
    orvtest::UseFreshSettingsFolder(dir.path() / "app");  // read back from the file
    SendDeviceMessage(kOutputDevice, kDeviceMsgLoadSettings, nullptr);
    for (int16_t o = 0; o < 4; ++o) {
        SCOPED_TRACE(o);
        ONEORV3STAGE* s = GetOrvaneIIIStage(o);
        EXPECT_EQ(s->outputType.load(), o == 2 ? 11 : 103);
        EXPECT_EQ(GetGLOutput(o)->stageOption.load(), o == 2 ? 11 : 103);
        EXPECT_EQ(s->antiAliasLevel, o == 1 ? 4 : 2);
        EXPECT_EQ(GetGLOutput(o)->antiAliasOption.load(), o == 1 ? 4 : 2);
        EXPECT_EQ(s->setFullScreenSizeAtStartup, 1);
        EXPECT_EQ(s->fullScreenWidthAtStartup, 1280 + o);
        EXPECT_EQ(s->fullScreenHeightAtStartup, 720 + o);
        EXPECT_EQ(std::string(s->outputWindowName), "stage " + std::to_string(o));
        EXPECT_EQ(s->useDisplayIndex, o);
        EXPECT_EQ(s->setPresetAtStartup, o == 3 ? 1 : 0);
        EXPECT_EQ(s->currentGammaPreset, o + 5);
    }
    // Output 4's stored gamma preset is applied to its display; the others' are not.
    std::vector<std::string> gamma;
    for (int16_t o = 0; o < 4; ++o)
        if (GetAppliedGammaPreset(o) >= 0) gamma.push_back(std::to_string(o) + ":" + std::to_string(GetAppliedGammaPreset(o)));
    EXPECT_EQ(gamma, (std::vector<std::string>{"3:8"}));
}

// A stored type the menu does not offer becomes "Mixed All Layers with FX" on output 1 and
// "No output" on the others; a stored "go full screen at start-up" sends output 1 full screen
// through the device's own queue.
TEST_F(OutputDevice, LoadedOutputTypesAndStartUpFullScreen) {
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/OrvIIIStageOutputOptions", 0, 50);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/OrvIIIStageOutputOptions", 1, 12);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/OrvIIIStageOutputOptions", 2, 50);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/OrvIIIStageOutputOptions", 3, 0);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/gotoFullScreenAtStartup", 0, 1);
    SendDeviceMessage(kOutputDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetOrvaneIIIStage(0)->outputType.load(), 101);
    EXPECT_EQ(GetOrvaneIIIStage(1)->outputType.load(), 12);
    EXPECT_EQ(GetOrvaneIIIStage(2)->outputType.load(), 0);
    EXPECT_EQ(GetOrvaneIIIStage(3)->outputType.load(), 0);
    EXPECT_EQ(GetQueuedOutputCueCount(), 1);
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(0), 0);
    DeviceNullProcess();
    EXPECT_EQ(GetIsOrvaneIIIFullScreen(0), 1);
}

// Settings of an older version: the 136-byte 'ovPr' record and the 4-byte 'ovSS' record of an
// output are used when its newer keys are missing; records of any other size are ignored.
TEST_F(OutputDevice, OlderRecordsApplyOnlyAtTheirExactSize) {
    auto ovPr = [](size_t size) {
        auto block = std::make_unique<std::vector<uint8_t>>(size, 0);
        uint8_t* p = block->data();
        p[2] = 0, p[3] = 102;             // output type
        p[4] = 0, p[5] = 4;               // anti-aliasing
        p[6] = 0;                         // go full screen at start-up
        p[7] = 1;                         // set full-screen size
        p[8] = 0, p[9] = 0, p[10] = 0x07, p[11] = 0x80;   // 1920
        p[12] = 0, p[13] = 0, p[14] = 0x04, p[15] = 0x38; // 1080
        p[20] = 0, p[21] = 0, p[22] = 0, p[23] = 1;       // HUD on
        std::memcpy(p + 24, "old stage name", 14);
        return block;
    };
    auto ovSS = [](size_t size) {
        // The 4-byte record's fields, as far as a block of another size holds them.
        auto block = std::make_unique<std::vector<uint8_t>>(size, 0);
        const uint8_t fields[4] = {1, 0, 0, 9};
        std::memcpy(block->data(), fields, std::min<size_t>(size, 4));
        return block;
    };
    struct Case {
        size_t prSize, ssSize;
        bool applies;
    };
    for (const Case& c : {Case{136, 4, true}, Case{137, 5, false}, Case{135, 3, false}}) {
        SCOPED_TRACE(c.prSize);
        orvtest::UseFreshSettingsFolder(dir.path() / ("app" + std::to_string(c.prSize)));
        ResetStage(1);
        ResetScreenGammaPresets();
        ResetHUDPages();
        UpdateSettingsResourceEndian(ovPr(c.prSize), SettingsType("ovPr"), kOutputRecordID + 1, 0);
        UpdateSettingsResourceEndian(ovSS(c.ssSize), SettingsType("ovSS"), kOutputGammaRecordID + 1, 0);
        SendDeviceMessage(kOutputDevice, kDeviceMsgLoadSettings, nullptr);
        ONEORV3STAGE* s = GetOrvaneIIIStage(1);
        EXPECT_EQ(s->outputType.load(), c.applies ? 102 : 0);
        EXPECT_EQ(s->antiAliasLevel, c.applies ? 4 : 0);
        EXPECT_EQ(s->setFullScreenSizeAtStartup, c.applies ? 1 : 0);
        EXPECT_EQ(s->fullScreenWidthAtStartup, c.applies ? 1920 : 0);
        EXPECT_EQ(s->fullScreenHeightAtStartup, c.applies ? 1080 : 0);
        EXPECT_EQ(s->hudOnOff, c.applies ? 1 : 0);
        EXPECT_EQ(std::string(s->outputWindowName), c.applies ? "old stage name" : "");
        EXPECT_EQ(s->setPresetAtStartup, c.applies ? 1 : 0);
        EXPECT_EQ(s->currentGammaPreset, c.applies ? 9 : 0);
        const bool hudOn = GetOrvaneHUDScreen(1, nullptr) == 1;
        const bool gamma = GetAppliedGammaPreset(1) == 9;
        EXPECT_EQ(hudOn, c.applies);
        EXPECT_EQ(gamma, c.applies);
    }
    // With the newer keys present the records are not read.
    orvtest::UseFreshSettingsFolder(dir.path() / "app-new");
    ResetStage(1);
    UpdateSettingsResourceEndian(ovPr(136), SettingsType("ovPr"), kOutputRecordID + 1, 0);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/SetPresetAtStartup", 1, 0);
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "TheOutputState/OrvIIIStageOutputOptions", 1, 11);
    SendDeviceMessage(kOutputDevice, kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetOrvaneIIIStage(1)->outputType.load(), 11);
    EXPECT_EQ(GetOrvaneIIIStage(1)->fullScreenWidthAtStartup, 0);
}

}  // namespace

namespace {

// The output panel of the device, its faces and its Show button, for the output the panel shows.
class OutputPanelFaces : public OutputDevice {};

TEST_F(OutputPanelFaces, TheDevicesPanelIsTheOutputPanelWindow) {
    const CONTROL_DEVICE* record = GetDeviceSlot(kOutputDevice);
    ASSERT_NE(record, nullptr);
    WINDOWDEF* wd = GetOutputPanelWindowDef();
    EXPECT_EQ(record->window, wd);
    EXPECT_EQ(wd->dialogID, kOutputPanelDialog);
    // Background, picture, full screen, screen on, screen number, output type, HUD, Show.
    const short items[] = {9, 9, 2, 3, 5, 6, 8, 4};
    ASSERT_EQ(wd->paneCount, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(wd->panes[i].item, items[i]) << i;
    // The panel follows the current edit; other messages and outputs leave it.
    EXPECT_EQ(SetOutputPanelCurrentEdit(3, 2), 2);
    EXPECT_EQ(SetOutputPanelCurrentEdit(2, 9), 2);
    EXPECT_EQ(SetOutputPanelCurrentEdit(1, 0), 2);
    EXPECT_EQ(SetOutputPanelCurrentEdit(2, 0), 0);
}

TEST_F(OutputPanelFaces, ButtonTextsAndColoursFollowTheOutput) {
    struct Case {
        bool full, display, hud, pressed;
        const char *fullText, *hudText;
        uint32_t fullColour, hudColour;
    };
    const uint32_t yellow = 0xFFDCDC50, green = 0xFF38DC50, blue = 0xFF425596;
    for (const Case& c : {
             Case{false, true, false, false, "Full Screen OFF", "HUD OFF", blue, blue},
             Case{true, true, false, false, "Full Screen ON", "HUD OFF", green, blue},
             Case{true, true, true, false, "Full Screen ON", "HUD ON", green, green},
             // The HUD switch reads on without a full screen on a display, but is not green.
             Case{false, true, true, false, "Full Screen OFF", "HUD ON", blue, blue},
             Case{true, false, true, false, "Full Screen OFF", "HUD ON", blue, blue},
             Case{true, true, true, true, "Full Screen ON", "HUD ON", yellow, yellow},
         }) {
        ONEORV3STAGE* s = GetOrvaneIIIStage(3);
        s->fullScreen = c.full ? 1 : 0;
        s->hasDisplay = c.display ? 1 : 0;
        SetHUDOnOff(3, c.hud ? 1 : 0);
        const OUTPUT_BUTTON_FACE full = FullScreenButtonFace(3, c.pressed);
        const OUTPUT_BUTTON_FACE hud = HUDButtonFace(3, c.pressed);
        EXPECT_EQ(full.text, c.fullText);
        EXPECT_EQ(full.colour, c.fullColour) << c.full << c.display << c.hud;
        EXPECT_EQ(hud.text, c.hudText);
        EXPECT_EQ(hud.colour, c.hudColour) << c.full << c.display << c.hud;
        EXPECT_EQ(full.keys[0] + full.keys[1], "JK");
        EXPECT_EQ(hud.keys[0] + hud.keys[1], "M,");
    }
    GetOrvaneIIIStage(3)->fullScreen = 0;
    SetHUDOnOff(3, 0);

    struct Type {
        int16_t type;
        const char* label;
    };
    for (const Type& t : {Type{12, "Separate outputs with FX"}, Type{103, "Widescreen Layers Right"},
                          Type{0, "No output"}, Type{55, "No output"}}) {
        GetOrvaneIIIStage(1)->outputType = t.type;
        EXPECT_EQ(OutputTypeLabel(1), t.label) << t.type;
    }
    EXPECT_EQ(OutputTypeLabel(7), "No output");
}

TEST_F(OutputPanelFaces, ShowOpensAndClosesTheWindowUnlessFullScreen) {
    ONEORV3STAGE* s = GetOrvaneIIIStage(1);
    s->windowVisible = 1;
    ShowButtonClick(1);
    EXPECT_EQ(s->windowVisible.load(), 0);
    ShowButtonClick(1);
    EXPECT_EQ(s->windowVisible.load(), 1);
    s->fullScreen = 1;
    ShowButtonClick(1);
    EXPECT_EQ(s->windowVisible.load(), 1) << "a full-screen output keeps its window";
    s->fullScreen = 0;
    ShowButtonClick(9);
}

}  // namespace
