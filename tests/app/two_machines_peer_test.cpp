// Two machines on one computer: two runs of the program on two copies of the demo folder, each
// with its own IP remote port, sending to each other. The leader broadcasts its layers and
// relays its presets and do-commands; the follower runs them, follows the leader's frame on a
// layer in a "SyncToID" play mode and, when it remembers the leader, mimics its layers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_program.h"
#include "support/free_port.h"

namespace {

using Clock = std::chrono::steady_clock;

using Bytes = std::vector<uint8_t>;

uint32_t GetBE32(const Bytes& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// A UDP socket on 127.0.0.1 standing for a third machine.
class Listener {
public:
    Listener() { fd_ = orvtest::BindUdpOnLoopback(&port_); }
    ~Listener() { ::close(fd_); }
    uint16_t port() const { return port_; }
    // What arrives during the next `seconds` (what came earlier is dropped first).
    std::vector<Bytes> Take(double seconds) {
        Bytes b(8192);
        while (::recv(fd_, b.data(), b.size(), MSG_DONTWAIT) >= 0) {
        }
        std::vector<Bytes> out;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
            if (n >= 0) out.emplace_back(b.begin(), b.begin() + n);
        }
        return out;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Hand-made datagrams for the follower's port: cut, too long, a layer count of 5, a first layer
// of 33, an old magic, one byte short and long, values that are not numbers; then 20,000
// do-commands in about a second; then packets from 127.0.0.5, which nobody allowed.
constexpr const char* kJunkSender = R"PY(
import socket, struct, sys, time
port = int(sys.argv[1])
to = ("127.0.0.1", port)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
machine = b"\xab\x00\x00\x00\x00\x00\x00\x09"
def layers(first, count, counter, magic=0xA1415927):
    head = struct.pack(">I", magic) + machine + struct.pack(">HHI", first, 0, counter)
    return head + b"Junk".ljust(30, b"\0") + struct.pack(">H", count) + struct.pack(">f", float("nan")) * 328
for d in [b"", b"\xa1", b"\xa1\x41\x59", b"\x00" * 5000, layers(0, 5, 1), layers(33, 1, 2),
          layers(0, 4, 3, 0x81415927), layers(0, 4, 4)[:-1], layers(0, 4, 5) + b"\0", layers(0, 4, 6)]:
    s.sendto(d, to)
command = struct.pack(">I", 0x56565656) + machine + struct.pack(">II", 0, 999)
start = time.time()
for i in range(20000):
    s.sendto(command, to)
    if i % 500 == 499:
        time.sleep(max(0, start + (i + 1) / 20000 - time.time()))
other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
other.bind(("127.0.0.5", 0))
for i in range(100):
    other.sendto(command, to)
)PY";


// Sets keys of the demo copy's main settings file: any earlier entry of the key goes, the new one
// is added at the end of the dictionary (numbers as integers, everything else as text).
void SetSettings(const orvtest::DemoProgram& demo, const std::vector<std::pair<std::string, std::string>>& settings) {
    const std::filesystem::path file = demo.app() / "RerIzizi__Settings.xml";
    std::string text = orvtest::ReadFile(file);
    for (const auto& [key, value] : settings) {
        const std::string tag = "<key>" + key + "</key>";
        for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag)) {
            const size_t valueEnd = text.find('>', text.find("</", at + tag.size()));
            text.erase(at, valueEnd + 1 - at);
        }
        const bool number = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
        const std::string entry = "\t" + tag + "\n\t" + (number ? "<integer>" + value + "</integer>" : "<string>" + value + "</string>") + "\n";
        text.insert(text.rfind("</dict>"), entry);
    }
    orvtest::WriteFile(file, text);
}

std::string Get(int port, const std::string& path) {
    const std::string reply = orvtest::HttpGet(port, path);
    const size_t body = reply.find("\n\n") != std::string::npos ? reply.find("\n\n") + 2
                        : reply.find("\r\n\r\n") != std::string::npos ? reply.find("\r\n\r\n") + 4
                                                                      : reply.size();
    return reply.substr(body);
}

double Param(int port, const std::string& name) {
    const std::string body = Get(port, "/getparam/?" + name);
    return body.empty() ? NAN : std::atof(body.c_str());
}

