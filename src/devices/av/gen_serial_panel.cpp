/*
 * Shows custom serial units in a panel with a port chooser, activity light and preset buttons, in
 * a modal preset editor, and in a cue list's device and command cells. The panel callbacks get no
 * unit argument and read currentEditGenSerial, so it must be set before a row is drawn, pressed or
 * updated. The preset editor works on a state of its own that is handed over on OK, while the cue
 * cells write straight into the cue, whose Command is the preset's index plus 2. A pass of
 * GenSerialUpdateMessage may request a redraw of the devices window, which GenSerialPanelIdle then
 * carries out.
 */
#include "devices/av/gen_serial_panel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/util.h"
#include "devices/av/cue_cells.h"
#include "devices/av/custom_serial.h"
#include "devices/framework/cell_drawing.h"
#include "devices/framework/device_table.h"
#include "devices/framework/devices_window.h"
#include "devices/framework/port_menus.h"
#include "devices/framework/ports.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cue_searches.h"
#include "shell/fonts.h"
#include "shell/window/Alerts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/DialogFilters.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Faders.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/TextPicturePanes.h"

namespace orv {

namespace {

constexpr uint32_t kBackground = 0xFF262A30;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kDimText = 0xFF8A94A0;
constexpr uint32_t kBoxFill = 0xFF3A4048;
// The preset buttons are framed on the panel's ground: the devices window carries the colour seen
// most in a panel's right half across the rest of the row, and that must stay the ground.
constexpr uint32_t kPresetFrame = 0xFF6FA8DC;
constexpr uint32_t kBoxFrame = 0xFF7A8490;
constexpr uint32_t kLedOn = 0xFF4CFF4C;
constexpr uint32_t kLedOff = 0xFF1E3A1E;
constexpr short kFont = 31;
// The same 86 as the bottom of the ground pane in MakePanes, for when the picture cannot give a
// height.
constexpr short kFallbackRowHeight = 86;

// The cue-list cells.
constexpr uint32_t kCellText = 0xFF000000;
constexpr uint32_t kPresetCell = 0xFFC4C4D4;
constexpr uint32_t kValueCell = 0xFFCECECE;
constexpr uint32_t kUnusedCell = 0xFFE0E0E0;
constexpr uint32_t kDeviceCell = 0xFFB6D6E6;
// The command cell's four parts, from its left edge: preset, x, y and s.
constexpr short kPartLeft[4] = {0, 100, 180, 260};
// The parts abut and add up to 100 + 80 + 80 + 140 = 400, the cell width from which
// GenSerialCommandParts keeps this layout. If a width changes, the left edges after it must
// follow.
constexpr short kPartWidth[4] = {100, 80, 80, 140};

// Counts from 0, while the number box and the editor's title show it plus 1.
short currentEditGenSerial = 0;
// What the light showed when last drawn, per unit.
std::array<bool, kMaxGenSerial> gLightShown{};
// An applied configuration asks for the devices window to be drawn again (on the next idle pass,
// not from inside the drawing of one of its rows).
bool gRedrawDevicesWindow = false;
// The modifier keys held when a preset button was pressed.
long gPressModifiers = 0;

void Box(Rect* r, const std::string& text, uint32_t fill = kBoxFill, uint32_t colour = kText) {
    DrawGenCGTextBox(0x1, text.c_str(), kFont, r, colour, fill, kBoxFrame);
}

std::optional<GEN_DEVICE> Device(short unit) { return FindThisDeviceFromIndex(unit); }

// Gives the same empty text for an absent unit, an index outside the preset list and a preset
// without a name, so the button drawing falls back to the number in all three cases.
std::string PresetName(short unit, int preset) {
    std::optional<GEN_DEVICE> d = Device(unit);
    if (!d || preset < 0 || static_cast<size_t>(preset) >= d->presets.size()) return {};
    return d->presets[static_cast<size_t>(preset)].name.value_or("");
}

// ---- Panes ---------------------------------------------------------------------------------------

short DrawGenSerialNumber(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr) return 0;
    EraseCRect(m.rect, 0, kBackground);
    Box(m.rect, std::to_string(currentEditGenSerial + 1));
    return 0;
}

short DrawGenSerialName(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr) return 0;
    std::optional<GEN_DEVICE> d = Device(currentEditGenSerial);
    EraseCRect(m.rect, 0, kBackground);
    Box(m.rect, d && d->name ? *d->name : "no name");
    return 0;
}

