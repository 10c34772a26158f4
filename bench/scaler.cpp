// LIBS: orv_devices_av orv_sequencer orv_shell orv_devices_framework orv_control orv_engine orv_core
// Network scaler cues at a TCP peer on 127.0.0.1: 300 "Source" cues handed to the device, each timed
// from the hand-over to the read of its "RTE n\r\n" at the peer (p50 and p99). The baseline is a
// plain send/recv of the same 7 bytes on a second loopback connection; the ratio is p99 - plain p99,
// whose target is at most 50 ms (one period of the scaler task).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/folders.h"
#include "core/prefs.h"
#include "devices/av/register.h"
#include "devices/av/scaler.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/net/stream_client.h"
#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "shell/startup.h"
#include "support/free_port.h"

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Percentile(std::vector<double> v, int p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

// Reads until `marker` was seen after the bytes already taken; the time it arrived, or -1.
double ReadUntil(int fd, std::string& seen, const std::string& marker, double timeoutMs) {
    const double end = NowMs() + timeoutMs;
    char buf[4096];
    while (NowMs() < end) {
        if (seen.find(marker) != std::string::npos) {
            seen.erase(0, seen.find(marker) + marker.size());
            return NowMs();
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return -1;
        seen.append(buf, static_cast<size_t>(n));
    }
    return -1;
}

int Accept(int listener) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 15000) <= 0) return -1;
    return ::accept(listener, nullptr, nullptr);
}

int Connect(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return -1;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orv-scaler-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    uint16_t port = 0;
    const int listener = orvtest::ListenOnLoopback(4, &port);
    if (listener < 0) {
        std::printf("scaler: no loopback listener\n");
        return 1;
    }
    orv::SetApplicationFolders(dir.string());
    orv::LoadPreferencesFile(orv::kPrefsSettings);
    orv::LoadPreferencesFile(orv::kPrefsFixedSettings);
    orv::SaveIntegerPreferences(orv::kPrefsFixedSettings, "enableImagePro", 1);
    orv::SaveIntegerWithKeyIndexPreferences(orv::kPrefsSettings, "ImagePro/port", 0, port);
    auto rec = std::make_unique<std::vector<uint8_t>>(770, 0);
    std::memcpy(rec->data() + 2, "127.0.0.1", 9);
    orv::UpdateSettingsResource(std::move(rec), orv::SettingsType("EdjE"), 2000);
    orv::InitDeviceList();
    orv::RegisterDeviceFramework();
    orv::PanelKinds().Clear();
    orv::RegisterAVDevices();
    orv::PanelKinds().Find(orv::kPanelImagePro)->make();
    orv::SetNumberControlPanelDevices(orv::kImageProPanelKind, 1);
    orv::InitImageProDevice();
    orv::EdjeDeviceMessages(orv::kDeviceMsgLoadSettings, nullptr);

    // The main thread's supervision runs beside the measuring thread, as in the program.
    std::atomic<bool> stop{false};
    std::thread mainLoop([&] {
        while (!stop.load()) {
            orv::EdjeNullProcess();
            orv::RunCFNetworkConnections(5);
        }
        orv::ShutdownRemoteImageProPorts();
    });
    const int peer = Accept(listener);
    if (peer < 0) {
        std::printf("scaler: the device did not connect\n");
        stop = true;
        mainLoop.join();
        return 1;
    }
    std::string seen;
    ReadUntil(peer, seen, "Hello\r\n", 5000);
    ReadUntil(peer, seen, "ZOOM?\r\n", 5000);  // the first poll

    std::vector<double> cue, base;
    for (int i = 0; i < 300; ++i) {
        orv::THE_SEQ_CUE c{};
        c.DeviceType = orv::kImageProDevice;
        c.Command = 1;
        c.Data1 = static_cast<int16_t>(1 + i % 4);
        c.Data2 = 1;  // no poll after it
        const std::string want = "RTE " + std::to_string(c.Data1) + "\r\n";
        const double t0 = NowMs();
        orv::EdjeMidiOut(&c);
        const double at = ReadUntil(peer, seen, want, 2000);
        if (at > 0) cue.push_back(at - t0);
        std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 50000));  // any phase of the task's period
    }
    // The baseline: the same bytes over a plain loopback connection.
    uint16_t plainPort = 0;
    const int plainListener = orvtest::ListenOnLoopback(4, &plainPort);
    const int plainNear = Connect(plainPort);
    const int plainFar = Accept(plainListener);
    std::string plainSeen;
    for (int i = 0; i < 300; ++i) {
        const std::string bytes = "RTE " + std::to_string(1 + i % 4) + "\r\n";
        const double t0 = NowMs();
        if (::send(plainNear, bytes.data(), bytes.size(), 0) < 0) break;
        const double at = ReadUntil(plainFar, plainSeen, bytes, 2000);
        if (at > 0) base.push_back(at - t0);
    }
    stop = true;
    mainLoop.join();
    orv::ResetImageProForTests();
    ::close(peer);
    ::close(listener);
    ::close(plainNear);
    ::close(plainFar);
    ::close(plainListener);
    std::filesystem::remove_all(dir);

    const double p50 = Percentile(cue, 50), p99 = Percentile(cue, 99);
    const double b50 = Percentile(base, 50), b99 = Percentile(base, 99);
    std::printf("scaler: %zu cues, cue -> \"RTE n\" at the peer p50 %.2f ms p99 %.2f ms\n", cue.size(), p50, p99);
    std::printf("baseline: plain send/recv on loopback p50 %.3f ms p99 %.3f ms\n", b50, b99);
    std::printf("ratio: p99 - plain p99 = %.2f ms (target <= 50 ms): %s\n", p99 - b99, p99 - b99 <= 50 ? "met" : "NOT met");
    return 0;
}
