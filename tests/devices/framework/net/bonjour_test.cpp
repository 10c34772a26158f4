/*
 * Checks the Bonjour module by driving its functions directly and then looking at the device list,
 * the log and the returned handles. The tests take a service name through parsing, into the list
 * and on to the menu rows, and build this machine's own name and parse it back. The remaining
 * tests cover announcing and browsing when these are refused or fail. The list, the log, the
 * discovery switch and the environment are shared by the whole process, so the fixture resets the
 * module around each test and tests put back the discovery switch they turn on.
 */
#include "devices/framework/net/bonjour.h"

#include "core/logs.h"
#include "devices/framework/identity.h"
#include "platform/net/netpolicy.h"
#include "remote/machine.h"
#include "remote/register.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace orv;

namespace {

// The record starts zeroed and only the name, type, domain and online flag are set. Serial, port
// and run id stay empty here, so values seen later in the list were parsed from the name.
ONE_BONJOUR_DEVICE Found(const char* name, uint8_t online = 1) {
    ONE_BONJOUR_DEVICE r{};
    std::snprintf(r.serviceName, sizeof r.serviceName, "%s", name);
    std::snprintf(r.serviceType, sizeof r.serviceType, "_http._tcp.");
    std::snprintf(r.serviceDomain, sizeof r.serviceDomain, "local.");
    r.online = online;
    return r;
}

// Entries are copied by value in list order, so an earlier result stays usable after the list
// changes.
std::vector<ONE_BONJOUR_DEVICE> Listed() {
    std::vector<ONE_BONJOUR_DEVICE> out;
    for (LISTNODE* n = GetFirstNode(GetBonjourOrvaneDeviceList()); n; n = GetNextNode(n)) {
        out.push_back(*static_cast<ONE_BONJOUR_DEVICE*>(n->element()));
    }
    return out;
}

int LogLinesContaining(const char* text) {
    int n = 0;
    // Adds 1 for a line that holds the text, however often it occurs in that line.
    for (const auto& line : CopyLogLines(findLog(kLogBonjour))) n += line.find(text) != std::string::npos;
    return n;
}

class Bonjour : public ::testing::Test {
protected:
    void SetUp() override { ResetBonjourForTest(); }
    void TearDown() override {
        ResetBonjourForTest();
        BonjourRemote().Reset();
    }
};

}  // namespace

TEST_F(Bonjour, ServiceNamesParse) {
    // The rows fix the parsing rules. The prefix matches in either case, and the machine name ends
    // at the next underscore, so "Front_of_house" gives "Front". A name that breaks off fails but
    // keeps the fields already read (8080 and "S"), while a foreign prefix leaves everything
    // empty. A port that is not a number reads as 0 and the name still counts as parsed.
    struct Row {
        const char* name;
        bool parsed;
        int port;
        const char* serial;
        int runId;
        const char* machine;
    } rows[] = {
        {"Orvane_TZ01_8080_S_4660_Stage Left", true, 8080, "S", 4660, "Stage Left"},
        {"orvane_x_8081_C02XK_17_Front_of_house", true, 8081, "C02XK", 17, "Front"},
        {"Orvane_TZ01_8080_S", false, 8080, "S", 0, ""},
        {"Other_TZ01_8080_S_1_n", false, 0, "", 0, ""},
        {"Orvane_TZ01_notaport_S_1_n", true, 0, "S", 1, "n"},
    };
    for (const Row& r : rows) {
        // A fresh zeroed record for each row keeps one row's values from satisfying the next.
        ONE_BONJOUR_DEVICE d{};
        EXPECT_EQ(ParseBonjourServiceName(r.name, &d), r.parsed) << r.name;
        EXPECT_EQ(d.namePort, r.port) << r.name;
        EXPECT_STREQ(d.serialNumber, r.serial) << r.name;
        EXPECT_EQ(d.runId, r.runId) << r.name;
        EXPECT_STREQ(d.machineName, r.machine) << r.name;
    }
}

