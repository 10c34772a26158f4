// The web remote device: registration, start of the server, the panel and its records, the
// settings, service discovery and opening the machine's own pages.
#include "remote/web_remote.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "control/control_seams.h"
#include "shell/fonts.h"
#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/net/bonjour.h"
#include "platform/files/files.h"
#include "platform/net/netpolicy.h"
#include "platform/toolbox/toolbox.h"
#include "remote/http_server.h"
#include "remote/server_panel.h"
#include "sequencer/playbar.h"
#include "shell/eventloop.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/TextPicturePanes.h"

namespace orv {
namespace {

std::mutex gRemoteLock;  // the server task writes, the main thread reads
std::array<ONE_WEB_REMOTE, 1> TheRemotes{};
int16_t numRemote = 0;
// Browser records of the instances (main thread only).
std::array<BONJOUR_BROWSER, 1> gBrowsers;
short currentEdit = 0;
bool gPanelOpen = false;

std::mutex gOpenerLock;
std::string gOpener = "xdg-open";

// The panel keeps this height when its picture is missing.
constexpr short kRemotePanelDefaultHeight = 90;

// The connection line and the status line are drawn by the panel itself; a click on the status
// line opens the remote's page in the browser.
short ConnectionText(short message, const UTMessage& m) {
    if (message == 1) Remote2Messages(4, m.rect);
    return 0;
}

short StatusText(short message, const UTMessage& m) {
    if (message == 1) Remote2Status(4, m.rect);
    if (message == 3) Remote2Status(1, m.rect);
    return 0;
}

short SetCurrentEdit(short op, short instance) {
    if (op == 1 && instance >= 0 && instance < numRemote) currentEdit = instance;
    return currentEdit;
}

// The panel: its picture, the connection pane and the status line.
SERVER_PANEL gPanel(kWebRemoteDialog, ConnectionText, StatusText, SetCurrentEdit, UpdateDisplayed);
WINDOWDEF& RemoteWindowDef = gPanel.window;

// The interface timer's pass: the panel shows the latest connection of each instance.
void RemotePanelIdle() {
    if (!gPanelOpen) return;  // the panel is not open
    for (short i = 0; i < numRemote; ++i) UpdateDisplayed(&RemoteWindowDef, nullptr, nullptr, i, 0);
}

// A page path of this machine's own pages: plain path characters only and no ".." step, so the
// address handed to the browser can only name a page of this server.
bool PagePathAcceptable(const std::string& path) {
    if (path.size() > 200) return false;
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '.' || c == '-' || c == '_' || c == '~';
        if (!plain) return false;
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// This machine's address as the status line shows it: the network address of the pixel
// mapping's Art-Net settings, else the address the server listens on, else loopback.
// Where browsers reach the web server: the address it listens on when that is one address (the
// loopback address of a loopback-only machine), else this machine's network address.
uint32_t MachineAddress() {
    const uint32_t bound = platform::net::ApplyNetworkPolicy(GetWebServerSettings().bindAddress, platform::net::AddressUse::Bind);
    if (bound != 0) return bound;
    const uint32_t address = ControlPixelMap().GetMachineArtnetTCPIPfAddress();
    return address ? address : 0x7F000001u;
}

}  // namespace

short MakeWebRemote2ControlWindow() {
    return RegisterControlPanel(kWebRemotePanel, 1, "Web Remote 2/http server#www#http#Orvane web server",
                                InitWebRemote2Device);
}

void InitWebRemote2Device() {
    short n = GetNumberControlPanelDevices(kWebRemotePanel);
    if (n > 1) n = 1;
    {
        std::lock_guard<std::mutex> g(gRemoteLock);
        numRemote = n;
    }
    if (n <= 0) return;
    // Where the server listens is a setting: all interfaces unless the settings name one
    // address (the demo folder uses 127.0.0.1). The network policy may narrow it further.
    char address[64] = {};
    if (GetCStringPreferences(kPrefsSettings, "wwwremote2/bindAddress", address, sizeof address) && address[0]) {
        uint32_t bind = 0;
        WEB_SERVER_SETTINGS s = GetWebServerSettings();
        if (platform::net::ParseDottedIPv4(address, &bind)) {
            s.bindAddress = bind;
            SetWebServerSettings(s);
        } else {
            printToLog(kLogWrite, kLogStartup, 0, 0, "wwwremote2/bindAddress \"%.40s\" is not an IPv4 address: ignored", address);
        }
    }
    CONTROL_DEVICE record{};
    record.DeviceString = Remote2DeviceString;
    record.DeviceMessages = Remote2DeviceMessages;
    record.commandCount = 1;
    record.deviceNumber = kWebRemoteDevice;
    record.window = &RemoteWindowDef;
    RegisterDevice(kWebRemoteDevice, &record, 0);
    for (short i = 0; i < n; ++i) {
        AddDeviceControlPanel(kWebRemoteDevice, i);
        SetupWebServer2(i);
    }
    // The panel opens where the window toolkit runs and its dialog exists; the server runs
    // either way.
    if (platform::ToolboxStarted() && platform::FindDialogTemplate(RemoteWindowDef.dialogID)) {
        WDOpenWindow(&RemoteWindowDef);
        gPanelOpen = true;
    }
}

char* Remote2DeviceString(THE_SEQ_CUE*, char* text) {
    if (text) std::strcpy(text, "web remote 2");
    return text;
}

short Remote2DeviceMessages(short message, const DEVICE_MESSAGE_ARGS*) {
    const int16_t n = GetNumWebRemotes();
    switch (message) {
    case kDeviceMsgLoadSettings:
        for (int16_t i = 0; i < n; ++i) {
            int16_t flags = 0;
            if (GetIntegerWithKeyIndexPreferences(kPrefsSettings, "wwwremote2/remoteFlags", i, 2, &flags)) {
                std::lock_guard<std::mutex> g(gRemoteLock);
                TheRemotes[static_cast<size_t>(i)].remoteFlags = flags;
            }
        }
        return 0;
    case kDeviceMsgShutDown:
        for (int16_t i = 0; i < n; ++i) {
            BONJOUR_SERVICE* service = nullptr;
            {
                std::lock_guard<std::mutex> g(gRemoteLock);
                std::swap(service, TheRemotes[static_cast<size_t>(i)].service);
            }
            if (service) {
                BonjourServiceBrowserClose(&gBrowsers[static_cast<size_t>(i)]);
                BonjourOutOff(service);
            }
        }
        gPanelOpen = false;
        // The server task is joined before anything it uses goes away.
        StopWebServer();
        [[fallthrough]];
    case kDeviceMsgSaveSettings:
        for (int16_t i = 0; i < n; ++i) {
            int16_t flags;
            {
                std::lock_guard<std::mutex> g(gRemoteLock);
                flags = TheRemotes[static_cast<size_t>(i)].remoteFlags;
            }
            SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "wwwremote2/remoteFlags", i, flags);
        }
        return 0;
    case kDeviceMsgRowHeight:
        return GetRemotePanelHeight();
    default:
        return 0;
    }
}

void WebServerPortOpen(int16_t instance, int32_t port) {
    std::lock_guard<std::mutex> g(gRemoteLock);
    if (instance >= 0 && instance < numRemote) TheRemotes[static_cast<size_t>(instance)].port = port;
}

void LogRemoteConnection(const char* request, uint32_t peer) {
    ENCODED_SMPTE_FRAME now{};
    GetTimeOfDay(&now);
    std::lock_guard<std::mutex> g(gRemoteLock);
    ONE_WEB_REMOTE& r = TheRemotes[0];
    std::snprintf(r.request, sizeof r.request, "%s", request ? request : "");
    r.peer = peer;
    ++r.connectionCount;
    r.time = now;
    r.changed = 1;
}

void LogRemoteMessage(const char* text) {
    std::lock_guard<std::mutex> g(gRemoteLock);
    ONE_WEB_REMOTE& r = TheRemotes[0];
    std::snprintf(r.message, sizeof r.message, "%s", text ? text : "");
    r.changed = 1;
}

void OpenBonjourPortOnOrvws() {
    int32_t port = 0;
    {
        std::lock_guard<std::mutex> g(gRemoteLock);
        if (numRemote <= 0 || TheRemotes[0].service != nullptr) return;
        port = TheRemotes[0].port;
    }
    if (port <= 0) return;
    BONJOUR_SERVICE* service = BonjourOutOnPort("_http._tcp.", static_cast<uint16_t>(port));
    {
        std::lock_guard<std::mutex> g(gRemoteLock);
        TheRemotes[0].service = service;
    }
    BonjourServiceBrowserOpen(&gBrowsers[0], "_http._tcp.", "");
}

bool IsWebRemoteAdvertised() {
    std::lock_guard<std::mutex> g(gRemoteLock);
    return TheRemotes[0].service != nullptr;
}

void SetWebPageOpenerForTests(const std::string& program) {
    std::lock_guard<std::mutex> g(gOpenerLock);
    gOpener = program.empty() ? "xdg-open" : program;
}

bool OpenUpOrvws(const char* pagePath) {
    int32_t port = 0;
    {
        std::lock_guard<std::mutex> g(gRemoteLock);
        port = numRemote > 0 ? TheRemotes[0].port : 0;
    }
    if (port <= 0) return false;
    std::string path = pagePath ? pagePath : "";
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    // The browser is handed one argument, never a shell line, and only an address of this
    // machine's own server: a page path with anything but plain path characters is refused.
    if (!PagePathAcceptable(path)) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "OpenUpOrvws: page path refused: \"%.60s\"", path.c_str());
        return false;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    std::string opener;
    {
        std::lock_guard<std::mutex> g(gOpenerLock);
        opener = gOpener;
    }
    if (!platform::files::OpenWithDesktop(url, opener)) {
        printToLog(kLogWrite, kLogStartup, 0, 0, "OpenUpOrvws: could not start %s for %s", opener.c_str(), url.c_str());
        return false;
    }
    return true;
}

