#include "devices/framework/net/ipports.h"

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/capture.h"
#include "devices/framework/ports.h"
#include "devices/framework/realtime.h"
#include "devices/framework/device_table.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/services.h"
#include "devices/framework/net/tiny_http_server.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"
#include "support/free_port.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace orv;
namespace net = orv::platform::net;

namespace {

// Every byte offered to the input distribution, as the program's capture monitor recorded it.
struct Seen {
    std::mutex m;
    std::string bytes;
    int wrongSource = 0;
    int16_t port = -1;
};

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

DATAPACKET Packet(const std::string& s) {
    DATAPACKET p{};
    p.length = static_cast<uint8_t>(s.size());
    std::memcpy(p.data, s.data(), s.size());
    return p;
}

std::string ReadSome(int fd, size_t want, int ms = 3000) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
        if (net::WaitReadable(fd, 50) != 1) continue;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

class IPPorts : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTCPIPPortsForTest();
        SetTCPIPTimingForTest(50, 50, 150);
        // The program's wiring, with its capture monitor recording the bytes received.
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ResetCaptureForTests();
        StartCaptureMonitorForTests();
        CaptureButtonPress(1);   // input on
        CaptureButtonPress(10);  // bytes received
    }
    void TearDown() override {
        ResetTCPIPPortsForTest();
        SetTCPIPTimingForTest(5000, 2000, 300);
        ResetCaptureForTests();
        ResetAllSeams();
    }
    // The bytes received so far: what the monitor recorded since the last call is added to `seen`
    // (and the monitor emptied).
    std::string Seen() {
        CaptureNullProcess();
        std::lock_guard lock(seen.m);
        for (const THE_SEQ_CUE& cue : CapturedCues()) {
            if (cue.Command != kCaptureByteIn) continue;
            if (cue.DeviceID != 1) ++seen.wrongSource;
            seen.port = cue.Data3;
            seen.bytes.push_back(static_cast<char>(cue.Data1));
        }
        CaptureButtonPress(2);
        return seen.bytes;
    }
    // Configures port `index` and makes it live.
    ONETCPIPPORT* Port(short index, int16_t type, const char* address, uint16_t tcpPort, const char* name = "") {
        setSocketsTCPIPPortParameter(index, address, name, tcpPort, 1, type);
        SetTCPIPPortCountForTest(static_cast<short>(index + 1));
        return GetTCPIPSocketPortForStatus(index);
    }
    struct Seen seen;
};

}  // namespace

TEST_F(IPPorts, DisplayTexts) {
    struct Row {
        const char* address;
        const char* name;
        const char* text;
    } rows[] = {
        {"10.0.0.5", "Projector", "TCP 4 - Projector 10.0.0.5 4352"},
        {"", "Projector", "TCP 4 - no IP Address"},
        {"10.0.0.5", "", "TCP 4 -  10.0.0.5 4352"},
    };
    for (const Row& r : rows) {
        setSocketsTCPIPPortParameter(3, r.address, r.name, 4352, 1, kTCPClientPort);
        char text[256] = "x";
        getSocketsTCPIPPortName(text, 3);
        EXPECT_STREQ(text, r.text);
    }
    char text[256] = "unchanged";
    getSocketsTCPIPPortName(text, 80);
    getSocketsTCPIPPortName(text, -1);
    EXPECT_STREQ(text, "unchanged");
}

