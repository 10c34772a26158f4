// The video switcher device started the way the program starts it, one unit on one end of a
// socat pair: cues and DMX levels change the wanted crosspoints, the tick's 125 ms pass writes the
// changed ones in the switcher's protocol, and the far end reads the bytes.
#include "devices/av/video_switcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/dmx_registry.h"
#include "core/seam.h"
#include "devices/av/register.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "shell/startup.h"
#include "support/popup_menus.h"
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

class VideoSwitcher : public orvtest::SerialDeviceTest {
protected:
    void SetUp() override {
        SerialDeviceTest::SetUp();
        ASSERT_TRUE(port_.Open(dir_.path(), "ttySw", "farSw"));
        InitDeviceList();
        PanelKinds().Clear();
        RegisterAVDevices();
        const PanelKindRow* row = PanelKinds().Find(kPanelExtron);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kExtronPanelKind, 2), 1);
        InitExtronDevice();
        ASSERT_EQ(GetNumExtron(), 2);
        ASSERT_TRUE(port_.Bind(GetExtronOutputPort(0), GetExtronInputPort(0)));
    }
    void ResetDevice() override { ResetExtronForTests(); }
    static void Route(short unit, int16_t destinationIndex, int16_t source) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = kExtronDevice;
        cue.DeviceID = unit;
        cue.Command = 1;
        cue.Data1 = destinationIndex;
        cue.Data2 = source;
        ProcessSequencerOutput(&cue);
    }
    std::string Read(size_t want, int ms = 2000) { return port_.Read(want, ms); }
    std::string Quiet() { return port_.Quiet(400); }
};

TEST_F(VideoSwitcher, EachProtocolSendsItsCrosspointOnce) {
    struct Case {
        int16_t type;
        int16_t destination;  // index
        int16_t source;
        const char* bytes;
    } cases[] = {
        {0, 2, 5, "73 35 3b 64 33 0d"},                 // Leitch: s5;d3\r
        {80, 7, 3, "01 83 88 81"},                      // Kramer
        {120, 0, 2, "ee 01 02"},                        // Procon
        {160, 11, 7, "72 20 31 32 20 37 0d"},           // Gefen: r 12 7\r
        {22, 0, 4, "1b 51 34 2a 31 21 0d"},             // Barco: ESC Q4*1!\r
    };
    InitRealTimeProcess();
    for (const Case& c : cases) {
        SetSwitcherType(0, c.type);
        Route(0, c.destination, c.source);
        const auto start = std::chrono::steady_clock::now();
        const std::string got = Read(std::string(c.bytes).size() / 3 + 1);
        EXPECT_EQ(Hex(got), c.bytes) << c.type;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_EQ(Quiet(), "") << "sent again: " << c.type;
    }
}

TEST_F(VideoSwitcher, ChangesOfOnePeriodGoOutTogetherInDestinationOrder) {
    SetSwitcherType(0, 100);  // Extron 8 x 8
    Route(0, 2, 6);
    Route(0, 0, 4);
    Route(0, 1, 5);
    ASSERT_EQ(ExtronDataOut(0, 1, 0), 1);  // the tick's pass
    EXPECT_EQ(Read(21), "\x1bQ4*1!\r\x1bQ5*2!\r\x1bQ6*3!\r");
    // Source 9 of 8 sends nothing; a later source 2 for the same destination sends.
    Route(0, 3, 9);
    ExtronDataOut(0, 1, 0);
    EXPECT_EQ(Quiet(), "");
    Route(0, 3, 2);
    ExtronDataOut(0, 1, 0);
    EXPECT_EQ(Read(7), "\x1bQ2*4!\r");
    // Out of range or another command: nothing.
    Route(0, 16, 1);
    Route(0, -1, 1);
    Route(5, 0, 1);
    THE_SEQ_CUE other{};
    other.DeviceType = kExtronDevice;
    other.Command = 2;
    other.Data2 = 3;
    ProcessSequencerOutput(&other);
    ExtronDataOut(0, 1, 0);
    EXPECT_EQ(Quiet(), "");
    // A Barco 4 x 1 looks at the first destination only.
    SetSwitcherType(0, 21);
    EXPECT_EQ(GetSwitcherDestinations(0), 1);
    Route(0, 1, 3);
    ExtronDataOut(0, 1, 0);
    EXPECT_EQ(Quiet(), "");
}

