#include "platform/jack/jack_probe.h"

#include <jack/jack.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orv::platform::jack {

namespace {

void QuietJack(const char*) {}

std::atomic<bool> gStuck{false};

}  // namespace

void MarkClientLibraryStuck() {
    if (!gStuck.exchange(true)) std::fprintf(stderr, "JACK - %s\n", kClientLibraryStuckText);
}

bool ClientLibraryStuck() { return gStuck.load(); }

bool MarkStuckIfServerWentAwayDuringOpen() {
    if (ServerRuns()) return false;
    MarkClientLibraryStuck();
    return true;
}

namespace {
std::atomic<bool> gLeftOpen{false};
}  // namespace

void MarkClientsLeftOpenAtQuit() { gLeftOpen.store(true); }

bool ClientsLeftOpenAtQuit() { return gLeftOpen.load(); }

std::string ServerSocketPath() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    if (!name || !*name) name = "default";
    // The JACK 2 server of this system keeps its request socket in /dev/shm, named after the
    // server, the user and the socket's number (0 takes client requests).
    return "/dev/shm/jack_" + std::string(name) + "_" + std::to_string(::getuid()) + "_0";
}

bool ServerSocketPresent(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool ServerRuns() {
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        // Without a server, opening a client fails as expected; keep libjack's complaints quiet.
        jack_set_error_function(QuietJack);
        jack_set_info_function(QuietJack);
    });
    if (ClientLibraryStuck()) return false;
    const std::string path = ServerSocketPath();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    } while (rc != 0 && errno == EINTR);
    ::close(fd);
    // A socket file left by a server that was killed refuses the connection.
    return rc == 0;
}

}  // namespace orv::platform::jack
