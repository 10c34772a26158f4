/*
 * Shows each IP port as a panel row and on the web control panels. InitTCPIPDevice counts the
 * ports, registers the device with one unit per port and opens the panel window. The pane
 * callbacks draw texts that TCPIPPanelTexts builds from a fresh View of the port, and they pass
 * clicks to TCPIPPanelClick. They learn which port is meant from currentEditTCPIP, so that value
 * has to be right before a pane is drawn or clicked. The idle pass and UpdateDisplayedRouter
 * redraw only the lamps and status panes that need it.
 */
#include "devices/framework/tcpip_panel.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/xmldoc.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/ping.h"
#include "devices/framework/ports.h"
#include "devices/framework/services.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/menus.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/TextPicturePanes.h"

namespace orv {
namespace {

constexpr uint32_t kLitFill = 0xff38dcdc;
constexpr uint32_t kUnlitFill = 0xff383b50;
constexpr short kDefaultRowHeight = 30;

short numTCPIP = 0;
// Zero-based instance that the pane callbacks and LEDSelected work on. SetCurrentEditTCPIP changes
// it for good, UpdateDisplayedRouter only for the length of one update.
short currentEditTCPIP = 0;

// One port's fields as the panes use them.
struct PortView {
    // Null when the instance has no port; the other fields then keep their defaults, so callers
    // test this first.
    ONETCPIPPORT* port = nullptr;
    std::string address, name;
    int16_t type = -1;
    bool connected = false;
    std::array<long, 4> codes{};  // init, rx, tx, count
    long tx = 0, rx = 0;
};

// The two strings are copied under settingsLock, and the lock is released before any text is
// formatted or drawn. The other fields are separate atomic loads, so together they need not belong
// to one single moment.
PortView View(short instance) {
    PortView v;
    v.port = GetTCPIPSocketPortForStatus(instance);
    if (v.port == nullptr) return v;
    {
        std::lock_guard<std::mutex> g(v.port->settingsLock);
        v.address = v.port->address;
        v.name = v.port->thePortName;
    }
    v.type = v.port->portType.load();
    v.connected = v.port->connected.load() != 0;
    // The order has to match the Init, Rx, Tx, Cnt order of the format strings given to ErrorText.
    v.codes = {v.port->initError.load(), v.port->rxError.load(), v.port->txError.load(), v.port->countError.load()};
    v.tx = static_cast<long>(v.port->txTotal.load());
    v.rx = static_cast<long>(v.port->rxTotal.load());
    return v;
}

bool AnyError(const PortView& v) {
    for (long c : v.codes)
        if (c != 0) return true;
    return false;
}

// "<prefix> Init:a Rx:b Tx:c Cnt:d" with the codes as texts; `format` takes the lead text and
// the four codes.
std::string ErrorText(const char* format, const char* lead, const PortView& v) {
    char codes[4][64];
    for (size_t i = 0; i < 4; ++i) GetTCPIPErrorCode(v.codes[i], codes[i]);
    char text[512];
    // The format is a run-time argument and must hold exactly five %s: first the lead, then the
    // four codes. Longer results are cut to 511 characters.
    std::snprintf(text, sizeof text, format, lead, codes[0], codes[1], codes[2], codes[3]);
    return text;
}

std::string CountsText(const PortView& v) {
    char text[64];
    std::snprintf(text, sizeof text, "Tx %ld Rx %ld", v.tx, v.rx);
    return text;
}

// Draws the panel picture into the pane's rect (the panes sit on it).
void Background(Rect* r) {
    Rect clip = *r;
    GenDrawPicture(kTCPIPPanelPicture, 0, r, &clip);
}

// Only the left and top edges move by dh and dv; right and bottom stay those of the pane. An empty
// text leaves just the background.
void Text(short font, const std::string& text, const Rect& pane, short dh, short dv) {
    if (text.empty()) return;
    SetDFont(font);
    Rect at = pane;
    at.left = static_cast<short>(at.left + dh);
    at.top = static_cast<short>(at.top + dv);
    DrawGenText(0, text.c_str(), &at, 0, 0, 0, 0);
}

// An empty text draws no box at all, which is how a port type without a connection text leaves its
// pane bare.
void Box(const std::string& text, uint32_t fill, Rect* r) {
    if (text.empty()) return;
    // Filled, framed, rounded, half-transparent fill; text colour code 0, frame colour code 1.
    DrawGenCGTextBox(15, text.c_str(), 16, r, 0, fill, 1);
}

// Message 4 is the draw request and needs a rect. The buttons carry kUBNoErase, so each callback
// paints the panel picture first to cover its former text.
short DrawTCPIPPortNumber(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr) return 0;
    Background(m.rect);
    Text(46, TCPIPPanelTexts(currentEditTCPIP).number, *m.rect, 5, 10);
    return 0;
}

short DrawTCPIPPortInfo(short message, short, const UBMessage& m) {
    // Message 0 is the click. It is handled before the rect test because a click needs no rect.
    if (message == 0) {
        TCPIPPanelClick(currentEditTCPIP, 2);
        return 0;
    }
    if (message != 4 || m.rect == nullptr) return 0;
    Background(m.rect);
    Text(51, TCPIPPanelTexts(currentEditTCPIP).info, *m.rect, 15, 10);
    return 0;
}

short DrawTCPIPPortConnectInfo(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr) return 0;
    Background(m.rect);
    const TCPIP_PANEL_TEXTS t = TCPIPPanelTexts(currentEditTCPIP);
    Box(t.connection, t.connectionFill, m.rect);
    return 0;
}

