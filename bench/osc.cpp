// LIBS: orv_control orv_library orv_engine orv_core
// OSC input on loopback: one sender sends the same datagrams ("/Layer/Int/1 ,f" with a changing
// value) at a fixed rate to our port and then to `oscdump` (the reference). Prints messages per
// second received, lost messages and CPU time per message for both, and the ratio of received
// rates (ours / oscdump). The bench first moves itself into a network namespace of its own that
// holds only a loopback interface, so that oscdump, which listens on every interface, can be
// reached from nowhere else; without that (not root) the reference is not run.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/osc.h"
#include "core/prefs.h"
#include "engine/media_server_device.h"
#include "platform/net/sockets.h"
#include "support/free_port.h"
#include "support/settings_folder.h"

namespace {

namespace net = orv::platform::net;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 20000.0;
constexpr double kSeconds = 2.0;

double CpuSeconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<uint8_t> Datagram(float value) {
    std::vector<uint8_t> d;
    const char address[] = "/Layer/Int/1";
    d.insert(d.end(), address, address + sizeof address);
    while (d.size() % 4) d.push_back(0);
    d.insert(d.end(), {',', 'f', 0, 0});
    uint32_t u;
    std::memcpy(&u, &value, 4);
    for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<uint8_t>(u >> s));
    return d;
}

// Sends kRate datagrams a second for kSeconds to 127.0.0.1:port; answers the count sent and
// the sender's own CPU time.
long Send(uint16_t port, double* senderCpu) {
    int err = 0;
    net::Socket s = net::OpenUdp(0x7F000001, 0, &err);
    const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = Clock::now();
    const long total = static_cast<long>(kRate * kSeconds);
    long sent = 0;
    while (sent < total) {
        const double due = std::chrono::duration<double>(Clock::now() - start).count() * kRate;
        for (; sent < total && sent < static_cast<long>(due); ++sent) {
            std::vector<uint8_t> d = Datagram(static_cast<float>(sent % 256));
            while (net::SendTo(s, 0x7F000001, port, d.data(), d.size()) < 0) std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    *senderCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    return sent;
}

struct Figures {
    double perSecond = 0;
    long lost = 0;
    double cpuPerMessageUs = 0;
};

void Print(FILE* out, const char* what, const Figures& f) {
    std::fprintf(out, "%-28s %9.0f messages/s  lost %6ld  CPU %6.2f us/message\n", what, f.perSecond, f.lost,
                 f.cpuPerMessageUs);
}

Figures Ours() {
    const uint16_t port = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    orv::SaveCStringPreferences(orv::kPrefsSettings, "OSC/bindAddress", "127.0.0.1");
    orv::SaveIntegerPreferences(orv::kPrefsSettings, "OSC/port", port);
    orv::StartupOSCPort();
    const uint32_t before = orv::TheOSC[0].datagrams.load();
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double senderCpu = 0;
    const auto start = Clock::now();
    const long sent = Send(port, &senderCpu);
    // Until the receive task has caught up (or clearly will not).
    uint32_t got = 0;
    auto lastChange = Clock::now();  // when the last message came in
    for (int i = 0; i < 200; ++i) {
        const uint32_t now = orv::TheOSC[0].datagrams.load() - before;
        if (now != got) lastChange = Clock::now();
        got = now;
        if (got >= static_cast<uint32_t>(sent)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double seconds = std::chrono::duration<double>(lastChange - start).count();
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - senderCpu;
    orv::ShutdownOSC();
    Figures f;
    f.perSecond = got / seconds;
    f.lost = sent - static_cast<long>(got);
    f.cpuPerMessageUs = got ? cpu / got * 1e6 : 0;
    return f;
}

double ChildCpu(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool Reference(Figures* f) {
    const uint16_t port = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    char path[] = "/tmp/osc-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        execlp("oscdump", "oscdump", "-L", std::to_string(port).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double senderCpu = 0;
    const auto start = Clock::now();
    const long sent = Send(port, &senderCpu);
    long got = 0;
    auto lastChange = Clock::now();
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(path);
        long now = 0;
        for (std::string line; std::getline(in, line);) now += line.find("/Layer/Int/1") != std::string::npos;
        if (now != got) lastChange = Clock::now();
        got = now;
        if (got >= sent) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double seconds = std::chrono::duration<double>(lastChange - start).count();
    const double cpu = ChildCpu(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(path);
    if (got == 0) return false;
    f->perSecond = got / seconds;
    f->lost = sent - got;
    f->cpuPerMessageUs = cpu / static_cast<double>(got) * 1e6;
    return true;
}

}  // namespace

int main() {
    // Our trace lines go to standard output: they are part of the cost, but not of the report.
    const int report = dup(1);
    FILE* out = fdopen(report, "w");
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    const bool privateNetwork = unshare(CLONE_NEWNET) == 0 && std::system("ip link set lo up") == 0;

    orv::SetMaxOrvLayers(2, 32);
    char folder[] = "/tmp/osc-bench-app-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    orvtest::UseFreshSettingsFolder(folder, folder);
    std::fprintf(out, "OSC input, %.0f messages/s for %.0f s, 24-byte messages on loopback\n", kRate, kSeconds);
    const Figures ours = Ours();
    Print(out, "ours (parse, trace, act)", ours);
    Figures ref;
    if (!privateNetwork) {
        std::fprintf(out, "reference: not run (no network namespace of our own can be made here)\n");
    } else if (!Reference(&ref)) {
        std::fprintf(out, "reference: oscdump did not run (liblo-tools missing?)\n");
    } else {
        Print(out, "oscdump (reference)", ref);
        std::fprintf(out, "ratio (ours / oscdump, messages/s): %.2f\n", ours.perSecond / ref.perSecond);
    }
    std::fclose(out);
    std::filesystem::remove_all(folder);
    return 0;
}