TEST_F(Bonjour, MachinesAreListedOnceByTheirSerialAndPort) {
    // Six names give three entries: serial S on 8080, S on 8081 and A on 8080. The name without a
    // run id, the foreign name and the repeat add nothing. The same serial on another port is a
    // separate entry.
    for (const char* name : {"Orvane_TZ01_8080_S_4660_Stage Left", "Orvane_TZ01_8080_S", "Web server",
                             "Orvane_TZ01_8080_S_4660_Stage Left", "Orvane_TZ01_8081_S_4660_Stage Left",
                             "Orvane_TZ01_8080_A_1_Alpha"}) {
        ONE_BONJOUR_DEVICE r = Found(name);
        AddBonjourDeviceToList(&r);
    }
    auto list = Listed();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].serialNumber, "A");  // sorted by service name
    EXPECT_EQ(LogLinesContaining("Already found - Orvane_TZ01_8080_S_4660_Stage Left"), 1);

    // A removal keeps the machine as an offline entry; a removal of an unknown one adds it.
    MyBrowserCallback({true, false, "Orvane_TZ01_8080_S_4660_Stage Left", "_http._tcp.", "local."});
    MyBrowserCallback({true, false, "Orvane_TZ01_8080_Z_9_Zulu", "_http._tcp.", "local."});
    list = Listed();
    ASSERT_EQ(list.size(), 4u);
    int offline = 0;
    // The two offline entries are S on 8080, which was removed, and Zulu, which was first heard of
    // through its removal.
    for (const auto& e : list) offline += e.online == 0;
    EXPECT_EQ(offline, 2);

    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetOrvaneBonjourServerKeysAutoInit(0, &count);
    // Four machines, offline ones included, plus the leading "none" row.
    ASSERT_EQ(count, 5u);
    EXPECT_STREQ(rows[0].keyText, "none");
    EXPECT_STREQ(rows[1].menuText, "Orvane_TZ01_8080_A_1_Alpha");
}

