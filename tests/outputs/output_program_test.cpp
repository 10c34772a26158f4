// The shipped program on a copy of the demo application folder, with a movie in its media
// library: layer 2 plays it and output 1 shows it, read back from the capture file the program
// writes (headless) and from a screenshot of an X server of the test's own (real windows).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_movies.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One run of orvanetz in its own application folder; its standard output goes to a file.
class Program {
public:
    Program(const fs::path& app, const std::vector<std::pair<std::string, std::string>>& env) : log_(app / "run.log") {
        const fs::path program = orvtest::BinaryDir() / "src" / "orvanetz";
        pid_ = fork();
        if (pid_ == 0) {
            FILE* f = std::freopen(log_.c_str(), "w", stdout);
            (void)f;
            dup2(1, 2);
            setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
            for (const auto& [name, value] : env) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            execl(program.c_str(), program.c_str(), "--app-dir", app.c_str(), "--run-for", "60",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() { Stop(); }
    // The web server's port, once the log names it (0 when it does not within the time).
    int WebPort(double seconds = 30) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            const std::string text = orvtest::ReadFile(log_);
            const size_t at = text.find("[ORVWS] open on port: ");
            if (at != std::string::npos) return std::atoi(text.c_str() + at + 22);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    std::string Log() const { return orvtest::ReadFile(log_); }

private:
    fs::path log_;
    pid_t pid_ = -1;
};

// A GET on 127.0.0.1; true when the server answered at all.
bool Get(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ok = ok && send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size());
    char buffer[512];
    ok = ok && recv(fd, buffer, sizeof buffer, 0) > 0;
    close(fd);
    return ok;
}

// A copy of the demo folder whose media library holds the colour movie as library 1, file 1.
fs::path MakeDemoWithMovie(const fs::path& root) {
    const fs::path app = root / "demo";
    fs::copy(orvtest::SourceDir() / "resources" / "demo", app, fs::copy_options::recursive);
    const fs::path library = app / "Media Library" / "001 Library";
    fs::create_directories(library);
    orvtest::MovieSpec spec;
    spec.width = 160;
    spec.height = 90;
    std::string log;
    EXPECT_TRUE(orvtest::MakeTestMovie(library / "001 colours.mov", spec, &log)) << log;
    return app;
}

// Layer 2 plays the movie over the whole output; layer 3 (also on output 1 in the demo) is
// switched off so that it does not cover it.
void PlayMovieInLayerTwo(int port) {
    for (const char* set : {"Layer/Int/3=0", "Layer/Library/2=1", "Layer/File/2=1", "Layer/Size/2=1", "Layer/Int/2=1"})
        EXPECT_TRUE(Get(port, std::string("/setparam/?") + set)) << set;
}

bool IsMovieColour(int r, int g, int b) {
    int distance = 0;
    orvtest::NearestFrame(r, g, b, 30, &distance);
    return distance <= 14;
}

// Waits until `check` holds, at most `seconds`.
bool Eventually(double seconds, const std::function<bool()>& check) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return check();
}

// The centre pixel of the capture file (a binary PPM with one comment line).
bool CapturedCentre(const fs::path& file, int rgb[3], int* width = nullptr) {
    const std::string d = orvtest::ReadFile(file);
    size_t at = 0;
    std::vector<std::string> fields;
    while (fields.size() < 4 && at < d.size()) {
        const size_t end = d.find('\n', at);
        if (end == std::string::npos) return false;
        std::string line = d.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line[0] == '#') continue;
        size_t space = line.find(' ');
        if (space != std::string::npos) {
            fields.push_back(line.substr(0, space));
            fields.push_back(line.substr(space + 1));
        } else {
            fields.push_back(line);
        }
    }
    if (fields.size() < 4 || fields[0] != "P6") return false;
    const int w = std::atoi(fields[1].c_str()), h = std::atoi(fields[2].c_str());
    const size_t p = at + (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 3;
    if (w <= 0 || h <= 0 || p + 3 > d.size()) return false;
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(d[p + static_cast<size_t>(i)]);
    if (width) *width = w;
    return true;
}

TEST(OutputZeroProgramSlow, HeadlessOutputOneShowsTheLayersMovieAndGoesBlackWhenItFades) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    orvtest::TempDir dir;
    const fs::path app = MakeDemoWithMovie(dir.path());
    const fs::path capture = dir.path() / "output1.ppm";
    Program run(app, {{"DISPLAY", ""}, {"ORVANETZ_TOOLBOX", "offscreen"}, {"ORVANETZ_GL_BACKEND", "headless"},
                      {"ORVANETZ_OUTPUT_CAPTURE", capture.string()}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    EXPECT_NE(run.Log().find("outputType=\"Mixed All Layers\""), std::string::npos) << run.Log();
    PlayMovieInLayerTwo(port);
    int rgb[3] = {0, 0, 0}, width = 0;
    EXPECT_TRUE(Eventually(10, [&] { return CapturedCentre(capture, rgb, &width) && IsMovieColour(rgb[0], rgb[1], rgb[2]); }))
        << rgb[0] << "," << rgb[1] << "," << rgb[2] << "\n" << run.Log();
    EXPECT_EQ(width, 640);
    // The layer faded out: the output goes black.
    EXPECT_TRUE(Get(port, "/setparam/?Layer/Int/2=0"));
    EXPECT_TRUE(Eventually(10, [&] { return CapturedCentre(capture, rgb) && rgb[0] + rgb[1] + rgb[2] == 0; }))
        << rgb[0] << "," << rgb[1] << "," << rgb[2];
}

TEST(OutputZeroProgramSlow, UnderXTheOutputWindowShowsTheMovieAndFullScreenCoversTheScreen) {
    if (!fs::exists(orvtest::BinaryDir() / "src" / "orvanetz")) GTEST_SKIP() << "orvanetz is not built";
    if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("xwd")) GTEST_SKIP() << "needs Xvfb and xwd";
    orvtest::Xvfb x(100 + static_cast<int>(getpid() % 100), "1024x768x24");
    ASSERT_TRUE(x.ready());
    orvtest::TempDir dir;
    const fs::path app = MakeDemoWithMovie(dir.path());
    Program run(app, {{"DISPLAY", x.name()}, {"ORVANETZ_TOOLBOX", "sdl"}, {"SDL_VIDEODRIVER", "x11"},
                      {"ORVANETZ_GL_BACKEND", "window"}});
    const int port = run.WebPort();
    ASSERT_GT(port, 0) << run.Log();
    PlayMovieInLayerTwo(port);
    const std::string shot = (dir.path() / "screen.xwd").string();
    uint8_t inside[3] = {0, 0, 0}, outside[3] = {0, 0, 0};
    auto screenshot = [&] {
        if (orvtest::RunProgram({"xwd", "-root", "-silent", "-display", x.name(), "-out", shot}, 20) != 0) return false;
        const std::string data = orvtest::ReadFile(shot);
        // The output window (640 x 360 at the screen's top-left) and a point beyond it.
        return orvtest::XwdPixel(data, 320, 180, inside) && orvtest::XwdPixel(data, 900, 700, outside);
    };
    EXPECT_TRUE(Eventually(15, [&] {
        return screenshot() && IsMovieColour(inside[0], inside[1], inside[2]) && outside[0] + outside[1] + outside[2] == 0;
    })) << int(inside[0]) << "," << int(inside[1]) << "," << int(inside[2]) << " / " << int(outside[0]) << ","
        << int(outside[1]) << "," << int(outside[2]) << "\n" << run.Log();

    // Full screen from the web: the output covers the whole screen.
    EXPECT_TRUE(Get(port, "/commands/?gotofullscreen1=1"));
    EXPECT_TRUE(Eventually(15, [&] {
        return screenshot() && IsMovieColour(inside[0], inside[1], inside[2]) && IsMovieColour(outside[0], outside[1], outside[2]);
    })) << int(outside[0]) << "," << int(outside[1]) << "," << int(outside[2]) << "\n" << run.Log();

    // And back into its window.
    EXPECT_TRUE(Get(port, "/commands/?exitfullscreen1=1"));
    EXPECT_TRUE(Eventually(15, [&] {
        return screenshot() && IsMovieColour(inside[0], inside[1], inside[2]) && outside[0] + outside[1] + outside[2] == 0;
    })) << int(outside[0]) << "," << int(outside[1]) << "," << int(outside[2]);
}

}  // namespace
