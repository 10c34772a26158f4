// The "Serial Port Setup" dialog: every IP port and serial port of the machine in one list, where
// the user edits IP port names, addresses, port numbers and types and serial port settings,
// chooses how many IP ports the machine has (taken at the next start) and confirms. OK writes the
// edits into the ports and restarts them; Cancel leaves the ports as they were.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>


namespace orv {

namespace platform {
struct TbRect;
}
using Rect = platform::TbRect;

struct GRID_ITEM;
struct GRID_VIEW;
struct PULLDOWNMENU;
struct UTMessage;
struct ONE_PORT_ENTRY;

constexpr short kSerialSetupDialog = 146;

// Runs the dialog; 1 when the user confirmed with OK, 0 otherwise (also when it cannot open).
short NewCommsToolboxSerialSetup();

// The IP port count pull-down (0 to 80 ports): texts "No TCPIP Ports", "1 TCPIP Port",
// "%d TCPIP Ports"; the chosen entry becomes the saved count.
short EditTCPIPCountMenu(short operation, PULLDOWNMENU* request);
// The count pane: a click pulls the count menu down; its text says the saved count, the network
// status and this machine's hardware address.
short SerialOptionsChecks(short message, const UTMessage& m);
std::string SerialOptionsText();

// The list's cell drawing and click editing.
const char* PortViewText(GRID_ITEM* cell, short column, uint8_t* scratch);
short PortViewClick(GRID_ITEM* cell, Rect* rect);

// A choice made in a pop-up of the Type column, applied to an entry: for an IP entry the type
// (0, 2, 3 or 1); for a serial entry `area` 0 presets, 1 rate, 2 data bits, 3 stop bits,
// 4 parity, with the chosen item number from 1.
void ApplyPortTypeChoice(ONE_PORT_ENTRY* entry, short area, short item);
// Which area of the Type column a click `x` pixels right of the cell's left edge falls in:
// IP entries 0 address, 1 port number, 2 type menu; serial entries 0-4 as above.
short PortTypeArea(const ONE_PORT_ENTRY& entry, short x);

// The views over the port list (the dialog's and the capture monitor's status view).
GRID_VIEW* PortViewForDialog();
GRID_VIEW* PortViewForStatus();
// The visitor of the port status view: for a row in view, an IP port whose status changed (the
// flag is cleared here) or a serial port that reports a change gets its Port Status cell redrawn.
short UpdateDisplayedSerialPorts(GRID_VIEW* view, GRID_ITEM* cell, short operation);

}  // namespace orv
