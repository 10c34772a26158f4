// The MIDI controller panel (dialog 285): one unit at a time, with its input port, surface type,
// MIDI channel, unit number, activity lights and last message; and the pop-ups of the panel and
// of the cue lists' device column.
#include <array>
#include <cstdio>
#include <cstring>

#include "control/midi_controller.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/port_menus.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/Menus.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// Shows one controller unit at a time in a window of eight panes and supplies the callbacks behind
// the type and unit pop-ups. The index currentEdit ties the panes together: each pane that shows
// unit data looks the unit up again when it draws, and clicks pass the live record to the menus,
// so no edited copy has to be written back. The idle pass compares units with the values last
// shown, which are stored in the units themselves, and redraws just the panes that differ. That
// pass does nothing until OpenMidiControllerPanel has run successfully once.
constexpr short kMidiPanelDialog = 285;
constexpr short kMidiPanelPicture = 42;
constexpr short kNoChannelPicture = 702;
constexpr short kDefaultPanelHeight = 96;

// Dialog items of the panel.
enum : short {
    kItemPicture = 1,
    kItemPort = 2,
    kItemType = 3,
    kItemChannel = 4,
    kItemNumber = 5,
    kItemInLight = 6,
    kItemOutLight = 7,
    kItemLastMessage = 8
};

constexpr uint32_t kFieldFill = 0xFFE4E4E4;
constexpr uint32_t kFieldText = 0xFF000000;
constexpr uint32_t kLastMessageColour = 0xFF25C130;
constexpr uint32_t kLightOn = 0xFF38DC50;
constexpr uint32_t kLightOff = 0xFF2A3A2A;
constexpr uint32_t kCueDeviceColour = 0xFFB6DEE6;

// Zero-based, while the number pane shows it plus one. It can end up beyond the unit count if the
// count shrinks; Current() then gives null, which its callers check for, and the next open sets it
// back to 0.
short currentEdit = 0;
bool idleHooked = false;  // the panel has been opened

ONEMIDICONTROLLER* Current() { return GetMidiController(currentEdit); }

void DrawField(const char* text, short font, Rect r) {
    SetDFont(font);
    DrawGenCGTextBox(0x1, text, font, &r, kFieldText, kFieldFill, kFieldText);
}

void DrawPicturePane(WDLISTITEM* pane, DialogPtr dialog) {
    Rect r = WDPaneRect(dialog, pane);
    GenDrawPicture(kMidiPanelPicture, 2, &r, nullptr);
}

void DrawPortPane(WDLISTITEM* pane, DialogPtr dialog) {
    ONEMIDICONTROLLER* d = Current();
    // A temporary string lives until the end of the full expression, so its characters stay valid
    // throughout DrawField. Keeping the pointer in a variable first could leave it dangling.
    DrawField(d ? SerialDeviceTextString(&d->inputPort).c_str() : "", 31, WDPaneRect(dialog, pane));
}

void ClickPortPane(WDLISTITEM* pane, DialogPtr dialog, EventRecord*) {
    ONEMIDICONTROLLER* d = Current();
    if (d == nullptr) return;
    Rect r = WDPaneRect(dialog, pane);
    // The chosen input port is the output port too.
    ChooseSerialInputOutputpDevice(1, &d->inputPort, &d->outputPort, &r);
    DrawPortPane(pane, dialog);
}

// Tests one bit of the type's flags, so other flags do not matter. A missing unit answers false
// and therefore reaches the "Off" text in the channel pane, not the "No Channel" picture.
bool NoChannel(const ONEMIDICONTROLLER* d) { return d != nullptr && (d->typeFlags.load() & kSurfaceAnyChannel) != 0; }