TEST_F(IPPorts, TcpClientDeliversInputAndReconnectsAfterThePeerCloses) {
    int err = 0;
    net::Socket listener = net::ListenTcp(net::kLoopbackAddress, 0, 4, &err);
    ASSERT_TRUE(listener);
    ONETCPIPPORT* p = Port(5, kTCPClientPort, "127.0.0.1", net::LocalPort(listener));
    ASSERT_EQ(InitialiseSocketsIPPorts(), 6);
    ASSERT_EQ(net::WaitReadable(listener.fd(), 5000), 1);
    net::Socket peer = net::AcceptTcp(listener, nullptr, &err);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitFor([&] { return p->connected.load() == 1; }));

    ASSERT_EQ(::send(peer.fd(), "PWR?\r", 5, 0), 5);
    ASSERT_TRUE(WaitFor([&] { return Seen().size() == 5; }));
    EXPECT_EQ(Seen(), "PWR?\r");
    {
        std::lock_guard lock(seen.m);
        EXPECT_EQ(seen.port, 5);
        EXPECT_EQ(seen.wrongSource, 0);
    }
    EXPECT_EQ(p->rxTotal.load(), 5u);

    DATAPACKET out = Packet("POWR1\r");
    EXPECT_EQ(tcpSocketsIPWrite(5, &out), 0);
    EXPECT_EQ(ReadSome(peer.fd(), 6), "POWR1\r");
    EXPECT_TRUE(WaitFor([&] { return p->txTotal.load() == 6u; }));

    // The peer goes away; the port notices and connects again.
    peer.Close();
    ASSERT_EQ(net::WaitReadable(listener.fd(), 5000), 1);
    net::Socket again = net::AcceptTcp(listener, nullptr, &err);
    ASSERT_TRUE(again);
    ASSERT_TRUE(WaitFor([&] { return p->connected.load() == 1; }));
    DATAPACKET hi = Packet("HI");
    EXPECT_TRUE(WaitFor([&] { return tcpSocketsIPWrite(5, &hi) == 0; }));
    EXPECT_EQ(ReadSome(again.fd(), 2), "HI");
}

// A server port whose port is taken by a program that shares nothing reports it.
TEST_F(IPPorts, AServerPortThatCannotListenSaysWhy) {
    uint16_t taken = 0;
    const int fd = orvtest::ListenOnLoopback(1, &taken);
    ASSERT_GE(fd, 0);
    ONETCPIPPORT* p = Port(0, kTCPServerPort, "127.0.0.1", taken);
    InitialiseSocketsIPPorts();
    ASSERT_TRUE(WaitFor([&] { return p->initError.load() != 0; }));
    char status[32];
    EXPECT_STREQ(GetTCPIPErrorCode(p->initError.load(), status), "EADDRINUSE");
    EXPECT_EQ(p->connected.load(), 0);
    ::close(fd);
}

TEST_F(IPPorts, WritesToAPortThatIsNotConnectedFail) {
    ONETCPIPPORT* p = Port(0, kTCPClientPort, "127.0.0.1", 9);  // nothing listens on the discard port
    InitialiseSocketsIPPorts();
    DATAPACKET out = Packet("X");
    EXPECT_EQ(tcpSocketsIPWrite(0, &out), -1);
    EXPECT_EQ(p->connected.load(), 0);
    EXPECT_EQ(tcpSocketsIPWrite(1, &out), 0);   // beyond the live count
    EXPECT_EQ(tcpSocketsIPWrite(-1, &out), 0);
    // Through the port layer the failed write is not counted as written.
    EXPECT_EQ(tcpIPWrite(0, &out), 0);
}

TEST_F(IPPorts, TcpServerServesOneClientAtATime) {
    int err = 0;
    uint16_t port = orvtest::FreeLoopbackPort(SOCK_STREAM);
    ONETCPIPPORT* p = Port(2, kTCPServerPort, "127.0.0.1", port);
    InitialiseSocketsIPPorts();
    ASSERT_TRUE(WaitFor([&] { return p->listenSocket.load() != 0; }));
    // Bound as the network policy says: loopback when only loopback is allowed.
    if (net::LoopbackOnly()) {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        ASSERT_EQ(::getsockname(p->listenSocket.load(), reinterpret_cast<sockaddr*>(&sa), &len), 0);
        EXPECT_EQ(ntohl(sa.sin_addr.s_addr), net::kLoopbackAddress);
    }
    net::Socket client = net::ConnectTcp(net::kLoopbackAddress, port, 2000, &err);
    ASSERT_TRUE(client);
    ASSERT_TRUE(WaitFor([&] { return p->connected.load() == 1; }));
    net::Socket second = net::ConnectTcp(net::kLoopbackAddress, port, 2000, &err);
    EXPECT_FALSE(second);

    ASSERT_EQ(::send(client.fd(), "abc", 3, 0), 3);
    ASSERT_TRUE(WaitFor([&] { return Seen() == "abc"; }));
    {
        std::lock_guard lock(seen.m);
        EXPECT_EQ(seen.port, 2);
    }
    DATAPACKET out = Packet("reply");
    EXPECT_EQ(tcpSocketsIPWrite(2, &out), 0);
    EXPECT_EQ(ReadSome(client.fd(), 5), "reply");

    client.Close();
    ASSERT_TRUE(WaitFor([&] { return p->connected.load() == 0 && p->listenSocket.load() != 0; }));
    net::Socket third = net::ConnectTcp(net::kLoopbackAddress, port, 2000, &err);
    EXPECT_TRUE(third);
}

