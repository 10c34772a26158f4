#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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

namespace {

// Whether the process is gone: it has ended (a zombie waiting for its parent counts) or was reaped.
bool ProcessEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

}  // namespace

// Tools run by argument vector: their output, a tool that does not exist, one that hangs and
// one that prints far more than is kept. A tool cut short by either limit is stopped before its
// next line ("late" never comes).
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
        {{"sh", "-c", "sleep 20; echo late"}, 300, 1000, true, true, 0},
        {{"head", "-c", "100000000", "/dev/zero"}, 5000, 1 << 20, true, true, 1 << 20},
        {{"sh", "-c", "echo a; sleep 20; echo late"}, 2000, 1000, true, true, 0},
    };
    for (const Case& c : cases) {
        std::string out;
        bool truncated = false;
        EXPECT_EQ(RunToolCapture(c.argv, c.timeoutMs, c.maxBytes, &out, &truncated), c.started) << c.argv[0];
        EXPECT_EQ(truncated, c.truncated) << c.argv[0];
        if (c.outputSize) {
            EXPECT_EQ(out.size(), c.outputSize) << c.argv[0];
        }
        EXPECT_EQ(out.find("late"), std::string::npos) << c.argv.back();
    }
}

// A tool cut short is stopped together with what it started: the size limit cuts a shell whose
// background sleep would otherwise outlive the call by half a minute.
TEST(MachineTools, ACutToolTakesWhatItStartedWithIt) {
    std::string out;
    bool truncated = false;
    ASSERT_TRUE(RunToolCapture({"sh", "-c", "sleep 30 & echo $!; yes"}, 60000, 1000, &out, &truncated));
    EXPECT_TRUE(truncated);
    const pid_t sleeper = static_cast<pid_t>(std::atol(out.c_str()));
    ASSERT_GT(sleeper, 0) << out.substr(0, 40);
    // SIGKILL lands when the process is next scheduled: wait for it, well short of its 30 s.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !ProcessEnded(sleeper) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ProcessEnded(sleeper)) << "the background sleep was left running";
}

TEST(MachineTools, AGivenEnvironmentIsTheWholeEnvironment) {
    setenv("ORV_TOOL_TEST_SECRET", "x", 1);
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "ONLY=this"};
    std::string out;
    ASSERT_TRUE(RunToolCapture({"env"}, 5000, 10000, &out, nullptr, &environment));
    EXPECT_EQ(out, "PATH=/usr/bin:/bin\nONLY=this\n");
    unsetenv("ORV_TOOL_TEST_SECRET");
}

// The processor clock: the kernel's frequency file first (kHz), else the first "cpu MHz" line,
// else 0, which the reports show as "unknown", never as a measured 0.
TEST(MachineFacts, ProcessorClockFromEitherSourceOrUnknown) {
    const std::string dir = ::testing::TempDir() + "/orv-clock-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    };
    const std::string cpuinfo = write("cpuinfo", "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 2096.023\n"
                                                 "processor\t: 1\ncpu MHz\t\t: 1800.000\n");
    const std::string noClock = write("cpuinfo-arm", "processor\t: 0\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd\n");
    const std::string freq = write("max_freq", "3400000\n");
    const std::string zero = write("zero_freq", "0\n");
    const std::string missing = dir + "/none";
    struct Case {
        std::string cpuinfo, cpufreq;
        double mhz;
        const char* text;
    };
    const Case cases[] = {
        {cpuinfo, freq, 3400, "3400Mhz"},
        {cpuinfo, missing, 2096.023, "2096Mhz"},
        {cpuinfo, zero, 2096.023, "2096Mhz"},
        {noClock, missing, 0, "unknown Mhz"},
        {missing, missing, 0, "unknown Mhz"},
    };
    for (const Case& c : cases) {
        const double mhz = ProcessorClockMHz(c.cpuinfo, c.cpufreq);
        EXPECT_DOUBLE_EQ(mhz, c.mhz) << c.cpuinfo << " " << c.cpufreq;
        EXPECT_EQ(ProcessorClockText(mhz), c.text);
    }
    std::filesystem::remove_all(dir);
}
