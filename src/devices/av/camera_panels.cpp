// The camera control and slide projector panels: one strip per unit. The camera strip shows the
// unit's type, port and lights and one pane per parameter of its type (the row's panel line is
// the pane); a menu parameter pops its keys up, the address the addresses 1 to 7, a fader
// parameter opens a drag fader over its range (a number dialog with the control key held), and a
// press with Command or Option held drags
// the parameter out as a cue. The projector strip shows the address, slide, intensity and port.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/av/camera_panels.h"

#include "core/attrkeys.h"
#include "devices/av/camera_control.h"
#include "devices/av/cue_cells.h"
#include "devices/av/slide_projector.h"
#include "devices/framework/panel_parts.h"
#include "devices/framework/port_menus.h"
#include "devices/framework/ports.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "sequencer/queues.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Faders.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// Dialog template number, then the strip's width and height in points, as BuildPanel and
// PanelPictureHeight take them.
constexpr short kCameraDialog = 290, kCameraWidth = 460, kCameraHeight = 154;
// Items 5 to 24 are the twenty parameter lines. A row's line is compared with the item number as
// it stands, with no offset, so moving these items would mean changing the line of each row in the
// type tables too.
enum : short { kCamItemType = 1, kCamItemPort, kCamItemOutLight, kCamItemInLight, kCamItemFirstLine = 5,
               kCamItemLastLine = 24, kCamItemNumber = 25, kCamItemSpacer, kCamItemGround };
constexpr short kEktaDialog = 1031, kEktaWidth = 460, kEktaHeight = 32;
enum : short { kEktaItemAddress = 1, kEktaItemSlide, kEktaItemPort, kEktaItemIntensity, kEktaItemNumber,
               kEktaItemLight, kEktaItemSpacer, kEktaItemGround };

// The lit state of a light as last drawn, per unit.
struct ShownLight {
    // -1 matches neither lit (1) nor dark (0), so the first Changed call for a unit within the
    // array reports a change and gets the light drawn.
    std::array<int8_t, 32> shown{};
    ShownLight() { shown.fill(-1); }
    // Compares the port's activity with the remembered state and stores the new state at once. A
    // true result is given once per change, so the caller has to redraw the light then. A null
    // port counts as dark, and a unit outside 0 to 31 reports no change.
    bool Changed(short unit, SERIALDEVICE* port) {
        if (unit < 0 || unit >= static_cast<short>(shown.size())) return false;
        if (port != nullptr) IspDeviceMonoChanged(port);
        const int8_t lit = port != nullptr && IspDeviceActive(port) != 0 ? 1 : 0;
        if (shown[static_cast<size_t>(unit)] == lit) return false;
        shown[static_cast<size_t>(unit)] = lit;
        return true;
    }
    void Reset() { shown.fill(-1); }
};

// ---- Camera ------------------------------------------------------------------------------------------

short currentEditCamera = 0;
ShownLight gCamOutLight, gCamInLight;
// The value each parameter pane last drew, by unit and parameter number. CameraPane writes it when
// drawing and UpdateDisplayedCamera compares against it, so only lines whose value moved are
// redrawn.
std::array<std::array<int32_t, kCameraParams>, kMaxCameras> gCamShown{};
// The type id each strip last drew. Starting at -1 makes the first update of a unit with any other
// type id redraw the whole strip.
std::array<int16_t, kMaxCameras> gCamShownType = [] {
    std::array<int16_t, kMaxCameras> a{};
    a.fill(-1);
    return a;
}();
// Declared ahead because the pane and update functions below need the panel's window, while
// CameraParts in turn needs those functions to build it.
PanelParts& CameraParts();

// Finds the parameter that the unit's present type puts on this line. The answer changes with the
// type, so rows are looked up afresh on every message instead of being kept. Null means the unit
// has no type, the type has no rows, or the line is unused; callers must test for it.
const CAMERA_PARAM_ROW* RowOnLine(short unit, short line) {
    const CAMERA_TYPE* type = CameraTypeOf(unit);
    for (uint32_t i = 0; type != nullptr && type->rows != nullptr && i < type->rowCount; ++i)
        if (type->rows[i].line == line) return &type->rows[i];
    return nullptr;
}

