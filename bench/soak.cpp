// LIBS: orv_wiring
// The soak: the program on a copy of the demo folder under steady control traffic for MINUTES.
//
//   HTTP      two clients, each a request at a time: "/getparam/?Layer/Int/1" as fast as the
//             server answers (a small client: the server closes each connection after its answer,
//             which wrk counts as a read error)
//   OSC       1,000 messages a second ("/Layer/Int/6 ,f" with a changing value)
//   Art-Net   44 ArtDMX packets a second to universe 0 (the demo's DMX input, layer 8)
//   cue lists "/commands/?StartPlayCueListNumber=1" every 35 s
//
// Every minute a row: resident size, open descriptors, threads, and the datagrams the program
// counted against those sent. At the end: HTTP requests and errors, OSC and Art-Net
// losses (sent less counted by the program), failed cue starts, and the resident size's growth
// over the second half of the run and over its last five minutes (target: under 5 MB over the
// last 30 minutes of an hour). The benchmark is the program (wired and run as main() does, its
// output in a log file), so it reads the program's own counters.
//
// usage: bench_soak MINUTES [DEMO_FOLDER]     (bench/soak MINUTES runs it from the build folder)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "control/artnet.h"
#include "control/artnet_node.h"
#include "control/osc.h"
#include "core/folders.h"
#include "remote/http_server.h"
#include "shell/startup.h"
#include "program_in_process.h"
#include "support/demo_program.h"
#include "support/free_port.h"

namespace {

using namespace orv;
using namespace orvbench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::FILE* gOut = stdout;
fs::path gLog;
fs::path gWork;
double gMinutes = 10;
uint16_t gOscPort = 0;
uint16_t gArtNetPort = 0;
std::atomic<bool> gRunning{true};
std::atomic<uint64_t> gOscSent{0}, gArtNetSent{0}, gHttpRequests{0}, gHttpErrors{0};
std::string gFirstHttpError;
std::mutex gErrorLock;

int Count(const char* folder) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
    return n;
}

uint64_t OscCounted() { return TheOSC[0].datagrams.load(); }
uint64_t ArtNetCounted() {
    int32_t packets = 0;
    if (ArtNetNode* node = GetArtNetNode()) node->GetUniverseInfo(0, &packets, nullptr, nullptr);
    return static_cast<uint64_t>(packets);
}

sockaddr_in Loopback(const std::string& address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    return sa;
}

// Sends `perSecond` datagrams a second made by `make` until the run ends, on absolute deadlines.
template <class Make>
void Sender(const sockaddr_in to, double perSecond, std::atomic<uint64_t>* sent, Make make) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const auto period = std::chrono::duration<double>(1.0 / perSecond);
    auto next = Clock::now();
    uint64_t n = 0;
    while (gRunning.load()) {
        const std::vector<uint8_t> d = make(n++);
        if (sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
            static_cast<ssize_t>(d.size()))
            sent->fetch_add(1);
        next += std::chrono::duration_cast<Clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
    close(fd);
}

std::vector<uint8_t> OscMessage(uint64_t n) {
    // "/Layer/Int/6" padded to 16, ",f" padded to 4, one big-endian float.
    std::vector<uint8_t> d(24, 0);
    std::memcpy(d.data(), "/Layer/Int/6", 12);
    std::memcpy(d.data() + 16, ",f", 2);
    const float value = static_cast<float>(n % 256);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) d[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (24 - 8 * i));
    return d;
}

std::vector<uint8_t> ArtDmx(uint64_t n) {
    std::vector<uint8_t> d(18 + 512, 0);
    std::memcpy(d.data(), "Art-Net", 8);
    d[8] = 0x00, d[9] = 0x50;    // OpDmx, little-endian
    d[10] = 0, d[11] = 14;       // protocol 14
    d[12] = static_cast<uint8_t>(n % 255 + 1);  // sequence
    d[14] = 0, d[15] = 0;        // universe 0
    d[16] = 0x02, d[17] = 0x00;  // 512 channels, big-endian
    d[18 + 22] = static_cast<uint8_t>(n % 64);  // channel 23: layer 8's intensity, kept low
    return d;
}

