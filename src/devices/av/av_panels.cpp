// The panels shared parts, and the router, repeater and video switcher panels: one unit per row,
// its ports (a click chooses them) with their activity lights, and the switcher's model and
// destination buttons (a click chooses the source, a drag takes the crosspoint into a cue list).
#include "devices/av/av_panels.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/av/av_panel_kit.h"
#include "devices/av/cue_cells.h"
#include "devices/av/router_repeater.h"
#include "devices/av/video_switcher.h"
#include "devices/framework/port_menus.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"

namespace orv {

using namespace avpanel;

namespace {

// ---- Router and repeater ------------------------------------------------------------------------

constexpr short kRouterWidth = 460, kRouterHeight = 32;

short currentEditRouter = 0;
short currentEditRepeater = 0;
ShownLight gRouterSourceLight, gRouterDestLight, gRepeaterSourceLight, gRepeaterDestLight;

struct PortPair {
    SERIALDEVICE* (*source)(short);
    SERIALDEVICE* (*sourceLight)(short);
    SERIALDEVICE* (*dest)(short);
    void (*sourceChosen)(short);
    short* current;
    const char* from;
};

const PortPair kRouterPorts{GetRouterSource, GetRouterSourceInput, GetRouterDestination, RouterSourceChosen,
                            &currentEditRouter, "from"};
const PortPair kRepeaterPorts{GetRepeaterSource, GetRepeaterSource, GetRepeaterDestination, RepeaterSourceChosen,
                              &currentEditRepeater, "copy of"};

std::string Labelled(const char* label, const SERIALDEVICE* port) {
    return std::string(label) + "  " + (port ? SerialDeviceTextString(port) : std::string());
}

template <const PortPair& P>
short RouterPane(short message, short code, const UBMessage& m) {
    const short unit = *P.current;
    switch (message) {
        case 0:
            if (code == kRouterItemSource) {
                if (SERIALDEVICE* port = P.source(unit)) {
                    ChooseSerialpDevice(1, port, m.rect);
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
                case kRouterItemNumber: Box(m.rect, std::to_string(unit + 1)); break;
                case kRouterItemSource: Box(m.rect, Labelled(P.from, P.source(unit)), kButtonFill); break;
                case kRouterItemDest: Box(m.rect, Labelled("to", P.dest(unit)), kButtonFill); break;
                case kRouterItemSourceLight: Led(m.rect, IspDeviceActive(P.sourceLight(unit)) != 0); break;
                case kRouterItemDestLight: Led(m.rect, IspDeviceActive(P.dest(unit)) != 0); break;
                default: break;
            }
            return 0;
        case 15:
        case 16:
            if (code == kRouterItemSource || code == kRouterItemDest) return UBTrackHilite(1, message, 50, m.rect);
            return 0;
        default: return 0;
    }
}

PanelParts& RouterParts();
PanelParts& RepeaterParts();

template <const PortPair& P>
short UpdateRouterRow(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    const bool router = &P == &kRouterPorts;
    PanelParts& parts = router ? RouterParts() : RepeaterParts();
    ShownLight& source = router ? gRouterSourceLight : gRepeaterSourceLight;
    ShownLight& dest = router ? gRouterDestLight : gRepeaterDestLight;
    const short saved = *P.current;
    *P.current = unit;
    WINDOWDEF* wd = window ? window : &parts.def;
    if (source.Changed(unit, P.sourceLight(unit))) WDRedrawWindowItemList(wd, 1, {kRouterItemSourceLight});
    if (dest.Changed(unit, P.dest(unit))) WDRedrawWindowItemList(wd, 1, {kRouterItemDestLight});
    *P.current = saved;
    return 0;
}

template <const PortPair& P>
void MakeRouterLike(PanelParts& p, short dialogID, short windowID, WDCurrentInstanceProc instance) {
    p.buttons = {Pane(kRouterItemNumber, RouterPane<P>), Pane(kRouterItemSource, RouterPane<P>, kUBHoverHilite),
                 Pane(kRouterItemSourceLight, RouterPane<P>), Pane(kRouterItemDest, RouterPane<P>, kUBHoverHilite),
                 Pane(kRouterItemDestLight, RouterPane<P>)};
    BuildPanel(p, dialogID, windowID, kRouterItemGround, kRouterWidth, kRouterHeight, instance, UpdateRouterRow<P>);
}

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

short currentEdit = 0;
ShownLight gExtronLight;
// The source each destination button showed when last drawn, per unit.
std::array<std::array<int16_t, kSwitcherDestinations>, kMaxExtron> gShownSources{};

PanelParts& ExtronParts();

std::vector<std::string> SourceItems(short unit) {
    std::vector<std::string> items;
    for (int s = 1; s <= GetSwitcherSources(unit); ++s) items.push_back("Source " + std::to_string(s));
    return items;
}

short ExtronPane(short message, short code, const UBMessage& m) {
    const short unit = currentEdit;
    const bool isDest = code >= kExtronItemFirstDest && code < kExtronItemFirstDest + kSwitcherDestinations;
    const int dest = code - kExtronItemFirstDest;  // index from 0
    switch (message) {
        case 0:
            if (code == kExtronItemType) {
                const std::vector<SWITCHER_MODEL>& models = SwitcherModels();
                std::vector<std::string> items;
                short current = 0;
                for (size_t i = 0; i < models.size(); ++i) {
                    items.push_back(models[i].name);
                    if (models[i].typeId == GetSwitcherTypeId(unit)) current = static_cast<short>(i + 1);
                }
                const short chosen = PopUpChoice(items, current, m.rect);
                if (chosen > 0) {
                    SetSwitcherType(unit, models[static_cast<size_t>(chosen - 1)].typeId);
                    RedrawPanel(&ExtronParts().def);
                    WDRedrawAllWindows();
                }
                return 1;
            }
            if (code == kExtronItemPort) {
                SERIALDEVICE* out = GetExtronOutputPort(unit);
                SERIALDEVICE* in = GetExtronInputPort(unit);
                if (out != nullptr && in != nullptr) {
                    out->DeviceType = 4;
                    in->DeviceType = 3;
                    ChooseSerialInputOutputpDevice(1, in, out, m.rect);
                }
                return 1;
            }
            // A destination pops its sources up at once (held, moved to a source and let go);
            // with Command or Option held the press drags the crosspoint out instead.
            if (isDest && dest < GetSwitcherDestinations(unit)) {
                const short chosen = PopUpChoice(SourceItems(unit), GetWantedSource(unit, dest), m.rect);
                if (chosen > 0) SetExtronDestinationSource(unit, dest, chosen);
                return 1;
            }
            return 0;
        case 4:
            if (code == kExtronItemNumber) {
                Box(m.rect, std::to_string(unit + 1));
            } else if (code == kExtronItemType) {
                Box(m.rect, GetSwitcherModelName(unit), kButtonFill);
            } else if (code == kExtronItemPort) {
                Box(m.rect, SerialDeviceTextString(GetExtronOutputPort(unit)), kButtonFill);
            } else if (code == kExtronItemLight) {
                Led(m.rect, IspDeviceActive(GetExtronOutputPort(unit)) != 0);
            } else if (isDest) {
                if (dest >= GetSwitcherDestinations(unit)) {
                    EraseCRect(m.rect, 0, kBackground);  // beyond the switcher's outputs
                    return 0;
                }
                const int16_t source = GetWantedSource(unit, dest);
                if (unit >= 0 && unit < kMaxExtron) gShownSources[static_cast<size_t>(unit)][static_cast<size_t>(dest)] = source;
                char text[32];
                if (source > 0) std::snprintf(text, sizeof text, "%d < %d", dest + 1, source);
                else std::snprintf(text, sizeof text, "%d < .", dest + 1);
                Box(m.rect, text, source > 0 ? kButtonFill : kBoxFill, source > 0 ? kText : kDimText);
            }
            return 0;
        case 14:
            if (!isDest || m.drag == nullptr || dest >= GetSwitcherDestinations(unit)) return 0;
            {
                THE_SEQ_CUE cue{};
                cue.DeviceType = kExtronDevice;
                cue.DeviceID = unit;
                cue.Command = 1;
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

short UpdateDisplayedExtron(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    if (unit < 0 || unit >= GetNumExtron()) return 0;
    const short saved = currentEdit;
    currentEdit = unit;
    WINDOWDEF* wd = window ? window : &ExtronParts().def;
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

short AVPanelRowHeight(short dialogID) {
    const platform::PictureResource* picture = platform::FindPicture(dialogID);
    if (picture != nullptr && picture->height > 0) return static_cast<short>(picture->height);
    // Headless: the height the panel is laid out for.
    switch (dialogID) {
        case kRouterPanelDialog:
        case kRepeaterPanelDialog: return kRouterHeight;
        case kExtronPanelDialog: return kExtronHeight;
        default: return 118;
    }
}

short OpenAVPanel(WINDOWDEF* panel) {
    if (panel == nullptr || !platform::ToolboxStarted() || platform::FindDialogTemplate(panel->dialogID) == nullptr)
        return 0;
    return WDOpenWindow(panel);
}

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

void AVPanelsIdle(short) {
    for (WINDOWDEF* wd : {SonyWindowDef(), LV4300WindowDef(), ExtronWindowDef(), RouterWindowDef(), RepeaterWindowDef()}) {
        DialogPtr d = wd->dialog;
        // Hosted in the devices window the dialog stays hidden: the rows update themselves there.
        if (d == nullptr || !platform::WindowAlive(d) || !d->Visible() || wd->updateCallback == nullptr) continue;
        platform::PortSaver keep;
        platform::SetCurrentPort(&d->GetPort());
        wd->updateCallback(wd, nullptr, nullptr, wd->currentInstance ? wd->currentInstance(1, 0) : 0, 5);
    }
}

void ResetAVPanelsForTests() {
    for (WINDOWDEF* wd : {SonyWindowDef(), LV4300WindowDef(), ExtronWindowDef(), RouterWindowDef(), RepeaterWindowDef()}) {
        if (wd->dialog != nullptr) WDDisposeWindow(wd);
        wd->dialog = nullptr;
        wd->flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
        if (wd->currentInstance) wd->currentInstance(2, 0);
    }
    for (ShownLight* l : {&gRouterSourceLight, &gRouterDestLight, &gRepeaterSourceLight, &gRepeaterDestLight, &gExtronLight})
        l->Reset();
    for (auto& unit : gShownSources) unit.fill(0);
    ResetDeckPanelsForTests();
}

}  // namespace orv
