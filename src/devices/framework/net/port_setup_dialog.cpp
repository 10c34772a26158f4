/*
 * Runs a modal dialog over the shared list of port entries, and draws and edits its rows.
 * NewCommsToolboxSerialSetup rebuilds the list, opens the window and handles events until `hit`
 * becomes 1 or 2; meanwhile the grid views use PortViewText to paint cells and PortViewClick to
 * edit them. Edits go into the ONE_PORT_ENTRY elements, while the status cells of IP ports read
 * the live port records. Only a hit of 1 goes on to ApplySerialPortSetup. The saved IP port count
 * is the exception: it is stored as soon as it is chosen, so leaving the dialog with 2 does not
 * undo it.
 */
#include "devices/framework/net/port_setup_dialog.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lists.h"
#include "devices/framework/identity.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/net/port_list.h"
#include "devices/framework/serialports.h"
#include "devices/framework/services.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/message_window.h"
#include "shell/window/DialogItems.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/Menus.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {
namespace {

constexpr short kTypeMenu = 2310;  // built here: the four IP port types
// Indexed by the area number PortTypeArea returns for a serial entry. The same number picks the
// left edge below and the case in ApplyPortTypeChoice, so a change of order must be made in all
// three.
constexpr std::array<short, 5> kSerialMenus = {214, 230, 212, 209, 211};  // presets, rate, bits, stop, parity
// Pixels from the cell's left edge, in ascending order, which PortTypeArea relies on.
// DrawSerialSettings repeats 35, 70, 105 and 135 as plain numbers; if the two differ, a click
// changes another field than the one under the pointer.
constexpr std::array<short, 5> kSerialAreaLeft = {0, 35, 70, 105, 135};
// Click limits that go with the text positions in PortViewText: the address is drawn at 4, the
// port number at 124 and the type at 156, so 0-119, 120-149 and 150 upwards each hold one of them.
constexpr short kIPAddressWidth = 120;
constexpr short kIPPortNumberEnd = 150;

// The selection mark is in the entry itself, so both views over the list work on the same mark.
short TestPortViewSelectionFlags(short op, GRID_ITEM* item) {
    if (item == nullptr || item->element == nullptr) return 0;
    return ULMGeneralIsSelected(op, &static_cast<ONE_PORT_ENTRY*>(item->element)->selectFlags, item, 1);
}

short PortViewMessages(short, const GRID_MESSAGE&) { return 0; }

constexpr uint32_t kEditable = kColShown | kColWidthFromField | kColClick | kColDoubleClick;

// Installs the same handlers in each column; whether clicks are asked for is told by the flags
// alone. PortViewText and PortViewClick go by `id`, so a column can change its place in the array
// but not its id.
GRID_COLUMN Column(short id, const char* title, short width, uint32_t flags) {
    GRID_COLUMN c;
    c.id = id;
    c.title = title;
    c.width = width;
    c.flags = flags;
    c.cell = PortViewText;
    c.click = PortViewClick;
    c.doubleClick = PortViewClick;
    return c;
}

// The ids run 3, 1, 2, 4 because the array order is separate from what a column shows. The status
// column has no click flags, as its text comes from the port and not from an editable field.
std::array<GRID_COLUMN, 4> gDialogColumns = {
    Column(3, "Serial Ports", 3, kEditable), Column(1, "Name", 7, kEditable), Column(2, "Type", 12, kEditable),
    Column(4, "Port Status", 15, kColShown | kColWidthFromField | kColResizable)};
std::array<GRID_COLUMN, 2> gStatusColumns = {Column(1, "Port Name", 6, kColShown | kColWidthFromField | kColResizable),
                                             Column(4, "Port Status", 15, kColShown | kColWidthFromField | kColResizable)};

// Called while the globals are initialised, so GetSerialPortsLinkedList must work that early, and
// the list it returns is the one the view keeps. `count` is passed by hand and must match the
// length of the column array.
GRID_VIEW MakeView(GRID_COLUMN* columns, short count, uint32_t extra) {
    GRID_VIEW v;
    v.flags = kGridFromList | kGridTitles | kGridOldTitles | kGridVScroll | kGridFixedFont | kGridNoFocusRing |
              kGridMinLine17 | extra;
    v.textSize = 16;
    v.fontFamily = 4;
    v.titleHeight = 19;
    v.listId = 26;
    v.columns = columns;
    v.columnCount = count;
    v.list = GetSerialPortsLinkedList();
    v.rowState = TestPortViewSelectionFlags;
    v.messages = PortViewMessages;
    return v;
}

GRID_VIEW gDialogView = MakeView(gDialogColumns.data(), 4, 0);
GRID_VIEW gStatusView = MakeView(gStatusColumns.data(), 2, kGridGrowBox);

USERSPLIT_DEF gBackground;
USERTEXT_DEF MakeCountPane() {
    USERTEXT_DEF d;
    d.code = 4;
    d.flags = kUTCustom | kUTClickMessage | kUTAskSelected;
    d.font = 31;
    d.callback = SerialOptionsChecks;
    return d;
}
USERTEXT_DEF gCountPane = MakeCountPane();

// Holds the addresses of the pane and view objects, so those have to outlive the open window; that
// is why they are globals.
std::array<WDLISTITEM, 4> gSetupPanes = {{
    {12, 11, 0, &gBackground, 0, 0, 0, 0},
    {4, 6, 0, &gCountPane, 0, 0, 0, 0},
    {3, 2, 0, &gDialogView, 0, 0, 0, 0},
    {8, 0, 0, nullptr, 0, 0, 0, 0},
}};

WINDOWDEF MakeSetupWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kSerialSetupDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDNoWindowMenu | kWDAppModal;
    wd.title = "Serial Port Setup";
    wd.paneCount = static_cast<short>(gSetupPanes.size());
    wd.panes = gSetupPanes.data();
    wd.windowID = kSerialSetupDialog;
    return wd;
}
WINDOWDEF SerialSetupWindowDef = MakeSetupWindowDef();

