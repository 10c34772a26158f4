// The script device started the way the program starts it, on a system without a scripting
// component: it registers and says so, its cues queue nothing, the shell's script service logs
// once and runs nothing, and the retired web remote kind never opens.
#include "devices/av/script_device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/logs.h"
#include "core/util.h"
#include "devices/av/register.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/ports.h"
#include "sequencer/fileref.h"
#include "shell/appleevents.h"
#include "shell/filedialogs.h"
#include "shell/startup.h"
#include "support/startup_log.h"

using namespace orv;

namespace {

class ScriptDevice : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        orvtest::StartTheSequencer();
        RegisterDeviceFramework();
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
        for (PanelKind k : {kPanelApplescript, kPanelWebRemote}) {
            const PanelKindRow* row = PanelKinds().Find(k);
            ASSERT_NE(row, nullptr);
            row->make();
        }
    }
    void TearDown() override {
        ResetScriptDeviceForTests();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
    static int LogCount(const char* text) { return static_cast<int>(orvtest::StartupLogLinesWith(text).size()); }
};

TEST_F(ScriptDevice, RegistersSaysNotAvailableAndRunsNothing) {
    ASSERT_EQ(SetNumberControlPanelDevices(kScriptPanelKind, 1), 1);
    InitScriptDevice();
    ASSERT_TRUE(IsDeviceRegistered(kScriptDevice));
    EXPECT_EQ(GetScriptStatusText(), "Applescript not available");
    THE_SEQ_CUE cue{};
    cue.DeviceType = kScriptDevice;
    cue.Command = 1;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    EXPECT_EQ(GetQueuedScriptCues(), 0);
    char text[256] = "";
    EXPECT_STREQ(GetCommandString(&cue, text), "No script");

    const int before = LogCount("script text not run");
    AVDeviceStartup().RunScriptFromText("quit");
    AVDeviceStartup().RunScriptFromText("activate");
    EXPECT_EQ(LogCount("script text not run"), before + 1);

    // The retired web remote registers nothing, whatever its setting asks.
    SetNumberControlPanelDevices(kWebRemotePanelKind, 1);
    InitWebRemoteDevice();
    EXPECT_FALSE(IsDeviceRegistered(52));
}

// The file dialog answers as a person would: the path in `gChosen`, or Cancel when it is empty.
std::string gChosen;
bool AnswerFileDialog(FileDialogKind kind, std::string* path) {
    if (kind != kFileDialogOpen || gChosen.empty()) return false;
    *path = gChosen;
    return true;
}

// The command cell of a script cue asks for its script file; the chosen file is the cue's, shown
// by name and kept through the cue's text form; Cancel keeps the file it had.
TEST_F(ScriptDevice, TheCommandCellChoosesTheScriptFile) {
    ASSERT_EQ(SetNumberControlPanelDevices(kScriptPanelKind, 1), 1);
    InitScriptDevice();
    const std::string file = (dir_.path() / "Lights Up.scpt").string();
    std::ofstream(file) << "script";
    SetFileDialogScript(&AnswerFileDialog);
    THE_SEQ_CUE cue{};
    cue.DeviceType = kScriptDevice;
    cue.Command = 1;
    gChosen = file;
    EXPECT_EQ(GetEditType(2, &cue, nullptr), 4);
    const auto* spec = static_cast<const FILE_SPEC*>(cue.SpecialCueData);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->path(), file);
    char text[256] = "";
    EXPECT_STREQ(GetCommandString(&cue, text), "Lights Up.scpt");
    char* form = static_cast<char*>(ScriptSpecialData(4, &cue, nullptr));
    ASSERT_NE(form, nullptr);
    EXPECT_NE(std::string(form).find("Lights Up.scpt"), std::string::npos);
    FreeString(form);

    gChosen.clear();  // Cancel
    EXPECT_EQ(GetEditType(8, &cue, nullptr), 4);
    EXPECT_EQ(static_cast<const FILE_SPEC*>(cue.SpecialCueData)->name, "Lights Up.scpt");
    // The device cell and cues of other commands ask nothing.
    gChosen = file;
    EXPECT_EQ(GetEditType(1, &cue, nullptr), 0);
    THE_SEQ_CUE other{};
    other.DeviceType = kScriptDevice;
    other.Command = 0;
    EXPECT_EQ(GetEditType(2, &other, nullptr), 0);
    EXPECT_EQ(other.SpecialCueData, nullptr);
    SetFileDialogScript(nullptr);
    ScriptSpecialData(2, &cue, nullptr);
    EXPECT_EQ(cue.SpecialCueData, nullptr);
}

// A command string starts with no reply mode, whatever it then does.
TEST_F(ScriptDevice, CommandStringsResetTheReplyMode) {
    for (const char* text : {"cuelist:searchandplay", "play,5)", "cuelist,searchandplay,99)"}) {
        SetUserReply(2);
        ProcessRemoteCommandStrings(text, nullptr);
        EXPECT_EQ(GetUserReply(), 0) << text;
    }
}

}  // namespace
