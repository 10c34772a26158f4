// The shipped program end to end, headless and on an X screen: the demo folder with a
// pixel-mapping layout in its settings, output 1 taken full screen and pixel mapping switched on
// over HTTP, a preset shown: a loopback listener receives Art-Net universes whose channels are the
// colours output 1 shows at the units' pixels; blackout sends zeros and switching DMX off stops
// the universes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/sockets.h"
#include "support/demo_program.h"
#include "support/xvfb.h"

namespace {

namespace net = orv::platform::net;

struct Unit {
    int x, y;  // canvas pixel, y from the bottom
};
// One "One pixel RGB" unit each, channels 3i .. 3i+2 of universe 0, inside mix 0's area.
const std::vector<Unit> kUnits = {{20, 20}, {60, 40}, {120, 80}, {200, 30}, {300, 150}, {380, 280}, {10, 290}};

std::string LayoutKeys() {
    std::map<std::string, long> keys = {
        // Mix 0 reads output 1's bottom-left 400 x 300 pixels into the canvas origin (without a
        // mix window its composited centre is (0, 0), so the offsets place it).
        {"tzMix/enableMix/0", 1},        {"tzMix/x_pixOffset/0", 200},   {"tzMix/y_pixOffset/0", 150},
        {"tzMix/pixelReadWidth/0", 400}, {"tzMix/pixelReadHeight/0", 300}, {"tzGlobal/outputOnOff/0", 0},
    };
    for (size_t i = 0; i < kUnits.size(); ++i) {
        const std::string n = "/" + std::to_string(i);
        keys["tzUnit/flags" + n] = 0;
        keys["tzUnit/thePixelUnitType" + n] = 256;
        keys["tzUnit/theXPixelStart" + n] = kUnits[i].x;
        keys["tzUnit/theYPixelStart" + n] = kUnits[i].y;
        keys["tzUnit/theStartChannel" + n] = static_cast<long>(3 * i);
        keys["tzUnit/x_Count" + n] = 1;
        keys["tzUnit/y_Count" + n] = 1;
    }
    std::string xml;
    for (const auto& [key, value] : keys) xml += "\t<key>" + key + "</key>\n\t<integer>" + std::to_string(value) + "</integer>\n";
    return xml;
}

class PixelMappingProgramSlow : public ::testing::Test {
public:
    void SetUp() override {
        if (!orvtest::HaveBuiltDemoFolder()) GTEST_SKIP() << "the build made no demo folder (sanitizer build)";
        // The demo's Art-Net broadcasts go to 127.255.255.255:6454; this socket hears them there.
        listener = net::Socket(::socket(AF_INET, SOCK_DGRAM, 0));
        ASSERT_TRUE(listener.valid());
        int one = 1;
        setsockopt(listener.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(listener.fd(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        const int size = 4 << 20;
        if (setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(6454);
        a.sin_addr.s_addr = htonl(0x7FFFFFFF);
        ASSERT_EQ(bind(listener.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    }
    // The ArtDmx packets that arrived within `ms` (or until none came for 100 ms after the first).
    std::vector<std::pair<int, std::vector<uint8_t>>> Receive(int ms) {
        std::vector<std::pair<int, std::vector<uint8_t>>> got;
        std::vector<uint8_t> buf(2048);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (net::WaitReadable(listener.fd(), 20) != 1) continue;
            const ssize_t n = recv(listener.fd(), buf.data(), buf.size(), 0);
            if (n < 18 || std::memcmp(buf.data(), "Art-Net", 8) != 0 || buf[8] != 0 || buf[9] != 0x50) continue;
            const size_t length = std::min<size_t>(static_cast<size_t>((buf[16] << 8) | buf[17]), static_cast<size_t>(n) - 18);
            got.push_back({buf[14] | (buf[15] << 8), std::vector<uint8_t>(buf.begin() + 18, buf.begin() + 18 + static_cast<long>(length))});
        }
        return got;
    }
    net::Socket listener;
};

// Runs the program with `environment`, shows preset `preset` and checks what the listener receives.
void RunAndCompare(PixelMappingProgramSlow& t, const std::vector<std::string>& environment, const std::string& preset);

// Headless: output 1 full screen on the synthetic display, the test card over the movie.
TEST_F(PixelMappingProgramSlow, UnitsSendTheColoursOutputOneShowsAtTheirPixels) { RunAndCompare(*this, {}, "3"); }

// On a real X screen: output 1 full screen in a window of its own, the counting movie.
TEST_F(PixelMappingProgramSlow, UnderXTheFullScreenOutputIsSampledToo) {
    if (!orvtest::HaveProgram("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    orvtest::Xvfb x("1280x800x24");
    ASSERT_TRUE(x.ready());
    RunAndCompare(*this, {"DISPLAY=" + x.name(), "ORVANETZ_TOOLBOX=sdl", "SDL_VIDEODRIVER=x11", "ORVANETZ_GL_BACKEND=window"},
                  "1");
}

void RunAndCompare(PixelMappingProgramSlow& t, const std::vector<std::string>& environment, const std::string& preset) {
    orvtest::DemoProgram demo;
    const std::string settingsPath = (demo.app() / "RerIzizi__Settings.xml").string();
    std::string settings = orvtest::ReadFile(settingsPath);
    settings.insert(settings.rfind("</dict>"), LayoutKeys());
    orvtest::WriteFile(settingsPath, settings);
    std::vector<std::string> env = environment;
    env.push_back("ORVANETZ_OUTPUT_CAPTURE=" + demo.capture().string());
    ASSERT_TRUE(demo.Start(env));
    const int port = demo.WaitForWebServer();
    ASSERT_GT(port, 0) << demo.Output();

    t.Receive(300);
    EXPECT_TRUE(t.Receive(500).empty()) << "pixel mapping starts switched off";
    for (const std::string& command :
         std::vector<std::string>{"?gotofullscreen1=1", "?dotmuraOn=1", "?dotmuraDMXOn=1", "?RunPreset=" + preset})
        ASSERT_NE(orvtest::HttpGet(port, "/commands/" + command), "") << command;

    // The picture changes from frame to frame: wait until a universe 0 agrees with a picture of
    // output 1 at every unit (both are taken from the same frames, so they meet).
    bool matched = false;
    std::string last;
    std::deque<std::vector<uint8_t>> recent;  // universe 0 of the last frames sent
    // Pictures and universes are taken again until they meet, for a minute and a half at most.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
         !matched && std::chrono::steady_clock::now() < until;) {
        for (auto& [universe, data] : t.Receive(120)) {
            if (universe != 0 || data.size() < 3 * kUnits.size()) continue;
            recent.push_back(std::move(data));
            if (recent.size() > 30) recent.pop_front();
        }
        // Output 1's picture file is written by the main thread's idle pass, the pass that also
        // takes the switch to full screen: the first one comes with the event loop's first pass,
        // well under a second after start-up on a loaded machine (a first pass held up for
        // many seconds, as when the window toolkit's pictures went through GL, fails here).
        const orvtest::CapturedPicture picture = demo.WaitForPicture(0, 10);
        ASSERT_TRUE(picture.valid()) << "no picture of output 1 for 10 s\n" << demo.Output();
        for (const std::vector<uint8_t>& data : recent) {
            bool same = true, lit = false;
            last.clear();
            for (size_t i = 0; i < kUnits.size(); ++i) {
                const uint8_t* p = picture.at(kUnits[i].x, picture.height - 1 - kUnits[i].y);
                for (int c = 0; c < 3; ++c) {
                    if (std::abs(int(data[3 * i + c]) - int(p[c])) > 1) same = false;
                    if (data[3 * i + c] != 0) lit = true;
                    last += std::to_string(data[3 * i + c]) + "/" + std::to_string(p[c]) + " ";
                }
            }
            if (same && lit) matched = true;
        }
    }
    EXPECT_TRUE(matched) << "last universe 0 / picture: " << last;

    // Blackout: zeros on the units' universe (lit before, so the zeros are a change and go out).
    ASSERT_NE(orvtest::HttpGet(port, "/commands/?dotmuraBlackoutOn=1"), "");
    bool zeros = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !zeros && std::chrono::steady_clock::now() < until;)
        for (const auto& [universe, data] : t.Receive(100))
            if (universe == 0 && data == std::vector<uint8_t>(512, 0)) zeros = true;
    EXPECT_TRUE(zeros);

    // DMX output off: nothing more is sent.
    ASSERT_NE(orvtest::HttpGet(port, "/commands/?dotmuraDMXOff=1"), "");
    t.Receive(300);
    EXPECT_TRUE(t.Receive(1000).empty());
    EXPECT_EQ(demo.Stop(), 0);
}

}  // namespace
