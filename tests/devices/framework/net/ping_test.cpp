/*
 * Tests the ICMP echo code from the packet bytes up to real pings. The layout and parsing tests
 * work on local buffers and need no socket, while the live tests first probe for an ICMP socket
 * and skip when none can be opened. The unanswered case runs in a child process, which passes its
 * result back through the exit status.
 */
#include "devices/framework/net/ping.h"

#include "platform/net/icmp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace orv;

namespace {

bool CanPing() {
    platform::net::IcmpSocket s;
    int err = 0;
    return s.Open(1, &err);
}

}  // namespace

TEST(Ping, EchoRequestLayout) {
    uint8_t p[kEchoRequestSize];
    BuildEchoRequest(p, 0x1234, 7, 1000, 250000);
    EXPECT_EQ(p[0], 8);
    EXPECT_EQ(p[1], 0);
    uint16_t id, seq;
    uint32_t sec, usec;
    // The fields are compared without byte swapping, so they are stored in host order. memcpy
    // avoids unaligned reads.
    std::memcpy(&id, p + 4, 2);
    std::memcpy(&seq, p + 6, 2);
    std::memcpy(&sec, p + 28, 4);
    std::memcpy(&usec, p + 32, 4);
    EXPECT_EQ(id, 0x1234);
    EXPECT_EQ(seq, 7);
    EXPECT_EQ(sec, 1000u);
    EXPECT_EQ(usec, 250000u);
    for (int i = 8; i < 28; ++i) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(in_cksum(p, sizeof p), 0);  // a filled checksum verifies to zero
}

TEST(Ping, EchoRepliesAreCheckedBeforeTheyAreRead) {
    uint8_t d[60] = {};
    d[0] = 0x45;  // IPv4, 20-byte header
    d[8] = 63;    // time to live
    BuildEchoRequest(d + 20, 0x4242, 3, 10, 20);
    // The checksum was computed with type 8 and is now stale, so the accepted parse below shows
    // that the parser does not depend on it.
    d[20] = 0;  // echo reply
    ECHO_REPLY r{};
    ASSERT_TRUE(ParseEchoReply(d, 56, 0x4242, &r));
    EXPECT_EQ(r.sequence, 3);
    EXPECT_EQ(r.ttl, 63);
    EXPECT_EQ(r.sentSeconds, 10u);
    EXPECT_EQ(r.sentMicros, 20u);
    EXPECT_FALSE(ParseEchoReply(d, 56, 0x4243, &r));  // another process's reply
    EXPECT_FALSE(ParseEchoReply(d, 55, 0x4242, &r));  // cut short
    // The low four bits count 32-bit words: 15 * 4 = 60 bytes of header, against 56 received.
    d[0] = 0x4F;                                       // header longer than the datagram
    EXPECT_FALSE(ParseEchoReply(d, 56, 0x4242, &r));
    // Restored so that only the type can cause the next refusal.
    d[0] = 0x45;
    d[20] = 8;  // a request, not a reply
    EXPECT_FALSE(ParseEchoReply(d, 56, 0x4242, &r));
}

TEST(Ping, BadArgumentsAndUnresolvableHosts) {
    EXPECT_EQ(SimplePing(nullptr, 1, 1, nullptr), 22);
    EXPECT_EQ(SimplePing("127.0.0.1", 0, 1, nullptr), 22);
    EXPECT_EQ(SimplePing("127.0.0.1", 1, 0, nullptr), 22);
    EXPECT_EQ(SimplePing("no-such-host.invalid", 1, 1, nullptr), 65);
    EXPECT_EQ(SimplePing("bad host\x01", 1, 1, nullptr), 65);
    int received = 5;
    EXPECT_EQ(WaitAndPrintICMPs(nullptr, 1, nullptr, &received), 22);
}

TEST(Ping, LoopbackAnswers) {
    if (!CanPing()) GTEST_SKIP() << "no ICMP socket allowed here";
    EXPECT_EQ(SimplePing("127.0.0.1", 1, 1, nullptr), 0);
}

// In a network namespace of its own whose kernel ignores echo requests, a ping goes out and
// no answer comes back: that is a failure.
TEST(Ping, AnUnansweredPingIsAFailure) {
    if (!CanPing()) GTEST_SKIP() << "no ICMP socket allowed here";
    // unshare then affects the child alone. The child leaves through _exit, so it never returns
    // into the test runner.
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNET) != 0) ::_exit(200);
        int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq ifr{};
        std::strcpy(ifr.ifr_name, "lo");
        // Loopback starts down in a new namespace. Reading the flags first keeps the others when
        // IFF_UP is added.
        if (::ioctl(s, SIOCGIFFLAGS, &ifr) != 0) ::_exit(201);
        ifr.ifr_flags |= IFF_UP;
        if (::ioctl(s, SIOCSIFFLAGS, &ifr) != 0) ::_exit(201);
        int f = ::open("/proc/sys/net/ipv4/icmp_echo_ignore_all", O_WRONLY);
        if (f < 0 || ::write(f, "1", 1) != 1) ::_exit(202);
        ::close(f);
        ::_exit(SimplePing("127.0.0.1", 1, 1, nullptr));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    // Codes from 200 up mark a failed setup step; lower ones are SimplePing's own result.
    if (code >= 200) GTEST_SKIP() << "no private network namespace possible here (" << code << ")";
    EXPECT_EQ(code, kSimplePingNoResponse);
}
