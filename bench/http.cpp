// LIBS: orv_remote
// The web server under load: wrk against "/commands/?RunPreset=1" and "/getparam/..." on
// 127.0.0.1 for 10 s each, next to a minimal accept-read-reply-close loop on another port (the
// limit of a one-connection-at-a-time server on this machine). Prints requests per second, the
// 99th percentile latency and the ratio to the minimal loop (target >= 0.8), the processor time
// each served request costs the server's thread and the loop's, then the time from a request to
// the frame of the render task that runs its preset, and what a burst of connections that close
// without a byte costs against one request. The getparam run is also made behind 100 connections
// that stay open without sending a byte (as browsers keep spare ones; one the server drops after
// its idle time is opened again at once): its p99 is printed beside the plain one (target: under
// 50 ms).
//
// The loop answers each path with the very bytes the server answers it with, and like the server
// answers nothing to a connection that sends nothing. That matters: a reply whose end is the
// closing of the connection (getparam's 200 without a length) costs wrk a second connection,
// which it opens and drops at once (it counts a read error), so such a path serves about half the
// requests of a 204 path on any server.
//
// The runs are cut into slices taken in turn (loop, preset, loop, getparam, then preset, loop,
// getparam, loop, ...), so that other work on the machine weighs on all of them alike;
// HTTP_BENCH_SLICES=1 runs each for 10 s in one go. HTTP_BENCH_NO_LOG=1 switches the web server log off (to see what the log costs).
//
// Then the same getparam request against the shipped program: `orvanetz --app-dir COPY --run-for`
// on a copy of the build's demo folder (loopback only), with wrk at 1, 8 and 64 connections, each
// beside the accept-read-reply-close loop answering the program's very reply bytes (its listen
// queue as deep as the program's), in turn in slices of 5 s (10 s per side and row). Each row
// prints requests per second, p99, the loop's figures, the ratio (target >= 0.9) and what each
// request cost the program in processor time: all its tasks, the web server's task and the main
// task (where windows are drawn). HTTP_BENCH_ROWS=in-process or =program runs only that part.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "library/register.h"
#include "core/logs.h"
#include "engine/engine.h"
#include "library/library_seams.h"
#include "library/presets.h"
#include "remote/http_server.h"
#include "remote/register.h"
#include "support/free_port.h"
#include "wrk_runs.h"

namespace {

using Clock = std::chrono::steady_clock;

// The reference: accept, read the head, answer the canned reply, close; one connection at a time.
std::atomic<bool> gStopMinimal{false};
std::atomic<const std::string*> gMinimalReply{nullptr};
void MinimalLoop(int listener) {
    pthread_setname_np(pthread_self(), "bench-minimal");
    char buffer[4096];
    while (!gStopMinimal.load()) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        // Like the server, no reply to a connection that sent nothing. (A reply there would reach
        // a client that has already closed; its reset would free the client's closed socket at
        // once and so spare wrk the work of finding ports among the many still waiting.)
        const std::string* reply = gMinimalReply.load();
        if (!head.empty()) ::send(fd, reply->data(), reply->size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }
}

using orvbench::ThreadCpuNs;

struct Totals {
    double seconds = 0;
    double requests = 0;
    double readErrors = 0;
    std::vector<double> p99ms;  // one per slice
    double cpuNs = 0;
};

double ToMs(const char* text) {
    const double v = std::atof(text);
    if (std::strstr(text, "us")) return v / 1000.0;
    if (std::strstr(text, "ms")) return v;
    if (std::strstr(text, "s")) return v * 1000.0;
    return v;
}

// One wrk run of `seconds` against the path; adds its requests, p99 and the named thread's
// processor time to the totals.
void RunWrk(int port, const std::string& path, int seconds, const char* thread, Totals* t) {
    const std::string command = "wrk -t2 -c8 -d" + std::to_string(seconds) + "s --latency 'http://127.0.0.1:" +
                                std::to_string(port) + path + "' 2>&1";
    const uint64_t cpuBefore = ThreadCpuNs(thread);
    FILE* p = popen(command.c_str(), "r");
    if (!p) return;
    char line[512];
    double requests = 0, rps = 0, p99 = 0;
    while (std::fgets(line, sizeof line, p)) {
        if (std::strstr(line, " requests in ")) requests = std::atof(line);
        if (const char* s = std::strstr(line, "read ")) {
            if (std::strstr(line, "Socket errors")) t->readErrors += std::atof(s + 5);
        }
        if (const char* s = std::strstr(line, "Requests/sec:")) rps = std::atof(s + 13);
        if (const char* s = std::strstr(line, "99%")) p99 = ToMs(s + 3 + std::strspn(s + 3, " \t"));
    }
    pclose(p);
    t->cpuNs += static_cast<double>(ThreadCpuNs(thread) - cpuBefore);
    t->seconds += rps > 0 ? requests / rps : seconds;
    t->requests += requests;
    t->p99ms.push_back(p99);
}

double Rate(const Totals& t) { return t.seconds > 0 ? t.requests / t.seconds : 0.0; }
double MedianP99(Totals t) {
    if (t.p99ms.empty()) return 0;
    std::sort(t.p99ms.begin(), t.p99ms.end());
    return t.p99ms[t.p99ms.size() / 2];
}
double CpuUsPerRequest(const Totals& t) { return t.requests > 0 ? t.cpuNs / t.requests / 1000.0 : 0.0; }

// One request; answers the whole reply.
std::string SendRequest(int port, const char* path) {
    std::string reply;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        const std::string request = std::string("GET ") + path + " HTTP/1.0\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char b[256];
        ssize_t n;
        while ((n = ::recv(fd, b, sizeof b, 0)) > 0) reply.append(b, static_cast<size_t>(n));
    }
    ::close(fd);
    return reply;
}

