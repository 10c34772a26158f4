#include "devices/framework/port_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/wiring.h"
#include "framework_fixture.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

PORT_MENU_SOURCES Sources() {
    PORT_MENU_SOURCES s;
    s.haveMidi = true;
    s.midiTexts = {"Uno-Port 1", "Keys"};
    s.midiIDs = {4242, 77};
    s.serialTexts = {"ttyS0 9600 8N1", "ttyUSB0 (deck)"};
    s.serialNames = {"ttyS0", "ttyUSB0"};
    s.ipTexts = {"1 TCP 127.0.0.1:9000"};
    return s;
}

std::vector<std::string> Texts(const std::vector<PORT_MENU_ITEM>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.text);
    return out;
}

class PortMenus : public orvtest::FrameworkTest {};

TEST_F(PortMenus, PortMenuListsEveryPortKindInItsOrder) {
    SERIALDEVICE port{};
    port.InputOutputType = kPortSerial;
    port.UseSerialPort = 1;
    port.flags = kBindingIsInput;
    auto items = BuildPortMenu(&port, Sources());
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"No Input", "-", "OSX  Midi", "Uno Port 1", "Keys", "-",
                                                      "OSX  Serial Setup ...", "Serial Ports", "ttyS0 9600 8N1",
                                                      "ttyUSB0  deck)", "TCPIP Ports", "1 TCP 127.0.0.1:9000"}));
    int marked = 0;
    for (const auto& i : items) marked += i.marked;
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(items[9].marked);

    // Nothing present: the stand-in headers, an output binding's first item.
    port.flags = 0;
    items = BuildPortMenu(&port, PORT_MENU_SOURCES{});
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"No Output", "-", "No OSX Midi Ports", "-", "OSX  Serial Setup ...",
                                                      "No OSX Serial Ports", "TCPIP Ports"}));
}

TEST_F(PortMenus, ChoicesChangeTheBinding) {
    const auto sources = Sources();
    SERIALDEVICE port{};
    const auto items = BuildPortMenu(&port, sources);
    EXPECT_EQ(ApplyPortMenuChoice(&port, items[4], sources), 1);  // "Keys"
    EXPECT_EQ(port.InputOutputType, kPortMidi);
    EXPECT_EQ(port.UseSerialPort, 1);
    EXPECT_EQ(port.uniqueID, 77);
    EXPECT_EQ(ApplyPortMenuChoice(&port, items[9], sources), 1);  // ttyUSB0
    EXPECT_EQ(port.InputOutputType, kPortSerial);
    EXPECT_STREQ(port.theSerialPortName, "ttyUSB0");
    EXPECT_EQ(ApplyPortMenuChoice(&port, items[11], sources), 1);  // IP port 1
    EXPECT_EQ(port.InputOutputType, kPortIP);
    EXPECT_EQ(port.UseSerialPort, 0);
    EXPECT_EQ(ApplyPortMenuChoice(&port, items[6], sources), 2);   // setup dialog
    EXPECT_EQ(ApplyPortMenuChoice(&port, items[7], sources), 0);   // header: nothing
    EXPECT_EQ(port.InputOutputType, kPortIP);
    // A port that went away since the menu was built changes nothing.
    EXPECT_EQ(ApplyPortMenuChoice(&port, items[9], PORT_MENU_SOURCES{}), 0);
    EXPECT_EQ(ApplyPortMenuChoice(&port, items[0], sources), 1);
    EXPECT_EQ(port.InputOutputType, kPortOff);
}

// The program's wiring on an offscreen toolkit: the port pop-ups are the toolkit's pop-up menus
// over the mouse, chosen with scripted presses.
class PortPopUps : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        WireProgram(WiringOptions{.startWindowToolkit = false});
    }
    void TearDown() override {
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // A press at `at`, a move to the middle of the row `rows` rows below the item under the
    // point (the current one), and the release there.
    static void PressAndReleaseRowsBelow(Point at, int rows) {
        orvtest::ScriptPressDragRelease(at, Point{static_cast<short>(at.v + rows * 18 + 2), static_cast<short>(at.h + 10)});
        while (!platform::MouseButtonIsDown()) {
        }
    }
    const Point at{200, 300};
};

TEST_F(PortPopUps, ChannelMenuAndSharedInputOutputBindings) {
    const auto channels = BuildChannelMenu();
    ASSERT_EQ(channels.size(), 17u);
    EXPECT_EQ(channels[0], "Off");
    EXPECT_EQ(channels[10], "Channel 10 ");
    SERIALDEVICE in{}, out{};
    PressAndReleaseRowsBelow(at, 10);  // from "Off" down to "Channel 10 "
    ChooseSerialInputOutputpDevice(2, &in, &out, nullptr);
    EXPECT_EQ(platform::LastPopUpMenu().items.size(), 17u);
    EXPECT_EQ(in.MidiChannel, 10);
    EXPECT_EQ(out.MidiChannel, 10);
    PressAndReleaseRowsBelow(at, 30);  // released below the menu: nothing chosen
    ChooseSerialpDevice(2, &in, nullptr);
    EXPECT_EQ(in.MidiChannel, 10);
    ApplyChannelMenuChoice(&in, 40);  // out of range: ignored
    EXPECT_EQ(in.MidiChannel, 10);
    EXPECT_EQ(SerialChannelTextString(&in), "10");
    in.MidiChannel = 3;
    EXPECT_EQ(SerialChannelTextString(&in), " 3");
    SERIALDEVICE none{};
    none.DeviceType = 1;
    EXPECT_EQ(SerialDeviceTextString(&none), "No Input");
}

}  // namespace
