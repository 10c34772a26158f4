/*
 * Answers questions about the machine from uname, sysconf and the kernel's own text files, runs
 * outside tools, and sets one limit of the C heap. The queries keep no state and report an unknown
 * value as an empty text or 0. RunToolCapture goes through fixed stages: argument arrays, pipes,
 * fork, a check that the program was started, a timed read loop, then kill and reap.
 */
#include "platform/machine/machine.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace orv::platform::machine {

std::string KernelRelease() {
    utsname u{};
    return uname(&u) == 0 ? std::string(u.release) : std::string();
}

std::string Architecture() {
    utsname u{};
    return uname(&u) == 0 ? std::string(u.machine) : std::string();
}

long PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for a value it cannot give, which must not reach the product.
    return pages > 0 && size > 0 ? pages * size : 0;
}

double ProcessorClockMHz(const std::string& cpuinfoPath, const std::string& cpufreqPath) {
    {
        std::ifstream in(cpufreqPath);
        long kHz = 0;
        // The file holds kHz: 2400000 becomes 2400.0. A missing, unreadable or zero value falls
        // through to cpuinfo.
        if (in >> kHz && kHz > 0) return static_cast<double>(kHz) / 1000.0;
    }
    std::ifstream in(cpuinfoPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu MHz", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        double mhz = 0;
        if (value >> mhz && mhz > 0) return mhz;
    }
    return 0;
}

std::string ProcessorClockText(double mhz) {
    // Written as a negation so that NaN also counts as unknown.
    if (!(mhz > 0)) return "unknown Mhz";
    char text[32];
    std::snprintf(text, sizeof text, "%.0fMhz", mhz);
    return text;
}

long AvailableMemoryBytes() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? pages * size : 0;
}

}  // namespace orv::platform::machine

namespace orv::platform::machine {

bool RunToolCapture(const std::vector<std::string>& argv, int timeoutMs, std::size_t maxBytes, std::string* output,
                    bool* truncated, const std::vector<std::string>* environment) {
    if (truncated) *truncated = false;
    if (output) output->clear();
    if (argv.empty()) return false;
    // Everything the child needs is made before fork: only async-signal-safe calls after it.
    std::vector<std::string> args = argv;
    // These pointers lead into the strings of args, which must not change or go away before the
    // exec.
    std::vector<char*> cargv;
    for (std::string& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // A null environment lets the tool inherit this process's variables; an empty vector gives it
    // none.
    std::vector<std::string> env = environment ? *environment : std::vector<std::string>{};
    std::vector<char*> cenv;
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return false;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
        return false;
    }
    if (child == 0) {
        ::setpgid(0, 0);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 2);
        }
        ::dup2(outPipe[1], 1);
        if (environment) ::execvpe(cargv[0], cargv.data(), cenv.data());
        else ::execvp(cargv[0], cargv.data());
        const int err = errno;
        [[maybe_unused]] ssize_t w = ::write(errPipe[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // errPipe is close-on-exec, so a successful exec closes its last write end and the read
    // returns 0; a failed exec delivers the child's errno instead. The parent's own write end has
    // to be closed first, or the read would not see the end.
    int execErr = 0;
    ssize_t n;
    do {
        n = ::read(errPipe[0], &execErr, sizeof execErr);
    } while (n < 0 && errno == EINTR);
    ::close(errPipe[0]);
    const bool started = n == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool cut = false;
    char buffer[8192];
    while (started) {
        // The time left is worked out anew each round, so output arriving in pieces does not
        // extend the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            cut = true;
            break;
        }
        pollfd p{outPipe[0], POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            cut = r == 0;
            break;
        }
        const ssize_t got = ::read(outPipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (output) {
            // With maxBytes 10000 and 8192 bytes held, room is 1808: a read of 4096 adds 1808 and
            // marks the output cut. Output of exactly maxBytes is not marked.
            const std::size_t room = maxBytes > output->size() ? maxBytes - output->size() : 0;
            output->append(buffer, std::min(room, static_cast<std::size_t>(got)));
            if (static_cast<std::size_t>(got) > room) {
                cut = true;
                break;
            }
        }
    }
    ::close(outPipe[0]);
    // The tool and anything it started: stopped when cut short, reaped in every case.
    ::kill(-child, SIGKILL);
    // The wait comes after the kill, so it does not depend on a running tool ending by itself, and
    // the unreaped child keeps its process id from being reused before the signal.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (truncated) *truncated = cut;
    return started;
}

void KeepLargeBlocksOutOfTheHeap() {
    // A fixed threshold also keeps the heaps' trimming at its own fixed limit.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

}  // namespace orv::platform::machine