// Keeps `count` connections to the port open that never send a byte; one that the server closes
// is opened again at once.
class IdleConnections {
public:
    IdleConnections(int port, int count) : port_(port), fds_(static_cast<size_t>(count), -1) {
        for (int& fd : fds_) fd = Open();
        thread_ = std::thread([this] { Run(); });
    }
    ~IdleConnections() {
        stop_.store(true);
        thread_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    int reopened() const { return reopened_.load(); }

private:
    int Open() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port_));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void Run() {
        std::vector<pollfd> p(fds_.size());
        while (!stop_.load()) {
            for (size_t i = 0; i < fds_.size(); ++i) p[i] = pollfd{fds_[i], POLLIN, 0};
            if (::poll(p.data(), p.size(), 50) <= 0) continue;
            for (size_t i = 0; i < fds_.size(); ++i) {
                if (p[i].revents == 0 && fds_[i] >= 0) continue;
                char b[256];
                if (fds_[i] >= 0 && ::recv(fds_[i], b, sizeof b, MSG_DONTWAIT) > 0) continue;
                if (fds_[i] >= 0) ::close(fds_[i]);
                fds_[i] = Open();
                reopened_.fetch_add(1);
            }
        }
    }
    int port_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};


// ---- the shipped program ----

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Processor time so far of a whole process (all its tasks), in nanoseconds.
uint64_t ProcessCpuNs(pid_t pid) {
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 13 && in >> field; ++i) {}  // state .. cmajflt
    in >> utime >> stime;
    return (utime + stime) * 1000000000ull / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
}

// Processor time so far of one task of another process, by its name ("" for the main task).
uint64_t TaskCpuNs(pid_t pid, const std::string& name) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (name.empty()) {
        uint64_t ns = 0;
        std::ifstream(dir + "/" + std::to_string(pid) + "/schedstat") >> ns;
        return ns;
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string comm;
        std::getline(std::ifstream(e.path() / "comm"), comm);
        if (comm != name) continue;
        uint64_t ns = 0;
        std::ifstream(e.path() / "schedstat") >> ns;
        return ns;
    }
    return 0;
}

struct ProgramCpu {
    uint64_t all = 0, server = 0, main = 0;
};
ProgramCpu ReadProgramCpu(pid_t pid) { return {ProcessCpuNs(pid), TaskCpuNs(pid, "orv-http"), TaskCpuNs(pid, "")}; }

struct RowTotals {
    double seconds = 0, requests = 0;
    std::vector<double> p99ms;
    double cpuAll = 0, cpuServer = 0, cpuMain = 0, cpuLoop = 0;
};

