#include "devices/av/hospital_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/av/cue_cells.h"
#include "devices/av/hospital.h"
#include "devices/framework/device_table.h"
#include "devices/framework/port_menus.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "sequencer/track.h"
#include "sequencer/tracklist.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr uint32_t kBackground = 0xFF262A30;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kDimText = 0xFF8A94A0;
constexpr uint32_t kBoxFill = 0xFF3A4048;
constexpr uint32_t kButtonFill = 0xFF34506A;
constexpr uint32_t kOnFill = 0xFF2E7D32;
constexpr uint32_t kBoxFrame = 0xFF7A8490;
constexpr uint32_t kLampOn = 0xFFFFD24C;
constexpr uint32_t kLampOff = 0xFF3A3420;
constexpr short kFont = 31;
constexpr short kWidth = 640, kHeight = 76;

struct Shown {
    std::array<int8_t, kMCHButtons> pressed{}, lamp{};
    int8_t interactive = -1, light = -1;
    int playlist = -1, clip = -1;
    void Reset() {
        pressed.fill(-1);
        lamp.fill(-1);
        interactive = light = -1;
        playlist = clip = -1;
    }
} gShown;

void Box(Rect* r, const std::string& text, uint32_t fill = kBoxFill, uint32_t colour = kText) {
    if (r == nullptr) return;
    EraseCRect(r, 0, kBackground);
    DrawGenCGTextBox(0x1, text.c_str(), kFont, r, colour, fill, kBoxFrame);
}

// The lists are found by their numbers when a button starts one.
std::vector<std::string> CueListNames() {
    std::vector<std::string> names;
    if (LINKEDLIST* lists = GetTheTrackList())
        for (LISTNODE* n = GetFirstNode(lists); n != nullptr; n = GetNextNode(n))
            if (TRACK_DEF* t = NodeTrack(n); t != nullptr && t->Number != nullptr) names.emplace_back(t->Number);
    return names;
}

struct Parts {
    std::vector<BUTTON_DEF> buttons;
    std::vector<WDLISTITEM> panes;
    USERPICT_DEF ground;
    WINDOWDEF def;
};
Parts& PanelParts();

void DragCue(DRAGRECORD* drag, int16_t command) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMCHDevice;
    cue.Command = command;
    SetUpDraggingTheSeqCue(drag, &cue);
}

short KTPane(short message, short code, const UBMessage& m) {
    const bool button = code >= kKTItemFirstButton && code < kKTItemFirstButton + kMCHButtons;
    const bool lamp = code >= kKTItemFirstLamp && code < kKTItemFirstLamp + kMCHButtons;
    const bool list = code >= kKTItemFirstList && code < kKTItemFirstList + kMCHButtons;
    switch (message) {
        case 0:
            if (code == kKTItemPort) {
                GetKTOutputPort()->flags |= 8;
                ChooseSerialInputOutputpDevice(1, GetKTInputPort(), GetKTOutputPort(), m.rect);
                WDRedrawWindowItem(&PanelParts().def, kKTItemPort, 1);
                return 1;
            }
            if (code == kKTItemSensor) {
                ChooseSerialInputOutputpDevice(1, GetKTSensorInput(), GetKTSensorOutput(), m.rect);
                WDRedrawWindowItem(&PanelParts().def, kKTItemSensor, 1);
                return 1;
            }
            if (button) {
                KTPressButton(code - kKTItemFirstButton + 1);
                return 1;
            }
            if (list) {
                const int b = code - kKTItemFirstList + 1;
                const std::vector<std::string> names = CueListNames();
                if (names.empty()) return 1;
                short current = 0;
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == GetKTCueListName(b)) current = static_cast<short>(i + 1);
                const short chosen = PopUpChoice(names, current, m.rect);
                if (chosen > 0) SetKTCueListName(b, names[static_cast<size_t>(chosen - 1)]);
                WDRedrawWindowItem(&PanelParts().def, code, 1);
                return 1;
            }
            return 0;
        case 4:
            if (code == kKTItemPort) {
                Box(m.rect, "Out " + SerialDeviceTextString(GetKTOutputPort()), kButtonFill);
            } else if (code == kKTItemSensor) {
                Box(m.rect, "Module " + SerialDeviceTextString(GetKTSensorOutput()), kButtonFill);
            } else if (code == kKTItemInfo) {
                Box(m.rect, MCHInfoText());
            } else if (code == kKTItemMode) {
                const bool on = GetKTInteractive();
                Box(m.rect, on ? "INTERACTIVE" : "PLAYING CONTENT", on ? kOnFill : kBoxFill);
            } else if (code == kKTItemBlank) {
                Box(m.rect, "cue", kBoxFill, kDimText);
            } else if (button) {
                const int b = code - kKTItemFirstButton + 1;
                Box(m.rect, std::to_string(b), GetKTPressed(b) ? kOnFill : kButtonFill);
            } else if (lamp && m.rect != nullptr) {
                EraseCRect(m.rect, 0, kBackground);
                EraseCRect(m.rect, 0, GetKTLamp(code - kKTItemFirstLamp + 1) ? kLampOn : kLampOff);
            } else if (list) {
                Box(m.rect, MCHCueListText(code - kKTItemFirstList + 1), kButtonFill);
            }
            return 0;
        case 14:
            if (m.drag == nullptr) return 0;
            if (code == kKTItemMode) {
                DragCue(m.drag, 1);
                return 1;
            }
            if (code == kKTItemBlank) {
                DragCue(m.drag, 0);
                return 1;
            }
            return 0;
        case 15:
        case 16:
            if (code == kKTItemPort || code == kKTItemSensor || button || list) return UBTrackHilite(1, message, 50, m.rect);
            return 0;
        default: return 0;
    }
}

