// An X server of the test's own (Xvfb) for the length of a test, and the pixels of an xwd
// screenshot of it. Header only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvtest {

class Xvfb {
public:
    // One screen of the given size, black background, no TCP listener, on a display number the
    // server picks itself (the first free one), so that tests running at the same time never share
    // one. With `noReset` (the default) the server keeps its state (a CRTC's gamma ramp, say) when
    // its last client leaves, and is never reset: a program started again just as the last client
    // left could otherwise wait for ever in its connection to a server in its reset.
    explicit Xvfb(const std::string& screen = "320x240x24", bool noReset = true) {
        // A server that dies while starting is started again: on a loaded machine the keymap
        // compiler it runs at start now and then fails ("XKB: Failed to compile keymap").
        for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Start(screen, noReset);
        }
    }
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool ready() const { return ready_; }
    std::string name() const { return ":" + std::to_string(display_); }

private:
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    void Start(const std::string& screen, bool noReset) {
        Stop();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The write end is passed on under a fixed number, without close-on-exec.
        constexpr int kDisplayFd = 3;
        posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0", screen,
                                         "-nolisten", "tcp", "-br"};
        if (noReset) args.push_back("-noreset");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number, then a newline, once it listens.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            if (poll(&p, 1, 200) <= 0) continue;
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (pid_ > 0 && number.find('\n') != std::string::npos) {
            display_ = std::atoi(number.c_str());
            ready_ = true;
        }
    }

    int display_ = -1;
    pid_t pid_ = -1;
    bool ready_ = false;
};

inline uint32_t XwdBE32(const std::string& d, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8) | static_cast<uint8_t>(d[at + 3]);
}

// The RGB of one pixel of a depth-24 ZPixmap XWD screenshot, stored at 32 or 24 bits a pixel
// (xwd writes either, depending on the windows on the screen); false when the file is not one.
inline bool XwdPixel(const std::string& d, int x, int y, uint8_t rgb[3]) {
    if (d.size() < 100) return false;
    const uint32_t headerSize = XwdBE32(d, 0), depth = XwdBE32(d, 12), width = XwdBE32(d, 16), byteOrder = XwdBE32(d, 28);
    const uint32_t bpp = XwdBE32(d, 44), bytesPerLine = XwdBE32(d, 48), ncolors = XwdBE32(d, 76);
    if ((bpp != 32 && bpp != 24) || depth < 24 || static_cast<uint32_t>(x) >= width) return false;
    const size_t bytes = bpp / 8;
    const size_t at = headerSize + ncolors * 12 + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * bytes;
    if (at + bytes > d.size()) return false;
    uint32_t p = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const uint32_t b = static_cast<uint8_t>(d[at + i]);
        p |= byteOrder == 0 ? b << (8 * i) : b << (8 * (bytes - 1 - i));
    }
    rgb[0] = static_cast<uint8_t>(p >> 16);
    rgb[1] = static_cast<uint8_t>(p >> 8);
    rgb[2] = static_cast<uint8_t>(p);
    return true;
}

}  // namespace orvtest
