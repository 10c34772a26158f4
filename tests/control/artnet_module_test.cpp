// The machine's Art-Net node on a real loopback socket: settings, node texts, routed output to
// the configured destination only, and a flood of bad datagrams.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "control/control_seams.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap/register.h"
#include "platform/net/sockets.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
namespace net = platform::net;

constexpr uint32_t kHost = 0x7F000001;

class ArtNetModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::UseFreshSettingsFolder(app, app);
        ResetArtNetForTest();
        ResetControlSeams();
        // Pixel mapping shows the node's send status, as the program wires it; a mark that no
        // send leaves shows that a send reported its result.
        RegisterPixelMap();
        TheDarerIzuza.artnetSendError = 99;
        // A listener that stands for the configured destination; the node sends to its port.
        int err = 0;
        peer = net::OpenUdp(kHost, 0, &err);
        ASSERT_TRUE(peer.valid());
    }
    void TearDown() override {
        ResetArtNetForTest();
        ResetControlSeams();
        TheDarerIzuza.artnetSendError = 0;
        ResetPreferencesStore();
        SetApplicationFolders("");
    }
    // The node on 127.0.0.1 at an ephemeral port, sending to the peer's port: the peer stands for
    // every other node of the network.
    void StartNode(const char* broadcast = "127.0.0.1") {
        SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
        SaveCStringPreferences(kPrefsSettings, "Artnet/broadcastAddress", broadcast);
        SetArtNetPortForTest(0, net::LocalPort(peer));
        InitialiseArtNet();
        ArtNetStartupRemotePorts();
        ASSERT_NE(GetArtNetNode(), nullptr);
        ASSERT_TRUE(GetArtNetNode()->IsOpen());
        Drain();
    }
    std::vector<std::vector<uint8_t>> Drain(int waitMs = 50) {
        std::vector<std::vector<uint8_t>> got;
        std::vector<uint8_t> buf(2048);
        while (net::WaitReadable(peer.fd(), waitMs) == 1) {
            ssize_t n = net::ReceiveFrom(peer, buf.data(), buf.size(), nullptr, nullptr);
            if (n < 0) break;
            got.emplace_back(buf.begin(), buf.begin() + n);
        }
        return got;
    }
    orvtest::TempDir dir;
    fs::path app = dir.path() / "app";
    net::Socket peer;
};

TEST_F(ArtNetModuleTest, MappingsDefaultSaveAndLoad) {
    EXPECT_EQ(GetOutputPortMappings(), nullptr);
    ArtnetDeviceMessages(1);  // before the table exists: nothing
    ArtNetStartupRemotePorts();  // not enabled: the table exists, no port
    ASSERT_NE(GetOutputPortMappings(), nullptr);
    EXPECT_FALSE(GetArtNetNode()->IsOpen());
    ONE_ARTNET_PORT_MAPPING* m = GetOutputPortMappings();
    EXPECT_EQ(m[7].onOff, 0) << "zero before any load";

    ArtnetDeviceMessages(1);  // no keys, no legacy records: defaults
    for (int n : {0, 150, 299}) {
        EXPECT_EQ(m[n].onOff, 1);
        EXPECT_EQ(m[n].type, 1);
        EXPECT_EQ(m[n].universe, n);
        EXPECT_EQ(m[n].directAddress, 0xFFFFFFFFu);
    }
    m[7].onOff = 0;
    m[8].directAddress = 0x7F000005;
    m[9].mergeUniverse = 3;
    ToggleUsingBroadcastArtnet();
    ArtnetDeviceMessages(5);
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);
    int32_t v = -1;
    EXPECT_TRUE(GetIntegerPreferences(kPrefsSettings, "Artnet/outputPortOnOff/0/7", &v));
    EXPECT_EQ(v, 0);

    ResetArtNetForTest();
    ResetPreferencesStore();
    LoadPreferencesFile(kPrefsSettings);
    ArtNetStartupRemotePorts();
    ArtnetDeviceMessages(1);
    m = GetOutputPortMappings();
    EXPECT_EQ(m[7].onOff, 0);
    EXPECT_EQ(m[8].directAddress, 0x7F000005u);
    EXPECT_EQ(m[9].mergeUniverse, 3);
    EXPECT_EQ(m[10].onOff, 1);
    EXPECT_EQ(GetUsingBroadcastArtnet(), 0);
}