// Waits up to `seconds` for `done`; true when it came.
template <typename F>
bool WaitFor(F done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A TCP port on 127.0.0.1 held by a listener of the test until it goes, so that no program's
// server opens on it meanwhile (nothing is held when the port is taken).
class HeldPort {
public:
    explicit HeldPort(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // its last connections may linger
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd_, 1) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HeldPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

private:
    int fd_ = -1;
};

std::string Tail(const std::string& text) { return text.size() > 3000 ? text.substr(text.size() - 3000) : text; }

TEST(TwoMachinesPeer, TheFollowerRunsRelayedCommandsFollowsSyncIdsAndMimics) {
    if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
    orvtest::DemoProgram leader, follower;
    const uint16_t leaderPort = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    uint16_t followerPort = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    while (followerPort == leaderPort) followerPort = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    Listener third;
    SetSettings(leader, {{"OrvIPRemote/port", std::to_string(leaderPort)},
                         {"OrvIPRemote/destinations",
                          "127.0.0.1:" + std::to_string(followerPort) + ", 127.0.0.1:" + std::to_string(third.port())},
                         {"OrvIPRemote/allowedSenders", "127.0.0.1"},
                         {"OrvIPRemote/instanceId", "1"},
                         {"OIB/RemotePreviewBroadcast/0", "1"},
                         {"Control/SendPresets/0", "1"},
                         {"OIB/orvaneName/0", "Leader"},
                         {"OSC/port", std::to_string(orvtest::FreeLoopbackPort(SOCK_DGRAM))}});
    SetSettings(follower, {{"OrvIPRemote/port", std::to_string(followerPort)},
                           {"OrvIPRemote/destinations", "127.0.0.1:" + std::to_string(leaderPort)},
                           {"OrvIPRemote/allowedSenders", "127.0.0.1"},
                           {"OrvIPRemote/instanceId", "2"},
                           {"Control/AcceptPresets/0", "1"},
                           {"OIB/orvaneName/0", "Follower"},
                           {"OSC/port", std::to_string(orvtest::FreeLoopbackPort(SOCK_DGRAM))}});
    ASSERT_TRUE(leader.Start());
    ASSERT_TRUE(follower.Start());
    const int L = leader.WaitForWebServer();
    ASSERT_NE(L, 0) << Tail(leader.Output());
    int F = follower.WaitForWebServer();
    ASSERT_NE(F, 0) << Tail(follower.Output());
    ASSERT_NE(leader.Output().find("IP remote on UDP port " + std::to_string(leaderPort)), std::string::npos);

    // A preset recalled on the leader runs on the follower too: preset 2 fades layer 1 out.
    ASSERT_TRUE(WaitFor([&] { return Param(F, "Layer/Int/1") > 0.9; }, 30)) << Tail(follower.Output());
    Get(L, "/commands/?RunPreset=2");
    EXPECT_TRUE(WaitFor([&] { return Param(F, "Layer/Int/1") < 0.05; }, 30))
        << "follower's layer 1 at " << Param(F, "Layer/Int/1") << "\n" << Tail(follower.Output());

    // A do-command relayed to all machines: the follower saves its settings (the leader does not).
    const std::filesystem::path followerSettings = follower.app() / "RerIzizi__Settings.xml";
    ASSERT_EQ(orvtest::ReadFile(followerSettings).find("OrvIPRemote/saveTheRemoteSettings"), std::string::npos);
    Get(L, "/commands/?saveallprefs=1&machines=all");
    EXPECT_TRUE(WaitFor(
        [&] { return orvtest::ReadFile(followerSettings).find("OrvIPRemote/saveTheRemoteSettings") != std::string::npos; },
        30))
        << Tail(follower.Output());

    // The follower's layer 1 in "SyncToID 5" shows the frame of the leader's layer with sync id 5.
    Get(L, "/commands/?RunPreset=1");
    ASSERT_TRUE(WaitFor([&] { return Param(L, "Layer/CurrentFrame/1") > 5; }, 30)) << Tail(leader.Output());
    Get(L, "/setparam/?Layer/syncid/1=5");
    ASSERT_TRUE(WaitFor([&] { return Param(L, "Layer/syncid/1") == 5; }, 10));
    double before = 0, at = 0, after = 0;
    const bool synced = WaitFor(
        [&] {
            Get(F, "/setparam/?Layer/Playmode/1=84");  // presets from the leader may still be arriving
            before = Param(L, "Layer/CurrentFrame/1");
            at = Param(F, "Layer/CurrentFrame/1");
            after = Param(L, "Layer/CurrentFrame/1");
            return Param(F, "Layer/Playmode/1") == 84 && before > 0 && at >= before - 2 && at <= after + 2;
        },
        30);
    EXPECT_TRUE(synced) << "leader " << before << ".." << after << ", follower " << at;

    // What the leader sends, as a third machine hears it: eight layer packets a frame, their
    // counters following each other.
    {
        const std::vector<Bytes> heard = third.Take(1.0);
        ASSERT_GE(heard.size(), 16u);
        size_t layerPackets = 0;
        uint32_t last = 0;
        bool consecutive = true;
        for (const Bytes& p : heard) {
            if (p.size() != 1364 || GetBE32(p, 0) != 0xA1415927u) continue;
            const uint32_t counter = GetBE32(p, 16);
            if (layerPackets > 0 && counter != last + 1) consecutive = false;
            // Counted from 0, eight a frame: the packet of layers 4n..4n+3 has counter 8f + n.
            EXPECT_EQ((uint32_t{p[12]} << 8 | p[13]), 4 * (counter % 8)) << counter;
            last = counter;
            ++layerPackets;
        }
        EXPECT_GE(layerPackets, 16u);
        EXPECT_TRUE(consecutive);
    }

    // Bad datagrams, a burst of 20,000 do-commands in a second and packets from a host nobody
    // allowed: the follower stores nothing of them, says once that it ignores that host, and
    // goes on following the leader.
    const std::filesystem::path sender = follower.app().parent_path() / "junk.py";
    orvtest::WriteFile(sender, kJunkSender);
    std::string junkOutput;
    EXPECT_EQ(orvtest::RunProgram({"python3", sender.string(), std::to_string(followerPort)}, 60, &junkOutput), 0) << junkOutput;
    // The packets from 127.0.0.5 come last: the follower may still be working through the burst
    // when the sender ends, so its line is waited for.
    const std::string refused = "IP remote: packets from 127.0.0.5 ignored";
    EXPECT_TRUE(WaitFor([&] { return follower.StartupLog().find(refused) != std::string::npos; }, 30))
        << Tail(follower.StartupLog());
    EXPECT_TRUE(WaitFor(
        [&] {
            before = Param(L, "Layer/CurrentFrame/1");
            at = Param(F, "Layer/CurrentFrame/1");
            after = Param(L, "Layer/CurrentFrame/1");
            return at >= before - 2 && at <= after + 2;
        },
        30))
        << "leader " << before << ".." << after << ", follower " << at;
    const std::string log = follower.StartupLog();
    EXPECT_EQ(log.find(refused), log.rfind(refused)) << "one line per sender";

    // Restarted remembering the leader, the follower mimics it as soon as it hears it.
    ASSERT_EQ(follower.Stop(), 0) << Tail(follower.Output());
    SetSettings(follower, {{"OrvIPRemote/saveTheRemoteSettings/0", "1"},
                           {"OrvIPRemote/remoteClientAddress/fHost/0", "2130706433"}});  // 127.0.0.1
    // Other programs on this computer take and free web ports meanwhile, so the restarted
    // follower need not get its old one back; the test holds it, so that it never does, and
    // asks the follower where its new run opened. The first run's output goes first: the new
    // process empties the file only after the fork, and a wait begun before that would read the
    // first run's start-up lines and its old port.
    const HeldPort oldWebPort(F);
    std::filesystem::remove(follower.app().parent_path() / "output.txt");
    ASSERT_TRUE(follower.Start());
    F = follower.WaitForWebServer();
    ASSERT_NE(F, 0) << Tail(follower.Output());
    Get(L, "/setparam/?Layer/Int/1=0.25");
    ASSERT_TRUE(WaitFor([&] { return Get(F, "/getparam/?Layer/Int/1") == "0.250000\n"; }, 30))
        << Get(F, "/getparam/?Layer/Int/1") << Tail(follower.StartupLog());
    const auto sent = Clock::now();
    Get(L, "/setparam/?Layer/Int/1=0.5");
    EXPECT_TRUE(WaitFor([&] { return Get(F, "/getparam/?Layer/Int/1") == "0.500000\n"; }, 30));
    std::printf("the follower read the leader's new value after %.0f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    EXPECT_EQ(Get(F, "/getparam/?Layer/Int/1"), "0.500000\n");

    EXPECT_EQ(follower.Stop(), 0) << Tail(follower.Output());
    EXPECT_EQ(leader.Stop(), 0) << Tail(leader.Output());
}

}  // namespace