// One wrk run with `connections` connections; adds its figures to the totals (and, with a
// program, the processor time it spent; without one, the loop's).
void RunWrkRow(int port, const std::string& path, int connections, int seconds, pid_t program, RowTotals* t) {
    const std::string command = "wrk -t" + std::to_string(std::min(connections, 2)) + " -c" + std::to_string(connections) +
                                " -d" + std::to_string(seconds) + "s --latency 'http://127.0.0.1:" + std::to_string(port) +
                                path + "' 2>&1";
    const ProgramCpu before = program > 0 ? ReadProgramCpu(program) : ProgramCpu{};
    const uint64_t loopBefore = program > 0 ? 0 : ThreadCpuNs("bench-minimal");
    const std::string out = orvbench::Slurp(command);
    double requests = 0, rps = 0, p99 = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" requests in ") != std::string::npos) requests = std::atof(line.c_str());
        if (const size_t at = line.find("Requests/sec:"); at != std::string::npos) rps = std::atof(line.c_str() + at + 13);
        if (const size_t at = line.find("99%"); at != std::string::npos) {
            const char* s = line.c_str() + at + 3;
            p99 = ToMs(s + std::strspn(s, " \t"));
        }
    }
    if (program > 0) {
        const ProgramCpu after = ReadProgramCpu(program);
        t->cpuAll += static_cast<double>(after.all - before.all);
        t->cpuServer += static_cast<double>(after.server - before.server);
        t->cpuMain += static_cast<double>(after.main - before.main);
    } else {
        t->cpuLoop += static_cast<double>(ThreadCpuNs("bench-minimal") - loopBefore);
    }
    t->seconds += rps > 0 ? requests / rps : seconds;
    t->requests += requests;
    t->p99ms.push_back(p99);
}

double RowRate(const RowTotals& t) { return t.seconds > 0 ? t.requests / t.seconds : 0.0; }
double RowP99(RowTotals t) {
    if (t.p99ms.empty()) return 0;
    std::sort(t.p99ms.begin(), t.p99ms.end());
    return t.p99ms[t.p99ms.size() / 2];
}
double PerRequestUs(double ns, const RowTotals& t) { return t.requests > 0 ? ns / t.requests / 1000.0 : 0.0; }

