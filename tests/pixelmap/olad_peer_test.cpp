// Pixel mapping's universes received by a real peer: OLA's daemon with only its Art-Net plug-in,
// its four Art-Net input ports patched to OLA universes 0 to 3, inside a network namespace that
// holds nothing but a loopback interface. ola_recorder records what arrives: the units' colours,
// then zeros in blackout. The test starts and removes olad and the namespace itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "core/prefs.h"
#include "devices/framework/device_table.h"
#include "pixelmap/pixel_mapping.h"
#include "pixelmap_world.h"
#include "platform/net/netpolicy.h"
#include "support/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

int RunCmd(const std::vector<std::string>& argv, std::string* out = nullptr) { return orvtest::RunProgram(argv, 20, out); }

// A child process in its own process group, stopped and reaped when the object goes away.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& logPath) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

class PixelMapOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
        for (const char* p : {"olad", "ola_recorder", "ola_patch", "ola_dev_info", "ip", "runuser"})
            if (!orvtest::HaveProgram(p)) GTEST_SKIP() << p << " is not installed";
        if (RunCmd({"id", "olad"}) != 0) GTEST_SKIP() << "no olad user";
        ns = "orvpixmap" + std::to_string(getpid());
        if (RunCmd({"ip", "netns", "add", ns}) != 0) GTEST_SKIP() << "cannot make a network namespace here";
        haveNs = true;
        ASSERT_EQ(RunCmd(InNs({"ip", "link", "set", "lo", "up"})), 0);
        ASSERT_EQ(RunCmd(InNs({"ip", "addr", "add", "127.0.0.2/8", "dev", "lo"})), 0);

        fs::permissions(dir.path(), fs::perms::all);
        const char* plugins[] = {"dummy", "e131", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst",
                                 "opendmx", "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "shownet",
                                 "spi", "stageprofi", "uartdmx", "usbdmx", "usbserial", "dmx4linux", "nanoleaf"};
        for (const char* p : plugins) orvtest::WriteFile(dir.path() / ("ola-" + std::string(p) + ".conf"), "enabled = false\n");
        orvtest::WriteFile(dir.path() / "ola-artnet.conf",
                           "always_broadcast = true\nenabled = true\nip = 127.0.0.2\nlong_name = OLA peer\nnet = 0\n"
                           "output_ports = 4\nshort_name = OLA peer\nsubnet = 0\nuse_limited_broadcast = false\n"
                           "use_loopback = true\n");
        for (const auto& e : fs::directory_iterator(dir.path())) fs::permissions(e.path(), fs::perms::all);
        orvtest::StartPixelMapWorld(appDir.path() / "app");
    }

    void TearDown() override {
        orvtest::ClearPixelMapWorld();
        olad.reset();
        if (haveNs) RunCmd({"ip", "netns", "del", ns});
        if (policyChanged) {
            setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
            platform::net::ReloadNetworkPolicy();
        }
    }

    std::vector<std::string> InNs(std::vector<std::string> argv) {
        argv.insert(argv.begin(), {"ip", "netns", "exec", ns});
        return argv;
    }

    // Opens our node's socket inside the namespace (the calling thread enters it for the open and
    // comes back); the namespace holds only loopback, so the node may bind all its addresses.
    bool StartOurNodeInNamespace() {
        int home = open("/proc/self/ns/net", O_RDONLY);
        int there = open(("/var/run/netns/" + ns).c_str(), O_RDONLY);
        if (home < 0 || there < 0 || setns(there, CLONE_NEWNET) != 0) return false;
        unsetenv("ORVANETZ_LOOPBACK_ONLY");
        platform::net::ReloadNetworkPolicy();
        policyChanged = true;
        SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "0.0.0.0");
        SaveCStringPreferences(kPrefsSettings, "Artnet/broadcastAddress", "127.255.255.255");
        SaveCStringPreferences(kPrefsSettings, "Artnet/nodeAddress", "127.0.0.1");
        SetArtNetPortForTest(kArtNetPort, kArtNetPort);
        ArtNetStartupRemotePorts();
        bool ok = setns(home, CLONE_NEWNET) == 0;
        close(home);
        close(there);
        return ok && GetArtNetNode() && GetArtNetNode()->IsOpen();
    }

    // Records OLA universes 0 to 3 for `seconds` while pixel mapping sends frames; the last
    // values seen per universe.
    std::map<int, std::vector<int>> Record(const orvtest::TestCanvas& canvas, int seconds) {
        const std::string file = (dir.path() / "show.txt").string();
        std::error_code ec;
        fs::remove(file, ec);
        std::atomic<bool> done{false};
        std::thread recorder([&] {
            orvtest::RunProgram(InNs({"ola_recorder", "--record", file, "--universes", "0,1,2,3", "--duration",
                                      std::to_string(seconds)}),
                                seconds + 3.0);
            done.store(true);
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
        while (!done.load() && std::chrono::steady_clock::now() < end) {
            orvtest::SampleFrame(canvas);  // one frame of the render task
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        recorder.join();
        // Lines "<universe> <v1>,<v2>,..." between delay lines.
        std::map<int, std::vector<int>> last;
        std::istringstream in(orvtest::ReadFile(file));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            int universe = -1;
            std::string values;
            if (!(words >> universe >> values) || values.find(',') == std::string::npos) continue;
            std::vector<int> v;
            std::istringstream list(values);
            for (std::string item; std::getline(list, item, ',');) v.push_back(std::atoi(item.c_str()));
            last[universe] = v;
        }
        return last;
    }

    orvtest::TempDir dir;
    orvtest::TempDir appDir;
    std::string ns;
    bool haveNs = false;
    bool policyChanged = false;
    std::unique_ptr<Child> olad;
};

TEST_F(PixelMapOlaPeer, OladRecordsTheUnitsColoursOnUniversesZeroToThreeAndZerosInBlackout) {
    const std::string log = (dir.path() / "olad.log").string();
    olad = std::make_unique<Child>(InNs({"runuser", "-u", "olad", "--", "olad", "-c", dir.path().string(), "--no-http",
                                         "--no-register-with-dns-sd", "-l", "3"}),
                                   log);
    std::string out;
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        up = RunCmd(InNs({"ola_dev_info"}), &out) == 0 && out.find("ArtNet") != std::string::npos;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up) << "olad did not start: " << orvtest::ReadFile(log);
    // Art-Net input port p listens to Art-Net universe p when patched to OLA universe p.
    for (int p = 0; p < 4; ++p)
        ASSERT_EQ(RunCmd(InNs({"ola_patch", "-d", "1", "-p", std::to_string(p), "-i", "-u", std::to_string(p)}), &out), 0)
            << out;
    ASSERT_TRUE(StartOurNodeInNamespace());
    DEVICE_MESSAGE_ARGS args;
    SendDeviceMessage(kPixelLineDevice, kDeviceMsgLoadSettings, &args);  // the output routes

    orvtest::TestCanvas canvas;
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    for (int u = 0; u < 4; ++u) {
        canvas.Set(100 + u, 50, colours[u][0], colours[u][1], colours[u][2]);
        orvtest::PlaceUnit(u, 256, 100 + u, 50, 0, u, 3 * u);
    }
    TheDarerIzuza.dmxOutputOn.store(1);
    // Every universe in every frame, so the recorder sees them whenever it starts listening.
    SetTZOutputMode(2, kTZDMXOUTPUT_SendContinuously);
    std::map<int, std::vector<int>> got = Record(canvas, 2);
    for (int u = 0; u < 4; ++u) {
        SCOPED_TRACE("universe " + std::to_string(u));
        ASSERT_TRUE(got.count(u)) << "nothing recorded; olad log:\n" << orvtest::ReadFile(log);
        ASSERT_GE(got[u].size(), static_cast<size_t>(3 * u + 3));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[u][static_cast<size_t>(3 * u + c)], colours[u][c]);
    }

    TheDarerIzuza.blackout.store(1);
    got = Record(canvas, 2);
    for (int u = 0; u < 4; ++u) {
        SCOPED_TRACE("blackout, universe " + std::to_string(u));
        ASSERT_TRUE(got.count(u));
        for (int v : got[u]) ASSERT_EQ(v, 0);
    }
}

}  // namespace
}  // namespace orv