TEST_F(Bonjour, EmptyListGivesOneRowAndOddNamesAreRefused) {
    // Starts at a wrong value so that the check proves the call writes the count.
    unsigned long count = 9;
    const PREFS_ATTRIBUTE_KEY_VALUE* rows = GetOrvaneBonjourServerKeysAutoInit(0, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(rows[0].keyText, "none");
    // The literal is split because "\x01b" would be read as the single character 0x1B. A removal
    // of an unknown machine normally adds an entry, so the empty list shows that the name was
    // refused.
    MyBrowserCallback({true, false, "Orvane_TZ01_8080_S_1_a\x01" "b", "_http._tcp.", "local."});
    EXPECT_TRUE(Listed().empty());
    EXPECT_GE(LogLinesContaining("control characters"), 1);
}

TEST_F(Bonjour, OwnServiceNameIsBoundedAndParsesBack) {
    // The machine's name comes from the machine settings of the remote library, as in the program.
    RegisterRemote();
    ResetMachineForTests();
    // The tab tests filtering, the two-byte character tests that UTF-8 survives, and the run of x
    // makes the name long.
    SetOrvaneName("Stage\tLeft \xC3\xA9xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    char name[256];
    BuildBonjourServiceName(8080, name, sizeof name);
    // DNS limits a service instance name to 63 bytes.
    EXPECT_LE(std::strlen(name), 63u);
    EXPECT_EQ(std::string(name).find('\t'), std::string::npos);
    ONE_BONJOUR_DEVICE d{};
    ASSERT_TRUE(ParseBonjourServiceName(name, &d));
    EXPECT_EQ(d.namePort, 8080);
    EXPECT_EQ(d.runId, GetRandomIDUptimeValue());
    char machineId[64];
    CopyStableMachineID(machineId, sizeof machineId);
    EXPECT_STREQ(d.serialNumber, machineId);  // the hardware serial stays on the machine
    // Only the start is compared, since the end may be cut to fit the limit. The tab is dropped,
    // not replaced by a space.
    EXPECT_EQ(std::string(d.machineName).rfind("StageLeft \xC3\xA9", 0), 0u);
    // A buffer shorter than the limit of a service name bounds it too.
    BuildBonjourServiceName(8080, name, 20);
    // 19 characters and the terminating zero fill the 20 bytes.
    EXPECT_EQ(std::strlen(name), 19u);

    // A machine without a name announces itself as "noname".
    SetOrvaneName("");
    BuildBonjourServiceName(80, name, sizeof name);
    ASSERT_TRUE(ParseBonjourServiceName(name, &d));
    EXPECT_STREQ(d.machineName, "noname");
    ResetMachineForTests();
    ResetAllSeams();
}

TEST_F(Bonjour, NothingIsAnnouncedWhenOnlyLoopbackMayBeUsed) {
    ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    // Discovery is switched on so that the refusals below come from the loopback rule and not from
    // this switch.
    platform::discovery::SetDiscoveryEnabled(true);
    int before = LogLinesContaining("service discovery is off");
    EXPECT_EQ(BonjourOutOnPort("_http._tcp.", 8080), nullptr);
    EXPECT_EQ(BonjourOutOnPort("_osc._udp.", 8020), nullptr);
    EXPECT_EQ(BonjourOutOnPort("_rfb._tcp.", 55900), nullptr);
    BONJOUR_BROWSER b;
    EXPECT_FALSE(BonjourServiceBrowserOpen(&b, "_http._tcp.", ""));
    // Four refused calls, three announcements and one browse, add one line between them. Counting
    // from the earlier value ignores lines already in the log.
    EXPECT_EQ(LogLinesContaining("service discovery is off"), before + 1);  // said once
    // The other services' announcements leave the web server's port, by which this machine
    // knows itself among the web servers found.
    EXPECT_EQ(GetLocalServicePort(), 8080);
    // Closing a browser that never opened, withdrawing a null service and idling with nothing
    // announced must all simply return.
    BonjourServiceBrowserClose(&b);
    BonjourOutOff(nullptr);
    BonjourIdle();
    platform::discovery::SetDiscoveryEnabled(false);
}

TEST_F(Bonjour, AdvertisingErrorsWithdrawTheServiceAndSaySo) {
    // A local record lets the callback be run by hand, without a real announcement.
    BONJOUR_SERVICE s;
    int collisions = LogLinesContaining("Collision has occurred");
    int errors = LogLinesContaining("Bonjour : error has occurred");
    AdvertisingCallback(&s, platform::discovery::kDiscoveryNameCollision);
    EXPECT_TRUE(s.withdrawn);
    EXPECT_EQ(LogLinesContaining("Collision has occurred"), collisions + 1);
    AdvertisingCallback(&s, platform::discovery::kDiscoveryError);
    EXPECT_EQ(LogLinesContaining("Bonjour : error has occurred"), errors + 1);
    BonjourIdle();
    BonjourOutOff(&s);  // not one of the module's records: nothing happens
    // The callback must also accept a null service.
    AdvertisingCallback(nullptr, 0);
}

// With discovery allowed but no daemon to reach (the message bus address points nowhere, so
// nothing can be announced anywhere), announcing and browsing fail and say so once.
TEST_F(Bonjour, WithoutADaemonDiscoveryIsNotAvailableAndSaysSoOnce) {
    orvtest::TempDir dir;
    const char* oldBus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The value is copied because changing the environment can invalidate the pointer from getenv.
    // Afterwards the pointer serves only to tell whether the variable was set.
    std::string saved = oldBus ? oldBus : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir.path() / "no-bus").string()).c_str(), 1);
    ::setenv("ORVANETZ_MDNS_IN_NAMESPACE", "1", 1);
    // A fixed answer keeps the result independent of the network interfaces of the machine running
    // the test.
    platform::net::SetInterfaceProbeForTests([] { return true; });
    platform::discovery::SetDiscoveryEnabled(true);
    int before = LogLinesContaining("not available");
    EXPECT_EQ(BonjourOutOnPort("_http._tcp.", 8080), nullptr);
    EXPECT_EQ(BonjourOutOnPort("_rfb._tcp.", 55900), nullptr);
    BONJOUR_BROWSER b;
    EXPECT_FALSE(BonjourServiceBrowserOpen(&b, "_http._tcp.", ""));
    // Two announcements and one browse fail, yet the log gains a single line.
    EXPECT_EQ(LogLinesContaining("not available"), before + 1);
    platform::discovery::SetDiscoveryEnabled(false);
    platform::net::SetInterfaceProbeForTests(nullptr);
    ::unsetenv("ORVANETZ_MDNS_IN_NAMESPACE");
    // Tests the pointer and not the saved text, because an unset variable and one set to nothing
    // both leave that text empty.
    if (oldBus) {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}
