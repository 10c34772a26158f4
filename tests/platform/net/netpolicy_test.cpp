/*
 * Checks the loopback-only address policy, the parsing and printing of dotted addresses, and the
 * socket and ICMP wrappers against real sockets on this machine. The policy belongs to the whole
 * process, so a test that depends on it first builds a PolicyEnv, which sets the environment
 * variable, reloads the policy and collects log lines in gLines until its destructor puts things
 * back. The socket tests then pass far or unspecified addresses to the wrappers and look at where
 * the traffic ends up. Ports come from the system or from a helper, and the echo test skips itself
 * where an ICMP socket is not permitted.
 */
#include "platform/net/icmp.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"
#include "support/free_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace orv::platform::net;

namespace {

// Shared by the tests, because the log hook is a plain function without a context argument;
// PolicyEnv empties it at the start of each use.
std::vector<std::string> gLines;
void Capture(const char* line) { gLines.emplace_back(line); }

// Sets ORVANETZ_LOOPBACK_ONLY for one test and puts the old value back afterwards.
class PolicyEnv {
public:
    // A null value removes the variable, which is a different case from setting it to an empty
    // text.
    explicit PolicyEnv(const char* value) {
        const char* old = std::getenv("ORVANETZ_LOOPBACK_ONLY");
        had_ = old != nullptr;
        // Copied before the variable is changed: the text that getenv points to may not survive
        // setenv or unsetenv.
        if (old) old_ = old;
        if (value) {
            ::setenv("ORVANETZ_LOOPBACK_ONLY", value, 1);
        } else {
            ::unsetenv("ORVANETZ_LOOPBACK_ONLY");
        }
        // The reload has to follow the change of the environment, or the test would run under the
        // earlier policy. Lines are cleared after it, so the test counts from zero.
        ReloadNetworkPolicy();
        gLines.clear();
        SetNetLogHook(Capture);
    }
    ~PolicyEnv() {
        if (had_) {
            ::setenv("ORVANETZ_LOOPBACK_ONLY", old_.c_str(), 1);
        } else {
            ::unsetenv("ORVANETZ_LOOPBACK_ONLY");
        }
        // Reloaded after the variable is restored, so that the next test in this process does not
        // inherit this one's policy.
        ReloadNetworkPolicy();
        SetNetLogHook(nullptr);
    }

private:
    bool had_ = false;
    std::string old_;
};

// Turns a dotted text into the number the policy functions take. A text that does not parse marks
// the test as failed but lets it go on, since a fatal assertion cannot be used in a function that
// returns a value.
uint32_t A(const char* dotted) {
    uint32_t a = 0;
    EXPECT_TRUE(ParseDottedIPv4(dotted, &a)) << dotted;
    return a;
}

}  // namespace

TEST(NetworkPolicy, LoopbackOnlyRewritesEveryAddressOutsideLoopback) {
    PolicyEnv env("1");
    ASSERT_TRUE(LoopbackOnly());
    struct Row {
        const char* in;
        AddressUse use;
        const char* out;
    } rows[] = {
        {"10.0.0.5", AddressUse::Destination, "127.0.0.1"},
        {"192.168.1.20", AddressUse::Destination, "127.0.0.1"},
        {"224.0.0.251", AddressUse::Destination, "127.0.0.1"},
        {"255.255.255.255", AddressUse::Destination, "127.255.255.255"},
        {"192.168.1.255", AddressUse::Destination, "127.255.255.255"},
        {"127.0.0.1", AddressUse::Destination, "127.0.0.1"},
        {"127.4.5.6", AddressUse::Destination, "127.4.5.6"},
        {"127.255.255.255", AddressUse::Destination, "127.255.255.255"},
        {"0.0.0.0", AddressUse::Bind, "127.0.0.1"},
        {"192.168.1.20", AddressUse::Bind, "127.0.0.1"},
        {"127.0.0.1", AddressUse::Bind, "127.0.0.1"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DottedIPv4(ApplyNetworkPolicy(A(r.in), r.use)), r.out) << r.in;
    }
    // Only the first rewrite is logged.
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_NE(gLines[0].find("10.0.0.5"), std::string::npos);
    EXPECT_FALSE(MulticastDnsAllowed());
}

