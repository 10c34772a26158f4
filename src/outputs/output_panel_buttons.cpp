// The output panel's buttons.
#include "outputs/output_panel_buttons.h"

#include <algorithm>
#include <array>

#include <atomic>
#include <cstdio>

#include "devices/framework/device_table.h"
#include "outputs/display_info.h"
#include "outputs/output_device.h"
#include "outputs/output_window.h"
#include "outputs/stages.h"
#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// Presses and the mix-lock question go through this one table; OutputPanelActions hands it out by
// reference, so entries filled through that function are the ones called here.
OutputPanelActionsSeam gActions;

// Menu values from 600 up carry a display index, clear of the fixed choices 0 to 6: 602 is index
// 2, shown in the menu as "UseDisplayIndex 3".
constexpr long kDisplayIndexBase = 600;

// The first index is the output, the second the letter's place beside the button. The letters are
// only drawn by this code; no key is bound to them here, so changing one changes just the face.
constexpr std::array<std::array<const char*, 2>, 4> kFullScreenKeys{{{"A", "S"}, {"D", "F"}, {"G", "H"}, {"J", "K"}}};
constexpr std::array<std::array<const char*, 2>, 4> kHUDKeys{{{"Q", "W"}, {"Z", "X"}, {"U", "I"}, {"M", ","}}};

bool HUDOn(int16_t output) { return OutputDeviceServices().GetOrvaneHUDScreen(output) != 0; }

// Sends a request and touches no stage or HUD state itself, so a caller must not count on the new
// state being in place when this returns.
void Press(int16_t output, int16_t command) {
    OutputPanelActions().ControlPanelButtonPressSeqCue(kOutputDevice, output, command, 0, 0);
}

// Pops the items up at the rectangle; answers the chosen item's value, -1 for none.
long PopUp(const std::vector<OUTPUT_PANEL_MENU_ITEM>& items, const void* rect) {
    // The same answer as a dismissed menu, so callers need only the one test, value >= 0.
    if (!platform::ToolboxStarted()) return -1;
    platform::Menu menu;
    menu.id = 2336;
    // A "(-" item becomes a disabled row but still takes up a row. Row numbers therefore stay in
    // step with positions in items, which the lookup below relies on.
    for (const auto& item : items)
        menu.items.push_back({item.text == "(-" ? "-" : item.text, 0, item.text != "(-",
                              static_cast<char>(item.checked ? 0x12 : 0)});
    // The point is given vertical first: the top-left corner of the rectangle, or 0,0 without one.
    platform::TbPoint at{0, 0};
    if (rect != nullptr) {
        const auto* r = static_cast<const platform::TbRect*>(rect);
        at = {r->top, r->left};
    }
    // The low word of the answer is the row, counted from 1, with 0 for none. Row 10 of the
    // full-screen menu reads items[9], "Goto Full Screen At Startup", and answers its value 2. An
    // empty item list ends in -1 whatever the row.
    const short chosen = static_cast<short>(platform::TrackPopUpMenu(menu, at, 0) & 0xFFFF);
    if (chosen < 1 || chosen > static_cast<short>(items.size())) return -1;
    return items[static_cast<size_t>(chosen - 1)].value;
}

}  // namespace

OutputPanelActionsSeam& OutputPanelActions() { return gActions; }

// The values, not the row positions, are what FullScreenMenuChoice switches on, so rows may be
// moved freely but a changed value must change there too. In each on/off pair exactly one row is
// checked. A missing stage gives an empty menu.
std::vector<OUTPUT_PANEL_MENU_ITEM> FullScreenMenuItems(int16_t output) {
    const ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (stage == nullptr) return {};
    const bool full = stage->fullScreen.load() != 0;
    const bool hud = HUDOn(output);
    // The lock is asked of mix 0, whichever output the menu belongs to.
    const bool locked = OutputPanelActions().GetIsMixLocked(0) != 0;
    std::vector<OUTPUT_PANEL_MENU_ITEM> items = {
        {"Full Screen On", 0, full},   {"Full Screen Off", 1, !full}, {"(-", -1, false},
        {"HUD On", 3, hud},            {"HUD Off", 4, !hud},          {"(-", -1, false},
        {"Mix Lock On", 5, locked},    {"Mix Lock Off", 6, !locked},  {"(-", -1, false},
        {"Goto Full Screen At Startup", 2, stage->gotoFullScreenAtStartup != 0},
    };
    // The display choices appear only with more than two stages. Three stages add a separator and
    // the values 600, 601 and 602, labelled 1 to 3.
    const int16_t screens = GetOrvaneIIIStageCount();
    if (screens > 2) {
        items.push_back({"(-", -1, false});
        for (int16_t i = 0; i < screens; ++i)
            items.push_back({"UseDisplayIndex " + std::to_string(i + 1), kDisplayIndexBase + i, stage->useDisplayIndex == i});
    }
    return items;
}