short GenSerialDeviceButtonPress(short message, short, const UBMessage& m) {
    SERIALDEVICE* out = GetGenSerialOutputPort(currentEditGenSerial);
    SERIALDEVICE* in = GetGenSerialInputPort(currentEditGenSerial);
    if (out == nullptr || in == nullptr) return 0;
    // The roles are written each time the button is pressed or drawn.
    out->DeviceType = 4;
    in->DeviceType = 3;
    switch (message) {
        case 0:
            ChooseSerialInputOutputpDevice(1, in, out, m.rect);
            return 1;  // the chooser tracked the mouse
        case 4:
            if (m.rect == nullptr) return 0;
            EraseCRect(m.rect, 0, kBackground);
            Box(m.rect, SerialDeviceTextString(out));
            return 0;
        case 15:
        case 16: return UBTrackHilite(1, message, 50, m.rect);
        default: return 0;
    }
}

short DrawGenSerialLight(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr) return 0;
    const SERIALDEVICE* out = GetGenSerialOutputPort(currentEditGenSerial);
    const bool lit = out != nullptr && IspDeviceActive(out) != 0;
    EraseCRect(m.rect, 0, kBackground);
    Rect dot = *m.rect;
    EraseCRect(&dot, 0, lit ? kLedOn : kLedOff);
    // Recording what was painted stops GenSerialUpdateMessage from asking for the light again. The
    // range is tested because SetCurrentEditGenSerial stores any number it is given.
    if (currentEditGenSerial >= 0 && currentEditGenSerial < kMaxGenSerial)
        gLightShown[static_cast<size_t>(currentEditGenSerial)] = lit;
    return 0;
}

// The ten preset buttons; the button code is the dialog item.
short DrawGenSerialCommand(short message, short code, const UBMessage& m) {
    // The first button gives 0 and the tenth 9. GenSerialPresetButtonClick and
    // MakeGenSerialPresetCue are passed the number counted from 1, but PresetOptionsDialogue takes
    // this index as it is.
    const int preset = code - kGenSerialItemFirstPreset;  // from 0
    const short unit = currentEditGenSerial;
    switch (message) {
        case 0:
            gPressModifiers = m.modifiers;
            return 0;  // the pane follows the press: a release, or a drag out
        case 1: {
            // A modifier counts if it was down at the press or is down now, so letting go of the
            // key just before the mouse button still makes a modified click.
            const long held = gPressModifiers | static_cast<long>(GetKeyboardModifiers());
            constexpr long kAnyModifier = platform::kModCommand | platform::kModShift | platform::kModOption |
                                          platform::kModControl;
            if (GenSerialPresetButtonClick(unit, preset + 1, (held & kAnyModifier) != 0) == 2 &&
                PresetOptionsDialogue(1, unit, preset) >= 0)
                WDRedrawAllWindows();
            return 0;
        }
        case 4: {
            if (m.rect == nullptr) return 0;
            EraseCRect(m.rect, 0, kBackground);
            const std::string name = PresetName(unit, preset);
            // An unnamed preset shows its number, dimmed, so the button can still be found.
            if (name.empty())
                DrawGenCGTextBox(0x7, std::to_string(preset + 1).c_str(), kFont, m.rect, kDimText, kBackground, kBoxFill);
            else
                DrawGenCGTextBox(0x7, name.c_str(), kFont, m.rect, kText, kBackground, kPresetFrame);
            return 0;
        }
        case 14: {
            if (m.drag == nullptr) return 0;
            const THE_SEQ_CUE cue = MakeGenSerialPresetCue(unit, preset + 1);
            SetUpDraggingTheSeqCue(m.drag, &cue);
            return 1;
        }
        case 15:
        case 16: return UBTrackHilite(1, message, 50, m.rect);
        default: return 0;
    }
}

// The callbacks fill their own rectangle on message 4, by erasing it or through the fill of the
// text box, which fits the custom-draw and no-erase flags set here.
BUTTON_DEF Pane(short item, UBCallback callback, uint32_t extra = 0) {
    BUTTON_DEF b;
    b.code = item;
    b.callback = callback;
    b.flags = kUBCustomDraw | kUBNoErase | extra;
    return b;
}

