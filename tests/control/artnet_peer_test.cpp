// Art-Net against a real peer: OLA's daemon with only its Art-Net plug-in, inside a network
// namespace that holds nothing but a loopback interface. OLA's streaming client sends a universe
// that must arrive in our input universe and move layer 1; olad must list our node after it
// polls. The test starts and removes olad and the namespace itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "control/dmx_input_device.h"
#include "core/prefs.h"
#include "engine/controllers.h"
#include "support/engine_test_support.h"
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
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

int RunCmd(const std::vector<std::string>& argv, std::string* out = nullptr) { return orvtest::RunProgram(argv, 20, out); }

class ArtNetOlaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
        for (const char* p : {"olad", "ola_streaming_client", "ola_patch", "ola_artnet", "ip", "runuser"})
            if (!orvtest::HaveProgram(p)) GTEST_SKIP() << p << " is not installed";
        if (RunCmd({"id", "olad"}) != 0) GTEST_SKIP() << "no olad user";
        ns = "orvartnet" + std::to_string(getpid());
        if (RunCmd({"ip", "netns", "add", ns}) != 0) GTEST_SKIP() << "cannot make a network namespace here";
        haveNs = true;
        ASSERT_EQ(RunCmd({"ip", "netns", "exec", ns, "ip", "link", "set", "lo", "up"}), 0);
        // olad takes a second loopback address of its own, so each side tells the other's packets from its own.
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

        orvtest::ResetControlWorld(app, 1);
    }

    void TearDown() override {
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

    // Opens our node's socket inside the namespace (the calling thread enters it for the open
    // and comes back); the socket and its receive task then live in the namespace.
    bool StartOurNodeInNamespace() {
        int home = open("/proc/self/ns/net", O_RDONLY);
        int there = open(("/var/run/netns/" + ns).c_str(), O_RDONLY);
        if (home < 0 || there < 0 || setns(there, CLONE_NEWNET) != 0) return false;
        // The namespace holds only loopback: nothing can leave it, so the node binds all of its
        // addresses (it must, to hear 127.255.255.255) without the loopback-only rewrite.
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

    orvtest::TempDir dir;
    orvtest::TempDir appDir;
    fs::path app = appDir.path() / "app";
    std::string ns;
    bool haveNs = false;
    bool policyChanged = false;
    std::unique_ptr<Child> olad;
};

TEST_F(ArtNetOlaPeer, UniverseFromOlaMovesLayerOneAndOladListsOurNode) {
    // olad first, then our node: both share UDP 6454 through address reuse.
    std::string log = (dir.path() / "olad.log").string();
    olad = std::make_unique<Child>(InNs({"runuser", "-u", "olad", "--", "olad", "-c", dir.str(), "--no-http",
                                         "--no-register-with-dns-sd", "-l", "3"}),
                                   log);
    std::string out;
    ASSERT_TRUE(WaitFor([&] { return RunCmd(InNs({"ola_dev_info"}), &out) == 0 && out.find("ArtNet") != std::string::npos; }, 20))
        << "olad did not start: " << orvtest::ReadFile(log);
    ASSERT_EQ(RunCmd(InNs({"ola_patch", "-d", "1", "-p", "0", "-u", "1"}), &out), 0) << out;
    ASSERT_TRUE(StartOurNodeInNamespace());

    // OLA universe 1 goes out as Art-Net universe 1. Layer 1 takes it through the main layer
    // personality.
    DMX_INPUT_SLOT& slot = TheDMXInputs[0];
    slot.source = kDMXSourceArtNet + 1;
    slot.startChannel = 0;
    slot.key = 50;
    slot.deviceType = 60;
    slot.unit = 0;
    slot.on = 1;

    // Intensity is slot 23 of the layer personality; X position (16-bit) slots 17-18.
    std::string levels;
    for (int ch = 1; ch <= 23; ++ch) levels += (ch == 1 ? "" : ",") + std::to_string(ch == 23 ? 51 : ch == 17 ? 255 : ch == 18 ? 255 : 0);
    ASSERT_TRUE(WaitFor([&] {
        RunCmd(InNs({"ola_streaming_client", "-u", "1", "-d", levels}));
        int32_t packets = 0;
        GetArtNetUniverseInfo(1, &packets, nullptr, nullptr);
        uint8_t data[512] = {};
        uint16_t length = 0;
        return packets > 0 && GetArtNetNode()->CopyUniverseInput(1, data, &length) && data[22] == 51;
    }, 20)) << "no ArtDmx from olad arrived (stored " << GetArtNetNode()->VerdictCount(ArtNetVerdict::DmxStored)
             << ", rejected " << GetArtNetNode()->RejectedCount() << ", polls answered "
             << GetArtNetNode()->VerdictCount(ArtNetVerdict::PollAnswered) << "): " << orvtest::ReadFile(log);

    ReadDMXInputAtInteruptTime();
    for (int i = 0; i < 400; ++i) orvtest::StepLayer(0);
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[7].value.load(), 0.2f);
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[14].value.load(), GetControllerFromParameter(14)->internalMax);
    EXPECT_FLOAT_EQ(GetGLMovie(1)->parameters[7].value.load(), 1.0f) << "layer 2 untouched";

    // olad polls; our reply (output ports on universes 0 to 3) must put our node on its list. Our own poll brings
    // olad's reply into our polled-node texts.
    bool listed = WaitFor([&] {
        RunCmd(InNs({"ola_artnet", "-d", "1", "-u", "1"}), &out);
        return out.find("127.0.0.1") != std::string::npos;
    }, 30);
    EXPECT_TRUE(listed) << "ola_artnet: " << out << "\nolad log:\n" << orvtest::ReadFile(log);

    ArtNetSendPoll();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ArtNetSendPoll();  // the replies of the first poll become the list readers see
    ARTNET_POLL_RESULTS r = GetCurrentPollReplyResults();
    bool sawOla = false;
    for (int i = 0; i < r.count; ++i) {
        char node[50] = {}, report[64] = {}, sw[50] = {}, in[50] = {}, outs[50] = {};
        GetArtNetInfoStrings(r.replies[i], node, report, sw, in, outs);
        if (std::string(node).find("127.0.0.2") != std::string::npos) sawOla = true;
    }
    EXPECT_TRUE(sawOla) << "olad's reply is not in our polled-node list (" << r.count << " replies)";
}

}  // namespace
}  // namespace orv