void DrawChannelPane(WDLISTITEM* pane, DialogPtr dialog) {
    ONEMIDICONTROLLER* d = Current();
    Rect r = WDPaneRect(dialog, pane);
    if (NoChannel(d)) {
        GenDrawPicture(kNoChannelPicture, 2, &r, nullptr);
        Rect t = r;
        t.left = static_cast<short>(t.left + 6);
        t.top = static_cast<short>(t.top + 14);
        SetDFont(31);
        DrawGenText(0, "No Channel", &t, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
        return;
    }
    // "Off" stays for a missing unit and for a channel outside 1 to 16, so both 0 and 17 read as
    // "Off". The input port's channel is the one shown.
    char text[32] = "Off";
    if (d != nullptr && d->inputPort.MidiChannel >= 1 && d->inputPort.MidiChannel <= 16)
        std::snprintf(text, sizeof text, "Ch %s", SerialChannelTextString(&d->inputPort).c_str());
    DrawField(text, 31, r);
}

void ClickChannelPane(WDLISTITEM* pane, DialogPtr dialog, EventRecord*) {
    ONEMIDICONTROLLER* d = Current();
    // A type that listens on every channel has no channel to choose, so the click is ignored and
    // the ports stay as they are.
    if (d == nullptr || NoChannel(d)) return;
    Rect r = WDPaneRect(dialog, pane);
    ChooseSerialInputOutputpDevice(2, &d->inputPort, &d->outputPort, &r);
    DrawChannelPane(pane, dialog);
}

void DrawTypePane(WDLISTITEM* pane, DialogPtr dialog) {
    ONEMIDICONTROLLER* d = Current();
    const char* text = d ? MidiControllerTypeMenuText(d->typeIndex.load()) : "";
    Rect r = WDPaneRect(dialog, pane);
    EraseCRect(&r, 0, kFieldFill);
    // The menu text may be null as well as empty, so it is replaced before it reaches the text
    // drawing.
    DrawField(text ? text : "", 68, r);
}

// Declared ahead to break a cycle: the window record needs the pane table, the table needs
// ClickTypePane, and ClickTypePane needs the window record.
WINDOWDEF& PanelDef();  // the panel's window record, below

void ClickTypePane(WDLISTITEM* pane, DialogPtr dialog, EventRecord*) {
    ONEMIDICONTROLLER* d = Current();
    if (d == nullptr) return;
    Rect r = WDPaneRect(dialog, pane);
    // The unit record travels as the menu's value and the callback applies the choice to it,
    // leaving just the redraw here. Type and channel are redrawn together because the type's flags
    // decide whether the channel pane shows a channel at all.
    if (FixedPullDownMenu(nullptr, d, &r, TZMidiDeviceListPullDown))
        WDRedrawWindowItemList(&PanelDef(), 1, {kItemType, kItemChannel});
}

void DrawNumberPane(WDLISTITEM* pane, DialogPtr dialog) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", currentEdit + 1);
    DrawField(text, 46, WDPaneRect(dialog, pane));
}

// The unit number steps through the units.
void ClickNumberPane(WDLISTITEM*, DialogPtr dialog, EventRecord*) {
    const short n = GetNumMidiControllers();
    // Also keeps the remainder below from dividing by zero.
    if (n <= 0) return;
    // Wraps after the last unit: with 3 units the index runs 0, 1, 2, 0. The whole window is
    // redrawn because nearly every pane depends on the unit.
    currentEdit = static_cast<short>((currentEdit + 1) % n);
    WDDrawContents(dialog);
}

void DrawLight(WDLISTITEM* pane, DialogPtr dialog, bool input) {
    ONEMIDICONTROLLER* d = Current();
    const bool lit = d != nullptr && IspDeviceActive(input ? &d->inputPort : &d->outputPort) > 0;
    Rect r = WDPaneRect(dialog, pane);
    EraseCRect(&r, 0, lit ? kLightOn : kLightOff);
    FrameColourRect(&r, 1, 0xFF000000);
}
void DrawInLight(WDLISTITEM* pane, DialogPtr dialog) { DrawLight(pane, dialog, true); }
void DrawOutLight(WDLISTITEM* pane, DialogPtr dialog) { DrawLight(pane, dialog, false); }

void DrawLastMessagePane(WDLISTITEM* pane, DialogPtr dialog) {
    ONEMIDICONTROLLER* d = Current();
    char text[64] = {};
    if (d) MidiControllerLastMessageText(&d->lastMessage, text, sizeof text);
    Rect r = WDPaneRect(dialog, pane);
    EraseCRect(&r, 0, 0xFF101010);
    r.left = static_cast<short>(r.left + 4);
    r.top = static_cast<short>(r.top + 16);
    SetDFont(18);
    DrawGenText(0, text, &r, kLastMessageColour, kLastMessageColour, 0, 0);
}

// Rows follow the dialog item numbers, item n at index n - 1, and gPanes refers to them by index,
// so reordering one table means changing the other. A null second entry marks a pane that has no
// click action.
std::array<USERCUSTOM_DEF, 8> gPaneDefs = {{
    {DrawPicturePane, nullptr, nullptr, nullptr},
    {DrawPortPane, ClickPortPane, nullptr, nullptr},
    {DrawTypePane, ClickTypePane, nullptr, nullptr},
    {DrawChannelPane, ClickChannelPane, nullptr, nullptr},
    {DrawNumberPane, ClickNumberPane, nullptr, nullptr},
    {DrawInLight, nullptr, nullptr, nullptr},
    {DrawOutLight, nullptr, nullptr, nullptr},
    {DrawLastMessagePane, nullptr, nullptr, nullptr},
}};

