// The machine control device's web panel and control panel.
#include "remote/machine_panel.h"

#include <array>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

#include "control/artnet.h"
#include "core/util.h"
#include "devices/framework/device_table.h"
#include "platform/machine/machine.h"
#include "remote/http_server.h"
#include "remote/machine.h"
#include "remote/remote_seams.h"
#include "remote/web_panels.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/SmallPanes.h"

namespace orv {
namespace {

// Shows the machine's settings in two forms: a web page written to a stream, and a dialog made of
// panes. Each button pane passes draws and clicks to a message callback, where message 4 draws and
// message 0 acts. Menu choices are decoded by number range, stored in the shared record TheOIB and
// saved. UpdateDisplayed is the periodic side: it compares current state with what was last drawn
// and redraws the panes that differ. Pane item numbers tie the callbacks, the pane list and the
// redraw lists together.
constexpr const char* kBuildLabel = "OrvaneTZ";
// These three counts are text for the capacities line; the fixture count beside them is asked for
// at run time.
constexpr int kPixelMapUniverses = 300;
constexpr int kMixes = 32;
constexpr int kLayers = 32;

// The selected function runs while the page is being written, so the highlight reflects the
// settings at that moment.
struct WEB_SETTING_BUTTON {
    const char* text;
    int32_t command;
    bool (*selected)();
};
// A group with two buttons leaves the third entry with null pointers, so loops must stop at count
// and not at the array's size.
struct WEB_SETTING_GROUP {
    const char* label;
    std::array<WEB_SETTING_BUTTON, 3> buttons;
    int count;
};
// The edge blend pair reads no state, so neither of its buttons is ever shown as selected.
const WEB_SETTING_GROUP kWebSettingGroups[] = {
    {"Remote Preview",
     {{{"Sync Only", 71, [] { return GetRemoteBroadcastMode() == 2; }},
       {"Layers Info", 70, [] { return GetRemoteBroadcastMode() == 1; }},
       {"Off", 72, [] { return GetRemoteBroadcastMode() == 0; }}}},
     3},
    {"Accept Remote Preset",
     {{{"On", 24, [] { return TheOIB.acceptPresets.load() != 0; }}, {"Off", 25, [] { return TheOIB.acceptPresets.load() == 0; }}}},
     2},
    {"Edge Blend - global setup", {{{"On", 10, [] { return false; }}, {"Off", 11, [] { return false; }}}}, 2},
    {"Send Remote Preset",
     {{{"On", 26, [] { return TheOIB.sendPresets.load() != 0; }}, {"Off", 27, [] { return TheOIB.sendPresets.load() == 0; }}}},
     2},
};

// The query ends up inside a quoted script string within a quoted attribute, and the label goes in
// as markup. Neither is escaped, so pass fixed text without quotes.
void WebButton(std::FILE* f, const char* query, const char* label) {
    std::fprintf(f, "<button style=\"width:65;height:65\" onClick=\"window.location='/commands/%s'\"><b>%s</b></button>", query, label);
}

std::string SystemVersionText() {
    // Parts that cannot be read stay 0, so an empty release text gives "00.0.0".
    int major = 0, minor = 0, third = 0;
    std::sscanf(platform::machine::KernelRelease().c_str(), "%d.%d.%d", &major, &minor, &third);
    char text[256];
    // The parts are printed in hexadecimal: release 22.6.0 comes out as 16.6.0.
    std::snprintf(text, sizeof text, "%.2lX.%.1lX.%.1lX", static_cast<unsigned long>(major & 0xFF),
                  static_cast<unsigned long>(minor & 0xF), static_cast<unsigned long>(third & 0xF));
    return text;
}

std::string SystemLineText(const std::string& version) {
    char processor[128] = {};
    GetProcessorType(processor, sizeof processor);
    // The standard lets this return 0 when the count is unknown, and the line then reads "x0".
    const unsigned processors = std::thread::hardware_concurrency();
    // Whole megabytes, with the remainder dropped: 17179869184 bytes give 16384.
    const long memoryMB = platform::machine::PhysicalMemoryBytes() / (1024L * 1024L);
    char text[256];
    std::snprintf(text, sizeof text, "OS %s %s x%u %s %ldMB", version.c_str(), processor, processors,
                  platform::machine::ProcessorClockText(platform::machine::ProcessorClockMHz()).c_str(), memoryMB);
    return text;
}

// ---- the control panel ----

constexpr short kOIBDialog = 280;
constexpr uint32_t kInfoTextColour = 0xFF3A6D8C;
constexpr uint32_t kNameTextColour = 0xFFC3E8FF;
// The instance the panel is working on. SetOIBCurrentEdit selects it, and UpdateDisplayed borrows
// it for the length of a pass.
short currentEdit = 0;

// Remote menu values: what choosing the item does.
enum : int32_t {
    kRemoteBroadcastMode = 100,     // + mode
    // Subnet codes must stay below 100, because 300 starts the next values: code 20 becomes 220.
    kRemoteSubnet = 200,            // + subnet code
    kRemoteAcceptCommands = 300,
    kRemoteAcceptPresets = 301,
    kRemoteSendPresets = 302,
    // Must stay the highest range, as ApplyRemoteMenuChoice takes anything from 1000 up as a
    // do-command. Command 400 becomes 1400.
    kRemoteSendDoCommand = 1000,    // + do-command for the other machines
};

struct REMOTE_SEND_ITEM {
    const char* text;
    int16_t command;
};
// Groups of do-commands sent to every connected machine, each group closed by a separator.
const std::vector<std::vector<REMOTE_SEND_ITEM>> kRemoteSendGroups = {
    {{"Send Goto Fullscreens to all connected", 2}},
    {{"Send HUD Screen 1 On", 12}, {"Send HUD Screen 1 Off", 13}, {"Send HUD Screen 2 On", 14}, {"Send HUD Screen 2 Off", 15},
     {"Send HUD Screen 3 On", 40}, {"Send HUD Screen 3 Off", 41}, {"Send HUD Screen 4 On", 42}, {"Send HUD Screen 4 Off", 43}},
    {{"Send Quick scan Files", 5}, {"Send Quick scan Files - no gui", 400}, {"Send Full scan Files", 6}},
    {{"Send Edge Fade On", 10}, {"Send Edge Fade Off", 11}, {"Send Edge Fade HUD On", 8}, {"Send Edge Fade HUD Off", 9},
     {"Send Edge Fade Left Preset 1", 16}, {"Send Edge Fade Left Preset 2", 17}, {"Send Edge Fade Left Preset 3", 18},
     {"Send Edge Fade Left Preset 4", 19}, {"Send Edge Fade Right Preset 1", 20}, {"Send Edge Fade Right Preset 2", 21},
     {"Send Edge Fade Right Preset 3", 22}, {"Send Edge Fade Right Preset 4", 23}},
    {{"Send Shutdown to all connected", 1}, {"Send Restart to all connected", 4}, {"Send Sleep to all connected", 3}},
};

void DrawPaneText(Rect* rect, const std::string& text, uint32_t colour) {
    if (rect == nullptr) return;
    Rect r = *rect;
    GenDrawPicture(kOIBPanelPicture, 0x10000, &r, &r);  // the part of the panel picture under the button
    // The text offset is applied after the picture is drawn, so the background covers the whole
    // pane and old text disappears.
    r.left = static_cast<short>(r.left + 1);
    r.top = static_cast<short>(r.top + 15);
    DrawGenText(0, text.c_str(), &r, colour, colour, 0, 0);
}

// Pane glue: every button pane hands its rectangle to its message callback.
template <short (*Messages)(short, short, Rect*, bool), short Item>
void DrawButtonPane(WDLISTITEM* pane, DialogPtr dialog) {
    // Callback and item number are template arguments, which gives every pane its own plain
    // function to put in a USERCUSTOM_DEF.
    Rect r = WDPaneRect(dialog, pane);
    Messages(4, Item, &r, false);
}
template <short (*Messages)(short, short, Rect*, bool), short Item>
void ClickButtonPane(WDLISTITEM* pane, DialogPtr dialog, EventRecord*) {
    Rect r = WDPaneRect(dialog, pane);
    // Drawn as pressed before the action, since message 0 may hold the thread while a menu is
    // open.
    Messages(4, Item, &r, true);
    Messages(0, Item, &r, true);
    // Drawn again after the action, so the button shows its released state together with any newly
    // chosen value.
    Messages(4, Item, &r, false);
}
void DrawPicturePane(WDLISTITEM* pane, DialogPtr dialog) {
    Rect r = WDPaneRect(dialog, pane);
    GenDrawPicture(kOIBPanelPicture, 0x10002, &r, &r);
}

// The background picture has a draw function but no click function.
USERCUSTOM_DEF gPicturePane{DrawPicturePane, nullptr, nullptr, nullptr};
// gOIBPanes refers to these by position, so reordering them would attach panes to the wrong
// callbacks.
std::array<USERCUSTOM_DEF, 6> gButtonPanes = {{
    {DrawButtonPane<DotmuraInfoMessages, 1>, ClickButtonPane<DotmuraInfoMessages, 1>, nullptr, nullptr},
    {DrawButtonPane<DotmuraInfoMessages, 6>, ClickButtonPane<DotmuraInfoMessages, 6>, nullptr, nullptr},
    {DrawButtonPane<NameMessages, 5>, ClickButtonPane<NameMessages, 5>, nullptr, nullptr},
    {DrawButtonPane<RemoteOnOffButtonPress, 7>, ClickButtonPane<RemoteOnOffButtonPress, 7>, nullptr, nullptr},
    {DrawButtonPane<AccelerateMovieButtonPress, 9>, ClickButtonPane<AccelerateMovieButtonPress, 9>, nullptr, nullptr},
    {DrawButtonPane<DiscSpeedButtonPress, 8>, ClickButtonPane<DiscSpeedButtonPress, 8>, nullptr, nullptr},
}};
// The first number is the pane's item number. It equals the item given to the pane's template, and
// UpdateDisplayed names panes by it when asking for a redraw.
std::array<WDLISTITEM, 7> gOIBPanes = {{
    {10, 15, 0, &gPicturePane, 0, 0, 0, 0},
    {1, 15, 0, &gButtonPanes[0], 0, 0, 0, 0},
    {6, 15, 0, &gButtonPanes[1], 0, 0, 0, 0},
    {5, 15, 0, &gButtonPanes[2], 0, 0, 0, 0},
    {7, 15, 0, &gButtonPanes[3], 0, 0, 0, 0},
    {9, 15, 0, &gButtonPanes[4], 0, 0, 0, 0},
    {8, 15, 0, &gButtonPanes[5], 0, 0, 0, 0},
}};

// Operation 1 selects an instance, and one outside the valid range is ignored. Any operation
// answers the current instance, so other values serve as a query.
short SetOIBCurrentEdit(short op, short instance) {
    if (op == 1 && instance >= 0 && instance < GetNumOrvOIB()) currentEdit = instance;
    return currentEdit;
}

// Adapts the window's callback signature to UpdateDisplayed, which needs just the window and the
// instance.
short OIBUpdateCallback(WINDOWDEF* wd, GRID_VIEW*, GRID_ITEM*, short instance, short) {
    return UpdateDisplayed(wd, nullptr, nullptr, instance, 0);
}

WINDOWDEF MakeOIBWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kOIBDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDHideOnClose;
    wd.paneCount = static_cast<short>(gOIBPanes.size());
    // The definition points into gOIBPanes and does not copy it, so that array has to live as long
    // as the window definition.
    wd.panes = gOIBPanes.data();
    wd.windowID = kOIBDialog;
    wd.currentInstance = SetOIBCurrentEdit;
    wd.updateCallback = OIBUpdateCallback;
    return wd;
}
WINDOWDEF OIBWindowDef = MakeOIBWindowDef();

}  // namespace