// The node's port follows the Art-Net settings: switched on there, it opens as the render task
// starts with no device asking for it, and loads its routes before it sends; switched off, it stays
// closed whoever asks; without the setting, a device that uses the node opens it. A device that is
// done with the node leaves it open while the settings keep it on.
TEST_F(ArtNetModuleTest, ThePortFollowsTheArtNetSettings) {
    SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "127.0.0.1");
    SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "Artnet/UseBroadcastArtnet", 0, 1);
    SaveIntegerWith2DKeyIndexPreferences(kPrefsSettings, "Artnet/outputUniverse", 0, 4, 77);
    struct Case {
        int32_t setting;     // -1: not in the settings
        bool deviceAsks;     // a device called InitialiseArtNet
        bool open;
    };
    const Case cases[] = {
        {1, false, true}, {1, true, true}, {0, true, false}, {0, false, false}, {-1, true, true}, {-1, false, false},
    };
    for (const Case& c : cases) {
        ResetArtNetForTest();
        SetArtNetPortForTest(0, net::LocalPort(peer));
        if (c.setting >= 0) SaveIntegerPreferences(kPrefsSettings, "Artnet/enable", c.setting);
        else RemoveSavePreferences(kPrefsSettings, "Artnet/enable");
        if (c.deviceAsks) InitialiseArtNet();
        ArtNetStartupRemotePorts(1);  // as the render task starts
        ASSERT_NE(GetArtNetNode(), nullptr);
        EXPECT_EQ(GetArtNetNode()->IsOpen(), c.open) << c.setting << " " << c.deviceAsks;
        EXPECT_EQ(GetArtNetEnabled(), c.open) << c.setting << " " << c.deviceAsks;
        if (c.open) {
            EXPECT_EQ(GetOutputPortMappings()[4].universe, 77) << "routes loaded as the port opens";
            EXPECT_EQ(GetOutputPortMappings()[5].universe, 5);
            ReleaseArtNetForDevice();
            EXPECT_EQ(GetArtNetNode()->IsOpen(), c.setting == 1) << c.setting << " " << c.deviceAsks;
        }
    }
}

std::vector<uint8_t> Reply(uint32_t ip, uint16_t oem, uint8_t style, std::array<uint8_t, 4> types,
                           std::array<uint8_t, 4> swOut) {
    uint8_t p[kArtPollReplySize];
    BuildArtPollReply(p, ip, oem, "n", "node");
    p[200] = style;
    for (int i = 0; i < 4; ++i) {
        p[174 + i] = types[static_cast<size_t>(i)];
        p[190 + i] = swOut[static_cast<size_t>(i)];
    }
    p[18] = 1;
    p[19] = 2;
    return std::vector<uint8_t>(p, p + sizeof p);
}

