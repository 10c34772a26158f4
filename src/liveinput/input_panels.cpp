/*
 * Runs two small device panels, video input and sound input, built on the same pattern. Each has a
 * static window definition pointing to a pane list, whose panes point to button definitions with a
 * message callback. The callbacks draw the state picture and status text, and pane 4 switches the
 * device on or off. The idle pass calls the update functions, which redraw panes 2 to 4 when the
 * state shown is out of date. Video drawing takes its input from currentSGEdit, so that index must
 * be right whenever a pane is drawn.
 */
#include "liveinput/input_panels.h"

#include <array>
#include <string>

#include "devices/framework/device_table.h"
#include "liveinput/sound_device.h"
#include "liveinput/video_input.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/Menus.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

constexpr short kDefaultPanelHeight = 36;
// The status text box: text style 23, light green text on a light grey, framed box.
constexpr short kStatusTextStyle = 23;
constexpr uint32_t kStatusTextColour = 0xFF4CFFBE, kStatusFillColour = 0xFFDCDCDC;
constexpr uint32_t kStatusTextFlags = 1;
constexpr uint32_t kOffFill = 0xFF0F2A19;

// A missing picture or one without a height falls back to 36, so a panel does not get a zero
// height.
short PictureHeight(short picture) {
    const platform::PictureResource* p = platform::FindPicture(picture);
    return p && p->height > 0 ? static_cast<short>(p->height) : kDefaultPanelHeight;
}

// The panel picture of the state, placed as the whole window's background; each pane shows its part.
void StatePicture(bool on, short offPicture, short onPicture, Rect* r) {
    Rect clip = *r;
    GenDrawPicture(on ? onPicture : offPicture, 0, r, &clip);
}

// Without text no box is drawn, which leaves the state picture behind it visible.
void StatusBox(const std::string& text, Rect* r) {
    if (text.empty()) return;
    DrawGenCGTextBox(kStatusTextStyle, text.c_str(), 0, r, kStatusTextColour, kStatusFillColour, kStatusTextFlags);
}

// The item number doubles as the pane's code; the callbacks compare it with 2 for the status text
// and 4 for the switch.
BUTTON_DEF CustomPane(short item, UBCallback callback) {
    BUTTON_DEF b;
    b.code = item;
    b.callback = callback;
    b.flags = kUBCustomDraw | kUBNoErase;
    return b;
}

// ---- Video input --------------------------------------------------------------------------------

short currentSGEdit = 0;

bool CurrentVideoOn() { return GetIsVideoInputOn(currentSGEdit) != 0; }

// Panes 2 (text) and 3: a click saves the device's settings; drawing shows the state picture and,
// in pane 2, "No Input" or the channel count.
short DrawSGInfo(short message, short code, const UBMessage& m) {
    switch (message) {
    // Message 0 is the click; 3 and 4 both paint the state picture, and 4 adds the status text in
    // pane 2.
    case 0: SaveDevicePreferencesNow(kVideoInputDevice); return 0;
    case 3:
        if (m.rect) StatePicture(CurrentVideoOn(), kVideoInputPictureOff, kVideoInputPictureOn, m.rect);
        return 0;
    case 4:
        if (!m.rect) return 0;
        StatePicture(CurrentVideoOn(), kVideoInputPictureOff, kVideoInputPictureOn, m.rect);
        if (code == 2) StatusBox(SGInfoText(currentSGEdit), m.rect);
        return 0;
    default: return 0;
    }
}

// Message 4 draws, 1 is the press that toggles the input and 5 asks whether it is on. The last two
// share VideoInputButtonPress, which tells them apart by its first argument.
short SGButtonMessages(short message, short code, const UBMessage& m) {
    switch (message) {
    case 4:
        if (m.rect) StatePicture(CurrentVideoOn(), kVideoInputPictureOff, kVideoInputPictureOn, m.rect);
        return 0;
    case 1: return VideoInputButtonPress(1, code);
    case 5: return VideoInputButtonPress(5, code);
    default: return 0;
    }
}

USERPICT_DEF MakeSGPict() {
    USERPICT_DEF d;
    d.picture = d.selectedPicture = kVideoInputPictureOff;
    d.code = 5;
    return d;
}
USERPICT_DEF TheSGPict = MakeSGPict();

BUTTON_DEF MakeSGButton() {
    BUTTON_DEF b = CustomPane(4, SGButtonMessages);
    b.flags |= kUBAskSelected;
    return b;
}

// The pane list below stores the addresses of these elements, and the window definition stores the
// address of the list. All of them are therefore fixed-size statics that must stay in place, and
// the definitions are declared in that order so each is built before it is used.
std::array<BUTTON_DEF, 3> gSGButtons = {CustomPane(2, DrawSGInfo), CustomPane(3, DrawSGInfo), MakeSGButton()};
std::array<WDLISTITEM, 4> gSGPanes = {{
    {5, 8, 0, &TheSGPict, 0, 0, 0, 0},
    {2, 1, 0, &gSGButtons[0], 0, 0, 0, 0},
    {3, 1, 0, &gSGButtons[1], 0, 0, 0, 0},
    {4, 1, 0, &gSGButtons[2], 0, 0, 0, 0},
}};

