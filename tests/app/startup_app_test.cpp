// The program as a whole: starts, runs, quits through the normal shut-down, and keeps its files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/appleevents.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

std::string Program() { return (orvtest::BinaryDir() / "src" / "orvanetz").string(); }

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A first start on a fresh folder is quiet: files that are not there yet are no errors, and the
// details only a developer reads (seam map, settings dumps, GL and hardware lists) go to the
// start-up log's file, not to standard output.
TEST(ProgramStartup, RunsForItsTimeWritesItsFilesAndReadsThemAgain) {
    orvtest::TempDir dir;
    const auto app = dir.path() / "app";
    const auto startupLog = app / "Library" / "Logs" / "startup.log";
    std::string out;
    ASSERT_EQ(orvtest::RunProgram({Program(), "--app-dir", app.string(), "--run-for", "1"}, 120, &out), 0) << out;
    EXPECT_NE(out.find("starting in " + app.string()), std::string::npos) << out;
    // The operator is told once where the log files are.
    EXPECT_EQ(Count(out, "Logs: " + (app / "Library" / "Logs").string() + "\n"), 1u) << out;
    EXPECT_NE(out.find("DR - Open Devices -"), std::string::npos) << out;
    EXPECT_NE(out.find("DR - Finished Open Devices -"), std::string::npos) << out;
    EXPECT_NE(out.find("Start-up finished in "), std::string::npos) << out;
    const std::string stars(105, '*');  // kept alive for the loop (a temporary's text would dangle)
    for (const char* quiet : {"Error", "Seam map", "Beam position", "GL_EXTENSIONS", "Codecs decompress", "PREFS ",
                              "FONT - ", "PCI info", stars.c_str()})
        EXPECT_EQ(out.find(quiet), std::string::npos) << quiet << " on standard output:\n" << out;

    // The seam map, once, in the start-up log's file: every table with its fillers, e.g. the
    // layers drawing onto the outputs; and the rest of what standard output leaves out.
    const std::string log = orvtest::ReadFile(startupLog);
    EXPECT_EQ(Count(log, "Seam map: "), 1u) << log;
    EXPECT_NE(log.find("EngineHud (engine, "), std::string::npos) << log;
    EXPECT_NE(log.find("layers: glContextDrawCompositedLayers"), std::string::npos) << log;
    for (const char* detail : {"Beam position ZERO", "Codecs decompress", "PREFS Stage/0", "FONT - ",
                               "XML : ../RerIzizi__Settings.xml not there yet", "Start-up finished in "})
        EXPECT_NE(log.find(detail), std::string::npos) << detail << " not in the start-up log file:\n" << log;
    EXPECT_EQ(log.find("XML : Error"), std::string::npos) << log;

    const auto settings = app / "RerIzizi__Settings.xml";
    ASSERT_TRUE(std::filesystem::exists(settings)) << out;
    const std::string first = orvtest::ReadFile(settings);
    EXPECT_NE(first.find("lssIclst04999"), std::string::npos);

    // A stored enable count survives the next run (read, clamped, written back). The first run's
    // log is kept beside the new one.
    ASSERT_EQ(orvtest::RunProgram({Program(), "--app-dir", app.string(), "--run-for", "0.5"}, 120, &out), 0) << out;
    EXPECT_TRUE(std::filesystem::exists(settings));
    EXPECT_EQ(orvtest::ReadFile(startupLog.parent_path() / "startup.previous.log"), log);
    const std::string second = orvtest::ReadFile(startupLog);
    EXPECT_EQ(Count(second, "Seam map: "), 1u) << second;
}