TEST_F(ArtNetModuleTest, PolledNodesAreDescribed) {
    StartNode();
    ArtNetSendPoll();  // a fresh poll: the node's own start-up announcement leaves the list
    ArtNetNode* node = GetArtNetNode();
    InetAddress from;
    auto feed = [&](const std::vector<uint8_t>& r) { node->HandleDatagram(r.data(), r.size(), from); };
    feed(Reply(0x0A000001, 0x0010, 0, {0xC0, 0xC0, 0xC0, 0xC0}, {5, 6, 7, 8}));
    feed(Reply(0x0A000002, 0x1234, 1, {0x40, 0x40, 0x80, 0}, {0, 1, 2, 3}));
    feed(Reply(kHost, kOrvaneArtNetOEM, 2, {0xC0, 0xC0, 0xC0, 0xC0}, {0, 1, 2, 3}));
    feed(Reply(0x0A000003, 0x4321, 9, {0, 0, 0, 0}, {0, 0, 0, 0}));
    SetArtNetPollNow();
    ArtNetPollDevices();  // the collected replies become the last poll
    ARTNET_POLL_RESULTS r = GetCurrentPollReplyResults();
    ASSERT_EQ(r.count, 4);

    struct Case {
        int reply;
        const char* node;
        const char* in;
        const char* out;
    } cases[] = {
        {0, "DownLynx - 10.0.0.1", "no inputs", "5    6 "},
        {1, "Server 1234 - 10.0.0.2", "0    1    2    3", "0    1    2    3"},
        {2, "This Mac - 127.0.0.1", "0    1    2    3", "0    1    2    3"},
        {3, "Unknown 4321 - 10.0.0.3", "0    1    2    3", "0    0    0    0"},
    };
    for (const auto& c : cases) {
        char node[50] = {}, report[64] = {}, sw[50] = {}, in[50] = {}, out[50] = {};
        EXPECT_TRUE(GetArtNetInfoStrings(r.replies[c.reply], node, report, sw, in, out));
        EXPECT_STREQ(node, c.node);
        EXPECT_STREQ(report, "Hello");
        EXPECT_STREQ(sw, "258");
        EXPECT_STREQ(in, c.in);
        EXPECT_STREQ(out, c.out);
    }
    char text[50] = "unchanged";
    EXPECT_TRUE(ArtnetPollIsInputOutputUniverseVisible(2, 0, text));
    EXPECT_STREQ(text, "Server - 10.0.0.2 - Port 3");
    EXPECT_TRUE(ArtnetPollIsInputOutputUniverseVisible(6, 0, text));
    EXPECT_STREQ(text, "DownLynx - 10.0.0.1 - Port 2");
    std::strcpy(text, "unchanged");
    EXPECT_FALSE(ArtnetPollIsInputOutputUniverseVisible(99, 0, text));
    EXPECT_STREQ(text, "unchanged");
}

TEST_F(ArtNetModuleTest, RoutedOutputGoesToTheConfiguredDestinationOnly) {
    StartNode("127.0.0.1");
    ArtnetDeviceMessages(1);
    ONE_ARTNET_PORT_MAPPING* m = GetOutputPortMappings();
    m[1].onOff = 0;
    m[2].type = 2;
    m[3].universe = 40;
    SetTZOutputMode(2, kTZDMXOUTPUT_DontSendNoChange_5Hz);
    std::vector<uint8_t> data(512, 0);
    data[0] = 200;
    for (int16_t u : {0, 1, 2, 3, 300}) SendOneRoutedOutputUniverse(u, data.data(), static_cast<long>(data.size()));
    auto got = Drain();
    ASSERT_EQ(got.size(), 2u);
    for (const auto& p : got) {
        EXPECT_EQ(p.size(), 530u);
        EXPECT_EQ(p[18], 200);
    }
    EXPECT_EQ(got[0][14], 0);
    EXPECT_EQ(got[1][14], 40);
    EXPECT_EQ(TheDarerIzuza.artnetSendError.load(), 0);
    EXPECT_EQ(GetHaveArtNetOutputCount(40), 1u);
    EXPECT_TRUE(GetHaveArtNetOutputUniverse(40));
    EXPECT_FALSE(GetHaveArtNetOutputUniverse(1));

    // After a change the next call sends once more (a tick or more later: Drain waited 50 ms);
    // then unchanged data is held back until its keep-alive is due, 0.8 s later by the clock.
    SetTZOutputMode(2, kTZDMXOUTPUT_DontSendNoChange_15TickSpace);
    SendOneRoutedOutputUniverse(0, data.data(), static_cast<long>(data.size()));
    EXPECT_EQ(Drain().size(), 1u);
    SendOneRoutedOutputUniverse(0, data.data(), static_cast<long>(data.size()));
    EXPECT_TRUE(Drain(20).empty());
}