TEST_F(IPPorts, UdpSendsAndReceivesWithTheSendersAddress) {
    int err = 0;
    uint16_t port = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    // A UDP port sends to address:tcpPort, which here is its own receive port.
    ONETCPIPPORT* p = Port(1, kUDPPort, "127.0.0.1", port);
    InitialiseSocketsIPPorts();
    ASSERT_TRUE(WaitFor([&] { return p->udpReceiveSocket.load() != 0; }));
    EXPECT_EQ(p->inUse.load(), 1u);

    net::Socket sender = net::OpenUdp(net::kLoopbackAddress, 0, &err);
    ASSERT_EQ(net::SendTo(sender, net::kLoopbackAddress, port, "ping", 4), 4);
    ASSERT_TRUE(WaitFor([&] { return Seen() == "ping"; }));
    EXPECT_EQ(p->lastSender.load(), net::kLoopbackAddress);
    {
        std::lock_guard lock(seen.m);
        EXPECT_EQ(seen.port, 1);
    }

    DATAPACKET out = Packet("loop");
    EXPECT_EQ(tcpSocketsIPWrite(1, &out), 0);
    ASSERT_TRUE(WaitFor([&] { return Seen() == "pingloop"; }));
    EXPECT_EQ(p->txTotal.load(), 4u);
    // A UDP write through the port layer is sent but not counted as written (the port has its
    // own light).
    EXPECT_EQ(tcpIPWrite(1, &out), 0);
    ASSERT_TRUE(WaitFor([&] { return Seen() == "pinglooploop"; })) << Seen();
    {
        std::lock_guard lock(seen.m);
        seen.bytes = "pingloop";
    }

    // A broadcast port: with loopback only it reaches the loopback broadcast address, which
    // the port's own receiver hears (never sent anywhere else).
    if (net::LoopbackOnly()) {
        setSocketsTCPIPPortParameter(1, "255.255.255.255", "", port, 1, kUDPPort);
        DATAPACKET b = Packet("bc");
        EXPECT_EQ(tcpSocketsIPWrite(1, &b), 0);
        ASSERT_TRUE(WaitFor([&] { return Seen() == "pingloopbc"; })) << Seen();
        {
            std::lock_guard lock(seen.m);
            seen.bytes = "pingloop";
        }
    }

    // A host name is no address for a UDP port.
    setSocketsTCPIPPortParameter(1, "projector.local", "", port, 1, kUDPPort);
    EXPECT_EQ(tcpSocketsIPWrite(1, &out), -999);

    // Restart: the port comes back with cleared totals.
    setSocketsTCPIPPortParameter(1, "127.0.0.1", "", port, 1, kUDPPort);
    RestartTCPIP();
    EXPECT_EQ(p->txTotal.load(), 0u);
    ASSERT_TRUE(WaitFor([&] { return p->udpReceiveSocket.load() != 0; }));
    EXPECT_EQ(tcpSocketsIPWrite(1, &out), 0);
    ASSERT_TRUE(WaitFor([&] { return Seen() == "pinglooploop"; })) << Seen();
}

