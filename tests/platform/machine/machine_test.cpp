#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace orv::platform::machine;

// The facts the start-up log and the machine page show: a release that starts with its version
// numbers, a hardware name, and some free memory.
TEST(MachineFacts, ReleaseArchitectureAndFreeMemoryAreKnown) {
    const std::string release = KernelRelease();
    ASSERT_FALSE(release.empty());
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(release[0]))) << release;
    EXPECT_NE(release.find('.'), std::string::npos) << release;
    EXPECT_FALSE(Architecture().empty());
    EXPECT_GT(AvailableMemoryBytes(), 0);
}