std::string MachineCapacitiesLine() {
    char text[256];
    std::snprintf(text, sizeof text, "%s %d DMX Universes - %d Mixes - %d Layers - %d Fixtures", kBuildLabel, kPixelMapUniverses,
                  kMixes, kLayers, RemoteStatus().GetNumPixelMapUnitSlots());
    return text;
}

std::string MachineNetworkStatusText() {
    // Cleared first, so the result is an empty string if nothing is written into it.
    char text[256] = {};
    RemoteStatus().GetNetworkConnectionInfo(text, static_cast<int32_t>(sizeof text));
    return text;
}

void WriteMachineWebPanel(int16_t unit, std::FILE* f) {
    if (f == nullptr) return;
    // The machine name can be edited by the user, so it is escaped before it goes into the page.
    // The last argument is 5 for information rows, 7 for group headings and 11 for setting
    // buttons.
    InsertHTMLDeviceCommandButton(f, HTMLEscape(GetOrvaneName()).c_str(), 0, 0, 0, 0, 0, 5);
    InsertHTMLDeviceCommandButton(f, HTMLEscape(MachineNetworkStatusText()).c_str(), 0, 0, 0, 0, 0, 5);
    std::fprintf(f, "<p></p>");
    InsertHTMLDeviceCommandButton(f, HTMLEscape(MachineCapacitiesLine()).c_str(), 0, 0, 0, 0, 0, 5);
    std::fprintf(f, "<p></p>");
    const std::string version = SystemVersionText();
    // Needs no escaping, as SystemVersionText yields nothing but hexadecimal digits and dots.
    InsertHTMLDeviceCommandButton(f, version.c_str(), 0, 0, 0, 0, 0, 5);
    InsertHTMLDeviceCommandButton(f, HTMLEscape(SystemLineText(version)).c_str(), 0, 0, 0, 0, 0, 5);
    std::fprintf(f, "<p></p>");
    char div[64];
    // For unit 0 this is "panel_61_0". The setting buttons are given the name as the part of the
    // page to update.
    std::snprintf(div, sizeof div, "panel_%d_%d", kMachineControlDevice, unit);
    for (const WEB_SETTING_GROUP& g : kWebSettingGroups) {
        InsertHTMLDeviceCommandButton(f, g.label, 0, 0, 0, 0, 0, 7);
        for (int i = 0; i < g.count; ++i) {
            const WEB_SETTING_BUTTON& b = g.buttons[static_cast<size_t>(i)];
            InsertHTMLDeviceCommandButtonWithUpdateDiv(f, b.text, kMachineControlDevice, unit, b.command, 0, b.selected() ? 1 : 0, 11,
                                                       div);
        }
        std::fprintf(f, "<p></p>");
    }
    WebButton(f, "?restartcomputer=1", "Restart Computer");
    WebButton(f, "?shutdowncomputer=1", "Shutdown Computer");
    WebButton(f, "?sleepcomputer=1", "Sleep Computer");
    std::fprintf(f, "<p></p>");
    WebButton(f, "?quitapp=1", "Quit App");
    WebButton(f, "?restartapp=1", "Restart App");
    std::fprintf(f, "<p></p>");
    // The block opened here is closed after the last scan button; buttons meant for all machines
    // belong between the two and carry machines=all.
    std::fprintf(f, "<div id=\"allmachines\"><p>All machines ...</p>");
    WebButton(f, "?SyncNowA=1&machines=all", "Sync Now A");
    WebButton(f, "?SyncNowB=1&machines=all", "Sync Now B");
    WebButton(f, "?SyncNowC=1&machines=all", "Sync Now C");
    std::fprintf(f, "<p></p>");
    WebButton(f, "?gotofullscreen1=1&machines=all", "Goto Full Screen 1");
    WebButton(f, "?gotofullscreen2=1&machines=all", "Goto Full Screen 2");
    WebButton(f, "?exitfullscreen1=1&machines=all", "Exit Full Screen 1");
    WebButton(f, "?exitfullscreen2=1&machines=all", "Exit Full Screen 2");
    std::fprintf(f, "<p></p>");
    WebButton(f, "?FullScanFiles=1&machines=all", "Full Scan Files");
    WebButton(f, "?QuickScanFiles=1&machines=all", "Quick Scan Files");
    std::fprintf(f, "<p>No gui</p>");
    WebButton(f, "?FullScanFiles=1&machines=all&dialog=OFF", "Full Scan Files - no gui");
    WebButton(f, "?QuickScanFiles=1&machines=all&dialog=OFF", "Quick Scan Files - no gui");
    std::fprintf(f, "<p></p></div>");
    // The menu's options must be written between this prologue and the epilogue. MakeFPSMenu gets
    // a null menu, so it writes only to the stream, with the present speed marked.
    InsertHTMLCustomMenuPrologue(f, 0, kMachineControlDevice, unit, 500, 0, nullptr, nullptr);
    MakeFPSMenu(1, nullptr, f, TheOIB.updateSpeedCode.load());
    InsertHTMLCustomMenuEpilogue(f);
}