WINDOWDEF* GetRemoteWindowDef() { return &RemoteWindowDef; }

short GetRemotePanelHeight() {
    const platform::PictureResource* picture = platform::FindPicture(kWebRemotePicture);
    return picture && picture->height > 0 ? picture->height : kRemotePanelDefaultHeight;
}

short Remote2Messages(short message, Rect* r) {
    if (message != 4 || r == nullptr) return 0;
    const ONE_WEB_REMOTE remote = GetWebRemoteRecord(currentEdit);
    char timeText[32];
    ConvertTickCountToTimeCodeString(&remote.time, timeText);
    char first[160];
    std::snprintf(first, sizeof first, "Connect %d.%d.%d.%d   Time %s   # %ld", (remote.peer >> 24) & 255,
                  (remote.peer >> 16) & 255, (remote.peer >> 8) & 255, remote.peer & 255, timeText,
                  static_cast<long>(remote.connectionCount));
    char third[600];
    std::snprintf(third, sizeof third, "%s", remote.message);
    BlankNonAsciiChars(third);
    DrawServerPanelLines(r, first, remote.request, third);
    return 0;
}

std::string WebServerStatusLine() {
    const ONE_WEB_REMOTE remote = GetWebRemoteRecord(0);
    if (remote.port <= 0) return "network not available";
    const uint32_t a = MachineAddress();
    char text[160];
    std::snprintf(text, sizeof text, "Waiting for connections to %u.%u.%u.%u Port %d (http)", (a >> 24) & 255,
                  (a >> 16) & 255, (a >> 8) & 255, a & 255, remote.port);
    return text;
}

