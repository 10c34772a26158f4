// LIBS: orv_remote
// The web server under load: wrk against "/commands/?RunPreset=1" and "/getparam/..." on
// 127.0.0.1 for 10 s each, next to a minimal accept-read-reply-close loop on another port (the
// limit of a one-connection-at-a-time server on this machine). Prints requests per second, the
// 99th percentile latency and the ratio to the minimal loop (target >= 0.8), then the time from a
// request to the frame of the render task that runs its preset.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "engine/engine.h"
#include "library/library_seams.h"
#include "library/presets.h"
#include "remote/http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t n = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &n);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// The reference: accept, read the head, answer 204, close; one connection at a time.
std::atomic<bool> gStopMinimal{false};
void MinimalLoop(int listener) {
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
        static const char reply[] = "HTTP/1.0 204 blah\nContent-Type: text/html\n\n";
        ::send(fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }
}

struct WrkResult {
    double rps = 0;
    double p99ms = 0;
};

double ToMs(const char* text) {
    const double v = std::atof(text);
    if (std::strstr(text, "us")) return v / 1000.0;
    if (std::strstr(text, "ms")) return v;
    if (std::strstr(text, "s")) return v * 1000.0;
    return v;
}

WrkResult RunWrk(int port, const std::string& path) {
    const std::string command = "wrk -t2 -c8 -d10s --latency 'http://127.0.0.1:" + std::to_string(port) + path + "' 2>&1";
    WrkResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        if (const char* s = std::strstr(line, "Requests/sec:")) r.rps = std::atof(s + 13);
        if (const char* s = std::strstr(line, "99%")) r.p99ms = ToMs(s + 3 + std::strspn(s + 3, " \t"));
    }
    pclose(p);
    return r;
}

void SendRequest(int port, const char* path) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        const std::string request = std::string("GET ") + path + " HTTP/1.0\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char b[256];
        while (::recv(fd, b, sizeof b, 0) > 0) {
        }
    }
    ::close(fd);
}

}  // namespace

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    if (std::getenv("HTTP_BENCH_NO_LOG")) orv::gOrvwsLogEnabled.store(false);
    if (std::system("wrk --version >/dev/null 2>&1") != 0 && std::system("command -v wrk >/dev/null 2>&1") != 0) {
        std::printf("http: wrk is not installed (Debian package wrk); nothing measured\n");
        return 0;
    }
    orv::SetMaxOrvLayers(2, 32);
    for (int layer = 0; layer < 32; ++layer) orv::ResetLayerParameters(0, layer);
    orv::RegisterLibraryAndPresets();
    orv::GetOrvanePreset(0)->layers[0].entries[0] = orv::ONEORVANEIIICUEPARAMETER{7, 2, 0.5f, 0, 1.0f, 0, {0, 0}};

    // The render task: 25 frames per second, draining the preset queue every frame.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> lastRunNs{0};
    orv::SetRenderTaskOwnsParameters(true);
    std::thread render([&] {
        orv::MarkCurrentThreadAsRenderTask(true);
        int16_t last = -1;
        uint32_t lastFrame = 0;
        while (!stop.load()) {
            orv::RenderOneFrame();
            const uint32_t f = orv::GetLastPresetRunFrame();
            if (f != lastFrame) {
                lastFrame = f;
                lastRunNs.store(Clock::now().time_since_epoch().count());
            }
            (void)last;
            orv::RenderFrameWait();
        }
    });

    orv::WEB_SERVER_SETTINGS s;
    s.bindAddress = 0x7F000001u;
    s.firstPort = static_cast<uint16_t>(FreePort());
    orv::SetWebServerSettings(s);
    orv::SetupWebServer2(0);
    for (int i = 0; i < 400 && orv::GetWebServerPort() == 0; ++i) usleep(5000);
    const int port = orv::GetWebServerPort();

    int minimal = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(minimal, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(minimal, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(minimal, 32);
    socklen_t n = sizeof sa;
    ::getsockname(minimal, reinterpret_cast<sockaddr*>(&sa), &n);
    const int minimalPort = ntohs(sa.sin_port);
    std::thread minimalThread(MinimalLoop, minimal);

    const WrkResult base = RunWrk(minimalPort, "/commands/?RunPreset=1");
    const WrkResult preset = RunWrk(port, "/commands/?RunPreset=1");
    const WrkResult get = RunWrk(port, "/getparam/?Layer/Int/1&Layer/Int/2");
    std::printf("http: baseline (accept-read-reply-close loop): %.0f requests/s, p99 %.2f ms\n", base.rps, base.p99ms);
    std::printf("http: /commands/?RunPreset=1: %.0f requests/s, p99 %.2f ms, ratio %.2f (target >= 0.8)\n", preset.rps,
                preset.p99ms, base.rps > 0 ? preset.rps / base.rps : 0.0);
    std::printf("http: /getparam/?Layer/Int/1&Layer/Int/2: %.0f requests/s, p99 %.2f ms, ratio %.2f (target >= 0.8)\n",
                get.rps, get.p99ms, base.rps > 0 ? get.rps / base.rps : 0.0);

    // Request to the frame that runs the preset (25 frames per second: at most about 40 ms).
    std::vector<double> delays;
    for (int i = 0; i < 20; ++i) {
        usleep(20000 + 3000 * static_cast<useconds_t>(i % 7));
        const int64_t before = lastRunNs.load();
        const auto sent = Clock::now();
        SendRequest(port, "/commands/?RunPreset=1");
        for (int w = 0; w < 2000 && lastRunNs.load() == before; ++w) usleep(100);
        if (lastRunNs.load() != before)
            delays.push_back(static_cast<double>(lastRunNs.load() - sent.time_since_epoch().count()) / 1e6);
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty())
        std::printf("http: request to the preset's frame: median %.2f ms, max %.2f ms over %zu requests (frame period 40 ms)\n",
                    delays[delays.size() / 2], delays.back(), delays.size());

    gStopMinimal.store(true);
    minimalThread.join();
    ::close(minimal);
    orv::StopWebServer();
    stop.store(true);
    render.join();
    return 0;
}
