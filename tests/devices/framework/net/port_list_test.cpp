// The port list of the port setup dialog: IP ports before serial ports, the cell texts, presets,
// and applying the edits to the ports.
#include "devices/framework/net/port_list.h"

#include <gtest/gtest.h>

#include <string>

#include "core/prefs.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/ports.h"
#include "devices/framework/serialports.h"

using namespace orv;

namespace {

// Builds two IP ports through the preferences and one serial port directly in its table. That
// state lives outside the fixture, so TearDown stops the ports and empties the table and the list
// again.
class PortList : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        LoadPreferencesFile(kPrefsSettings);
        // Two IP ports, named so that the names would sort the other way, and one serial port.
        SaveIntegerPreferences(kPrefsSettings, "tcpip_ot/portCount", 2);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/thePortName", 0, "Zulu");
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/address", 0, "127.0.0.1");
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/tcpPort", 0, 4000);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/portType", 0, 1);
        // The second port gets a name only; with no address saved, its cell reads "no IP Address".
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/thePortName", 1, "Alpha");
        // Turns the saved keys into ports, so every save has to come before this call.
        LoadSocketTCPIPPrefs();
        SetOSXPortCount(1);
        SetOSXSerialPortName(0, "Desk");
    }
    void TearDown() override {
        ShutdownSocketsTCPIP();  // the ports the apply restarted
        ShutDownSerialPorts();
        SetOSXPortCount(0);
        DeleteAllListElements(GetSerialPortsLinkedList());
        FrameworkTest::TearDown();
    }
};

TEST_F(PortList, IPPortsComeFirstWithTheirTextsThenTheSerialPorts) {
    AddAllPortsToSerialPortList();
    ASSERT_EQ(GetLinkedListElementCount(GetSerialPortsLinkedList()), 3);
    // These are copies, and the dereferences rely on the count of 3 asserted just above.
    const ONE_PORT_ENTRY list[3] = {*PortListEntry(0), *PortListEntry(1), *PortListEntry(2)};
    std::vector<std::string> ports;
    for (const auto& e : list) ports.push_back(PortViewCellText(e, 3));
    // Numbering restarts for each kind: the third entry is "Serial 1", not "Serial 3".
    EXPECT_EQ(ports, (std::vector<std::string>{"TCP 1", "TCP 2", "Serial 1"}));
    EXPECT_EQ(PortViewCellText(list[0], 1), "Zulu");
    EXPECT_EQ(PortViewCellText(list[0], 2), "127.0.0.1 4000 UDP InOut");
    EXPECT_EQ(PortViewCellText(list[1], 2), "no IP Address");
    EXPECT_EQ(list[0].icon, 243);
    EXPECT_EQ(list[2].serialSettings.mode, 2);
    // "Desk" is only a name put into the table; nothing in this test opens a device for it.
    EXPECT_EQ(PortViewCellText(list[2], 4), "Cant Open");
    // A UDP port without errors shows its counts.
    EXPECT_EQ(PortViewCellText(list[0], 4), "Tx 0 Rx 0");
}

TEST_F(PortList, PresetsAndTheShortForm) {
    struct Case {
        short preset;
        const char* shortForm;
        const char* cell;
    };
    const Case cases[] = {{1, "1200 8E1", "1200 8 bits 1s Even parity"}, {2, "9600 8N1", "9600 8 bits 1s None parity"},
                          {5, "38400 8O1", "38400 8 bits 1s Odd parity"}};
    for (const Case& c : cases) {
        short rate, bits, stop, parity;
        // The lookup returns codes, not literal rates: preset 5 gives rate 8 and parity 3, which
        // the texts show as 38400 and odd.
        ASSERT_TRUE(LookupSerialPresets(c.preset, &rate, &bits, &stop, &parity));
        char text[64];
        LookupShortFormSerialPortSettings(text, rate, bits, stop, parity);
        EXPECT_STREQ(text, c.shortForm);
        ONE_PORT_ENTRY e;
        // The kind decides what column 2 shows: line settings for a serial entry, address and port
        // for an IP one.
        e.portKind = kPortEntrySerial;
        e.serialSettings.rate = rate;
        e.serialSettings.dataBits = bits;
        e.serialSettings.stopBits = stop;
        e.serialSettings.parity = parity;
        EXPECT_EQ(PortViewCellText(e, 2), c.cell);
    }
    // With null outputs, an unknown preset has to be refused before anything is written.
    for (short preset : {0, 7, -1}) EXPECT_FALSE(LookupSerialPresets(preset, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(PortList, ApplyingWritesTheEditsIntoThePortsAndEditsAloneChangeNothing) {
    AddAllPortsToSerialPortList();
    // Unlike the copies in the first test, these point at the live entries, so writing through
    // them is what an edit in the dialog amounts to. Applying rebuilds the list, so they must not
    // be used after that.
    ONE_PORT_ENTRY* list[3] = {PortListEntry(0), PortListEntry(1), PortListEntry(2)};
    std::snprintf(list[1]->address, sizeof list[1]->address, "%s", "127.0.0.2");
    list[1]->tcpPort = 5000;
    LookupSerialPresets(5, &list[2]->serialSettings.rate, &list[2]->serialSettings.dataBits,
                        &list[2]->serialSettings.stopBits, &list[2]->serialSettings.parity);
    char address[257] = {}, name[257] = {};
    uint16_t tcpPort = 0;
    int16_t on = 0, type = 0;
    // IP ports lead the list, so entry 1 is also IP port 1, whereas entry 2 is serial port 0.
    getSocketsTCPIPPortParameters(1, address, name, &tcpPort, &on, &type);
    EXPECT_STREQ(address, "") << "an edit alone leaves the port as it was";
    // The list entry already holds rate 8 from preset 5, while the port still has 6.
    EXPECT_EQ(GetOSXSerialSetting(0)->rate, 6);

    // Copies the entries into the ports, restarts them and rebuilds the list, so everything below
    // is read afresh.
    ApplySerialPortSetup();
    getSocketsTCPIPPortParameters(1, address, name, &tcpPort, &on, &type);
    EXPECT_STREQ(address, "127.0.0.2");
    EXPECT_EQ(tcpPort, 5000);
    EXPECT_EQ(GetOSXSerialSetting(0)->rate, 8);
    EXPECT_EQ(GetOSXSerialSetting(0)->parity, 3);
    // The list was rebuilt from the ports (the serial ports as the restart found them: the test's
    // stand-in port is not among them).
    ASSERT_NE(PortListEntry(1), nullptr);
    // No port type was ever saved or edited for this port, so the cell shows the type it was
    // loaded with.
    EXPECT_EQ(PortViewCellText(*PortListEntry(1), 2), "127.0.0.2 5000 TCP - Output");
}

}  // namespace