// One client: a request, its whole answer (the server closes the connection), the next. An
// answer that is not "200" with a number as its body is an error.
void HttpClient(int port) {
    const std::string request = "GET /getparam/?Layer/Int/1 HTTP/1.0\r\n\r\n";
    const sockaddr_in to = Loopback("127.0.0.1", static_cast<uint16_t>(port));
    char buffer[4096];
    while (gRunning.load()) {
        std::string reply;
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
            send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
        close(fd);
        gHttpRequests.fetch_add(1);
        size_t body = reply.find("\r\n\r\n");
        body = body != std::string::npos ? body + 4 : reply.find("\n\n");
        if (body != std::string::npos && reply[body] == '\n') body += 2;
        const bool good = reply.rfind("HTTP/1.", 0) == 0 && reply.compare(9, 3, "200") == 0 &&
                          body != std::string::npos && body < reply.size() &&
                          (std::isdigit(static_cast<unsigned char>(reply[body])) || reply[body] == '-');
        if (!good) {
            gHttpErrors.fetch_add(1);
            std::lock_guard<std::mutex> hold(gErrorLock);
            if (gFirstHttpError.empty()) gFirstHttpError = reply.empty() ? "(no answer)" : reply.substr(0, 300);
        }
    }
}

struct Sample {
    double minute, resident;
    int fds, threads;
    uint64_t oscSent, oscCounted, artSent, artCounted;
};

