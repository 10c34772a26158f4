// The web remote device with its panel on the offscreen toolbox and its server on 127.0.0.1:
// what the panel draws before and after a browser (curl) request, the click that opens the
// machine's own page, the device messages, and the move from a taken 8080 to 8081.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "shell/fonts.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "remote/http_server.h"
#include "remote/web_remote.h"
#include "remote_fixture.h"
#include "core/seam.h"
#include "shell/register.h"
#include "support/toolkit_fixture.h"
#include "shell/window/GenDrawing.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

// A listener that holds a loopback port; -1 when the port could not be taken.
// Listens on 127.0.0.1:port. Address reuse lets it take a port whose last server has just closed
// (connections still waiting out their close), as the web server itself does; it still refuses
// a port that something listens on.
int HoldPort(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PortFree(int port) {
    const int fd = HoldPort(port);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int WaitForServerPort() {
    for (int i = 0; i < 400 && GetWebServerPort() == 0; ++i) usleep(5000);
    return GetWebServerPort();
}

// The pixels of a rectangle of a port.
std::vector<uint32_t> Pixels(const platform::Port& port, const Rect& r) {
    std::vector<uint32_t> out;
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h) out.push_back(port.PixelAt(h, v));
    return out;
}

class WebRemotePanelPeer : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();  // the panel's picture and text panes
        StopWebServer();
        ResetWebRemoteForTests();
        ResetDeviceListForTests();
        InitDeviceList();
        MakeWebRemote2ControlWindow();
        SetNumberControlPanelDevices(kWebRemotePanel, 1);
        recorderOut = dir.path() / "opened.txt";
        recorder = dir.path() / "opener.sh";
        orvtest::WriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + recorderOut.string() + "'\n");
        fs::permissions(recorder, fs::perms::owner_all);
        SetWebPageOpenerForTests(recorder.string());
    }
    void TearDown() override {
        StopWebServer();
        ResetWebRemoteForTests();
        ResetDeviceListForTests();
        SetWebServerSettings(WEB_SERVER_SETTINGS{});
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    static void UseServerPort(int firstPort, int count) {
        WEB_SERVER_SETTINGS s;
        s.bindAddress = 0x7F000001u;
        s.firstPort = static_cast<uint16_t>(firstPort);
        s.portCount = static_cast<int16_t>(count);
        SetWebServerSettings(s);
    }
    WDLISTITEM* Pane(short item) {
        WINDOWDEF* wd = GetRemoteWindowDef();
        for (short i = 0; i < wd->paneCount; ++i)
            if (wd->panes[i].item == item) return &wd->panes[i];
        return nullptr;
    }
    Rect PaneRect(short item) { return WDPaneRect(GetRemoteWindowDef()->dialog, Pane(item)); }
    const platform::Port& PanelPort() { return GetRemoteWindowDef()->dialog->GetPort(); }

    // The connection pane as it must look: the three lines on a cleared pane.
    std::vector<uint32_t> ExpectedConnectionPane(const std::string& first, const std::string& second,
                                                 const std::string& third) {
        const Rect pane = PaneRect(2);
        platform::Port ref(PanelPort().Width(), PanelPort().Height());
        platform::PortSaver keep;
        platform::SetCurrentPort(&ref);
        Rect at = pane;
        at.left = static_cast<short>(at.left + 2);
        at.right = static_cast<short>(at.right - 2);
        at.top = static_cast<short>(at.top + 11);
        SetDFont(46);
        DrawGenText(0, first.c_str(), &at, 0xFF000000, 0xFF000000, 0, 0);
        SetDFont(31);
        at.top = static_cast<short>(at.top + 20);
        DrawGenText(0, second.c_str(), &at, 0xFF000000, 0xFF000000, 0, 0);
        at.top = static_cast<short>(at.top + 20);
        DrawGenText(0, third.c_str(), &at, 0xFF000000, 0xFF000000, 0, 0);
        Rect inner = pane;
        inner.left = static_cast<short>(inner.left + 2);
        inner.right = static_cast<short>(inner.right - 2);
        return Pixels(ref, inner);
    }
    std::vector<uint32_t> DrawnConnectionPane() {
        Rect inner = PaneRect(2);
        inner.left = static_cast<short>(inner.left + 2);
        inner.right = static_cast<short>(inner.right - 2);
        return Pixels(PanelPort(), inner);
    }
    // The status line as it must look.
    std::vector<uint32_t> ExpectedStatusPane(const std::string& text) {
        Rect pane = PaneRect(3);
        platform::Port ref(PanelPort().Width(), PanelPort().Height());
        platform::PortSaver keep;
        platform::SetCurrentPort(&ref);
        DrawGenCGTextBox(0x1, text.c_str(), 31, &pane, 0xFF000000, 0xFFE4E4E4, 0xFF000000);
        return Pixels(ref, pane);
    }
    void ClickStatusLine() {
        const Rect r = PaneRect(3);
        platform::ScriptClick(platform::ScriptNowMs() + 20, G(GetRemoteWindowDef()->dialog, r.left + 10, r.top + 8));
        Pump();
    }
    // The addresses the opener was started with, waiting a little for `count` of them.
    std::vector<std::string> Opened(size_t count) {
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i) {
            lines.clear();
            if (fs::exists(recorderOut)) {
                std::string text = orvtest::ReadFile(recorderOut), line;
                for (char c : text) {
                    if (c == '\n') lines.push_back(line), line.clear();
                    else line.push_back(c);
                }
            }
            if (lines.size() >= count) break;
            usleep(10000);
        }
        return lines;
    }
    fs::path recorder, recorderOut;
};

