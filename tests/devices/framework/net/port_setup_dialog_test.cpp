// The port setup dialog: the count menu and pane text, the Type column's areas and choices, and
// the dialog itself run on a headless toolkit with scripted keys and clicks (OK applies, Cancel
// leaves the ports as they were).
#include "devices/framework/net/port_setup_dialog.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/lists.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/port_list.h"
#include "devices/framework/ports.h"
#include "devices/framework/register.h"
#include "devices/framework/serialports.h"
#include "shell/register.h"
#include "shell/window/GridList.h"
#include "shell/window/Menus.h"
#include "support/socat_pair.h"
#include "support/test_support.h"
#include "support/toolkit_fixture.h"

using namespace orv;
using platform::ScriptClick;
using platform::ScriptDrag;
using platform::ScriptKey;
using platform::ScriptNowMs;

namespace {

class PortSetupDialog : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        RegisterDeviceFramework();
        ResetTCPIPPortsForTest();
        setSocketsTCPIPPortParameter(0, "127.0.0.1", "Lights", 4000, 1, kUDPPort);
        setSocketsTCPIPPortParameter(1, "", "Show", 4001, 1, kTCPServerPort);
        SetTCPIPPortCountForTest(2);
        SetSaveSocketTCPIPPortCount(2);
    }
    void TearDown() override {
        ShutdownSocketsTCPIP();
        ResetTCPIPPortsForTest();
        DeleteAllListElements(GetSerialPortsLinkedList());
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    static std::string Address(short index) {
        char address[257] = {}, name[257] = {};
        uint16_t port = 0;
        int16_t on = 0, type = 0;
        getSocketsTCPIPPortParameters(index, address, name, &port, &on, &type);
        return address;
    }
    // The global point `dx`, `dy` into the dialog's item `item`.
    static Point ItemPoint(short item, short dx = 5, short dy = 5) {
        const platform::DialogTemplate* t = platform::FindDialogTemplate(kSerialSetupDialog);
        const Rect r = t->items[static_cast<size_t>(item - 1)].rect;
        return Point{static_cast<short>(t->bounds.top + r.top + dy), static_cast<short>(t->bounds.left + r.left + dx)};
    }
};

}  // namespace

TEST_F(PortSetupDialog, CountMenuOffersNoneToEightyAndTheChoiceIsOnlySaved) {
    short count = 2;
    PULLDOWNMENU b;
    b.value = &count;
    char text[kPullDownTextSize] = {};
    b.text = text;
    ASSERT_EQ(EditTCPIPCountMenu(0, &b), 1);
    EXPECT_EQ(b.count, 80);
    const struct {
        short index;
        const char* text;
    } rows[] = {{0, "No TCPIP Ports"}, {1, "1 TCPIP Port"}, {4, "4 TCPIP Ports"}, {80, "80 TCPIP Ports"}};
    for (const auto& r : rows) {
        b.index = r.index;
        EditTCPIPCountMenu(1, &b);
        EXPECT_STREQ(text, r.text);
    }
    EXPECT_EQ(EditTCPIPCountMenu(2, &b), 3) << "the current entry is the count";
    b.result = kTemporaryPullDownMenuID * 65536 + 5;  // the fifth entry: 4 ports
    EditTCPIPCountMenu(3, &b);
    EXPECT_EQ(count, 4);

    SetSaveSocketTCPIPPortCount(4);
    EXPECT_EQ(SerialOptionsText().rfind("4 TCPIP Serial Ports. This Mac is ", 0), 0u) << SerialOptionsText();
    EXPECT_EQ(getTCPIPSerialPortCount(), 2) << "the live count changes at the next start";
}

