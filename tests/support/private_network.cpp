/*
 * Re-runs the current test binary in a forked child that has unshared its network and mounts, and
 * runs a message bus and an mDNS daemon for tests inside it. The parent prepares arguments and
 * environment, forks, then collects the child's output through a pipe until it closes or time runs
 * out. The two sides share only an environment variable, which tells the child it is inside, and a
 * text prefix, which tells the parent that isolation failed. Inside, the loopback interface must
 * come up first, then the bus, then the mDNS daemon that connects to it.
 */
#include "support/private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace orvtest {
namespace {

constexpr const char* kInsideVariable = "ORVANETZ_PRIVATE_NETWORK";
constexpr const char* kNoNamespace = "NO-PRIVATE-NETWORK: ";
// The daemons live in the system folders, which a test's PATH may lack.
constexpr const char* kSystemFolders = ":/usr/sbin:/sbin";

// Repeats after a partial write and gives up on an error. It touches only the caller's text, so
// the forked child can use it.
void WriteText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// After fork() the child makes no allocation: the test program may run other threads, and one
// of them may have held the allocator's lock.
[[noreturn]] void RefuseNamespace(const char* step) {
    WriteText(1, kNoNamespace);
    WriteText(1, step);
    WriteText(1, ": ");
    WriteText(1, std::strerror(errno));
    WriteText(1, "\n");
    ::_exit(3);
}

// A daemon of the private network: output to `log`, ended with this thread's process.
pid_t StartDaemon(const std::vector<std::string>& argv, const std::string& log) {
    // The pointers refer to the strings in argv, and the array is complete before fork(), so the
    // child allocates nothing.
    std::vector<char*> args;
    for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that dies after the prctl call. If the parent was
        // gone before that, the parent id has changed and the child leaves by itself.
        if (::getppid() != parent) ::_exit(1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// Allows 100 waits of 20 ms, about 2 s, before SIGKILL. The guard matters because kill() with 0 or
// -1 would signal a whole group or every process it may reach.
void StopDaemon(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A true answer also reaps the child, so its pid is no longer ours to signal.
bool Exited(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; }

// A new network namespace starts with loopback down and without the multicast flag that mDNS
// needs. The current flags are read first so that the others are kept.
bool LoopbackUpWithMulticast() {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_MULTICAST);
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    ::close(s);
    return ok;
}

// The system folders go last, so programs found through the test's own PATH still win.
std::string SystemPath() {
    const char* path = std::getenv("PATH");
    return std::string(path ? path : "/usr/bin:/bin") + kSystemFolders;
}

}  // namespace

bool InPrivateNetwork() {
    const char* v = std::getenv(kInsideVariable);
    return v && std::strcmp(v, "1") == 0;
}

PrivateNetworkRun RunInPrivateNetwork(const std::string& filter, double timeoutSeconds) {
    PrivateNetworkRun run;
    // Arguments and environment are made before fork().
    const std::string filterArgument = "--gtest_filter=" + filter;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // The three variables set below are dropped here, since a duplicate entry would leave it
        // open which value getenv() finds.
        if (name != kInsideVariable && name != "ORVANETZ_MDNS_IN_NAMESPACE" && name != "PATH") env.push_back(entry);
    }
    env.push_back(std::string(kInsideVariable) + "=1");
    env.push_back("ORVANETZ_MDNS_IN_NAMESPACE=1");
    env.push_back("PATH=" + SystemPath());
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, because a later push_back could move the
    // strings.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, const_cast<char*>(filterArgument.c_str()), nullptr};

    int out[2];
    // Close-on-exec drops the original descriptors at execve(), while the copies on 1 and 2 stay
    // open. End of file therefore means that no process still holds the output.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        run.output = "no pipe";
        return run;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        // A network of its own with only a loopback interface, and a /run of its own so that
        // the daemons' pid files and sockets meet neither the machine's nor another test's.
        if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) RefuseNamespace("unshare");
        // Without this, on a machine with shared mounts, the tmpfs below would also appear over
        // the machine's own /run.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) RefuseNamespace("private mounts");
        if (::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) RefuseNamespace("private /run");
        ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        run.output = "no child process";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // Waits at most 200 ms a round, or less near the deadline: 50 ms left gives 50. An
        // interrupted poll leaves revents at 0 and the loop goes round again.
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 200))) < 0 && errno != EINTR) break;
        // A hang-up may come without data, and the read that returns 0 is what ends the loop.
        if (p.revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n == 0) break;  // the child and everything it started have closed the pipe
            if (n > 0) run.output.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(out[0]);
    int status = 0;
    if (timedOut) {
        ::kill(pid, SIGKILL);
        run.output += "\n(ended after " + std::to_string(timeoutSeconds) + " s)\n";
    }
    ::waitpid(pid, &status, 0);
    // A refusal is printed before the test program starts, so the prefix counts only at the very
    // beginning. Both flags stay false and the output carries the reason.
    if (run.output.rfind(kNoNamespace, 0) == 0) return run;
    run.ran = true;
    // Exit code 0 is not enough: GoogleTest also exits 0 when the filter matches nothing or tests
    // are skipped. One pass beside one skip still counts as not passed.
    run.passed = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                 run.output.find("[  PASSED  ]") != std::string::npos &&
                 run.output.find("[  PASSED  ] 0 tests") == std::string::npos &&
                 run.output.find("[  SKIPPED ]") == std::string::npos;
    return run;
}