WINDOWDEF MakeSGWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kVideoInputPanelDialog;
    wd.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    // Taken from the array, so the count follows when a pane is added or removed.
    wd.paneCount = static_cast<short>(gSGPanes.size());
    wd.panes = gSGPanes.data();
    wd.windowID = kVideoInputPanelDialog;
    wd.menuGroup = 3;
    wd.currentInstance = SGSetCurrentEdit;
    wd.updateCallback = UpdateDisplayedSG;
    return wd;
}
WINDOWDEF SGWindowDef = MakeSGWindowDef();

// A non-null dialog pointer is not enough, as the window may already be gone; both conditions must
// hold before the port is used.
bool WindowOpen(const WINDOWDEF& wd) { return wd.dialog != nullptr && platform::WindowAlive(wd.dialog); }

// The interface timer's pass: the panel follows switches made elsewhere (remote, HUD).
void SGPanelIdle(short) {
    if (!WindowOpen(SGWindowDef)) return;
    // Declared before the port is switched and kept until the function returns, so that it spans
    // the whole update.
    platform::PortSaver keep;
    platform::SetCurrentPort(&SGWindowDef.dialog->GetPort());
    UpdateDisplayedSG(&SGWindowDef, nullptr, nullptr, currentSGEdit, 0);
}

// ---- Sound input --------------------------------------------------------------------------------

bool SoundOn() { return GetIsOrvaneSoundInputOn(0) != 0; }

// The channel pop-up: every input channel of every device; the choice changes nothing.
void PopUpSoundChannels(Rect* r) {
    // The menu is built from the device list on each click and disposed of afterwards, so it shows
    // the channels present at that moment.
    const std::vector<SoundChannelMenuItem> items = SoundInputChannelMenu();
    MenuHandle menu = platform::NewMenu(kSoundChannelMenuID, "Sound Inputs");
    for (const SoundChannelMenuItem& item : items) AppendCMenuWithRefCon(kAppendLiteral, menu, item.text.c_str(), item.refcon, 0);
    short value = -1;
    EditSimpleMenuFromHandle(menu, &value, r);
    platform::DisposeMenu(menu);
}

short DrawSoundInputInfo(short message, short code, const UBMessage& m) {
    switch (message) {
    case 0:
        if (m.rect) PopUpSoundChannels(m.rect);
        return 0x2;  // the pop-up took the release
    case 3:
        if (m.rect) StatePicture(SoundOn(), kSoundInputPictureOff, kSoundInputPictureOn, m.rect);
        return 0;
    case 4:
        if (!m.rect) return 0;
        StatePicture(SoundOn(), kSoundInputPictureOff, kSoundInputPictureOn, m.rect);
        if (code == 2) StatusBox(SoundInputInfoText(), m.rect);
        return 0;
    default: return 0;
    }
}

// A press toggles the input and then updates the panel at once instead of waiting for the next
// idle pass. The code is not examined, as pane 4 is the sole user of this callback.
short SoundButtonMessages(short message, short, const UBMessage& m) {
    switch (message) {
    case 4:
        if (m.rect) StatePicture(SoundOn(), kSoundInputPictureOff, kSoundInputPictureOn, m.rect);
        return 0;
    case 1:
        OnOffButtonMessages(1);
        UpdateDisplayedSoundInput(GetSoundInputWindowDef(), nullptr, nullptr, 0, 0);
        return 0;
    case 5: return OnOffButtonMessages(5);
    default: return 0;
    }
}

USERPICT_DEF MakeSoundPict() {
    USERPICT_DEF d;
    d.picture = d.selectedPicture = kSoundInputPictureOff;
    d.code = 5;
    return d;
}
USERPICT_DEF TheSoundPict = MakeSoundPict();

BUTTON_DEF MakeSoundButton() {
    BUTTON_DEF b = CustomPane(4, SoundButtonMessages);
    b.flags |= kUBAskSelected;
    return b;
}

std::array<BUTTON_DEF, 3> gSoundButtons = {CustomPane(2, DrawSoundInputInfo), CustomPane(3, DrawSoundInputInfo),
                                           MakeSoundButton()};
std::array<WDLISTITEM, 4> gSoundPanes = {{
    {5, 8, 0, &TheSoundPict, 0, 0, 0, 0},
    {2, 1, 0, &gSoundButtons[0], 0, 0, 0, 0},
    {3, 1, 0, &gSoundButtons[1], 0, 0, 0, 0},
    {4, 1, 0, &gSoundButtons[2], 0, 0, 0, 0},
}};

WINDOWDEF MakeSoundWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kSoundInputPanelDialog;
    wd.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    wd.paneCount = static_cast<short>(gSoundPanes.size());
    wd.panes = gSoundPanes.data();
    wd.windowID = kSoundInputPanelDialog;
    wd.menuGroup = 3;
    wd.currentInstance = SoundInputSetCurrentEdit;
    wd.updateCallback = UpdateDisplayedSoundInput;
    return wd;
}
WINDOWDEF SoundWindowDef = MakeSoundWindowDef();