TEST(NetworkPolicy, WithoutLoopbackOnlyAddressesPassUnchanged) {
    PolicyEnv env(nullptr);
    EXPECT_FALSE(LoopbackOnly());
    EXPECT_EQ(ApplyNetworkPolicy(A("10.0.0.5"), AddressUse::Destination), A("10.0.0.5"));
    EXPECT_EQ(ApplyNetworkPolicy(0, AddressUse::Bind), 0u);
    EXPECT_TRUE(gLines.empty());
    EXPECT_TRUE(MulticastDnsAllowed());
}

TEST(NetworkPolicy, HostNamesNeverReachAResolverWithLoopbackOnly) {
    PolicyEnv env("1");
    // Starts as neither zero nor the loopback address, so the check below proves that the call
    // wrote a result.
    uint32_t a = 1;
    EXPECT_EQ(ResolveHost("projector.example.com", &a), 0);
    EXPECT_EQ(a, kLoopbackAddress);
    EXPECT_EQ(ResolveHost("localhost", &a), 0);
    EXPECT_EQ(a, kLoopbackAddress);
    EXPECT_EQ(ResolveHost("10.1.2.3", &a), 0);
    EXPECT_EQ(a, kLoopbackAddress);
    // Never resolvable: reserved domain, texts that are no host names.
    for (const char* bad : {"nothing.invalid", "has space", "tab\there", "", "a/b", "\x01"}) {
        EXPECT_EQ(ResolveHost(bad, &a), 65) << bad;
    }
    // A null pointer, for the name or for the result, gives a code of its own, apart from that of
    // a name that cannot be resolved.
    EXPECT_EQ(ResolveHost(nullptr, &a), 22);
    EXPECT_EQ(ResolveHost("x", nullptr), 22);
}

TEST(NetworkPolicy, DottedAddressParsing) {
    uint32_t a;
    EXPECT_TRUE(ParseDottedIPv4("1.2.3.4", &a));
    // The first number lands in the highest byte, whatever the byte order of the machine.
    EXPECT_EQ(a, 0x01020304u);
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", " 1.2.3.4", "a.b.c.d", "1..2.3", "1234.1.1.1"}) {
        EXPECT_FALSE(ParseDottedIPv4(bad, &a)) << bad;
    }
    EXPECT_EQ(DottedIPv4(0xC0A80114u), "192.168.1.20");
}

TEST(Sockets, TcpConnectListenAndUdpOnLoopback) {
    PolicyEnv env("1");
    int err = 0;
    // Port 0 lets the system pick a free port, which is why it is read back from the socket before
    // the client connects.
    Socket listener = ListenTcp(kAnyAddress, 0, 8, &err);
    ASSERT_TRUE(listener) << err;
    uint16_t port = LocalPort(listener);
    // Asked to reach a far address, the policy sends it to 127.0.0.1 where the listener is.
    Socket client = ConnectTcp(A("10.20.30.40"), port, 2000, &err);
    ASSERT_TRUE(client) << std::strerror(err);
    ASSERT_EQ(WaitReadable(listener.fd(), 2000), 1);
    uint32_t peer = 0;
    Socket server = AcceptTcp(listener, &peer, &err);
    ASSERT_TRUE(server);
    EXPECT_TRUE(IsLoopback(peer));

    Socket u1 = OpenUdp(kAnyAddress, 0, &err);
    Socket u2 = OpenUdp(kAnyAddress, 0, &err);
    ASSERT_TRUE(u1 && u2);
    ASSERT_EQ(SendTo(u1, kLoopbackAddress, LocalPort(u2), "hi", 2), 2);
    ASSERT_EQ(WaitReadable(u2.fd(), 2000), 1);
    char buf[16];
    uint32_t from = 0;
    uint16_t fromPort = 0;
    EXPECT_EQ(ReceiveFrom(u2, buf, sizeof buf, &from, &fromPort), 2);
    EXPECT_EQ(from, kLoopbackAddress);
    EXPECT_EQ(fromPort, LocalPort(u1));
}

