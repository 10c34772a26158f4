// LIBS:
// What a VNC viewer costs the picture: the shipped program on a copy of the demo folder plays the
// counting movie on layer 1 (preset 1) and the test card on layer 3 (preset 3); the figure is the
// frames per second layer 1 plays (its current frame read through /getparam/ at the start and the
// end of 10 s) while a libvncclient viewer asks for tiles without pause, the baseline the same
// with no viewer, the ratio figure / baseline (target 0.95 or more). The viewer's tiles per second
// are printed beside it.
//
// Run from the build folder: bench/bench_vnc_viewer [seconds]. ORVANETZ_LOOPBACK_ONLY=1 is set for
// the program, which listens on free loopback ports of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/free_port.h"

#ifdef ORV_HAVE_VNCCLIENT
#include <rfb/rfbclient.h>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string HttpGet(int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

double LayerOneFrame(int port) {
    const std::string reply = HttpGet(port, "/getparam/?Layer/CurrentFrame/1");
    const size_t body = reply.find("\n\n") != std::string::npos ? reply.find("\n\n") + 2 : reply.find("\r\n\r\n") + 4;
    return body < reply.size() ? std::atof(reply.c_str() + body) : -1;
}

// Frames layer 1 plays a second over `seconds` (the counting movie loops: a wrap adds its length).
double FramesPerSecond(int port, double seconds) {
    double frames = 0, last = LayerOneFrame(port);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    const auto start = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double now = LayerOneFrame(port);
        frames += now >= last ? now - last : now;  // after a wrap: the frames since the start
        last = now;
    }
    return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

#ifdef ORV_HAVE_VNCCLIENT
void Silent(const char*, ...) {}

// A viewer that asks for the whole screen again as soon as each tile has come.
void PullTiles(int port, std::atomic<bool>* stop, std::atomic<long>* tiles) {
    rfbClientLog = &Silent;
    rfbClientErr = &Silent;
    rfbClient* client = rfbGetClient(8, 3, 4);
    std::free(client->serverHost);  // the library starts it as an empty copy of its own
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = port;
    client->appData.encodingsString = "raw";  // read, never freed, by the library
    int argc = 0;
    if (!rfbInitClient(client, &argc, nullptr)) return;
    while (!stop->load()) {
        const int r = WaitForMessage(client, 100000);
        if (r < 0) break;
        if (r == 0) {
            SendFramebufferUpdateRequest(client, 0, 0, 480, 240, FALSE);
            continue;
        }
        if (!HandleRFBServerMessage(client)) break;
        tiles->fetch_add(1);
        SendFramebufferUpdateRequest(client, 0, 0, 480, 240, FALSE);
    }
    std::free(client->frameBuffer);  // the application's to free
    client->frameBuffer = nullptr;
    rfbClientCleanup(client);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef ORV_HAVE_VNCCLIENT
    std::fprintf(stderr, "bench_vnc_viewer: built without libvncclient (libvncserver-dev)\n");
    return 1;
#else
    const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 10.0;
    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
    const fs::path program = build / "src" / "orvanetz";
    const fs::path demo = build / "demo";
    if (!fs::exists(program) || !fs::exists(demo / "RerIzizi__Settings.xml")) {
        std::fprintf(stderr, "bench_vnc_viewer: needs %s and the demo folder %s\n", program.c_str(), demo.c_str());
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("bench-vnc-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path app = work / "demo";
    fs::copy(demo, app, fs::copy_options::recursive);
    const int vncPort = orvtest::FreeLoopbackPort(SOCK_STREAM);
    std::string settings = ReadFile(app / "RerIzizi__Settings.xml");
    const std::string demoPort = "<integer>55900</integer>";
    if (const size_t at = settings.find(demoPort); at != std::string::npos)
        settings.replace(at, demoPort.size(), "<integer>" + std::to_string(vncPort) + "</integer>");
    std::ofstream(app / "RerIzizi__Settings.xml", std::ios::binary) << settings;

    const fs::path output = work / "output.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(output.c_str(), "w", stdout)) _exit(127);
        dup2(1, 2);
        setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        execl(program.c_str(), program.c_str(), "--app-dir", app.c_str(), "--run-for", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    int web = 0;
    for (int i = 0; i < 1200 && web == 0; ++i) {
        const std::string text = ReadFile(output);
        const size_t at = text.find("[ORVWS] open on port: ");
        if (text.find("Start-up finished in ") != std::string::npos && at != std::string::npos)
            web = std::atoi(text.c_str() + at + 22);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    double without = 0, with = 0;
    long tiles = 0;
    if (web != 0) {
        HttpGet(web, "/commands/?RunPreset=1");
        HttpGet(web, "/commands/?RunPreset=3");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        without = FramesPerSecond(web, seconds);
        std::atomic<bool> stop{false};
        std::atomic<long> count{0};
        std::thread viewer(PullTiles, vncPort, &stop, &count);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long before = count.load();
        with = FramesPerSecond(web, seconds);
        tiles = count.load() - before;
        stop = true;
        viewer.join();
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove_all(work, ec);
    if (web == 0) {
        std::fprintf(stderr, "bench_vnc_viewer: the program did not start\n");
        return 1;
    }
    std::printf("layer 1 frames/s with a viewer pulling tiles: %.2f (%.0f tiles/s)\n", with, tiles / seconds);
    std::printf("baseline, no viewer:                          %.2f\n", without);
    std::printf("ratio:                                        %.3f (target >= 0.95)\n", without > 0 ? with / without : 0.0);
    return 0;
#endif
}