// The address is held in its own field and not in the current array, so every reader of a row's
// value has to come through here. The row's number is used as an index without a check and must
// lie within that array.
int32_t ValueOf(ONE_CAMERA_CONTROLLER& c, const CAMERA_PARAM_ROW& row) {
    return row.number == kCamAddress ? c.address.load() : c.current[static_cast<size_t>(row.number)].load();
}

// The unit and parameter the open fader drives. The fader callback is handed only the fader, and
// currentEditCamera may have moved on to another strip by then, so the target is noted when the
// fader opens.
struct FaderTarget {
    short unit = 0;
    int32_t number = 0;
};
FaderTarget gFaderTarget;
// The fader is given the address of this variable, so it is kept here and not on the stack of the
// press that opens the fader.
int gFaderValue = 0;

// Acts on message 1 only and sends the fader's value to the remembered target, the same way the
// menus and the number dialog set a value.
intptr_t CameraFaderMoved(ONE_MOVINGFADER* fader, short message) {
    if (fader != nullptr && message == 1) SetCameraValueFromPanel(gFaderTarget.unit, gFaderTarget.number, fader->value);
    return 0;
}

// Serves every item of the camera strip. Message 0 is a press, 4 draws, 14 fills a cue for
// dragging and 15 and 16 track the highlight. The message does not carry a unit: it is read from
// currentEditCamera, which must be set to the right strip before any pane is called or redrawn.
short CameraPane(short message, short code, const UBMessage& m) {
    const short unit = currentEditCamera;
    ONE_CAMERA_CONTROLLER* c = GetCamera(unit);
    if (c == nullptr) return 0;
    const bool isLine = code >= kCamItemFirstLine && code <= kCamItemLastLine;
    // Null both for items that are no parameter line and for lines this type leaves empty; the
    // press, drag and highlight branches below rely on that to ignore empty lines.
    const CAMERA_PARAM_ROW* row = isLine ? RowOnLine(unit, code) : nullptr;
    switch (message) {
        case 0:
            if (code == kCamItemType) {
                const auto& types = CameraTypes();
                std::vector<std::string> items;
                // Menu positions count from 1, so 0 stands for no current entry when the unit's
                // type id is not in the list.
                short current = 0;
                for (size_t i = 0; i < types.size(); ++i) {
                    items.push_back(types[i].name);
                    if (types[i].typeId == c->typeId.load()) current = static_cast<short>(i + 1);
                }
                const short chosen = PopUpChoice(items, current, m.rect);
                if (chosen > 0) {
                    SetCameraType(unit, types[static_cast<size_t>(chosen - 1)].typeId);
                    // A new type puts other parameters on the lines, so the whole panel is redrawn
                    // and not just the type pane.
                    RedrawPanel(&CameraParts().def);
                    WDRedrawAllWindows();
                }
                return 1;
            }
            if (code == kCamItemPort) {
                // The kinds are set before the chooser opens, 4 on the output side and 3 on the
                // input side, as the projector strip does for its ports.
                c->outputPort.DeviceType = 4;
                c->inputPort.DeviceType = 3;
                ChooseSerialInputOutputpDevice(1, &c->inputPort, &c->outputPort, m.rect);
                return 1;
            }
            if (row == nullptr) return 0;
            // The address is stored from 0 and shown from 1: a stored 2 marks the entry "3", and
            // choosing "3" stores 2 again.
            if (row->editKind == kCamEditAddress) {
                const short chosen = PopUpChoice({"1", "2", "3", "4", "5", "6", "7"},
                                                 static_cast<short>(c->address.load() + 1), m.rect);
                if (chosen > 0) SetCameraValueFromPanel(unit, kCamAddress, chosen - 1);
                return 1;
            }
            // A menu row without a key function does not stop here; it goes on to the number
            // dialog or the fader below.
            if (row->editKind == kCamEditMenu && row->keys != nullptr) {
                unsigned long n = 0;
                const PREFS_ATTRIBUTE_KEY_VALUE* t = row->keys(0, &n);
                std::vector<std::string> items;
                std::vector<int32_t> values;
                short current = 0;
                for (unsigned long i = 0; i < n; ++i) {
                    // Keys with this flag bit are left out of the menu, so a menu position is not
                    // an index into the key table. The values list grows in step with the items:
                    // with keys 10, 20 (flagged) and 30, the second entry gives values[1], which
                    // is 30.
                    if (t[i].flags & 2) continue;
                    items.push_back(t[i].menuText ? t[i].menuText : "");
                    values.push_back(t[i].value);
                    if (t[i].value == ValueOf(*c, *row)) current = static_cast<short>(items.size());
                }
                const short chosen = PopUpChoice(items, current, m.rect);
                if (chosen > 0) SetCameraValueFromPanel(unit, row->number, values[static_cast<size_t>(chosen - 1)]);
                return 1;
            }
            if (m.modifiers & platform::kModControl) {
                // With the control key: the value typed in a number dialog held to the row's range.
                long typed = ValueOf(*c, *row);
                // The result must be 1 and the number is tested against the range again, so a
                // dismissed dialog or a number out of range leaves the camera as it was.
                if (EditNumberWithLimits(0, &typed, m.rect, row->minimum, row->maximum) == 1 && typed >= row->minimum &&
                    typed <= row->maximum)
                    SetCameraValueFromPanel(unit, row->number, static_cast<int32_t>(typed));
                return 1;
            }
            // Target and starting value are set before the fader is opened, because
            // CameraFaderMoved sends to whatever gFaderTarget holds when it is called.
            gFaderTarget = {unit, row->number};
            gFaderValue = ValueOf(*c, *row);
            NewEditMovingFader(0, m.rect, &gFaderValue, row->minimum, row->maximum, CameraFaderMoved, nullptr);
            return 1;
        case 4:
            if (code == kCamItemNumber) {
                PanelTextBox(m.rect, std::to_string(unit + 1));
            } else if (code == kCamItemType) {
                PanelTextBox(m.rect, c->name.load(), kPanelButtonFill);
                // Recorded only when the type pane is really drawn. Until then
                // UpdateDisplayedCamera still sees a difference and asks for the strip again.
                if (unit >= 0 && unit < kMaxCameras) gCamShownType[static_cast<size_t>(unit)] = c->typeId.load();
            } else if (code == kCamItemPort) {
                PanelTextBox(m.rect, SerialDeviceTextString(&c->outputPort), kPanelButtonFill);
            } else if (code == kCamItemOutLight) {
                Led(m.rect, IspDeviceActive(&c->outputPort) != 0);
            } else if (code == kCamItemInLight) {
                Led(m.rect, IspDeviceActive(&c->inputPort) != 0);
            } else if (isLine) {
                // A line the type does not use is cleared, so text from the previous type does not
                // stay on the strip.
                if (row == nullptr) {
                    EraseCRect(m.rect, 0, kPanelGround);
                    return 0;
                }
                // Read once, so the text drawn and the two remembered values agree even if the
                // parameter changes while the pane is being drawn.
                const int32_t value = ValueOf(*c, *row);
                c->displayed[static_cast<size_t>(row->number)].store(value);
                if (unit >= 0 && unit < kMaxCameras) gCamShown[static_cast<size_t>(unit)][static_cast<size_t>(row->number)] = value;
                PanelTextBox(m.rect, CameraParamText(unit, *row, value),
                             row->editKind == kCamEditFader ? kPanelBoxFill : kPanelButtonFill);
            }
            return 0;
        case 14:
            // The address cannot be dragged out as a cue, and neither can an empty line.
            if (row == nullptr || m.drag == nullptr || row->number == kCamAddress) return 0;
            {
                // Command 1 carries the parameter number in Data1 and its present value in lData5.
                // EditCameraCueValue reads and changes the same two fields, so the layout has to
                // stay the same in both places.
                THE_SEQ_CUE cue{};
                cue.DeviceType = kCameraDevice;
                cue.DeviceID = unit;
                cue.Command = 1;
                cue.Data1 = static_cast<int16_t>(row->number);
                cue.lData5 = ValueOf(*c, *row);
                SetUpDraggingTheSeqCue(m.drag, &cue);
            }
            return 1;
        case 15:
        case 16:
            // Only panes that answer a press light up under the mouse; the number, the lights and
            // empty lines do not.
            if (code == kCamItemType || code == kCamItemPort || row != nullptr) return UBTrackHilite(1, message, 50, m.rect);
            return 0;
        default: return 0;
    }
}

