// The panels of the 9-pin decks, disc players, video switchers, routers and repeaters (their boxes,
// lights and windows are the shared panel parts): what they share beyond those, the router,
// repeater and switcher panels (one unit per row: the ports with their activity lights, the
// switcher's model and destinations), the deck and disc player panels (the port, the transport
// buttons, whose click fires the button's cue as a panel press and whose drag takes it into a cue
// list, the deck's time and DMX status, the player's frame, reply and disc mode) and the disc
// player's clip options dialog.
#include "devices/av/av_panels.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/dmx_input_device.h"
#include "devices/av/cue_cells.h"
#include "devices/av/disc_player.h"
#include "devices/av/router_repeater.h"
#include "devices/av/sony_deck.h"
#include "devices/av/video_switcher.h"
#include "devices/framework/device_table.h"
#include "devices/framework/panel_parts.h"
#include "devices/framework/port_menus.h"
#include "devices/framework/ports.h"
#include "devices/framework/timecode.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "sequencer/queues.h"
#include "shell/window/Alerts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Faders.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/TimecodeEditors.h"
#include "shell/window/WindowContents.h"

namespace orv::avpanel {

// The panels' own colours and fonts beside the shared ones: an error's fill, and the deck's time
// and the disc player's status in large type, light on dark.
constexpr uint32_t kAlertFill = 0xFF9A2A2A;
constexpr uint32_t kReadoutFill = 0xFF101418;
constexpr uint32_t kReadoutText = 0xFFFFD54F;
constexpr short kTimeFont = 49;    // Monaco 20
constexpr short kStatusFont = 48;

BUTTON_DEF* Button(PanelParts& p, short item) {
    for (BUTTON_DEF& b : p.buttons)
        if (b.code == item) return &b;
    return nullptr;
}

// The lit state of one light as last drawn, per unit.
struct ShownLight {
    // One entry per unit, for units 0 to 19. -1 is neither lit (1) nor unlit (0), so the first
    // Changed for a unit reports a change whatever state its port is in.
    std::vector<int8_t> shown = std::vector<int8_t>(20, -1);
    // True when the port's lit state differs from what was drawn for the unit (and records it).
    bool Changed(short unit, SERIALDEVICE* port) {
        // A unit outside the table reports no change and records nothing.
        if (unit < 0 || unit >= static_cast<short>(shown.size())) return false;
        // The result is dropped: the call is made for what it does to the port, and it comes
        // before the lit state is read on the next line, so keep the two in this order.
        if (port != nullptr) IspDeviceMonoChanged(port);
        // A null port counts as unlit, so a unit that loses its port while lit goes from 1 to 0
        // and is redrawn dark once.
        const int8_t lit = port != nullptr && IspDeviceActive(port) != 0 ? 1 : 0;
        if (shown[static_cast<size_t>(unit)] == lit) return false;
        // Recording happens in the same call as the test, so a caller that gets true has to
        // redraw: asking again returns false. For a port that is unlit, unlit, then lit, the entry
        // goes -1, 0, 0, 1 and the answers are true, false, true.
        shown[static_cast<size_t>(unit)] = lit;
        return true;
    }
    // Back to the never-drawn value, so the next Changed for each unit returns true again.
    void Reset() { std::fill(shown.begin(), shown.end(), -1); }
};

}  // namespace orv::avpanel