TEST_F(IPPorts, HttpClientPortQueuesRequestsAndReadsTimelyReplies) {
    orvtest::TinyHttpServer server;
    ONETCPIPPORT* p = Port(0, kHTTPClientPort, "127.0.0.1", server.port());
    InitialiseSocketsIPPorts();
    const std::string slow = "GET /slow HTTP/1.0\r\n\r\n";
    const std::string ok = "GET /ok HTTP/1.0\r\n\r\n";
    EXPECT_EQ(SendSocketTCPMessage(p, static_cast<long>(ok.size()), ok.data()), 0);
    EXPECT_EQ(SendSocketTCPMessage(p, static_cast<long>(slow.size()), slow.data()), 0);
    ASSERT_TRUE(WaitFor([&] { return Seen().find("hello") != std::string::npos; }));
    EXPECT_EQ(Seen().rfind("HTTP/1.0 200 OK", 0), 0u);
    // The slow reply comes after the port's wait: it is not read, and the request is done.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(p->outLock);
        return server.requests().size() == 2 && p->httpCommandQueue.empty();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(Seen().find("late"), std::string::npos);
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/ok");
    EXPECT_EQ(reqs[1].path, "/slow");
    EXPECT_TRUE(WaitFor([&] { return p->connected.load() == 0; }));
}

TEST_F(IPPorts, HttpQueueHoldsAHundredRequests) {
    ONETCPIPPORT* p = Port(0, kHTTPClientPort, "127.0.0.1", 9);
    // Not started: the queue is made at start, and writes before that are refused.
    EXPECT_FALSE(TCPQueueUpOutputWebCommand(p, "x", 1));
    {
        std::lock_guard lock(p->outLock);
        p->httpQueueCreated = true;
    }
    int queued = 0;
    for (int i = 0; i < kHTTPQueueSize + 3; ++i) queued += TCPQueueUpOutputWebCommand(p, "GET / HTTP/1.0\r\n\r\n", 18) ? 1 : 0;
    EXPECT_EQ(queued, kHTTPQueueSize);
    EXPECT_GT(p->txOverflow.load(), 0u);
    EXPECT_FALSE(TCPQueueUpOutputWebCommand(p, "x", 0));
}

TEST_F(IPPorts, APeerThatStopsReadingFillsABoundedQueue) {
    int err = 0;
    net::Socket listener = net::ListenTcp(net::kLoopbackAddress, 0, 4, &err);
    ONETCPIPPORT* p = Port(0, kTCPClientPort, "127.0.0.1", net::LocalPort(listener));
    SetTCPIPOutputLimitForTest(0, 16 * 1024);
    InitialiseSocketsIPPorts();
    ASSERT_EQ(net::WaitReadable(listener.fd(), 5000), 1);
    net::Socket peer = net::AcceptTcp(listener, nullptr, &err);  // never reads
    ASSERT_TRUE(WaitFor([&] { return p->connected.load() == 1; }));
    std::string block(249, 'Z');
    DATAPACKET out = Packet(block);
    int refused = 0;
    // Far more than the socket buffers and the queue hold; every call returns at once.
    for (int i = 0; i < 60000; ++i) refused += tcpSocketsIPWrite(0, &out) != 0 ? 1 : 0;
    EXPECT_GT(refused, 0);
    EXPECT_GT(p->txOverflow.load(), 0u);
    char status[32];
    EXPECT_STREQ(GetTCPIPErrorCode(p->countError.load(), status), "ENOBUFS");  // the status line shows it
    {
        std::lock_guard lock(p->outLock);
        EXPECT_LE(p->outQueue.size(), 16u * 1024u);
    }
    // Once the peer reads again the queue drains and writes are taken again.
    std::thread reader([&] { ReadSome(peer.fd(), 1u << 30, 1500); });
    EXPECT_TRUE(WaitFor([&] { return tcpSocketsIPWrite(0, &out) == 0; }));
    reader.join();
}