// Ops 2 and 3 select the unit, and any other op only reads it. The idle pass uses op 1 to ask for
// the unit without moving it.
short SetCurrentEditCamera(short op, short unit) {
    if (op == 2 || op == 3) currentEditCamera = unit;
    return currentEditCamera;
}

// Compares a unit with what its strip last drew and asks for redraws only where they differ. It
// stores no parameter values itself; that happens in the draw message of CameraPane.
short UpdateDisplayedCamera(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    ONE_CAMERA_CONTROLLER* c = GetCamera(unit);
    if (c == nullptr || unit >= kMaxCameras) return 0;
    // RowOnLine takes the unit directly, but the panes find theirs through currentEditCamera. It
    // is pointed at this unit during the update and put back at the end, so a refresh does not
    // change which unit is being edited; an early return added in between would have to restore it
    // too.
    const short saved = currentEditCamera;
    currentEditCamera = unit;
    WINDOWDEF* wd = window ? window : &CameraParts().def;
    // With another type the lines hold different parameters, and comparing their values with the
    // old ones would mean nothing. Items 1 to 25 are all redrawn instead, which leaves out just
    // the spacer and the ground.
    if (gCamShownType[static_cast<size_t>(unit)] != c->typeId.load()) {
        for (short item = 1; item <= kCamItemNumber; ++item) WDRedrawWindowItem(wd, item, 1);
    } else {
        for (short line = kCamItemFirstLine; line <= kCamItemLastLine; ++line) {
            const CAMERA_PARAM_ROW* row = RowOnLine(unit, line);
            if (row != nullptr && ValueOf(*c, *row) != gCamShown[static_cast<size_t>(unit)][static_cast<size_t>(row->number)])
                WDRedrawWindowItem(wd, line, 1);
        }
    }
    // Changed is called for both lights whether or not the strip was redrawn above, which keeps
    // their remembered state current.
    if (gCamOutLight.Changed(unit, &c->outputPort)) WDRedrawWindowItemList(wd, 1, {kCamItemOutLight});
    if (gCamInLight.Changed(unit, &c->inputPort)) WDRedrawWindowItemList(wd, 1, {kCamItemInLight});
    currentEditCamera = saved;
    return 0;
}

