/*
 * Checks the TCPIP port panel by writing counts, error codes and connection flags straight into
 * port records and comparing the texts, fills and lamp answers that come back. The fixture clears
 * the framework, the port table and the panel state before and after each test, so the device
 * registration and port count start fresh. Tests fill table slots through the Port helper, then
 * ask the panel by zero-based port index. Except for the ping, which may need an echo socket,
 * nothing here depends on network traffic.
 */
#include "devices/framework/tcpip_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/framework/device_table.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/ping.h"
#include "platform/net/sockets.h"

using namespace orv;

namespace {

class TCPIPPanel : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetFramework();
        InitDeviceList();
        ResetTCPIPPortsForTest();
        ResetTCPIPPanelForTests();
    }
    void TearDown() override {
        ResetTCPIPPanelForTests();
        ResetTCPIPPortsForTest();
        orvtest::ResetFramework();
    }
    // Configures port `index` without starting it.
    ONETCPIPPORT* Port(short index, int16_t type, const char* address, uint16_t tcpPort, const char* name) {
        setSocketsTCPIPPortParameter(index, address, name, tcpPort, 1, type);
        // The count becomes index + 1, so several ports must be configured in ascending order:
        // after Port(2, ...) it is 3, and a later Port(0, ...) would set it back to 1.
        SetTCPIPPortCountForTest(static_cast<short>(index + 1));
        return GetTCPIPSocketPortForStatus(index);
    }
};

}  // namespace

TEST_F(TCPIPPanel, WithoutIPPortsNoDeviceAndNoRows) {
    InitTCPIPDevice();
    EXPECT_EQ(GetNumTCPIPPanels(), 0);
    EXPECT_EQ(IsDeviceRegistered(kTCPIPPortDevice), 0);
}

TEST_F(TCPIPPanel, OneInstancePerPortWhateverTheEnableTable) {
    Port(0, kUDPPort, "127.0.0.1", 7000, "Lights");
    Port(1, kTCPServerPort, "", 7001, "Show");
    Port(2, kHTTPClientPort, "127.0.0.1", 8081, "Web");
    MakeTCPIPSerialControlWindow();
    InitTCPIPDevice();
    EXPECT_EQ(GetNumTCPIPPanels(), 3);
    EXPECT_NE(IsDeviceRegistered(kTCPIPPortDevice), 0);
    char text[64] = {};
    EXPECT_STREQ(RouterDeviceString(nullptr, text), "TCPIP Serial port");
    EXPECT_GT(RouterSerialDeviceMessages(kDeviceMsgRowHeight, nullptr), 0);
}

