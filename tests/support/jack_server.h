// A JACK server with the dummy driver, started by a test and always stopped when the object goes
// away (also when an assertion ends the test early). The caller says how to tell that it is up.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace orvtest {

// libjack now and then leaves RtAudio's own closing of a stream whose server went away waiting for
// ever (most often on a loaded machine): the stream never says that it stopped, the program sees the
// loss only seconds later, and JACK cannot be used again in that run, so no comeback can be seen. A
// comeback test that meets it is skipped with this reason.
inline constexpr const char* kJackClosingHung =
    "libjack left RtAudio's closing of the stream of a server that went away waiting: JACK cannot be used "
    "again in this process, so no comeback can be seen (a fault of the library, not of the program)";

class JackServer {
public:
    // The server gets a name of its own (tests in parallel each run one, and a server stopped
    // late may leave its socket behind for the next one in this process), and this process's
    // clients are pointed at it. `up` answers whether a client can reach it.
    explicit JackServer(bool (*up)(), const char* rate = "48000", const char* period = "256")
        : name_("orvtest" + std::to_string(::getpid()) + "-" + std::to_string(++Started())),
          isUp_(up),
          rate_(rate),
          period_(period) {
        UsePrivateSharedMemory();
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        Start();
    }
    ~JackServer() {
        Stop();
        ::unsetenv("JACK_DEFAULT_SERVER");
    }
    // Starts the server (again, after Stop or Kill) under the same name; up() tells whether it came.
    void Start() {
        if (pid_ > 0) return;
        up_ = false;
        pid_ = ::fork();
        if (pid_ == 0) {
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            // A long client time-out: on a loaded machine a client late in its cycle would otherwise
            // be thrown out of the graph and hear nothing more.
            ::execlp("jackd", "jackd", "-n", name_.c_str(), "--no-realtime", "-t", "10000", "-d", "dummy", "-r",
                     rate_.c_str(), "-p", period_.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100 && !up_ && pid_ > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            up_ = isUp_();
        }
    }
    // Ends the server at once, as a crash would: it cleans nothing up (its socket file stays).
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Freezes the server (SIGSTOP): its clients' callbacks stop coming; Kill or Stop ends it.
    void Pause() {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;
    bool up() const { return up_; }

private:
    static int& Started() {
        static int started = 0;
        return started;
    }

    // JACK lists its servers in a machine-wide table in /dev/shm with room for eight, and frees an
    // entry only when a server of the same name starts again: a server that could not clean up
    // (killed, or its test aborted) would hold its entry for good. Where this process may (it is
    // single-threaded and privileged), it takes a /dev/shm of its own, which the server inherits
    // and which goes with the process; elsewhere the shared one is used.
    static void UsePrivateSharedMemory() {
        static bool done = false;
        if (done) return;
        done = true;
        if (::unshare(CLONE_NEWNS) != 0) return;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        ::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
    }

    std::string name_;
    bool (*isUp_)();
    std::string rate_;
    std::string period_;
    pid_t pid_ = -1;
    bool up_ = false;
};

}  // namespace orvtest