// The layer device (60) is in the device table before the render engine starts, so with no GL
// context at all it is still sent its settings at start-up and saves them at quit.
TEST(ProgramStartup, WithoutAGlContextTheLayerDeviceStillLoadsAndSavesItsSettings) {
    orvtest::TempDir dir;
    const auto app = dir.path() / "app";
    std::string out;
    // A window backend whose video system does not exist: no context can be made.
    const std::vector<std::string> noGl = {"env", "-u", "DISPLAY", "ORVANETZ_GL_BACKEND=window",
                                           "SDL_VIDEODRIVER=orvtest-none", Program(), "--app-dir", app.string(),
                                           "--run-for", "0.5"};
    ASSERT_EQ(orvtest::RunProgram(noGl, 60, &out), 0) << out;
    ASSERT_NE(out.find("no OpenGL context could be made"), std::string::npos) << out;
    EXPECT_NE(out.find("Open Prefs Orvane Layers 1- 60"), std::string::npos) << out;
    const auto settings = app / "RerIzizi__Settings.xml";
    const std::string first = orvtest::ReadFile(settings);
    EXPECT_NE(first.find("<key>Orv3Layer/layerIsOn/31</key>"), std::string::npos) << first;
    EXPECT_NE(first.find("<key>Orv3Mix/subMixOutputEnable/0</key>"), std::string::npos) << first;

    // A layer name set between runs is read at start-up and written back at quit (a save without
    // the load would write the empty name of a fresh panel over it).
    std::string edited = first;
    const std::string key = "<key>Orv3Layer/displayedName_s/2</key>";
    const size_t at = edited.find(key);
    ASSERT_NE(at, std::string::npos) << first;
    const size_t value = edited.find("<string", at);
    const size_t end = edited.find('\n', value);
    edited.replace(value, end - value, "<string>Backdrop \xC3\xA9</string>");
    orvtest::WriteFile(settings, edited);
    out.clear();
    ASSERT_EQ(orvtest::RunProgram(noGl, 60, &out), 0) << out;
    EXPECT_NE(orvtest::ReadFile(settings).find(key + "\n\t<string>Backdrop \xC3\xA9</string>"), std::string::npos)
        << orvtest::ReadFile(settings);
}