// What each kind of port shows, connected or not, with and without error codes.
TEST_F(TCPIPPanel, PaneTextsFollowTypeConnectionAndErrors) {
    // UDP puts its error codes behind the counts, and only when one is nonzero. The other kinds
    // use the separate errors text: an unconnected one shows it even with all zeros, a connected
    // TCP server without errors leaves it empty.
    struct Case {
        int16_t type;
        const char* address;
        bool connected;
        int32_t rxError;
        const char* info;
        const char* connection;
        const char* counts;
        const char* errors;
    } cases[] = {
        {kUDPPort, "127.0.0.1", false, 0, "127.0.0.1:7000 Lights", "UDP", "Tx 3 Rx 4", ""},
        {kUDPPort, "127.0.0.1", false, 32, "127.0.0.1:7000 Lights", "UDP", "Tx 3 Rx 4 ( Init:0 Rx:32 Tx:0 Cnt:0)", ""},
        {kTCPServerPort, "", false, 0, "no Address:7000 Lights", "Waiting", "", "(: Init:0 Rx:0 Tx:0 Cnt:0)"},
        {kTCPServerPort, "", true, 0, "no Address:7000 Lights", "Connected", "Tx 3 Rx 4", ""},
        {kTCPClientPort, "127.0.0.1", false, 0, "127.0.0.1:7000 Lights", "no Connect", "", "(: Init:0 Rx:0 Tx:0 Cnt:0)"},
        {kTCPClientPort, "127.0.0.1", true, 32, "127.0.0.1:7000 Lights", "Connected", "Tx 3 Rx 4",
         "(: Init:0 Rx:32 Tx:0 Cnt:0)"},
        {kHTTPClientPort, "127.0.0.1", false, 0, "127.0.0.1:7000 Lights", "Off", "Tx 3 Rx 4", "(: Init:0 Rx:0 Tx:0 Cnt:0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.connection) + " " + std::to_string(c.rxError));
        // Each case reuses slot 0, so every field that varies is stored again below; otherwise a
        // case could see the previous one's values.
        ONETCPIPPORT* p = Port(0, c.type, c.address, 7000, "Lights");
        p->connected.store(c.connected ? 1 : 0);
        p->rxError.store(c.rxError);
        p->txTotal.store(3);
        p->rxTotal.store(4);
        const TCPIP_PANEL_TEXTS t = TCPIPPanelTexts(0);
        EXPECT_EQ(t.number, "TCPIP 1");
        EXPECT_EQ(t.info, c.info);
        EXPECT_EQ(t.connection, c.connection);
        // The condition groups as (connected or UDP) ? lit : dark. UDP has no connection to wait
        // for, so it counts as lit while its flag is 0.
        EXPECT_EQ(t.connectionFill, c.connected || c.type == kUDPPort ? 0xff38dcdcu : 0xff383b50u);
        EXPECT_EQ(t.counts, c.counts);
        EXPECT_EQ(t.errors, c.errors);
    }
}

TEST_F(TCPIPPanel, ClicksResetTheCountsAndPing) {
    ONETCPIPPORT* p = Port(0, kUDPPort, "127.0.0.1", 7000, "Lights");
    p->txTotal.store(10);
    p->rxTotal.store(20);
    EXPECT_EQ(TCPIPPanelTexts(0).ping, "Ping NO");  // before the first ping
    // Item 6 clears the totals, here from 10 and 20 to 0.
    TCPIPPanelClick(0, 6);
    EXPECT_EQ(TCPIPPanelTexts(0).counts, "Tx 0 Rx 0");

    // Item 3 pings. The count goes up whether or not an echo comes back; a result of 0 means it
    // did.
    TCPIPPanelClick(0, 3);
    EXPECT_EQ(p->pingCount.load(), 1);
    if (p->pingResult.load() == 0) {
        EXPECT_EQ(TCPIPPanelTexts(0).ping, "Ping OK");
        EXPECT_EQ(TCPIPPanelTexts(0).pingFill, 0xff38dcdcu);
    } else {
        // No echo socket here (not permitted): the button says so.
        EXPECT_EQ(TCPIPPanelTexts(0).ping, "Ping NO");
    }
    // A port that does not answer.
    Port(0, kUDPPort, "", 7000, "Lights");
    TCPIPPanelClick(0, 3);
    EXPECT_EQ(TCPIPPanelTexts(0).ping, "Ping NO");
}

TEST_F(TCPIPPanel, LampsFollowTheShownActivity) {
    ONETCPIPPORT* p = Port(0, kUDPPort, "127.0.0.1", 7000, "Lights");
    SetCurrentEditTCPIP(2, 0);
    // Message 1 must answer the 0 given with message 2 above, not the 5 passed here.
    EXPECT_EQ(SetCurrentEditTCPIP(1, 5), 0);
    p->rxActivity.store(5);
    // Only receive activity is set, so after this update item 1 is lit and item 7 stays dark.
    EXPECT_TRUE(IsTCPIPActivityChanged(p, true));
    EXPECT_EQ(LEDSelected(5, 1), 1);
    EXPECT_EQ(LEDSelected(5, 7), 0);
    EXPECT_EQ(LEDSelected(4, 1), 0);  // only the selected-state message answers
}
