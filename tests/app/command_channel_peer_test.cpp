// The whole program under an X server of the test's own: the menu bar shows, socat runs a preset
// through the local command channel and quits the program, which exits 0 with its settings saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "shell/appleevents.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

std::string Program() { return (orvtest::BinaryDir() / "src" / "orvanetz").string(); }

// One request through socat; its reply line.
std::string Socat(const std::string& socket, const std::string& line) {
    const std::string command = "printf '%s\\n' '" + line + "' | socat -t2 - UNIX-CONNECT:" + socket;
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

TEST(CommandChannelPeer, SocatRunsAPresetAndQuitsTheProgramUnderX) {
    if (std::system("command -v socat >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "socat, Xvfb or xwd is not installed";
    orvtest::Xvfb x("1024x768x24");
    ASSERT_TRUE(x.ready());
    orvtest::TempDir dir;
    const auto app = dir.path() / "app";
    const auto runtime = dir.path() / "run";
    std::filesystem::create_directories(app);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string socket = orv::AppleEventChannelPathFor(app.string());
    const std::string log = (dir.path() / "out.txt").string();

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", x.name().c_str(), 1);
        ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(Program().c_str(), "orvanetz", "--app-dir", app.c_str(), "--run-for", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    for (int i = 0; i < 1500 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(socket)) << orvtest::ReadFile(log);
    // The socket exists before the event loop serves it; on a loaded machine the first answer
    // may take longer than one request's wait, so the request is repeated until answered.
    std::string answer;
    for (int i = 0; i < 15 && answer.empty(); ++i) answer = Socat(socket, "misc prst 1");
    EXPECT_EQ(answer, "0 ok\n");

    // The menu bar across the top of the screen: light, with dark titles.
    const std::string shot = (dir.path() / "screen.xwd").string();
    ASSERT_EQ(std::system(("DISPLAY=" + x.name() + " xwd -root -silent > " + shot).c_str()), 0);
    const std::string pixels = orvtest::ReadFile(shot);
    uint8_t rgb[3] = {};
    ASSERT_TRUE(orvtest::XwdPixel(pixels, 600, 3, rgb));
    EXPECT_GT(rgb[0], 200) << "the menu bar is drawn";
    int dark = 0;
    for (int h = 30; h < 300; ++h)
        for (int v = 4; v < 18; ++v)
            if (orvtest::XwdPixel(pixels, h, v, rgb) && rgb[0] < 100) ++dark;
    EXPECT_GT(dark, 20) << "menu titles are drawn";

    EXPECT_EQ(Socat(socket, "reqd quit no  "), "0 quitting\n");
    int status = -1;
    for (int i = 0; i < 1500; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    const std::string out = orvtest::ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("AE Wildcard Handler - Got event"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(app / "RerIzizi__Settings.xml")) << "the settings were saved";
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket file is removed at quit";
}

}  // namespace
