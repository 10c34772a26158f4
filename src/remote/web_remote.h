// The web remote device (device 79, control panel "Web Remote 2", code 1052): starts the HTTP
// server when its panel is enabled and records the latest connection and message for its panel.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/device_table.h"

namespace orv {

constexpr short kWebRemoteDevice = 79;
constexpr short kWebRemotePanel = 1052;

struct ONE_WEB_REMOTE {
    int16_t remoteFlags = 0;
    uint8_t changed = 0;
    int32_t port = 0;
    int32_t connectionCount = 0;
    char request[256] = {};
    char message[512] = {};
    uint32_t peer = 0;  // IPv4, host order
    double time = 0;
};

short MakeWebRemote2ControlWindow();
void InitWebRemote2Device();
char* Remote2DeviceString(THE_SEQ_CUE* cue, char* text);
short Remote2DeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
void WebServerPortOpen(int16_t instance, int32_t port);
void LogRemoteConnection(const char* request, uint32_t peer);
void LogRemoteMessage(const char* text);
// A copy of instance 0's record (the panel; tests).
ONE_WEB_REMOTE GetWebRemoteRecord(int16_t instance);
int16_t GetNumWebRemotes();
void ResetWebRemoteForTests();

}  // namespace orv
