/*
 * Draws the input slot panels and their header strip, and turns clicks into changes of the slot's
 * atomics. The toolkit first selects a slot through SetDMXInputCurrentEdit, and the pane callbacks
 * then work on that slot alone through currentEdit. An edit stores the new values, marks the slot
 * changed and saves the device's preferences. UpdateDisplayedDMXInput later compares the live
 * state with the shown one and redraws where they differ. DMXInputPanelTexts is the one place that
 * turns stored values into pane texts.
 */
#include "control/dmx_input_panel.h"

#include <array>
#include <cstdio>
#include <vector>

#include "control/dmx_input_device.h"
#include "control/dmx_registry.h"
#include "control/panel_row_drawing.h"
#include "devices/framework/device_table.h"
#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/DialogItems.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/Menus.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

using namespace panel_row;

constexpr short kSourceMenuID = 2336;
constexpr short kPersonalityMenuID = 2337;

enum : short { kItemChannel = 1, kItemPersonality = 2, kItemSource = 3, kItemIndex = 4, kItemSwitch = 5, kItemLamp = 6,
               kItemPicture = 7 };

// Slot index shared by the pane callbacks, which get no slot argument. Code that sets it for its
// own drawing must put the old value back.
short currentEdit = 0;

// TheDMXInputs has more entries than are in use, so the configured count is the bound. With 3
// inputs, slots 0 to 2 pass while -1 and 3 are refused.
bool SlotInUse(short slot) { return slot >= 0 && slot < GetNumDMXInputs(); }

// Each menu item carries its source value in refCon, so an item's position need not match the
// source number.
void ChooseSource(short slot, const Rect& pane) {
    DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(slot)];
    std::vector<DMXSourceMenuItem> items;
    MakeDMXDeviceMenu(0, &items, nullptr, s.source.load());
    platform::Menu menu;
    menu.id = kSourceMenuID;
    short current = 0;
    for (const DMXSourceMenuItem& i : items) {
        platform::MenuItemDef d;
        d.text = i.separator ? "-" : i.text;
        d.enabled = !i.separator;
        d.refCon = i.value;
        d.mark = i.checked ? platform::kCheckMark : 0;
        menu.items.push_back(d);
        // Taken after push_back, so the size is the item's 1-based position: a checked third item
        // gives 3. With nothing checked, current stays 0.
        if (i.checked) current = static_cast<short>(menu.items.size());
    }
    const short chosen = PopUnder(menu, pane, current);
    // The test for 0 or less must come first, because chosen - 1 is used as an index right after
    // it.
    if (chosen <= 0 || !menu.items[static_cast<size_t>(chosen - 1)].enabled) return;
    s.source.store(menu.items[static_cast<size_t>(chosen - 1)].refCon);
}

// The two item lists grow in step, so chosen - 1 finds the same entry in both: the platform item
// tells whether it is enabled, the registry item what it stands for.
void ChoosePersonality(short slot, const Rect& pane) {
    DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(slot)];
    std::vector<DMXInputMenuItem> items;
    MakeDMXInputMenu(0, &items, nullptr, s.key.load(), s.deviceType.load(), s.unit.load());
    platform::Menu menu;
    menu.id = kPersonalityMenuID;
    short current = 0;
    for (const DMXInputMenuItem& i : items) {
        platform::MenuItemDef d;
        const bool separator = i.text == "(-";
        d.text = separator ? "-" : i.text;
        d.enabled = i.enabled && !separator;
        d.mark = i.checked ? platform::kCheckMark : 0;
        menu.items.push_back(d);
        if (i.checked) current = static_cast<short>(menu.items.size());
    }
    const short chosen = PopUnder(menu, pane, current);
    if (chosen <= 0 || !menu.items[static_cast<size_t>(chosen - 1)].enabled) return;
    // The choice is worked out on local copies, so a refused one leaves the slot as it was.
    uint32_t key = s.key.load();
    int16_t type = s.deviceType.load();
    uint16_t unit = static_cast<uint16_t>(s.unit.load());
    if (!ChooseDMXInputMenuItem(items[static_cast<size_t>(chosen - 1)], &key, &type, &unit)) return;
    s.key.store(key);
    s.deviceType.store(type);
    s.unit.store(static_cast<int16_t>(unit));
}

