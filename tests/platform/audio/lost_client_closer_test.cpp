// The closing of the JACK clients of a server that went away, on a thread of its own: over once the stream's closing ended;
// one that waits for ever is left to itself after 3 s and marks JACK unusable for the run, and the
// closer is free for the next lost stream.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/jack/lost_client_closer.h"
#include "platform/jack/jack_probe.h"

namespace orv::platform::jack {
namespace {

// Clients whose closing (their destruction) waits until `release` is set.
struct SlowClients {
    std::atomic<bool>* release;
    std::atomic<int>* closed;
    ~SlowClients() {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        closed->fetch_add(1);
    }
};

TEST(LostClientCloser, AClosingIsOverWhenItEndsAndOneThatHangsIsLeftAfterThreeSeconds) {
    LostClientCloser closer;
    EXPECT_TRUE(closer.Closed()) << "nothing to close";

    // A closing that ends after a moment.
    std::atomic<bool> release{false};
    std::atomic<int> closed{0};
    closer.Close(std::make_unique<SlowClients>(&release, &closed));
    EXPECT_FALSE(closer.Closed());
    release = true;
    closer.FinishClosing();
    EXPECT_TRUE(closer.Closed());
    EXPECT_EQ(closed.load(), 1);
    EXPECT_FALSE(ClientLibraryStuck());

    // A closing that waits for ever: not over within 3 s, then left to itself with JACK marked.
    static std::atomic<bool> never{false};
    static std::atomic<int> hungClosed{0};
    const auto start = std::chrono::steady_clock::now();
    closer.Close(std::make_unique<SlowClients>(&never, &hungClosed));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(closer.Closed());
    EXPECT_FALSE(ClientLibraryStuck());
    while (!closer.Closed()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
    EXPECT_TRUE(ClientLibraryStuck());
    EXPECT_EQ(hungClosed.load(), 0);

    // The closer takes the next lost clients without waiting on the hung one.
    std::atomic<bool> quick{true};
    std::atomic<int> quickClosed{0};
    const auto next = std::chrono::steady_clock::now();
    closer.Close(std::make_unique<SlowClients>(&quick, &quickClosed));
    closer.FinishClosing();
    EXPECT_LT(std::chrono::steady_clock::now() - next, std::chrono::seconds(2));
    EXPECT_EQ(quickClosed.load(), 1);
    never = true;  // lets the hung closing end with the test
    while (hungClosed.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace
}  // namespace orv::platform::jack
