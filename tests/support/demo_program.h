// The shipped program, run as a child process on a copy of the demo application folder the build
// makes (build/demo: resources/demo and the generated media). Standard output and error go to a
// file that the test reads while the program runs; the web server's port is taken from the
// start-up line "[ORVWS] open on port: N".
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// GET `path` from the web server on 127.0.0.1:`port`: the whole reply (status line, head, body),
// or "" when no connection could be made.
inline std::string HttpGet(int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

// A picture the program wrote to its output capture file (binary PPM with a "# frame N" line).
struct CapturedPicture {
    int width = 0, height = 0;
    unsigned frame = 0;
    std::vector<uint8_t> rgb;
    bool valid() const { return width > 0 && rgb.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 3; }
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3]; }
};

inline CapturedPicture ReadCapturedPicture(const std::filesystem::path& path) {
    CapturedPicture p;
    const std::string data = ReadFile(path);
    int consumed = 0;
    if (std::sscanf(data.c_str(), "P6\n# frame %u\n%d %d\n255\n%n", &p.frame, &p.width, &p.height, &consumed) != 3 ||
        consumed <= 0)
        return CapturedPicture{};
    p.rgb.assign(data.begin() + consumed, data.end());
    if (!p.valid()) return CapturedPicture{};
    return p;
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
    // Where the program writes output 1's picture (with StartCapturing).
    std::filesystem::path capture() const { return dir_.path() / "output.ppm"; }

    // Starts the program writing output 1's picture to capture() after every frame (extra
    // environment entries "NAME=value" as with Start).
    bool StartCapturing(std::vector<std::string> environment = {}) {
        capturing_ = true;
        environment.push_back("ORVANETZ_OUTPUT_CAPTURE=" + capture().string());
        return Start(environment);
    }

    // The environment entry that runs the program on the shipped resources less the HUD's
    // interface artwork: output 1 in its window then draws nothing of the HUD's overlay (banner,
    // load bars) over the layers' picture, for tests that read that picture whole.
    std::string WithoutHudArtwork() const {
        const std::filesystem::path folder = dir_.path() / "resources-without-hud-artwork";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        for (const auto& entry : std::filesystem::directory_iterator(BinaryDir() / "resources", ec))
            if (entry.path().filename() != "finished elements")
                std::filesystem::create_symlink(entry.path(), folder / entry.path().filename(), ec);
        return "ORVANETZ_RESOURCES=" + folder.string();
    }

    // The first captured picture drawn at or after output frame `frame` (invalid when none came
    // within `seconds`).
    CapturedPicture WaitForPicture(unsigned frame, double seconds = 20) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            CapturedPicture p = ReadCapturedPicture(capture());
            if (p.valid() && p.frame >= frame) return p;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return CapturedPicture{};
    }

    // Starts the program (extra environment entries "NAME=value"); false when it could not.
    bool Start(const std::vector<std::string>& environment = {}, double runFor = 600) {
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
        // The last run's output goes before Start returns: a wait for the new run's lines must
        // never find the old run's (a restarted program may have opened other ports).
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = ::fork();
        if (pid_ < 0) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        if (pid_ == 0) {
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execvp("env", argv.data());
            ::_exit(127);
        }
        if (fd >= 0) ::close(fd);
        return true;
    }

    std::string Output() const { return ReadFile(dir_.path() / "output.txt"); }
    // The start-up log's file: also the details standard output leaves out (settings dumps...).
    std::string StartupLog() const { return ReadFile(app() / "Library" / "Logs" / "startup.log"); }

    // On a busy machine start-up takes tens of seconds: waits for it are by the log, up to this.
    static constexpr double kStartupWait = 120;

    // Waits until the output holds `text` (true) or `seconds` passed or the program ended.
    bool WaitForOutput(const std::string& text, double seconds = kStartupWait) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Output().find(text) != std::string::npos) return true;
            int status = 0;
            if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                const_cast<DemoProgram*>(this)->Reaped(status);
                return Output().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The web server's port once it is open, the devices have started and (when capturing) the
    // render task has drawn a few frames; 0 when the server never opened. Requests sent earlier
    // can meet start-up's own parameter set-ups, which the render task applies with its first
    // frame after anything queued before them.
    int WaitForWebServer(double seconds = kStartupWait) const {
        const std::string marker = "[ORVWS] open on port: ";
        if (!WaitForOutput("Start-up finished in ", seconds)) return 0;
        if (capturing_ && !WaitForPicture(ReadCapturedPicture(capture()).frame + 2, seconds).valid()) return 0;
        // The server opens its port on a thread of its own, which a quick start-up can finish
        // before.
        if (!WaitForOutput(marker, seconds)) return 0;
        const std::string out = Output();
        const size_t at = out.find(marker);
        return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + marker.size());
    }

    // Quits through the normal shut-down (SIGTERM); the exit status, or -1.
    int Stop() {
        if (pid_ <= 0) return -1;
        stopping_ = true;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 600; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                Reaped(status);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Where it hangs, before it goes: also on standard error, for a Stop from the destructor.
        const std::string stacks = ThreadStacks(pid_);
        std::fprintf(stderr, "orvanetz did not end within 30 s of SIGTERM. %s\n", stacks.c_str());
        std::fflush(stderr);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        ended_ = "did not end within 30 s of SIGTERM and was killed\n" + stacks;
        return -1;
    }

    // The stacks of the program's threads while it runs (see ThreadStacks), for the failure of a
    // wait given up on; empty once it has ended.
    std::string Stacks() const { return pid_ > 0 ? ThreadStacks(pid_) : std::string(); }

    // How the program ended, for a failure message: its exit status or the signal that ended it,
    // and whether that was before Stop() asked it to quit.
    // A fault's call stack (the program's crash log) follows, its frames named.
    std::string Ended() const {
        if (ended_.empty()) return "still running";
        const std::string crash = ReadFile(app() / "Library" / "Logs" / "crash.log");
        return crash.empty() ? ended_ : ended_ + "\n" + NamedFrames(crash);
    }

private:
    // The crash log with each frame of the program ("orvanetz(+0x...)") followed by its function
    // and source line.
    static std::string NamedFrames(const std::string& log) {
        const std::string program = (BinaryDir() / "src" / "orvanetz").string();
        std::string out;
        size_t at = 0;
        while (at < log.size()) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(at, end - at);
            out += line + "\n";
            at = end + 1;
            const size_t open = line.find("orvanetz(+0x");
            const size_t close = open == std::string::npos ? open : line.find(')', open);
            if (close == std::string::npos) continue;
            const std::string offset = line.substr(open + 10, close - open - 10);
            const std::string command = "addr2line -f -C -i -e '" + program + "' " + offset + " 2>/dev/null";
            if (FILE* p = ::popen(command.c_str(), "r")) {
                char buffer[512];
                while (std::fgets(buffer, sizeof buffer, p)) out += std::string("      ") + buffer;
                ::pclose(p);
            }
        }
        return out;
    }
    void Reaped(int status) {
        const bool early = ended_.empty() && !stopping_;
        pid_ = -1;
        ended_ = WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
               : WIFSIGNALED(status) ? std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                           ::strsignal(WTERMSIG(status)) + ")"
                                     : "ended";
        if (early) ended_ += " before it was asked to quit";
    }
    bool stopping_ = false;
    std::string ended_;

public:

private:
    TempDir dir_;
    pid_t pid_ = -1;
    bool capturing_ = false;
};

}  // namespace orvtest
