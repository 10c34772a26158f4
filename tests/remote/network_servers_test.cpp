// Network servers: what a ping reply says about the other machine, which addresses are taken,
// and (with peers) two machines of this kind and a plain web server pinging each other.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "core/prefs.h"
#include "devices/framework/identity.h"
#include "devices/framework/net/libcurl_queue.h"
#include "remote/commands.h"
#include "remote/network_servers.h"
#include "remote/register.h"
#include "remote/remote_seams.h"
#include "remote_fixture.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// A finished request as the queued HTTP client hands it to the callback.
void Complete(ONE_NETWORK_SERVER* server, int32_t id, int32_t result, const std::string& body) {
    CURL_COMMAND_REF r;
    r.commandId = id;
    r.curlResult = result;
    r.resultText = result == 0 ? "OK" : "Couldn't connect to server";
    std::string copy = body;
    r.response = reinterpret_cast<unsigned char*>(copy.data());
    r.responseLength = static_cast<int32_t>(copy.size());
    networkServerCallbackFromCURL(0, &r, server);
}

TEST(NetworkServers, PingRepliesTable) {
    ResetNetworkServersForTests();
    char own[32];
    std::snprintf(own, sizeof own, "orvv4_%x 0 days 00:00:01", GetRandomIDUptimeValue());
    char other[32];
    std::snprintf(other, sizeof other, "ORVV4_%x 0 days", static_cast<unsigned>(GetRandomIDUptimeValue() ^ 0x5a5a));
    struct Case {
        int32_t result;
        std::string body;
        uint8_t online, thisMachine, answered;
    };
    const Case cases[] = {
        {0, own, 1, 1, 1},
        {0, other, 1, 0, 1},
        {0, "<html>another web server</html>", 0, 0, 1},
        {0, "", 0, 0, 1},
        {22, "", 0, 0, 1},   // an HTTP error: reached, but not a machine of this kind
        {7, own, 0, 0, 0},  // the transport failed: whatever arrived is not believed
    };
    ONE_NETWORK_SERVER* s = GetNetworkServerInfo(0);
    ASSERT_NE(s, nullptr);
    for (const Case& c : cases) {
        Complete(s, 1, c.result, c.body);
        EXPECT_EQ(s->online, c.online) << c.body;
        EXPECT_EQ(s->thisMachine, c.thisMachine) << c.body;
        EXPECT_EQ(s->answered, c.answered) << c.body;
        EXPECT_EQ(std::string(s->replyText), c.result != 7 ? c.body : "") << c.body;
    }
    // A refused push shows why and asks for a ping at once.
    Complete(s, 2, 7, "");
    EXPECT_STREQ(s->pushStatus, "updated not acceptedCouldn't connect to server");
    EXPECT_EQ(s->nextPingTime, 0u);
}

TEST(NetworkServers, AddressesAreHostAndPortOnly) {
    ResetNetworkServersForTests();
    const char* good[] = {"127.0.0.1", "127.0.0.1:8081", "studio-2.local", ""};
    for (const char* a : good) EXPECT_TRUE(SetNetworkServerAddress(1, a)) << a;
    const char* bad[] = {"127.0.0.1/x", "host?q=1", "user@host", "a b", "host:80:81", "host:", ":80", "host:8o",
                         "http://host"};
    SetNetworkServerAddress(1, "kept");
    for (const char* a : bad) {
        EXPECT_FALSE(SetNetworkServerAddress(1, a)) << a;
        EXPECT_STREQ(GetNetworkServerInfo(1)->address, "kept") << a;
    }
    EXPECT_FALSE(SetNetworkServerAddress(1, std::string(256, 'a').c_str()));
    EXPECT_FALSE(SetNetworkServerAddress(30, "x"));
}

TEST(NetworkServers, SettingsRoundTripAndCountLimit) {
    orvtest::TempDir dir;
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    ResetNetworkServersForTests();
    SetNetworkServerCount(40);
    EXPECT_EQ(GetNetworkServerCount(), 30);
    SetNetworkServerCount(2);
    SetNetworkServerOn(true);
    SetNetworkServerAddress(0, "127.0.0.1:9001");
    SaveNetworkServerPanelSettings();
    ResetNetworkServersForTests();
    LoadNetworkServerSettings();
    EXPECT_EQ(GetNetworkServerCount(), 2);
    EXPECT_TRUE(IsNetworkServerOn());
    EXPECT_STREQ(GetNetworkServerInfo(0)->address, "127.0.0.1:9001");
    unsigned long count = 0;
    const PREFS_ATTRIBUTE_KEY_VALUE* keys = GetOrvaneServerKeysAutoInit(0, &count);
    ASSERT_EQ(count, 31u);
    EXPECT_STREQ(keys[0].keyText, "off");
    EXPECT_STREQ(keys[30].keyText, "30");
    ResetNetworkServersForTests();
}

// ---- with peers ----