// The cue cells' menus pop up as the device framework pops them in the program, on an offscreen
// toolkit, answered by a person's press, drag and release.
class VideoSwitcherMenus : public orvtest::WithPopUpMenus<VideoSwitcher> {};

TEST_F(VideoSwitcherMenus, CueCellsChooseUnitDestinationAndSource) {
    SetSwitcherType(0, 21);  // Barco 4 x 1
    THE_SEQ_CUE cue{};
    cue.DeviceType = kExtronDevice;
    cue.Command = 1;
    ChooseRowsBelow(2);  // the third item below unit 1
    EXPECT_EQ(GetEditType(1, &cue, nullptr), 0) << "only 2 units: item 3 is no unit";
    EXPECT_EQ(cue.DeviceID, 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Switcher 1", "Switcher 2"}));
    ChooseRowsBelow(2);
    EXPECT_EQ(GetEditType(2, &cue, nullptr), 1);
    // Destination 3 is beyond the Barco 4 x 1's one destination: no source menu.
    ASSERT_EQ(Shown().size(), 16u);
    EXPECT_EQ(Shown().front(), "Dest 1");
    EXPECT_EQ(cue.Data1, 2);
    SetSwitcherType(0, 100);  // Extron 8 x 8
    ChooseRowsBelow(0);  // destination 3 again, under the pointer
    // The source menu opens where the release left the pointer, its first item there, and stays
    // open after that release: a click on its fifth row chooses source 5.
    const Point released{300 + 2, 200 + 10};
    platform::ScriptClick(platform::ScriptNowMs() + 600, Point{static_cast<short>(released.v + 4 * orvtest::kPopUpMenuRow + orvtest::kPopUpMenuRow / 2), released.h});
    EXPECT_EQ(GetEditType(2, &cue, nullptr), 1);
    EXPECT_EQ(cue.Data1, 2);
    ASSERT_EQ(Shown().size(), 8u);
    EXPECT_EQ(Shown().back(), "Source 8");
    EXPECT_EQ(cue.Data2, 5);
}

TEST_F(VideoSwitcher, DMXLevelsSelectSources) {
    SetSwitcherType(0, 84);  // Kramer 16 x 16
    uint8_t u[512] = {};
    auto level = [&](int dest, uint8_t v) {
        u[100 + dest - 1] = v;
        return DMXInputDeviceDoInputData(kSwitcherDMXInputKey, kExtronDevice, 0, 100, u);
    };
    EXPECT_EQ(level(4, 13), 1);
    EXPECT_EQ(GetWantedSource(0, 3), 1);
    EXPECT_EQ(level(4, 8), 0);
    EXPECT_EQ(GetWantedSource(0, 3), 1);
    EXPECT_EQ(level(4, 255), 0);  // source 49 of 16
    EXPECT_EQ(GetWantedSource(0, 3), 1);
    EXPECT_EQ(level(4, 20), 1);
    EXPECT_EQ(GetWantedSource(0, 3), 2);
    ExtronDataOut(0, 1, 0);
    EXPECT_EQ(Hex(Read(4)), "01 82 84 81");
    // A universe too short for the 16 channels, and a unit that is not enabled.
    EXPECT_EQ(DMXInputDeviceDoInputData(kSwitcherDMXInputKey, kExtronDevice, 0, 505, u), 0);
    EXPECT_EQ(DMXInputDeviceDoInputData(kSwitcherDMXInputKey, kExtronDevice, 4, 100, u), 0);
}

}  // namespace
