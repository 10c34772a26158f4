/*
 * Builds the panel window from panes that share one handler, KTPane, and keeps what they show in
 * step with the device. KTPane answers by message: 0 carries out a pane's action, 4 draws it, 14
 * fills in a drag record, and 15 and 16 go to hilite tracking. State is read through the device's
 * getters; gShown only remembers what was last put up, so UpdateDisplayedKT can redraw just the
 * panes whose values changed. HospitalParts builds the window on first use, and everything else
 * reaches it through that function.
 */
#include "devices/av/hospital_panel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/av/cue_cells.h"
#include "devices/av/hospital.h"
#include "devices/framework/device_table.h"
#include "devices/framework/panel_parts.h"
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

constexpr uint32_t kLampOn = 0xFFFFD24C;
constexpr uint32_t kLampOff = 0xFF3A3420;
constexpr short kWidth = 640, kHeight = 76;

// The values the last refresh acted on. Reset sets them to -1, which the 0 or 1 flags never equal,
// so the next refresh redraws the button, lamp and mode panes whatever their state.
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

// The lists are found by their numbers when a button starts one.
std::vector<std::string> CueListNames() {
    std::vector<std::string> names;
    // Without a track list the result is empty. Lists with no number are left out, so a position
    // in this vector is not a position in the track list.
    if (LINKEDLIST* lists = GetTheTrackList())
        for (LISTNODE* n = GetFirstNode(lists); n != nullptr; n = GetNextNode(n))
            if (TRACK_DEF* t = NodeTrack(n); t != nullptr && t->Number != nullptr) names.emplace_back(t->Number);
    return names;
}

// Declared ahead because the two need each other: the callbacks below redraw through the window's
// def, and HospitalParts takes those callbacks when it builds the window.
PanelParts& HospitalParts();

void DragCue(DRAGRECORD* drag, int16_t command) {
    THE_SEQ_CUE cue{};
    cue.DeviceType = kMCHDevice;
    cue.Command = command;
    SetUpDraggingTheSeqCue(drag, &cue);
}