// Waits (running the idle pass and the completions as the main thread does) until `done`.
template <typename F>
bool RunIdleUntil(F done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        DoNetworkServerStateMachine();
        LibCURLProcessCompletions();
        if (done()) return true;
        usleep(20000);
    }
    return false;
}

TEST(NetworkServersPeer, MachinesSeeEachOtherAndPlainWebServersStayOffline) {
    const fs::path program = orvtest::BinaryDir() / "src" / "orvanetz";
    if (!fs::exists(program)) GTEST_SKIP() << "orvanetz is not built";
    if (!orvtest::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    // The program's own wiring: the pushed document is the colour FX designs' own.
    WireProgram(WiringOptions{.startWindowToolkit = false});

    const int own = orvtest::StartLoopbackServer();
    ASSERT_GT(own, 0);
    // A second machine of this kind, found by its name.
    orvtest::TempDir dir;
    const std::string name = "netpeer-" + std::to_string(::getpid());
    orvtest::WriteFile(dir.path() / "RerIzizi__Settings.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                       "\t<key>wwwremote2/bindAddress</key>\n\t<string>127.0.0.1</string>\n"
                       "\t<key>OIB/orvaneName/0</key>\n\t<string>" + name + "</string>\n</dict>\n</plist>\n");
    // Started by the log: on a busy machine its start-up takes tens of seconds; it runs until
    // the test ends (the object's end stops it).
    orvtest::ProgramRun other(dir.path(), {});
    const int otherPort = other.WebPort();
    ASSERT_NE(otherPort, 0) << other.Log();
    ASSERT_NE(orvtest::RawRequest(otherPort, "GET /commands/?GetUptime HTTP/1.0\r\n\r\n").find(name), std::string::npos)
        << other.Log();
    // A plain web server, there until the test ends.
    const int plainPort = orvtest::FreeLoopbackPort(SOCK_STREAM);
    orvtest::ChildProgram plain({"python3", "-m", "http.server", "--bind", "127.0.0.1", std::to_string(plainPort)},
                                (dir.path() / "plain.log").string());
    ASSERT_TRUE(orvtest::Eventually(60, [&] {
        return orvtest::RawRequest(plainPort, "GET / HTTP/1.0\r\n\r\n").find("HTTP/1.0 200") != std::string::npos;
    })) << orvtest::ReadFile(dir.path() / "plain.log");

    ResetNetworkServersForTests();
    SetNetworkServerCount(3);
    SetNetworkServerAddress(0, ("127.0.0.1:" + std::to_string(own)).c_str());
    SetNetworkServerAddress(1, ("127.0.0.1:" + std::to_string(otherPort)).c_str());
    SetNetworkServerAddress(2, ("127.0.0.1:" + std::to_string(plainPort)).c_str());
    // Off: nothing is pinged, and a push waits.
    SetNetworkServerCommand(1);
    EXPECT_FALSE(RunIdleUntil([] { return GetNetworkServerInfo(0)->answered != 0; }, 0.5));
    EXPECT_EQ(GetNetserverTaskCount(), 0);

    SetNetworkServerOn(true);
    auto allAnswered = [] {
        for (int i = 0; i < 3; ++i)
            if (!GetNetworkServerInfo(i)->answered) return false;
        return true;
    };
    // The pending push goes out on the first pass (to nobody online yet); pings follow.
    EXPECT_TRUE(RunIdleUntil(allAnswered, 30.0));
    EXPECT_EQ(GetNetserverTaskCount(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetNetworkServerInfo(i)->lastPushTime, 0u) << i;
    const ONE_NETWORK_SERVER* self = GetNetworkServerInfo(0);
    const ONE_NETWORK_SERVER* machine = GetNetworkServerInfo(1);
    const ONE_NETWORK_SERVER* web = GetNetworkServerInfo(2);
    EXPECT_EQ(self->online, 1);
    EXPECT_EQ(self->thisMachine, 1);
    EXPECT_EQ(machine->online, 1);
    EXPECT_EQ(machine->thisMachine, 0);
    EXPECT_EQ(web->online, 0);
    EXPECT_EQ(web->answered, 1);

    // "Send visfx": to the online ones only.
    SetNetworkServerCommand(1);
    EXPECT_TRUE(RunIdleUntil([&] { return machine->lastPushTime != 0 && self->lastPushTime != 0; }, 30.0));
    EXPECT_EQ(GetNetserverTaskCount(), 2);
    EXPECT_EQ(web->lastPushTime, 0u);
    // Both machines take the designs, and the pushes say so (an HTTP client reads the form's reply).
    EXPECT_NE(std::string(machine->pushStatus).rfind("updated not accepted", 0), 0u) << machine->pushStatus;
    EXPECT_NE(std::string(self->pushStatus).rfind("updated not accepted", 0), 0u) << self->pushStatus;

    SetNetworkServerOn(false);
    ShutdownLibCURLServer();
    StopWebServer();
    UnwireProgram();
    ResetNetworkServersForTests();
}

}  // namespace