int ShippedProgramRows() {
    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
    const fs::path program = build / "src" / "orvanetz";
    const fs::path demo = build / "demo";
    if (!fs::exists(program) || !fs::exists(demo / "RerIzizi__Settings.xml")) {
        std::printf("http: the shipped program's rows need %s and the demo folder %s; not measured\n", program.c_str(),
                    demo.c_str());
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("bench-http-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path app = work / "demo";
    fs::copy(demo, app, fs::copy_options::recursive);
    const fs::path output = work / "output.txt";
    std::fflush(stdout);  // else the child's copy of what is buffered is printed a second time
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(output.c_str(), "w", stdout)) _exit(127);
        ::dup2(1, 2);
        ::unsetenv("DISPLAY");  // headless: its windows are drawn offscreen, as no one looks at them
        ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        ::execl(program.c_str(), program.c_str(), "--app-dir", app.c_str(), "--run-for", "900", static_cast<char*>(nullptr));
        _exit(127);
    }
    int port = 0;
    bool ended = pid <= 0;
    for (int i = 0; i < 1200 && port == 0 && !ended; ++i) {
        const std::string text = ReadWhole(output);
        const size_t at = text.find("[ORVWS] open on port: ");
        if (text.find("Start-up finished in ") != std::string::npos && at != std::string::npos)
            port = std::atoi(text.c_str() + at + 22);
        else if (::waitpid(pid, nullptr, WNOHANG) == pid)
            ended = true;
        else
            usleep(100000);
    }
    const char* path = "/getparam/?Layer/Int/1&Layer/Int/2";
    const std::string reply = port ? SendRequest(port, path) : std::string();
    uint16_t loopPort = 0;
    // As deep a queue of waiting connections as the program's web server has.
    const int loop = orvtest::ListenOnLoopback(4096, &loopPort);
    int status = 0;
    if (port == 0 || reply.empty() || loop < 0) {
        std::printf("http: the shipped program or the loop did not answer on loopback; its rows not measured\n");
        status = 1;
    } else {
        gStopMinimal.store(false);
        gMinimalReply.store(&reply);
        std::thread loopThread(MinimalLoop, loop);
        constexpr int kSlices = 2, kSliceSeconds = 5;
        std::printf("http: the shipped program (pid %d, web port %d), GET %s, %d slices of %d s per side and row, taken in turn\n",
                    static_cast<int>(pid), port, path, kSlices, kSliceSeconds);
        for (const int connections : {1, 8, 64}) {
            RowTotals base, run;
            for (int i = 0; i < kSlices; ++i) {
                for (int k = 0; k < 2; ++k) {
                    if ((k == 0) == (i % 2 == 0)) RunWrkRow(loopPort, path, connections, kSliceSeconds, 0, &base);
                    else RunWrkRow(port, path, connections, kSliceSeconds, pid, &run);
                }
            }
            const double ratio = RowRate(base) > 0 ? RowRate(run) / RowRate(base) : 0.0;
            std::printf("http:   %2d connection(s): program %.0f requests/s (p99 %.2f ms), baseline loop %.0f requests/s "
                        "(p99 %.2f ms), ratio %.2f (target >= 0.9)\n",
                        connections, RowRate(run), RowP99(run), RowRate(base), RowP99(base), ratio);
            std::printf("http:      processor per request: program %.1f us (web server task %.1f us, main task %.1f us), "
                        "loop %.1f us\n",
                        PerRequestUs(run.cpuAll, run), PerRequestUs(run.cpuServer, run), PerRequestUs(run.cpuMain, run),
                        PerRequestUs(base.cpuLoop, base));
        }
        gStopMinimal.store(true);
        loopThread.join();
    }
    if (loop >= 0) ::close(loop);
    if (!ended) {
        ::kill(pid, SIGTERM);
        int st = 0;
        for (int i = 0; i < 600 && !ended; ++i) {
            ended = ::waitpid(pid, &st, WNOHANG) == pid;
            if (!ended) usleep(50000);
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}

}  // namespace

int InProcessRows() {
    if (std::getenv("HTTP_BENCH_NO_LOG")) orv::gOrvwsLogEnabled.store(false);
    int slices = 5;
    if (const char* s = std::getenv("HTTP_BENCH_SLICES")) slices = std::clamp(std::atoi(s), 1, 10);
    const int sliceSeconds = 10 / slices;

    orv::SetMaxOrvLayers(2, 32);
    for (int layer = 0; layer < 32; ++layer) orv::ResetLayerParameters(0, layer);
    orv::RegisterLibrary();
    orv::RegisterRemote();  // the command rows
    orv::GetOrvanePreset(0)->layers[0].entries[0] = orv::ONEORVANEIIICUEPARAMETER{7, 2, 0.5f, 0, 1.0f, 0, {0, 0}};

    // The render task: 25 frames per second, draining the preset queue every frame.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> lastRunNs{0};
    orv::SetRenderTaskOwnsParameters(true);
    std::thread render([&] {
        orv::MarkCurrentThreadAsRenderTask(true);
        uint32_t lastFrame = 0;
        while (!stop.load()) {
            orv::RenderOneFrame();
            const uint32_t f = orv::GetLastPresetRunFrame();
            if (f != lastFrame) {
                lastFrame = f;
                lastRunNs.store(Clock::now().time_since_epoch().count());
            }
            orv::RenderFrameWait();
        }
    });

    orv::WEB_SERVER_SETTINGS s;
    s.bindAddress = 0x7F000001u;
    s.firstPort = orvtest::FreeLoopbackPort(SOCK_STREAM);
    orv::SetWebServerSettings(s);
    orv::SetupWebServer2(0);
    for (int i = 0; i < 400 && orv::GetWebServerPort() == 0; ++i) usleep(5000);
    const int port = orv::GetWebServerPort();

    const char* presetPath = "/commands/?RunPreset=1";
    const char* getPath = "/getparam/?Layer/Int/1&Layer/Int/2";
    const std::string presetReply = port ? SendRequest(port, presetPath) : std::string();
    const std::string getReply = port ? SendRequest(port, getPath) : std::string();
    uint16_t minimalPort = 0;
    const int minimal = orvtest::ListenOnLoopback(32, &minimalPort);
    if (port == 0 || minimal < 0 || presetReply.empty() || getReply.empty()) {
        std::printf("http: the server or the loop did not answer on loopback; nothing measured\n");
        orv::StopWebServer();
        stop.store(true);
        render.join();
        return 1;
    }
    gMinimalReply.store(&presetReply);
    std::thread minimalThread(MinimalLoop, minimal);

    // Every connection leaves a socket waiting out its close for a minute, and at these rates
    // they hold most of the machine's ephemeral ports: a run that follows another one opens its
    // connections among more of them. So the loop goes first in one slice and second in the next.
    Totals basePreset, preset, baseGet, get, getBehindIdle;
    int idleReopened = 0;
    for (int i = 0; i < slices; ++i) {
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (i % 2 == 0)) {
                gMinimalReply.store(&presetReply);
                RunWrk(minimalPort, presetPath, sliceSeconds, "bench-minimal", &basePreset);
            } else {
                RunWrk(port, presetPath, sliceSeconds, "orv-http", &preset);
            }
        }
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (i % 2 == 0)) {
                gMinimalReply.store(&getReply);
                RunWrk(minimalPort, getPath, sliceSeconds, "bench-minimal", &baseGet);
            } else {
                RunWrk(port, getPath, sliceSeconds, "orv-http", &get);
            }
        }
        {
            IdleConnections idle(port, 100);
            RunWrk(port, getPath, sliceSeconds, "orv-http", &getBehindIdle);
            idleReopened += idle.reopened();
        }
    }
    std::printf("http: %d slice(s) of %d s per run, taken in turn%s\n", slices, sliceSeconds,
                orv::gOrvwsLogEnabled.load() ? "" : "; web server log off");
    auto print = [](const char* who, const Totals& t, const Totals* base) {
        std::printf("http: %s: %.0f requests/s, p99 %.2f ms", who, Rate(t), MedianP99(t));
        if (base) std::printf(", ratio %.2f (target >= 0.8)", Rate(*base) > 0 ? Rate(t) / Rate(*base) : 0.0);
        std::printf(", %.1f us of processor per request", CpuUsPerRequest(t));
        if (t.readErrors > 0) std::printf(", %.0f%% of replies ended by the close", 100.0 * t.readErrors / std::max(t.requests, 1.0));
        std::printf("\n");
    };
    for (const auto& [path, base, run] : {std::tuple<const char*, const Totals&, const Totals&>{presetPath, basePreset, preset},
                                          {getPath, baseGet, get}}) {
        std::printf("http: %s\n", path);
        print("  baseline (accept-read-reply-close loop, same reply)", base, nullptr);
        print("  web server", run, &base);
        if (&run == &get) {
            std::printf("http:   behind 100 idle connections: p99 %.2f ms (plain %.2f ms; target under 50 ms), %.0f requests/s, "
                        "%d idle connection(s) dropped by the server and opened again\n",
                        MedianP99(getBehindIdle), MedianP99(get), Rate(getBehindIdle), idleReopened);
        }
    }

    // Request to the frame that runs the preset (25 frames per second: at most about 40 ms).
    std::vector<double> delays;
    for (int i = 0; i < 20; ++i) {
        usleep(20000 + 3000 * static_cast<useconds_t>(i % 7));
        const int64_t before = lastRunNs.load();
        const auto sent = Clock::now();
        SendRequest(port, presetPath);
        for (int w = 0; w < 2000 && lastRunNs.load() == before; ++w) usleep(100);
        if (lastRunNs.load() != before)
            delays.push_back(static_cast<double>(lastRunNs.load() - sent.time_since_epoch().count()) / 1e6);
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty())
        std::printf("http: request to the preset's frame: median %.2f ms, max %.2f ms over %zu requests (frame period 40 ms)\n",
                    delays[delays.size() / 2], delays.back(), delays.size());

    // Connections that close without sending a byte, one after the other as fast as the client
    // can open them, then one request: the time until it is answered, per connection, beside the
    // time of a whole request on its own.
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto one = Clock::now();
        for (int i = 0; i < 100; ++i) SendRequest(port, "/commands/ping");
        const double requestMs = std::chrono::duration<double, std::milli>(Clock::now() - one).count() / 100.0;
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            ::close(fd);
        }
        SendRequest(port, "/commands/ping");
        const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("http: 1000 empty connections then a request: %.1f ms in all, %.3f ms per connection "
                    "(a whole request alone: %.3f ms; target: no more)\n",
                    totalMs, totalMs / 1001.0, requestMs);
    }

    gStopMinimal.store(true);
    minimalThread.join();
    ::close(minimal);
    orv::StopWebServer();
    stop.store(true);
    render.join();
    return 0;
}

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const std::string rows = std::getenv("HTTP_BENCH_ROWS") ? std::getenv("HTTP_BENCH_ROWS") : "";
    if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
        std::printf("http: wrk is not installed (Debian package wrk); nothing measured\n");
        return 0;
    }
    int status = 0;
    if (rows != "program") status |= InProcessRows();
    if (rows != "in-process") status |= ShippedProgramRows();
    return status;
}