// Slots 0 to 3 hold the number, name, port and light, and the presets follow from 4, so the array
// size depends on kGenSerialPresets. Preset codes must stay consecutive because
// DrawGenSerialCommand finds its preset by subtracting the first one.
std::array<BUTTON_DEF, 14> MakeButtons() {
    std::array<BUTTON_DEF, 14> b{};
    b[0] = Pane(kGenSerialItemNumber, DrawGenSerialNumber);
    b[1] = Pane(kGenSerialItemName, DrawGenSerialName);
    b[2] = Pane(kGenSerialItemPort, GenSerialDeviceButtonPress, kUBHoverHilite);
    b[3] = Pane(kGenSerialItemLight, DrawGenSerialLight);
    for (short p = 0; p < kGenSerialPresets; ++p)
        b[static_cast<size_t>(4 + p)] =
            Pane(static_cast<short>(kGenSerialItemFirstPreset + p), DrawGenSerialCommand, kUBDragOut | kUBHoverHilite);
    return b;
}
// Must stay above gPanes, which copies the codes and keeps pointers to these elements.
// Initialization within one source file runs in order of definition, so below gPanes the codes
// would be copied before they are set.
std::array<BUTTON_DEF, 14> gButtons = MakeButtons();

USERPICT_DEF MakeGround() {
    USERPICT_DEF d;
    d.picture = d.selectedPicture = kGenSerialPanelPicture;
    d.code = kGenSerialItemGround;
    return d;
}
USERPICT_DEF TheGenSerialPict = MakeGround();

std::array<WDLISTITEM, 15> MakePanes() {
    std::array<WDLISTITEM, 15> p{};
    // The ground has no dialog item of its own: an item covering the panel would take every click.
    p[0] = {kGenSerialItemGround, 8, 0, &TheGenSerialPict, 0, 0, 452, 86};
    // Slot 0 is the ground, so button i goes to i + 1 and the 14 buttons fill the 15 entries
    // exactly.
    for (size_t i = 0; i < gButtons.size(); ++i) p[i + 1] = {gButtons[i].code, 1, 0, &gButtons[i], 0, 0, 0, 0};
    return p;
}
std::array<WDLISTITEM, 15> gPanes = MakePanes();

// The definition keeps a pointer into gPanes, not a copy of it, so gPanes has to be built earlier
// and live as long as the window does.
WINDOWDEF MakeSerialWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kGenSerialPanelDialog;
    wd.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    wd.paneCount = static_cast<short>(gPanes.size());
    wd.panes = gPanes.data();
    wd.windowID = kGenSerialWindowID;
    wd.menuGroup = 3;
    wd.currentInstance = SetCurrentEditGenSerial;
    wd.updateCallback = GenSerialUpdateMessage;
    return wd;
}
WINDOWDEF SerialWindowDef = MakeSerialWindowDef();

// ---- Preset editor -------------------------------------------------------------------------------

enum : short { kEditorOK = 1, kEditorCancel = 2, kEditorHeading = 11 };
// Packs four characters into one number, the first in the highest byte: "clPN" becomes 0x636C504E.
// The casts to unsigned char keep a character above 127 from spreading its sign bit over the other
// bytes.
constexpr uint32_t Signature(const char (&c)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8) | static_cast<unsigned char>(c[3]);
}
constexpr uint32_t kNameField = Signature("clPN");
constexpr uint32_t kStringField = Signature("clCH");
constexpr uint32_t kExamplesPopUp = Signature("csPP");
constexpr uint32_t kSendButton = Signature("csSN");

// The buffer has room for 32768 characters and the closing zero. It starts out zeroed, so the
// result is empty text if the call writes nothing.
std::string FieldText(DialogPtr dialog, uint32_t code) {
    std::vector<char> text(32768 + 1, 0);
    GetNIBDialogCEditText(dialog, code, 1, text.data());
    return text.data();
}

void ShowEditor(DialogPtr dialog, const GEN_PRESET_EDITOR& e) {
    SetNIBDialogCEditText(dialog, kNameField, e.nameField.c_str());
    SetNIBDialogCEditText(dialog, kStringField, e.stringField.c_str());
}

short ItemOfCode(DialogPtr dialog, uint32_t code) { return platform::FindItemByControlID(dialog, code, 0); }

