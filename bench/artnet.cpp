// LIBS: orv_control
// Art-Net load on loopback: receive 255 universes at 44 Hz and apply the layer personality to
// each every frame; send 300 universes at 44 Hz. Prints packets per second, lost packets and CPU
// time per frame and per packet, then the same for olad sending 4 universes at 44 Hz for 20 s
// (the reference: its packets counted in its namespace, its CPU time from the scheduler's
// nanosecond counters) when olad can run here (root, a network namespace, the olad user), and
// the ratio of CPU per packet sent.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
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

#include "control/artnet.h"
#include "control/dmx_registry.h"
#include "engine/media_server_device.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"

namespace {

namespace net = orv::platform::net;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 44.0;
constexpr double kSeconds = 4.0;

double CpuSeconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figures {
    double packetsPerSecond = 0;
    long lost = 0;
    double cpuPerFrameMs = 0;
    double cpuPerPacketUs = 0;
};

void Print(const char* what, const Figures& f) {
    std::printf("%-34s %9.0f packets/s  lost %6ld  CPU %7.3f ms/frame  %6.2f us/packet\n", what, f.packetsPerSecond,
                f.lost, f.cpuPerFrameMs, f.cpuPerPacketUs);
}

// Receive: a sender thread plays a console sending 255 universes at 44 Hz; the main thread plays
// the render task, latching the universes and applying one layer personality per universe.
Figures BenchReceive() {
    uint16_t port = orv::GetArtNetLocalPort();
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::atomic<double> senderCpu{0};
    std::thread sender([&] {
        int err = 0;
        net::Socket s = net::OpenUdp(net::kLoopbackAddress, 0, &err);
        int size = 4 << 20;
        setsockopt(s.fd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        std::vector<uint8_t> data(512, 0);
        uint8_t packet[orv::kArtDmxSize];
        auto next = Clock::now();
        long frame = 0;
        while (!stop.load()) {
            for (int u = 0; u < 255; ++u) {
                data[22] = static_cast<uint8_t>(frame + u);
                orv::BuildArtDmx(packet, static_cast<uint16_t>(u), data.data(), data.size());
                if (net::SendTo(s, net::kLoopbackAddress, port, packet, sizeof packet) == sizeof packet) ++sent;
            }
            ++frame;
            next += std::chrono::microseconds(static_cast<long>(1e6 / kRate));
            std::this_thread::sleep_until(next);
        }
        senderCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    });

    orv::ArtNetNode* node = orv::GetArtNetNode();
    uint64_t before = node->VerdictCount(orv::ArtNetVerdict::DmxStored);
    double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    auto start = Clock::now();
    auto next = start;
    long frames = 0;
    while (Clock::now() - start < std::chrono::duration<double>(kSeconds)) {
        orv::LatchArtNetInput();
        for (int16_t u = 0; u < 255; ++u) {
            uint8_t* d = nullptr;
            if (orv::GetArtNetUniverseInputData(u, &d)) orv::DMXInputDeviceDoInputData(50, 60, u % 32, 0, d);
        }
        ++frames;
        next += std::chrono::microseconds(static_cast<long>(1e6 / kRate));
        std::this_thread::sleep_until(next);
    }
    stop = true;
    sender.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last packets in flight
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    double ours = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - senderCpu.load();
    long received = static_cast<long>(node->VerdictCount(orv::ArtNetVerdict::DmxStored) - before);
    Figures f;
    f.packetsPerSecond = received / elapsed;
    f.lost = sent.load() - received;
    f.cpuPerFrameMs = ours / frames * 1e3;
    f.cpuPerPacketUs = received ? ours / received * 1e6 : 0;
    return f;
}

// Send: 300 routed universes at 44 Hz, every one changed every frame (so every one goes out),
// counted by a receiver bound to the loopback broadcast address.
Figures BenchSend(int receiver) {
    std::atomic<bool> stop{false};
    std::atomic<long> got{0};
    std::thread counter([&] {
        uint8_t buf[600];
        while (!stop.load()) {
            if (net::WaitReadable(receiver, 50) != 1) continue;
            for (ssize_t n; (n = recv(receiver, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
                if (n == static_cast<ssize_t>(orv::kArtDmxSize)) ++got;  // not the node's poll replies
        }
    });
    std::vector<uint8_t> data(512, 0);
    double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    auto start = Clock::now();
    auto next = start;
    long frames = 0, sent = 0;
    while (Clock::now() - start < std::chrono::duration<double>(kSeconds)) {
        for (int16_t u = 0; u < orv::kArtNetOutputUniverses; ++u) {
            data[0] = static_cast<uint8_t>(frames);
            data[1] = static_cast<uint8_t>(u);
            uint32_t before = orv::GetHaveArtNetOutputCount(u);
            orv::SendOneRoutedOutputUniverse(u, data.data(), static_cast<long>(data.size()));
            sent += orv::GetHaveArtNetOutputCount(u) - before;
        }
        ++frames;
        next += std::chrono::microseconds(static_cast<long>(1e6 / kRate));
        std::this_thread::sleep_until(next);
    }
    double ours = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    counter.join();
    Figures f;
    f.packetsPerSecond = sent / elapsed;
    f.lost = sent - got.load();
    f.cpuPerFrameMs = ours / frames * 1e3;
    f.cpuPerPacketUs = sent ? ours / sent * 1e6 : 0;
    return f;
}

// ---- OLA reference -------------------------------------------------------------------------------
// olad runs in a network namespace of its own (it broadcasts), started by this benchmark as a
// child whose process id it keeps: the child becomes olad (ip netns exec and setpriv replace
// themselves), so the benchmark times and stops exactly its own olad and never another run's.

int Shell(const std::string& command) { return std::system(command.c_str()); }

// CPU time of every thread of a process, in seconds, from the scheduler's nanosecond counters.
double ProcessCpuSeconds(int pid) {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, std::filesystem::directory_options::skip_permission_denied)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns) total += static_cast<double>(ns) * 1e-9;
    }
    return total;
}

// Counts the ArtDMX packets broadcast on port 6454 inside the namespace `ns`, until `stop`.
void CountBroadcasts(const std::string& ns, std::atomic<bool>* stop, std::atomic<bool>* ready, std::atomic<long>* count) {
    const int nsfd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY);
    if (nsfd < 0 || setns(nsfd, CLONE_NEWNET) != 0) {  // this thread only
        if (nsfd >= 0) close(nsfd);
        return;
    }
    close(nsfd);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int size = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(6454);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return;
    }
    *ready = true;
    uint8_t buf[1024];
    while (!stop->load()) {
        if (net::WaitReadable(fd, 50) != 1) continue;
        for (ssize_t n; (n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            if (n >= 18 && std::memcmp(buf, "Art-Net", 8) == 0 && buf[8] == 0x00 && buf[9] == 0x50) ++*count;
    }
    close(fd);
}

// Long enough for some 3,500 packets: both CPU figures well above the scheduler's resolution.
constexpr double kOlaSeconds = 20.0;

bool BenchOla(Figures* out, int universes) {
    if (geteuid() != 0 || Shell("command -v olad >/dev/null && id olad >/dev/null 2>&1 && command -v setpriv >/dev/null") != 0)
        return false;
    std::string ns = "orvbench" + std::to_string(getpid());
    char dirTemplate[] = "/tmp/orvbenchXXXXXX";
    if (!mkdtemp(dirTemplate)) return false;
    std::string dir = dirTemplate;
    if (Shell("ip netns add " + ns + " && ip netns exec " + ns + " ip link set lo up && ip netns exec " + ns +
              " ip addr add 127.0.0.2/8 dev lo") != 0)
        return false;
    Shell("chmod 777 " + dir);
    for (const char* p : {"dummy", "e131", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst", "opendmx",
                          "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "shownet", "spi", "stageprofi",
                          "uartdmx", "usbdmx", "usbserial"})
        Shell("echo 'enabled = false' > " + dir + "/ola-" + p + ".conf");
    Shell("printf 'always_broadcast = true\\nenabled = true\\nip = 127.0.0.2\\noutput_ports = " + std::to_string(universes) +
          "\\nuse_loopback = true\\n' > " + dir + "/ola-artnet.conf && chmod 666 " + dir + "/*");
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execlp("ip", "ip", "netns", "exec", ns.c_str(), "setpriv", "--reuid=olad", "--regid=nogroup", "--init-groups",
               "olad", "-c", dir.c_str(), "--no-http", "--no-register-with-dns-sd", "-l", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    bool ok = pid > 0;
    for (int i = 0; ok && i < 50; ++i) {
        if (Shell("ip netns exec " + ns + " ola_dev_info 2>/dev/null | grep -q ArtNet") == 0) break;
        if (i == 49 || waitpid(pid, nullptr, WNOHANG) == pid) ok = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The child is olad itself now (the process the benchmark times).
    std::string comm;
    if (ok) std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm);
    ok = ok && comm == "olad";
    std::atomic<bool> stop{false}, ready{false};
    std::atomic<long> counted{0};
    std::thread counter;
    std::vector<FILE*> feeds;
    if (ok) {
        for (int u = 0; u < universes; ++u) {
            Shell("ip netns exec " + ns + " ola_patch -d 1 -p " + std::to_string(u) + " -u " + std::to_string(u + 1));
            feeds.push_back(popen(("ip netns exec " + ns + " ola_streaming_client -u " + std::to_string(u + 1)).c_str(), "w"));
        }
        counter = std::thread(CountBroadcasts, ns, &stop, &ready, &counted);
        for (int i = 0; i < 50 && !ready.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string line;
        const long counted0 = counted.load();
        const double cpu0 = ProcessCpuSeconds(pid);
        auto start = Clock::now();
        auto next = start;
        long frames = 0;
        while (Clock::now() - start < std::chrono::duration<double>(kOlaSeconds)) {
            line.clear();
            for (int c = 0; c < 512; ++c) line += std::to_string((frames + c) & 0xFF) + (c < 511 ? "," : "\n");
            for (FILE* f : feeds)
                if (f) {
                    std::fputs(line.c_str(), f);
                    std::fflush(f);
                }
            ++frames;
            next += std::chrono::microseconds(static_cast<long>(1e6 / kRate));
            std::this_thread::sleep_until(next);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last packets in flight
        const double cpu = ProcessCpuSeconds(pid) - cpu0;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const long packets = counted.load() - counted0;
        out->packetsPerSecond = packets / elapsed;
        out->lost = frames * universes - packets;  // frames fed that olad did not send
        out->cpuPerFrameMs = cpu / frames * 1e3;
        out->cpuPerPacketUs = packets > 0 ? cpu / packets * 1e6 : 0;
        std::printf("olad: %ld packets counted in %.1f s (%ld frames fed to %d universes), %.3f s of CPU%s\n", packets,
                    elapsed, frames, universes, cpu, ready.load() ? "" : " (no counter in its namespace)");
        ok = packets > 0;
    }
    stop = true;
    if (counter.joinable()) counter.join();
    for (FILE* f : feeds)
        if (f) pclose(f);
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) != pid; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    Shell("ip netns del " + ns);
    Shell("rm -rf " + dir);
    return ok;
}

}  // namespace

int main() {
    setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
    net::ReloadNetworkPolicy();

    // A receiver for our output: bound to the loopback broadcast address, where routed universes go.
    int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    int size = 8 << 20;
    setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(net::kLoopbackBroadcast);
    if (bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("bench: bind");
        return 1;
    }
    socklen_t len = sizeof a;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&a), &len);

    orv::SetMaxOrvLayers(2, 32);
    orv::SetNumOrvInstances(32);
    orv::RegisterOrvaneIIIDMXInput();
    orv::SetArtNetPortForTest(0, ntohs(a.sin_port));
    orv::InitialiseArtNet();
    orv::ArtNetStartupRemotePorts();
    if (!orv::GetArtNetNode() || !orv::GetArtNetNode()->IsOpen()) {
        std::fprintf(stderr, "bench: the Art-Net node did not open\n");
        return 1;
    }
    orv::ArtnetDeviceMessages(1);  // default routing: universe n to the broadcast address
    orv::SetTZOutputMode(2, orv::kTZDMXOUTPUT_SendContinuously);

    std::printf("Art-Net on loopback, %.0f Hz, %.0f s per run\n", kRate, kSeconds);
    Figures in = BenchReceive();
    Print("receive 255 universes + personality", in);
    Figures outFig = BenchSend(receiver);
    Print("send 300 universes", outFig);

    constexpr int kOlaUniverses = 4;  // the output ports of olad's Art-Net device
    Figures ola;
    if (BenchOla(&ola, kOlaUniverses)) {
        Print("olad sending (reference)", ola);
        if (ola.cpuPerPacketUs > 0)
            std::printf("CPU per packet sent, ours / olad: %.2f (target: at most 1)\n", outFig.cpuPerPacketUs / ola.cpuPerPacketUs);
    } else {
        std::printf("olad reference: not run here (needs root, olad and a network namespace)\n");
    }
    std::printf("target: no lost packets; lost receiving %ld, lost sending %ld\n", in.lost, outFig.lost);
    orv::ShutdownArtNet();
    close(receiver);
    return 0;
}