// Cues sent from the real-time tick to a peer that has stopped reading: the writes fill the
// port's queue and are then dropped and counted; the tick itself runs on.
TEST_F(IPPorts, TheTickRunsOnWhileAPeerStopsReading) {
    int err = 0;
    net::Socket listener = net::ListenTcp(net::kLoopbackAddress, 0, 4, &err);
    int small = 4096;
    ::setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ONETCPIPPORT* p = Port(0, kTCPClientPort, "127.0.0.1", net::LocalPort(listener));
    SetTCPIPOutputLimitForTest(0, 16 * 1024);
    InitialiseSocketsIPPorts();
    ASSERT_EQ(net::WaitReadable(listener.fd(), 5000), 1);
    net::Socket peer = net::AcceptTcp(listener, nullptr, &err);  // never reads
    ASSERT_TRUE(WaitFor([&] { return p->connected.load() == 1; }));

    // The sequencer's play-bar tick gives every device its real-time work: this device writes
    // 200 packets to the port on each one.
    orvtest::StartTheSequencer();
    InitDeviceList();
    CONTROL_DEVICE writer{};
    writer.RealTimeProcess = [] () -> short {
        DATAPACKET out{};
        out.length = 249;
        std::memset(out.data, 'T', 249);
        for (int i = 0; i < 200; ++i) tcpSocketsIPWrite(0, &out);
        return 0;
    };
    RegisterDevice(50, &writer, 0);
    ResetRealTimeForTests();
    InitRealTimeProcess();
    bool ran = WaitFor([] { return GetRealTimeCounts().playBarTicks >= 100; }, 30000);
    StopRealTimeProcess();
    InitDeviceList();
    orvtest::StopTheSequencer();
    EXPECT_TRUE(ran);
    EXPECT_GT(p->txOverflow.load(), 0u);
    std::lock_guard lock(p->outLock);
    EXPECT_LE(p->outQueue.size(), 16u * 1024u);
}

TEST_F(IPPorts, AMegabyteOfGarbageIsTakenInAndNothingBreaks) {
    int err = 0;
    uint16_t port = orvtest::FreeLoopbackPort(SOCK_STREAM);
    static std::atomic<long> received{0};
    received = 0;
    ONETCPIPPORT* p = Port(0, kTCPServerPort, "127.0.0.1", port);
    p->receiveCallback = [](ONETCPIPPORT*, const uint8_t*, int32_t n) -> int32_t {
        received += n;
        return 0;
    };
    InitialiseSocketsIPPorts();
    ASSERT_TRUE(WaitFor([&] { return p->listenSocket.load() != 0; }));
    net::Socket client = net::ConnectTcp(net::kLoopbackAddress, port, 2000, &err);
    ASSERT_TRUE(client);
    net::SetNonBlocking(client.fd(), false);
    std::string junk(1 << 20, '\0');
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919) & 0xFF);
    ASSERT_EQ(::send(client.fd(), junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
    EXPECT_TRUE(WaitFor([&] { return received.load() == (1 << 20); }));
    EXPECT_EQ(p->rxTotal.load(), 1u << 20);
}

TEST_F(IPPorts, StoredSettingsAndOutOfRangeCount) {
    orvtest::TempDir dir;
    orvtest::UseFreshSettingsFolder(dir.path() / "app");
    for (int stored : {200, -4, 3}) {
        SaveIntegerPreferences(kPrefsSettings, "tcpip_ot/portCount", stored);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/portType", 2, kTCPServerPort);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/tcpPort", 2, 4352);
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/address", 2, "10.0.0.5");
        SaveCStringWithKeyIndexPreferences(kPrefsSettings, "tcpip_ot/port/thePortName", 2, "Projector");
        LoadSocketTCPIPPrefs();
        EXPECT_EQ(getTCPIPSerialPortCount(), stored < 0 ? 0 : stored > 80 ? 80 : stored);
        char address[256], name[256];
        uint16_t port = 0;
        int16_t on = 0, type = 0;
        getSocketsTCPIPPortParameters(2, address, name, &port, &on, &type);
        EXPECT_STREQ(address, "10.0.0.5");
        EXPECT_STREQ(name, "Projector");
        EXPECT_EQ(port, 4352);
        EXPECT_EQ(type, kTCPServerPort);
    }
    // Save writes the count to be saved, not the live one.
    SetSaveSocketTCPIPPortCount(7);
    SaveSocketTCPIPPrefs();
    int32_t count = 0;
    ASSERT_TRUE(GetIntegerPreferences(kPrefsSettings, "tcpip_ot/portCount", &count));
    EXPECT_EQ(count, 7);
    ResetPreferencesStore();
}