TEST_F(PortSetupDialog, TypeColumnAreasAndChoices) {
    ONE_PORT_ENTRY ip{};
    ip.portKind = kPortEntryIP;
    ip.portType = kUDPPort;
    EXPECT_EQ(PortTypeArea(ip, 10), 0);    // address
    EXPECT_EQ(PortTypeArea(ip, 130), 1);   // port number
    EXPECT_EQ(PortTypeArea(ip, 200), 2);   // type menu
    const struct {
        short item;
        int16_t type;
    } types[] = {{1, kTCPClientPort}, {2, kTCPServerPort}, {3, kHTTPClientPort}, {4, kHTTPClientPort}, {5, kUDPPort}};
    for (const auto& t : types) {
        ApplyPortTypeChoice(&ip, 2, t.item);
        EXPECT_EQ(ip.portType, t.type) << "item " << t.item;  // 4 is the separator: no change
    }

    ONE_PORT_ENTRY serial{};
    serial.portKind = kPortEntrySerial;
    serial.serialSettings.mode = 2;
    EXPECT_EQ(PortTypeArea(serial, 10), 0);
    EXPECT_EQ(PortTypeArea(serial, 40), 1);
    EXPECT_EQ(PortTypeArea(serial, 140), 4);
    ApplyPortTypeChoice(&serial, 0, 5);  // preset 5
    EXPECT_EQ(PortViewCellText(serial, 2), "38400 8 bits 1s Odd parity");
    ApplyPortTypeChoice(&serial, 1, 6);  // rate 9600
    ApplyPortTypeChoice(&serial, 4, 1);  // no parity
    EXPECT_EQ(PortViewCellText(serial, 2), "9600 8 bits 1s None parity");
}

TEST_F(PortSetupDialog, CancelKeepsThePortsAndOkAppliesTheEdits) {
    // Cancel: an address typed into the list stays in the list only.
    ScriptKey(ScriptNowMs() + 200, 27);
    EXPECT_EQ(NewCommsToolboxSerialSetup(), 0);
    ASSERT_EQ(GetLinkedListElementCount(GetSerialPortsLinkedList()) >= 2, true);
    GRID_COLUMN* type = ULMSearchForColumnID(PortViewForDialog(), 2);
    ASSERT_NE(type, nullptr);
    const short line = PortViewForDialog()->lineHeight;
    ASSERT_GT(line, 0);
    // The second row's Type cell, in its address area: the in-place editor opens; type and confirm.
    const Point at = ItemPoint(3, static_cast<short>(type->left - platform::FindDialogTemplate(kSerialSetupDialog)->items[2].rect.left + 10),
                               static_cast<short>(PortViewForDialog()->titleHeight + line + line / 2));
    double t = ScriptNowMs() + 200;
    ScriptClick(t, at);
    for (char c : std::string("127.0.0.9")) ScriptKey(t += 60, static_cast<uint8_t>(c));
    ScriptKey(t += 100, 13);   // the editor's OK
    ScriptKey(t += 300, 27);   // the dialog's Cancel
    EXPECT_EQ(NewCommsToolboxSerialSetup(), 0);
    ASSERT_NE(PortListEntry(1), nullptr);
    EXPECT_STREQ(PortListEntry(1)->address, "127.0.0.9") << "the edit is in the list";
    EXPECT_EQ(Address(1), "") << "Cancel leaves the port as it was";

    // OK: the same edit reaches the port.
    t = ScriptNowMs() + 200;
    ScriptClick(t, at);
    for (char c : std::string("127.0.0.9")) ScriptKey(t += 60, static_cast<uint8_t>(c));
    ScriptKey(t += 100, 13);
    ScriptClick(t += 300, ItemPoint(1));  // OK
    EXPECT_EQ(NewCommsToolboxSerialSetup(), 1);
    EXPECT_EQ(Address(1), "127.0.0.9");
    EXPECT_EQ(Address(0), "127.0.0.1");
}

