#include "platform/discovery/discovery.h"
#include "platform/net/netpolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orv::platform::discovery;

// Registration and browsing stay off unless enabled, and with loopback-only they stay off even
// when enabled: nothing is multicast onto a real network.
TEST(Discovery, OffUnlessEnabledAndAllowed) {
    ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    ::unsetenv("ORVANETZ_MDNS_IN_NAMESPACE");
    for (bool enabled : {false, true}) {
        SetDiscoveryEnabled(enabled);
        EXPECT_FALSE(DiscoveryAllowed());
        DiscoveryStatus s = DiscoveryStatus::Ok;
        EXPECT_FALSE(RegisterService("_http._tcp.", "Orvane_x_8080_S_1_n", 8080, nullptr, nullptr, &s));
        EXPECT_EQ(s, DiscoveryStatus::Off);
        s = DiscoveryStatus::Ok;
        EXPECT_FALSE(BrowseServices("_http._tcp.", "", nullptr, nullptr, &s));
        EXPECT_EQ(s, DiscoveryStatus::Off);
        uint16_t port = 0;
        EXPECT_FALSE(ResolveService({false, false, "a", "_http._tcp.", "local."}, 10, &port, nullptr));
    }
    PollDiscovery(0);  // nothing live: returns at once
    SetDiscoveryEnabled(false);
}

// With loopback-only, the namespace variable opens discovery only where no interface but loopback
// is up: set in a process that still sees a real interface, it changes nothing.
TEST(Discovery, NamespaceVariableCountsOnlyWhereNothingButLoopbackIsUp) {
    namespace net = orv::platform::net;
    ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    SetDiscoveryEnabled(true);
    struct Row {
        bool variable;
        bool (*probe)();
        bool allowed;
    };
    const Row rows[] = {
        {false, [] { return true; }, false},
        {true, [] { return false; }, false},
        {true, [] { return true; }, true},
    };
    for (const Row& r : rows) {
        if (r.variable) ::setenv("ORVANETZ_MDNS_IN_NAMESPACE", "1", 1);
        else ::unsetenv("ORVANETZ_MDNS_IN_NAMESPACE");
        net::SetInterfaceProbeForTests(r.probe);
        net::ReloadNetworkPolicy();
        EXPECT_EQ(DiscoveryAllowed(), r.allowed) << r.variable;
        EXPECT_EQ(net::MulticastDnsAllowed(), r.allowed) << r.variable;
    }
    net::SetInterfaceProbeForTests(nullptr);
    ::unsetenv("ORVANETZ_MDNS_IN_NAMESPACE");
    SetDiscoveryEnabled(false);
}
