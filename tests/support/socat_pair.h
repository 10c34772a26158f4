// A pseudo-terminal pair made by socat for the serial tests: two linked terminals whose links
// are made in a folder of the test; whatever is written to one comes out of the other.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace orvtest {

class SocatPair {
public:
    // Links `dir`/`a` and `dir`/`b`. ok() tells whether socat ran and both links appeared.
    SocatPair(const std::filesystem::path& dir, const std::string& a, const std::string& b)
        : a_((dir / a).string()), b_((dir / b).string()) {
        pid_ = ::fork();
        if (pid_ == 0) {
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            std::string l1 = "pty,raw,echo=0,link=" + a_;
            std::string l2 = "pty,raw,echo=0,link=" + b_;
            ::execlp("socat", "socat", l1.c_str(), l2.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(a_) && std::filesystem::exists(b_)) {
                ok_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~SocatPair() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int st;
            ::waitpid(pid_, &st, 0);
        }
    }
    SocatPair(const SocatPair&) = delete;
    SocatPair& operator=(const SocatPair&) = delete;

    bool ok() const { return ok_; }
    const std::string& a() const { return a_; }
    const std::string& b() const { return b_; }

    // Opens a link as the far end: raw, non-blocking.
    static int OpenFarEnd(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            termios t{};
            ::tcgetattr(fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
        return fd;
    }

    // Reads from fd until `want` bytes came or the time limit passed.
    static std::string ReadFor(int fd, size_t want, int ms) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
            char buf[4096];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, static_cast<size_t>(n));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return got;
    }

private:
    std::string a_, b_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

}  // namespace orvtest