TEST(ProgramStartup, TerminationSignalQuitsThroughTheNormalShutDown) {
    orvtest::TempDir dir;
    const auto app = dir.path() / "app";
    const std::string program = Program(), appDir = app.string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execl(program.c_str(), program.c_str(), "--app-dir", appDir.c_str(), "--run-for", "900",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until it has started (its settings file appears at the first save, so poll the log
    // folder's creation instead: the app folder exists once start-up began).
    for (int i = 0; i < 200 && !std::filesystem::exists(app); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(pid, SIGTERM);
    // A signal during start-up is taken once start-up is done; a sanitizer build on a busy machine
    // takes a minute or more for that, so the wait is generous (the run itself would last 900 s).
    int status = 0;
    for (int i = 0; i < 9000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (i == 8999) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the program did not quit on SIGTERM";
        }
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(app / "RerIzizi__Settings.xml"));
}

TEST(ProgramStartup, RefusedRealTimePriorityIsLoggedOnceAndTheProgramRunsOn) {
    if (!orvtest::HaveProgram("setpriv")) GTEST_SKIP() << "setpriv not installed";
    orvtest::TempDir dir;
    std::string out;
    // Without CAP_SYS_NICE (and with no real-time budget) the system refuses the tick's request.
    const int rc = orvtest::RunProgram({"setpriv", "--inh-caps=-sys_nice", "--bounding-set=-sys_nice", Program(),
                                        "--app-dir", (dir.path() / "app").string(), "--run-for", "0.5"},
                                       60, &out);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(Count(out, "Real-time thread priority refused"), 1u) << out;
}

}  // namespace

namespace {

// A display of its own (":N") in front of an X server, passing every connection through, that
// goes away (every connection closed, no new one taken) at the first moment a client asks the
// server whether it has shared memory images after some client asked for GLX: that is the GL
// driver's first start on the display, which asks on the protocol layer, not through Xlib. The
// server is thus gone exactly while the driver starts, which on a real server happens by chance.
class DisplayGoneWhileTheGlDriverStarts {
public:
    explicit DisplayGoneWhileTheGlDriverStarts(const std::string& server) : server_("/tmp/.X11-unix/X" + server.substr(1)) {
        for (int n = 600 + getpid() % 300; n < 1000 && listener_ < 0; ++n) {
            // The number is claimed as X servers claim theirs, by its lock file.
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n), lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const int lockFd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (lockFd < 0) continue;
            const std::string pid = std::string(10 - std::min<size_t>(10, std::to_string(getpid()).size()), ' ') +
                                    std::to_string(getpid()) + "\n";
            const bool written = write(lockFd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
            close(lockFd);
            if (!written || std::filesystem::exists(path)) {
                std::filesystem::remove(lock);
                continue;
            }
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 16) == 0) {
                listener_ = fd;
                path_ = path;
                lockPath_ = lock;
                name_ = ":" + std::to_string(n);
            } else {
                close(fd);
                std::filesystem::remove(lock);
            }
        }
        if (listener_ >= 0) accepter_ = std::thread([this] { Accept(); });
    }
    ~DisplayGoneWhileTheGlDriverStarts() {
        Gone();
        if (accepter_.joinable()) accepter_.join();
        for (std::thread& t : pumps_) t.join();
        if (!path_.empty()) std::filesystem::remove(path_);
        if (!lockPath_.empty()) std::filesystem::remove(lockPath_);
    }
    bool ready() const { return listener_ >= 0; }
    std::string name() const { return name_; }
    bool gone() const { return gone_.load(); }

private:
    void Accept() {
        while (!gone_.load()) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int upstream = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, server_.c_str(), sizeof a.sun_path - 1);
            if (connect(upstream, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(client);
                close(upstream);
                continue;
            }
            std::lock_guard<std::mutex> lock(pumpsLock_);
            pumps_.emplace_back([this, client, upstream] { Pump(client, upstream); });
        }
    }
    // Copies both ways; reads the client's requests to see the moment to go.
    void Pump(int client, int upstream) {
        std::string in;  // the client's bytes not yet read as whole requests
        bool setupDone = false, bigEndian = false;
        char buf[65536];
        while (!gone_.load()) {
            pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0) continue;
            if (p[1].revents) {
                const ssize_t n = read(upstream, buf, sizeof buf);
                if (n <= 0 || write(client, buf, static_cast<size_t>(n)) != n) break;
            }
            if (!p[0].revents) continue;
            const ssize_t n = read(client, buf, sizeof buf);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
            const auto u16 = [&](size_t at) {
                const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])); };
                return bigEndian ? (b(0) << 8) | b(1) : b(0) | (b(1) << 8);
            };
            const auto u32 = [&](size_t at) {
                return bigEndian ? (u16(at) << 16) | u16(at + 2) : u16(at) | (u16(at + 2) << 16);
            };
            const auto pad = [](size_t n) { return (n + 3) & ~size_t(3); };
            for (;;) {
                if (!setupDone) {
                    if (in.size() < 12) break;
                    bigEndian = in[0] == 'B';
                    const size_t size = 12 + pad(u16(6)) + pad(u16(8));
                    if (in.size() < size) break;
                    in.erase(0, size);
                    setupDone = true;
                    continue;
                }
                if (in.size() < 4) break;
                size_t size = size_t(u16(2)) * 4;
                if (size == 0) {  // a big request: the length follows the header
                    if (in.size() < 8) break;
                    size = size_t(u32(4)) * 4;
                }
                if (size < 4 || in.size() < size) break;
                if (static_cast<uint8_t>(in[0]) == 98 && size >= 8) {  // QueryExtension
                    const std::string ext = in.substr(8, std::min<size_t>(u16(4), size - 8));
                    if (ext == "GLX") glxAsked_.store(true);
                    if (ext == "MIT-SHM" && glxAsked_.load()) {
                        Gone();
                        break;
                    }
                }
                in.erase(0, size);
            }
            if (!gone_.load() && write(upstream, buf, static_cast<size_t>(n)) != n) break;
        }
        close(client);
        close(upstream);
    }
    void Gone() {
        if (gone_.exchange(true)) return;
        if (listener_ >= 0) close(listener_);
    }

    std::string server_, path_, lockPath_, name_;
    int listener_ = -1;
    std::atomic<bool> gone_{false}, glxAsked_{false};
    std::mutex pumpsLock_;
    std::thread accepter_;
    std::vector<std::thread> pumps_;
};

}  // namespace