// Panes are told apart by code, in half-open runs of six: buttons 6 to 11, lamps 12 to 17, lists
// 18 to 23. Code 20 is thus a list pane, and 20 - 18 + 1 makes it button 3. Message 0 answers 1
// when the pane took the action and 0 when it has none.
short KTPane(short message, short code, const UBMessage& m) {
    const bool button = code >= kKTItemFirstButton && code < kKTItemFirstButton + kMCHButtons;
    const bool lamp = code >= kKTItemFirstLamp && code < kKTItemFirstLamp + kMCHButtons;
    const bool list = code >= kKTItemFirstList && code < kKTItemFirstList + kMCHButtons;
    switch (message) {
        case 0:
            if (code == kKTItemPort) {
                GetKTOutputPort()->flags |= 8;
                ChooseSerialInputOutputpDevice(1, GetKTInputPort(), GetKTOutputPort(), m.rect);
                // The idle refresh does not compare port choices, so the pane has to be redrawn
                // here or its old port text would stay.
                WDRedrawWindowItem(&HospitalParts().def, kKTItemPort, 1);
                return 1;
            }
            if (code == kKTItemSensor) {
                ChooseSerialInputOutputpDevice(1, GetKTSensorInput(), GetKTSensorOutput(), m.rect);
                WDRedrawWindowItem(&HospitalParts().def, kKTItemSensor, 1);
                return 1;
            }
            if (button) {
                // No redraw is asked for: UpdateDisplayedKT notices a changed pressed state and
                // redraws the pane.
                KTPressButton(code - kKTItemFirstButton + 1);
                return 1;
            }
            if (list) {
                const int b = code - kKTItemFirstList + 1;
                const std::vector<std::string> names = CueListNames();
                // With no numbered list there is nothing to offer; the button keeps its stored
                // name and the action still counts as handled.
                if (names.empty()) return 1;
                // Choices count from 1, so 0 stands for a stored name that matches no present
                // list. If two lists share the number, the later one is taken as current.
                short current = 0;
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == GetKTCueListName(b)) current = static_cast<short>(i + 1);
                const short chosen = PopUpChoice(names, current, m.rect);
                // A result of 0 or less leaves the stored name alone. Choice 3 stores names[2].
                if (chosen > 0) SetKTCueListName(b, names[static_cast<size_t>(chosen - 1)]);
                WDRedrawWindowItem(&HospitalParts().def, code, 1);
                return 1;
            }
            return 0;
        case 4:
            if (code == kKTItemPort) {
                PanelTextBox(m.rect, "Out " + SerialDeviceTextString(GetKTOutputPort()), kPanelButtonFill);
            } else if (code == kKTItemSensor) {
                PanelTextBox(m.rect, "Module " + SerialDeviceTextString(GetKTSensorOutput()), kPanelButtonFill);
            } else if (code == kKTItemInfo) {
                PanelTextBox(m.rect, MCHInfoText());
            } else if (code == kKTItemMode) {
                // Read once so that text and fill agree even if a cue switches the mode on another
                // thread during the drawing.
                const bool on = GetKTInteractive();
                PanelTextBox(m.rect, on ? "INTERACTIVE" : "PLAYING CONTENT", on ? kPanelOnFill : kPanelBoxFill);
            } else if (code == kKTItemBlank) {
                PanelTextBox(m.rect, "cue", kPanelBoxFill, kPanelDimText);
            } else if (button) {
                const int b = code - kKTItemFirstButton + 1;
                PanelTextBox(m.rect, std::to_string(b), GetKTPressed(b) ? kPanelOnFill : kPanelButtonFill);
            } else if (lamp && m.rect != nullptr) {
                EraseCRect(m.rect, 0, kPanelGround);
                EraseCRect(m.rect, 0, GetKTLamp(code - kKTItemFirstLamp + 1) ? kLampOn : kLampOff);
            } else if (list) {
                PanelTextBox(m.rect, MCHCueListText(code - kKTItemFirstList + 1), kPanelButtonFill);
            }
            return 0;
        case 14:
            if (m.drag == nullptr) return 0;
            // The mode pane gives a cue with command 1, the blank pane one with command 0; the
            // other panes give nothing to drag.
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

// There is one unit, so the current one is unit 0 whatever is asked.
short CurrentKT(short, short) { return 0; }

// Compares each state with gShown and stores the new value before asking for the redraw. The panes
// read the device again when they draw, so a change in between shows at once and costs at most one
// more redraw at the next refresh.
short UpdateDisplayedKT(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short, short) {
    if (GetNumKT() == 0) return 0;
    WINDOWDEF* wd = window ? window : &HospitalParts().def;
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
    // Both values appear in the one information pane, so a change in either, or in both, needs a
    // single redraw.
    if (gShown.playlist != GetKTPlaylist() || gShown.clip != GetKTLastClip()) {
        gShown.playlist = GetKTPlaylist();
        gShown.clip = GetKTLastClip();
        WDRedrawWindowItem(wd, kKTItemInfo, 1);
    }
    return 0;
}

// The parts are built once, on the first call, and the same object is returned from then on, so
// the def pointer handed out by MCHWindowDef stays valid.
PanelParts& HospitalParts() {
    static PanelParts p = [] {
        PanelParts parts;
        parts.buttons = {Pane(kKTItemPort, KTPane, kUBHoverHilite), Pane(kKTItemSensor, KTPane, kUBHoverHilite),
                         Pane(kKTItemInfo, KTPane), Pane(kKTItemMode, KTPane, kUBDragWithModifier),
                         Pane(kKTItemBlank, KTPane, kUBDragWithModifier)};
        // The panes are added button by button while their codes run in groups: the first round
        // adds 6, 12 and 18, the second 7, 13 and 19. Lamps get no hover option as they only
        // display.
        for (short j = 0; j < kMCHButtons; ++j) {
            parts.buttons.push_back(Pane(static_cast<short>(kKTItemFirstButton + j), KTPane, kUBHoverHilite));
            parts.buttons.push_back(Pane(static_cast<short>(kKTItemFirstLamp + j), KTPane));
            parts.buttons.push_back(Pane(static_cast<short>(kKTItemFirstList + j), KTPane, kUBHoverHilite));
        }
        BuildPanel(parts, kMCHPanelDialog, kMCHPanelKind, kKTItemGround, kWidth, kHeight, CurrentKT, UpdateDisplayedKT);
        return parts;
    }();
    return p;
}

}  // namespace

WINDOWDEF* MCHWindowDef() { return &HospitalParts().def; }

short OpenMCHPanel() { return OpenPanelWindow(MCHWindowDef()); }

short MCHPanelHeight() { return PanelPictureHeight(kMCHPanelDialog, kHeight); }

std::string MCHInfoText() {
    // The fixed text takes 29 characters and a 32-bit clip number at most 11, so 96 bytes hold any
    // result. Any playlist value other than 0 reads as Interactive.
    char text[96];
    std::snprintf(text, sizeof text, "Playlist- %s  Clip- %ld", GetKTPlaylist() ? "Interactive" : "ScreenSaver",
                  static_cast<long>(GetKTLastClip()));
    return text;
}

std::string MCHCueListText(int button) {
    const std::string name = GetKTCueListName(button);
    return name.empty() ? std::string("no Cue List") : "CueList : " + name;
}

void MCHPanelIdle(short) { RefreshPanel(MCHWindowDef(), 0); }

// Forgets the shown values along with the window, so a fresh window is not compared with what an
// earlier one displayed.
void ResetMCHPanelForTests() {
    ResetPanelWindow(MCHWindowDef());
    gShown.Reset();
}

}  // namespace orv