// On/off choices become cues, while the start-up flag and the display index are written straight
// into the stage. PreviewButtonPress marks the settings changed and asks for the save afterwards;
// another caller would have to do that itself.
void FullScreenMenuChoice(int16_t output, long value) {
    ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (stage == nullptr) return;
    switch (value) {
    case 0: Press(output, 1); break;  // full screen on
    case 1: Press(output, 2); break;  // full screen off
    case 2: stage->gotoFullScreenAtStartup = stage->gotoFullScreenAtStartup ? 0 : 1; break;
    case 3: Press(output, 6); break;  // HUD on
    case 4: Press(output, 5); break;  // HUD off
    case 5: Press(output, 20); break;  // mix lock on
    case 6: Press(output, 19); break;  // mix lock off
    default:
        // Accepts 600 to 603, giving index 0 to 3. Other values, a separator's -1 among them, fall
        // through without effect.
        if (value >= kDisplayIndexBase && value < kDisplayIndexBase + 4) stage->useDisplayIndex = static_cast<int32_t>(value - kDisplayIndexBase);
        break;
    }
}

std::vector<OUTPUT_PANEL_MENU_ITEM> HUDMenuItems(int16_t output) {
    const bool hud = HUDOn(output);
    return {{"HUD On", 3, hud}, {"HUD Off", 4, !hud}};
}

// Uses the values 3 and 4 of the full-screen menu. The command numbers run the other way round: on
// is 6 and off is 5.
void HUDMenuChoice(int16_t output, long value) {
    if (value == 3) Press(output, 6);
    else if (value == 4) Press(output, 5);
}

const char* FullScreenKeyLetter(int16_t output, int which) {
    // The range test has to come before the casts: -1 turned into size_t would be a huge index,
    // and the array's [] does not check it.
    if (output < 0 || output > 3 || which < 0 || which > 1) return "";
    return kFullScreenKeys[static_cast<size_t>(output)][static_cast<size_t>(which)];
}

const char* HUDKeyLetter(int16_t output, int which) {
    if (output < 0 || output > 3 || which < 0 || which > 1) return "";
    return kHUDKeys[static_cast<size_t>(output)][static_cast<size_t>(which)];
}

// A dismissed menu answers -1, which skips the choice, but the stage is still marked changed and
// the save still requested. The return is 0 in every case; the panel's own handler is the one that
// reports the press as handled.
short PreviewButtonPress(short message, short, int16_t output, const void* rect) {
    if (message != 0 && message != 14) return 0;
    const long value = PopUp(FullScreenMenuItems(output), rect);
    if (value >= 0) FullScreenMenuChoice(output, value);
    if (ONEORV3STAGE* stage = GetOrvaneIIIStage(output)) stage->settingsChanged = 1;
    SaveDevicePreferencesNow(kOutputDevice);
    return 0;
}

// Works like PreviewButtonPress but leaves settingsChanged alone, because the HUD switch is read
// from the device's services and is not written to the stage here.
short HUDOnOffButtonPress(short message, short, int16_t output, const void* rect) {
    if (message != 0 && message != 14) return 0;
    const long value = PopUp(HUDMenuItems(output), rect);
    if (value >= 0) HUDMenuChoice(output, value);
    SaveDevicePreferencesNow(kOutputDevice);
    return 0;
}

// ---- The panel window ------------------------------------------------------------------------