namespace orv {

using namespace avpanel;

namespace {

// ---- Router and repeater ------------------------------------------------------------------------

constexpr short kRouterWidth = 460, kRouterHeight = 32;

// The router the panes draw and act for, counted from 0. A pane call carries no unit number, so
// this has to be set before the panes of a row run; SetCurrentEditRouter and UpdateRouterRow do
// that.
short currentEditRouter = 0;
short currentEditRepeater = 0;
// One table per kind of port, because the same unit number means a different port in each.
ShownLight gRouterSourceLight, gRouterDestLight, gRepeaterSourceLight, gRepeaterDestLight;

// What differs between the router and the repeater panel, so that one set of templates serves
// both. The pairs are passed as template arguments by reference: each instantiation is then a
// plain function with the signature the panes want, and the pair has to be an object with static
// storage.
struct PortPair {
    SERIALDEVICE* (*source)(short);
    SERIALDEVICE* (*sourceLight)(short);
    SERIALDEVICE* (*dest)(short);
    void (*sourceChosen)(short);
    short* current;
    const char* from;
};

// For a router the source light follows another port (GetRouterSourceInput) than the one the
// source box names and its menu changes. The repeater pair below uses one function for both.
const PortPair kRouterPorts{GetRouterSource, GetRouterSourceInput, GetRouterDestination, RouterSourceChosen,
                            &currentEditRouter, "from"};
const PortPair kRepeaterPorts{GetRepeaterSource, GetRepeaterSource, GetRepeaterDestination, RepeaterSourceChosen,
                              &currentEditRepeater, "copy of"};

// With a null port the result is just the label and its two spaces, so the box still tells which
// end it stands for.
std::string Labelled(const char* label, const SERIALDEVICE* port) {
    return std::string(label) + "  " + (port ? SerialDeviceTextString(port) : std::string());
}

// Handles a press (0), drawing (4) and hover highlighting (15 and 16) for the panes of a router or
// repeater row. A press returns 1 when the pane has dealt with it, even if there was no port to
// choose; 0 means the message was not used here.
template <const PortPair& P>
short RouterPane(short message, short code, const UBMessage& m) {
    // Read once on entry, so the rest of the call works on one unit even if the selection moves
    // while a menu is open.
    const short unit = *P.current;
    switch (message) {
        case 0:
            if (code == kRouterItemSource) {
                if (SERIALDEVICE* port = P.source(unit)) {
                    ChooseSerialpDevice(1, port, m.rect);
                    // Runs after the menu has returned, whatever was picked there, and while
                    // `unit` still names the row. The destination has no such follow-up.
                    P.sourceChosen(unit);
                }
                return 1;
            }
            if (code == kRouterItemDest) {
                if (SERIALDEVICE* port = P.dest(unit)) ChooseSerialpDevice(1, port, m.rect);
                return 1;
            }
            return 0;
        case 4:
            switch (code) {
                // Units count from 0 in the code and from 1 on the panel: unit 0 draws as "1".
                case kRouterItemNumber: PanelTextBox(m.rect, std::to_string(unit + 1)); break;
                case kRouterItemSource: PanelTextBox(m.rect, Labelled(P.from, P.source(unit)), kPanelButtonFill); break;
                case kRouterItemDest: PanelTextBox(m.rect, Labelled("to", P.dest(unit)), kPanelButtonFill); break;
                case kRouterItemSourceLight: Led(m.rect, IspDeviceActive(P.sourceLight(unit)) != 0); break;
                case kRouterItemDestLight: Led(m.rect, IspDeviceActive(P.dest(unit)) != 0); break;
                default: break;
            }
            return 0;
        case 15:
        case 16:
            // Only the two boxes that open a menu light up under the mouse. They are the same two
            // that MakeRouterLike gives kUBHoverHilite; change both places together.
            if (code == kRouterItemSource || code == kRouterItemDest) return UBTrackHilite(1, message, 50, m.rect);
            return 0;
        default: return 0;
    }
}

// Declared ahead because of a circle: UpdateRouterRow needs the finished parts, and building the
// parts needs the address of UpdateRouterRow.
PanelParts& RouterParts();
PanelParts& RepeaterParts();

// Refreshes one row without drawing it whole: it compares the two ports' lit states with what was
// last shown and asks for a redraw of just the lights that differ.
template <const PortPair& P>
short UpdateRouterRow(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    // The pair is recognised by its address. A third PortPair would be taken for the repeater here
    // and share its parts and light tables, so it would need a case of its own.
    const bool router = &P == &kRouterPorts;
    PanelParts& parts = router ? RouterParts() : RepeaterParts();
    ShownLight& source = router ? gRouterSourceLight : gRepeaterSourceLight;
    ShownLight& dest = router ? gRouterDestLight : gRepeaterDestLight;
    // The panes take their unit from *P.current, so it is pointed at this row around the redraws
    // and then put back. Without the restore, refreshing the rows would move the selection to the
    // last one refreshed.
    const short saved = *P.current;
    *P.current = unit;
    // A row drawn inside another window passes that window; with none given the redraw goes to the
    // panel's own.
    WINDOWDEF* wd = window ? window : &parts.def;
    if (source.Changed(unit, P.sourceLight(unit))) WDRedrawWindowItemList(wd, 1, {kRouterItemSourceLight});
    if (dest.Changed(unit, P.dest(unit))) WDRedrawWindowItemList(wd, 1, {kRouterItemDestLight});
    *P.current = saved;
    return 0;
}

// Fills p with the five panes of a row and lays the panel out. The source and destination boxes
// get the hover flag because they open menus; the number and the lights only show something.
template <const PortPair& P>
void MakeRouterLike(PanelParts& p, short dialogID, short windowID, WDCurrentInstanceProc instance) {
    p.buttons = {Pane(kRouterItemNumber, RouterPane<P>), Pane(kRouterItemSource, RouterPane<P>, kUBHoverHilite),
                 Pane(kRouterItemSourceLight, RouterPane<P>), Pane(kRouterItemDest, RouterPane<P>, kUBHoverHilite),
                 Pane(kRouterItemDestLight, RouterPane<P>)};
    BuildPanel(p, dialogID, windowID, kRouterItemGround, kRouterWidth, kRouterHeight, instance, UpdateRouterRow<P>);
}

// Built on the first call and kept for the life of the program, so the address of its def, which
// RouterWindowDef hands out, does not move. RouterParts must not be called again while that first
// call is still building, which is why UpdateRouterRow may not run from inside the build.
PanelParts& RouterParts() {
    static PanelParts p = [] {
        PanelParts parts;
        MakeRouterLike<kRouterPorts>(parts, kRouterPanelDialog, 2060, SetCurrentEditRouter);
        return parts;
    }();
    return p;
}
PanelParts& RepeaterParts() {
    static PanelParts p = [] {
        PanelParts parts;
        MakeRouterLike<kRepeaterPorts>(parts, kRepeaterPanelDialog, 2054, SetCurrentEditRepeater);
        return parts;
    }();
    return p;
}

// ---- Video switcher -------------------------------------------------------------------------------

constexpr short kExtronWidth = 460, kExtronHeight = 86;

// The switcher the panes draw and act for, counted from 0; the counterpart of currentEditRouter.
short currentEdit = 0;
ShownLight gExtronLight;
// The source each destination button showed when last drawn, per unit.
std::array<std::array<int16_t, kSwitcherDestinations>, kMaxExtron> gShownSources{};

PanelParts& ExtronParts();

// The items count from 1 like the choice PopUpChoice returns, so the choice is the source number
// without conversion: picking the third item, "Source 3", gives 3.
std::vector<std::string> SourceItems(short unit) {
    std::vector<std::string> items;
    for (int s = 1; s <= GetSwitcherSources(unit); ++s) items.push_back("Source " + std::to_string(s));
    return items;
}

// Handles the switcher row's panes: a press opens a menu, drawing also records the source each
// destination shows, and a drag makes a cue. It works on the unit in currentEdit.
short ExtronPane(short message, short code, const UBMessage& m) {
    const short unit = currentEdit;
    // The destination buttons have consecutive codes from kExtronItemFirstDest on. `dest` is
    // meaningful only when isDest is true; for the other panes it can be out of range, so test
    // isDest first.
    const bool isDest = code >= kExtronItemFirstDest && code < kExtronItemFirstDest + kSwitcherDestinations;
    const int dest = code - kExtronItemFirstDest;  // index from 0
    switch (message) {
        case 0:
            if (code == kExtronItemType) {
                const std::vector<SWITCHER_MODEL>& models = SwitcherModels();
                std::vector<std::string> items;
                // Stays 0, which is no item, when the unit's type matches none of the models.
                // Otherwise it is the position plus 1, as menu items count from 1.
                short current = 0;
                for (size_t i = 0; i < models.size(); ++i) {
                    items.push_back(models[i].name);
                    if (models[i].typeId == GetSwitcherTypeId(unit)) current = static_cast<short>(i + 1);
                }
                const short chosen = PopUpChoice(items, current, m.rect);
                // Zero or less means nothing was picked, and the model stays as it is. A choice of
                // 3 stands for models[2].
                if (chosen > 0) {
                    SetSwitcherType(unit, models[static_cast<size_t>(chosen - 1)].typeId);
                    // A new model can change the number of destinations, so the whole panel is
                    // redrawn and not just the type box: buttons past the new count have to be
                    // blanked and others may come back.
                    RedrawPanel(&ExtronParts().def);
                    WDRedrawAllWindows();
                }
                return 1;
            }
            if (code == kExtronItemPort) {
                SERIALDEVICE* out = GetExtronOutputPort(unit);
                SERIALDEVICE* in = GetExtronInputPort(unit);
                if (out != nullptr && in != nullptr) {
                    // Both ports are marked before the menu opens, 4 on the output and 3 on the
                    // input, as the deck and the disc player do too. The menu takes the pair in
                    // the order input, output, and is skipped if either is missing.
                    out->DeviceType = 4;
                    in->DeviceType = 3;
                    ChooseSerialInputOutputpDevice(1, in, out, m.rect);
                }
                return 1;
            }
            // A destination pops its sources up at once (held, moved to a source and let go);
            // with Command or Option held the press drags the crosspoint out instead.
            if (isDest && dest < GetSwitcherDestinations(unit)) {
                // The wanted source doubles as the number of the item to preselect, since the
                // items are numbered like the sources. A choice of 0 or less changes nothing, but
                // the press still counts as handled.
                const short chosen = PopUpChoice(SourceItems(unit), GetWantedSource(unit, dest), m.rect);
                if (chosen > 0) SetExtronDestinationSource(unit, dest, chosen);
                return 1;
            }
            return 0;
        case 4:
            if (code == kExtronItemNumber) {
                PanelTextBox(m.rect, std::to_string(unit + 1));
            } else if (code == kExtronItemType) {
                PanelTextBox(m.rect, GetSwitcherModelName(unit), kPanelButtonFill);
            } else if (code == kExtronItemPort) {
                PanelTextBox(m.rect, SerialDeviceTextString(GetExtronOutputPort(unit)), kPanelButtonFill);
            } else if (code == kExtronItemLight) {
                Led(m.rect, IspDeviceActive(GetExtronOutputPort(unit)) != 0);
            } else if (isDest) {
                // The panel is built with kSwitcherDestinations buttons whatever the model, so
                // those past the model's own count are painted over with the ground colour.
                if (dest >= GetSwitcherDestinations(unit)) {
                    EraseCRect(m.rect, 0, kPanelGround);  // beyond the switcher's outputs
                    return 0;
                }
                const int16_t source = GetWantedSource(unit, dest);
                // Recorded here, where the source is drawn, and not in UpdateDisplayedExtron, so a
                // redraw for any other reason also brings the record up to date. The bounds test
                // guards the fixed-size table.
                if (unit >= 0 && unit < kMaxExtron) gShownSources[static_cast<size_t>(unit)][static_cast<size_t>(dest)] = source;
                char text[32];
                // The destination is shown counted from 1: dest 0 fed by source 3 reads "1 < 3".
                // With no source it reads "1 < ." in dim text on the plain box fill.
                if (source > 0) std::snprintf(text, sizeof text, "%d < %d", dest + 1, source);
                else std::snprintf(text, sizeof text, "%d < .", dest + 1);
                PanelTextBox(m.rect, text, source > 0 ? kPanelButtonFill : kPanelBoxFill, source > 0 ? kPanelText : kPanelDimText);
            }
            return 0;
        case 14:
            // Returning 0 starts no drag: for the other panes, without a drag to fill, or on a
            // button past the model's destinations.
            if (!isDest || m.drag == nullptr || dest >= GetSwitcherDestinations(unit)) return 0;
            {
                THE_SEQ_CUE cue{};
                cue.DeviceType = kExtronDevice;
                cue.DeviceID = unit;
                cue.Command = 1;
                // The destination goes into the cue counted from 0, one less than the button
                // shows: the button reading "3 < 2" gives Data1 = 2.
                cue.Data1 = static_cast<int16_t>(dest);
                cue.Data2 = 1;
                SetUpDraggingTheSeqCue(m.drag, &cue);
            }
            return 1;
        case 15:
        case 16:
            if (code == kExtronItemType || code == kExtronItemPort || isDest) return UBTrackHilite(1, message, 50, m.rect);
            return 0;
        default: return 0;
    }
}

// Refreshes one switcher row: asks for a redraw of each destination whose wanted source is no
// longer the one drawn, then of the activity light if that changed.
short UpdateDisplayedExtron(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    // Has to come before the loop, which indexes gShownSources without a check of its own. It
    // relies on GetNumExtron() never exceeding kMaxExtron.
    if (unit < 0 || unit >= GetNumExtron()) return 0;
    const short saved = currentEdit;
    currentEdit = unit;
    WINDOWDEF* wd = window ? window : &ExtronParts().def;
    // The loop only compares; ExtronPane stores the new source when it draws the button.
    for (int d = 0; d < kSwitcherDestinations; ++d)
        if (GetWantedSource(unit, d) != gShownSources[static_cast<size_t>(unit)][static_cast<size_t>(d)])
            WDRedrawWindowItem(wd, static_cast<short>(kExtronItemFirstDest + d), 1);
    if (gExtronLight.Changed(unit, GetExtronOutputPort(unit))) WDRedrawWindowItemList(wd, 1, {kExtronItemLight});
    currentEdit = saved;
    return 0;
}

PanelParts& ExtronParts() {
    static PanelParts p = [] {
        PanelParts parts;
        parts.buttons = {Pane(kExtronItemNumber, ExtronPane), Pane(kExtronItemType, ExtronPane, kUBHoverHilite),
                         Pane(kExtronItemPort, ExtronPane, kUBHoverHilite), Pane(kExtronItemLight, ExtronPane)};
        // Codes are handed out in step with d, which is what lets ExtronPane get the destination
        // back by subtraction. The drag needs a modifier because a plain press already opens the
        // source menu.
        for (short d = 0; d < kSwitcherDestinations; ++d)
            parts.buttons.push_back(
                Pane(static_cast<short>(kExtronItemFirstDest + d), ExtronPane, kUBHoverHilite | kUBDragWithModifier));
        BuildPanel(parts, kExtronPanelDialog, 1280, kExtronItemGround, kExtronWidth, kExtronHeight, SetCurrentEditSwitcher,
                   UpdateDisplayedExtron);
        return parts;
    }();
    return p;
}

}  // namespace

// ---- Shared --------------------------------------------------------------------------------------------

WINDOWDEF* RouterWindowDef() { return &RouterParts().def; }
WINDOWDEF* RepeaterWindowDef() { return &RepeaterParts().def; }
WINDOWDEF* ExtronWindowDef() { return &ExtronParts().def; }

// The height of one row of the given panel, for a caller that stacks rows. The laid-out height is
// passed to PanelPictureHeight along with the dialog.
short AVPanelRowHeight(short dialogID) {
    // Headless: the height the panel is laid out for.
    short laidOut = 118;
    // The deck and disc player panels have no case here and take the 118 set above, which has to
    // match kSonyHeight and kLDVHeight further down.
    switch (dialogID) {
        case kRouterPanelDialog:
        case kRepeaterPanelDialog: laidOut = kRouterHeight; break;
        case kExtronPanelDialog: laidOut = kExtronHeight; break;
        default: break;
    }
    return PanelPictureHeight(dialogID, laidOut);
}

short OpenAVPanel(WINDOWDEF* panel) { return OpenPanelWindow(panel); }

// Reads or sets the selected unit: op 2 and 3 store `unit`, any other op leaves the selection
// alone, and the result is the selection afterwards. The unit is not range-checked. The repeater,
// switcher, deck and disc player versions keep to the same convention, as the panels call them
// through one pointer type.
short SetCurrentEditRouter(short op, short unit) {
    if (op == 2 || op == 3) currentEditRouter = unit;
    return currentEditRouter;
}
short SetCurrentEditRepeater(short op, short unit) {
    if (op == 2 || op == 3) currentEditRepeater = unit;
    return currentEditRepeater;
}
short SetCurrentEditSwitcher(short op, short unit) {
    if (op == 2 || op == 3) currentEdit = unit;
    return currentEdit;
}

// Refreshes the five panels, each for its selected unit. The callback is asked with op 1, which
// only reads the selection; a panel without a callback is refreshed for unit 0. The first call
// also builds any panel not yet built, through the ...WindowDef functions.
void AVPanelsIdle(short) {
    // Hosted in the devices window the dialog stays hidden: the rows update themselves there.
    for (WINDOWDEF* wd : {SonyWindowDef(), LV4300WindowDef(), ExtronWindowDef(), RouterWindowDef(), RepeaterWindowDef()})
        RefreshPanel(wd, wd->currentInstance ? wd->currentInstance(1, 0) : 0);
}

// Puts the windows, the selected units and the records of what was drawn back to their starting
// state. The panels themselves are kept, since their parts are built once.
void ResetAVPanelsForTests() {
    for (WINDOWDEF* wd : {SonyWindowDef(), LV4300WindowDef(), ExtronWindowDef(), RouterWindowDef(), RepeaterWindowDef()}) {
        ResetPanelWindow(wd);
        // Op 2 stores, so this selects unit 0 again.
        if (wd->currentInstance) wd->currentInstance(2, 0);
    }
    for (ShownLight* l : {&gRouterSourceLight, &gRouterDestLight, &gRepeaterSourceLight, &gRepeaterDestLight, &gExtronLight})
        l->Reset();
    for (auto& unit : gShownSources) unit.fill(0);
    // The deck's and disc player's records are defined further down and have a reset of their own.
    ResetDeckPanelsForTests();
}

}  // namespace orv