short DrawTCPIPPingButton(short message, short, const UBMessage& m) {
    if (message == 0) {
        TCPIPPanelClick(currentEditTCPIP, 3);
        return 0;
    }
    if (message != 4 || m.rect == nullptr) return 0;
    Background(m.rect);
    const TCPIP_PANEL_TEXTS t = TCPIPPanelTexts(currentEditTCPIP);
    Box(t.ping, t.pingFill, m.rect);
    return 0;
}

short DrawTCPIPPortStatusInfo(short message, short, const UBMessage& m) {
    if (message == 0) {
        TCPIPPanelClick(currentEditTCPIP, 6);
        return 0;
    }
    if (message != 4 || m.rect == nullptr) return 0;
    Background(m.rect);
    // TCPIP_PANEL_TEXTS does not carry the port type, so it is taken from a view of its own.
    const PortView v = View(currentEditTCPIP);
    const TCPIP_PANEL_TEXTS t = TCPIPPanelTexts(currentEditTCPIP);
    // UDP draws one text in font 46; the others a count text in 31 and the errors in 16 beside it.
    if (v.type == kUDPPort) {
        Text(46, t.counts, *m.rect, 5, 10);
    } else {
        Text(31, t.counts, *m.rect, 5, 10);
        // With no count text, as for a TCP port that is not connected, the errors take over its
        // place: font 31 at offset 5 instead of font 16 at offset 105.
        Text(t.counts.empty() ? 31 : 16, t.errors, *m.rect, static_cast<short>(t.counts.empty() ? 5 : 105), 10);
    }
    return 0;
}

short LEDCallback(short message, short code, const UBMessage&) { return LEDSelected(message, code); }

BUTTON_DEF CustomButton(short item, UBCallback callback) {
    BUTTON_DEF b;
    b.code = item;
    b.callback = callback;
    b.flags = kUBCustomDraw | kUBNoErase;
    return b;
}

// The two lamps differ only in their code and lit icon. kUBAskSelected goes with LEDCallback,
// which answers from the port whether the lamp is lit.
BUTTON_DEF Lamp(short item, short litIcon) {
    BUTTON_DEF b;
    b.code = item;
    b.callback = LEDCallback;
    b.flags = kUBAskSelected | kUBNoErase;
    b.style = 5;
    b.pictureB = 131;
    b.iconBOffset[1] = 8;
    b.selectedIconA = 3;
    b.selectedIconB = litIcon;
    b.selectedIconBOffset[1] = 9;
    return b;
}

USERPICT_DEF MakeRouterPict() {
    USERPICT_DEF d;
    d.picture = d.selectedPicture = kTCPIPPanelPicture;
    d.code = 8;
    return d;
}

