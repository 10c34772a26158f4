// The whole program under an X server of the test's own: with two IP ports configured, the
// devices window shows one TCP/IP panel row per port (an xwd screenshot of the screen).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "support/xvfb.h"

namespace {

std::string Program() { return (orvtest::BinaryDir() / "src" / "orvanetz").string(); }

// Two UDP ports on this machine, and the devices window (2050) tall enough for every row.
const char* kSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>tcpip_ot/portCount</key><integer>2</integer>
	<key>tcpip_ot/port/portOn/0</key><integer>1</integer>
	<key>tcpip_ot/port/portType/0</key><integer>1</integer>
	<key>tcpip_ot/port/tcpPort/0</key><integer>47101</integer>
	<key>tcpip_ot/port/address/0</key><string>127.0.0.1</string>
	<key>tcpip_ot/port/thePortName/0</key><string>Lights</string>
	<key>tcpip_ot/port/portOn/1</key><integer>1</integer>
	<key>tcpip_ot/port/portType/1</key><integer>1</integer>
	<key>tcpip_ot/port/tcpPort/1</key><integer>47102</integer>
	<key>tcpip_ot/port/address/1</key><string>127.0.0.1</string>
	<key>tcpip_ot/port/thePortName/1</key><string>Sound</string>
	<key>AppWindows/WDFlags/2050</key><integer>64</integer>
	<key>AppWindows/top/2050</key><integer>40</integer>
	<key>AppWindows/bottom/2050</key><integer>2380</integer>
	<key>AppWindows/left/2050</key><integer>0</integer>
	<key>AppWindows/right/2050</key><integer>820</integer>
</dict>
</plist>
)";

// Runs of at least 20 pixels of the TCP/IP panel's ground colour down one column.
int PanelRows(const std::string& shot, int x, int height) {
    int rows = 0, run = 0;
    for (int y = 0; y < height; ++y) {
        uint8_t rgb[3] = {};
        const bool ground = orvtest::XwdPixel(shot, x, y, rgb) && rgb[0] == 0x26 && rgb[1] == 0x32 && rgb[2] == 0x38;
        run = ground ? run + 1 : 0;
        if (run == 20) ++rows;
    }
    return rows;
}

TEST(DevicesWindowPeer, EveryIPPortHasItsPanelRow) {
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xwd is not installed";
    constexpr int kHeight = 2400;
    orvtest::Xvfb x("1024x2400x24");
    ASSERT_TRUE(x.ready());
    orvtest::TempDir dir;
    const auto app = dir.path() / "app";
    std::filesystem::create_directories(app);
    std::ofstream(app / "RerIzizi__Settings.xml") << kSettings;
    const std::string log = (dir.path() / "out.txt").string();

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", x.name().c_str(), 1);
        ::setenv("ORVANETZ_LOOPBACK_ONLY", "1", 1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(Program().c_str(), "orvanetz", "--app-dir", app.c_str(), "--run-for", "300", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The rows show once start-up has ended and the event loop has drawn the window: screenshots
    // are taken again until both rows are there (a busy machine takes tens of seconds).
    const std::string shot = (dir.path() / "screen.xwd").string();
    int rows = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         rows < 2 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (std::system(("DISPLAY=" + x.name() + " xwd -root -silent > " + shot).c_str()) != 0) continue;
        rows = PanelRows(orvtest::ReadFile(shot), 2, kHeight);
    }
    ::kill(pid, SIGTERM);
    const int status = orvtest::WaitForExit(pid, 30);
    EXPECT_EQ(rows, 2) << orvtest::ReadFile(log).substr(0, 4000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