namespace {

// On a button face the pressed colour wins over on, and on wins over off. The pressed colour also
// tints the key letters while the button is held.
constexpr uint32_t kPressedColour = 0xFFDCDC50, kOnColour = 0xFF38DC50, kOffColour = 0xFF425596;

// The output the whole panel works on. It starts at 0 and its only store, in
// SetOutputPanelCurrentEdit, is range-checked, so the handlers can use it as an output number
// without testing it again.
std::atomic<int16_t> gPanelOutput{0};

int16_t PanelOutput() { return gPanelOutput.load(); }

// The full-screen flag alone is not enough: an output flagged full screen but without a display
// counts as off on the faces, although the menu, which looks at the flag only, checks "Full Screen
// On".
bool OnWithDisplay(int16_t output) {
    const ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    return stage && stage->fullScreen.load() != 0 && stage->hasDisplay.load() != 0;
}

// A face: the text in the rectangle less 34 pixels on the right, then the two key letters in
// 14-pixel boxes 3 pixels apart.
void DrawFace(const OUTPUT_BUTTON_FACE& face, Rect r, bool pressed) {
    SetDFont(16);
    // 34 is two key boxes with their gaps, 2 * (3 + 14). With a right edge of 200 the text ends at
    // 166 and the boxes cover 169 to 183 and 186 to 200. Each box starts from the right edge of
    // the one before, so left must be set before right.
    r.right = static_cast<short>(r.right - 34);
    DrawGenCGTextBox(71, face.text.c_str(), 16, &r, 0, face.colour, 1);
    Rect box = r;
    for (const std::string& key : face.keys) {
        // A skipped key does not move the box. Outputs beyond 3 have two empty letters and leave
        // the strip blank.
        if (key.empty()) continue;
        box.left = static_cast<short>(box.right + 3);
        box.right = static_cast<short>(box.left + 14);
        DrawGenCGTextBox(71, key.c_str(), 16, &box, 1, pressed ? kPressedColour : 0, 1);
    }
}

// Message 4 asks for drawing in this and the other pane handlers, which draw only when a rectangle
// comes with it.
short BackgroundMessages(short message, short, const UBMessage& m) {
    if (message == 4 && m.rect) DrawOpacityAppTestButton(0, 1002, 0, 68, m.rect, 0, 0, 0);
    return 0;
}

short FullScreenMessages(short message, short code, const UBMessage& m) {
    const int16_t output = PanelOutput();
    if (message == 0 || message == 14) {
        PreviewButtonPress(message, code, output, m.rect);
        return 1;  // the menu tracked the mouse
    }
    if (message == 4 && m.rect) DrawFace(FullScreenButtonFace(output, m.selected != 0), *m.rect, m.selected != 0);
    return 0;
}

short ScreenOnMessages(short message, short code, const UBMessage&) {
    // Answers only for code 3, the code gScreenOn is made with; the two must change together. The
    // answer is the bare full-screen flag, so it can be on while the full-screen button, which
    // also wants a display, reads OFF.
    if (message != 5 || code != 3) return 0;
    const ONEORV3STAGE* stage = GetOrvaneIIIStage(PanelOutput());
    return stage ? stage->fullScreen.load() : 0;
}

// The display map: every output's display in the frame, the panel's own highlighted, the
// first display marked with a bar, and the current mode's size, rate and depth.
void DrawScreenNumberFace(int16_t output, Rect r) {
    SetDFont(16);
    ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (!stage || !stage->hasDisplay.load()) return;
    Rect frame = r;
    frame.left = static_cast<short>(frame.left + 1);
    frame.top = static_cast<short>(frame.top + 7);
    frame.bottom = static_cast<short>(frame.bottom + 10);
    DrawGenCGTextBox(3, nullptr, 0, &frame, 0, 0xFF0082FA, 0xFFC8C8C8);
    int32_t w = 0, h = 0, hz = 0, bits = 0;
    // On failure the empty frame stays on screen without map or text, and the stage keeps the mode
    // it had recorded before.
    if (!GetStageScreenParameters(output, &w, &h, &hz, &bits)) return;
    // Drawing also refreshes the stage's mode fields. BuildOrvIIIAvailableScreenModesMenu compares
    // against them to mark the current mode, so without this store the mark would go stale.
    stage->modeWidth = w, stage->modeHeight = h, stage->modeRefreshHz = hz, stage->modeBitsPerPixel = bits;
    const float bx = stage->displayBounds[0], by = stage->displayBounds[1];
    const float bw = stage->displayBounds[2], bh = stage->displayBounds[3];
    // Zero-sized bounds would make the scale below divide by zero. Only the map is skipped then;
    // the size and rate are still written.
    if (bw > 0 && bh > 0) {
        const float fx = frame.left + 6.0f, fy = frame.top + 6.0f;
        const float fw = frame.right - frame.left - 12.0f, fh = frame.bottom - frame.top - 12.0f;
        // The bounds fitted into the inset frame, keeping the aspect, centred.
        const float s = std::min(fw / bw, fh / bh);
        const float ox = fx + (fw - bw * s) / 2 - bx * s, oy = fy + (fh - bh * s) / 2 - by * s;
        for (int16_t o = 0; o < GetNumPreviewWindows(); ++o) {
            const ONEORV3STAGE* other = GetOrvaneIIIStage(o);
            if (!other || !other->hasDisplay.load()) continue;
            Rect box;
            box.left = static_cast<short>(other->displayBounds[0] * s + ox);
            box.top = static_cast<short>(other->displayBounds[1] * s + oy);
            // The width is cut to whole pixels on its own and then added to left, so displays of
            // equal size get equal boxes wherever they lie.
            box.right = static_cast<short>(box.left + static_cast<short>(other->displayBounds[2] * s));
            box.bottom = static_cast<short>(box.top + static_cast<short>(other->displayBounds[3] * s));
            DrawGenCGTextBox(3, nullptr, 0, &box, 0, o == output ? 0xFF6E826E : 0xFF787878, 0xFF383BFF);
            if (other->isFirstDisplay) {
                Rect bar = box;
                // The bar lies one pixel inside the box at the left, right and top and is 4 pixels
                // high.
                bar.left = static_cast<short>(bar.left + 1), bar.right = static_cast<short>(bar.right - 1);
                bar.top = static_cast<short>(bar.top + 1);
                bar.bottom = static_cast<short>(bar.top + 4);
                DrawGenCGTextBox(1, nullptr, 0, &bar, 0, 0xFFB4B4B4, 0);
            }
        }
    }
    Rect text = r;
    // Shrinks the rectangle to a strip 40 pixels wide about the centre. For 100 by 60, dh is 30
    // and dv is 30: the strip keeps 40 pixels of width and has no height at the middle line. The
    // second line of text starts 10 pixels lower.
    const short dh = static_cast<short>((r.right - r.left) / 2 - 20), dv = static_cast<short>((r.bottom - r.top) / 2);
    text.left = static_cast<short>(text.left + dh), text.right = static_cast<short>(text.right - dh);
    text.top = static_cast<short>(text.top + dv), text.bottom = static_cast<short>(text.bottom - dv);
    char line[64];
    std::snprintf(line, sizeof line, "%ldx%ld", static_cast<long>(w), static_cast<long>(h));
    DrawGenText(353, line, &text, 0xFF11FD3D, 1, 1, 1);
    text.top = static_cast<short>(text.top + 10);
    std::snprintf(line, sizeof line, "%ldHz %ldBit", static_cast<long>(hz), static_cast<long>(bits));
    DrawGenText(353, line, &text, 0xFF11FD3D, 1, 1, 1);
}

short ScreenNumberMessages(short message, short, const UBMessage& m) {
    const int16_t output = PanelOutput();
    ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (!stage) return 0;
    if (message == 0) {
        // Runs before hasDisplay is read, so the test and the menu work with the stage as this
        // call leaves it.
        SetStagesToFirstTwoScreens();
        if (stage->hasDisplay.load() && m.rect) {
            short selection = 0;
            // Both the answer and the selection are ignored: the refresh rate is measured and the
            // settings are marked changed whether or not a row was picked.
            ChooseOrvIIIAvailableScreenModes(output, &selection, *m.rect);
            MeasureScreenRefreshRate();
        }
        stage->settingsChanged = 1;
        return 1;
    }
    if (message == 4 && m.rect) DrawScreenNumberFace(output, *m.rect);
    return 0;
}

short ScreenOptionsMessages(short message, short code, const UBMessage& m) {
    if (code != 6) return 0;
    const int16_t output = PanelOutput();
    if (message == 0) {
        SetStagesToFirstTwoScreens();
        // The chosen type reaches the stage inside this call, before the save is requested. The
        // save is requested for a dismissed menu as well.
        if (m.rect) DoStageOptionsMenu(output, *m.rect);
        SaveDevicePreferencesNow(kOutputDevice);
        return 1;
    }
    if (message == 4 && m.rect) {
        SetDFont(16);
        // The label is returned by value; the local string keeps the characters alive while
        // c_str() is in use.
        const std::string label = OutputTypeLabel(output);
        DrawGenCGTextBox(15, label.c_str(), 16, m.rect, 0, m.selected ? 0xFF389F96 : 0xFF383B96, 1);
    }
    return 0;
}

short HUDMessages(short message, short code, const UBMessage& m) {
    const int16_t output = PanelOutput();
    if (message == 0 || message == 14) {
        HUDOnOffButtonPress(message, code, output, m.rect);
        return 1;
    }
    if (message == 4 && m.rect) DrawFace(HUDButtonFace(output, m.selected != 0), *m.rect, m.selected != 0);
    return 0;
}

// This button opens no menu, so it acts on message 1 and not on 0 or 14 like the menu buttons.
// Message 5 reports whether the output's window is visible, and a definition without a dialog
// counts as hidden.
short ShowMessages(short message, short, const UBMessage& m) {
    const int16_t output = PanelOutput();
    switch (message) {
        case 1: ShowButtonClick(output); return 0;
        case 4:
            if (m.rect) {
                char text[8];
                std::snprintf(text, sizeof text, "%d", output + 1);
                Rect r = *m.rect;
                r.left = static_cast<short>(r.left + 3);
                DrawGenCGTextBox(0, text, 68, &r, 1, 0, 0);
            }
            return 0;
        case 5: {
            WINDOWDEF* wd = GetOrvaneIIIOutputWindowDef(output);
            return wd && wd->dialog ? WDIsWindowVisible(wd->dialog) : 0;
        }
        default: return 0;
    }
}

// The code given here is repeated as the first number of the pane's row in gPanelPanes.
// ScreenOnMessages and ScreenOptionsMessages also compare against theirs, so renumbering a button
// means changing all of these places.
BUTTON_DEF Button(short code, UBCallback callback, uint32_t flags) {
    BUTTON_DEF b;
    b.code = code;
    b.callback = callback;
    b.flags = flags;
    return b;
}

BUTTON_DEF gBackground = Button(9, BackgroundMessages, 0x80020);
USERPICT_DEF gPicture = [] {
    USERPICT_DEF p;
    p.picture = kOutputPanelDialog;
    p.code = 9;
    return p;
}();
BUTTON_DEF gFullScreen = Button(2, FullScreenMessages, 0x400030);
BUTTON_DEF gScreenOn = Button(3, ScreenOnMessages, 0x400220);
BUTTON_DEF gScreenNumber = Button(5, ScreenNumberMessages, 0x400020);
BUTTON_DEF gScreenOptions = Button(6, ScreenOptionsMessages, 0x400220);
BUTTON_DEF gHUD = Button(8, HUDMessages, 0x400030);
BUTTON_DEF gShow = Button(4, ShowMessages, 0x400220);

// The rows hold plain pointers to the definitions above, and the window definition in turn points
// at this array. All of them have to stay at namespace scope so that they outlive the window.
std::array<WDLISTITEM, 8> gPanelPanes = {{
    {9, 1, 0, &gBackground, 0, 0, 0, 0},
    {9, 8, 0, &gPicture, 0, 0, 0, 0},
    {2, 1, 0, &gFullScreen, 0, 0, 0, 0},
    {3, 1, 0, &gScreenOn, 0, 0, 0, 0},
    {5, 1, 0, &gScreenNumber, 0, 0, 0, 0},
    {6, 1, 0, &gScreenOptions, 0, 0, 0, 0},
    {8, 1, 0, &gHUD, 0, 0, 0, 0},
    {4, 1, 0, &gShow, 0, 0, 0, 0},
}};

short PanelUpdateDisplayed(WINDOWDEF*, GRID_VIEW*, GRID_ITEM*, short, short) { return 0; }

WINDOWDEF MakePanelWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kOutputPanelDialog;
    wd.windowID = kOutputPanelDialog;
    // A panel of its own here (no shared device list to sit in): shown when opened.
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    wd.paneCount = static_cast<short>(gPanelPanes.size());
    wd.panes = gPanelPanes.data();
    // This hook gives the window the same current output that the pane handlers read, so choosing
    // an output and drawing it cannot disagree.
    wd.currentInstance = SetOutputPanelCurrentEdit;
    wd.updateCallback = PanelUpdateDisplayed;
    return wd;
}
WINDOWDEF gPanelWindowDef = MakePanelWindowDef();

}  // namespace

