// The shipped program, run as a child process on a copy of the demo application folder the build
// makes (build/demo: resources/demo and the generated media). Standard output and error go to a
// file that the test reads while the program runs; the web server's port is taken from the
// start-up line "[ORVWS] open on port: N".
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace orvtest {

inline std::filesystem::path BuiltDemoFolder() { return BinaryDir() / "demo"; }

// True when the build made the demo folder with its media (not in sanitizer builds).
inline bool HaveBuiltDemoFolder() {
    return std::filesystem::exists(BuiltDemoFolder() / "Media Library" / "001 Demo" / "000 Counter 1080p.mov");
}

class DemoProgram {
public:
    // Copies the demo folder into a fresh temporary folder; `app()` may be changed before Start.
    DemoProgram() {
        std::filesystem::copy(BuiltDemoFolder(), app(), std::filesystem::copy_options::recursive);
    }
    ~DemoProgram() { Stop(); }
    DemoProgram(const DemoProgram&) = delete;
    DemoProgram& operator=(const DemoProgram&) = delete;

    std::filesystem::path app() const { return dir_.path() / "demo"; }

    // Starts the program (extra environment entries "NAME=value"); false when it could not.
    bool Start(const std::vector<std::string>& environment = {}, double runFor = 120) {
        const std::string program = (BinaryDir() / "src" / "orvanetz").string();
        const std::string log = (dir_.path() / "output.txt").string();
        std::vector<std::string> args = {"env", "ORVANETZ_LOOPBACK_ONLY=1"};
        args.insert(args.end(), environment.begin(), environment.end());
        for (const std::string& a : {program, std::string("--app-dir"), app().string(), std::string("--run-for"),
                                     std::to_string(runFor)})
            args.push_back(a);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execvp("env", argv.data());
            ::_exit(127);
        }
        return true;
    }

    std::string Output() const { return ReadFile(dir_.path() / "output.txt"); }

    // Waits until the output holds `text` (true) or `seconds` passed or the program ended.
    bool WaitForOutput(const std::string& text, double seconds = 60) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Output().find(text) != std::string::npos) return true;
            if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                const_cast<DemoProgram*>(this)->pid_ = -1;
                return Output().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The web server's port once it is open and the devices have started (0 when it never was).
    int WaitForWebServer(double seconds = 60) const {
        const std::string marker = "[ORVWS] open on port: ";
        if (!WaitForOutput("DR - Finished Open Devices -", seconds)) return 0;
        const std::string out = Output();
        const size_t at = out.find(marker);
        return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + marker.size());
    }

    // Quits through the normal shut-down (SIGTERM); the exit status, or -1.
    int Stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 600; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }

private:
    TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace orvtest
