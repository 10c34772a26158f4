// The web remote device: registration, start of the server, the panel's records and settings.
#include "remote/web_remote.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/logs.h"
#include "core/prefs.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "platform/net/netpolicy.h"
#include "remote/http_server.h"

namespace orv {
namespace {

std::mutex gRemoteLock;  // the server task writes, the main thread reads
std::array<ONE_WEB_REMOTE, 1> TheRemotes{};
int16_t numRemote = 0;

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
    RegisterDevice(kWebRemoteDevice, &record, 0);
    for (short i = 0; i < n; ++i) {
        AddDeviceControlPanel(kWebRemoteDevice, i);
        SetupWebServer2(i);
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
    default:
        return 0;
    }
}

void WebServerPortOpen(int16_t instance, int32_t port) {
    std::lock_guard<std::mutex> g(gRemoteLock);
    if (instance >= 0 && instance < numRemote) TheRemotes[static_cast<size_t>(instance)].port = port;
}

void LogRemoteConnection(const char* request, uint32_t peer) {
    std::lock_guard<std::mutex> g(gRemoteLock);
    ONE_WEB_REMOTE& r = TheRemotes[0];
    std::snprintf(r.request, sizeof r.request, "%s", request ? request : "");
    r.peer = peer;
    ++r.connectionCount;
    r.time = getFloatTimeSecsNow();
    r.changed = 1;
}

void LogRemoteMessage(const char* text) {
    std::lock_guard<std::mutex> g(gRemoteLock);
    ONE_WEB_REMOTE& r = TheRemotes[0];
    std::snprintf(r.message, sizeof r.message, "%s", text ? text : "");
    r.changed = 1;
}

ONE_WEB_REMOTE GetWebRemoteRecord(int16_t instance) {
    std::lock_guard<std::mutex> g(gRemoteLock);
    if (instance < 0 || instance >= static_cast<int16_t>(TheRemotes.size())) return {};
    return TheRemotes[static_cast<size_t>(instance)];
}

int16_t GetNumWebRemotes() {
    std::lock_guard<std::mutex> g(gRemoteLock);
    return numRemote;
}

void ResetWebRemoteForTests() {
    std::lock_guard<std::mutex> g(gRemoteLock);
    TheRemotes.fill(ONE_WEB_REMOTE{});
    numRemote = 0;
}

}  // namespace orv