// Hands out the one static definition; it stays owned here and must not be freed.
WINDOWDEF* GetOIBWindowDef() { return &OIBWindowDef; }

short UpdateDisplayed(WINDOWDEF* window, void*, void*, short instance, long) {
    // The current instance is set for this pass and put back at the end, so a periodic update does
    // not change which instance is being edited.
    const short saved = currentEdit;
    currentEdit = instance;
    const int16_t open = MachinePanel().IsOIBVornInterfaceOpen();
    // The stored value is the state last seen, so pane 1 is redrawn on a change and not on every
    // pass.
    if (open != TheOIB.interfaceBoxOpen.load()) {
        TheOIB.interfaceBoxOpen.store(open);
        if (window) WDRedrawWindowItemList(window, 0, {1});
    }
    // Read and cleared in one step: a speed chosen from now on raises the flag again and is picked
    // up by the next pass.
    if (TheOIB.speedChanged.exchange(0)) {
        if (window) WDRedrawWindowItemList(window, 0, {9, 1});
    }
    const int16_t mode = GetRemoteBroadcastMode();
    if (mode != TheOIB.lastDrawnBroadcastMode.load()) {
        // Remembered before the redraw, so the remote button is redrawn once per change of mode.
        TheOIB.lastDrawnBroadcastMode.store(mode);
        if (window) WDRedrawWindowItemList(window, 0, {7});
    }
    // The connection is checked first, then asked whether it has changed; a change redraws pane 6,
    // the network status.
    MachinePanel().CheckNetworkConnection();
    if (MachinePanel().GetNetworkConnectionHasChanged() && window) WDRedrawWindowItemList(window, 0, {6});
    currentEdit = saved;
    return 0;
}