// Kept from one opening to the next, as the refresh's time stamp.
std::chrono::steady_clock::time_point gLastStatusRefresh;

// `left` is a window coordinate, not an offset into the cell, and `baseline` replaces the
// rectangle's top. Null or empty text returns before the font is set.
void Draw(short font, const char* text, const Rect& cell, short baseline, short left, uint32_t colour) {
    if (text == nullptr || text[0] == 0) return;
    SetDFont(font);
    Rect r = cell;
    r.left = left;
    r.top = baseline;
    DrawGenText(0, text, &r, colour, colour, 0, 0);
}

// The four counters are loaded one after another, so the text can mix values from slightly
// different moments. The casts make them fit %ld whatever their own type is.
std::string ErrorCodes(const ONETCPIPPORT& p) {
    char text[160];
    std::snprintf(text, sizeof text, "(%s: Init%ld Rx%ld Tx%ld Cnt%ld)", "", static_cast<long>(p.initError.load()),
                  static_cast<long>(p.rxError.load()), static_cast<long>(p.txError.load()),
                  static_cast<long>(p.countError.load()));
    return text;
}

bool AnyError(const ONETCPIPPORT& p) {
    return p.initError.load() || p.rxError.load() || p.txError.load() || p.countError.load();
}

std::string Counts(const ONETCPIPPORT& p) {
    char text[64];
    std::snprintf(text, sizeof text, "Tx %ld Rx %ld", static_cast<long>(p.txTotal.load()),
                  static_cast<long>(p.rxTotal.load()));
    return text;
}

