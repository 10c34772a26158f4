// LIBS:
// Frame sync between two machines on one computer: two runs of the shipped program on copies of
// the demo folder, the leader playing the counting movie on layer 1 with sync id 5, the follower's
// layer 1 in "SyncToID 5". Both also send their sync packets to a listener of this program, which
// pairs them by arrival: at each packet, how many frames the two layer-1 frames are apart (the
// latest of each), the short way round the movie's loop. Median, p99 and max over the run, at 25
// and at 30 frames per second,
//
//   beside two free-running instances (both play the movie, the second started a second later,
//   nobody follows anybody), and a plain UDP echo on loopback in frames (the floor of what the
//   network path adds). The counting movie is 300 frames long and loops: frames 299 and 0 are one
//   frame apart (where one machine has wrapped and the other not yet).
//
// Target: median <= 1 frame, p99 <= 2 frames. Run from the build folder:
//   bench/bench_machines_sync [seconds per run, default 60] [quiet|busy|both, default both]
//
// "busy" runs the same pair with 8 busy processes beside them (children of this program spinning
// in a tight loop, started once both machines are up and killed when the run ends). Pin the
// bench to fewer cores than that, e.g. `taskset -c 2-7`, so that the busy processes overload the
// cores the two machines run on. The free-running pair is measured quiet only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint16_t FreePort(int type) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

int BoundUdp(uint16_t* port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return fd;
}

std::string Http(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
            char buffer[4096];
            for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return reply;
}

struct Instance {
    fs::path app;
    pid_t pid = -1;
    int web = 0;
};

void AddSettings(const fs::path& app, const std::vector<std::pair<std::string, std::string>>& settings) {
    const fs::path file = app / "RerIzizi__Settings.xml";
    std::string text = ReadFile(file);
    std::string add;
    for (const auto& [k, v] : settings) {
        const bool number = v.find_first_not_of("0123456789") == std::string::npos;
        add += "\t<key>" + k + "</key>\n\t" + (number ? "<integer>" + v + "</integer>" : "<string>" + v + "</string>") + "\n";
    }
    text.insert(text.rfind("</dict>"), add);
    std::ofstream(file, std::ios::binary) << text;
}