MachineMenu MakeArtnetUniversesMenu(bool poll) {
    if (poll) {
        SetArtNetPollNow();
        // Eight ticks of a sixtieth of a second, 133 ms after integer division. The calling thread
        // is blocked for that time.
        std::this_thread::sleep_for(std::chrono::milliseconds(8 * 1000 / 60));  // replies arrive meanwhile
    }
    MachineMenu menu;
    char text[256];
    for (int16_t u = 0; u < 256; ++u) {
        char description[256] = {};
        // A second argument of 0 asks about outputs and 1, in the loop below, about inputs.
        // Universes not visible in that direction are skipped.
        if (!ArtnetPollIsInputOutputUniverseVisible(u, 0, description)) continue;
        std::snprintf(text, sizeof text, "Output Univ %d -- %s", u, description);
        // The offset keeps outputs apart from inputs: universe 3 is 0x1003 as an output and 3 as
        // an input.
        menu.push_back({text, 0x1000 + u, false, true});
    }
    // Added whenever at least one output was found, even if no input follows.
    if (!menu.empty()) menu.push_back(MachineMenuSeparator());
    for (int16_t u = 0; u < 256; ++u) {
        char description[256] = {};
        if (!ArtnetPollIsInputOutputUniverseVisible(u, 1, description)) continue;
        std::snprintf(text, sizeof text, "Input Univ %d -- %s", u, description);
        menu.push_back({text, u, false, true});
    }
    // An empty list gets a single line saying so, because PopUpMachineMenu would not show an empty
    // menu. Otherwise a disabled caption closes the list.
    if (menu.empty()) menu.push_back({"No Artnet Ports found", 0, false, true});
    else menu.push_back({"(- Artnet DMX Universes - Inputs and outputs", 0, false, false});
    return menu;
}