void DrawStatus(const ONE_PORT_ENTRY& e, const Rect& cell, short baseline) {
    Rect area = cell;
    // Erased before any return: the status cell is redrawn on its own, and a shorter text, or
    // none, would otherwise leave parts of the former one standing.
    EraseCRect(&area, 0, 11);
    const short left = static_cast<short>(cell.left + 4);
    if (e.portKind != kPortEntryIP) {
        Draw(31, PortViewCellText(e, 4).c_str(), cell, baseline, left, 57);
        return;
    }
    const ONETCPIPPORT* p = GetTCPIPSocketPortForStatus(e.portIndex);
    if (p == nullptr) return;
    // Goes by the live port's type, not the entry's. A row just changed from TCP output to UDP
    // therefore keeps showing its TCP status until the edits are applied.
    switch (p->portType.load()) {
    case kTCPClientPort:
        if (p->connected.load()) {
            Draw(16, "Connected", cell, baseline, left, 1);
            Draw(31, Counts(*p).c_str(), cell, baseline, static_cast<short>(left + 45), 57);
            // While connected, the codes appear only if one of them is non-zero; without a
            // connection they are shown even when all four are 0.
            if (AnyError(*p)) Draw(16, ErrorCodes(*p).c_str(), cell, baseline, static_cast<short>(left + 145), 8);
        } else {
            Draw(16, "no Connect", cell, baseline, left, 1);
            Draw(31, ErrorCodes(*p).c_str(), cell, baseline, static_cast<short>(left + 55), 50);
        }
        break;
    case kUDPPort:
        // The UDP branch looks at no connected state, so errors take the place of the counts as
        // soon as one code is non-zero.
        Draw(16, (AnyError(*p) ? ErrorCodes(*p) : Counts(*p)).c_str(), cell, baseline, left, 57);
        break;
    default: break;  // TCP server and HTTP ports show nothing here
    }
}

// The serial settings of a mode-2 entry: the presets icon, a line, then the four fields.
void DrawSerialSettings(const ONE_PORT_ENTRY& e, const Rect& cell, short baseline) {
    Rect icon{cell.top, cell.left, cell.bottom, static_cast<short>(cell.left + 30)};
    DrawColourIcon(208, &icon, 0);
    DrawStraightLine(static_cast<short>(cell.left + 32), cell.top, 0, static_cast<short>(cell.bottom - cell.top), 22);
    const SERIAL_PORT_SETTINGS& s = e.serialSettings;
    char text[64];
    Draw(31, SerialRateText(s.rate), cell, baseline, static_cast<short>(cell.left + 35), 0);
    std::snprintf(text, sizeof text, "%s bits", SerialDataBitsText(s.dataBits));
    Draw(31, text, cell, baseline, static_cast<short>(cell.left + 70), 0);
    std::snprintf(text, sizeof text, "%ss", SerialStopBitsText(s.stopBits));
    Draw(31, text, cell, baseline, static_cast<short>(cell.left + 105), 0);
    std::snprintf(text, sizeof text, "%s parity", SerialParityLongText(s.parity));
    Draw(31, text, cell, baseline, static_cast<short>(cell.left + 135), 0);
}

// The item order must match the `types` table in ApplyPortTypeChoice. The separator takes up item
// 4, which makes UDP item 5.
platform::Menu TypeMenu(int16_t current) {
    platform::Menu m;
    m.id = kTypeMenu;
    const struct {
        const char* text;
        int16_t type;
    } items[] = {{"TCP Output", kTCPClientPort}, {"TCP Input", kTCPServerPort}, {"TCP HTTP Output", kHTTPClientPort},
                 {"-", -1}, {"UDP Input Output", kUDPPort}};
    for (const auto& i : items) {
        platform::MenuItemDef d;
        d.text = i.text;
        d.enabled = i.type >= 0;
        // The test for a negative type keeps the tick off the separator, even if `current` were
        // -1.
        d.mark = i.type >= 0 && i.type == current ? platform::kCheckMark : 0;
        m.items.push_back(d);
    }
    return m;
}

// Edits a text field of an entry in place (at most 256 characters).
void EditText(char* field, size_t size, short font, const char* undoText, Rect* r) {
    // The editor gets the address of the pointer and may leave a different string there, so it
    // works on a heap copy and never on the entry's own array.
    char* edited = strdup(field);
    SetDFont(font);
    EditNameWithUndo(&edited, undoText, 0, r);
    // 256 characters and the terminator exactly fill the 257-byte fields of the entry. A null
    // result leaves the field as it was.
    if (edited != nullptr) std::snprintf(field, size, "%.256s", edited);
    std::free(edited);
}