std::array<WDLISTITEM, 8> gPanes = {{
    {kItemPicture, 15, 0, &gPaneDefs[0], 0, 0, 0, 0},
    {kItemPort, 15, 0, &gPaneDefs[1], 0, 0, 0, 0},
    {kItemType, 15, 0, &gPaneDefs[2], 0, 0, 0, 0},
    {kItemChannel, 15, 0, &gPaneDefs[3], 0, 0, 0, 0},
    {kItemNumber, 15, 0, &gPaneDefs[4], 0, 0, 0, 0},
    {kItemInLight, 15, 0, &gPaneDefs[5], 0, 0, 0, 0},
    {kItemOutLight, 15, 0, &gPaneDefs[6], 0, 0, 0, 0},
    {kItemLastMessage, 15, 0, &gPaneDefs[7], 0, 0, 0, 0},
}};

// Answers the current unit for every op; ops 2 and 3 first select the given instance. An instance
// outside the unit count is ignored, so the caller gets the unchanged unit back.
short SetCurrentEdit(short op, short instance) {
    if ((op == 2 || op == 3) && instance >= 0 && instance < GetNumMidiControllers()) currentEdit = instance;
    return currentEdit;
}

short PanelUpdate(WINDOWDEF* wd, GRID_VIEW*, GRID_ITEM*, short unit, short) { return UpdateMidiControllerDisplayed(wd, unit); }

// Returns a fresh record with no dialog attached, used at start-up and again when the panel is
// reset. Each record points at the one shared gPanes table, which must outlive it.
WINDOWDEF MakeMidiWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kMidiPanelDialog;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault | kWDHideOnClose;
    wd.paneCount = static_cast<short>(gPanes.size());
    wd.panes = gPanes.data();
    wd.windowID = kMidiPanelDialog;
    wd.currentInstance = SetCurrentEdit;
    wd.updateCallback = PanelUpdate;
    return wd;
}

WINDOWDEF TZControlMidiWindowDef = MakeMidiWindowDef();
WINDOWDEF& PanelDef() { return TZControlMidiWindowDef; }

void MidiPanelIdle() {
    if (!idleHooked) return;  // the panel was never opened
    // Runs through all units, not just the displayed one, so the shown marks of the others keep up
    // too; UpdateMidiControllerDisplayed limits the drawing to the current unit.
    for (short unit = 0; unit < GetNumMidiControllers(); ++unit) UpdateMidiControllerDisplayed(&TZControlMidiWindowDef, unit);
}

}  // namespace

WINDOWDEF* GetMidiControllerWindowDef() { return &TZControlMidiWindowDef; }

void MidiControllerPanelIdle(short) { MidiPanelIdle(); }

short GetMidiControllerPanelHeight() {
    const platform::PictureResource* picture = platform::FindPicture(kMidiPanelPicture);
    return picture && picture->height > 0 ? static_cast<short>(picture->height) : kDefaultPanelHeight;
}

short GetMidiControllerPanelUnit() { return currentEdit; }

void OpenMidiControllerPanel() {
    // Done before the toolkit check, so a stale index is corrected even where no window can open.
    // With 4 units left, an index of 6 becomes 0.
    if (currentEdit >= GetNumMidiControllers()) currentEdit = 0;
    if (!platform::ToolboxStarted() || !platform::FindDialogTemplate(kMidiPanelDialog)) return;
    if (TZControlMidiWindowDef.dialog == nullptr) WDOpenWindow(&TZControlMidiWindowDef);
    idleHooked = true;
}

void CloseMidiControllerPanelForTests() {
    idleHooked = false;
    // The dialog must be disposed of before the record is replaced, since the record holds the
    // only pointer to it used here.
    if (TZControlMidiWindowDef.dialog) WDDisposeWindow(&TZControlMidiWindowDef);
    TZControlMidiWindowDef = MakeMidiWindowDef();
    currentEdit = 0;
}

