// The whole program under an X server of the test's own: the splash and the Status window show
// while it starts, then the menu bar; socat runs a preset through the local command channel and
// quits the program with the save option "yes " (the Save dialog is answered through X), and the
// program exits 0 with its show and settings saved. Headless, the program answers socat's requests
// on show files, cue lists and bad lines, and keeps another user out.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
    return orvtest::ShellOutput(command);
}

// A window of the program on the X screen, as xwininfo reports it: whether it is mapped, and where.
struct XWindow {
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
};

XWindow FindWindow(const std::string& display, const std::string& name) {
    XWindow w;
    const std::string info = orvtest::ShellOutput("DISPLAY=" + display + " xwininfo -name '" + name + "' 2>/dev/null");
    w.viewable = info.find("IsViewable") != std::string::npos;
    const auto field = [&](const char* label) {
        const size_t at = info.find(label);
        return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + std::strlen(label));
    };
    w.x = field("Absolute upper-left X:");
    w.y = field("Absolute upper-left Y:");
    w.width = field("Width:");
    w.height = field("Height:");
    return w;
}

// Pixels of `rgb` (exactly) inside a window's area of a screenshot.
int CountColour(const std::string& pixels, const XWindow& w, uint32_t colour) {
    int n = 0;
    uint8_t rgb[3] = {};
    for (int v = w.y; v < w.y + w.height; ++v)
        for (int h = w.x; h < w.x + w.width; ++h)
            if (orvtest::XwdPixel(pixels, h, v, rgb) && (uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]) == colour) ++n;
    return n;
}

