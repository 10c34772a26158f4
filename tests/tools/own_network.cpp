// Runs a test program in a network of its own: a new network namespace holding nothing but its
// loopback interface. The whole-program and peer tests bind the program's fixed ports (Art-Net
// 6454, HTTP 8080, OSC 8020...); each in its own namespace, they run side by side instead of
// taking turns, and nothing they send can leave the machine.
//   orv_own_network PROGRAM [ARGS...]
// As root only the network is new; any other user also gets a user namespace that maps the user
// to itself, so the program runs as that same user, with no added rights, once it starts.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool WriteFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

bool LoopbackUp() {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    ::close(s);
    return ok;
}

int Fail(const char* what) {
    std::fprintf(stderr, "orv_own_network: %s: %s\n", what, std::strerror(errno));
    return 125;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orv_own_network PROGRAM [ARGS...]\n");
        return 125;
    }
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNET) != 0) return Fail("new network namespace");
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return Fail("new user and network namespace");
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return Fail("mapping the user into the namespace");
    }
    if (!LoopbackUp()) return Fail("loopback up");
    ::execvp(argv[1], argv + 1);
    return Fail(argv[1]);
}