// The X server going away under the program (stopped with it, or on its own) while its windows
// are on it: the program must still end, through the normal shut-down or on its own after
// saving its settings, with a line in its log; it must never hang until killed.
class ProgramOnALostDisplayPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveProgram("Xvfb") || !orvtest::HaveProgram("socat")) GTEST_SKIP() << "Xvfb or socat not installed";
    }
    // The program on `display` with its windows, its output going to `logFile`.
    static pid_t StartOnDisplay(const std::filesystem::path& app, const std::string& display,
                                const std::filesystem::path& logFile, const std::string& runtime = "",
                                const char* toolbox = "sdl", const char* glBackend = "window") {
        const std::string program = Program(), appDir = app.string(), out = logFile.string();
        const pid_t pid = fork();
        if (pid == 0) {
            if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("ORVANETZ_TOOLBOX", toolbox, 1);
            setenv("ORVANETZ_GL_BACKEND", glBackend, 1);
            setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
            execl(program.c_str(), program.c_str(), "--app-dir", appDir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
};

TEST_F(ProgramOnALostDisplayPeer, TheProgramEndsWithItsSettingsSaved) {
    struct Case {
        const char* what;
        bool alsoSignalled;
        const char* toolbox;
    };
    // The outputs' GL windows are on the display in every case; with the toolbox offscreen they
    // are the only windows there, and their loss must be seen all the same (Xlib's own answer,
    // exit() from the thread that noticed it while the others still draw, crashed the program).
    const Case cases[] = {
        {"X server and program stopped together", true, "sdl"},
        {"X server stopped alone", false, "sdl"},
        {"X server stopped alone, only the outputs' windows on it", false, "offscreen"},
    };
    for (const Case& c : cases) {
        const bool alsoSignalled = c.alsoSignalled;
        SCOPED_TRACE(c.what);
        std::optional<orvtest::Xvfb> x;
        x.emplace("1280x1024x24");
        ASSERT_TRUE(x->ready());
        orvtest::TempDir dir;
        const auto app = dir.path() / "app";
        const auto logFile = dir.path() / "out.txt";
        const auto runtime = dir.path() / "run";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::string socket = orv::AppleEventChannelPathFor(app.string());
        ::unsetenv("XDG_RUNTIME_DIR");
        const pid_t pid = StartOnDisplay(app, x->name(), logFile, runtime.string(), c.toolbox);
        ASSERT_GE(pid, 0);
        // Until the program runs its event loop with its windows and outputs on the display (a
        // busy machine takes tens of seconds: up to 120 s by the clock).
        auto text = [&] { return orvtest::ReadFile(logFile); };
        const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < started && text().find("Start-up finished in ") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(text().find("Start-up finished in "), std::string::npos) << "start-up never ended\n" << text();
        // In the session the first output's HUD is switched on (an output cue, command 6); a
        // normal quit saves that, and so must the quit after the display went away.
        const std::string hudOn = "printf '%s\\n' 'misc remo 0,62,6,0,0,0:0:0:0,0:0:0:0,HUD on,*,0' | socat -t5 - UNIX-CONNECT:" + socket;
        std::string answer;
        for (int i = 0; i < 20 && answer.empty(); ++i) answer = orvtest::ShellOutput(hudOn);
        ASSERT_EQ(answer, "0 ok\n") << text();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (alsoSignalled) kill(pid, SIGTERM);
        x.reset();  // the X server stops
        // The shut-down on a busy machine takes a while too; a hang is what never ends.
        int status = 0;
        bool ended = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!ended && std::chrono::steady_clock::now() < until) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const std::string log = text();
        ASSERT_TRUE(ended) << "the program hung after its display went away\n" << log;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << log;
        // Either the whole shut-down ran (exit 0), or the program said why it left early.
        if (WEXITSTATUS(status) != 0) {
            EXPECT_NE(log.find("leaving (settings saved)"), std::string::npos) << log;
        }
        EXPECT_TRUE(log.find("display was lost") != std::string::npos || log.find("lost display") != std::string::npos)
            << log;
        EXPECT_TRUE(std::filesystem::exists(app / "RerIzizi__Settings.xml")) << log;
        const std::string settings = orvtest::ReadFile(app / "RerIzizi__Settings.xml");
        const size_t hud = settings.find("<key>TheOutputState/hudONOFFState/0</key>");
        ASSERT_NE(hud, std::string::npos) << "the outputs' settings were not saved\n" << log;
        const size_t value = settings.find('<', settings.find("</key>", hud) + 6);
        EXPECT_EQ(settings.substr(value, 20), "<integer>1</integer>") << "the HUD switched on in the session is saved\n"
                                                                     << log;
    }
}

// The display lost while the program is still reading its stored settings: what is in memory
// then is partly defaults, so the program must leave without writing it over the stored files.
TEST_F(ProgramOnALostDisplayPeer, ADisplayLostDuringStartUpLeavesTheStoredSettingsAsTheyWere) {
    orvtest::TempDir dir;
    const auto app = dir.path() / "app";
    ASSERT_EQ(orvtest::RunProgram({Program(), "--app-dir", app.string(), "--run-for", "0.5"}, 120), 0);
    // The saved variables (the time display mode first) get a value other than the one the
    // program starts with, so a write of the defaults would show.
    const auto settings = app / "RerIzizi__Settings.xml";
    std::string stored = orvtest::ReadFile(settings);
    const std::string key = "<key>lssIRFBD00128</key>";
    const size_t at = stored.find(key);
    ASSERT_NE(at, std::string::npos) << stored;
    const auto valueAfter = [&key](const std::string& text) {
        const size_t k = text.find(key);
        const size_t v = k == std::string::npos ? k : text.find_first_not_of(" \t\n", text.find("<data>", k) + 6);
        return v == std::string::npos ? std::string() : text.substr(v, 8);
    };
    const std::string before = valueAfter(stored);
    ASSERT_EQ(before.size(), 8u) << stored;
    const std::string planted = before == "AQAAAAAA" ? "AgAAAAAA" : "AQAAAAAA";
    stored.replace(stored.find(before, at), 8, planted);
    orvtest::WriteFile(settings, stored);

    std::optional<orvtest::Xvfb> x;
    x.emplace("1280x1024x24");
    ASSERT_TRUE(x->ready());
    const auto logFile = dir.path() / "out.txt";
    const pid_t pid = StartOnDisplay(app, x->name(), logFile);
    ASSERT_GE(pid, 0);
    // The command channel opens after the settings files are read and before the saved variables
    // and the devices' settings are.
    for (int i = 0; i < 6000 && orvtest::ReadFile(logFile).find("AppleEvent channel") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    x.reset();
    const int status = orvtest::WaitForExit(pid, 120);
    const std::string log = orvtest::ReadFile(logFile);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << log;
    EXPECT_NE(log.find("display was lost"), std::string::npos) << log;
    EXPECT_EQ(valueAfter(orvtest::ReadFile(settings)), planted) << orvtest::ReadFile(settings);
}

// The server gone while the GL driver starts on it for the first time (the first window picture):
// the driver asks it on its own, bypassing Xlib, and crashed on the answer that never came. The
// loss must be seen there too, and the program end as on any display lost during start-up.
TEST_F(ProgramOnALostDisplayPeer, ADisplayGoneWhileTheGlDriverStartsEndsTheProgramWithoutACrash) {
    struct Case {
        const char* what;
        const char* toolbox;
    };
    // With the toolbox offscreen the outputs' GL windows are the first to start the driver.
    const Case cases[] = {{"the toolbox's windows on the display", "sdl"},
                          {"only the outputs' windows on the display", "offscreen"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::Xvfb x("1280x1024x24");
        ASSERT_TRUE(x.ready());
        DisplayGoneWhileTheGlDriverStarts display(x.name());
        ASSERT_TRUE(display.ready());
        orvtest::TempDir dir;
        const auto logFile = dir.path() / "out.txt";
        const pid_t pid = StartOnDisplay(dir.path() / "app", display.name(), logFile, "", c.toolbox);
        ASSERT_GE(pid, 0);
        const int status = orvtest::WaitForExit(pid, 120);
        const std::string log = orvtest::ReadFile(logFile);
        ASSERT_TRUE(display.gone()) << "the GL driver never started on the display\n" << log;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << log;
        EXPECT_NE(log.find("display was lost"), std::string::npos) << log;
    }
}