// ---- Cue cells -------------------------------------------------------------------------------------

// The click's distance from the cell's left edge (0 without a window).
short ClickOffset(const Rect& cell) {
    platform::Port* port = platform::CurrentPort();
    if (!platform::ToolboxStarted() || port == nullptr || port->Owner() == nullptr) return 0;
    const platform::TbPoint at = port->Owner()->ToLocal(platform::MouseGlobal());
    return static_cast<short>(at.h - cell.left);
}

Rect PartRect(const Rect& cell, const GEN_SERIAL_CELL_PARTS& parts, int part) {
    Rect r = cell;
    r.left = static_cast<short>(cell.left + parts.left[part]);
    // Parts that are shown are at least 44 wide and pass unchanged, so the floor of 40 only
    // matters for a part of width 0.
    r.right = static_cast<short>(r.left + std::max<short>(parts.width[part], 40));
    return r;
}

// The cue's preset, when the unit and Command name one.
std::optional<GEN_PRESET> CuePreset(const THE_SEQ_CUE* cue) {
    // Command 2 is preset index 0 and 11 is index 9. The index is also checked against the list
    // below, since a device may hold fewer presets than that.
    if (cue == nullptr || cue->Command < 2 || cue->Command > 11) return std::nullopt;
    std::optional<GEN_DEVICE> d = Device(cue->DeviceID);
    const size_t index = static_cast<size_t>(cue->Command - 2);
    if (!d || index >= d->presets.size()) return std::nullopt;
    return d->presets[index];
}

// An option's flags hold three things: bit 0 says it is used, bits 1 to 4 choose the editor and
// bits 5 to 7 the display mode. For example 0x25 is a used option with editor kind 2, the fader,
// and display mode 1.
bool Used(const GEN_PRESET_VAR& v) { return (v.flags & 1) != 0; }
int EditorKind(const GEN_PRESET_VAR& v) { return (v.flags >> 1) & 0x0F; }
int DisplayMode(const GEN_PRESET_VAR& v) { return (v.flags >> 5) & 0x07; }

// Only display mode 1 adds the low bound: a stored 3 with low 10 reads "x 13", and in the other
// modes "x 3".
std::string ValueText(char name, const GEN_PRESET_VAR& v, int16_t value) {
    char text[32];
    if (!Used(v)) std::snprintf(text, sizeof text, "%c ---", name);
    else std::snprintf(text, sizeof text, "%c %d", name, DisplayMode(v) == 1 ? value + v.low : value);
    return text;
}

// The fader's cue and option while it runs.
THE_SEQ_CUE* pEditCue = nullptr;
GEN_PRESET_VAR* pPresetVar = nullptr;
// Points at Data1 or Data2 of the cue being edited. It is null while no fader runs, and
// SendFaderValue then does nothing.
int16_t* gFaderField = nullptr;
int gFaderShift = 0;  // what the fader's value is above the value the cue stores
// Far enough below any tick count that the first move of a fader is sent at once.
int64_t gLastFaderSend = -1000;

// Ticks of 1/60 s: the toolkit's clock (scripted in headless runs), else the steady clock.
int64_t Ticks() {
    if (platform::ToolboxStarted()) return static_cast<int64_t>(platform::Ticks());
    using namespace std::chrono;
    // Multiplies before dividing, so that fractions of a second survive: 250 ms gives 15 ticks,
    // where dividing first would give 0.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000;
}

// The field is written before the cue is processed, because the output is made from the cue
// itself. With a shift of 10, a fader at 25 stores 15.
void SendFaderValue(const ONE_MOVINGFADER* fader) {
    if (pEditCue == nullptr || gFaderField == nullptr || fader == nullptr) return;
    *gFaderField = static_cast<int16_t>(fader->value - gFaderShift);
    ProcessSequencerOutput(pEditCue);
}

intptr_t GenOutputFaderCallBack(ONE_MOVINGFADER* fader, short message) {
    if (message == 1) {
        // While the fader moves, at most one send each quarter second.
        const int64_t now = Ticks();
        if (now - gLastFaderSend > 15) {
            SendFaderValue(fader);
            gLastFaderSend = now;
        }
    } else if (message == 2) {
        // This message is not held to the time limit, so a value that the limit kept back still
        // goes out.
        SendFaderValue(fader);
    }
    return 0;  // the fader shows the number
}

