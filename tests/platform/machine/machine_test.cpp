#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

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

// Tools run by argument vector: their output, a tool that does not exist, one that hangs and
// one that prints far more than is kept. Time and size limits hold in every case.
TEST(MachineTools, OutputTimeAndSizeLimits) {
    struct Case {
        std::vector<std::string> argv;
        int timeoutMs;
        std::size_t maxBytes;
        bool started, truncated;
        std::size_t outputSize;  // checked when not 0
    };
    const Case cases[] = {
        {{"echo", "hi there"}, 5000, 1000, true, false, 9},
        {{"no-such-tool-here"}, 5000, 1000, false, false, 0},
        {{"sleep", "20"}, 300, 1000, true, true, 0},
        {{"head", "-c", "100000000", "/dev/zero"}, 5000, 1 << 20, true, true, 1 << 20},
        // Time enough for the shell to start and print on a loaded machine, far less than its sleep.
        {{"sh", "-c", "echo a; sleep 20"}, 2000, 1000, true, true, 2},
    };
    for (const Case& c : cases) {
        std::string out;
        bool truncated = false;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunToolCapture(c.argv, c.timeoutMs, c.maxBytes, &out, &truncated), c.started) << c.argv[0];
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(truncated, c.truncated) << c.argv[0];
        if (c.outputSize) {
            EXPECT_EQ(out.size(), c.outputSize) << c.argv[0];
        }
        EXPECT_LT(seconds, 5.0) << c.argv[0];
    }
}

TEST(MachineTools, AGivenEnvironmentIsTheWholeEnvironment) {
    setenv("ORV_TOOL_TEST_SECRET", "x", 1);
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "ONLY=this"};
    std::string out;
    ASSERT_TRUE(RunToolCapture({"env"}, 5000, 10000, &out, nullptr, &environment));
    EXPECT_EQ(out, "PATH=/usr/bin:/bin\nONLY=this\n");
    unsetenv("ORV_TOOL_TEST_SECRET");
}