WINDOWDEF* GetOutputPanelWindowDef() { return &gPanelWindowDef; }

// Messages 2 and 3 select; any other message only asks. An instance out of range, such as -1, is
// ignored, and the answer is then the output already shown.
short SetOutputPanelCurrentEdit(short message, short instance) {
    if ((message == 2 || message == 3) && instance >= 0 && instance < kMaxOutputs) gPanelOutput.store(instance);
    return gPanelOutput.load();
}

// Does nothing, and reports nothing, when the toolbox is not running or the dialog template is
// missing.
void OpenOutputPanelWindow() {
    if (platform::ToolboxStarted() && platform::FindDialogTemplate(kOutputPanelDialog)) WDOpenWindow(&gPanelWindowDef);
}

// Pressing changes the colour only; the text keeps telling the state, which is read afresh on each
// call.
OUTPUT_BUTTON_FACE FullScreenButtonFace(int16_t output, bool pressed) {
    OUTPUT_BUTTON_FACE face;
    const bool on = OnWithDisplay(output);
    face.text = on ? "Full Screen ON" : "Full Screen OFF";
    face.colour = pressed ? kPressedColour : on ? kOnColour : kOffColour;
    face.keys[0] = FullScreenKeyLetter(output, 0);
    face.keys[1] = FullScreenKeyLetter(output, 1);
    return face;
}

