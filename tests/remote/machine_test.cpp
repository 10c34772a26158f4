// The machine control device: settings in the preference file and the do-commands.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "core/folders.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/engine.h"
#include "remote/machine.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace {

using namespace orv;

std::vector<std::string> NewCommandLines(const std::vector<std::string>& before) {
    std::set<std::string> old(before.begin(), before.end());
    std::vector<std::string> out;
    for (const std::string& line : CopyLogLines(findLog(kLogCommands)))
        if (!old.count(line)) out.push_back(line);
    return out;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPreferencesStore();
        std::filesystem::create_directories(dir.path() / "app");
        SetApplicationFolders((dir.path() / "app").string());
        LoadPreferencesFile(kPrefsSettings);
        ResetMachineForTests();
        ResetDeviceListForTests();
        InitDeviceList();
        MakeOrvaneControlWindow();
        LoadControlPanelEnablePrefs();
        InitOrvaneOIBDevice();
    }
    void TearDown() override {
        ResetMachineForTests();
        ResetStartupStateForTests();
        SetGLUpdateSpeedCode(kDefaultUpdateSpeedCode);
        ResetPreferencesStore();
    }
    orvtest::TempDir dir;
};

TEST_F(Machine, SettingsLoadAndSaveThroughThePreferenceFile) {
    ASSERT_EQ(GetNumOrvOIB(), 1);
    EXPECT_EQ(GetOrvaneName(), "");
    SetOrvaneName("Stage Left Server With A Very Long Name");  // kept to 29 characters
    TheOIB.acceptPresets.store(1);
    TheOIB.remotePreviewBroadcastMode.store(2);
    TheOIB.driverWorkAround.store(0x10001);
    EXPECT_EQ(OIBDeviceMessages(kDeviceMsgSaveSettings, nullptr), 0);
    int32_t v = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "Control/AcceptPresets", 0, 4, &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/RemotePreviewBroadcast", 0, 4, &v));
    EXPECT_EQ(v, 2);
    float f = 0;
    EXPECT_TRUE(GetFloatWithKeyIndexPreferences(kPrefsSettings, "Control/test", 0, &f));
    EXPECT_FLOAT_EQ(f, 0.001f);

    ResetMachineForTests();
    InitOrvaneOIBDevice();
    RemoveSavePreferences(kPrefsSettings, "OIB/enableYUVMovies/0");
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "OIB/RemotePreviewBroadcast", 0, 3);  // out of range
    OIBDeviceMessages(kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetOrvaneName(), "Stage Left Server With A Very");
    EXPECT_TRUE(isRemotePresetAcceptEnabled());
    EXPECT_FALSE(isRemotePresetSendEnabled());
    EXPECT_TRUE(AreYUVMoviesEnabled());  // missing key: the graphics default
    EXPECT_EQ(GetATI2012BugFixOnOff(), 1);
    EXPECT_EQ(GetRemoteBroadcastMode(), 0);  // a stored 3 reads as 0...
    EXPECT_EQ(TheOIB.remotePreviewBroadcastMode.load(), 0);  // ...and is reset

    char text[64] = {};
    EXPECT_STREQ(OrvaneOIBDeviceString(nullptr, text), "  Orvane OIB");
}

TEST_F(Machine, DoCommandsRunTheirActions) {
    struct Case {
        int16_t command;
        int16_t refuse;
        bool power;  // logs that the power command is not available
    };
    const Case power[] = {{1, 0, true}, {3, 0, true}, {4, 0, true}, {1, 1, false}, {4, 1, false}};
    for (const Case& c : power) {
        TheOIB.doNotAcceptRemoteDoCommands.store(c.refuse);
        const auto before = CopyLogLines(findLog(kLogCommands));
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMachineControlDevice;
        cue.Command = c.command;
        OrvaneMachineControlUserThread(&cue);
        EXPECT_EQ(AnyContains(NewCommandLines(before), "not available on this system"), c.power) << c.command;
        EXPECT_FALSE(ApplicationQuitRequested());  // the computer commands never end the program
    }
    TheOIB.doNotAcceptRemoteDoCommands.store(0);

    THE_SEQ_CUE cue{};
    cue.DeviceType = kMachineControlDevice;
    for (int16_t c : {24, 26}) {
        cue.Command = c;
        OrvaneMachineControlUserThread(&cue);
    }
    EXPECT_TRUE(isRemotePresetAcceptEnabled());
    EXPECT_TRUE(isRemotePresetSendEnabled());
    for (int16_t c : {25, 27, 71}) {
        cue.Command = c;
        OrvaneMachineControlUserThread(&cue);
    }
    EXPECT_FALSE(isRemotePresetAcceptEnabled());
    EXPECT_FALSE(isRemotePresetSendEnabled());
    EXPECT_EQ(GetRemoteBroadcastMode(), 2);

    char text[64] = "unchanged";
    cue.Command = 1;
    EXPECT_STREQ(OrvaneMachineCommandString(&cue, text), "Shut down");
    std::strcpy(text, "unchanged");
    cue.Command = 12;
    EXPECT_STREQ(OrvaneMachineCommandString(&cue, text), "unchanged");

    cue.Command = 126;  // quit
    OrvaneMachineControlUserThread(&cue);
    EXPECT_TRUE(ApplicationQuitRequested());
}

TEST_F(Machine, CuesReachTheMainThreadThroughAPoolOfFifty) {
    // 51 update-speed commands before the main thread runs: the first 50 run in order.
    for (int16_t i = 0; i < 51; ++i) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kMachineControlDevice;
        cue.Command = 500;
        cue.Data1 = static_cast<int16_t>(i + 1);
        EXPECT_EQ(OrvaneMachineRealTimeControlOut(&cue), 1);
    }
    THE_SEQ_CUE other{};
    other.DeviceType = kMachineControlDevice;
    other.DeviceID = 1;  // no such unit: ignored
    other.Command = 24;
    OrvaneMachineRealTimeControlOut(&other);
    OrvaneMachineNullProcess();
    EXPECT_EQ(TheOIB.updateSpeedCode.load(), 50);
    EXPECT_EQ(TheOIB.speedChanged.load(), 1);
    EXPECT_FALSE(isRemotePresetAcceptEnabled());

    // Immediate entries act on the calling thread and make no cue.
    EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(302, 1), 0);
    EXPECT_EQ(OrvaneMachineReceivedRemoteDoCommand(52, 1), 0);
}

}  // namespace