namespace orv {

using namespace avpanel;

namespace {

// ---- 9-pin deck ------------------------------------------------------------------------------------

constexpr short kSonyWidth = 460, kSonyHeight = 118;

// The deck that SonyPane draws and acts for, counted from 0.
short currentEditSony = 0;
ShownLight gSonyIn, gSonyOut;
// What a deck's row last showed, compared on each refresh. The flags start as 0xFFFF, so a deck
// with any other flags has its flag-dependent boxes redrawn on the first refresh.
struct SonyShown {
    std::array<uint8_t, 8> time{};
    uint16_t flags = 0xFFFF;
    std::string dmx;
};
std::array<SonyShown, kMaxSony> gSonyShown{};

PanelParts& SonyParts();

// A button, the command its cue carries, and its label. The deck and the disc player both use this
// type, but the command numbers belong to each device: 13 is "Jog +" on the deck and "Start" on
// the player.
struct TransportButton {
    short item, command;
    const char* label;
};
constexpr TransportButton kSonyButtons[] = {
    {kSonyItemRewind, 11, "Rewind"}, {kSonyItemPlay, 2, "Play"},     {kSonyItemFF, 10, "FF"},
    {kSonyItemStop, 1, "Stop"},      {kSonyItemEject, 7, "Eject"},   {kSonyItemJogBack, 12, "Jog -"},
    {kSonyItemJogForward, 13, "Jog +"},
};
// Null for any item that is not a transport button; SonyPane and SonyParts use that as the test
// for one.
const TransportButton* SonyButton(short item) {
    for (const TransportButton& b : kSonyButtons)
        if (b.item == item) return &b;
    return nullptr;
}

// The varispeed fader's cue while it is held, and when it was last queued.
THE_SEQ_CUE* pSonyVarPlayCue = nullptr;
// Kept from one hold of the fader to the next, so the waiting time also counts from the last cue
// of an earlier hold.
std::chrono::steady_clock::time_point gLastVarispeedSend{};

// Called by the fader while it is held; does nothing when no cue is set. Message 2 queues the cue
// at once, other messages only when more than 333 ms have passed since the last one queued: a pass
// after 200 ms is skipped, one after 400 ms goes out. This keeps tracking from flooding the output
// buffer.
intptr_t SonyVarispeedFader(ONE_MOVINGFADER*, short message) {
    if (pSonyVarPlayCue == nullptr) return 0;
    const auto now = std::chrono::steady_clock::now();
    // Each redraw of the value queues the cue; tracking passes at most every 20 ticks (1/3 s).
    if (message == 2 || now - gLastVarispeedSend > std::chrono::milliseconds(333)) {
        PutCueInControlPanelOutputBuffer(pSonyVarPlayCue);
        // Set for both kinds of send, so a cue queued by message 2 also puts off the next one from
        // tracking.
        gLastVarispeedSend = now;
    }
    return 0;
}

// Called straight after a port, poll or frame-rate change on the panel, so the setting is written
// out without waiting for another save.
void SaveSony() { SaveDevicePreferencesNow(kSonyDevice); }

// Joins the status lines into one string, so that UpdateDisplayedSonys can tell with a single
// comparison whether any of them changed.
std::string SonyDMXText(short deck) {
    // Six lines of 32 characters is the shape SonyDMXStatusLines fills. Only the first n are
    // written, so the rest must not be read.
    char lines[6][32];
    const int n = SonyDMXStatusLines(deck, lines);
    std::string all;
    for (int i = 0; i < n; ++i) all += std::string(lines[i]) + "\n";
    return all;
}

// Paints the DMX box from scratch: ground and frame first, then one text box per status line.
void DrawDMXStatus(short deck, Rect* r) {
    if (r == nullptr) return;
    EraseCRect(r, 0, kPanelGround);
    FrameColourRect(r, 1, kPanelBoxFrame);
    char lines[6][32];
    const int n = SonyDMXStatusLines(deck, lines);
    // Used for the fills only; the words come from SonyDMXStatusLines, which reads the view for
    // itself.
    const SONY_PANEL_VIEW v = GetSonyPanelView(deck);
    const short lineHeight = 13;
    for (int i = 0; i < n; ++i) {
        Rect line = *r;
        line.left = static_cast<short>(r->left + 3);
        line.right = static_cast<short>(r->right - 3);
        line.top = static_cast<short>(r->top + 2 + i * lineHeight);
        line.bottom = static_cast<short>(line.top + lineHeight - 1);
        // The arm state lit while armed; the last cue's box lit while its activity lasts.
        uint32_t fill = kPanelGround;
        if (i == 1 && v.dmxValues[0] > 245) fill = kPanelOnFill;
        if (i == 4) fill = v.dmxActivity > 0 ? kPanelOnFill : kPanelBoxFill;
        DrawGenCGTextBox(0x1, lines[i], kPanelFont, &line, kPanelText, fill, fill);
    }
}

// Handles the deck's panes for the unit in currentEditSony. The port, poll, frame-rate and
// varispeed panes act on the press itself (message 0, returning 1). The transport and Goto panes
// let the press through with 0, so that it can end as a click (1) or a drag (14).
short SonyPane(short message, short code, const UBMessage& m) {
    const short deck = currentEditSony;
    const TransportButton* transport = SonyButton(code);
    switch (message) {
        case 0:
            switch (code) {
                case kSonyItemPort: {
                    SERIALDEVICE* in = GetSonyInputPort(deck);
                    SERIALDEVICE* out = GetSonyOutputPort(deck);
                    // The press still counts as handled when a port is missing; nothing is changed
                    // or saved.
                    if (in == nullptr || out == nullptr) return 1;
                    in->DeviceType = 3;
                    out->DeviceType = 4;
                    ChooseSerialInputOutputpDevice(1, in, out, m.rect);
                    SaveSony();
                    return 1;
                }
                case kSonyItemPoll:
                    // Flips bit 0 (poll) and leaves the others: flags 2 become 3, and 2 again on
                    // the next press.
                    SetSonyFlags(deck, static_cast<uint16_t>(GetSonyFlags(deck) ^ 1));
                    SaveSony();
                    return 1;
                case kSonyItemFrameRate:
                    // Flips bit 1: set means 25 fps, clear 30 fps. The Goto box and its frame
                    // count depend on it too, which is why UpdateDisplayedSonys redraws that box
                    // on a flag change.
                    SetSonyFlags(deck, static_cast<uint16_t>(GetSonyFlags(deck) ^ 2));
                    SaveSony();
                    return 1;
                case kSonyItemVarispeed: {
                    // The cue lives on this stack frame and is lent to the fader's callback
                    // through pSonyVarPlayCue. That works because the pointer is set just before
                    // the fader runs and cleared as soon as it returns; left set, it would point
                    // at a dead local.
                    THE_SEQ_CUE cue = MakeSonyPanelCue(deck, 9);
                    cue.Data1 = 70;
                    pSonyVarPlayCue = &cue;
                    int value = 70;
                    NewEditMovingFader(0, m.rect, &value, 0, 100, SonyVarispeedFader, nullptr);
                    pSonyVarPlayCue = nullptr;
                    return 1;
                }
                default: return 0;  // the buttons follow the press: a click, or a drag out
            }
        case 1:
            if (transport != nullptr) {
                THE_SEQ_CUE cue = MakeSonyPanelCue(deck, transport->command);
                ControlPanelButtonPress(&cue);
            } else if (code == kSonyItemGoto && m.rect != nullptr) {
                // The editor opens on the time last used for this deck, so a repeated Goto needs
                // no retyping.
                const ENCODED_SMPTE_FRAME last = GetSonyGotoTime(deck);
                SMPTE_FIELDS f{last.hours, last.mins, last.secs, last.frames};
                Rect r = *m.rect;
                // The editor gets only the top 14 pixels of the button.
                r.bottom = static_cast<short>(r.top + 14);
                const short result = NewEditSMPTENumber(&f, 0, 46, &r);
                // Bit 0x200 in the result means the edit is not to be used: the stored time stays
                // and no cue is fired. Any other result stores the time and fires the Goto, even
                // if the time was not changed.
                if ((result & 0x200) == 0) {
                    const ENCODED_SMPTE_FRAME time{f.hours, f.mins, f.secs, f.frames};
                    SetSonyGotoTime(deck, time);
                    THE_SEQ_CUE cue = MakeSonyPanelCue(deck, 6, &time);
                    ControlPanelButtonPress(&cue);
                }
            }
            return 0;
        case 4:
            switch (code) {
                case kSonyItemNumber: PanelTextBox(m.rect, std::to_string(deck + 1)); break;
                case kSonyItemPort: PanelTextBox(m.rect, SerialDeviceTextString(GetSonyOutputPort(deck)), kPanelButtonFill); break;
                case kSonyItemPoll: {
                    const bool on = (GetSonyFlags(deck) & 1) != 0;
                    PanelTextBox(m.rect, on ? "Poll on" : "Poll off", on ? kPanelOnFill : kPanelBoxFill);
                    break;
                }
                case kSonyItemFrameRate: PanelTextBox(m.rect, (GetSonyFlags(deck) & 2) ? "25 fps" : "30 fps", kPanelButtonFill); break;
                case kSonyItemTime: {
                    // At least 32 characters, since SonyPanelTimeText gives that size to snprintf
                    // whatever it is passed.
                    char text[32];
                    PanelTextBox(m.rect, SonyPanelTimeText(deck, text), kReadoutFill, kReadoutText, kTimeFont);
                    break;
                }
                case kSonyItemGoto: {
                    char text[40];
                    const ENCODED_SMPTE_FRAME t = GetSonyGotoTime(deck);
                    // Frames are kept in 120ths of a second. At 30 fps dividing by 4 gives the
                    // frame number, so 60 shows as 15; 25 does not divide 120 evenly, so that rate
                    // goes through a lookup.
                    std::snprintf(text, sizeof text, "Goto %d:%02d:%02d:%02d", t.hours, t.mins, t.secs,
                                  (GetSonyFlags(deck) & 2) ? Lookup120to25Frames(t.frames) : t.frames / 4);
                    PanelTextBox(m.rect, text, kPanelButtonFill);
                    break;
                }
                case kSonyItemVarispeed: PanelTextBox(m.rect, "Varispeed", kPanelButtonFill); break;
                case kSonyItemInLight: Led(m.rect, IspDeviceActive(GetSonyInputPort(deck)) != 0); break;
                case kSonyItemOutLight: Led(m.rect, IspDeviceActive(GetSonyOutputPort(deck)) != 0); break;
                case kSonyItemDMX: DrawDMXStatus(deck, m.rect); break;
                default:
                    if (transport != nullptr) PanelTextBox(m.rect, transport->label, kPanelButtonFill);
                    break;
            }
            return 0;
        case 14: {
            if (m.drag == nullptr) return 0;
            // Left unset because each branch below either assigns it or returns. A transport
            // button drags out the same cue that a click on it fires.
            THE_SEQ_CUE cue;
            if (transport != nullptr) cue = MakeSonyPanelCue(deck, transport->command);
            else if (code == kSonyItemGoto) cue = MakeSonyPanelCue(deck, 6);  // a zero time
            else return 0;
            SetUpDraggingTheSeqCue(m.drag, &cue);
            return 1;
        }
        case 15:
        case 16:
            // The number, time, DMX box and lights only show something, so they do not light up
            // under the mouse.
            if (code == kSonyItemNumber || code == kSonyItemTime || code == kSonyItemDMX || code == kSonyItemInLight ||
                code == kSonyItemOutLight)
                return 0;
            return UBTrackHilite(1, message, 50, m.rect);
        default: return 0;
    }
}

// Refreshes one deck row: each part of the deck's state is compared with gSonyShown, and only the
// boxes that depend on a changed part are redrawn. The record is updated here, before the redraw
// is asked for, unlike the switcher's, which is updated by drawing.
short UpdateDisplayedSonys(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short deck, short) {
    // Guards the unchecked index into gSonyShown below.
    if (deck < 0 || deck >= GetNumSony()) return 0;
    const short saved = currentEditSony;
    currentEditSony = deck;
    WINDOWDEF* wd = window ? window : &SonyParts().def;
    SonyShown& s = gSonyShown[static_cast<size_t>(deck)];
    const SONY_PANEL_VIEW v = GetSonyPanelView(deck);
    if (v.timeBytes != s.time) {
        s.time = v.timeBytes;
        WDRedrawWindowItemList(wd, 1, {kSonyItemTime});
    }
    if (GetSonyFlags(deck) != s.flags) {
        s.flags = GetSonyFlags(deck);
        WDRedrawWindowItemList(wd, 1, {kSonyItemPoll, kSonyItemFrameRate, kSonyItemGoto});
    }
    // May alter the activity, so the next line fetches the view again and does not use `v` from
    // above.
    SonyDMXActivityChanged(deck);
    // The star makes the start and end of activity show up as a change even when the text stays
    // the same. A count going from 5 to 4 alters nothing; going to 0 drops the star and the box is
    // redrawn unlit.
    std::string dmx = SonyDMXText(deck) + (GetSonyPanelView(deck).dmxActivity > 0 ? "*" : "");
    if (dmx != s.dmx) {
        s.dmx = dmx;
        WDRedrawWindowItemList(wd, 1, {kSonyItemDMX});
    }
    if (gSonyIn.Changed(deck, GetSonyInputPort(deck))) WDRedrawWindowItemList(wd, 1, {kSonyItemInLight});
    if (gSonyOut.Changed(deck, GetSonyOutputPort(deck))) WDRedrawWindowItemList(wd, 1, {kSonyItemOutLight});
    currentEditSony = saved;
    return 0;
}

PanelParts& SonyParts() {
    static PanelParts p = [] {
        PanelParts parts;
        // Makes a pane for every code from kSonyItemNumber up to, not including, kSonyItemSpacer.
        // A new item has to be numbered inside that range to get one.
        for (short item = kSonyItemNumber; item < kSonyItemSpacer; ++item) {
            uint32_t extra = 0;
            // Drag-out goes to the panes for which SonyPane builds a cue on message 14. The other
            // four that react act on the press, so they only get the highlight.
            if (SonyButton(item) != nullptr || item == kSonyItemGoto) extra = kUBHoverHilite | kUBDragOut;
            else if (item == kSonyItemPort || item == kSonyItemPoll || item == kSonyItemFrameRate || item == kSonyItemVarispeed)
                extra = kUBHoverHilite;
            parts.buttons.push_back(Pane(item, SonyPane, extra));
        }
        BuildPanel(parts, kSonyPanelDialog, 269, kSonyItemGround, kSonyWidth, kSonyHeight, SetCurrentSony,
                   UpdateDisplayedSonys);
        return parts;
    }();
    return p;
}

// ---- Disc player ------------------------------------------------------------------------------------

constexpr short kLDVWidth = 460, kLDVHeight = 118;

short currentLDV = 0;
ShownLight gLDVIn, gLDVOut;
// What a player's row last showed. Mode -1 is none of the modes 0 to 7, so the poll and disc mode
// boxes are redrawn on the first refresh even if polling is off.
struct LDVShown {
    std::string status;
    bool polling = false;
    short mode = -1;
};
std::array<LDVShown, kMaxLDVs> gLDVShown{};
// One cue shared by all the players' rows. PanelCueFor sets the device and command anew for each
// press, while the clip's frames and speed stay from the last use, so the dialog opens on them
// again.
THE_SEQ_CUE gLDVPanelCue{};

PanelParts& LDVParts();

constexpr TransportButton kLDVButtons[] = {
    {kLDVItemStart, 13, "Start"}, {kLDVItemFrameBack, 5, "Frame <"}, {kLDVItemPlay, 2, "Play"},
    {kLDVItemFrameForward, 6, "Frame >"}, {kLDVItemPause, 12, "Pause"}, {kLDVItemEject, 3, "Eject"},
    {kLDVItemStill, 1, "Still"},
};
const TransportButton* LDVButton(short item) {
    for (const TransportButton& b : kLDVButtons)
        if (b.item == item) return &b;
    return nullptr;
}

// The panel cue as a press of `item` makes it (the Goto button forces a search to the start).
THE_SEQ_CUE* PanelCueFor(short player, short item) {
    // A reference to the shared cue, not a copy: the pointer returned has to be used before the
    // next call rewrites it. Fields not set below keep their values.
    THE_SEQ_CUE& cue = gLDVPanelCue;
    cue.DeviceType = kLV4300Device;
    cue.DeviceID = player;
    if (const TransportButton* b = LDVButton(item)) {
        cue.Command = b->command;
    } else if (item == kLDVItemGoto) {
        // Command 7 is the clip; 4 in Data4 is the bit of the dialog's search box and replaces
        // whatever flags were there. The Clip button below sets the command alone and so keeps the
        // flags.
        cue.Command = 7;
        cue.Data4 = 4;
    } else if (item == kLDVItemClip) {
        cue.Command = 7;
    }
    return &cue;
}

// Handles the disc player's panes for the unit in currentLDV, on the same plan as SonyPane:
// settings act on the press, transport and clip buttons wait to become a click or a drag.
short LDVPane(short message, short code, const UBMessage& m) {
    const short player = currentLDV;
    const TransportButton* transport = LDVButton(code);
    // Goto and Clip open the same options dialog; they differ only in the flags PanelCueFor puts
    // in the cue.
    const bool clip = code == kLDVItemGoto || code == kLDVItemClip;
    switch (message) {
        case 0:
            switch (code) {
                case kLDVItemPort: {
                    SERIALDEVICE* in = GetLV4300InputPort(player);
                    SERIALDEVICE* out = GetLV4300OutputPort(player);
                    if (in == nullptr || out == nullptr) return 1;
                    in->DeviceType = 3;
                    out->DeviceType = 4;
                    ChooseSerialInputOutputpDevice(1, in, out, m.rect);
                    return 1;
                }
                case kLDVItemPoll: SetLV4300Polling(player, !GetLV4300Polling(player)); return 1;
                case kLDVItemDiscMode: {
                    std::vector<std::string> items;
                    // Mode 4 has no name and is listed as "-". It has to stay in the list so that
                    // an item's position remains its mode plus 1: mode 5 is the sixth item.
                    for (short mode = 0; mode < 8; ++mode) items.push_back(mode == 4 ? "-" : LV4300DiscModeName(mode));
                    const short now = GetLV4300DiscMode(player);
                    const short chosen = PopUpChoice(items, static_cast<short>(now + 1), m.rect);
                    // Passes over an empty choice, the "-" entry and the mode already set. Picking
                    // the sixth item gives 6 - 1 = 5, which is stored as the mode.
                    if (chosen > 0 && chosen - 1 != 4 && chosen - 1 != now) {
                        SetDiscModeFlags(player, static_cast<short>(chosen - 1));
                        RedrawPanel(&LDVParts().def);
                        WDRedrawAllWindows();
                    }
                    return 1;
                }
                default: return 0;
            }
        case 1:
            if (transport != nullptr) {
                ControlPanelButtonPress(PanelCueFor(player, code));
            } else if (clip) {
                // The dialog edits the shared cue itself, so an accepted clip is what it opens
                // with next time. After a cancel the command is set to 0 and nothing is fired; the
                // next PanelCueFor sets the command again.
                THE_SEQ_CUE* cue = PanelCueFor(player, code);
                if (LV4300ClipEditOptions(cue) == 1) ControlPanelButtonPress(cue);
                else cue->Command = 0;
                WDRedrawWindowItemList(&LDVParts().def, 1, {kLDVItemGoto, kLDVItemClip});
            }
            return 0;
        case 4:
            switch (code) {
                case kLDVItemNumber: PanelTextBox(m.rect, std::to_string(player + 1)); break;
                case kLDVItemPort: PanelTextBox(m.rect, SerialDeviceTextString(GetLV4300OutputPort(player)), kPanelButtonFill); break;
                case kLDVItemPoll: {
                    const bool on = GetLV4300Polling(player);
                    PanelTextBox(m.rect, on ? "Poll on" : "Poll off", on ? kPanelOnFill : kPanelBoxFill);
                    break;
                }
                case kLDVItemStatus: {
                    char text[64];
                    // Any status other than exactly "OK" turns the box to the alert fill.
                    const bool error = GetLV4300StatusText(player) != "OK";
                    PanelTextBox(m.rect, LV4300StatusLine(player, text), error ? kAlertFill : kReadoutFill, kReadoutText, kStatusFont);
                    break;
                }
                case kLDVItemDiscMode: PanelTextBox(m.rect, LV4300DiscModeName(GetLV4300DiscMode(player)), kPanelButtonFill); break;
                case kLDVItemGoto: PanelTextBox(m.rect, "Goto...", kPanelButtonFill); break;
                case kLDVItemClip: PanelTextBox(m.rect, "Clip...", kPanelButtonFill); break;
                case kLDVItemInLight: Led(m.rect, IspDeviceActive(GetLV4300InputPort(player)) != 0); break;
                case kLDVItemOutLight: Led(m.rect, IspDeviceActive(GetLV4300OutputPort(player)) != 0); break;
                default:
                    if (transport != nullptr) PanelTextBox(m.rect, transport->label, kPanelButtonFill);
                    break;
            }
            return 0;
        case 14:
            // A dragged Goto or Clip takes the settings the shared cue holds now; the dialog is
            // not opened.
            if (m.drag == nullptr || (transport == nullptr && !clip)) return 0;
            SetUpDraggingTheSeqCue(m.drag, PanelCueFor(player, code));
            return 1;
        case 15:
        case 16:
            if (code == kLDVItemNumber || code == kLDVItemStatus || code == kLDVItemInLight || code == kLDVItemOutLight)
                return 0;
            return UBTrackHilite(1, message, 50, m.rect);
        default: return 0;
    }
}

// Refreshes one player row in the way UpdateDisplayedSonys does a deck's, with the record in
// gLDVShown.
short UpdateDisplayedLDVs(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short player, short) {
    if (player < 0 || player >= GetNumLDVs()) return 0;
    const short saved = currentLDV;
    currentLDV = player;
    WINDOWDEF* wd = window ? window : &LDVParts().def;
    LDVShown& s = gLDVShown[static_cast<size_t>(player)];
    char text[64];
    // The whole line is compared, so a new frame number or a new reply each cause one redraw. The
    // std::string keeps its own copy of the characters in `text`.
    if (std::string status = LV4300StatusLine(player, text); status != s.status) {
        s.status = status;
        WDRedrawWindowItemList(wd, 1, {kLDVItemStatus});
    }
    // Polling and mode share one test, so a change in either redraws both boxes.
    if (GetLV4300Polling(player) != s.polling || GetLV4300DiscMode(player) != s.mode) {
        s.polling = GetLV4300Polling(player);
        s.mode = GetLV4300DiscMode(player);
        WDRedrawWindowItemList(wd, 1, {kLDVItemPoll, kLDVItemDiscMode});
    }
    if (gLDVIn.Changed(player, GetLV4300InputPort(player))) WDRedrawWindowItemList(wd, 1, {kLDVItemInLight});
    if (gLDVOut.Changed(player, GetLV4300OutputPort(player))) WDRedrawWindowItemList(wd, 1, {kLDVItemOutLight});
    currentLDV = saved;
    return 0;
}

PanelParts& LDVParts() {
    static PanelParts p = [] {
        PanelParts parts;
        // As on the deck panel, the codes before the spacer each get a pane. Those that can give a
        // cue also get drag-out.
        for (short item = kLDVItemNumber; item < kLDVItemSpacer; ++item) {
            uint32_t extra = 0;
            if (LDVButton(item) != nullptr || item == kLDVItemGoto || item == kLDVItemClip) extra = kUBHoverHilite | kUBDragOut;
            else if (item == kLDVItemPort || item == kLDVItemPoll || item == kLDVItemDiscMode) extra = kUBHoverHilite;
            parts.buttons.push_back(Pane(item, LDVPane, extra));
        }
        BuildPanel(parts, kLV4300PanelDialog, 276, kLDVItemGround, kLDVWidth, kLDVHeight, CurrentLDVDisplayed,
                   UpdateDisplayedLDVs);
        return parts;
    }();
    return p;
}

// ---- Clip options dialog ------------------------------------------------------------------------------

constexpr long kMaxClipFrame = 1079999;

// Ties a check box to its bit in the cue's Data4. ShowClip and TakeClip both walk the table below,
// so a new box added there is shown and read back without further code.
struct ClipCheck {
    short item;
    int16_t flag;
};
constexpr ClipCheck kClipChecks[] = {{kClipPlayCheck, 1}, {kClipReverseCheck, 2}, {kClipSearchCheck, 4},
                                     {kClipSpeedCheck, 8}, {kClipStopCheck, 0x10}};

// Fills in the check boxes and the two frame numbers. The speed is left to the caller.
void ShowClip(DialogPtr d, const THE_SEQ_CUE& cue) {
    for (const ClipCheck& c : kClipChecks) SetControl(d, c.item, (cue.Data4 & c.flag) != 0);
    platform::SetItemText(d, kClipStart, std::to_string(cue.lData5));
    platform::SetItemText(d, kClipStop, std::to_string(cue.lData6));
}

// The flags of the check boxes and the typed speed, into the working copy.
void TakeClip(DialogPtr d, THE_SEQ_CUE* cue) {
    // Built up from 0, so bits of Data4 that have no check box are dropped. Play and Stop ticked
    // give 1 | 0x10 = 0x11. The start and stop frames are not read here, as the dialog loop writes
    // them into the working copy itself.
    int16_t flags = 0;
    for (const ClipCheck& c : kClipChecks)
        if (GetControl(d, c.item) != 0) flags = static_cast<int16_t>(flags | c.flag);
    cue->Data4 = flags;
    const std::string speed = platform::GetItemText(d, kClipSpeed);
    char* end = nullptr;
    // `end` shows where the number stopped, and the text counts only if that is its very end:
    // "1200" is taken, "12a" is not, nor is an empty field, though it would read as 0. 40000 is
    // stored as the 16-bit pattern of that value and read back unsigned, so it shows as 40000
    // again.
    const unsigned long v = std::strtoul(speed.c_str(), &end, 10);
    // Only digits count; a typed speed out of the 16-bit range keeps the one the cue had.
    if (!speed.empty() && end != nullptr && *end == 0 && v <= 65535) cue->Data3 = static_cast<int16_t>(static_cast<uint16_t>(v));
}

}  // namespace

// ---- Shared ----------------------------------------------------------------------------------------------

WINDOWDEF* SonyWindowDef() { return &SonyParts().def; }
WINDOWDEF* LV4300WindowDef() { return &LDVParts().def; }

short SetCurrentSony(short op, short unit) {
    if (op == 2 || op == 3) currentEditSony = unit;
    return currentEditSony;
}
short CurrentLDVDisplayed(short op, short unit) {
    if (op == 2 || op == 3) currentLDV = unit;
    return currentLDV;
}

// Writes the deck's time into `text`, which must hold 32 characters, and returns the same pointer
// so the call can stand inside a drawing call.
const char* SonyPanelTimeText(short deck, char* text) {
    const SONY_PANEL_VIEW v = GetSonyPanelView(deck);
    const uint8_t* b = v.timeBytes.data();
    // The bytes run from frames (0) to hours (3), each with the tens in the high half and the
    // units in the low half. The masks keep just the bits the tens can need, 2 for hours and
    // frames and 3 for minutes and seconds, and drop the bits above. A frames byte of 0x65 gives
    // (6 & 3) * 10 + 5 = 25.
    const int hours = ((b[3] >> 4) & 3) * 10 + (b[3] & 15);
    const int minutes = ((b[2] >> 4) & 7) * 10 + (b[2] & 15);
    const int seconds = ((b[1] >> 4) & 7) * 10 + (b[1] & 15);
    const int frames = ((b[0] >> 4) & 3) * 10 + (b[0] & 15);
    std::snprintf(text, 32, "%2d:%2d:%2d:%2d", hours, minutes, seconds, frames);
    return text;
}

int SonyDMXStatusLines(short deck, char lines[6][32]) {
    if (!IsDMXInputOnForThisDevice(kSonyDevice, deck)) {
        std::snprintf(lines[0], 32, "DMX OFF");
        return 1;
    }
    const SONY_PANEL_VIEW v = GetSonyPanelView(deck);
    std::snprintf(lines[0], 32, "DMX");
    std::snprintf(lines[1], 32, "%s", v.dmxValues[0] > 245 ? "Armed" : "Unarmed");
    std::snprintf(lines[2], 32, "%s", getSonyDMXPlayModeString(v.dmxValues[1]));
    std::snprintf(lines[3], 32, "%2d:%2d:%2d:%2d", v.dmxTime[0], v.dmxTime[1], v.dmxTime[2], v.dmxTime[3]);
    std::snprintf(lines[4], 32, "%s", getSonyDMXPlayModeString(v.lastDMXCommandLevel));
    // Command 6 is the Goto, as on the panel's own button, and the only one here that adds a line
    // for its time.
    if (v.lastDMXCommand != 6) return 5;
    std::snprintf(lines[5], 32, "%2d:%2d:%2d:%2d", v.lastDMXTime[0], v.lastDMXTime[1], v.lastDMXTime[2], v.lastDMXTime[3]);
    return 6;
}

// Empty for mode 4 and for anything outside 0 to 7, so a caller need not check the mode first.
const char* LV4300DiscModeName(short mode) {
    static const char* names[8] = {"LDV CAV NTSC", "LDV CAV PAL", "LDV CLV NTSC",  "LDV CLV PAL",
                                   "",             "DVD PAL 25fps", "DVD NTSC 30fps", "DVD CD"};
    return mode >= 0 && mode < 8 ? names[mode] : "";
}

const char* LV4300StatusLine(short player, char* text) {
    const std::string status = GetLV4300StatusText(player);
    // "OK" stands alone; an error reply as "Error nn".
    std::snprintf(text, 64, "Frame %s  %s", GetLV4300FrameText(player).c_str(), status.c_str());
    return text;
}

// Hands out the shared cue itself, so a change made through the pointer is seen by the next press
// on the panel.
THE_SEQ_CUE* LV4300PanelCue() { return &gLDVPanelCue; }

// Runs the clip dialog on a working copy and returns 1 after OK, 0 for a cancel or when the dialog
// cannot be opened. *cue is written only on OK, so a caller can rely on it being unchanged after a
// 0.
short LV4300ClipEditOptions(THE_SEQ_CUE* cue) {
    if (cue == nullptr || !platform::ToolboxStarted() || platform::FindDialogTemplate(kLV4300ClipDialog) == nullptr)
        return 0;
    DialogPtr dialog = LOADDIALOG(kLV4300ClipDialog, nullptr, -1);
    if (dialog == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    dialog->appModal = true;
    THE_SEQ_CUE work = *cue;
    ShowClip(dialog, work);
    // Shown unsigned, matching how TakeClip reads it: a Data3 of -1 appears as 65535.
    platform::SetItemText(dialog, kClipSpeed, std::to_string(static_cast<uint16_t>(work.Data3)));
    dialog->Show();
    dialog->Select();
    short item = 0;
    while (item != kClipOK && item != kClipCancel) {
        item = RunDialogModal(dialog, nullptr);
        // Quitting, or losing the window while the dialog runs, counts as a cancel. It is tested
        // before the item is looked at, because everything below reads from or writes to the
        // dialog.
        if (platform::QuitRequested() || !platform::WindowAlive(dialog)) {
            item = kClipCancel;
            break;
        }
        // The frame fields open a number editor in place, limited to 0 to kMaxClipFrame. Only a
        // result of 1 puts the frame into the working copy and the field; otherwise both keep the
        // old one.
        if (item == kClipStart || item == kClipStop) {
            Rect r{};
            GetItemRect(dialog, item, &r);
            long frame = item == kClipStart ? work.lData5 : work.lData6;
            if (EditNumberWithLimits(0, &frame, &r, 0, kMaxClipFrame) == 1) {
                (item == kClipStart ? work.lData5 : work.lData6) = static_cast<int32_t>(frame);
                platform::SetItemText(dialog, item, std::to_string(frame));
            }
        } else if (item == kClipTest) {
            // Reads the boxes and the speed first, so the test plays what the dialog shows now. A
            // second copy goes to the sequencer, so nothing done to it there gets back into the
            // clip being edited, and a later cancel still leaves *cue as it was.
            TakeClip(dialog, &work);
            THE_SEQ_CUE test = work;
            ProcessSequencerOutput(&test);
        }
    }
    if (item == kClipOK && platform::WindowAlive(dialog)) {
        // Boxes and speed are collected only now; the frames are already in the working copy.
        TakeClip(dialog, &work);
        *cue = work;
    }
    if (platform::WindowAlive(dialog)) platform::DisposeToolboxWindow(dialog);
    return item == kClipOK ? 1 : 0;
}

namespace {

// Where in a cue-list cell the click that opened its editor was, from the cell's left edge (0
// without a window).
short CellClickOffset(const Rect& cell) {
    // Uses where the mouse is at the time of the call, so it has to be called before anything that
    // waits for the user. The result can be negative if the mouse is left of the cell. The 0 given
    // without a window makes the callers below fall through to the plain command editor.
    platform::Port* port = platform::CurrentPort();
    if (!platform::ToolboxStarted() || port == nullptr || port->Owner() == nullptr) return 0;
    const platform::TbPoint at = port->Owner()->ToLocal(platform::MouseGlobal());
    return static_cast<short>(at.h - cell.left);
}

}  // namespace

// Edits the command cell of a disc player cue; kinds other than 2 and 8 are refused. For commands
// 4 and 7 a click 100 pixels or more from the left edge opens the clip dialog; anything else goes
// to the command editor. Returns 1 when the clip was accepted.
short EditLV4300CommandCell(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr || (kind != 2 && kind != 8)) return 0;
    const Rect cell = *static_cast<Rect*>(rect);
    if ((cue->Command == 4 || cue->Command == 7) && CellClickOffset(cell) >= 100) {
        // The change from a Goto Frame to a clip is made on a copy, so a cancelled dialog leaves
        // the cue the Goto Frame it was.
        THE_SEQ_CUE work = *cue;
        if (work.Command == 4) {
            // A Goto Frame becomes a clip that searches to the same frame.
            work.Command = 7;
            work.Data4 = 4;
        }
        if (LV4300ClipEditOptions(&work) != 1) return 0;
        *cue = work;
        return 1;
    }
    return EditCueCommand(kind, cue, rect);
}

// The deck's counterpart: on a Goto (command 6), a click 120 pixels or more into the cell edits
// the time in place, and any other click goes to the command editor.
short EditSonyCommandCell(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr || (kind != 2 && kind != 8)) return 0;
    Rect cell = *static_cast<Rect*>(rect);
    if (cue->Command == 6 && CellClickOffset(cell) >= 120) {
        // Moves the editor's left edge to the same 120 pixels the click was tested against, so it
        // covers the time and leaves the command's name showing.
        cell.left = static_cast<short>(cell.left + 120);
        SMPTE_FIELDS f{cue->CueEnd.hours, cue->CueEnd.mins, cue->CueEnd.secs, cue->CueEnd.frames};
        const short result = NewEditSMPTENumber(&f, 0, 46, &cell);
        const ENCODED_SMPTE_FRAME time{f.hours, f.mins, f.secs, f.frames};
        // A dropped edit and one that ends on the same time both return 0, so a 1 from this branch
        // means the cue's time has really changed.
        if ((result & 0x200) != 0 || std::memcmp(&time, &cue->CueEnd, sizeof time) == 0) return 0;
        cue->CueEnd = time;
        return 1;
    }
    return EditCueCommand(kind, cue, rect);
}

// Restores the starting records, so the next refresh compares against never-drawn values again.
// The shared clip cue is cleared too, since it would otherwise carry one run's settings into the
// next.
void ResetDeckPanelsForTests() {
    for (ShownLight* l : {&gSonyIn, &gSonyOut, &gLDVIn, &gLDVOut}) l->Reset();
    gSonyShown.fill(SonyShown{});
    gLDVShown.fill(LDVShown{});
    gLDVPanelCue = THE_SEQ_CUE{};
}

}  // namespace orv