USERPICT_DEF TheRouterPict = MakeRouterPict();
// Positions matter: gPanes points at these entries by index, and UpdateDisplayedRouter takes entry
// 5 as the receive lamp and entry 6 as the transmit lamp.
std::array<BUTTON_DEF, 7> gButtons = {
    CustomButton(4, DrawTCPIPPortNumber),  CustomButton(2, DrawTCPIPPortInfo),
    CustomButton(5, DrawTCPIPPortConnectInfo), CustomButton(3, DrawTCPIPPingButton),
    CustomButton(6, DrawTCPIPPortStatusInfo), Lamp(1, 231), Lamp(7, 135),
};

// The first number of each row equals the code of the definition it points to.
// WDRedrawWindowItemList is given these numbers, so a renumbered pane must change there as well.
std::array<WDLISTITEM, 8> gPanes = {{
    // The ground has no dialog item of its own: an item covering the panel would take every click.
    {8, 8, 0, &TheRouterPict, 0, 0, 760, 30},
    {4, 1, 0, &gButtons[0], 0, 0, 0, 0},
    {2, 1, 0, &gButtons[1], 0, 0, 0, 0},
    {5, 1, 0, &gButtons[2], 0, 0, 0, 0},
    {3, 1, 0, &gButtons[3], 0, 0, 0, 0},
    {6, 1, 0, &gButtons[4], 0, 0, 0, 0},
    {1, 1, 0, &gButtons[5], 0, 0, 0, 0},
    {7, 1, 0, &gButtons[6], 0, 0, 0, 0},
}};

// A function rather than a plain initialiser, because ResetTCPIPPanelForTests builds a fresh
// definition with it.
WINDOWDEF MakeRouterWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kTCPIPPanelDialog;
    // Shown like the other device panels (the devices window shows each as a window of its own).
    wd.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    wd.paneCount = static_cast<short>(gPanes.size());
    wd.panes = gPanes.data();
    wd.windowID = 2053;
    wd.menuGroup = 3;
    // Gives the window the same current instance that the pane callbacks read.
    wd.currentInstance = SetCurrentEditTCPIP;
    wd.updateCallback = UpdateDisplayedRouter;
    return wd;
}

WINDOWDEF RouterWindowDef = MakeRouterWindowDef();

// The interface timer's pass: the shown port's lamps and status follow the port.
void PanelIdle() {
    DialogPtr d = RouterWindowDef.dialog;
    // Hosted in the devices window the dialog stays hidden: the rows update themselves there.
    if (d == nullptr || !platform::WindowAlive(d) || !d->Visible()) return;
    platform::PortSaver keep;
    // The lamps are drawn without naming a window, so the dialog's port has to be current before
    // the update.
    platform::SetCurrentPort(&d->GetPort());
    UpdateDisplayedRouter(&RouterWindowDef, nullptr, nullptr, currentEditTCPIP, 5);
}

// Falls back to 30 when the picture is absent or has no positive height, so a row never collapses.
short RowHeight() {
    const platform::PictureResource* picture = platform::FindPicture(kTCPIPPanelPicture);
    return picture && picture->height > 0 ? static_cast<short>(picture->height) : kDefaultRowHeight;
}

}  // namespace

void TCPIPPanelIdle(short) { PanelIdle(); }