// Pops a menu up at the cell; the chosen item (from 1) or 0.
short PopAt(const platform::Menu& menu, const Rect& at) {
    DialogPtr d = SerialSetupWindowDef.dialog;
    if (d == nullptr || !platform::WindowAlive(d)) return 0;
    const long chosen = platform::TrackPopUpMenu(menu, d->ToGlobal(Point{at.top, at.left}), 0);
    // The high word of the result is the menu id and the low word the item. For kTypeMenu, 2310 or
    // 0x906, a result of 0x9060002 gives item 2; a different high word gives 0, which
    // ApplyPortTypeChoice ignores.
    return static_cast<short>((chosen >> 16) == menu.id ? chosen & 0xFFFF : 0);
}

}  // namespace

GRID_VIEW* PortViewForDialog() { return &gDialogView; }
GRID_VIEW* PortViewForStatus() { return &gStatusView; }

short UpdateDisplayedSerialPorts(GRID_VIEW* view, GRID_ITEM* cell, short) {
    // Rows out of view return before the change flag is read, so their flag stays set and the
    // redraw is still due when they come into view.
    if (view == nullptr || cell == nullptr || cell->visibleRow <= 0 || cell->element == nullptr) return 0;
    const auto* e = static_cast<const ONE_PORT_ENTRY*>(cell->element);
    bool changed = false;
    if (e->portKind == kPortEntryIP) {
        ONETCPIPPORT* port = GetTCPIPSocketPortForStatus(e->portIndex);
        // Reads and clears the flag in one step, ahead of the drawing. A change that arrives
        // during the redraw sets it again and is picked up by the next visit.
        changed = port != nullptr && port->statusChanged.exchange(0) != 0;
    } else if (e->portKind == kPortEntrySerial) {
        changed = GetOSXSerialPortChangedStatus(e->portIndex) != 0;
    }
    if (changed)
        if (GRID_COLUMN* status = ULMSearchForColumnID(view, 4)) ULMDrawInColumn(1, view, status, cell->visibleRow);
    return 0;
}

// `operation` selects what the pull-down wants: the number of items, an item's text, the current
// item, or the storing of a choice. Texts are indexed from 0 but items count from 1, so a count of
// 5 is reported as item 6 and a choice of 6 stores 5. A low word of 0 means no choice and leaves
// the count alone.
short EditTCPIPCountMenu(short operation, PULLDOWNMENU* request) {
    if (request == nullptr) return 0;
    short* count = static_cast<short*>(request->value);
    switch (operation) {
    case 0: request->count = kMaxTCPIPPorts; return 1;
    case 1:
        if (request->index == 0) std::snprintf(request->text, kPullDownTextSize, "No TCPIP Ports");
        else if (request->index == 1) std::snprintf(request->text, kPullDownTextSize, "1 TCPIP Port");
        else std::snprintf(request->text, kPullDownTextSize, "%d TCPIP Ports", request->index);
        return 1;
    case 2: return count ? static_cast<short>(*count + 1) : 0;
    case 3:
        if (count && (request->result & 0xFFFF) > 0) *count = static_cast<short>((request->result & 0xFFFF) - 1);
        return 1;
    default: return 0;
    }
}

std::string SerialOptionsText() {
    // Cleared first, so that the text is empty and not garbage if nothing is written into it.
    char network[256] = {};
    DeviceNetworkStatus().GetNetworkConnectionInfo(network);
    ETHERNET_ADDRESS mac{};
    myGetPrimaryMacAddress(&mac);
    char text[512];
    std::snprintf(text, sizeof text, "%d TCPIP Serial Ports. This Mac is %s : %X:%X:%X:%X:%X:%X",
                  GetSaveSocketTCPIPPortCount(), network, mac.bytes[0], mac.bytes[1], mac.bytes[2], mac.bytes[3],
                  mac.bytes[4], mac.bytes[5]);
    return text;
}