short DotmuraInfoMessages(short message, short item, Rect* rect, bool) {
    if (message == 0 && rect) {
        // A click on the capacities line does nothing unless a modifier key is held, which
        // doHiddenPrivateOptions tests itself.
        if (item == 1) doHiddenPrivateOptions(rect);
        else if (item == 6) PopUpMachineMenu(MakeArtnetUniversesMenu(true), *rect);  // information only
    } else if (message == 4) {
        // Any item other than 1 draws the network status.
        DrawPaneText(rect, item == 1 ? MachineCapacitiesLine() : MachineNetworkStatusText(), kInfoTextColour);
    }
    return 0;
}

short NameMessages(short message, short item, Rect* rect, bool) {
    if (message == 0 && rect) {
        char name[256];
        // Editing happens in a copy, so the machine name stays as it was when the edit is not
        // accepted.
        std::snprintf(name, sizeof name, "%s", GetOrvaneName().c_str());
        if (MachinePanel().EditNameWithUndo(name, static_cast<int32_t>(sizeof name), rect->left, rect->top, rect->right,
                                            rect->bottom)) {
            // Cuts the name to 29 bytes plus the terminator, the size of machineName: of 40
            // characters in plain ASCII the first 29 remain.
            name[29] = 0;
            SetOrvaneName(name);
        }
    } else if (message == 4 && item == 5) {
        const std::string name = GetOrvaneName();
        // "No Name" is drawn in place of an empty name and is not stored.
        DrawPaneText(rect, name.empty() ? "No Name" : name, kNameTextColour);
    }
    return 0;
}