bool Start(const fs::path& program, Instance& in) {
    const fs::path output = in.app / "output.txt";
    in.pid = fork();
    if (in.pid < 0) return false;
    if (in.pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        unsetenv("DISPLAY");
        execl(program.c_str(), program.c_str(), "--app-dir", in.app.c_str(), "--run-for", "3600", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto until = Clock::now() + std::chrono::seconds(180);
    while (Clock::now() < until) {
        const std::string out = ReadFile(output);
        const size_t at = out.find("[ORVWS] open on port: ");
        if (out.find("Start-up finished in ") != std::string::npos && at != std::string::npos) {
            in.web = std::atoi(out.c_str() + at + 22);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void Stop(Instance& in) {
    if (in.pid <= 0) return;
    kill(in.pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 400 && waitpid(in.pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(in.pid, &status, WNOHANG) == 0) {
        kill(in.pid, SIGKILL);
        waitpid(in.pid, &status, 0);
    }
    in.pid = -1;
}

// Processes that only spin, to load the cores the two machines share with them.
class BusyProcesses {
public:
    explicit BusyProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the bench
                volatile uint64_t n = 0;
                for (;;) n = n + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (const pid_t pid : pids_) kill(pid, SIGKILL);
        for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> pids_;
};

constexpr int kBusyProcesses = 8;
constexpr double kMovieFrames = 300;  // the demo's counting movie, which layer 1 plays in a loop

struct Figures {
    double median = -1, p99 = -1, max = -1;
    size_t count = 0;
};

Figures Summarise(std::vector<double> v) {
    Figures f;
    if (v.empty()) return f;
    std::sort(v.begin(), v.end());
    f.count = v.size();
    f.median = v[v.size() / 2];
    f.p99 = v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * 0.99))];
    f.max = v.back();
    return f;
}

// One run: two instances at `speedCode`; `follow` puts the second one's layer 1 on "SyncToID 5";
// `busy` loads the cores with the busy processes while the two play.
Figures RunPair(const fs::path& program, const fs::path& demo, const fs::path& work, int speedCode, bool follow,
                bool busy, double seconds) {
    uint16_t listenPort = 0;
    const int listener = BoundUdp(&listenPort);
    // Three different ports (a port just freed may be handed out again).
    uint16_t portA = FreePort(SOCK_DGRAM), portB = FreePort(SOCK_DGRAM);
    while (portA == listenPort) portA = FreePort(SOCK_DGRAM);
    while (portB == listenPort || portB == portA) portB = FreePort(SOCK_DGRAM);
    Instance a, b;
    a.app = work / (std::string(follow ? "sync" : "free") + std::to_string(speedCode) + "a");
    b.app = work / (std::string(follow ? "sync" : "free") + std::to_string(speedCode) + "b");
    for (Instance* in : {&a, &b}) {
        fs::remove_all(in->app);
        fs::copy(demo, in->app, fs::copy_options::recursive);
        const bool leader = in == &a;
        AddSettings(in->app, {{"OrvIPRemote/port", std::to_string(leader ? portA : portB)},
                              {"OrvIPRemote/destinations", "127.0.0.1:" + std::to_string(leader ? portB : portA) +
                                                               ",127.0.0.1:" + std::to_string(listenPort)},
                              {"OrvIPRemote/allowedSenders", "127.0.0.1"},
                              {"OrvIPRemote/instanceId", leader ? "1" : "2"},
                              {"OIB/RemotePreviewBroadcast/0", "2"},
                              {"OIB/glMPUpdateSpeed/0", std::to_string(speedCode)},
                              {"OSC/port", std::to_string(FreePort(SOCK_DGRAM))}});
    }
    std::vector<double> apart;
    if (Start(program, a) && Start(program, b)) {
        std::unique_ptr<BusyProcesses> load;
        if (busy) load = std::make_unique<BusyProcesses>(kBusyProcesses);
        // The second machine starts its movie a second later, as two machines started by hand
        // would: without sync they stay that far apart.
        Http(a.web, "/commands/?RunPreset=1");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Http(b.web, "/commands/?RunPreset=1");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Http(a.web, "/setparam/?Layer/syncid/1=5");
        if (follow) Http(b.web, "/setparam/?Layer/Playmode/1=84");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::map<int, uint32_t> latest;  // by instance id
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        uint8_t packet[4096];
        while (Clock::now() < until) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = recv(listener, packet, sizeof packet, 0);
            if (n != 308 || packet[0] != 0xAC || packet[1] != 0x41) continue;
            const int who = packet[10] << 8 | packet[11];
            const int mode = packet[54] << 8 | packet[55];
            // Counted from the moment both play: the leader its movie, the follower in "SyncToID 5".
            if (mode != (follow && who == 2 ? 84 : 2)) {
                latest.erase(who);
                continue;
            }
            latest[who] = static_cast<uint32_t>(packet[56]) << 24 | static_cast<uint32_t>(packet[57]) << 16 |
                          static_cast<uint32_t>(packet[58]) << 8 | packet[59];
            if (latest.size() == 2) {
                const double d = std::fmod(
                    std::abs(static_cast<double>(latest.begin()->second) - static_cast<double>(latest.rbegin()->second)),
                    kMovieFrames);
                apart.push_back(std::min(d, kMovieFrames - d));
            }
        }
    } else {
        std::fprintf(stderr, "bench_machines_sync: an instance did not start (see %s)\n", a.app.c_str());
    }
    Stop(b);
    Stop(a);
    close(listener);
    return Summarise(apart);
}

// Round trips of a plain UDP echo on loopback (a thread echoes), in milliseconds.
Figures UdpEcho(int count) {
    uint16_t echoPort = 0, clientPort = 0;
    const int echo = BoundUdp(&echoPort), client = BoundUdp(&clientPort);
    std::thread echoer([&] {
        uint8_t b[64];
        for (int i = 0; i < count; ++i) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(echo, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) sendto(echo, b, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(echoPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<double> rtt;
    uint8_t b[20] = {};
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        sendto(client, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        recv(client, b, sizeof b, 0);
        rtt.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    echoer.join();
    close(echo);
    close(client);
    return Summarise(rtt);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
    const fs::path program = build / "src" / "orvanetz";
    const fs::path demo = build / "demo";
    if (!fs::exists(program) || !fs::exists(demo / "RerIzizi__Settings.xml")) {
        std::fprintf(stderr, "bench_machines_sync: needs %s and the demo folder %s (build everything first)\n",
                     program.c_str(), demo.c_str());
        return 1;
    }
    char pattern[] = "/tmp/orv-bench-machines-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) return 1;
    const fs::path work = made;

    const std::string which = argc > 2 ? argv[2] : "both";
    if (which != "quiet" && which != "busy" && which != "both") {
        std::fprintf(stderr, "bench_machines_sync: the second argument is quiet, busy or both\n");
        return 1;
    }
    std::vector<bool> loads;
    if (which != "busy") loads.push_back(false);
    if (which != "quiet") loads.push_back(true);

    const Figures echo = UdpEcho(2000);
    std::printf("frames apart (layer 1 of two machines, paired by arrival), %.0f s per run, busy = %d busy processes\n",
                seconds, kBusyProcesses);
    std::printf("%-34s %8s %8s %8s %8s\n", "", "median", "p99", "max", "pairs");
    struct Row {
        double fps;
        bool busy;
        Figures sync;
    };
    std::vector<Row> rows;
    for (const auto& [code, fps] : {std::pair{39, 25.0}, std::pair{10, 30.0}}) {
        for (const bool busy : loads) {
            const Figures sync = RunPair(program, demo, work, code, true, busy, seconds);
            rows.push_back({fps, busy, sync});
            std::printf("%2.0f fps  %-5s follower SyncToID 5  %8.1f %8.1f %8.1f %8zu\n", fps, busy ? "busy" : "quiet",
                        sync.median, sync.p99, sync.max, sync.count);
            std::fflush(stdout);
        }
        if (!loads.front()) {
            const Figures free = RunPair(program, demo, work, code, false, false, seconds);
            std::printf("%2.0f fps  quiet two free-running     %8.1f %8.1f %8.1f %8zu\n", fps, free.median, free.p99,
                        free.max, free.count);
        }
        std::printf("%2.0f fps  plain UDP echo              %8.3f %8.3f %8.3f %8zu  (round trip in frames)\n", fps,
                    echo.median * fps / 1000, echo.p99 * fps / 1000, echo.max * fps / 1000, echo.count);
        std::fflush(stdout);
    }
    // Figure, baseline (the target) and ratio: a ratio above 1 misses the target.
    std::printf("\n%-34s %8s %8s %8s\n", "follower frames apart", "figure", "baseline", "ratio");
    for (const Row& r : rows) {
        const std::string name = std::to_string(static_cast<int>(r.fps)) + " fps " + (r.busy ? "busy " : "quiet");
        std::printf("%-22s median      %8.1f %8.1f %8.2f\n", name.c_str(), r.sync.median, 1.0, r.sync.median / 1.0);
        std::printf("%-22s p99         %8.1f %8.1f %8.2f\n", name.c_str(), r.sync.p99, 2.0, r.sync.p99 / 2.0);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
