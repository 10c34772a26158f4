// The slide projector device, made available through "wid/available/ektapro" as a user would,
// its projectors on one end of a socat pair: cues select slides and fade the lamp, and the far end
// reads the three-byte packets.
#include "devices/av/slide_projector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "control/dmx_registry.h"
#include "core/prefs.h"
#include "devices/av/register.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "devices/framework/settings.h"
#include "shell/startup.h"
#include "support/serial_device_fixture.h"

using namespace orv;

namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
        out += b;
    }
    return out;
}

class SlideProjector : public orvtest::SerialDeviceTest {
protected:
    void SetUp() override {
        SerialDeviceTest::SetUp();
        ASSERT_TRUE(port_.Open(dir_.path(), "ttyEkta", "farEkta"));
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelEkta);
        ASSERT_NE(row, nullptr);
        row->make();
    }
    void ResetDevice() override { ResetEktaForTests(); }
    // Makes the kind available with `count` projectors, all on the socat port.
    void Open(short count) {
        SaveIntegerPreferences(kPrefsSettings, "wid/available/ektapro", 1);
        SaveIntegerPreferences(kPrefsSettings, "wid/enable/ektapro", count);
        LoadControlPanelEnablePrefs();
        InitEktaDevice();
        ASSERT_EQ(GetNumEkta(), count);
        for (short u = 0; u < count; ++u) ASSERT_TRUE(port_.Bind(GetEktaOutputPort(u), GetEktaInputPort(u)));
    }
    static void Cue(short unit, int16_t command, int16_t data1, int16_t seconds = 0) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kEktaDevice;
        cue.DeviceID = unit;
        cue.Command = command;
        cue.Data1 = data1;
        cue.CueEnd.secs = seconds;
        ProcessSequencerOutput(&cue);
    }
    std::string Read(size_t want = 3) { return port_.Read(want); }
    std::string Quiet() { return port_.Quiet(); }
    // Four play-bar ticks: one fader step.
    static void Step() {
        for (int i = 0; i < 4; ++i) EktaRealTimeProcess();
    }
};

TEST_F(SlideProjector, TheKindIsClosedUntilMadeAvailable) {
    SaveIntegerPreferences(kPrefsSettings, "wid/enable/ektapro", 2);
    LoadControlPanelEnablePrefs();
    InitEktaDevice();
    EXPECT_EQ(GetNumEkta(), 0);
    Open(2);
    EXPECT_EQ(GetNumEkta(), 2);
}

TEST_F(SlideProjector, CuesSendTheirPackets) {
    Open(3);
    SetEktaAddress(1, 2);
    SetEktaAddress(2, 1);
    struct Case {
        short unit;
        int16_t command, data1;
        const char* bytes;
    } cases[] = {
        {1, 1, 25, "11 00 32"},      // slide 25 at address 2
        {2, 1, 1000, "0b 1e 00"},    // standby on at address 1
        {2, 1, 1001, "0b 1c 00"},    // standby off
        {0, 1, 1003, "05 04 00"},    // slide back at address 0
        {0, 1, 1002, "05 00 00"},    // forward
        {0, 2, 1023, "01 1e fe"},    // lamp to 1023 at once (next step)
        {0, 2, 512, "01 18 00"},
    };
    for (const Case& c : cases) {
        Cue(c.unit, c.command, c.data1);
        if (c.command == 2) Step();
        EXPECT_EQ(Hex(Read()), c.bytes) << c.data1;
    }
    EXPECT_EQ(GetEktaSlide(1), 25);
    EXPECT_EQ(GetEktaIntensity(0), 512);
    // The tray wraps: forward at 79 is 0, back at 0 is 79.
    Cue(1, 1, 79);
    Read();
    Cue(1, 1, 1002);
    Read();
    EXPECT_EQ(GetEktaSlide(1), 0);
    Cue(1, 1, 1003);
    Read();
    EXPECT_EQ(GetEktaSlide(1), 79);
    // A slide outside the tray, a unit beyond the projectors and other commands send nothing.
    Cue(0, 1, 200);
    Cue(0, 1, -3);
    Cue(9, 1, 5);
    Cue(0, 3, 5);
    EXPECT_EQ(Quiet(), "");
    EXPECT_EQ(GetEktaSlide(0), 0);
}

// A two-second fade from 0 to 511: one packet per step that changes the level, steps every fourth
// tick (100 ms), the last packet the exact target.
TEST_F(SlideProjector, AFadeSendsOnePacketPerLevelChange) {
    Open(1);
    Cue(0, 2, 511, 2);
    std::string last;
    int packets = 0, previous = 0;
    for (int tick = 1; tick <= 4 * 25; ++tick) {
        const int before = GetEktaIntensity(0);
        EktaRealTimeProcess();
        const int after = GetEktaIntensity(0);
        if (after == before) continue;
        EXPECT_EQ(tick % 4, 0) << "a change between steps at tick " << tick;
        EXPECT_GT(after, previous);
        previous = after;
        last = Read();
        ASSERT_EQ(last.size(), 3u);
        ++packets;
    }
    EXPECT_GE(packets, 20);
    EXPECT_LE(packets, 21);
    EXPECT_EQ(Hex(last), "01 16 fe");
    EXPECT_EQ(GetEktaIntensity(0), 511);
    EXPECT_EQ(Quiet(), "");
    // A fade to the level it already has sends nothing.
    Cue(0, 2, 511, 1);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(Quiet(), "");
}

TEST_F(SlideProjector, SettingsRecordRoundTrip) {
    Open(2);
    SetEktaAddress(1, 7);
    EktaProMessages(kDeviceMsgShutDown, nullptr);
    SettingsBlock block = LoadSettingsResource(SettingsType("EKTs"), 5001);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), 700u);
    EXPECT_EQ(GetLE16(block->data()), 7);
    SetEktaAddress(1, 0);
    *GetEktaOutputPort(1) = SERIALDEVICE{};
    EktaProMessages(kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetEktaAddress(1), 7);
    EXPECT_EQ(GetEktaOutputPort(1)->InputOutputType, kPortSerial);
    EXPECT_STREQ(GetEktaOutputPort(1)->theSerialPortName, "ttyEkta");
    // A record of another size is left alone.
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(699, 3), SettingsType("EKTs"), 5000);
    SetEktaAddress(0, 4);
    EktaProMessages(kDeviceMsgLoadSettings, nullptr);
    EXPECT_EQ(GetEktaAddress(0), 4);
}

TEST_F(SlideProjector, TheDMXPersonalityIsListedButDoesNothing) {
    Open(1);
    char* text = nullptr;
    size_t size = 0;
    std::FILE* page = open_memstream(&text, &size);
    WriteDMXDeviceChannelDefToHTML(page);
    std::fclose(page);
    const std::string html(text, size);
    std::free(text);
    EXPECT_NE(html.find("Kodak Ektapro"), std::string::npos);
    EXPECT_NE(html.find("Intensty"), std::string::npos);
    uint8_t universe[512] = {255, 255};
    EXPECT_EQ(DMXInputDeviceDoInputData(kEktaDMXInputKey, kEktaDevice, 0, 0, universe), 0);
    EXPECT_EQ(Quiet(), "");
}

}  // namespace