// The value menu of a menu-kind option: "low" .. "high".
short EditPresetValueMenu(const GEN_PRESET_VAR& v, int16_t* value, Rect* r) {
    std::vector<std::string> items;
    // The int counter lets the loop end when high is 32767, where a 16-bit one would wrap round. A
    // range longer than 4096 values is cut there.
    for (int i = v.low; i <= v.high && items.size() < 4096; ++i) items.push_back(std::to_string(i));
    // Menu items count from 1: with low 5, a value of 7 marks item 3, and choosing item 1 stores 1
    // + 5 - 1 = 5. Without a choice the value stays as it was.
    const short chosen = PopUpChoice(items, static_cast<short>(*value - v.low + 1), r);
    if (chosen < 1) return 0;
    *value = static_cast<int16_t>(chosen + v.low - 1);
    return 1;
}

}  // namespace

// Drawing and click handling both take the layout from here with the cell's width, so a click
// meets the part that was drawn under it. A cue that names no preset gets the wide layout at any
// width.
GEN_SERIAL_CELL_PARTS GenSerialCommandParts(const THE_SEQ_CUE* cue, short cellWidth) {
    GEN_SERIAL_CELL_PARTS parts;
    for (int i = 0; i < 4; ++i) {
        parts.left[i] = kPartLeft[i];
        parts.width[i] = kPartWidth[i];
    }
    std::optional<GEN_PRESET> p = CuePreset(cue);
    if (!p || cellWidth >= kPartLeft[3] + kPartWidth[3]) return parts;
    // A narrower cell (the cue list's command column as it opens) shows the preset and only the
    // values its preset uses, each in a shorter field, so that they can be seen and clicked.
    const bool used[4] = {true, Used(p->x), Used(p->y), (p->flags & 2) != 0};
    constexpr short kNarrow[4] = {0, 44, 44, 64};
    short valueWidth = 0;
    for (int i = 1; i < 4; ++i)
        if (used[i]) valueWidth = static_cast<short>(valueWidth + kNarrow[i]);
    // The values are packed to the right and the preset takes the rest, but at least 48. In a cell
    // of 200 with x and s used, the values need 44 + 64 = 108, so the preset is 92 wide, x starts
    // at 92 and s at 136.
    short left = static_cast<short>(std::max<int>(cellWidth - valueWidth, 48));
    parts.left[0] = 0;
    parts.width[0] = left;
    for (int i = 1; i < 4; ++i) {
        parts.left[i] = left;
        // An unused part still gets a left edge, but its width of 0 makes the drawing and the
        // click test pass over it.
        parts.width[i] = used[i] ? kNarrow[i] : 0;
        left = static_cast<short>(left + parts.width[i]);
    }
    return parts;
}

// ---- Panel ----------------------------------------------------------------------------------------

WINDOWDEF* GenSerialWindowDef() { return &SerialWindowDef; }

short OpenGenSerialPanel() {
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(kGenSerialPanelDialog) == nullptr) return 0;
    return WDOpenWindow(&SerialWindowDef);
}

short GenSerialPanelHeight() {
    const platform::PictureResource* picture = platform::FindPicture(kGenSerialPanelPicture);
    return picture != nullptr && picture->height > 0 ? static_cast<short>(picture->height) : kFallbackRowHeight;
}

// One hook both reads and writes: operations 1 and 4 return the unit, 2 and 3 set it. The number
// is not checked here, so code that indexes with it has to test the range.
short SetCurrentEditGenSerial(short operation, short instance) {
    switch (operation) {
        case 1:
        case 4: return currentEditGenSerial;
        case 2:
        case 3: currentEditGenSerial = instance; return 0;
        default: return 0;
    }
}