short SerialOptionsChecks(short message, const UTMessage& m) {
    switch (message) {
    case 3: {
        if (m.rect == nullptr) return 0;
        Rect r = *m.rect;
        // Only the left 120 pixels of the pane serve as the pull-down's rectangle, however wide
        // the pane is.
        r.right = static_cast<short>(r.left + 120);
        short count = GetSaveSocketTCPIPPortCount();
        // Saved if the pull-down reports a choice or if the count differs from the saved one. This
        // changes the setting at once, without waiting for the dialog to be confirmed.
        if (FixedPullDownMenu(nullptr, &count, &r, EditTCPIPCountMenu) != 0 || count != GetSaveSocketTCPIPPortCount())
            SetSaveSocketTCPIPPortCount(count);
        return 1;  // redraw the pane with the new count
    }
    case 4: return GetSaveSocketTCPIPPortCount() > 0;
    case 5:
        if (m.text) std::snprintf(m.text, kUTTextSize, "%s", SerialOptionsText().c_str());
        return 1;
    default: return 0;
    }
}

// Paints the cell itself and returns an empty text on every path. It depends on the grid's current
// draw item for the cell rectangle and line height, so outside a drawing pass it does nothing.
const char* PortViewText(GRID_ITEM* cell, short column, uint8_t*) {
    DRAWGRIDITEM* d = GetCurrentDrawItem();
    if (d == nullptr || cell == nullptr || cell->element == nullptr) return "";
    const ONE_PORT_ENTRY& e = *static_cast<const ONE_PORT_ENTRY*>(cell->element);
    const Rect c = d->cell;
    // Four pixels above the bottom of the text line, with 17 standing in for an unset height: a
    // cell at top 100 gets baseline 113.
    const short baseline = static_cast<short>(c.top + (d->lineHeight > 0 ? d->lineHeight : 17) - 4);
    const bool ip = e.portKind == kPortEntryIP;
    // Rules off the first IP entry along its top. The line starts 3 pixels before the cell and is
    // 3 longer, so it still ends at the right edge and bridges the gap to the column before: a
    // cell from 50 to 90 gets a line from 47 to 90.
    if (ip && e.portIndex == 0)
        DrawStraightLine(static_cast<short>(c.left - 3), static_cast<short>(c.top + 1),
                         static_cast<short>(c.right - c.left + 3), 0, 10);
    switch (column) {
    case 1: {
        if (e.icon != 0) {
            Rect icon{c.top, c.left, c.bottom, static_cast<short>(c.left + 22)};
            DrawColourIcon(static_cast<short>(e.icon), &icon, 0);
        }
        Draw(28, PortViewCellText(e, 1).c_str(), c, baseline, static_cast<short>(c.left + (ip ? 26 : 24)), 0);
        break;
    }
    case 2:
        if (ip) {
            // Without an address the port number and type are not drawn, yet PortTypeArea still
            // divides the cell the same way, so both can be edited by clicking where they would
            // stand.
            if (e.address[0] == 0) {
                Draw(31, "no IP Address", c, baseline, static_cast<short>(c.left + 4), 0);
                break;
            }
            // Indexed by the stored portType, which is not the menu order: type 1 is UDP, but UDP
            // is item 5 in TypeMenu. Values outside 0 to 3 show as "***".
            static const char* const types[] = {"TCP - Output", "UDP InOut", "TCP - Input", "TCP - HTTP Output"};
            char port[16];
            std::snprintf(port, sizeof port, "%d", e.tcpPort);
            Draw(31, e.address, c, baseline, static_cast<short>(c.left + 4), 0);
            Draw(31, port, c, baseline, static_cast<short>(c.left + 124), 0);
            Draw(31, e.portType >= 0 && e.portType <= 3 ? types[e.portType] : "***", c, baseline,
                 static_cast<short>(c.left + 156), 0);
        } else if (e.serialSettings.mode == 2) {
            // Serial entries in other modes leave the cell blank, and PortViewClick refuses edits
            // to them by the same test.
            DrawSerialSettings(e, c, baseline);
        }
        break;
    case 3:
        {
            Rect area = c;
            EraseCRect(&area, 0, 58);
        }
        Draw(31, PortViewCellText(e, 3).c_str(), c, baseline, static_cast<short>(c.left + 10), 0);
        break;
    case 4: DrawStatus(e, c, baseline); break;
    default: break;
    }
    return "";
}

