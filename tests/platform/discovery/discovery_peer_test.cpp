#include "platform/discovery/discovery.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace orv::platform::discovery;

namespace {

pid_t Start(const std::vector<std::string>& argv, const std::string& log) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execvp(a[0], a.data());
        ::_exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Stops a daemon the test started when the test ends, however it ends.
struct Daemon {
    pid_t pid;
    ~Daemon() { Stop(pid); }
};

bool LoopbackUpWithMulticast() {
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_MULTICAST;
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    ::close(s);
    return ok;
}

struct Found {
    std::vector<BrowseEvent> events;
};

void OnBrowse(void* ctx, const BrowseEvent& e) { static_cast<Found*>(ctx)->events.push_back(e); }

}  // namespace

// Runs only inside the private network namespace made by the test below (nothing but a
// loopback interface in it): its own D-Bus and mDNS daemon, a registration and a browse.
TEST(DiscoveryInsideNamespacePeer, RegisterBrowseResolve) {
    if (!std::getenv("ORVANETZ_DISCOVERY_NETNS")) GTEST_SKIP() << "runs inside the namespace of DiscoveryPeer only";
    ASSERT_TRUE(LoopbackUpWithMulticast());
    orvtest::TempDir dir;
    std::string bus = (dir.path() / "bus").string();
    orvtest::WriteFile(dir.path() / "dbus.conf",
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>system</type><listen>unix:path=" + bus + "</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow receive_sender=\"*\"/>"
                       "</policy></busconfig>\n");
    orvtest::WriteFile(dir.path() / "avahi.conf",
                       "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
                       "[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\npublish-workstation=no\n");
    Daemon dbus{Start({"dbus-daemon", "--nofork", "--config-file=" + (dir.path() / "dbus.conf").string()},
                       (dir.path() / "dbus.log").string())};
    for (int i = 0; i < 100 && !std::filesystem::exists(bus); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
    Daemon avahi{Start({"avahi-daemon", "--no-drop-root", "--no-chroot", "--no-rlimits", "-f",
                         (dir.path() / "avahi.conf").string()},
                        (dir.path() / "avahi.log").string())};
    SetDiscoveryEnabled(true);
    ASSERT_TRUE(DiscoveryAllowed());
    DiscoveryStatus st = DiscoveryStatus::NotAvailable;
    std::unique_ptr<ServiceRegistration> reg;
    for (int i = 0; i < 100 && !reg; ++i) {
        reg = RegisterService("_http._tcp.", "Orvane_TZ01_8080_S_4660_Inside", 8080, nullptr, nullptr, &st);
        if (!reg) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(reg) << "mDNS daemon did not come up: " << orvtest::ReadFile(dir.path() / "avahi.log");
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

// Makes the namespace (loopback only: nothing leaves the machine) and runs the test above in
// it, as a child process of this one.
TEST(DiscoveryPeer, RegistrationIsFoundByBrowsingInAPrivateNetwork) {
    for (const char* p : {"dbus-daemon", "avahi-daemon"}) {
        if (!orvtest::HaveProgram(p) && !std::filesystem::exists(std::string("/usr/sbin/") + p)) {
            GTEST_SKIP() << p << " not installed";
        }
    }
    if (std::filesystem::exists("/run/avahi-daemon/pid")) GTEST_SKIP() << "an mDNS daemon already runs on this machine";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        if (::unshare(CLONE_NEWNET) != 0) {
            std::printf("NO-NAMESPACE\n");
            ::_exit(3);
        }
        ::setenv("ORVANETZ_DISCOVERY_NETNS", "1", 1);
        ::setenv("ORVANETZ_MDNS_IN_NAMESPACE", "1", 1);
        ::setenv("PATH", (std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + ":/usr/sbin:/sbin").c_str(), 1);
        ::execl("/proc/self/exe", "discovery", "--gtest_filter=DiscoveryInsideNamespacePeer.*", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (text.find("NO-NAMESPACE") != std::string::npos) GTEST_SKIP() << "no private network namespace allowed here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}