short GenSerialUpdateMessage(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short instance, short) {
    if (instance < 0 || instance >= GetNumGenSerial()) return 0;
    const short saved = currentEditGenSerial;
    // The light's callback reads currentEditGenSerial, so this row's unit stands there during the
    // update and the former one is put back at the end. A return added in between would leave the
    // panel on the wrong unit.
    currentEditGenSerial = instance;
    SERIALDEVICE* out = GetGenSerialOutputPort(instance);
    IspDeviceMonoChanged(out);
    const bool lit = IspDeviceActive(out) != 0;
    // The shown state is not updated here but in DrawGenSerialLight, so a light that did not get
    // repainted is asked for again on the next call.
    if (lit != gLightShown[static_cast<size_t>(instance)])
        WDRedrawWindowItemList(window ? window : &SerialWindowDef, 1, {kGenSerialItemLight});
    // An applied configuration renamed the device, its presets or its port: the rows show it.
    if (GetGenSerialRedrawFlag(instance, true)) gRedrawDevicesWindow = true;
    currentEditGenSerial = saved;
    return 0;
}

void GenSerialPanelIdle(short) {
    if (gRedrawDevicesWindow) {
        // Cleared before the drawing, so that a request raised while the window is being drawn is
        // kept for the next pass.
        gRedrawDevicesWindow = false;
        WDRedrawWindow(kDevicesWindowID);
    }
    DialogPtr d = SerialWindowDef.dialog;
    // Hosted in the devices window the dialog stays hidden: the rows update themselves there.
    if (d == nullptr || !platform::WindowAlive(d) || !d->Visible()) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    GenSerialUpdateMessage(&SerialWindowDef, nullptr, nullptr, currentEditGenSerial, 5);
}

// ---- Preset editor -------------------------------------------------------------------------------

short PresetOptionsDialogue(short, short unit, int preset) {
    if (unit < 0 || unit >= GetNumGenSerial() || preset < 0 || preset >= kGenSerialPresets) return 0;
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(kGenSerialPresetDialog) == nullptr) return 0;
    DialogPtr dialog = LOADDIALOG(kGenSerialPresetDialog, nullptr, -1);
    if (dialog == nullptr) return 0;
    platform::PortSaver keep;
    platform::SetCurrentPort(&dialog->GetPort());
    dialog->appModal = true;
    char title[128];
    std::snprintf(title, sizeof title, "Custom Serial %d - Preset %d", unit + 1, preset + 1);
    dialog->SetTitle(title);
    SetDialogCText(dialog, kEditorHeading, title);  // a window without a title bar still says it
    // Typed text lives in the dialog and in this local state until ConfirmPresetEditor runs after
    // OK. Cancel, a quit request or a closed window drops it, and the function returns 0.
    GEN_PRESET_EDITOR editor = OpenGenSerialPresetEditor(unit, preset);
    ShowEditor(dialog, editor);
    dialog->Show();
    dialog->Select();
    // An item number of 0 is taken to mean that the dialog lacks the item; the tests against 0 in
    // the loop keep a modal result of 0 from matching it.
    const short examples = ItemOfCode(dialog, kExamplesPopUp);
    const short send = ItemOfCode(dialog, kSendButton);
    const std::vector<std::string> items = PresetExampleMenuItems();
    short item = 0;
    while (item != kEditorOK && item != kEditorCancel) {
        item = RunDialogModal(dialog, nullptr);
        // Tested before the item is looked at, because the window may have gone during the modal
        // run and the steps below read its fields.
        if (platform::QuitRequested() || !platform::WindowAlive(dialog)) {
            item = kEditorCancel;
            break;
        }
        if (item == examples && examples != 0) {
            Rect r{};
            GetItemRect(dialog, item, &r);
            const short chosen = PopUpChoice(items, 0, &r);
            // Headings choose nothing.
            if (chosen > 0) {
                // The typed text is read back first, so that ShowEditor does not restore older
                // text in a field the example leaves alone.
                editor.nameField = FieldText(dialog, kNameField);
                editor.stringField = FieldText(dialog, kStringField);
                if (ChoosePresetExample(&editor, chosen - 1)) ShowEditor(dialog, editor);
            }
        } else if (item == send && send != 0) {
            // Sending uses the text as it stands in the field, so a string can be tried out before
            // it is confirmed.
            editor.stringField = FieldText(dialog, kStringField);
            SendFromPresetEditor(editor);
        }
    }
    if (item == kEditorOK && platform::WindowAlive(dialog)) {
        editor.nameField = FieldText(dialog, kNameField);
        editor.stringField = FieldText(dialog, kStringField);
        ConfirmPresetEditor(editor);
    }
    if (platform::WindowAlive(dialog)) platform::DisposeToolboxWindow(dialog);
    return item == kEditorOK ? 1 : 0;
}

