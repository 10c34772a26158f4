// The script device started the way the program starts it, on a system without a scripting
// component: it registers and says so, its cues queue nothing, the shell's script service logs
// once and runs nothing, and the retired web remote kind never opens.
#include "devices/av/script_device.h"

#include <gtest/gtest.h>

#include <string>

#include "core/logs.h"
#include "devices/av/register.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "shell/startup.h"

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
    static int LogCount(const std::string& text) {
        int n = 0;
        for (const std::string& line : CopyLogLines(findLog(kLogStartup))) n += line.find(text) != std::string::npos;
        return n;
    }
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

}  // namespace