void EditStartChannel(short slot, Rect pane) {
    DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(slot)];
    // Channels are stored from 0 and edited from 1: a stored 0 is offered as 1, and an entered 512
    // is stored as 511. A zero result from the editor leaves the slot untouched.
    long value = s.startChannel.load() + 1;
    SetDialogEditFonts(4, 23, 0, 0);
    if (EditNumberWithLimits(0, &value, &pane, 1, 512) != 0)
        s.startChannel.store(static_cast<uint16_t>(std::max(1L, std::min(512L, value)) - 1));
}

// Index label (drawn only).
short IndexButton(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr) return 0;
    Text(31, DMXInputPanelTexts(currentEdit).index, *m.rect, currentEdit == 0 ? 2 : 20, kSelectedTextColour);
    return 0;
}

// The switch (5) and its lamp (6).
short SwitchButton(short message, short code, const UBMessage& m) {
    // Unlike SlotButton, this does not ask whether the slot is on; otherwise a slot that is off
    // could not be switched on from its panel.
    if (!SlotInUse(currentEdit)) return 0;
    const bool on = TheDMXInputs[static_cast<size_t>(currentEdit)].on.load() != 0;
    return SwitchOrLampPane(message, m, code == kItemLamp, on, DMXInputToggle, currentEdit);
}

// Start channel (1), personality (2) and source (3): shown and handled only while the slot is on.
short SlotButton(short message, short code, const UBMessage& m) {
    if (!SlotInUse(currentEdit) || TheDMXInputs[static_cast<size_t>(currentEdit)].on.load() == 0) return 0;
    // The first function edits the clicked item, the second supplies its text. Neither captures
    // anything, so both find their slot through currentEdit.
    return ValuePane(
        message, code, m,
        [](short item, const Rect& pane) {
            DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(currentEdit)];
            if (item == kItemChannel) EditStartChannel(currentEdit, pane);
            else if (item == kItemPersonality) ChoosePersonality(currentEdit, pane);
            else if (item == kItemSource) ChooseSource(currentEdit, pane);
            // Needed because an edit here leaves the on state alone, and without this mark the
            // idle update would see no difference. It also runs after a cancelled edit.
            s.changed.store(1);
            SaveDevicePreferencesNow(kDMXInputDevice);
        },
        [](short item) {
            const DMX_INPUT_PANEL_TEXTS t = DMXInputPanelTexts(currentEdit);
            return item == kItemChannel ? t.channel : item == kItemPersonality ? t.personality : t.source;
        });
}

USERPICT_DEF gSlotPicture = Picture(kDMXInputPicture, kItemPicture);
// The pane table below refers to these buttons by position, so a reordering here must be repeated
// there.
std::array<BUTTON_DEF, 6> gSlotButtons = {
    Custom(kItemIndex, IndexButton),          Custom(kItemSwitch, SwitchButton, kUBAskSelected),
    Custom(kItemLamp, SwitchButton, kUBAskSelected), Custom(kItemChannel, SlotButton),
    Custom(kItemPersonality, SlotButton),     Custom(kItemSource, SlotButton),
};
std::array<WDLISTITEM, 7> gSlotPanes = {{
    // The ground has no dialog item of its own (a covering item would take every click).
    {kItemPicture, 8, 0, &gSlotPicture, 0, 0, 460, 33},
    {kItemIndex, 1, 0, &gSlotButtons[0], 0, 0, 0, 0},
    {kItemSwitch, 1, 0, &gSlotButtons[1], 0, 0, 0, 0},
    {kItemLamp, 1, 0, &gSlotButtons[2], 0, 0, 0, 0},
    {kItemChannel, 1, 0, &gSlotButtons[3], 0, 0, 0, 0},
    {kItemPersonality, 1, 0, &gSlotButtons[4], 0, 0, 0, 0},
    {kItemSource, 1, 0, &gSlotButtons[5], 0, 0, 0, 0},
}};

WINDOWDEF MakeSlotWindowDef() {
    WINDOWDEF wd;
    SetUpPanelWindowDef(&wd, kDMXInputDialog, gSlotPanes.data(), static_cast<short>(gSlotPanes.size()));
    wd.currentInstance = SetDMXInputCurrentEdit;
    wd.updateCallback = UpdateDisplayedDMXInput;
    return wd;
}
// Has to stay below the button and pane tables, since objects at this level are initialised in the
// order they are defined.
WINDOWDEF DMXInputWindowDef = MakeSlotWindowDef();