// Built on the first call and kept for the life of the program, so pointers to its window stay
// valid. The pane and update functions call CameraParts themselves and must not run until this
// first build has returned.
PanelParts& CameraParts() {
    static PanelParts p = [] {
        PanelParts parts;
        parts.buttons = {Pane(kCamItemNumber, CameraPane), Pane(kCamItemType, CameraPane, kUBHoverHilite),
                         Pane(kCamItemPort, CameraPane, kUBHoverHilite), Pane(kCamItemOutLight, CameraPane),
                         Pane(kCamItemInLight, CameraPane)};
        // Every line gets a pane whatever the type, since one panel serves all units and types.
        // Whether a line does anything is decided per message from RowOnLine.
        for (short line = kCamItemFirstLine; line <= kCamItemLastLine; ++line)
            parts.buttons.push_back(Pane(line, CameraPane, kUBHoverHilite | kUBDragWithModifier));
        BuildPanel(parts, kCameraDialog, kCameraPanelKind, kCamItemGround, kCameraWidth, kCameraHeight,
                   SetCurrentEditCamera, UpdateDisplayedCamera);
        return parts;
    }();
    return p;
}

// ---- Slide projector ---------------------------------------------------------------------------------

short currentEditSlide = 0;
ShownLight gEktaLight;
// Slide and intensity as last drawn, written by the draw message of EktaPane and compared in
// UpdateDisplayedEkta.
std::array<int16_t, kMaxEkta> gShownSlide{}, gShownIntensity{};
// Fader position in steps of 0 to 50, not the 0 to 1023 of the stored intensity. Like the unit
// below, it outlives the press that opens the fader.
int gIntensityFader = 0;
short gIntensityUnit = 0;

