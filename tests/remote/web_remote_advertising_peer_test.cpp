// The web remote device announces its server by service discovery once the machine control
// device has loaded its settings, and withdraws it when the device shuts down: watched by a
// browser of our discovery layer inside a private network with its own mDNS daemon.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/identity.h"
#include "devices/framework/net/bonjour.h"
#include "platform/discovery/discovery.h"
#include "remote/http_server.h"
#include "remote/machine.h"
#include "remote/register.h"
#include "remote/web_remote.h"
#include "remote_fixture.h"
#include "support/free_port.h"
#include "support/private_network.h"
#include "support/settings_folder.h"

namespace {

using namespace orv;
namespace discovery = orv::platform::discovery;

struct Seen {
    std::vector<discovery::BrowseEvent> events;
};

void OnBrowse(void* context, const discovery::BrowseEvent& e) { static_cast<Seen*>(context)->events.push_back(e); }

const discovery::BrowseEvent* Find(const Seen& seen, const std::string& name, bool removed) {
    for (const auto& e : seen.events)
        if (e.name == name && e.removed == removed) return &e;
    return nullptr;
}

// The entry of the device's own list of machines of this kind for a port, or null.
const ONE_BONJOUR_DEVICE* Listed(int port) {
    for (LISTNODE* n = GetFirstNode(GetBonjourOrvaneDeviceList()); n; n = GetNextNode(n)) {
        const auto* e = static_cast<const ONE_BONJOUR_DEVICE*>(n->element());
        if (e->namePort == port) return e;
    }
    return nullptr;
}

// Serves discovery as the interface timer's idle pass does, until `done` or about ten seconds.
template <typename Done>
bool PollUntil(Done done) {
    for (int i = 0; i < 100 && !done(); ++i) {
        discovery::PollDiscovery(100);
        BonjourIdle();
    }
    return done();
}

// Runs only inside the private network made by the test below.
TEST(WebRemoteAdvertisingInsidePeer, AnnouncedAfterTheMachineSettingsLoadAndWithdrawnAtShutDown) {
    if (!orvtest::InPrivateNetwork()) GTEST_SKIP() << "runs inside the private network of WebRemoteAdvertisingPeer only";
    orvtest::PrivateMdns mdns;
    ASSERT_TRUE(mdns.up()) << mdns.log();

    // The machine's stored settings: its name, and service discovery switched on.
    orvtest::TempDir dir;
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    SaveCStringWithKeyIndexPreferences(kPrefsSettings, "OIB/orvaneName", 0, "Stage Left");
    SaveIntegerPreferences(kPrefsSettings, "bonjour/enable", 1);

    // Both panels enabled; the web server on a free port of 127.0.0.1.
    struct CleanUp {
        ~CleanUp() {
            StopWebServer();
            ResetWebRemoteForTests();
            ResetMachineForTests();
            ResetBonjourForTest();
        }
    } cleanUp;
    RegisterRemote();
    InitDeviceList();
    MakeOrvaneControlWindow();
    MakeWebRemote2ControlWindow();
    SetNumberControlPanelDevices(kMachineControlPanel, 1);
    SetNumberControlPanelDevices(kWebRemotePanel, 1);
    WEB_SERVER_SETTINGS settings;
    settings.bindAddress = 0x7F000001u;
    settings.firstPort = orvtest::FreeLoopbackPort(SOCK_STREAM);
    SetWebServerSettings(settings);
    InitOrvaneOIBDevice();
    InitWebRemote2Device();
    for (int i = 0; i < 400 && GetWebServerPort() == 0; ++i) usleep(5000);
    const int port = GetWebServerPort();
    ASSERT_GT(port, 0);
    EXPECT_FALSE(IsWebRemoteAdvertised());  // not before the machine settings have loaded

    // The settings load announces the server under the machine's service name: the name
    // loaded just before, this machine's serial text and the server's port.
    EXPECT_EQ(OIBDeviceMessages(kDeviceMsgLoadSettings, nullptr), 0);
    EXPECT_EQ(GetOrvaneName(), "Stage Left");
    ASSERT_TRUE(IsWebRemoteAdvertised()) << mdns.log();
    char name[kBonjourNameSize];
    BuildBonjourServiceName(static_cast<uint16_t>(port), name, sizeof name);
    ONE_BONJOUR_DEVICE fields{};
    ASSERT_TRUE(ParseBonjourServiceName(name, &fields)) << name;
    EXPECT_EQ(fields.namePort, port);
    EXPECT_STREQ(fields.machineName, "Stage Left");
    char serial[256];
    CopyNetworkSerialNumber(serial, sizeof serial);
    EXPECT_STREQ(fields.serialNumber, serial);

    // An observer of its own: a browser of the discovery layer.
    Seen seen;
    discovery::DiscoveryStatus status = discovery::DiscoveryStatus::Off;
    auto browser = discovery::BrowseServices("_http._tcp.", "", OnBrowse, &seen, &status);
    ASSERT_TRUE(browser) << "status " << static_cast<int>(status);

    ASSERT_TRUE(PollUntil([&] { return Find(seen, name, false) != nullptr; })) << name << "\n" << mdns.log();
    const discovery::BrowseEvent found = *Find(seen, name, false);
    EXPECT_EQ(found.type, "_http._tcp.");
    uint16_t resolvedPort = 0;
    std::vector<discovery::ResolvedAddress> addresses;
    ASSERT_TRUE(discovery::ResolveService(found, 2000, &resolvedPort, &addresses));
    EXPECT_EQ(resolvedPort, port);
    // The announced port is the live server.
    EXPECT_NE(orvtest::Curl(resolvedPort, "/commands/ping").find("HTTP/1.0 200 OK"), std::string::npos);

    // The device's own browser lists the announcement as this machine's.
    ASSERT_TRUE(PollUntil([&] { return Listed(port) != nullptr; }));
    const ONE_BONJOUR_DEVICE* own = Listed(port);
    EXPECT_STREQ(own->serviceName, name);
    EXPECT_EQ(own->online, 1);
    EXPECT_EQ(own->thisMachine, 1);
    EXPECT_EQ(own->servicePort, port);

    // Shut-down withdraws the service (the browser sees it go) and stops the server.
    EXPECT_EQ(Remote2DeviceMessages(kDeviceMsgShutDown, nullptr), 0);
    EXPECT_FALSE(IsWebRemoteAdvertised());
    EXPECT_EQ(GetWebServerPort(), 0);
    EXPECT_TRUE(PollUntil([&] { return Find(seen, name, true) != nullptr; })) << name;
}

// Makes the private network (loopback only: nothing leaves the machine) and runs the test above
// in it, as a child process of this one.
TEST(WebRemoteAdvertisingPeer, ServerIsAnnouncedAndWithdrawnInAPrivateNetwork) {
    const std::string missing = orvtest::MissingMdnsPrograms();
    if (!missing.empty()) GTEST_SKIP() << missing << " not installed";
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    const orvtest::PrivateNetworkRun run = orvtest::RunInPrivateNetwork("WebRemoteAdvertisingInsidePeer.*");
    if (!run.ran) GTEST_SKIP() << "no private network namespace allowed here: " << run.output;
    EXPECT_TRUE(run.passed) << run.output;
}

}  // namespace