// The number is filled even without a port: instance 0 gives "TCPIP 1" while the other texts stay
// empty and the fills 0.
TCPIP_PANEL_TEXTS TCPIPPanelTexts(short instance) {
    TCPIP_PANEL_TEXTS t;
    char text[600];
    std::snprintf(text, sizeof text, "TCPIP %d", instance + 1);
    t.number = text;
    const PortView v = View(instance);
    if (v.port == nullptr) return t;
    // An empty address, port 8000 and the name Desk give "no Address:8000 Desk".
    std::snprintf(text, sizeof text, "%s:%d %s", v.address.empty() ? "no Address" : v.address.c_str(),
                  static_cast<int>(v.port->tcpPort.load()), v.name.c_str());
    t.info = text;

    switch (v.type) {
    case kTCPClientPort: t.connection = v.connected ? "Connected" : "no Connect"; break;
    case kUDPPort: t.connection = "UDP"; break;
    case kTCPServerPort: t.connection = v.connected ? "Connected" : "Waiting"; break;
    case kHTTPClientPort: t.connection = v.connected ? "Connected" : "Off"; break;
    default: break;
    }
    // UDP is lit whatever the connected flag says; the other types are lit only while connected.
    t.connectionFill = (v.connected || v.type == kUDPPort) ? kLitFill : kUnlitFill;

    // A result of 0 means success, but it counts only once a ping has been made; before that the
    // button reads "Ping NO".
    const bool pingOk = v.port->pingCount.load() > 0 && v.port->pingResult.load() == 0;
    t.ping = pingOk ? "Ping OK" : "Ping NO";
    t.pingFill = pingOk ? kLitFill : kUnlitFill;

    const std::string counts = CountsText(v);
    switch (v.type) {
    // The counts become the lead text, so both parts share one string: counts "Tx 12 Rx 3" give
    // "Tx 12 Rx 3 ( Init:a Rx:b Tx:c Cnt:d)". The closing bracket comes from the format. The
    // errors field stays empty.
    case kUDPPort:
        // "<counts> (<empty> Init:.. Rx:.. Tx:.. Cnt:..)" when any code is set.
        t.counts = AnyError(v) ? ErrorText("%s Init:%s Rx:%s Tx:%s Cnt:%s)", (counts + " (").c_str(), v) : counts;
        break;
    // Counts and codes are both shown here, even when all codes are zero.
    case kHTTPClientPort:
        t.counts = counts;
        t.errors = ErrorText("(%s: Init:%s Rx:%s Tx:%s Cnt:%s)", "", v);
        break;
    case kTCPClientPort:
    case kTCPServerPort:
        // A connected port shows its counts, and the codes only if one is set. An unconnected one
        // shows the codes alone, which moves them to the left in the pane.
        if (v.connected) {
            t.counts = counts;
            if (AnyError(v)) t.errors = ErrorText("(%s: Init:%s Rx:%s Tx:%s Cnt:%s)", "", v);
        } else {
            t.errors = ErrorText("(%s: Init:%s Rx:%s Tx:%s Cnt:%s)", "", v);
        }
        break;
    default: break;
    }
    return t;
}

void TCPIPPanelClick(short instance, short item) {
    ONETCPIPPORT* port = GetTCPIPSocketPortForStatus(instance);
    if (port == nullptr) return;
    switch (item) {
    case 2: MenuActions().NewCommsToolboxSerialSetup(); break;
    case 3: {
        // The address is copied so that settingsLock is free again before the ping, which can wait
        // two seconds; otherwise a task wanting the lock would wait too.
        std::string address;
        {
            std::lock_guard<std::mutex> g(port->settingsLock);
            address = port->address;
        }
        // One echo request and a two-second wait; the interface waits with it.
        port->pingResult.store(SimplePing(address.c_str(), 1, 2, nullptr));
        // Raised after the result is stored. TCPIPPanelTexts reads the count first and the result
        // second, so a count above zero comes with a stored result.
        port->pingCount.fetch_add(1);
        break;
    }
    case 6:
        // Only the byte totals restart; the error codes are kept.
        port->txTotal.store(0);
        port->rxTotal.store(0);
        break;
    default: break;
    }
}

// InitTCPIPDevice is handed over as a callback, and its return value is dropped.
short MakeTCPIPSerialControlWindow() {
    return RegisterControlPanel(kTCPIPPanelKind, kMaxTCPIPPanels, "TCPIP Serial port#Quorla# #Serial input/output",
                                [] { InitTCPIPDevice(); });
}

short InitTCPIPDevice() {
    // The instances follow the IP ports, whatever the kind's row in the enable table says.
    numTCPIP = getTCPIPSerialPortCount();
    // A count of zero or less is stored as 0, and neither the device nor a window is set up.
    if (numTCPIP <= 0) {
        numTCPIP = 0;
        return 0;
    }
    CONTROL_DEVICE record{};
    record.DeviceString = RouterDeviceString;
    record.DeviceMessages = RouterSerialDeviceMessages;
    record.window = &RouterWindowDef;
    RegisterDevice(kTCPIPPortDevice, &record, 0);
    for (short i = 0; i < numTCPIP; ++i) AddDeviceControlPanel(kTCPIPPortDevice, i);
    // Without a started toolbox or the dialog template the device and its units stay registered;
    // only the window is left out.
    if (!platform::ToolboxStarted() || !platform::FindDialogTemplate(kTCPIPPanelDialog)) return 0;
    return WDOpenWindow(&RouterWindowDef);
}