void Drive() {
    if (!WaitForLog(gLog, "Start-up finished in", 120)) {
        std::fprintf(gOut, "the program did not finish its start-up; end of its log:\n%s\n", EndOfLog(gLog).c_str());
        std::_Exit(1);
    }
    const int port = GetWebServerPort();
    const int seconds = static_cast<int>(gMinutes * 60);
    std::fprintf(gOut, "soak for %.1f min: web server on %d, OSC on %u, Art-Net node on %u\n", gMinutes, port,
                 gOscPort, gArtNetPort);
    std::fprintf(gOut, "%7s %10s %5s %8s %22s %22s %10s\n", "minute", "resident", "fds", "threads",
                 "OSC sent/counted", "Art-Net sent/counted", "cue starts");
    std::fflush(gOut);
    const uint64_t osc0 = OscCounted(), art0 = ArtNetCounted();
    std::thread http1(HttpClient, port), http2(HttpClient, port);
    std::thread osc(Sender<decltype(&OscMessage)>, Loopback("127.0.0.1", gOscPort), 1000.0, &gOscSent, &OscMessage);
    std::thread art(Sender<decltype(&ArtDmx)>, Loopback("127.0.0.1", gArtNetPort), 44.0, &gArtNetSent, &ArtDmx);
    std::vector<Sample> samples;
    int cueStarts = 0, cueFailures = 0;
    const auto start = Clock::now();
    auto nextCue = start;
    auto nextSample = start;
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        const auto now = Clock::now();
        if (now >= nextCue) {
            const std::string reply = orvtest::HttpGet(port, "/commands/?StartPlayCueListNumber=1");
            ++cueStarts;
            if (reply.rfind("HTTP/1.1 204", 0) != 0 && reply.rfind("HTTP/1.0 204", 0) != 0) ++cueFailures;
            nextCue += std::chrono::seconds(35);
        }
        if (now >= nextSample) {
            const double minute = std::chrono::duration<double>(now - start).count() / 60.0;
            samples.push_back({minute, ResidentMB(), Count("/proc/self/fd"), Count("/proc/self/task"), gOscSent.load(),
                               OscCounted() - osc0, gArtNetSent.load(), ArtNetCounted() - art0});
            const Sample& s = samples.back();
            if (samples.size() % 6 == 1)
                std::fprintf(gOut, "%7.1f %7.1f MB %5d %8d %11llu/%-10llu %11llu/%-10llu %4d (%d failed)\n", s.minute,
                             s.resident, s.fds, s.threads, static_cast<unsigned long long>(s.oscSent),
                             static_cast<unsigned long long>(s.oscCounted), static_cast<unsigned long long>(s.artSent),
                             static_cast<unsigned long long>(s.artCounted), cueStarts, cueFailures);
            std::fflush(gOut);
            nextSample += std::chrono::seconds(10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    gRunning = false;
    osc.join();
    art.join();
    http1.join();
    http2.join();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the last datagrams in flight
    const uint64_t oscSent = gOscSent.load(), oscCounted = OscCounted() - osc0;
    const uint64_t artSent = gArtNetSent.load(), artCounted = ArtNetCounted() - art0;
    const double endResident = ResidentMB();
    std::fprintf(gOut, "end     %7.1f MB %5d %8d\n", endResident, Count("/proc/self/fd"), Count("/proc/self/task"));

    const uint64_t requests = gHttpRequests.load(), httpErrors = gHttpErrors.load();
    std::fprintf(gOut, "HTTP: %llu requests (%.0f/s), %llu errors%s%s\n", static_cast<unsigned long long>(requests),
                 static_cast<double>(requests) / seconds, static_cast<unsigned long long>(httpErrors),
                 httpErrors ? "; the first: " : "", gFirstHttpError.c_str());
    auto loss = [](uint64_t sent, uint64_t counted) {
        return sent > counted ? static_cast<long long>(sent - counted) : 0LL;
    };
    std::fprintf(gOut, "OSC: %llu sent, %llu counted, %lld lost\n", static_cast<unsigned long long>(oscSent),
                 static_cast<unsigned long long>(oscCounted), loss(oscSent, oscCounted));
    std::fprintf(gOut, "Art-Net: %llu sent, %llu counted, %lld lost\n", static_cast<unsigned long long>(artSent),
                 static_cast<unsigned long long>(artCounted), loss(artSent, artCounted));
    std::fprintf(gOut, "cue lists: %d starts, %d failed\n", cueStarts, cueFailures);
    // Growth of the resident size: over the second half, and over the last five minutes as MB/h.
    auto at = [&](double minute) {
        for (const Sample& s : samples)
            if (s.minute >= minute) return s;
        return samples.back();
    };
    if (!samples.empty()) {
        const Sample half = at(gMinutes / 2), last5 = at(std::max(0.0, gMinutes - 5));
        const double lastMinutes = std::max(0.1, gMinutes - last5.minute);
        std::fprintf(gOut, "resident: %.1f MB at minute %.1f, %.1f MB at the end: %+.1f MB over the second half "
                           "(baseline: under 5 MB over the last 30 of 60 minutes; ratio %.2f); last %.1f min %+.1f MB/h\n",
                     half.resident, half.minute, endResident, endResident - half.resident,
                     (endResident - half.resident) / 5.0, lastMinutes, (endResident - last5.resident) * 60.0 / lastMinutes);
        std::fprintf(gOut, "descriptors %d -> %d, threads %d -> %d (first sample to the end)\n", samples.front().fds,
                     Count("/proc/self/fd"), samples.front().threads, Count("/proc/self/task"));
    }
    std::fflush(gOut);
    orvtest::HttpGet(port, "/commands/?StopAllCuelists=");
    orvtest::HttpGet(port, "/commands/?quitapp=1");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::fprintf(gOut, "the program did not quit within 60 s\n");
    std::_Exit(1);
}

// Sets a string or integer key of the settings file (replacing the value that follows the key,
// or adding the pair before the dictionary ends).
void SetSetting(const fs::path& file, const std::string& key, const std::string& element) {
    std::string text = ReadText(file);
    const std::string k = "<key>" + key + "</key>";
    size_t at = text.find(k);
    if (at != std::string::npos) {
        const size_t valueStart = text.find('<', at + k.size());
        const size_t valueEnd = text.find('>', text.find("</", valueStart)) + 1;
        text.replace(valueStart, valueEnd - valueStart, element);
    } else {
        at = text.rfind("</dict>");
        text.insert(at, "\t" + k + "\n\t" + element + "\n");
    }
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::atof(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: %s MINUTES [DEMO_FOLDER]\n", argv[0]);
        return 2;
    }
    gMinutes = std::atof(argv[1]);
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path demo = argc > 2 ? fs::path(argv[2]) : self.parent_path().parent_path() / "demo";
    if (!fs::exists(demo / "RerIzizi__Settings.xml")) {
        std::fprintf(stderr, "no demo folder at %s (build the project first)\n", demo.c_str());
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    gWork = fs::temp_directory_path() / ("orv-bench-soak-" + std::to_string(getpid()));
    fs::remove_all(gWork);
    fs::create_directories(gWork);
    const fs::path app = gWork / "demo";
    fs::copy(demo, app, fs::copy_options::recursive);
    // Ports of its own, so that runs beside other programs on this machine do not meet them: free
    // OSC and Art-Net ports (the node sends to another free port, where nobody listens).
    gOscPort = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    gArtNetPort = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    SetArtNetPortForTest(gArtNetPort, orvtest::FreeLoopbackPort(SOCK_DGRAM));
    SetSetting(app / "RerIzizi__Settings.xml", "OSC/port", "<integer>" + std::to_string(gOscPort) + "</integer>");
    gLog = gWork / "program.log";
    gOut = SendOutputToLog(gLog);

    SetApplicationFolders(app.string());
    WireProgram();
    std::thread driver(&Drive);
    driver.detach();
    STARTUP_OPTIONS options;
    options.appName = "OrvaneTZ";
    options.runForSeconds = gMinutes * 60 + 300;
    options.argc = argc;
    options.argv = argv;
    RunOrvane(options);
    std::fprintf(gOut, "program quit; its log: %s\n", gLog.c_str());
    std::fflush(gOut);
    std::_Exit(0);
}