// Turns the 0 to 50 fader step into the 0 to 1023 range and sends it as a command 2 cue. The
// division drops the fraction: step 25 gives 511 and step 50 gives 1023.
intptr_t EktaFaderMoved(ONE_MOVINGFADER* fader, short message) {
    if (fader == nullptr || message != 1) return 0;
    THE_SEQ_CUE cue{};
    cue.DeviceType = kEktaDevice;
    cue.DeviceID = gIntensityUnit;
    cue.Command = 2;
    cue.Data1 = static_cast<int16_t>(fader->value * 1023 / 50);
    ControlPanelButtonPress(&cue);
    return 0;
}

PanelParts& EktaParts();

// Serves every item of the projector strip, with the same message numbers as CameraPane and the
// unit taken from currentEditSlide. A unit beyond the present number of projectors is ignored, so
// the fixed arrays are not indexed with it.
short EktaPane(short message, short code, const UBMessage& m) {
    const short unit = currentEditSlide;
    if (unit < 0 || unit >= GetNumEkta()) return 0;
    switch (message) {
        case 0:
            if (code == kEktaItemSlide) {
                std::vector<std::string> items = {"Standby On", "Standby Off", "Forward", "Backwards"};
                for (int s = 0; s < 80; ++s) items.push_back("Slide " + std::to_string(s));
                // Four command entries come before the slides, so slide 0 is menu position 5 and
                // slide s is position s + 5.
                const short chosen = PopUpChoice(items, static_cast<short>(GetEktaSlide(unit) + 5), m.rect);
                if (chosen > 0) {
                    THE_SEQ_CUE cue{};
                    cue.DeviceType = kEktaDevice;
                    cue.DeviceID = unit;
                    cue.Command = 1;
                    // Positions 1 to 4 become the codes 1000 to 1003, and later ones the slide
                    // itself: position 5 gives slide 0 and position 84 slide 79. Adding a command
                    // entry means changing the 4 and both 5s together.
                    cue.Data1 = static_cast<int16_t>(chosen <= 4 ? 999 + chosen : chosen - 5);
                    ControlPanelButtonPress(&cue);
                }
                return 1;
            }
            if (code == kEktaItemIntensity) {
                // The unit is noted before the fader opens, because EktaFaderMoved puts
                // gIntensityUnit into its cue.
                gIntensityUnit = unit;
                // Scales 0 to 1023 down to 0 to 50, rounding down: 600 starts the fader at 29 and
                // 1023 at 50.
                gIntensityFader = GetEktaIntensity(unit) * 50 / 1023;
                NewEditMovingFader(0, m.rect, &gIntensityFader, 0, 50, EktaFaderMoved, nullptr);
                return 1;
            }
            if (code == kEktaItemAddress) {
                std::vector<std::string> items;
                for (int a = 0; a < 32; ++a) items.push_back("Address " + std::to_string(a));
                const short chosen = PopUpChoice(items, static_cast<short>(GetEktaAddress(unit) + 1), m.rect);
                if (chosen > 0) SetEktaAddress(unit, static_cast<int16_t>(chosen - 1));
                // UpdateDisplayedEkta does not watch the address, so the new one would not show
                // without this redraw.
                RedrawPanel(&EktaParts().def);
                return 1;
            }
            if (code == kEktaItemPort) {
                SERIALDEVICE* out = GetEktaOutputPort(unit);
                SERIALDEVICE* in = GetEktaInputPort(unit);
                out->DeviceType = 4;
                in->DeviceType = 3;
                ChooseSerialInputOutputpDevice(1, in, out, m.rect);
                return 1;
            }
            return 0;
        case 4: {
            char text[64];
            switch (code) {
                case kEktaItemNumber: PanelTextBox(m.rect, std::to_string(unit + 1)); break;
                case kEktaItemAddress:
                    std::snprintf(text, sizeof text, "Address %d", GetEktaAddress(unit));
                    PanelTextBox(m.rect, text, kPanelButtonFill);
                    break;
                case kEktaItemSlide:
                    // Remembered as it is drawn, so the next update finds no difference and leaves
                    // the pane alone.
                    gShownSlide[static_cast<size_t>(unit)] = GetEktaSlide(unit);
                    std::snprintf(text, sizeof text, "Slide %d", GetEktaSlide(unit));
                    PanelTextBox(m.rect, text, kPanelButtonFill);
                    break;
                case kEktaItemIntensity:
                    gShownIntensity[static_cast<size_t>(unit)] = GetEktaIntensity(unit);
                    // Whole percent, rounded down: 1023 shows as 100 and 512 as 50.
                    std::snprintf(text, sizeof text, "%d %%", GetEktaIntensity(unit) * 100 / 1023);
                    PanelTextBox(m.rect, text, kPanelButtonFill);
                    break;
                case kEktaItemPort: PanelTextBox(m.rect, SerialDeviceTextString(GetEktaOutputPort(unit)), kPanelButtonFill); break;
                case kEktaItemLight: Led(m.rect, IspDeviceActive(GetEktaOutputPort(unit)) != 0); break;
                default: break;
            }
            return 0;
        }
        case 14:
            if ((code != kEktaItemSlide && code != kEktaItemIntensity) || m.drag == nullptr) return 0;
            {
                THE_SEQ_CUE cue{};
                cue.DeviceType = kEktaDevice;
                cue.DeviceID = unit;
                // The same command numbers that a press on these panes sends: 1 for the slide, 2
                // for the intensity.
                cue.Command = code == kEktaItemSlide ? 1 : 2;
                cue.Data1 = code == kEktaItemSlide ? GetEktaSlide(unit) : 0;
                SetUpDraggingTheSeqCue(m.drag, &cue);
            }
            return 1;
        case 15:
        case 16:
            if (code != kEktaItemNumber && code != kEktaItemLight) return UBTrackHilite(1, message, 50, m.rect);
            return 0;
        default: return 0;
    }
}