// The text buffer needs at least 18 bytes, the terminator included; a null buffer is handed back
// untouched.
char* RouterDeviceString(THE_SEQ_CUE*, char* text) {
    if (text) std::strcpy(text, "TCPIP Serial port");
    return text;
}

short RouterSerialDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args) {
    switch (message) {
    case kDeviceMsgRowHeight: return RowHeight();
    case kDeviceMsgWebPanel: {
        if (args == nullptr || args->stream == nullptr) return 0;
        const PortView v = View(args->unit);
        if (v.port == nullptr) return 0;
        auto button = [&](const std::string& text, int32_t style) {
            // The port's name and address are texts a user typed: the page shows them as text.
            const std::string cut = text.substr(0, 255);
            // The text is cut to 255 characters before it is escaped, so the cut cannot fall
            // inside an escape sequence.
            std::vector<char> escaped(kXmlEscapeBufferSize);
            DeviceWebPanels().InsertHTMLDeviceCommandButton(args->stream, EscapeXMLStringOutput(escaped.data(), cut.c_str(), 0),
                                                            0, 0, 0, 0, 0, style);
        };
        char text[600];
        std::snprintf(text, sizeof text, "%d", args->unit + 1);
        button(text, 5);
        // An empty address stays empty here, unlike in the panel: port 8000 named Desk reads
        // ":8000 Desk".
        std::snprintf(text, sizeof text, "%s:%d %s", v.address.c_str(), static_cast<int>(v.port->tcpPort.load()),
                      v.name.c_str());
        button(text, 8);
        std::fputs("<p></p>\n", args->stream);
        button(CountsText(v), 5);
        // The web page lists the codes for every port type, set or not.
        button(ErrorText("Err %s: Init:%s Rx:%s Tx:%s Cnt:%s", "", v), 5);
        return 0;
    }
    default: return 0;
    }
}

// Operations 1 and 4 read, 2 and 3 write. The instance is not range-checked here; the users of it
// look up the port and test for null.
short SetCurrentEditTCPIP(short operation, short instance) {
    switch (operation) {
    case 1:
    case 4: return currentEditTCPIP;
    case 2:
    case 3: currentEditTCPIP = instance; return 0;
    default: return 0;
    }
}

short UpdateDisplayedRouter(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short instance, short) {
    ONETCPIPPORT* port = GetTCPIPSocketPortForStatus(instance);
    if (port == nullptr) return 0;
    // The redraws below can call back into LEDSelected and the pane callbacks, which read the
    // current instance, so it is switched to the updated port meanwhile.
    const short saved = currentEditTCPIP;
    currentEditTCPIP = instance;
    WINDOWDEF* wd = window ? window : &RouterWindowDef;
    // A lamp is redrawn only when its activity changed. Its state comes from the same rxShown and
    // txShown fields that LEDSelected reports, so both ways of drawing agree.
    if (IsTCPIPActivityChanged(port, true)) UBXDrawSelect(&gButtons[5], port->rxShown != 0);
    if (IsTCPIPActivityChanged(port, false)) UBXDrawSelect(&gButtons[6], port->txShown != 0);
    // Cleared only by the port list, so once set these two are redrawn at every refresh.
    if (port->statusChanged.load() != 0) WDRedrawWindowItemList(wd, 1, {6, 5});
    // The null return comes before the switch, so every path that changed the instance restores
    // it.
    currentEditTCPIP = saved;
    return 0;
}

// Message 5 asks whether a lamp is lit: code 1 is receive, code 7 transmit. Anything else answers
// 0.
short LEDSelected(short message, short code) {
    if (message != 5) return 0;
    ONETCPIPPORT* port = GetTCPIPSocketPortForStatus(currentEditTCPIP);
    if (port == nullptr) return 0;
    if (code == 1) return port->rxShown != 0;
    if (code == 7) return port->txShown != 0;
    return 0;
}

short GetNumTCPIPPanels() { return numTCPIP; }

void ResetTCPIPPanelForTests() {
    // The window goes first, because rebuilding the definition loses the dialog pointer needed to
    // dispose of it.
    if (RouterWindowDef.dialog) WDDisposeWindow(&RouterWindowDef);
    RouterWindowDef = MakeRouterWindowDef();
    numTCPIP = 0;
    currentEditTCPIP = 0;
}

}  // namespace orv