MachineMenu MakeRemoteMenu() {
    MachineMenu m;
    const int16_t mode = GetRemoteBroadcastMode();
    // Mode 2 gives value 102, and ApplyRemoteMenuChoice takes the 100 off again.
    m.push_back({"Broadcast to Remote Preview On - sync only ", kRemoteBroadcastMode + 2, mode == 2, true});
    m.push_back({"Broadcast to Remote Preview On - All info ", kRemoteBroadcastMode + 1, mode == 1, true});
    m.push_back({"Broadcast to Remote Preview Off", kRemoteBroadcastMode + 0, mode == 0, true});
    m.push_back(MachineMenuSeparator());
    const int16_t subnet = TheOIB.broadcastSubnetCode.load();
    const struct {
        const char* text;
        int16_t code;
    } subnets[] = {{"Use broadcast Address 255.x.x.x", 0}, {"Use broadcast Address 192.x.x.x", 1},
                   {"Use broadcast Address 192.168.x.x", 2}, {"Use broadcast Address 2.x.x.x", 20},
                   {"Use broadcast Address 10.x.x.x", 10}};
    // A stored code that is not in this list leaves all five addresses unmarked.
    for (const auto& s : subnets) m.push_back({s.text, kRemoteSubnet + s.code, subnet == s.code, true});
    m.push_back(MachineMenuSeparator());
    // The setting is stored as a refusal, so the item is marked while the flag is 0.
    m.push_back({"Accept Remote Commands", kRemoteAcceptCommands, TheOIB.doNotAcceptRemoteDoCommands.load() == 0, true});
    m.push_back(MachineMenuSeparator());
    m.push_back({"Accept Remote Preset Commands", kRemoteAcceptPresets, TheOIB.acceptPresets.load() != 0, true});
    m.push_back({"Send Remote Preset Commands", kRemoteSendPresets, TheOIB.sendPresets.load() != 0, true});
    m.push_back(MachineMenuSeparator());
    for (size_t g = 0; g < kRemoteSendGroups.size(); ++g) {
        // Do-commands are actions without a state, so they are never marked.
        for (const REMOTE_SEND_ITEM& item : kRemoteSendGroups[g]) m.push_back({item.text, kRemoteSendDoCommand + item.command, false, true});
        // Separators go between groups, with none after the last.
        if (g + 1 < kRemoteSendGroups.size()) m.push_back(MachineMenuSeparator());
    }
    return m;
}