// With loopback only, a broadcast is sent to 127.255.255.255 and a receiver bound to "all
// interfaces" hears it (held to the loopback interface, not bound to 127.0.0.1).
TEST(Sockets, LoopbackBroadcastReachesAReceiverOfAllInterfaces) {
    PolicyEnv env("1");
    int err = 0;
    uint16_t port = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    Socket receiver = OpenUdp(kAnyAddress, port, &err);
    ASSERT_TRUE(receiver) << err;
    Socket sender = OpenUdp(kAnyAddress, 0, &err);
    // The sender passes the general broadcast address, and the policy turns it into the loopback
    // one on the way out.
    ASSERT_EQ(SendTo(sender, 0xFFFFFFFFu, port, "b", 1), 1);
    ASSERT_EQ(WaitReadable(receiver.fd(), 2000), 1);
    char c = 0;
    uint32_t from = 0;
    EXPECT_EQ(ReceiveFrom(receiver, &c, 1, &from, nullptr), 1);
    EXPECT_TRUE(IsLoopback(from));
}

// The web server's listener: a port that another socket holds is skipped (address reuse only,
// never port reuse), each refused bind is reported, and the search stops at 65535.
TEST(Sockets, ListenerTakesTheFirstPortThatIsFreeAndReportsTheOthers) {
    PolicyEnv env("1");
    // The port is held by a listener of the same kind: two servers never share a port.
    int held = 0;
    // A range of one port: either this very port is taken or the call fails.
    Socket holder = ListenOnFirstFreePort(kAnyAddress, orvtest::FreeLoopbackPort(SOCK_STREAM), 1, 32, &held);
    ASSERT_TRUE(holder);
    struct Steps {
        std::vector<ListenStep> seen;
        // Static, to fit a plain function pointer; the context argument carries the object that
        // collects the steps.
        static void Report(void* context, ListenStep step, int err) {
            static_cast<Steps*>(context)->seen.push_back(step);
            EXPECT_EQ(err, EADDRINUSE);
        }
    };
    {
        Steps steps;
        int port = 0;
        Socket s = ListenOnFirstFreePort(kAnyAddress, held, 1, 32, &port, &Steps::Report, &steps);
        EXPECT_FALSE(s);
        EXPECT_EQ(steps.seen, std::vector<ListenStep>{ListenStep::Bind});
    }
    {
        // The held port and the one after it (taken too, when something else has it): the first
        // free one of the range is used.
        Steps steps;
        int port = 0;
        Socket s = ListenOnFirstFreePort(kAnyAddress, held, 10, 32, &port, &Steps::Report, &steps);
        ASSERT_TRUE(s);
        EXPECT_GT(port, held);
        EXPECT_EQ(port, LocalPort(s));
        // One report for each port passed over: if held is 5000 and 5001 is taken too, the socket
        // gets 5002 and two steps are seen.
        EXPECT_EQ(steps.seen.size(), static_cast<size_t>(port - held));
        EXPECT_EQ(LocalPort(holder), held);
        // A connection is accepted as a blocking socket with its peer's address.
        int err = 0;
        Socket client = ConnectTcp(kLoopbackAddress, static_cast<uint16_t>(port), 2000, &err);
        ASSERT_TRUE(client) << std::strerror(err);
        ASSERT_EQ(WaitReadable(s.fd(), 2000), 1);
        uint32_t peer = 0;
        Socket connection = AcceptConnection(s, &peer, &err);
        ASSERT_TRUE(connection) << std::strerror(err);
        EXPECT_EQ(peer, kLoopbackAddress);
        EXPECT_EQ(SendMore(connection, "ok", 2), 2);
        // Closes the sending direction alone; the two bytes already sent still reach the client
        // ahead of the end of the stream.
        ShutdownWrite(connection);
        ASSERT_EQ(WaitReadable(client.fd(), 2000), 1);
        char buf[8];
        EXPECT_EQ(ReceiveNow(client, buf, sizeof buf), 2);
    }
    {
        int port = 0;
        Steps steps;
        // 65536 is already past the last port, so no bind is tried, no step is reported and the
        // port stays 0.
        EXPECT_FALSE(ListenOnFirstFreePort(kAnyAddress, 65536, 3, 32, &port, &Steps::Report, &steps));
        EXPECT_TRUE(steps.seen.empty());
        EXPECT_EQ(port, 0);
    }
}