short CurrentKT(short, short) { return 0; }

short UpdateDisplayedKT(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short, short) {
    if (GetNumKT() == 0) return 0;
    WINDOWDEF* wd = window ? window : &PanelParts().def;
    for (int j = 0; j < kMCHButtons; ++j) {
        const int8_t pressed = GetKTPressed(j + 1) ? 1 : 0, lit = GetKTLamp(j + 1) ? 1 : 0;
        if (gShown.pressed[static_cast<size_t>(j)] != pressed) {
            gShown.pressed[static_cast<size_t>(j)] = pressed;
            WDRedrawWindowItem(wd, static_cast<short>(kKTItemFirstButton + j), 1);
        }
        if (gShown.lamp[static_cast<size_t>(j)] != lit) {
            gShown.lamp[static_cast<size_t>(j)] = lit;
            WDRedrawWindowItem(wd, static_cast<short>(kKTItemFirstLamp + j), 1);
        }
    }
    const int8_t interactive = GetKTInteractive() ? 1 : 0;
    if (gShown.interactive != interactive) {
        gShown.interactive = interactive;
        WDRedrawWindowItem(wd, kKTItemMode, 1);
    }
    if (gShown.playlist != GetKTPlaylist() || gShown.clip != GetKTLastClip()) {
        gShown.playlist = GetKTPlaylist();
        gShown.clip = GetKTLastClip();
        WDRedrawWindowItem(wd, kKTItemInfo, 1);
    }
    return 0;
}

BUTTON_DEF Pane(short item, uint32_t extra = 0) {
    BUTTON_DEF b;
    b.code = item;
    b.callback = KTPane;
    b.flags = kUBCustomDraw | kUBNoErase | extra;
    return b;
}

Parts& PanelParts() {
    static Parts p = [] {
        Parts parts;
        parts.buttons = {Pane(kKTItemPort, kUBHoverHilite), Pane(kKTItemSensor, kUBHoverHilite), Pane(kKTItemInfo),
                         Pane(kKTItemMode, kUBDragWithModifier), Pane(kKTItemBlank, kUBDragWithModifier)};
        for (short j = 0; j < kMCHButtons; ++j) {
            parts.buttons.push_back(Pane(static_cast<short>(kKTItemFirstButton + j), kUBHoverHilite));
            parts.buttons.push_back(Pane(static_cast<short>(kKTItemFirstLamp + j)));
            parts.buttons.push_back(Pane(static_cast<short>(kKTItemFirstList + j), kUBHoverHilite));
        }
        parts.ground = USERPICT_DEF{};
        parts.ground.picture = parts.ground.selectedPicture = kMCHPanelDialog;
        parts.ground.code = kKTItemGround;
        parts.panes.push_back(
            {kKTItemGround, 8, 0, &parts.ground, 0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)});
        for (BUTTON_DEF& b : parts.buttons) parts.panes.push_back({b.code, 1, 0, &b, 0, 0, 0, 0});
        parts.def = WINDOWDEF{};
        parts.def.dialogID = kMCHPanelDialog;
        parts.def.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
        parts.def.paneCount = static_cast<short>(parts.panes.size());
        parts.def.panes = parts.panes.data();
        parts.def.windowID = kMCHPanelKind;
        parts.def.menuGroup = 3;
        parts.def.currentInstance = CurrentKT;
        parts.def.updateCallback = UpdateDisplayedKT;
        return parts;
    }();
    return p;
}

}  // namespace

WINDOWDEF* MCHWindowDef() { return &PanelParts().def; }

short OpenMCHPanel() {
    WINDOWDEF* panel = MCHWindowDef();
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(panel->dialogID) == nullptr) return 0;
    return WDOpenWindow(panel);
}

short MCHPanelHeight() {
    const platform::PictureResource* picture = platform::FindPicture(kMCHPanelDialog);
    if (picture != nullptr && picture->height > 0) return static_cast<short>(picture->height);
    return kHeight;
}

std::string MCHInfoText() {
    char text[96];
    std::snprintf(text, sizeof text, "Playlist- %s  Clip- %ld", GetKTPlaylist() ? "Interactive" : "ScreenSaver",
                  static_cast<long>(GetKTLastClip()));
    return text;
}

std::string MCHCueListText(int button) {
    const std::string name = GetKTCueListName(button);
    return name.empty() ? std::string("no Cue List") : "CueList : " + name;
}

void MCHPanelIdle(short) {
    WINDOWDEF* wd = MCHWindowDef();
    DialogPtr d = wd->dialog;
    if (d == nullptr || !platform::WindowAlive(d) || !d->Visible()) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    UpdateDisplayedKT(wd, nullptr, nullptr, 0, 5);
}

void ResetMCHPanelForTests() {
    WINDOWDEF* wd = MCHWindowDef();
    if (wd->dialog != nullptr) WDDisposeWindow(wd);
    wd->dialog = nullptr;
    wd->flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    gShown.Reset();
}

}  // namespace orv