// The header strip: the picture and a title pane, neither with a function.
USERPICT_DEF gMasterPicture = Picture(kDMXMasterPicture, 2);
USERPICT_DEF gMasterTitle = Picture(kDMXMasterPicture, 1);
std::array<WDLISTITEM, 2> gMasterPanes = {{
    {2, 8, 0, &gMasterPicture, 0, 0, 460, 12},
    {1, 8, 0, &gMasterTitle, 0, 0, 460, 12},
}};

WINDOWDEF MakeMasterWindowDef() {
    WINDOWDEF wd;
    SetUpPanelWindowDef(&wd, kDMXMasterDialog, gMasterPanes.data(), static_cast<short>(gMasterPanes.size()));
    return wd;
}
WINDOWDEF DMXMasterWindowDef = MakeMasterWindowDef();

}  // namespace

WINDOWDEF* GetDMXMasterWindowDef() { return &DMXMasterWindowDef; }
WINDOWDEF* GetDMXInputWindowDef() { return &DMXInputWindowDef; }

void OpenDMXInputPanels() {
    if (!platform::ToolboxStarted()) return;
    // The list order opens the header first. A window that already has a dialog is skipped, so a
    // second call does not open it again.
    for (WINDOWDEF* wd : {&DMXMasterWindowDef, &DMXInputWindowDef})
        if (wd->dialog == nullptr && platform::FindDialogTemplate(wd->dialogID)) WDOpenWindow(wd);
}

// The limit passed is the maximum of 150, not the number in use, which is why the callbacks check
// SlotInUse themselves.
short SetDMXInputCurrentEdit(short op, short slot) { return CurrentEditOperation(op, slot, kMaxDMXInputs, &currentEdit); }

// Fills the texts in stages and returns early: a slot not in use gets just its index, and one that
// is off gets no channel, personality or source.
DMX_INPUT_PANEL_TEXTS DMXInputPanelTexts(short slot) {
    DMX_INPUT_PANEL_TEXTS t;
    char text[300];
    std::snprintf(text, sizeof text, slot == 0 ? "DMX In %d" : "%d", slot + 1);
    t.index = text;
    if (!SlotInUse(slot)) return t;
    const DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(slot)];
    t.on = s.on.load() != 0;
    if (!t.on) return t;
    // Padded to three digits: a stored 0 reads "001" and 511 reads "512".
    std::snprintf(text, sizeof text, "%.3d", s.startChannel.load() + 1);
    t.channel = text;
    // The buffer still holds the channel text; emptying it keeps that text from showing as the
    // personality if the call writes nothing.
    text[0] = 0;
    GetDMXInputDeviceText(text, s.key.load(), s.deviceType.load(), s.unit.load());
    t.personality = text;
    text[0] = 0;
    GetDMXInputDeviceTypeString(text, slot);
    t.source = text;
    return t;
}

void DMXInputToggle(short slot) {
    if (!SlotInUse(slot)) return;
    DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(slot)];
    // The new state is stored before the save and the reset, so both run with it in place. The
    // reset is called for either direction of the switch.
    s.on.store(s.on.load() ? 0 : 1);
    s.changed.store(1);
    SaveDevicePreferencesNow(kDMXInputDevice);
    ResetDMXInputParameters(slot);
}

short UpdateDisplayedDMXInput(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short slot, short) {
    if (!SlotInUse(slot)) return 0;
    DMX_INPUT_SLOT& s = TheDMXInputs[static_cast<size_t>(slot)];
    // Read once, so the value compared is also the one recorded as shown. A switch made by a cue
    // in between is found at the next idle pass.
    const uint8_t on = s.on.load();
    if (on == s.shownOn.load() && s.changed.load() == 0) return 0;
    // Cleared before drawing, so a change marked while the panes are drawn survives for the next
    // pass.
    s.changed.store(0);
    s.shownOn.store(on);
    WINDOWDEF* wd = window ? window : &DMXInputWindowDef;
    // With no dialog open nothing is drawn, but the change has been taken over and 1 is still
    // returned.
    if (wd->dialog == nullptr) return 1;
    const short saved = currentEdit;
    currentEdit = slot;
    // The index pane is left out because its text depends on the slot number alone.
    WDRedrawWindowItemList(wd, 1, {kItemSource, kItemPicture, kItemChannel, kItemPersonality, kItemSwitch, kItemLamp});
    currentEdit = saved;
    return 1;
}

}  // namespace orv
