// The video-input and sound-input panels in the offscreen window toolkit: they open with their
// device, show the on-state in their pictures and status box, their buttons switch the input, and
// a switch made elsewhere (the remote) reaches the panel at the next idle pass.
#include <gtest/gtest.h>

#include "liveinput/input_panels.h"
#include "liveinput/register.h"
#include "shell/register.h"
#include "remote/remote_seams.h"
#include "sound_world.h"
#include "support/toolkit_fixture.h"
#include "video_world.h"

namespace orv {
namespace {

using orvtest::ScriptedDevice;

// The lamp of both panel pictures (dark off, green on) and a point inside the status box.
constexpr int kLampH = 228, kLampV = 18;
constexpr int kBoxH = 100, kBoxV = 18;
constexpr int kButtonH = 275, kButtonV = 18;

bool Green(uint32_t rgb) { return ((rgb >> 8) & 255) > 0x90 && ((rgb >> 16) & 255) < 0x60; }
bool LightBox(uint32_t rgb) { return ((rgb >> 16) & 255) > 0xA0 && ((rgb >> 8) & 255) > 0xA0; }

class InputPanels : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        RegisterShell();      // the pane kinds of the panels
        RegisterLiveInput();  // the panels' idle-pass work, as in the program
    }
    void TearDown() override {
        ResetInputPanelsForTest();
        orvtest::ToolkitTest::TearDown();
    }
    static uint32_t Pixel(const WINDOWDEF* wd, int h, int v) { return wd->dialog->GetPort().PixelAt(h, v) & 0xFFFFFF; }
    // One pass of the interface timer.
    static void Idle() {
        platform::AdvanceScriptClock(200);
        ApplUpdate(0);
        Pump(50);
    }
    void Click(const WINDOWDEF* wd, int h, int v) {
        platform::ScriptClick(platform::ScriptNowMs() + 20, G(wd->dialog, h, v));
        Pump();
    }
};

TEST_F(InputPanels, TheVideoInputPanelShowsAndSwitchesTheInput) {
    platform::media::SetCaptureDevicesForTest({ScriptedDevice("Cam", 64, 48)});
    orvtest::VideoWorld world(1);
    orvtest::VideoWorld::UseDevice(0, 0, "Cam", "In");
    WINDOWDEF* wd = GetSGWindowDef();
    ASSERT_NE(wd->dialog, nullptr) << "the panel opened with the device";
    EXPECT_EQ(SGMessages(kDeviceMsgRowHeight, nullptr), 36);
    WDDrawContents(wd->dialog);
    EXPECT_FALSE(Green(Pixel(wd, kLampH, kLampV))) << "off: the dark lamp";
    EXPECT_TRUE(LightBox(Pixel(wd, kBoxH + 60, kBoxV - 8))) << "off: the status box reads \"No Input\"";

    Click(wd, kButtonH, kButtonV);
    EXPECT_EQ(GetIsVideoInputOn(0), 1) << "the button switched the input on";
    EXPECT_NE(GetSGInputPanel(0)->capture.channels[0].capture, nullptr);
    EXPECT_TRUE(Green(Pixel(wd, kLampH, kLampV)));
    int32_t stored = 0;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "VideoInput/inputOn", 0, 1, &stored));
    EXPECT_EQ(stored, 1) << "the click saved the input's settings";

    // The remote switches it off: the panel follows at the next idle pass, with item 3 erased.
    MachineCommands().RemoteVideoInputOnOff(201, 0);
    Idle();
    EXPECT_EQ(GetSGInputPanel(0)->shownOn, 0);
    EXPECT_FALSE(Green(Pixel(wd, kLampH, kLampV)));
    Click(wd, kButtonH, kButtonV);
    Click(wd, kButtonH, kButtonV);
    EXPECT_EQ(GetIsVideoInputOn(0), 0) << "two clicks: on and off again";
    EXPECT_EQ(GetSGInputPanel(0)->capture.channels[0].capture, nullptr);
}

TEST_F(InputPanels, NoVideoInputsNoPanel) {
    orvtest::VideoWorld world(0);
    EXPECT_EQ(GetSGWindowDef()->dialog, nullptr);
}

TEST_F(InputPanels, TheSoundInputPanelShowsTheStatusAndSwitchesTheInput) {
    orvtest::SoundWorld world;
    world.UseNoInput();
    world.StartPanel();
    WINDOWDEF* wd = GetSoundInputWindowDef();
    ASSERT_NE(wd->dialog, nullptr) << "the panel opened with the device";
    EXPECT_EQ(AudioInputDeviceMessages(kDeviceMsgRowHeight, nullptr), 36);
    WDDrawContents(wd->dialog);
    EXPECT_FALSE(Green(Pixel(wd, kLampH, kLampV)));
    EXPECT_FALSE(LightBox(Pixel(wd, kBoxH + 60, kBoxV - 8))) << "off: no status box";

    // On without input hardware: the switch stays on and the box says so.
    Click(wd, kButtonH, kButtonV);
    EXPECT_EQ(GetIsOrvaneSoundInputOn(0), 1);
    EXPECT_NE(GetSoundInputStatus(0), 0);
    EXPECT_EQ(SoundInputInfoText(), "No sound input hardware");
    EXPECT_TRUE(Green(Pixel(wd, kLampH, kLampV)));
    EXPECT_TRUE(LightBox(Pixel(wd, kBoxH + 60, kBoxV - 8)));

    // A switch made elsewhere redraws the panel at the next idle pass.
    OrvaneSoundInputTurnOnOff(0, false);
    Idle();
    EXPECT_FALSE(Green(Pixel(wd, kLampH, kLampV)));
}

}  // namespace
}  // namespace orv