// For a serial entry the last left edge not beyond `x` wins: x = 80 passes 0, 35 and 70 and gives
// area 2. An `x` left of the cell gives area 0 for both kinds, so the result can always index the
// serial tables.
short PortTypeArea(const ONE_PORT_ENTRY& e, short x) {
    if (e.portKind == kPortEntryIP) return x < kIPAddressWidth ? 0 : x < kIPPortNumberEnd ? 1 : 2;
    short area = 0;
    for (short i = 0; i < static_cast<short>(kSerialAreaLeft.size()); ++i)
        if (x >= kSerialAreaLeft[static_cast<size_t>(i)]) area = i;
    return area;
}

void ApplyPortTypeChoice(ONE_PORT_ENTRY* e, short area, short item) {
    if (e == nullptr || item <= 0) return;
    if (e->portKind == kPortEntryIP) {
        // One element per menu item, with -1 for the separator: item 4 or an item above 5 changes
        // nothing, item 5 sets UDP. `area` plays no part for IP entries.
        static const int16_t types[] = {kTCPClientPort, kTCPServerPort, kHTTPClientPort, -1, kUDPPort};
        if (item <= 5 && types[item - 1] >= 0) e->portType = types[item - 1];
        return;
    }
    SERIAL_PORT_SETTINGS& s = e->serialSettings;
    switch (area) {
    case 0: LookupSerialPresets(item, &s.rate, &s.dataBits, &s.stopBits, &s.parity); break;
    // The item number is stored unchanged as the setting's index, so the order of these menu
    // resources must match the index order the serial text functions use.
    case 1: s.rate = item; break;
    case 2: s.dataBits = item; break;
    case 3: s.stopBits = item; break;
    case 4: s.parity = item; break;
    default: break;
    }
}

// Returns 0 when the click is not for an editable field and 4 once an editor or menu has been
// offered, whether or not the value changed.
short PortViewClick(GRID_ITEM* cell, Rect* rect) {
    if (cell == nullptr || cell->element == nullptr || rect == nullptr) return 0;
    ONE_PORT_ENTRY& e = *static_cast<ONE_PORT_ENTRY*>(cell->element);
    const short column = cell->column ? cell->column->id : 0;
    const bool ip = e.portKind == kPortEntryIP;
    if (column == 1 && ip) {
        Rect r = *rect;
        r.left = static_cast<short>(r.left + 10);
        EditText(e.thePortName, sizeof e.thePortName, 28, "Undo Port Name", &r);
        return 4;
    }
    if (column != 2) return 0;
    // clickH and the rectangle share one coordinate system; the subtraction gives the offset into
    // the cell that PortTypeArea expects.
    const short area = PortTypeArea(e, static_cast<short>(cell->clickH - rect->left));
    if (ip) {
        if (area == 0) {
            Rect r = *rect;
            r.right = static_cast<short>(r.left + kIPAddressWidth);
            EditText(e.address, sizeof e.address, 31, "Undo Address", &r);
        } else if (area == 1) {
            // Edited as a long and range-checked before the cast, because a value above 65535
            // would wrap round in the 16-bit field.
            long port = e.tcpPort;
            if (EditNumberWithLimits(0, &port, rect, 0, 65535) && port >= 0 && port <= 65535)
                e.tcpPort = static_cast<uint16_t>(port);
        } else {
            ApplyPortTypeChoice(&e, area, PopAt(TypeMenu(e.portType), *rect));
        }
        return 4;
    }
    if (e.serialSettings.mode != 2) return 0;
    Rect field = *rect;
    field.left = static_cast<short>(rect->left + kSerialAreaLeft[static_cast<size_t>(area)]);
    // A field ends where the next one starts, so area 2 spans 70 to 105; the last has no successor
    // and keeps the cell's right edge.
    if (area + 1 < static_cast<short>(kSerialAreaLeft.size()))
        field.right = static_cast<short>(rect->left + kSerialAreaLeft[static_cast<size_t>(area + 1)]);
    InvertCRect(&field, 0, 0, 0);
    const platform::Menu* menu = platform::FindMenuResource(kSerialMenus[static_cast<size_t>(area)]);
    if (menu != nullptr) ApplyPortTypeChoice(&e, area, PopAt(*menu, field));
    return 4;
}