TEST_F(WebRemotePanelPeer, PanelShowsWhereTheServerListensAndTheLatestRequest) {
    if (!orvtest::HaveProgram("curl")) GTEST_SKIP() << "curl is not installed";
    // The server's only port is taken: it never binds.
    uint16_t taken = 0;
    const int holder = orvtest::ListenOnLoopback(4, &taken);  // any free port
    ASSERT_GE(holder, 0);
    UseServerPort(taken, 1);
    InitWebRemote2Device();
    WINDOWDEF* wd = GetRemoteWindowDef();
    ASSERT_NE(wd->dialog, nullptr);
    EXPECT_TRUE(WDIsWindowVisible(wd->dialog));
    EXPECT_EQ(IsDeviceRegistered(kWebRemoteDevice), 1);
    usleep(100000);
    Pump();
    EXPECT_EQ(GetWebServerPort(), 0);
    WDDrawContents(wd->dialog);
    EXPECT_EQ(Pixels(PanelPort(), PaneRect(3)), ExpectedStatusPane("network not available"));
    ClickStatusLine();
    EXPECT_TRUE(Opened(1).empty());  // no port: nothing opens
    StopWebServer();
    ::close(holder);

    // Now it listens: the status line names the address and port, a click opens the root page.
    UseServerPort(orvtest::FreeLoopbackPort(SOCK_STREAM), 10);
    SetupWebServer2(0);
    const int port = WaitForServerPort();
    ASSERT_GT(port, 0);
    WDDrawContents(wd->dialog);
    const std::string status = "Waiting for connections to 127.0.0.1 Port " + std::to_string(port) + " (http)";
    EXPECT_EQ(Pixels(PanelPort(), PaneRect(3)), ExpectedStatusPane(status));
    EXPECT_NE(Pixels(PanelPort(), PaneRect(3)), ExpectedStatusPane("network not available"));
    ClickStatusLine();
    EXPECT_EQ(Opened(1), std::vector<std::string>{"http://127.0.0.1:" + std::to_string(port) + "/"});

    // A browser request: the periodic update redraws the connection pane once.
    UpdateDisplayed(wd, nullptr, nullptr, 0, 0);
    const int before = GetWebRemoteRecord(0).connectionCount;
    EXPECT_NE(orvtest::Curl(port, "/commands/ping").find("204"), std::string::npos);
    const ONE_WEB_REMOTE r = GetWebRemoteRecord(0);
    EXPECT_EQ(r.connectionCount, before + 1);
    EXPECT_EQ(UpdateDisplayed(wd, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(UpdateDisplayed(wd, nullptr, nullptr, 0, 0), 0);  // nothing new
    char timeText[32];
    ConvertTickCountToTimeCodeString(&r.time, timeText);
    char message[512];
    std::snprintf(message, sizeof message, "%s", r.message);
    BlankNonAsciiChars(message);
    const std::string first = std::string("Connect 127.0.0.1   Time ") + timeText + "   # " + std::to_string(before + 1);
    EXPECT_EQ(DrawnConnectionPane(), ExpectedConnectionPane(first, "GET", message));
    const std::string wrongCount = std::string("Connect 127.0.0.1   Time ") + timeText + "   # " + std::to_string(before + 2);
    EXPECT_NE(DrawnConnectionPane(), ExpectedConnectionPane(wrongCount, "GET", message));
}

TEST_F(WebRemotePanelPeer, OwnPagesOpenOnlyWithPlainPagePaths) {
    UseServerPort(orvtest::FreeLoopbackPort(SOCK_STREAM), 10);
    InitWebRemote2Device();
    const int port = WaitForServerPort();
    ASSERT_GT(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    struct Case {
        const char* path;
        bool opens;
        std::string url;
    };
    const Case cases[] = {
        {"orvws/exactmap.html", true, base + "orvws/exactmap.html"},
        {"/orvws/control.html", true, base + "orvws/control.html"},
        {nullptr, true, base},
        {"../../etc/passwd", false, ""},
        {"orvws/..", false, ""},
        {"orvws/a b.html", false, ""},
        {"orvws/$(reboot).html", false, ""},
        {"x.html;rm -rf /", false, ""},
        {"page.html?x=\"1\"", false, ""},
        {"http://192.0.2.1/", false, ""},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(OpenUpOrvws(c.path), c.opens) << (c.path ? c.path : "(none)");
        if (c.opens) expected.push_back(c.url);
    }
    EXPECT_EQ(Opened(expected.size()), expected);
}

TEST_F(WebRemotePanelPeer, DeviceMessagesKeepTheFlagsAndShutDownWithdrawsAndStops) {
    RemoveSavePreferences(kPrefsSettings, "wwwremote2/remoteFlags/0");
    UseServerPort(orvtest::FreeLoopbackPort(SOCK_STREAM), 10);
    InitWebRemote2Device();
    ASSERT_GT(WaitForServerPort(), 0);
    EXPECT_EQ(Remote2DeviceMessages(kDeviceMsgLoadSettings, nullptr), 0);
    EXPECT_EQ(GetWebRemoteRecord(0).remoteFlags, 0);  // missing key: unchanged
    EXPECT_EQ(Remote2DeviceMessages(kDeviceMsgRowHeight, nullptr), 86);  // the panel picture's height
    char text[32] = {};
    EXPECT_STREQ(Remote2DeviceString(nullptr, text), "web remote 2");

    // Loopback-only runs keep service discovery off: nothing is advertised.
    OpenBonjourPortOnOrvws();
    EXPECT_FALSE(IsWebRemoteAdvertised());
    EXPECT_EQ(Remote2DeviceMessages(kDeviceMsgShutDown, nullptr), 0);
    EXPECT_EQ(GetWebServerPort(), 0);
    int32_t flags = -1;
    EXPECT_TRUE(GetIntegerWithKeyIndexPreferences(kPrefsSettings, "wwwremote2/remoteFlags", 0, 4, &flags));
    EXPECT_EQ(flags, 0);
}

TEST_F(WebRemotePanelPeer, DisabledPanelRegistersNothingAndATaken8080MovesTheServerTo8081) {
    SetNumberControlPanelDevices(kWebRemotePanel, 0);
    InitWebRemote2Device();
    EXPECT_EQ(IsDeviceRegistered(kWebRemoteDevice), 0);
    EXPECT_EQ(GetRemoteWindowDef()->dialog, nullptr);
    EXPECT_EQ(GetWebServerPort(), 0);

    // 8080 is taken (by this test, or already by another program): the server takes the next
    // free port of 8081 to 8089.
    const int holder = HoldPort(8080);
    const bool next = PortFree(8081);
    UseServerPort(8080, 10);
    SetNumberControlPanelDevices(kWebRemotePanel, 1);
    InitWebRemote2Device();
    const int port = WaitForServerPort();
    if (holder >= 0) ::close(holder);
    ASSERT_GT(port, 8080);
    EXPECT_LE(port, 8089);
    if (next) {
        EXPECT_EQ(port, 8081);
    }
    EXPECT_EQ(GetWebRemoteRecord(0).port, port);
}

}  // namespace