// Each check updates its mark whether or not the unit is on screen; `shown` decides only about
// drawing. The type and message marks live in the unit, so a change is reported once, to whichever
// caller asks first.
short UpdateMidiControllerDisplayed(WINDOWDEF* wd, short unit) {
    ONEMIDICONTROLLER* d = GetMidiController(unit);
    if (d == nullptr) return 0;
    const bool shown = unit == currentEdit && wd != nullptr && wd->dialog != nullptr;
    short changed = 0;
    if (IspDeviceMonoChanged(&d->inputPort)) {
        changed = 1;
        if (shown) WDRedrawWindowItem(wd, kItemInLight, 1);
    }
    if (IspDeviceMonoChanged(&d->outputPort)) {
        changed = 1;
        if (shown) WDRedrawWindowItem(wd, kItemOutLight, 1);
    }
    const long code = static_cast<long>(d->typeCode.load());
    // The mark starts at -1, so even a unit with type code 0 counts as changed on its first pass.
    if (code != d->shownTypeCode) {
        d->shownTypeCode = code;
        changed = 1;
        if (shown) WDRedrawWindowItemList(wd, 1, {kItemType, kItemChannel});
    }
    // Compares raw bytes, so a message identical to the one last shown counts as no change and
    // causes no redraw.
    if (std::memcmp(&d->lastMessage, &d->shownMessage, sizeof(MIDICOMMAND)) != 0) {
        d->shownMessage = d->lastMessage;
        changed = 1;
        if (shown) WDRedrawWindowItem(wd, kItemLastMessage, 1);
    }
    return changed;
}

// ---- Pop-ups ---------------------------------------------------------------------------------

short TZMidiDeviceListPullDown(short message, PULLDOWNMENU* block) {
    if (block == nullptr) return 0;
    auto* d = static_cast<ONEMIDICONTROLLER*>(block->value);
    switch (message) {
        case 0:
            // This is the highest index, not the number of rows: 16 rows give 15, matching the
            // indexes 0 to 15 that message 1 accepts.
            block->count = kControllerDeviceRows - 1;
            return 1;
        case 1:
            if (block->text == nullptr || block->index < 0 || block->index >= kControllerDeviceRows) return 0;
            std::snprintf(block->text, kPullDownTextSize, "%s", theControllerDevices[static_cast<size_t>(block->index)].menuText);
            return 1;
        // The stored index counts from 0 and menu items from 1, so row 2 is reported as item 3.
        // Without a unit, 0 stands for no current item.
        case 2: return d ? static_cast<short>(d->typeIndex.load() + 1) : 0;
        case 3: {
            // The item sits in the low 16 bits: a result of 0x00010003 gives item 3, hence row 2.
            // Items 0 and 17 are refused below, before the table is indexed.
            const short item = static_cast<short>(block->result & 0xFFFF);
            if (d == nullptr || item < 1 || item > kControllerDeviceRows) return 0;
            // A separator row carries code 0: choosing it clears the type.
            SetCurrentDeviceForController(d, theControllerDevices[static_cast<size_t>(item - 1)].code);
            return 1;
        }
        default: return 0;
    }
}

short TZMidiDevicePullDown(short message, PULLDOWNMENU* block) {
    if (block == nullptr) return 0;
    auto* cue = static_cast<THE_SEQ_CUE*>(block->value);
    const short n = GetNumMidiControllers();
    switch (message) {
        case 0:
            // With no units there is nothing to list, and the highest index would come out as -1.
            if (n <= 0) return 0;
            block->count = static_cast<short>(n - 1);
            return 1;
        case 1:
            if (block->text == nullptr || block->index < 0 || block->index >= n) return 0;
            std::snprintf(block->text, kPullDownTextSize, "Device %d", block->index + 1);
            return 1;
        // DeviceID counts from 0, so a cue for device 0 marks item 1, "Device 1".
        case 2: return cue ? static_cast<short>(cue->DeviceID + 1) : 0;
        case 3: return ChooseMidiControllerUnitForCue(cue, static_cast<short>(block->result & 0xFFFF));
        default: return 0;
    }
}

short TZStandardMidiEditUnitField(THE_SEQ_CUE* cue, void* rect) {
    if (cue == nullptr) return 0;
    auto* r = static_cast<Rect*>(rect);
    // Tints the cell before the menu opens over it. Without a rectangle or a running toolkit just
    // the tint is skipped; the menu call is still made.
    if (r != nullptr && platform::ToolboxStarted()) InvertCRect(r, 1, kCueDeviceColour, 0xFFFFFFFF);
    const short chosen = FixedPullDownMenu(nullptr, cue, r, TZMidiDevicePullDown);
    return chosen ? 1 : 0;
}

}  // namespace orv
