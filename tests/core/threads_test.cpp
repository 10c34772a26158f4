#include "core/threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(PrimaryInterface, FirstNonZeroIPv4OfTheNamedInterfaceWins) {
    using orv::platform::net::InterfaceAddress;
    // lo, en0 (IPv6), en0 (no address), en0 (0.0.0.0), en0 192.168.1.10/24, en0 10.0.0.5/8
    std::vector<InterfaceAddress> n(6);
    n[0] = {"lo", true, 0x7F000001u, 0xFF000000u, true, true};
    n[1].name = "en0";  // an IPv6 entry carries no IPv4 address
    n[2].name = "en0";
    n[3] = {"en0", true, 0, 0, true, false};
    n[4] = {"en0", true, 0xC0A8010Au, 0xFFFFFF00u, true, false};
    n[5] = {"en0", true, 0x0A000005u, 0xFF000000u, true, false};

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
    EXPECT_FALSE(orv::myGetIfAddrfsFromList({}, "en0", &untouched));
    EXPECT_FALSE(orv::myGetIfAddrfsFromList(n, nullptr, &untouched));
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

        // A fixed level: importance against the caller's base level (the time-constraint
        // class it now runs in reads back as 96).
        orv::setThreadToPriority(pthread_self(), 63, 1, 0);
        r = orv::GetLastThreadPolicyRequest();
        EXPECT_FALSE(r.timeConstraint);
        EXPECT_FALSE(r.timeshare);
        EXPECT_TRUE(r.importance == 63 - 31 || r.importance == 63 - 96) << r.importance;
    });
    t.join();
}

std::vector<std::string> gReports;
void RecordReport(const char* line) { gReports.emplace_back(line); }

// Whatever the level, the operating system must end up holding it: round robin at the height
// above normal when fixed and granted, else the thread's nice level. Asking twice gives the same
// answer (levels are absolute), and a refusal is reported at most once.
TEST(ThreadPriority, FixedLevelsTakeEffectInTheScheduler) {
    struct Case {
        unsigned long priority;
        uint8_t fixed;
        int rrLevel;  // 0: not round robin
        int nice;
    };
    const Case cases[] = {
        {63, 1, 32, -20},  // the engineering option: strongest level of the band
        {47, 1, 16, -10},
        {31, 1, 0, 0},     // normal
        {20, 1, 0, 6},     // below normal: weaker nice, always allowed
        {63, 0, 0, -20},   // not fixed: time sharing at the strongest nice
        {0, 1, 0, 19},
    };
    gReports.clear();
    orv::platform::SetThreadsReportSink(&RecordReport);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "priority " << c.priority << " fixed " << int(c.fixed));
        std::thread t([&] {
            for (int round = 0; round < 2; ++round) {
                orv::setThreadToPriority(pthread_self(), c.priority, c.fixed, 0);
                const auto r = orv::GetLastThreadPolicyRequest();
                int policy = -1, prio = -1;
                ASSERT_TRUE(orv::platform::GetThreadSchedule(pthread_self(), &policy, &prio));
                if (c.rrLevel != 0 && r.result == 0) {
                    EXPECT_EQ(policy, SCHED_RR);
                    EXPECT_EQ(prio, c.rrLevel);
                    EXPECT_EQ(orv::getThreadSetPriority(pthread_self()), c.priority);
                } else if (r.result == 0) {
                    EXPECT_EQ(policy, SCHED_OTHER);
                    EXPECT_EQ(orv::platform::CurrentThreadNice(), c.nice);
                    EXPECT_EQ(orv::_getThreadPriority(pthread_self(), 1),
                              static_cast<unsigned long>(31 - c.nice * 32 / 20));
                } else {
                    // Neither class was allowed here: the thread runs on normally (the refusal
                    // is said once per process, perhaps by an earlier test).
                    EXPECT_EQ(policy, SCHED_OTHER);
                }
            }
        });
        t.join();
    }
    orv::platform::SetThreadsReportSink(nullptr);
    std::map<std::string, int> seen;
    for (const std::string& line : gReports) EXPECT_EQ(++seen[line.substr(0, 20)], 1) << line;
}

}  // namespace