namespace {

// A serial port of the list is a socat pseudo-terminal: what OK applies reaches the terminal
// itself, as `stty -F` reads it.
class PortSetupDialogPeer : public PortSetupDialog {
protected:
    void TearDown() override {
        ShutDownSerialPorts();
        SetExtraSerialPortPaths({});
        PortSetupDialog::TearDown();
    }
    static std::string Stty(const std::string& path) {
        std::string out;
        if (FILE* p = ::popen(("stty -a -F " + path + " 2>&1").c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, p)) out += line;
            ::pclose(p);
        }
        return out;
    }
    static bool Has(const std::string& settings, const std::string& word) {
        return (" " + settings + " ").find(" " + word + " ") != std::string::npos ||
               settings.find(" " + word + "\n") != std::string::npos || settings.find("\n" + word + " ") != std::string::npos;
    }
    // Presses on the serial row's preset area and lets go over the preset menu's item 5.
    static void ChoosePreset5(double t) {
        GRID_VIEW* view = PortViewForDialog();
        GRID_COLUMN* type = ULMSearchForColumnID(view, 2);
        ASSERT_NE(type, nullptr);
        const platform::DialogTemplate* tpl = platform::FindDialogTemplate(kSerialSetupDialog);
        const short listLeft = tpl->items[2].rect.left;
        const short line = view->lineHeight;
        const short dx = static_cast<short>(type->left - listLeft + 10);
        const short rowTop = static_cast<short>(view->titleHeight + 2 * line);  // the third row: IP ports first
        const Point press = ItemPoint(3, dx, static_cast<short>(rowTop + line / 2));
        const platform::Menu* presets = platform::FindMenuResource(214);
        ASSERT_NE(presets, nullptr);
        ASSERT_GE(presets->items.size(), 5u);
        const int item = std::max(18, presets->fontSize + 6);
        const Point fifth = ItemPoint(3, static_cast<short>(dx + 10), static_cast<short>(rowTop + 4 * item + item / 2));
        // The list pops the presets up once the click on the cell has ended; the menu then stays
        // open for a click on its fifth item.
        ScriptDrag(t, {press, press}, 80);
        ScriptClick(t + 600, fifth);
    }
};

}  // namespace

TEST_F(PortSetupDialogPeer, OkRestartsTheSerialPortAtThePresetRateAndCancelChangesNothing) {
    if (!orvtest::HaveProgram("socat") || !orvtest::HaveProgram("stty")) GTEST_SKIP() << "socat or stty is not installed";
    orvtest::SocatPair pair(dir.path(), "ttyA", "farA");
    ASSERT_TRUE(pair.ok());
    SetExtraSerialPortPaths({pair.a()});
    StartupSerialPorts();
    const short index = CheckForOSXSerialPortName("ttyA");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(Has(Stty(pair.a()), "9600")) << Stty(pair.a());

    // A first opening lays the list out (its line and title heights place the clicks below).
    ScriptKey(ScriptNowMs() + 200, 27);
    EXPECT_EQ(NewCommsToolboxSerialSetup(), 0);

    // Cancel: the preset is chosen in the list, the terminal keeps its rate.
    ChoosePreset5(ScriptNowMs() + 200);
    ScriptKey(ScriptNowMs() + 1500, 27);
    EXPECT_EQ(NewCommsToolboxSerialSetup(), 0);
    ASSERT_NE(PortListEntry(2), nullptr);
    EXPECT_EQ(PortViewCellText(*PortListEntry(2), 2), "38400 8 bits 1s Odd parity") << "the choice is in the list";
    EXPECT_TRUE(Has(Stty(pair.a()), "9600") && Has(Stty(pair.a()), "-parodd")) << Stty(pair.a());
    EXPECT_EQ(GetOSXSerialSetting(index)->rate, 6);

    // OK: the ports restart and the terminal runs at 38400, 8 bits, one stop bit, odd parity.
    ChoosePreset5(ScriptNowMs() + 200);
    ScriptClick(ScriptNowMs() + 1500, ItemPoint(1));
    EXPECT_EQ(NewCommsToolboxSerialSetup(), 1);
    const std::string settings = Stty(pair.a());
    EXPECT_TRUE(Has(settings, "38400")) << settings;
    // A pseudo-terminal keeps no parity enable (its driver clears it on every change); the odd
    // parity flag the program set stays.
    EXPECT_TRUE(Has(settings, "parodd") && Has(settings, "cs8") && Has(settings, "-cstopb")) << settings;
}
