// The network servers panel of the HUD: the on/off switch, the number of servers, the command
// menu ("Send visfx"), the menu of machines found by service discovery, and one row per server
// with its address (a click edits it) and what its last ping and push said. Drawn with the HUD
// kit by the render task; clicked on the main thread.
#pragma once

#include <cstdint>

#include "shell/window/GenDrawing.h"
#include "shell/window/WindowTypes.h"

namespace orv {

struct MULTI_HUD_SCREENS;

// Click ids of the panel.
enum : int32_t {
    kClickNetServerScroll = 22321,
    kClickNetServerScrollPage = 22322,
    kClickNetServerAddress = 22323,
    kClickNetServerCount = 22324,
    kClickNetServerCommand = 22325,
    kClickNetServerOnOff = 22326,
    kClickNetServerFind = 22327,
};

// Draws the panel into (x, y, width, height) of the HUD window being drawn on the output (the
// Libraries window's "Servers" page, whose click function passes the panel's clicks on).
void DrawNetworkServersPanel(int16_t output, float x, float y, float width, float height);
// The panel's click function.
void HUDClickNetworkServers(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long server,
                            long part, CGRect* box);

// The status word of a server row: "this machine", "online", "answered" (a web server that is not
// one of ours), "no answer" or "" (not pinged yet or no address).
const char* NetworkServerStatusText(int32_t index);

}  // namespace orv