void ApplyRemoteMenuChoice(int32_t value) {
    // Tested first because this range has no upper limit: 1010 queues command 10.
    if (value >= kRemoteSendDoCommand) {
        // Queued for the other machines only; this machine runs it only if its own broadcast
        // comes back to it.
        RemoteRelay().OrvaneMachineQueueUpOutputCommand(static_cast<int16_t>(value - kRemoteSendDoCommand));
    } else if (value >= kRemoteSubnet && value < kRemoteAcceptCommands) {
        // 220 stores subnet code 20.
        TheOIB.broadcastSubnetCode.store(static_cast<int16_t>(value - kRemoteSubnet));
    } else if (value >= kRemoteBroadcastMode && value <= kRemoteBroadcastMode + 2) {
        TheOIB.remotePreviewBroadcastMode.store(static_cast<int16_t>(value - kRemoteBroadcastMode));
    } else if (value == kRemoteAcceptCommands) {
        // This and the two preset items are switches: choosing one stores the opposite of its
        // present value.
        TheOIB.doNotAcceptRemoteDoCommands.store(TheOIB.doNotAcceptRemoteDoCommands.load() ? 0 : 1);
    } else if (value == kRemoteAcceptPresets) {
        TheOIB.acceptPresets.store(TheOIB.acceptPresets.load() ? 0 : 1);
    } else if (value == kRemoteSendPresets) {
        TheOIB.sendPresets.store(TheOIB.sendPresets.load() ? 0 : 1);
    } else {
        // An unknown value changes nothing and skips the save below, which the other branches all
        // reach.
        return;
    }
    SaveDevicePreferencesNow(kMachineControlDevice);
}

short RemoteOnOffButtonPress(short message, short, Rect* rect, bool pressed) {
    // Message 14 opens the menu just as a click does.
    if ((message == 0 || message == 14) && rect) {
        const int32_t value = PopUpMachineMenu(MakeRemoteMenu(), *rect);
        if (value >= 0) ApplyRemoteMenuChoice(value);
    } else if (message == 4 && rect) {
        // Modes 1 and 2 both count as on, so the button does not tell layer information from sync
        // only.
        const bool on = GetRemoteBroadcastMode() != 0;
        Rect r = *rect;
        GenDrawPicture(kOIBPanelPicture, 0x10000, &r, &r);
        // The pressed colour takes precedence over the on and off colours, while the text keeps
        // showing the present state.
        DrawGenCGTextBox(0x1, on ? "Remote ON" : "Remote OFF", 0, &r, 0xFF000000,
                         pressed ? 0xFF38DCDC : (on ? 0xFF38DC50 : 0xFF383B50), 0);
    }
    return 0;
}

}  // namespace orv
