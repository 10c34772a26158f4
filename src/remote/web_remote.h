// The web remote device (device 79, control panel "Web Remote 2", code 1052): starts the HTTP
// server when its panel is enabled, records the latest connection and message for its panel,
// advertises the server by service discovery and opens the machine's own pages in a browser.
//
// Threads: the server task records connections and messages; the panel, the settings and the
// advertising run on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "shell/window/WindowContents.h"

namespace orv {

struct BONJOUR_SERVICE;

constexpr short kWebRemoteDevice = 79;
constexpr short kWebRemotePanel = 1052;
constexpr short kWebRemoteDialog = 1052;   // the panel's dialog template
constexpr short kWebRemotePicture = 1052;  // TheRemotePict: its height is the panel height

struct ONE_WEB_REMOTE {
    int16_t remoteFlags = 0;
    uint8_t changed = 0;
    ENCODED_SMPTE_FRAME time{};  // time of day of the latest request
    int32_t port = 0;
    int32_t connectionCount = 0;
    char request[256] = {};
    char message[512] = {};
    uint32_t peer = 0;  // IPv4, host order
    BONJOUR_SERVICE* service = nullptr;  // the advertised server; null when not advertised
};

short MakeWebRemote2ControlWindow();
// The idle pass: the open panel shows the latest connection of each instance.
void WebRemotePanelIdle(short flags);
void InitWebRemote2Device();
char* Remote2DeviceString(THE_SEQ_CUE* cue, char* text);
short Remote2DeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
void WebServerPortOpen(int16_t instance, int32_t port);
void LogRemoteConnection(const char* request, uint32_t peer);
void LogRemoteMessage(const char* text);

// Advertises the server (type "_http._tcp.") on instance 0's port and starts browsing for the
// other machines' servers; nothing without an instance, a port or service discovery.
void OpenBonjourPortOnOrvws();
bool IsWebRemoteAdvertised();

// Opens one of this machine's own pages in the default browser: http://127.0.0.1:PORT/path.
// Only a plain page path is taken (letters, digits and "/._-~", no ".." step); nothing opens
// before the server has a port. True when the browser was started.
bool OpenUpOrvws(const char* pagePath);
// The program that opens pages ("xdg-open"); tests put a recorder in its place.
void SetWebPageOpenerForTests(const std::string& program);

// The panel: picture pane, connection pane (item 2) and status pane (item 3).
WINDOWDEF* GetRemoteWindowDef();
short GetRemotePanelHeight();
// Pane callbacks: message 4 draws into the pane's rectangle, 1 is a click (status pane).
short Remote2Messages(short message, Rect* r);
short Remote2Status(short message, Rect* r);
// The panel's periodic update: redraws the connection pane of an instance whose record changed.
short UpdateDisplayed(WINDOWDEF* wd, GRID_VIEW* view, GRID_ITEM* item, short instance, short unused);

// A copy of an instance's record (the panel; tests).
ONE_WEB_REMOTE GetWebRemoteRecord(int16_t instance);
// The server panels' status line: "Waiting for connections to A.B.C.D Port N (http)" with this
// machine's address and the web server's own port, or "network not available".
std::string WebServerStatusLine();
int16_t GetNumWebRemotes();
void ResetWebRemoteForTests();

}  // namespace orv