void SoundPanelIdle(short) {
    if (!WindowOpen(SoundWindowDef)) return;
    platform::PortSaver keep;
    platform::SetCurrentPort(&SoundWindowDef.dialog->GetPort());
    UpdateDisplayedSoundInput(&SoundWindowDef, nullptr, nullptr, 0, 0);
}

// Returns 1 without opening a second window when the panel is already up, and 0 when the toolbox
// has not started or the dialog template is missing. Otherwise the result is that of WDOpenWindow.
short OpenPanel(WINDOWDEF& wd) {
    if (WindowOpen(wd)) return 1;
    if (!platform::ToolboxStarted() || !platform::FindDialogTemplate(wd.dialogID)) return 0;
    return WDOpenWindow(&wd);
}

}  // namespace

void InputPanelsIdle(short flags) {
    SGPanelIdle(flags);
    SoundPanelIdle(flags);
}

// ---- Video input --------------------------------------------------------------------------------

WINDOWDEF* GetSGWindowDef() { return &SGWindowDef; }

short OpenSGControlPanel() { return OpenPanel(SGWindowDef); }

short SGPanelHeight() { return PictureHeight(kVideoInputPictureOff); }

// Only item 4 is a switch; other items give 0. Type 5 returns the current on state, and type 1
// flips it, saves the device preferences and refreshes the panel, then returns 0.
short VideoInputButtonPress(short type, short item) {
    if (item != 4) return 0;
    if (type == 5) return GetIsVideoInputOn(currentSGEdit);
    if (type == 1) {
        const bool on = !CurrentVideoOn();
        if (on) {
            // The two branches mirror each other: the input is marked on before VideoInputOnOff
            // starts it, and marked off only after VideoInputOnOff has stopped it.
            SetVideoInputOn(currentSGEdit, 1);
            VideoInputOnOff(currentSGEdit, true);
        } else {
            VideoInputOnOff(currentSGEdit, false);
            SetVideoInputOn(currentSGEdit, 0);
        }
        SaveDevicePreferencesNow(kVideoInputDevice);
        UpdateDisplayedSG(&SGWindowDef, nullptr, nullptr, currentSGEdit, 0);
    }
    return 0;
}

// Operations 2 and 3 select an input and any other operation just reads; the result is the
// selection after the call. The value is not range-checked here, and UpdateDisplayedSG returns
// early for an input it cannot find.
short SGSetCurrentEdit(short operation, short value) {
    if (operation == 2 || operation == 3) currentSGEdit = value;
    return currentSGEdit;
}

short UpdateDisplayedSG(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short input, short) {
    ONESGINPUT* s = GetSGInputPanel(input);
    if (s == nullptr || input >= GetNumSGInput()) return 0;
    const short previous = currentSGEdit;
    // Selected for the duration of the redraw because the pane callbacks take their input from
    // currentSGEdit; the previous selection is put back before returning.
    currentSGEdit = input;
    const uint8_t on = GetIsVideoInputOn(input);
    // shownOn remembers the state last handled for this input, so the frequent idle calls redraw
    // nothing until the input is switched.
    if (s->shownOn != on) {
        if (window) WDRedrawWindowItemList(window, 1, {2, 3, 4});
        s->shownOn = on;
        // When the input has gone off, the area of item 3 is also filled with the dark off colour.
        if (!on && window && window->dialog && platform::WindowAlive(window->dialog)) {
            Rect r;
            WDGetDialogItemRect(window->dialog, 3, &r);
            EraseCRect(&r, 0, kOffFill);
        }
    }
    currentSGEdit = previous;
    return 0;
}

// ---- Sound input --------------------------------------------------------------------------------

WINDOWDEF* GetSoundInputWindowDef() { return &SoundWindowDef; }

short OpenSoundInputControlPanel() { return OpenPanel(SoundWindowDef); }

short SoundInputPanelHeight() { return PictureHeight(kSoundInputPictureOff); }

short UpdateDisplayedSoundInput(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short instance, short) {
    // Operation 1 fetches the current selection so that it can be restored after `instance` has
    // been selected for the redraw.
    const short previous = SoundInputSetCurrentEdit(1, 0);
    SoundInputSetCurrentEdit(2, instance);
    // The redraw query stands first in the condition, so it is made even when there is no window.
    if (TakeSoundInputRedraw(instance) && window) WDRedrawWindowItemList(window, 1, {2, 3, 4});
    SoundInputSetCurrentEdit(2, previous);
    return 0;
}

void ResetInputPanelsForTest() {
    for (WINDOWDEF* wd : {&SGWindowDef, &SoundWindowDef})
        if (WindowOpen(*wd)) WDDisposeWindow(wd);
    // Cleared even for windows that were not open, so that no stale pointer is carried into the
    // next test.
    SGWindowDef.dialog = nullptr;
    SoundWindowDef.dialog = nullptr;
    currentSGEdit = 0;
}

}  // namespace orv