// The text follows the HUD switch alone, but the on colour also needs the output to be full screen
// on a display. A HUD switched on for a windowed output reads "HUD ON" in the off colour.
OUTPUT_BUTTON_FACE HUDButtonFace(int16_t output, bool pressed) {
    OUTPUT_BUTTON_FACE face;
    const bool hud = HUDOn(output);
    face.text = hud ? "HUD ON" : "HUD OFF";
    face.colour = pressed ? kPressedColour : (hud && OnWithDisplay(output)) ? kOnColour : kOffColour;
    face.keys[0] = HUDKeyLetter(output, 0);
    face.keys[1] = HUDKeyLetter(output, 1);
    return face;
}

// Only rows of kind 2 stand for output types. A type that no such row carries reads "No output",
// the same as a missing stage.
std::string OutputTypeLabel(int16_t output) {
    const ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (!stage) return "No output";
    for (const ORV_OUTPUT_MENU_ROW& row : GetOutputMenu())
        if (row.kind == 2 && row.value == stage->outputType.load()) return row.label;
    return "No output";
}

// Ignored while the output is full screen. With the toolbox running, visibility is asked of the
// window and not of windowVisible, because a modifier click in OrvaneIIIPreviewWindowMessages
// closes the window without updating that flag.
void ShowButtonClick(int16_t output) {
    ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    WINDOWDEF* wd = GetOrvaneIIIOutputWindowDef(output);
    if (!stage || !wd || stage->fullScreen.load()) return;
    // Without the window toolkit (headless) only the output's shown state flips.
    const bool visible = platform::ToolboxStarted() ? (wd->dialog && WDIsWindowVisible(wd->dialog))
                                                    : stage->windowVisible.load() != 0;
    if (visible) {
        if (platform::ToolboxStarted()) WDCloseWDWindow(wd);
        stage->windowVisible.store(0);
    } else {
        if (platform::ToolboxStarted()) WDOpenWindow(wd);
        stage->windowVisible.store(1);
    }
    stage->showButtonDirty = 1;
}

}  // namespace orv
