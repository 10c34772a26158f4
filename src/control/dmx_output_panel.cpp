/*
 * Builds and runs the on-screen rows for the DMX outputs: a header that is just a picture, and a
 * panel of panes for each output unit. The toolkit picks a unit through SetDMXOutputCurrentEdit
 * and then calls the pane handlers, which read that unit's state by way of the shared currentEdit.
 * Clicks are passed on to the output device functions, and a click on a value pane also saves the
 * device preferences. The idle update borrows currentEdit for its redraw and puts the old value
 * back afterwards.
 */
#include "control/dmx_output_panel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "control/dmx_output_device.h"
#include "control/panel_row_drawing.h"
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

constexpr short kUniverseMenuID = 2336;

// Each number is the pane's item number, the code its handler compares and the argument given to
// DMXOutputPaneText, so a change has to suit all three uses.
enum : short { kItemAddress = 1, kItemPersonality = 2, kItemUniverse = 3, kItemIndex = 4, kItemSwitch = 5, kItemLamp = 6,
               kItemPicture = 7 };

// Unit being drawn or handled, counted from 0. The pane handlers get no unit argument, so this
// must be set before they run.
short currentEdit = 0;

// Tests against the current number of outputs, whereas SetDMXOutputCurrentEdit works with the
// limit kMaxDMXOutputs, so the handlers check again here before they index TheDMXOutputs.
bool UnitInUse(short unit) { return unit >= 0 && unit < GetNumDMXOutputs(); }

// The output universe: the node is asked to poll, and after a short wait for its replies the
// menu of universes 0 to 49 pops up under the pane.
void ChooseUniverse(short unit, const Rect& pane) {
    // This first menu only shows whether there is anything to offer; its rows are replaced by
    // those built after the wait.
    std::vector<DMXOutputMenuItem> items = MakeDMXOutputUniverseMenu(unit);
    if (items.empty()) return;
    // Blocks the calling thread. A tick is 1/60 s, so 8 ticks are about 133 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(133));  // 8 ticks
    items = MakeDMXOutputUniverseMenu(unit);
    platform::Menu menu;
    menu.id = kUniverseMenuID;
    short current = 0;
    for (const DMXOutputMenuItem& i : items) {
        platform::MenuItemDef d;
        d.text = i.text;
        d.refCon = i.value;
        d.mark = i.checked ? platform::kCheckMark : 0;
        menu.items.push_back(d);
        // Read after the push, so it is a 1-based item number: a mark on the first row gives 1,
        // and 0 means that no row is marked.
        if (i.checked) current = static_cast<short>(menu.items.size());
    }
    const short item = PopUnder(menu, pane, current);
    // Any answer outside 1 to the item count leaves the universe as it was. The check must come
    // before the subtraction that turns the item into an index.
    if (item <= 0 || item > static_cast<short>(menu.items.size())) return;
    DMXOutputUniverseChosen(unit, menu.items[static_cast<size_t>(item - 1)].refCon);
}

void EditStartAddress(short unit, Rect pane) {
    // The address is stored from 0 and edited from 1: a stored 0 is offered as 1, a stored 511 as
    // 512. The number passed on below is the 1-based one.
    long value = TheDMXOutputs[static_cast<size_t>(unit)].startAddress.load() + 1;
    SetDialogEditFonts(4, 23, 0, 0);
    if (EditNumberWithLimits(0, &value, &pane, 1, 512) == 1) DMXOutputStartAddressChosen(unit, static_cast<int32_t>(value));
}

// Index label (drawn only).
short IndexButton(short message, short, const UBMessage& m) {
    if (message != 4 || m.rect == nullptr || !UnitInUse(currentEdit)) return 0;
    Text(31, DMXOutputPaneText(currentEdit, kItemIndex), *m.rect, currentEdit == 0 ? 2 : 20, kSelectedTextColour);
    return 0;
}

// The switch (5) and its lamp (6).
short SwitchButton(short message, short code, const UBMessage& m) {
    if (!UnitInUse(currentEdit)) return 0;
    const bool on = TheDMXOutputs[static_cast<size_t>(currentEdit)].on.load() != 0;
    return SwitchOrLampPane(message, m, code == kItemLamp, on, [](short unit) { DMXOutputSwitchClicked(unit); }, currentEdit);
}

