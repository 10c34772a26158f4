// The mix DMX personalities fed by a real Art-Net sender: OLA's daemon, with only its Art-Net
// plug-in, inside a network namespace that holds nothing but a loopback interface, streams one
// universe that carries four personalities of mix 1 side by side. The test starts and removes
// olad and the namespace itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "colourfx/gamma.h"
#include "control/artnet.h"
#include "control/dmx_input_device.h"
#include "core/prefs.h"
#include "engine/media_server_device.h"
#include "outputs/mix_screens.h"
#include "outputs/register.h"
#include "platform/net/netpolicy.h"
#include "support/test_support.h"

#include "control_world.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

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

int RunCmd(const std::vector<std::string>& argv, std::string* out = nullptr) { return orvtest::RunProgram(argv, 20, out); }

// Where each personality of mix 1 starts in the universe (0-based slots).
constexpr uint16_t kSelectAt = 0, kTypeAt = 40, kKeystoneAt = 110, kGammaAt = 120;

class MixDmxOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
        for (const char* p : {"olad", "ola_streaming_client", "ola_patch", "ola_dev_info", "ip", "runuser"})
            if (!orvtest::HaveProgram(p)) GTEST_SKIP() << p << " is not installed";
        if (RunCmd({"id", "olad"}) != 0) GTEST_SKIP() << "no olad user";
        ns = "orvmixdmx" + std::to_string(getpid());
        if (RunCmd({"ip", "netns", "add", ns}) != 0) GTEST_SKIP() << "cannot make a network namespace here";
        haveNs = true;
        ASSERT_EQ(RunCmd({"ip", "netns", "exec", ns, "ip", "link", "set", "lo", "up"}), 0);
        ASSERT_EQ(RunCmd({"ip", "netns", "exec", ns, "ip", "addr", "add", "127.0.0.2/8", "dev", "lo"}), 0);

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

        orvtest::ResetControlWorld(app, 4);
        RegisterOutputs();
        ResetKelmarScreens();
        InitialiseGammaBlendArrays();
    }

    void TearDown() override {
        ResetKelmarScreens();
        orvtest::ClearControlWorld();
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

    bool StartOurNodeInNamespace() {
        int home = open("/proc/self/ns/net", O_RDONLY);
        int there = open(("/var/run/netns/" + ns).c_str(), O_RDONLY);
        if (home < 0 || there < 0 || setns(there, CLONE_NEWNET) != 0) return false;
        // The namespace holds only loopback: nothing can leave it.
        unsetenv("ORVANETZ_LOOPBACK_ONLY");
        platform::net::ReloadNetworkPolicy();
        policyChanged = true;
        SaveCStringPreferences(kPrefsSettings, "Artnet/bindAddress", "0.0.0.0");
        SaveCStringPreferences(kPrefsSettings, "Artnet/broadcastAddress", "127.255.255.255");
        SaveCStringPreferences(kPrefsSettings, "Artnet/nodeAddress", "127.0.0.1");
        SetArtNetPortForTest(kArtNetPort, kArtNetPort);
        InitialiseArtNet();
        ArtNetStartupRemotePorts();
        bool ok = setns(home, CLONE_NEWNET) == 0;
        close(home);
        close(there);
        return ok && GetArtNetNode() && GetArtNetNode()->IsOpen();
    }

    bool WaitFor(const std::function<bool()>& ready, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Streams the universe through olad until it has arrived in our input universe 1, then lets
    // the DMX inputs read it.
    void Stream(const std::array<uint8_t, 512>& levels, size_t count) {
        std::string list;
        for (size_t i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(levels[i]);
        ASSERT_TRUE(WaitFor([&] {
            RunCmd(InNs({"ola_streaming_client", "-u", "1", "-d", list}));
            uint8_t data[512] = {};
            uint16_t length = 0;
            if (!GetArtNetNode()->CopyUniverseInput(1, data, &length) || length < count) return false;
            for (size_t i = 0; i < count; ++i)
                if (data[i] != levels[i]) return false;
            return true;
        }, 20)) << "the universe from olad did not arrive: " << orvtest::ReadFile(log);
        ReadDMXInputAtInteruptTime();
    }

    orvtest::TempDir dir;
    orvtest::TempDir appDir;
    fs::path app = appDir.path() / "app";
    std::string log = (dir.path() / "olad.log").string();
    std::string ns;
    bool haveNs = false;
    bool policyChanged = false;
    std::unique_ptr<Child> olad;
};

TEST_F(MixDmxOlaPeer, AUniverseFromOlaMovesMixOne) {
    olad = std::make_unique<Child>(InNs({"runuser", "-u", "olad", "--", "olad", "-c", dir.str(), "--no-http",
                                         "--no-register-with-dns-sd", "-l", "3"}),
                                   log);
    std::string out;
    ASSERT_TRUE(WaitFor([&] { return RunCmd(InNs({"ola_dev_info"}), &out) == 0 && out.find("ArtNet") != std::string::npos; }, 20))
        << "olad did not start: " << orvtest::ReadFile(log);
    ASSERT_EQ(RunCmd(InNs({"ola_patch", "-d", "1", "-p", "0", "-u", "1"}), &out), 0) << out;
    ASSERT_TRUE(StartOurNodeInNamespace());

    // Four personalities of mix 1 in Art-Net universe 1: layer select, type, 8-bit keystone and
    // the edge curves.
    const struct {
        uint32_t key;
        uint16_t at;
    } inputs[] = {{102, kSelectAt}, {104, kTypeAt}, {103, kKeystoneAt}, {106, kGammaAt}};
    for (size_t i = 0; i < std::size(inputs); ++i) {
        DMX_INPUT_SLOT& slot = TheDMXInputs[i];
        slot.source = kDMXSourceArtNet + 1;
        slot.startChannel = inputs[i].at;
        slot.key = inputs[i].key;
        slot.deviceType = 60;
        slot.unit = 1;
        slot.on = 1;
    }
    ONE_KELMAR_SCREEN* mix = GetKelmarScreen(1);
    ONE_GAMMA_SHADER* left = GetCurrentEdgeBlendGammaShaderEdit(1, 0);
    ONE_GAMMA_SHADER* right = GetCurrentEdgeBlendGammaShaderEdit(1, 1);
    const float leftBefore = left->points[0][1].y;

    std::array<uint8_t, 512> u{};
    u[kSelectAt + 1] = 200;  // layer 2 forced on
    u[kTypeAt + 2] = 17;     // keystone screen
    u[kTypeAt + 49] = 5001 >> 8, u[kTypeAt + 50] = 5001 & 0xFF;  // left blend 0.5
    for (int i = 0; i < 8; ++i) u[kKeystoneAt + i] = 127;       // corner offsets 0
    u[kKeystoneAt + 7] = 255;
    u[kGammaAt + 8 + 3] = 90;  // right curve's second point y; the eight left channels stay 0
    mix->x0 = 55;
    ASSERT_NO_FATAL_FAILURE(Stream(u, 140));
    EXPECT_EQ(mix->drawMixCompositedLayersMode.load(), 2);
    EXPECT_FLOAT_EQ(mix->edgeBlendLeftSize.load(), 0.5f);
    EXPECT_EQ(mix->x0.load(), 0);
    EXPECT_EQ(mix->y3.load(), 128);
    EXPECT_EQ(left->points[0][1].y, leftBefore) << "eight zero left channels keep that curve";
    EXPECT_EQ(right->points[0][1].y, 90.0f);
    EXPECT_TRUE(GetOrvIIILayerOutputEnableFromGUI(1, 1));
    EXPECT_FALSE(GetOrvIIILayerOutputSourceIsInternal(1, 1));

    // A type without a row (38) leaves the type; layer select 5 hands the layer back.
    u[kTypeAt + 2] = 38;
    u[kSelectAt + 1] = 5;
    ASSERT_NO_FATAL_FAILURE(Stream(u, 140));
    EXPECT_EQ(mix->drawMixCompositedLayersMode.load(), 2);
    EXPECT_TRUE(GetOrvIIILayerOutputSourceIsInternal(1, 1));
}

}  // namespace
}  // namespace orv
