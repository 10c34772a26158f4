// The shipped program run by a test: one orvanetz process in an application folder of the test's
// own, its web server's port read from its start-up lines, GET requests to it, and the picture of
// output 1 that the program writes when ORVANETZ_OUTPUT_CAPTURE names a file. Header only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace orvtest {

// One run of orvanetz on `app` (--run-for 600, ended by the destructor or Stop) with
// ORVANETZ_LOOPBACK_ONLY=1 and the given environment (an empty value removes the variable); its
// standard output and error go to app/run.log, its start-up log to app/Library/Logs/startup.log.
// On a busy machine start-up takes tens of seconds: waits are by the log, up to kStartupWait.
class ProgramRun {
public:
    static constexpr double kStartupWait = 120;

    ProgramRun(const std::filesystem::path& app, const std::vector<std::pair<std::string, std::string>>& env)
        : log_(app / "run.log"), startupLog_(app / "Library" / "Logs" / "startup.log") {
        const std::filesystem::path program = BinaryDir() / "src" / "orvanetz";
        pid_ = fork();
        if (pid_ == 0) {
            FILE* f = std::freopen(log_.c_str(), "w", stdout);
            (void)f;
            dup2(1, 2);
            setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
            for (const auto& [name, value] : env) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            execl(program.c_str(), program.c_str(), "--app-dir", app.c_str(), "--run-for", "600",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ProgramRun() { Stop(); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // True once start-up has finished ("Start-up finished in"); false when it did not within the
    // time or the program ended first.
    bool WaitForStartup(double seconds = kStartupWait) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (ReadFile(log_).find("Start-up finished in ") != std::string::npos) return true;
            if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return ReadFile(log_).find("Start-up finished in ") != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        TellStuck("its start-up did not finish within " + std::to_string(static_cast<int>(seconds)) + " s");
        return false;
    }
    // The web server's port once start-up has finished; 0 when it did not within the time or the
    // start-up lines name no port.
    int WebPort(double seconds = kStartupWait) {
        if (!WaitForStartup(seconds)) return 0;
        // The server opens its port on a thread of its own, which a quick start-up can finish
        // before.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const std::string text = ReadFile(log_);
            const size_t at = text.find("[ORVWS] open on port: ");
            if (at != std::string::npos) return std::atoi(text.c_str() + at + 22);
            if (!Running()) return 0;
            if (std::chrono::steady_clock::now() >= until) {
                TellStuck("its web server named no port within " + std::to_string(static_cast<int>(seconds)) + " s");
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Ends the run through the normal shut-down (SIGTERM); killed when it does not end in 10 s.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            if (!toldStuck_) TellStuck("it did not end within 10 s of SIGTERM and is killed");
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    // True while the program runs (false once it ended, by itself or through Stop).
    bool Running() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        return pid_ > 0;
    }
    std::string Log() const { return ReadFile(log_); }
    // The start-up log's file: also the details standard output leaves out (settings dumps...).
    std::string StartupLog() const { return ReadFile(startupLog_); }

private:
    // Writes the stacks of the program's threads to standard error (the test's output), for a run
    // that is still running but given up on. Once a run: gdb takes a while.
    void TellStuck(const std::string& what) {
        if (toldStuck_ || pid_ <= 0) return;
        toldStuck_ = true;
        const std::string stacks = ThreadStacks(pid_);
        std::fprintf(stderr, "orvanetz (%s): %s. %s\n", log_.c_str(), what.c_str(), stacks.c_str());
        std::fflush(stderr);
    }

    std::filesystem::path log_;
    std::filesystem::path startupLog_;
    pid_t pid_ = -1;
    bool toldStuck_ = false;
};

// A GET of `path` on 127.0.0.1:port; the whole answer (head and body), empty when none came.
inline std::string HttpGet(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return answer;
}

// Output 1's picture as the program wrote it (a binary PPM with a "# frame N" line).
struct CapturedPicture {
    int width = 0, height = 0;
    unsigned frame = 0;
    std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel
    bool Pixel(int x, int y, int out[3]) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        for (int i = 0; i < 3; ++i) out[i] = rgb[at + static_cast<size_t>(i)];
        return true;
    }
};

// False when the file is missing or not such a picture.
inline bool ReadCapturedPicture(const std::filesystem::path& file, CapturedPicture* out) {
    const std::string d = ReadFile(file);
    size_t at = 0;
    std::vector<std::string> fields;
    CapturedPicture p;
    while (fields.size() < 4 && at < d.size()) {
        const size_t end = d.find('\n', at);
        if (end == std::string::npos) return false;
        const std::string line = d.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line[0] == '#') {
            if (line.rfind("# frame ", 0) == 0) p.frame = static_cast<unsigned>(std::strtoul(line.c_str() + 8, nullptr, 10));
            continue;
        }
        const size_t space = line.find(' ');
        if (space != std::string::npos) {
            fields.push_back(line.substr(0, space));
            fields.push_back(line.substr(space + 1));
        } else {
            fields.push_back(line);
        }
    }
    if (fields.size() < 4 || fields[0] != "P6") return false;
    p.width = std::atoi(fields[1].c_str());
    p.height = std::atoi(fields[2].c_str());
    const size_t bytes = static_cast<size_t>(p.width > 0 ? p.width : 0) * static_cast<size_t>(p.height > 0 ? p.height : 0) * 3;
    if (bytes == 0 || at + bytes > d.size()) return false;
    p.rgb.assign(d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    if (out) *out = std::move(p);
    return true;
}

}  // namespace orvtest