TEST(CommandChannelPeer, SocatRunsAPresetAndQuitsTheProgramUnderX) {
    if (std::system("(command -v socat && command -v Xvfb && command -v xwd && command -v xwininfo && command -v xdotool) >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "socat, Xvfb, xwd, xwininfo or xdotool is not installed";
    // A screen the first windows fit on side by side, so that each one is seen whole.
    orvtest::Xvfb x("1920x1080x24");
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
        ::execl(Program().c_str(), "orvanetz", "--app-dir", app.c_str(), "--run-for", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    // While it starts: the splash (its grey picture with the program's name) and the Status
    // window (the light grey of its record list) are on the screen.
    const std::string shot = (dir.path() / "screen.xwd").string();
    const std::string xwd = "DISPLAY=" + x.name() + " xwd -root -silent > " + shot;
    bool splashSeen = false, statusSeen = false;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         !(std::filesystem::exists(socket) && splashSeen && statusSeen) && std::chrono::steady_clock::now() < until;) {
        if (!splashSeen || !statusSeen) {
            const XWindow splash = FindWindow(x.name(), "About OrvaneTZ");
            const XWindow status = FindWindow(x.name(), "Status");
            if ((splash.viewable && !splashSeen) || (status.viewable && !statusSeen)) {
                if (std::system(xwd.c_str()) == 0) {
                    const std::string pixels = orvtest::ReadFile(shot);
                    if (splash.viewable && CountColour(pixels, splash, 0x646464) > 20000 &&
                        CountColour(pixels, splash, 0xFFFFFF) > 5000)
                        splashSeen = true;
                    if (status.viewable && CountColour(pixels, status, 0xE6E6E6) > 50000) statusSeen = true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(socket)) << orvtest::ReadFile(log);
    EXPECT_TRUE(splashSeen) << "the splash was drawn while the program started";
    EXPECT_TRUE(statusSeen) << "the Status window was drawn while the program started";
    // The socket exists before the event loop serves it; on a loaded machine the first answer
    // may take longer than one request's wait, so the request is repeated until answered.
    std::string answer;
    for (int i = 0; i < 15 && answer.empty(); ++i) answer = Socat(socket, "misc prst 1");
    EXPECT_EQ(answer, "0 ok\n");

    // The menu bar across the top of the screen: light, with dark titles. Screenshots are taken
    // again until both show, for a minute at most.
    uint8_t bar[3] = {};
    int dark = 0;
    const auto menuBarDrawn = [&] {
        bar[0] = bar[1] = bar[2] = 0;
        dark = 0;
        if (std::system(xwd.c_str()) != 0) return false;
        const std::string pixels = orvtest::ReadFile(shot);
        if (!orvtest::XwdPixel(pixels, 600, 3, bar)) return false;
        uint8_t rgb[3] = {};
        for (int h = 30; h < 300; ++h)
            for (int v = 4; v < 18; ++v)
                if (orvtest::XwdPixel(pixels, h, v, rgb) && rgb[0] < 100) ++dark;
        return bar[0] > 200 && dark > 20;
    };
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !menuBarDrawn() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(bar[0], 200) << "the menu bar is drawn";
    EXPECT_GT(dark, 20) << "menu titles are drawn";

    // The settings file is written again at quit: remove what start-up wrote.
    const auto settings = app / "RerIzizi__Settings.xml";
    std::filesystem::remove(settings);
    // A quit that saves: the untitled show asks for its file in the Save dialog, which is typed
    // into through X while socat waits for the reply.
    const auto show = app / "quit.show";
    std::string quitReply;
    std::thread quit([&] { quitReply = orvtest::ShellOutput("printf 'reqd quit yes \\n' | socat -t60 - UNIX-CONNECT:" + socket); });
    XWindow chooser;
    for (int i = 0; i < 1500 && !chooser.viewable; ++i) {
        chooser = FindWindow(x.name(), "Choose");
        if (!chooser.viewable) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(chooser.viewable) << "the Save dialog opens";
    if (chooser.viewable) {
        const std::string into = "DISPLAY=" + x.name() + " xdotool mousemove " + std::to_string(chooser.x + chooser.width / 2) +
                                 " " + std::to_string(chooser.y + 50) + " click 1";
        EXPECT_EQ(std::system(into.c_str()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(std::system(("DISPLAY=" + x.name() + " xdotool type --delay 20 '" + show.string() + "'").c_str()), 0);
        EXPECT_EQ(std::system(("DISPLAY=" + x.name() + " xdotool key Return").c_str()), 0);
    }
    quit.join();
    EXPECT_EQ(quitReply, "0 quitting\n");
    const int status = orvtest::WaitForExit(pid, 30);
    const std::string out = orvtest::ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // Each event is a line of the commands log, not of standard output.
    const std::string commands = orvtest::ReadFile(app / "Library" / "Logs" / "commands.log");
    EXPECT_NE(commands.find("AE Wildcard Handler - Got event"), std::string::npos);
    EXPECT_NE(commands.find("Class = 'misc' ID = 'prst'"), std::string::npos);
    EXPECT_EQ(out.find("AE Wildcard Handler"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(settings)) << "the settings were saved";
    EXPECT_TRUE(std::filesystem::exists(show)) << "the show was saved where the Save dialog was told";
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket file is removed at quit";
}

// The program without a display, its socket path left behind by an earlier run that ended
// without removing it.
TEST(CommandChannelPeer, SocatDrivesShowsAndCueListsOfTheRunningProgramAndBadLinesAreAnswered) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
    orvtest::TempDir dir;
    const auto app = dir.path() / "app";
    const auto runtime = dir.path() / "run";
    std::filesystem::create_directories(app);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string socket = orv::AppleEventChannelPathFor(app.string());
    ::unsetenv("XDG_RUNTIME_DIR");
    {
        // A socket file nobody listens on any more.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(std::filesystem::exists(socket));
    }
    const std::string log = (dir.path() / "out.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(Program().c_str(), "orvanetz", "--app-dir", app.c_str(), "--run-for", "90", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The stale file is replaced once the program listens: the first request answered says so.
    std::string answer;
    for (int i = 0; i < 600 && answer.empty(); ++i) {
        answer = Socat(socket, "aevt oapp");
        if (answer.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(answer, "0 ok\n") << orvtest::ReadFile(log);

    // Copies: at its end the program saves the show back over the last file it opened.
    const std::string shows = (dir.path() / "shows").string();
    std::filesystem::copy(orvtest::SourceDir() / "tests" / "fixtures" / "shows", shows);
    struct Step {
        std::string line;
        std::string reply;
    };
    const Step steps[] = {
        {"aevt odoc " + shows + "/show-v1.show\t" + shows + "/show-v2-escaped.show\t" + shows + "/layer-cues.show", "0 3 loaded"},
        {"misc STCN 1", "0 ok"},
        {"misc SPCN 1", "0 ok"},
        {"misc STCN nope", "-1728 no cue list nope"},
        {"misc PLSC 4", "0 ok"},
        {"misc PLSC 77", "-1728 no cue 77"},
        {"misc STAL", "0 ok"},
        {"misc prst 1", "0 ok"},
        {"misc prst 801", "-50 preset 801 not run"},
        {"misc prst 1x", "-1700 preset number must be an integer"},
        {"misc xxxx", "-1708 event not handled"},
        {"misc dosc cuelist,searchandplay,4)", "-1708 script not understood (logged only)"},
        {"aevt odoc " + dir.str(), "-1700 not loaded: " + dir.str()},
        {"reqd quit maybe", "-1700 save option must be \"ask \", \"yes \" or \"no  \""},
    };
    for (const Step& step : steps) EXPECT_EQ(Socat(socket, step.line), step.reply + "\n") << step.line;

    // A folder of 10,000 entries is no show: refused at once, its entries never read.
    const auto crowded = dir.path() / "crowded";
    std::filesystem::create_directories(crowded);
    for (int i = 0; i < 10000; ++i) std::ofstream(crowded / ("f" + std::to_string(i) + ".show"));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(Socat(socket, "aevt odoc " + crowded.string()), "-1700 not loaded: " + crowded.string() + "\n");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));

    // A line of a megabyte is answered as too long; the line after it on the same connection is served.
    const std::string huge = "(head -c 1048576 /dev/zero | tr '\\0' x; printf '\\nmisc STAL\\n') | socat -t5 - UNIX-CONNECT:" + socket;
    EXPECT_EQ(orvtest::ShellOutput(huge), "-1704 line too long\n0 ok\n");

    // Another user: kept out by the folder and the file's mode, and by the peer check once both
    // are opened up.
    if (::getuid() == 0 && std::system("command -v runuser >/dev/null 2>&1") == 0) {
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                                  std::filesystem::perms::group_exec);
        const std::string asNobody = "printf 'reqd quit no  \\n' | runuser -u nobody -- socat -t2 - UNIX-CONNECT:" + socket + " 2>/dev/null";
        EXPECT_EQ(orvtest::ShellOutput(asNobody), "") << "mode 0600 keeps other users from connecting";
        std::filesystem::permissions(socket, std::filesystem::perms::all & ~(std::filesystem::perms::owner_exec |
                                                                            std::filesystem::perms::group_exec |
                                                                            std::filesystem::perms::others_exec));
        EXPECT_EQ(orvtest::ShellOutput(asNobody), "-5000 permission denied\n");
        EXPECT_EQ(Socat(socket, "aevt oapp"), "0 ok\n") << "the program runs on";
    }

    EXPECT_EQ(Socat(socket, "reqd quit no  "), "0 quitting\n");
    const int status = orvtest::WaitForExit(pid, 30);
    const std::string out = orvtest::ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // Every event went to the commands log; none of them to standard output.
    const std::string commands = orvtest::ReadFile(app / "Library" / "Logs" / "commands.log");
    EXPECT_NE(commands.find("didnt Understand - Class = 'misc' ID = 'xxxx'"), std::string::npos);
    EXPECT_NE(commands.find("YES - Class = 'misc' ID = 'STAL'"), std::string::npos);
    EXPECT_EQ(out.find("AE Wildcard Handler"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// Nobody at the machine: a quit that saves ("yes ") writes the show to its own file and the
// program ends, with no Save dialog asked for.
TEST(CommandChannelPeer, QuitWithSaveWritesTheOpenShowToItsFileWithoutADisplay) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
    orvtest::TempDir dir;
    const auto app = dir.path() / "app";
    const auto runtime = dir.path() / "run";
    std::filesystem::create_directories(app);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string socket = orv::AppleEventChannelPathFor(app.string());
    ::unsetenv("XDG_RUNTIME_DIR");
    const auto show = dir.path() / "tour.show";
    std::filesystem::copy_file(orvtest::SourceDir() / "tests" / "fixtures" / "shows" / "show-v1.show", show);
    // An old time on the file: the save at quit gives it a new one.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(show, old);
    const std::string log = (dir.path() / "out.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(Program().c_str(), "orvanetz", "--app-dir", app.c_str(), "--run-for", "120", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string answer;
    for (int i = 0; i < 2400 && answer.empty(); ++i) {
        answer = Socat(socket, "aevt odoc " + show.string());
        if (answer.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(answer, "0 1 loaded\n") << orvtest::ReadFile(log);
    EXPECT_EQ(Socat(socket, "reqd quit yes "), "0 quitting\n") << orvtest::ReadFile(log);
    const int status = orvtest::WaitForExit(pid, 60);
    const std::string out = orvtest::ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_GT(std::filesystem::last_write_time(show), old + std::chrono::hours(24 * 399)) << "the show was saved to its file\n" << out;
    EXPECT_NE(orvtest::ReadFile(show).find("=Track_List"), std::string::npos);
    EXPECT_EQ(out.find("File dialog: not available"), std::string::npos) << "no Save dialog was asked for\n" << out;
}

}  // namespace