// ---- Cue cells -------------------------------------------------------------------------------------

std::vector<std::string> GenSerialCommandFieldTexts(const THE_SEQ_CUE* cue) {
    std::optional<GEN_PRESET> p = CuePreset(cue);
    if (!p) return {};
    char text[64];
    // The number shown is the preset's position from 1, so Command 4 gives "3. " and the name. A
    // name too long for the buffer is cut.
    std::snprintf(text, sizeof text, "%d. %s", cue->Command - 1, p->name.value_or("").c_str());
    std::vector<std::string> fields{text, ValueText('x', p->x, cue->Data1), ValueText('y', p->y, cue->Data2)};
    if ((p->flags & 2) == 0) fields.emplace_back("s ---");
    else {
        std::snprintf(text, sizeof text, "s %.30s", cue->Macro2_s != nullptr ? cue->Macro2_s : "no String");
        fields.emplace_back(text);
    }
    return fields;
}

// Returns false without drawing when there is no current draw item, the unit is out of range or
// the cue names no preset.
bool DrawGenSerialCommandCell(const THE_SEQ_CUE* cue) {
    DRAWGRIDITEM* item = GetCurrentDrawItem();
    if (item == nullptr || cue == nullptr || cue->DeviceID < 0 || cue->DeviceID >= GetNumGenSerial()) return false;
    const std::vector<std::string> fields = GenSerialCommandFieldTexts(cue);
    // The field list is empty exactly when the cue has no preset, so this test also has to pass
    // before p is used below.
    if (fields.size() != 4) return false;
    std::optional<GEN_PRESET> p = CuePreset(cue);
    const bool used[4] = {true, Used(p->x), Used(p->y), (p->flags & 2) != 0};
    const GEN_SERIAL_CELL_PARTS parts = GenSerialCommandParts(cue, item->cell.Width());
    for (int i = 0; i < 4; ++i) {
        if (parts.width[i] <= 0) continue;
        // The width is 4 less than the part's, which leaves a gap to the next field: in the wide
        // layout the preset ends at 96 and x starts at 100.
        GenericCommandStringDraw(item, static_cast<short>(i < 3 ? 1 : 0), kCellText,
                                 i == 0 ? kPresetCell : (used[i] ? kValueCell : kUnusedCell), parts.left[i],
                                 static_cast<short>(parts.width[i] - 4), fields[static_cast<size_t>(i)].c_str());
    }
    return true;
}

bool DrawGenSerialDeviceCell(const THE_SEQ_CUE* cue) {
    DRAWGRIDITEM* item = GetCurrentDrawItem();
    if (item == nullptr || cue == nullptr || cue->DeviceID < 0 || cue->DeviceID >= GetNumGenSerial()) return false;
    std::optional<GEN_DEVICE> d = Device(cue->DeviceID);
    char text[80];
    std::snprintf(text, sizeof text, "Custom Serial  %d -  %.30s", cue->DeviceID + 1,
                  d && d->name ? d->name->c_str() : "no name");
    GenericDeviceStringDraw(item, 0, kCellText, kDeviceCell, text);
    return true;
}

// Returns 4 for the cell kinds handled here, whether or not the user changed something, and 0 for
// a missing cue or another kind.
short EditGenSerialCueCell(short kind, THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    Rect cell = rect != nullptr ? *static_cast<Rect*>(rect) : Rect{};
    if (kind == 1 || kind == 7) {
        const short chosen = PopUpChoice(GenDeviceMenuItems(), static_cast<short>(cue->DeviceID + 1), &cell);
        // Only the unit changes. Command and the values stay, and from then on refer to the new
        // unit's presets.
        if (chosen > 0) cue->DeviceID = static_cast<int16_t>(chosen - 1);
        return 4;
    }
    if (kind != 2 && kind != 8) return 0;
    const short at = rect != nullptr ? ClickOffset(cell) : 0;
    const GEN_SERIAL_CELL_PARTS parts = GenSerialCommandParts(cue, rect != nullptr ? cell.Width() : 0);
    int part = 0;
    // The last visible part that starts at or before the click wins: in the wide layout an offset
    // of 190 gives part 2, y, which starts at 180. Without a rectangle the offset is 0, which
    // selects the preset.
    for (int i = 1; i < 4; ++i)
        if (parts.width[i] > 0 && at >= parts.left[i]) part = i;
    if (part == 0) {
        Rect presetPart = PartRect(cell, parts, 0);
        const short chosen =
            PopUpChoice(GenPresetMenuItems(cue->DeviceID), static_cast<short>(cue->Command - 1), &presetPart);
        if (chosen > 0) cue->Command = static_cast<int16_t>(chosen + 1);
        return 4;
    }
    Rect r = PartRect(cell, parts, part);
    EditPresetValue(cue, &r, part);
    return 4;
}