short NewCommsToolboxSerialSetup() {
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(kSerialSetupDialog) == nullptr) return 0;
    platform::PortSaver keep;
    // Starts from a fresh definition, so that the dialog pointer of an earlier opening is not
    // taken for the new one.
    SerialSetupWindowDef = MakeSetupWindowDef();
    // Must come before the window opens: it gives the rows their current port values and drops
    // edits left over from a cancelled run.
    AddAllPortsToSerialPortList();
    if (WDOpenWindow(&SerialSetupWindowDef) == 0 || SerialSetupWindowDef.dialog == nullptr) return 0;
    DialogPtr d = SerialSetupWindowDef.dialog;
    platform::SetCurrentPort(&d->GetPort());
    // Opened hidden: shown through the toolkit, which then draws its panes and items.
    WDOpenWindow(&SerialSetupWindowDef);

    short hit = 0;
    while (hit != 1 && hit != 2) {
        // A vanished window or a request to quit counts as Cancel. The test stands first in each
        // round because the rest of the loop uses `d`.
        if (!platform::WindowAlive(d) || platform::QuitRequested()) {
            hit = 2;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // Redraws the status column about once a second. It sits before the wait for an event, so
        // the counters keep moving without any user input.
        if (now - gLastStatusRefresh > std::chrono::seconds(1)) {
            gLastStatusRefresh = now;
            if (GRID_COLUMN* status = ULMSearchForColumnID(&gDialogView, 4)) ULMDrawInColumn(0, &gDialogView, status, 0);
        }
        EventRecord e;
        // The wait is short and may return nothing; going round again lets the window check and
        // the refresh run.
        if (!platform::NextEvent(e, 1)) continue;
        if (e.what == keyDown || e.what == autoKey) {
            const char key = static_cast<char>(e.message & 0xFF);
            // Return and Enter confirm and Escape cancels. They are caught here, before the event
            // is passed on, so the panes do not receive these keys.
            if (key == 13 || key == 3) {
                hit = 1;
                continue;
            }
            if (key == 27) {
                hit = 2;
                continue;
            }
        }
        if (e.what == mouseDown) {
            platform::Window* w = nullptr;
            platform::WindowPartAt(e.where, &w);
            if (w != d) continue;  // the dialog is modal
            const short item = d->ItemAt(d->ToLocal(e.where));
            if (item == 1 || item == 2) {
                short chosen = 0;
                // A press on a button ends the loop only if HandleDialogEvent reports an item;
                // otherwise `hit` stays 0 and the dialog remains open.
                if (platform::HandleDialogEvent(d, e, &chosen)) hit = chosen;
            } else {
                WDMouseClick(d, &e);  // the list and the count pane take their clicks
            }
            continue;
        }
        DispatchApplicationEvent(&e);  // the panes take their clicks and keys
    }
    // Done for both outcomes, and before the restart, so the dialog is gone while the ports are
    // being reinitialised.
    WDDisposeWindow(&SerialSetupWindowDef);
    if (hit != 1) return 0;  // the list keeps its edits until it is next rebuilt

    WaitMessage(0, "Reinitialising Serial Ports");
    // The lambda must stay without captures, since the parameter is a plain function pointer. It
    // changes the message between the serial and the IP restart.
    ApplySerialPortSetup([] { WaitMessage(0, "Reinitialising TCPIP Ports"); });
    WaitMessage(6, "");
    WDRedrawAllWindows();
    return 1;
}

}  // namespace orv
