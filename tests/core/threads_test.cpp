#include "core/threads.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <thread>

namespace {

sockaddr_in V4(const char* text) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

TEST(PrimaryInterface, FirstNonZeroIPv4OfTheNamedInterfaceWins) {
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    sockaddr_in lo = V4("127.0.0.1"), loMask = V4("255.0.0.0");
    sockaddr_in zero = V4("0.0.0.0");
    sockaddr_in a1 = V4("192.168.1.10"), m1 = V4("255.255.255.0");
    sockaddr_in a2 = V4("10.0.0.5"), m2 = V4("255.0.0.0");

    // lo, en0 (IPv6), en0 (no address), en0 (0.0.0.0), en0 192.168.1.10/24, en0 10.0.0.5/8
    ifaddrs n[6] = {};
    char lon[] = "lo", en0[] = "en0";
    n[0].ifa_name = lon, n[0].ifa_addr = reinterpret_cast<sockaddr*>(&lo), n[0].ifa_netmask = reinterpret_cast<sockaddr*>(&loMask);
    n[1].ifa_name = en0, n[1].ifa_addr = reinterpret_cast<sockaddr*>(&v6);
    n[2].ifa_name = en0, n[2].ifa_addr = nullptr;
    n[3].ifa_name = en0, n[3].ifa_addr = reinterpret_cast<sockaddr*>(&zero);
    n[4].ifa_name = en0, n[4].ifa_addr = reinterpret_cast<sockaddr*>(&a1), n[4].ifa_netmask = reinterpret_cast<sockaddr*>(&m1);
    n[5].ifa_name = en0, n[5].ifa_addr = reinterpret_cast<sockaddr*>(&a2), n[5].ifa_netmask = reinterpret_cast<sockaddr*>(&m2);
    for (int i = 0; i < 5; ++i) n[i].ifa_next = &n[i + 1];

    orv::MY_DEFAULT_NETWORK_INTERFACE r;
    ASSERT_TRUE(orv::myGetIfAddrfsFromList(n, "en0", &r));
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.address, 0xC0A8010Au);
    EXPECT_EQ(r.netmask, 0xFFFFFF00u);
    EXPECT_STREQ(r.addressText, "192.168.1.10");

    // No IPv4 address on the named interface: untouched, false.
    orv::MY_DEFAULT_NETWORK_INTERFACE untouched;
    untouched.address = 77;
    EXPECT_FALSE(orv::myGetIfAddrfsFromList(n, "eth9", &untouched));
    EXPECT_EQ(untouched.valid, 0);
    EXPECT_EQ(untouched.address, 77u);
    EXPECT_FALSE(orv::myGetIfAddrfsFromList(nullptr, "en0", &untouched));
}

TEST(PrimaryInterface, LoopbackOfThisMachineIsFoundByName) {
    orv::SetPrimaryInterfaceName("lo");
    orv::MY_DEFAULT_NETWORK_INTERFACE r;
    EXPECT_TRUE(orv::myGetIfAddrfs(&r));
    EXPECT_EQ(r.address >> 24, 127u);
    orv::SetPrimaryInterfaceName("en0");
}

TEST(ThreadPriority, TimeConstraintRequestCarriesPeriodComputationAndConstraint) {
    std::thread t([] {
        orv::SetCurrentThreadPriority(96, 0);
        auto r = orv::GetLastThreadPolicyRequest();
        EXPECT_TRUE(r.timeConstraint);
        EXPECT_EQ(r.period, 0u);
        EXPECT_EQ(r.computation, 0u);
        EXPECT_EQ(r.constraint, 0u);

        orv::setThreadToPriority(pthread_self(), 96, 1, 25'000'000);
        r = orv::GetLastThreadPolicyRequest();
        EXPECT_EQ(r.period, 25'000'000u);
        EXPECT_EQ(r.computation, 3'750'000u);
        EXPECT_EQ(r.constraint, 25'000'000u);
        EXPECT_TRUE(r.preemptible);

        // A fixed level: importance against the caller's base level, back on the normal
        // scheduler whatever the real-time request got.
        orv::setThreadToPriority(pthread_self(), 63, 1, 0);
        r = orv::GetLastThreadPolicyRequest();
        EXPECT_FALSE(r.timeConstraint);
        EXPECT_FALSE(r.timeshare);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(orv::getThreadSetPriority(pthread_self()), 31u);
        EXPECT_TRUE(r.importance == 63 - 31 || r.importance == 63 - 80) << r.importance;

    });
    t.join();
}

}  // namespace
