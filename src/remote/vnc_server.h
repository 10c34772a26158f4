// The VNC preview server (device 78, control panel "VNC Server", code 1053): a view-only RFB
// server on its own task that shows viewers small pictures of the first three layers, one viewer
// at a time. Where it listens is a setting ("vncserver/bindAddress", default 127.0.0.1, and
// "vncserver/port", default 55900). Listening anywhere but on loopback takes a password: the
// file named by "vncserver/passwordFile" (the 8-byte form "vncpasswd -f" writes, readable by
// its owner only); the password itself is never logged or shown.
//
// Threads: the server task serves the viewers and writes the status record; the panel, the
// settings and the device messages run on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"
#include "remote/vnc_protocol.h"
#include "shell/window/WindowContents.h"

namespace orv {

constexpr short kVNCServerDevice = 78;
constexpr short kVNCServerPanel = 1053;

// The status record of the panel instance.
struct ONE_VNC_REMOTE {
    int16_t remoteFlags = 0;
    uint8_t redraw = 0;
    ENCODED_SMPTE_FRAME connectionTime{};  // time of day of the last served update
    int32_t connectionCount = 0;           // served update requests
    char kind[256] = {};
    char lastMessage[516] = {};
    uint32_t clientAddress = 0;  // IPv4, host order
};

// What the server was started with (read from the settings by InitVNCServerRemoteDevice).
struct VNC_SERVER_SETTINGS {
    uint32_t bindAddress = 0x7F000001u;
    int32_t port = 55900;
    std::string password;  // empty: none
    int32_t handshakeSeconds = 10;
    int32_t idleSeconds = 60;
    int32_t failuresBeforePause = 5;
    int32_t pauseSeconds = 10;
};

short MakeVNCServerRemoteControlWindow();
void InitVNCServerRemoteDevice();

// The settings as the device reads them from the main settings file; false (with a start-up log
// line saying why) when the server must not start: a bind address that is not an IPv4 address,
// a port outside 1..65535, a password file that cannot be read, is open to others or is not a
// password file, or an address other than loopback without a password.
bool ReadVNCServerSettings(VNC_SERVER_SETTINGS* out);

// Starts the server task with these settings (once; later calls change nothing). Answers 0.
int32_t SetupVNCServer(const VNC_SERVER_SETTINGS& settings);
// Ends the task and its connection and waits for it (shut-down, tests).
void StopVNCServer();
// The port the server listens on; 0 while it does not.
int32_t GetVNCServerPort();

// Stores a line as the status record's last message (cut to 515 characters, the redraw flag
// set); with the fixed setting "debug_vnc" also on standard output.
void debugVNCServer(const std::string& line);
void LogVNCServerConnection(const char* kind, uint32_t address);
ONE_VNC_REMOTE GetVNCServerRecord();
void ResetVNCServerForTests();

namespace vnc {
// The device's operations and its panel's panes (the web remote has its own of these names).
char* Remote2DeviceString(THE_SEQ_CUE* cue, char* text);
short Remote2DeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
// Pane callbacks: message 4 draws into the rectangle; 1 is a click (status pane: opens the
// machine's own web page).
short Remote2Messages(short message, Rect* r);
short Remote2Status(short message, Rect* r);
// Redraws the connection pane of an instance whose record changed since it was last drawn.
short UpdateDisplayed(WINDOWDEF* wd, GRID_VIEW* view, GRID_ITEM* item, short instance, short unused);
// The interface timer's pass over the open panel.
void VNCServerPanelIdle(short flags);
}  // namespace vnc

}  // namespace orv