// Start address (1), personality (2) and output universe (3): shown and handled only while the
// unit is on. The personality is set through the settings only: a click on it just saves.
short UnitButton(short message, short code, const UBMessage& m) {
    if (!UnitInUse(currentEdit) || TheDMXOutputs[static_cast<size_t>(currentEdit)].on.load() == 0) return 0;
    return ValuePane(
        message, code, m,
        [](short item, const Rect& pane) {
            if (item == kItemAddress) EditStartAddress(currentEdit, pane);
            else if (item == kItemUniverse) ChooseUniverse(currentEdit, pane);
            // Runs after every click, also when the edit or the menu was abandoned, because
            // neither helper reports whether something changed.
            SaveDevicePreferencesNow(kDMXOutputDevice);
        },
        [](short item) { return DMXOutputPaneText(currentEdit, item); });
}

USERPICT_DEF gUnitPicture = Picture(kDMXOutputPicture, kItemPicture);
// gUnitPanes points into this array by position, so the order here and the indexes there must
// change together.
std::array<BUTTON_DEF, 6> gUnitButtons = {
    Custom(kItemIndex, IndexButton),          Custom(kItemSwitch, SwitchButton, kUBAskSelected),
    Custom(kItemLamp, SwitchButton, kUBAskSelected), Custom(kItemAddress, UnitButton),
    Custom(kItemPersonality, UnitButton),     Custom(kItemUniverse, UnitButton),
};
std::array<WDLISTITEM, 7> gUnitPanes = {{
    {kItemPicture, 8, 0, &gUnitPicture, 0, 0, 460, 33},
    {kItemIndex, 1, 0, &gUnitButtons[0], 0, 0, 0, 0},
    {kItemSwitch, 1, 0, &gUnitButtons[1], 0, 0, 0, 0},
    {kItemLamp, 1, 0, &gUnitButtons[2], 0, 0, 0, 0},
    {kItemAddress, 1, 0, &gUnitButtons[3], 0, 0, 0, 0},
    {kItemPersonality, 1, 0, &gUnitButtons[4], 0, 0, 0, 0},
    {kItemUniverse, 1, 0, &gUnitButtons[5], 0, 0, 0, 0},
}};

WINDOWDEF MakeUnitWindowDef() {
    WINDOWDEF wd;
    SetUpPanelWindowDef(&wd, kDMXOutputDialog, gUnitPanes.data(), static_cast<short>(gUnitPanes.size()));
    wd.currentInstance = SetDMXOutputCurrentEdit;
    wd.updateCallback = UpdateDisplayedDMXOutputPanel;
    return wd;
}
// Must stay below the pane tables: globals in one file are initialised in order of definition, and
// this one hands their addresses to the toolkit setup.
WINDOWDEF DMXOutputWindowDef = MakeUnitWindowDef();

// The header strip: its picture only.
USERPICT_DEF gMasterPicture = Picture(kDMXOutputMasterPicture, 1);
std::array<WDLISTITEM, 1> gMasterPanes = {{
    {1, 8, 0, &gMasterPicture, 0, 0, 460, 12},
}};

WINDOWDEF MakeMasterWindowDef() {
    WINDOWDEF wd;
    SetUpPanelWindowDef(&wd, kDMXOutputMasterDialog, gMasterPanes.data(), static_cast<short>(gMasterPanes.size()));
    return wd;
}
WINDOWDEF DMXOutputMasterWindowDef = MakeMasterWindowDef();

}  // namespace

WINDOWDEF* GetDMXOutputMasterWindowDef() { return &DMXOutputMasterWindowDef; }
WINDOWDEF* GetDMXOutputWindowDef() { return &DMXOutputWindowDef; }

void OpenDMXOutputPanels() {
    if (!platform::ToolboxStarted()) return;
    // A window that already has a dialog is passed over, so a repeated call opens nothing twice.
    for (WINDOWDEF* wd : {&DMXOutputMasterWindowDef, &DMXOutputWindowDef})
        if (wd->dialog == nullptr && platform::FindDialogTemplate(wd->dialogID)) WDOpenWindow(wd);
}

short SetDMXOutputCurrentEdit(short op, short unit) { return CurrentEditOperation(op, unit, kMaxDMXOutputs, &currentEdit); }

short UpdateDisplayedDMXOutputPanel(WINDOWDEF* window, GRID_VIEW*, GRID_ITEM*, short unit, short) {
    if (!UpdateDisplayedDMXOutput(unit)) return 0;
    WINDOWDEF* wd = window ? window : &DMXOutputWindowDef;
    // The change of state has already been noted above, so the answer is 1 even with no dialog to
    // redraw.
    if (wd->dialog == nullptr) return 1;
    // The handlers called by the redraw look at currentEdit, and the toolkit may have another unit
    // selected, so its choice is put back afterwards.
    const short saved = currentEdit;
    currentEdit = unit;
    WDRedrawWindowItemList(wd, 1, {kItemPicture, kItemAddress, kItemPersonality, kItemUniverse, kItemSwitch, kItemLamp});
    currentEdit = saved;
    return 1;
}

}  // namespace orv
