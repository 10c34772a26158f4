// The TCP/IP port panel: one row per IP port in the devices window (number, address and name,
// connection state, receive and send lamps, byte counts and error codes, a ping button), and
// device 82, which puts the ports in the devices window and on the web control panels; the
// device has no commands and sends nothing.
//
// Main thread only. The drawing reads port fields the port tasks change; a redraw shows whatever
// is current.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>


namespace orv {

struct THE_SEQ_CUE;
struct DEVICE_MESSAGE_ARGS;
struct WINDOWDEF;
struct GRID_VIEW;
struct GRID_ITEM;

constexpr short kTCPIPPanelKind = 2056;
constexpr short kMaxTCPIPPanels = 20;
constexpr short kTCPIPPortDevice = 82;
constexpr short kTCPIPPanelDialog = 295;
constexpr short kTCPIPPanelPicture = 699;

// Declares the panel kind; answers the enabled count of its row (the panel itself follows the
// IP port count).
short MakeTCPIPSerialControlWindow();
// One instance per IP port: the device, its units and the panel window (none without IP ports).
short InitTCPIPDevice();

char* RouterDeviceString(THE_SEQ_CUE* cue, char* text);
short RouterSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
short SetCurrentEditTCPIP(short operation, short instance);
short UpdateDisplayedRouter(WINDOWDEF* window, GRID_VIEW* view, GRID_ITEM* item, short instance, short operation);
short LEDSelected(short message, short code);

// What the panes show for instance `instance` (the texts the drawing functions draw).
struct TCPIP_PANEL_TEXTS {
    std::string number;       // "TCPIP 1"
    std::string info;         // "address:port name"
    std::string connection;   // "" when the port type draws no box
    uint32_t connectionFill = 0;
    std::string ping;         // "Ping OK" / "Ping NO"
    uint32_t pingFill = 0;
    std::string counts;       // first text of the counts pane ("" for none)
    std::string errors;       // second text, 100 pixels further right ("" for none)
};
TCPIP_PANEL_TEXTS TCPIPPanelTexts(short instance);

// The panes' clicks: 2 opens the port setup dialog, 3 pings the port (blocks for up to two
// seconds), 6 resets the byte counts.
void TCPIPPanelClick(short instance, short item);

short GetNumTCPIPPanels();
// The idle pass: the shown port's lamps and status follow the port (nothing while hidden).
void TCPIPPanelIdle(short flags);
void ResetTCPIPPanelForTests();

}  // namespace orv
