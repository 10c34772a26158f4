// The devices' settings read that holds remote commands back: nested reads, and waiting for the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/settings_read.h"

namespace {

using namespace orv;

TEST(DevicesSettingsRead, NestedReadsHoldTheWaitersUntilTheOutermostEnds) {
    EXPECT_TRUE(WaitForDevicesSettingsRead(0));
    {
        DevicesSettingsReadScope outer;
        {
            DevicesSettingsReadScope inner;
            EXPECT_TRUE(IsDevicesSettingsReadRunning());
        }
        EXPECT_TRUE(IsDevicesSettingsReadRunning());
        EXPECT_FALSE(WaitForDevicesSettingsRead(20));
    }
    EXPECT_FALSE(IsDevicesSettingsReadRunning());
    // An end without a beginning is ignored: it does not open the next read early.
    EndDevicesSettingsRead();
    BeginDevicesSettingsRead();
    EXPECT_TRUE(IsDevicesSettingsReadRunning());
    EndDevicesSettingsRead();
    EXPECT_TRUE(WaitForDevicesSettingsRead(0));
}

TEST(DevicesSettingsRead, AWaiterGoesOnWhenTheReadEndsOnAnotherThread) {
    BeginDevicesSettingsRead();
    std::atomic<bool> done{false};
    std::thread waiter([&] { done.store(WaitForDevicesSettingsRead(10000)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    const auto start = std::chrono::steady_clock::now();
    EndDevicesSettingsRead();
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