short Remote2Status(short message, Rect* r) {
    if (message == 1) {
        OpenUpOrvws("");
        return 0;
    }
    if (message != 4 || r == nullptr) return 0;
    DrawServerPanelStatus(r, WebServerStatusLine().c_str());
    return 0;
}

short UpdateDisplayed(WINDOWDEF* wd, GRID_VIEW*, GRID_ITEM*, short instance, short) {
    if (instance < 0 || instance >= numRemote) return 0;
    {
        std::lock_guard<std::mutex> g(gRemoteLock);
        if (!TheRemotes[static_cast<size_t>(instance)].changed) return 0;
        TheRemotes[static_cast<size_t>(instance)].changed = 0;
    }
    const short saved = currentEdit;
    currentEdit = instance;
    WDRedrawWindowItem(wd ? wd : &RemoteWindowDef, 2, 1);
    currentEdit = saved;
    return 1;
}

ONE_WEB_REMOTE GetWebRemoteRecord(int16_t instance) {
    std::lock_guard<std::mutex> g(gRemoteLock);
    if (instance < 0 || instance >= static_cast<int16_t>(TheRemotes.size())) return {};
    return TheRemotes[static_cast<size_t>(instance)];
}

void WebRemotePanelIdle(short) { RemotePanelIdle(); }

int16_t GetNumWebRemotes() {
    std::lock_guard<std::mutex> g(gRemoteLock);
    return numRemote;
}

void ResetWebRemoteForTests() {
    gPanelOpen = false;
    for (size_t i = 0; i < TheRemotes.size(); ++i) {
        BONJOUR_SERVICE* service = nullptr;
        {
            std::lock_guard<std::mutex> g(gRemoteLock);
            std::swap(service, TheRemotes[i].service);
        }
        if (service) BonjourOutOff(service);
        BonjourServiceBrowserClose(&gBrowsers[i]);
    }
    if (RemoteWindowDef.dialog) WDDisposeWindow(&RemoteWindowDef);
    gPanel.ResetWindow();
    std::lock_guard<std::mutex> g(gRemoteLock);
    TheRemotes.fill(ONE_WEB_REMOTE{});
    numRemote = 0;
    currentEdit = 0;
    SetWebPageOpenerForTests("");
}

}  // namespace orv