TEST_F(ArtNetModuleTest, AnsweredPollsGoToThePollerAndBadDatagramsAreBounded) {
    StartNode();
    net::Socket& sender = peer;
    uint16_t port = GetArtNetLocalPort();
    uint8_t poll[kArtPollSize];
    BuildArtPoll(poll);
    poll[12] = 0x02;  // reply to me
    net::SendTo(sender, kHost, port, poll, sizeof poll);
    auto got = Drain(200);
    ASSERT_EQ(got.size(), 1u) << "unicast reply to the poller's host on the node's port";
    EXPECT_EQ(got[0].size(), 240u);
    EXPECT_EQ(got[0][10], 127);
    EXPECT_EQ(got[0][13], 1);

    // Bad datagrams of every size, then a good one: the node stays up and counts them.
    std::vector<std::vector<uint8_t>> bad = {{}, std::vector<uint8_t>(17, 'A'), std::vector<uint8_t>(529, 0),
                                             std::vector<uint8_t>(65000, 0)};
    for (int round = 0; round < 2000; ++round)
        for (const auto& b : bad) net::SendTo(sender, kHost, port, b.data(), b.size());
    uint8_t dmx[kArtDmxSize];
    const uint8_t value[1] = {42};
    BuildArtDmx(dmx, 9, value, 1);
    // What the socket buffer could not hold is dropped by the system; once the flood has been
    // read, a good packet gets through again.
    int32_t packets = 0;
    for (int i = 0; i < 400 && packets == 0; ++i) {
        net::SendTo(sender, kHost, port, dmx, kArtDmxHeaderSize + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        GetArtNetUniverseInfo(9, &packets, nullptr, nullptr);
    }
    EXPECT_GE(packets, 1);
    EXPECT_GT(GetArtNetNode()->RejectedCount(), 0u);
    LatchArtNetInput();
    uint8_t* data = nullptr;
    ASSERT_TRUE(GetArtNetUniverseInputData(9, &data));
    EXPECT_EQ(data[0], 42);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A flood of polls and bad datagrams as fast as one socket can send them, while the render
// task's per-frame reads go on: what the node sends back stays within its reply budget.
class ArtNetFloodSlow : public ArtNetModuleTest {};

TEST_F(ArtNetFloodSlow, PollsAndGarbageStayBounded) {
    StartNode();
    uint16_t port = GetArtNetLocalPort();
    std::atomic<bool> stop{false};
    std::atomic<long> flooded{0};
    std::thread flood([&] {
        int err = 0;
        net::Socket s = net::OpenUdp(kHost, 0, &err);
        uint8_t poll[kArtPollSize];
        BuildArtPoll(poll);
        std::vector<uint8_t> junk(529, 0xAB);
        for (long i = 0; !stop.load(); ++i) {
            if (i & 1) net::SendTo(s, kHost, port, poll, sizeof poll);
            else net::SendTo(s, kHost, port, junk.data(), junk.size());
            ++flooded;
        }
    });
    const uint32_t t0 = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch()).count());
    for (int frame = 0; frame < 88; ++frame) {  // two seconds of frames at 44 Hz
        LatchArtNetInput();
        uint8_t* data = nullptr;
        GetArtNetUniverseInputData(0, &data);
        std::this_thread::sleep_for(std::chrono::milliseconds(23));
    }
    stop = true;
    flood.join();
    const uint32_t t1 = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch()).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    size_t replies = 0;
    for (const auto& p : Drain()) replies += p.size() == kArtPollReplySize;
    ArtNetNode* node = GetArtNetNode();
    EXPECT_GT(flooded.load(), 1000);
    EXPECT_GT(node->VerdictCount(ArtNetVerdict::PollThrottled), 0u);
    EXPECT_GT(node->VerdictCount(ArtNetVerdict::NotArtNet), 0u);
    // 20 replies per started second of flooding, and an announcement every 5 s at most.
    EXPECT_LE(replies, 20u * (t1 - t0 + 2) + 2);
}

}  // namespace
}  // namespace orv