TEST(Sockets, ConnectToClosedPortFailsWithError) {
    PolicyEnv env("1");
    int err = 0;
    uint16_t port = orvtest::FreeLoopbackPort(SOCK_STREAM);
    Socket c = ConnectTcp(kLoopbackAddress, port, 2000, &err);
    EXPECT_FALSE(c);
    EXPECT_EQ(err, ECONNREFUSED);
}

TEST(Sockets, WakeEventInterruptsAWait) {
    int err;
    Socket u = OpenUdp(kLoopbackAddress, 0, &err);
    WakeEvent w;
    // Signalled before the wait begins: the event has to remember it, as there is no waiter yet to
    // be woken.
    w.Signal();
    EXPECT_EQ(WaitReadable(u.fd(), 5000, &w), 0);
    w.Drain();
    EXPECT_EQ(WaitReadable(u.fd(), 10, &w), 0);
}

TEST(Icmp, ChecksumOfKnownMessage) {
    // An echo request whose checksum field is filled verifies to zero.
    uint8_t msg[36] = {8, 0, 0, 0, 0x12, 0x34, 0, 1};
    uint16_t c = InternetChecksum(msg, sizeof msg);
    std::memcpy(msg + 2, &c, 2);
    // Summing the message with its own checksum in place gives all ones, whose complement is zero.
    EXPECT_EQ(InternetChecksum(msg, sizeof msg), 0);
    // An odd trailing byte counts as a number.
    uint8_t odd[3] = {0, 0, 5};
    // The sum is 5, and its complement cut to 16 bits is 0xFFFA.
    EXPECT_EQ(InternetChecksum(odd, 3), static_cast<uint16_t>(~5u));
}

TEST(Icmp, EchoOfLoopbackIsAnswered) {
    IcmpSocket s;
    int err = 0;
    if (!s.Open(static_cast<uint16_t>(::getpid()), &err)) GTEST_SKIP() << "no ICMP socket allowed: " << std::strerror(err);
    ASSERT_TRUE(s.SetReceiveTimeout(1000));
    uint8_t msg[36] = {8, 0};
    // Read back from the socket instead of reusing the process id, so the reply is compared with
    // the identifier the socket reports. It goes in before the checksum, which covers it.
    uint16_t id = s.Identifier();
    std::memcpy(msg + 4, &id, 2);
    uint16_t c = InternetChecksum(msg, sizeof msg);
    std::memcpy(msg + 2, &c, 2);
    ASSERT_EQ(s.Send(kLoopbackAddress, msg, sizeof msg), 36);
    bool answered = false;
    // Several packets may be read, because a raw socket on loopback can also receive the request
    // itself; anything that is not an echo reply is passed over.
    for (int i = 0; i < 5 && !answered; ++i) {
        uint8_t buf[2048];
        uint32_t from = 0;
        ssize_t n = s.Receive(buf, sizeof buf, &from);
        if (n <= 0) break;
        // The packet starts with its IP header, whose length is in the low four bits of the first
        // byte, in units of four bytes: 0x45 gives 5 * 4 = 20.
        size_t hl = (buf[0] & 0x0F) * 4u;
        // The eight bytes of the ICMP header must be present before its fields are read; type 0 is
        // an echo reply.
        if (static_cast<size_t>(n) >= hl + 8 && buf[hl] == 0) {
            uint16_t rid;
            std::memcpy(&rid, buf + hl + 4, 2);
            // Byte 8 of the IP header is the time to live, so the received header must carry a
            // value above zero there.
            answered = rid == id && from == kLoopbackAddress && buf[8] > 0;
        }
    }
    EXPECT_TRUE(answered);
}
