#include "platform/discovery/discovery.h"

#include "support/private_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace orv::platform::discovery;

namespace {

struct Found {
    std::vector<BrowseEvent> events;
};

void OnBrowse(void* ctx, const BrowseEvent& e) { static_cast<Found*>(ctx)->events.push_back(e); }

}  // namespace

// Runs only inside the private network made by the test below (nothing but a loopback
// interface in it): its own message bus and mDNS daemon, a registration, a browse and a resolve.
TEST(DiscoveryInsideNamespacePeer, RegisterBrowseResolve) {
    if (!orvtest::InPrivateNetwork()) GTEST_SKIP() << "runs inside the private network of DiscoveryPeer only";
    orvtest::PrivateMdns mdns;
    ASSERT_TRUE(mdns.up()) << mdns.log();
    SetDiscoveryEnabled(true);
    ASSERT_TRUE(DiscoveryAllowed());
    DiscoveryStatus st = DiscoveryStatus::NotAvailable;
    auto reg = RegisterService("_http._tcp.", "Orvane_TZ01_8080_S_4660_Inside", 8080, nullptr, nullptr, &st);
    ASSERT_TRUE(reg) << "status " << static_cast<int>(st) << "\n" << mdns.log();
    Found found;
    auto browser = BrowseServices("_http._tcp.", "", OnBrowse, &found, &st);
    ASSERT_TRUE(browser);
    bool seen = false;
    BrowseEvent ours;
    for (int i = 0; i < 100 && !seen; ++i) {
        PollDiscovery(100);
        for (const auto& e : found.events) {
            if (e.name == "Orvane_TZ01_8080_S_4660_Inside" && !e.removed) {
                seen = true;
                ours = e;
            }
        }
    }
    ASSERT_TRUE(seen);
    uint16_t port = 0;
    std::vector<ResolvedAddress> addresses;
    EXPECT_TRUE(ResolveService(ours, 2000, &port, &addresses));
    EXPECT_EQ(port, 8080);
    browser.reset();
    reg.reset();
}

// Makes the private network (loopback only: nothing leaves the machine) and runs the test
// above in it, as a child process of this one.
TEST(DiscoveryPeer, RegistrationIsFoundByBrowsingInAPrivateNetwork) {
    const std::string missing = orvtest::MissingMdnsPrograms();
    if (!missing.empty()) GTEST_SKIP() << missing << " not installed";
    const orvtest::PrivateNetworkRun run = orvtest::RunInPrivateNetwork("DiscoveryInsideNamespacePeer.*");
    if (!run.ran) GTEST_SKIP() << "no private network namespace allowed here: " << run.output;
    EXPECT_TRUE(run.passed) << run.output;
}