short SetCurrentEditSlide(short op, short unit) {
    if (op == 2 || op == 3) currentEditSlide = unit;
    return currentEditSlide;
}

// Works like UpdateDisplayedCamera, with currentEditSlide borrowed for the unit and restored at
// the end. Only the slide, the intensity and the light are watched; address and port changes are
// not noticed here.
short UpdateDisplayedEkta(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    if (unit < 0 || unit >= GetNumEkta()) return 0;
    const short saved = currentEditSlide;
    currentEditSlide = unit;
    WINDOWDEF* wd = window ? window : EktaWindowDef();
    if (GetEktaSlide(unit) != gShownSlide[static_cast<size_t>(unit)]) WDRedrawWindowItem(wd, kEktaItemSlide, 1);
    if (GetEktaIntensity(unit) != gShownIntensity[static_cast<size_t>(unit)]) WDRedrawWindowItem(wd, kEktaItemIntensity, 1);
    if (gEktaLight.Changed(unit, GetEktaOutputPort(unit))) WDRedrawWindowItemList(wd, 1, {kEktaItemLight});
    currentEditSlide = saved;
    return 0;
}

PanelParts& EktaParts() {
    static PanelParts p = [] {
        PanelParts parts;
        parts.buttons = {Pane(kEktaItemNumber, EktaPane), Pane(kEktaItemAddress, EktaPane, kUBHoverHilite),
                         Pane(kEktaItemSlide, EktaPane, kUBHoverHilite | kUBDragWithModifier),
                         Pane(kEktaItemIntensity, EktaPane, kUBHoverHilite | kUBDragWithModifier),
                         Pane(kEktaItemPort, EktaPane, kUBHoverHilite), Pane(kEktaItemLight, EktaPane)};
        BuildPanel(parts, kEktaDialog, kEktaPanelKind, kEktaItemGround, kEktaWidth, kEktaHeight, SetCurrentEditSlide,
                   UpdateDisplayedEkta);
        return parts;
    }();
    return p;
}

}  // namespace

WINDOWDEF* CameraWindowDef() { return &CameraParts().def; }
WINDOWDEF* EktaWindowDef() { return &EktaParts().def; }
short OpenCameraPanel() { return OpenPanelWindow(CameraWindowDef()); }
short OpenEktaPanel() { return OpenPanelWindow(EktaWindowDef()); }
short EktaPanelHeight() { return PanelPictureHeight(kEktaDialog, kEktaHeight); }
short CameraPanelHeight() { return PanelPictureHeight(kCameraDialog, kCameraHeight); }