short EditPresetValue(THE_SEQ_CUE* cue, void* rect, int part) {
    if (cue == nullptr || cue->DeviceID < 0 || cue->DeviceID >= GetNumGenSerial()) return 0;
    std::optional<GEN_PRESET> p = CuePreset(cue);
    if (!p) return 0;
    Rect r = rect != nullptr ? *static_cast<Rect*>(rect) : Rect{};
    if (part == 3) {
        if ((p->flags & 2) == 0) return 0;
        // The edit runs on a copy, so cancelling leaves the cue's string alone. On OK the old
        // string is freed and the cue gets a duplicate of its own, or null for empty text, which
        // the cell shows as "no String". The working copy is freed either way.
        char* text = mystrdupNONULL(cue->Macro2_s);
        const short ok = EditNameWithUndo(&text, "Edit cue s string", 0, &r);
        if (ok != 0) {
            FreeString(cue->Macro2_s);
            cue->Macro2_s = text != nullptr && text[0] != 0 ? mystrdup(text) : nullptr;
        }
        FreeString(text);
        return ok != 0 ? 1 : 0;
    }
    if (part != 1 && part != 2) return 0;
    // A copy, because the range is rewritten below for display mode 0 and that must not reach the
    // preset.
    GEN_PRESET_VAR v = part == 1 ? p->x : p->y;
    if (!Used(v)) return 0;
    int16_t* field = part == 1 ? &cue->Data1 : &cue->Data2;
    // The editor works on the range it shows: 0..(high - low) with the value as stored, or
    // low..high with the real value.
    const int mode = DisplayMode(v);
    // The cue's field is shifted in place while it is edited and shifted back at the end, so no
    // return may come between. In mode 1 with low 10, a stored 3 is edited as 13, and entering 20
    // stores 10. In mode 0 a range of 10 to 50 is edited as 0 to 40 with no shift.
    const int shift = mode == 1 ? v.low : 0;
    if (mode == 0) {
        v.high = static_cast<int16_t>(v.high - v.low);
        v.low = 0;
    }
    *field = static_cast<int16_t>(*field + shift);
    short edited = 0;
    switch (EditorKind(v)) {
        case 0: edited = EditNumber(field, &r) == 1 ? 1 : 0; break;
        case 2: {
            int value = *field;
            pEditCue = cue;
            pPresetVar = &v;
            gFaderField = field;
            gFaderShift = shift;
            gLastFaderSend = -1000;
            // While the fader runs, SendFaderValue puts values without the shift into the field.
            // The assignment after it restores the shifted form, so that the subtraction at the
            // end suits this editor as well as the others.
            NewEditMovingFader(0, &r, &value, v.low, v.high, GenOutputFaderCallBack, nullptr);
            *field = static_cast<int16_t>(value);
            pEditCue = nullptr;
            pPresetVar = nullptr;
            gFaderField = nullptr;
            edited = 1;
            break;
        }
        case 3: edited = EditPresetValueMenu(v, field, &r); break;
        // An editor kind without a case of its own changes nothing and reports 0, but still passes
        // through the shift back below.
        default: break;
    }
    *field = static_cast<int16_t>(*field - shift);
    return edited;
}

void ResetGenSerialPanelForTests() {
    // The window has to go before the definition is replaced, as the new definition no longer
    // holds its dialog pointer. The panes and buttons are kept as they are.
    if (SerialWindowDef.dialog != nullptr) WDDisposeWindow(&SerialWindowDef);
    SerialWindowDef = MakeSerialWindowDef();
    currentEditGenSerial = 0;
    gLightShown.fill(false);
    gPressModifiers = 0;
    gRedrawDevicesWindow = false;
}

}  // namespace orv