std::string MissingMdnsPrograms() {
    std::string missing;
    for (const char* p : {"dbus-daemon", "avahi-daemon"}) {
        bool found = HaveProgram(p);
        // Looks in the folders SystemPath() adds, so a daemon is not reported missing when the
        // child could start it.
        for (const char* dir : {"/usr/sbin/", "/sbin/"}) found = found || ::access((std::string(dir) + p).c_str(), X_OK) == 0;
        if (!found) missing += (missing.empty() ? "" : " ") + std::string(p);
    }
    return missing;
}

PrivateMdns::PrivateMdns() {
    namespace fs = std::filesystem;
    // Checked before anything else, so that outside the namespace neither the machine's loopback
    // flags nor this process's environment is touched.
    if (!InPrivateNetwork()) {
        problem_ = "not inside a private network: nothing started";
        return;
    }
    if (!LoopbackUpWithMulticast()) {
        problem_ = "the loopback interface could not be brought up";
        return;
    }
    const std::string bus = (dir_.path() / "bus").string();
    WriteFile(dir_.path() / "bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>system</type><listen>unix:path=" + bus + "</listen><auth>EXTERNAL</auth>"
              "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow receive_sender=\"*\"/>"
              "</policy></busconfig>\n");
    WriteFile(dir_.path() / "mdns.conf",
              "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
              "[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\npublish-workstation=no\n");
    bus_ = StartDaemon({"dbus-daemon", "--nofork", "--config-file=" + (dir_.path() / "bus.conf").string()},
                       (dir_.path() / "bus.log").string());
    // The socket file is the sign that the bus listens. The wait is up to 250 times 20 ms, about 5
    // s, and is cut short if the daemon exits.
    for (int i = 0; i < 250 && !fs::exists(bus) && !Exited(bus_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!fs::exists(bus)) {
        problem_ = "the message bus did not start";
        return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
    const fs::path mdnsLog = dir_.path() / "mdns.log";
    // Both daemons stay in the foreground, so the pid from fork() remains the daemon's. Staying
    // root also keeps the death signal, which Linux clears when a process changes its effective
    // user.
    mdns_ = StartDaemon({"avahi-daemon", "--no-drop-root", "--no-chroot", "--no-rlimits", "-f",
                         (dir_.path() / "mdns.conf").string()},
                        mdnsLog.string());
    // Polls the log for up to about 10 s.
    for (int i = 0; i < 500 && !up_; ++i) {
        if (ReadFile(mdnsLog).find("Server startup complete") != std::string::npos) {
            up_ = true;
        } else if (Exited(mdns_)) {
            // Exited() has reaped this pid, so the destructor must not signal it.
            mdns_ = -1;
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!up_) problem_ = "the mDNS daemon did not complete its start-up";
}

PrivateMdns::~PrivateMdns() {
    // The mDNS daemon is a client of the bus, so it stops first.
    StopDaemon(mdns_);
    StopDaemon(bus_);
    if (bus_ > 0) ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

std::string PrivateMdns::log() const {
    return problem_ + "\n--- message bus:\n" + ReadFile(dir_.path() / "bus.log") + "--- mDNS daemon:\n" +
           ReadFile(dir_.path() / "mdns.log");
}

}  // namespace orvtest