// The value of a command-1 cue in its cell: 90 to 149 points into the cell, a fader row's value
// over the row's range (a number dialog), a menu row's keys; elsewhere nothing. 1 when changed.
short EditCameraCueValue(THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr || rect == nullptr) return 0;
    const CAMERA_PARAM_ROW* row = FindCameraParamRow(cue->DeviceID, cue->Data1);
    if (row == nullptr) return 0;
    Rect cell = *static_cast<Rect*>(rect);
    // Without a running toolkit or a current window the mouse cannot be placed. The offset then
    // stays at 90, the first point of the value part, and the edit goes ahead.
    short offset = 90;
    if (platform::ToolboxStarted()) {
        platform::Port* port = platform::CurrentPort();
        if (port != nullptr && port->Owner() != nullptr)
            offset = static_cast<short>(port->Owner()->ToLocal(platform::MouseGlobal()).h - cell.left);
    }
    if (offset < 90 || offset >= 150) return 0;
    // Narrows the cell to the value part, at most 60 points wide and not past the cell's own edge.
    // A cell from 100 to 220 becomes 190 to 220, since 250 would lie outside it.
    cell.left = static_cast<short>(cell.left + 90);
    cell.right = static_cast<short>(std::min<int>(cell.right, cell.left + 60));
    if (row->keys != nullptr) {
        unsigned long n = 0;
        const PREFS_ATTRIBUTE_KEY_VALUE* t = row->keys(0, &n);
        std::vector<std::string> items;
        std::vector<int32_t> values;
        short current = 0;
        for (unsigned long i = 0; i < n; ++i) {
            // Hidden keys are skipped and the values kept in step with the menu, as in the camera
            // strip's key menu.
            if (t[i].flags & 2) continue;
            items.push_back(t[i].menuText ? t[i].menuText : "");
            values.push_back(t[i].value);
            if (t[i].value == cue->lData5) current = static_cast<short>(items.size());
        }
        const short chosen = PopUpChoice(items, current, &cell);
        // Choosing the value the cue already has counts as no change, so the caller is told 0 just
        // as for a dismissed menu.
        if (chosen <= 0 || values[static_cast<size_t>(chosen - 1)] == cue->lData5) return 0;
        cue->lData5 = values[static_cast<size_t>(chosen - 1)];
        return 1;
    }
    // A number dialog held to the row's range.
    long value = std::clamp<long>(cue->lData5, row->minimum, row->maximum);
    if (EditNumberWithLimits(0, &value, &cell, row->minimum, row->maximum) != 1) return 0;
    // Compared with the cue's own value and not the clamped start. With a range of 0 to 100 and a
    // cue holding 150, the dialog opens at 100, and accepting it stores 100 and reports a change.
    if (value < row->minimum || value > row->maximum || value == cue->lData5) return 0;
    cue->lData5 = static_cast<int32_t>(value);
    return 1;
}

// The interface timer's pass over the two panels when shown on their own.
void CameraPanelsIdle(short) {
    // Op 1 only asks each panel for its current unit, so the refresh does not move the selection.
    // A window without that function is refreshed as unit 0.
    for (WINDOWDEF* wd : {CameraWindowDef(), EktaWindowDef()})
        RefreshPanel(wd, wd->currentInstance ? wd->currentInstance(1, 0) : 0);
}

// Op 2 puts each panel back on unit 0, and the remembered states return to their starting values,
// so lights and camera types count as not yet drawn.
void ResetCameraPanelsForTests() {
    for (WINDOWDEF* wd : {CameraWindowDef(), EktaWindowDef()}) {
        ResetPanelWindow(wd);
        if (wd->currentInstance) wd->currentInstance(2, 0);
    }
    gCamOutLight.Reset();
    gCamInLight.Reset();
    gEktaLight.Reset();
    for (auto& u : gCamShown) u.fill(0);
    gCamShownType.fill(-1);
    gShownSlide.fill(0);
    gShownIntensity.fill(0);
}

}  // namespace orv
