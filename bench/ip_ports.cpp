// LIBS: orv_devices_framework
// Bytes per second through a TCP port and a UDP port on loopback, from the device output call
// to the far end, and the added latency per packet (median, p99); each next to a plain
// blocking socket loop doing the same transfer, with the ratio.
#include "devices/framework/net/ipports.h"
#include "devices/framework/ports.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace orv;
namespace net = orv::platform::net;
using Clock = std::chrono::steady_clock;

namespace {

// Both the port runs and the plain runs send packets of this size, so their figures stay
// comparable.
constexpr int kPacket = 249;
// Whole packets only: 67,108,864 / 249 gives 269,513 packets, and the 127 bytes left over are
// never sent.
constexpr size_t kTotal = 64u << 20;  // bytes per throughput run
constexpr int kLatencyRounds = 2000;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Reads until `total` bytes came (or the peer closed).
void Drain(int fd, size_t total) {
    std::vector<char> buf(1 << 16);
    size_t got = 0;
    // Blocking mode makes recv wait for data; on a non-blocking socket an empty moment would
    // return -1 and end the loop early.
    net::SetNonBlocking(fd, false);
    while (got < total) {
        ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
}

// TCP keeps no packet boundaries, so one packet may arrive in several pieces that are joined here.
// On false, `out` may be partly filled.
bool RecvExactly(int fd, char* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// `mbps` is in millions of bytes per second, the two latencies in microseconds.
struct Figures {
    double mbps;
    double median;
    double p99;
};

// A ratio above 1 means the port was faster than the plain loop. The added median is a difference:
// 12.0 us against 9.5 us prints 2.5, and it turns negative if the port is quicker.
void Report(const char* what, const Figures& port, const Figures& plain) {
    std::printf("%s throughput: %.1f MB/s (plain blocking loop %.1f MB/s, ratio %.2f)\n", what, port.mbps, plain.mbps,
                port.mbps / plain.mbps);
    std::printf("%s latency per packet: median %.1f us, p99 %.1f us (plain %.1f / %.1f us; added median %.1f us)\n", what,
                port.median, port.p99, plain.median, plain.p99, port.median - plain.median);
}

// Takes its own copy because sorting reorders it. With 2000 samples it picks indexes 1000 and
// 1980; `v` must not be empty.
Figures Percentiles(std::vector<double> v, double mbps) {
    std::sort(v.begin(), v.end());
    return {mbps, v[v.size() / 2], v[v.size() * 99 / 100]};
}

Figures TcpThroughPort() {
    int err = 0;
    // Port 0 lets the system choose a free port, which LocalPort then reads back for the
    // connecting side.
    net::Socket listener = net::ListenTcp(net::kLoopbackAddress, 0, 4, &err);
    setSocketsTCPIPPortParameter(0, "127.0.0.1", "bench", net::LocalPort(listener), 1, kTCPClientPort);
    SetTCPIPPortCountForTest(1);
    SetTCPIPOutputLimitForTest(0, 1 << 20);
    InitialiseSocketsIPPorts();
    net::WaitReadable(listener.fd(), 5000);
    net::Socket peer = net::AcceptTcp(listener, nullptr, &err);
    ONETCPIPPORT* p = GetTCPIPSocketPortForStatus(0);
    while (!p->connected.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DATAPACKET pk{};
    pk.length = kPacket;
    std::memset(pk.data, 'x', kPacket);
    size_t packets = kTotal / kPacket;
    // Reads while the sender writes, so the socket buffers keep emptying. It expects packets *
    // kPacket bytes, not kTotal: the connection stays open, so waiting for the remainder would
    // never end.
    std::thread reader([&] { Drain(peer.fd(), packets * kPacket); });
    auto t0 = Clock::now();
    for (size_t i = 0; i < packets; ++i) {
        while (tcpSocketsIPWrite(0, &pk) != 0) std::this_thread::yield();  // queue full: wait for room
    }
    // Joining before the clock is read makes the time run until the last byte has arrived, not
    // just until it was queued.
    reader.join();
    double mbps = packets * kPacket / Seconds(t0, Clock::now()) / 1e6;
    std::vector<double> lat;
    net::SetNonBlocking(peer.fd(), false);
    char buf[kPacket];
    for (int i = 0; i < kLatencyRounds; ++i) {
        // One packet is in flight at a time, so the sample holds the way through the port and not
        // time spent behind earlier packets.
        auto a = Clock::now();
        tcpSocketsIPWrite(0, &pk);
        RecvExactly(peer.fd(), buf, kPacket);
        lat.push_back(Seconds(a, Clock::now()) * 1e6);
    }
    ResetTCPIPPortsForTest();
    return Percentiles(lat, mbps);
}

Figures TcpPlain() {
    int err = 0;
    net::Socket listener = net::ListenTcp(net::kLoopbackAddress, 0, 4, &err);
    // The listener's backlog lets the connect complete before AcceptTcp is called, so one thread
    // can do both ends.
    net::Socket client = net::ConnectTcp(net::kLoopbackAddress, net::LocalPort(listener), 2000, &err);
    net::WaitReadable(listener.fd(), 5000);
    net::Socket peer = net::AcceptTcp(listener, nullptr, &err);
    // A blocking send waits for buffer room by itself, where the port run has to retry.
    net::SetNonBlocking(client.fd(), false);
    char pk[kPacket];
    std::memset(pk, 'x', kPacket);
    size_t packets = kTotal / kPacket;
    std::thread reader([&] { Drain(peer.fd(), packets * kPacket); });
    auto t0 = Clock::now();
    for (size_t i = 0; i < packets; ++i) ::send(client.fd(), pk, kPacket, MSG_NOSIGNAL);
    reader.join();
    double mbps = packets * kPacket / Seconds(t0, Clock::now()) / 1e6;
    std::vector<double> lat;
    net::SetNonBlocking(peer.fd(), false);
    char buf[kPacket];
    for (int i = 0; i < kLatencyRounds; ++i) {
        auto a = Clock::now();
        ::send(client.fd(), pk, kPacket, MSG_NOSIGNAL);
        RecvExactly(peer.fd(), buf, kPacket);
        lat.push_back(Seconds(a, Clock::now()) * 1e6);
    }
    return Percentiles(lat, mbps);
}

// UDP: datagrams of one packet each; the far end counts what arrives (loss shows as a lower
// figure). Latency: one datagram out, wait for it at the far end.
template <typename Send>
Figures Udp(Send send, const net::Socket& far) {
    // A quarter of the TCP amount: 67,378 datagrams.
    size_t packets = (kTotal / 4) / kPacket;
    std::atomic<size_t> got{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buf[2048];
        while (!done.load()) {
            // The 100 ms limit brings the reader back to check `done` even when nothing arrives.
            if (net::WaitReadable(far.fd(), 100) == 1) {
                while (::recv(far.fd(), buf, sizeof buf, MSG_DONTWAIT) > 0) got += kPacket;
            }
        }
    });
    auto t0 = Clock::now();
    for (size_t i = 0; i < packets; ++i) send();
    // Gives datagrams still on their way time to be counted; the same 200 ms is taken off the
    // elapsed time below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    done = true;
    // The reader must be gone before the latency rounds, or it would take their datagrams from the
    // same socket.
    reader.join();
    double mbps = static_cast<double>(got.load()) / Seconds(t0, Clock::now() - std::chrono::milliseconds(200)) / 1e6;
    std::vector<double> lat;
    char buf[2048];
    for (int i = 0; i < kLatencyRounds; ++i) {
        auto a = Clock::now();
        send();
        // A lost datagram costs one sample of about 1,000,000 us instead of blocking the run for
        // good.
        if (net::WaitReadable(far.fd(), 1000) == 1) ::recv(far.fd(), buf, sizeof buf, 0);
        lat.push_back(Seconds(a, Clock::now()) * 1e6);
    }
    return Percentiles(lat, mbps);
}

}  // namespace

int main() {
    ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    // C++ leaves open which of the two runs goes first, but they never overlap, and each opens its
    // own listener.
    Report("TCP port", TcpThroughPort(), TcpPlain());

    int err = 0;
    net::Socket far = net::OpenUdp(net::kLoopbackAddress, 0, &err);
    // Asks for 8 MiB to absorb bursts; the system may grant less, and a run sends about 16.8 MB,
    // so the reader still has to keep up.
    int big = 8 << 20;
    ::setsockopt(far.fd(), SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    uint16_t farPort = net::LocalPort(far);
    ONETCPIPPORT port;
    port.portType.store(kUDPPort);
    InitialiseSocketsUDP(&port);
    char pk[kPacket];
    std::memset(pk, 'u', kPacket);
    // Both UDP runs send to the same `far` socket, one after the other, so they share its receive
    // buffer size.
    Figures viaPort = Udp([&] { SendSocketsUDPMessage(&port, net::kLoopbackAddress, farPort, kPacket, pk); }, far);
    CloseDownSocketsTCPPort(&port);
    net::Socket plain = net::OpenUdp(net::kLoopbackAddress, 0, &err);
    net::SetNonBlocking(plain.fd(), false);
    Figures viaPlain = Udp([&] { net::SendTo(plain, net::kLoopbackAddress, farPort, pk, kPacket); }, far);
    Report("UDP port", viaPort, viaPlain);
    return 0;
}
