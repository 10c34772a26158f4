/*
 * Keeps two lists, one of control-panel instances and one of device kinds with their command
 * names, and builds the command pop-up from the second. Registration hands in a device-table slot,
 * the device itself supplies the texts, and the new list order is then published as a plain copy
 * for readers on other threads. For the pop-up, the cue's device slot selects a kind, the item
 * matching the cue is marked, and the choice is written to that cue or to the selected cues. A
 * rebuild shuts the devices down and empties both lists before anything registers again.
 */
#include "devices/framework/device_lists.h"

#include <cstdio>
#include <cstring>

#include "core/settings_read.h"
#include "core/util.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/devices_window.h"
#include "devices/framework/services.h"
#include "shell/window/WindowContents.h"

namespace orv {

namespace {

// Byte-wise order of two names (a missing name sorts as empty): 1, 0 or -1.
int16_t CompareNames(const char* a, const char* b) {
    // The byte order puts capitals before small letters, so "Zoom" sorts ahead of "artisan".
    const int c = std::strcmp(a ? a : "", b ? b : "");
    return static_cast<int16_t>(c > 0 ? 1 : (c < 0 ? -1 : 0));
}

int16_t CompareBrixCommands(const void* a, const void* b) {
    return CompareNames(static_cast<const DEVICE_COMMAND*>(a)->name, static_cast<const DEVICE_COMMAND*>(b)->name);
}

void DeleteBrixCommands(void* element) {
    auto* c = static_cast<DEVICE_COMMAND*>(element);
    FreeString(c->name);
    c->name = nullptr;
}

int16_t BrixCommandsLinkedListMessages(int16_t, char*, void*) { return 0; }

LINKEDLIST TheBrixControlPanelLinkedList{0, sizeof(BRIX_DEVICE), &CompareBrixDevice, &DeleteBrixDevice,
                                         &BrixDeviceLinkedListMessages};
LINKEDLIST TheBrixDeviceLinkedList{0, sizeof(BRIX_DEVICE), &CompareBrixDevice, &DeleteBrixDevice,
                                   &BrixDeviceLinkedListMessages};
// An empty list copied into each new entry. Instance entries never get commands, but they still
// need these callbacks because DeleteBrixDevice empties the command list of either sort of entry.
const LINKEDLIST TheDefaultBrixCommandsLinkedList{0, sizeof(DEVICE_COMMAND), &CompareBrixCommands,
                                                  &DeleteBrixCommands, &BrixCommandsLinkedListMessages};

std::string gWindowTitle;

// The input fan-out reads the instance order from the published table.
void PublishInstances() {
    // Both orders are rebuilt each time because PublishDeviceInstances replaces the two together.
    // It also copies the slot table afresh, which is how a unit number set by
    // AddDeviceControlPanel reaches the readers.
    std::vector<DEVICE_INSTANCE_REF> refs;
    for (LISTNODE* n = GetFirstNode(&TheBrixControlPanelLinkedList); n != nullptr; n = GetNextNode(n)) {
        const auto* e = static_cast<const BRIX_DEVICE*>(n->element());
        refs.push_back({e->deviceIndex, e->unit});
    }
    std::vector<DEVICE_INSTANCE_REF> kinds;
    for (LISTNODE* n = GetFirstNode(&TheBrixDeviceLinkedList); n != nullptr; n = GetNextNode(n)) {
        const auto* e = static_cast<const BRIX_DEVICE*>(n->element());
        kinds.push_back({e->deviceIndex, e->unit});
    }
    PublishDeviceInstances(std::move(refs), std::move(kinds));
}

// Characters that menus read as commands become blanks.
std::string MenuItemText(const char* name) {
    std::string s = name ? name : "";
    // Each character is replaced one for one, so the length stays: "Go/Stop (A)" becomes "Go Stop
    // A)". The test for 0 is there because strchr also finds the string's own terminator.
    for (char& ch : s)
        if (std::strchr(";\r^!</(-", ch) != nullptr && ch != 0) ch = ' ';
    return s;
}

}  // namespace

int16_t CompareBrixDevice(const void* existing, const void* added) {
    const auto* e = static_cast<const BRIX_DEVICE*>(existing);
    const auto* a = static_cast<const BRIX_DEVICE*>(added);
    // An existing entry of the last slot compares greater whatever the names are, so its name
    // never decides its place against a newcomer.
    if (e->deviceIndex == kLastDevice) return 1;
    return CompareNames(e->name, a->name);
}

// Frees what the entry owns, its name and its commands. The methods pointer refers to a slot of
// the static device table and must not be freed.
void DeleteBrixDevice(void* element) {
    auto* e = static_cast<BRIX_DEVICE*>(element);
    FreeString(e->name);
    e->name = nullptr;
    DeleteAllListElements(&e->commands);
}

int16_t BrixDeviceLinkedListMessages(int16_t message, char* text, void* element) {
    switch (message) {
    case kListMsgElementText:
    case kListMsgDisplayText: {
        const auto* e = static_cast<const BRIX_DEVICE*>(element);
        if (text == nullptr || e == nullptr) return 0;
        // For example, an entry named "Desk" in slot 4, unit 0, gives "Desk,4,0".
        std::snprintf(text, kListLineBufferSize, "%s,%d,%d", e->name ? e->name : "", e->deviceIndex, e->unit);
        return 1;
    }
    case kListMsgSectionName:
        if (text != nullptr) std::snprintf(text, kListSectionNameSize, "%s", "Brix_devices");
        return 0;
    default:
        // Reading a show leaves the instances as registration made them.
        return 0;
    }
}

LINKEDLIST* GetpTheBrixControlPanelLinkedList() { return &TheBrixControlPanelLinkedList; }
LINKEDLIST* GetpTheBrixDeviceLinkedList() { return &TheBrixDeviceLinkedList; }

short AddBrixCommand(LINKEDLIST* commands, short device, short command, const char* name) {
    if (commands == nullptr) return 0;
    // Zeroing leaves param1 and param2 at 0, so choosing such a command with bits 0x8 and 0x10
    // sets the cue's Data1 and Data2 to 0.
    DEVICE_COMMAND c{};
    c.name = mystrdupNONULL(name);
    c.deviceIndex = device;
    c.command = command;
    const short r = AddNode(0, 0, commands, &c);
    // On failure the list has not taken the name over, so it is freed here; on success the list's
    // element owns it.
    if (r == 0) FreeString(c.name);
    return r;
}

void AddBrixDeviceControlPanel(CONTROL_DEVICE* slot, short flags) {
    if (slot == nullptr) return;
    THE_SEQ_CUE cue{};
    cue.DeviceType = slot->deviceNumber;
    char buffer[1024] = {};
    // The text comes from the published table, so RegisterDevice has to publish the slot before it
    // calls here. The zeroed cue asks for unit 0, whichever unit is being added.
    const char* name = GetDeviceString(&cue, buffer);
    if (name == nullptr || name[0] == 0) return;

    if (flags & 1) {
        BRIX_DEVICE e{};
        e.deviceIndex = slot->deviceNumber;
        e.name = mystrdupNONULL(name);
        // Copied rather than read later through methods, because one slot serves all units of a
        // device and its unit field changes with the next AddDeviceControlPanel.
        e.unit = slot->unit;
        e.methods = slot;
        e.commands = TheDefaultBrixCommandsLinkedList;
        if (AddNode(0, 0, &TheBrixControlPanelLinkedList, &e) == 0) FreeString(e.name);
        SetTopRowToListHead(&TheBrixControlPanelLinkedList);
        PublishInstances();
        DevicesWindowListChanged();
    }
    if (flags & 2) {
        BRIX_DEVICE e{};
        e.deviceIndex = slot->deviceNumber;
        e.name = mystrdupNONULL(name);
        e.unit = slot->unit;
        e.methods = slot;
        e.commands = TheDefaultBrixCommandsLinkedList;
        // Command 0 is not listed and commandCount is exclusive: a count of 4 asks for commands 1,
        // 2 and 3. Commands without a text are left out, so a menu position is not a command
        // number.
        for (short i = 1; i < slot->commandCount; ++i) {
            cue.Command = i;
            char text[1024] = {};
            const char* command = GetCommandString(&cue, text);
            if (command != nullptr && command[0] != 0) AddBrixCommand(&e.commands, slot->deviceNumber, i, command);
        }
        // The commands are gathered before the entry is added, since the list receives it from
        // this local. If adding fails, the name and all gathered commands are freed together.
        if (AddNode(0, 0, &TheBrixDeviceLinkedList, &e) == 0) DeleteBrixDevice(&e);
        PublishInstances();
    }
}

// Also frees the commands that a COMMAND_MENU points to, so no menu may be kept across this call.
void DeleteAllBrixDeviceEntries() {
    DeleteAllListElements(&TheBrixDeviceLinkedList);
    DeleteAllListElements(&TheBrixControlPanelLinkedList);
    PublishInstances();
    DevicesWindowListChanged();
}

short MakeBrixCommandsWindow() {
    // Must come first: until the table is present, RegisterDevice and AddDeviceControlPanel return
    // without doing anything.
    InitDeviceList();
    SequencerServices().InitInternalDevice();
    SequencerServices().RegisterLoadSaveDataList(&TheBrixControlPanelLinkedList);
    return OpenBrixCommandsWindow();
}

void SetDeviceControlWindowName(const char* title) { gWindowTitle = title ? title : ""; }
// The pointer is into the stored title and holds only until the next SetDeviceControlWindowName.
const char* GetDeviceControlWindowName() { return gWindowTitle.c_str(); }

void ReinitialiseControlPanels() { ReinitialiseControlPanelsWithAnswer(DeviceMenus().ControlPanelsDialog()); }

void ReinitialiseControlPanelsWithAnswer(short dialogAnswer) {
    if (dialogAnswer != 2) return;
    const DevicesSettingsReadScope read;
    // Returns only after readers on other threads have let go of the older tables and each device
    // has had its shut-down message, so the entries can then be deleted and the slots filled
    // again.
    ShutDownDevices();
    DeleteAllBrixDeviceEntries();
    SequencerServices().InitInternalDevice();
    CaptureServices().InitCaptureDevice();
    OpenControlPanelWindows();
    // Sends the load-settings message only to slots registered by now, so devices have to be
    // brought back before this step.
    GetDevicesPreferences();
    SequencerServices().TSMenuCreate();
    WDRedrawAllWindows();
}

COMMAND_MENU BuildCommandMenu(const THE_SEQ_CUE* cue, short matchFlags) {
    COMMAND_MENU menu;
    if (cue == nullptr) return menu;
    const BRIX_DEVICE* kind = nullptr;
    for (LISTNODE* n = GetFirstNode(&TheBrixDeviceLinkedList); n != nullptr; n = GetNextNode(n)) {
        const auto* e = static_cast<const BRIX_DEVICE*>(n->element());
        if (e->deviceIndex == cue->DeviceType) {
            kind = e;
            break;
        }
    }
    if (kind == nullptr) return menu;
    short item = 0;
    for (LISTNODE* n = GetFirstNode(&kind->commands); n != nullptr; n = GetNextNode(n)) {
        const auto* c = static_cast<const DEVICE_COMMAND*>(n->element());
        ++item;
        short match = 0;
        if ((matchFlags & 0x4) && cue->Command == c->command) match |= 0x4;
        if ((matchFlags & 0x8) && cue->Data1 == c->param1) match |= 0x8;
        // All requested bits must agree. With matchFlags 12, a cue with Command 3 and Data1 0
        // matches the item holding 3 and 0; with Data1 5 only 0x4 is set and the item is not
        // marked. If several items match, the last one is current.
        if (match == matchFlags) menu.current = item;
        menu.items.push_back(MenuItemText(c->name));
        // Borrowed from the kind list and kept parallel to items, so that item n is commands[n -
        // 1].
        menu.commands.push_back(c);
    }
    return menu;
}

short ApplyCommandMenuChoice(THE_SEQ_CUE* cue, const COMMAND_MENU& menu, short item, bool applyToSelection,
                             short flags) {
    if (cue == nullptr || item < 1 || item > static_cast<short>(menu.commands.size())) return 0;
    // The default 28 is 0x4 + 0x8 + 0x10: command and both values. Releasing the special data
    // (0x40) happens only when asked for explicitly.
    const short apply = flags != 0 ? flags : 28;
    const DEVICE_COMMAND* c = menu.commands[static_cast<size_t>(item - 1)];
    // Here the cue supplies only its device type; its own fields are not written directly, and bit
    // 0x40 has no effect.
    if (applyToSelection) {
        short result = 4;
        const short bits[3] = {0x4, 0x8, 0x10};
        const long values[3] = {c->command, c->param1, c->param2};
        for (int i = 0; i < 3; ++i) {
            if (!(apply & bits[i])) continue;
            const short changed = SequencerServices().SearchAllSelectedCuesCurrentSeq(bits[i], cue->DeviceType, values[i]);
            result = changed < 2 ? 4 : 1;
        }
        return result;
    }
    // Only the fields the caller asked for change: a caller that picks a command alone keeps
    // the cue's values.
    if (apply & 0x4) cue->Command = c->command;
    if (apply & 0x8) cue->Data1 = c->param1;
    if (apply & 0x10) cue->Data2 = c->param2;
    if ((apply & 0x40) && cue->SpecialCueData != nullptr) {
        // The old command's data block goes back to its device to be freed, not dropped.
        CueDataSpecialMessages(2, cue, nullptr);
        // Cleared so that the cue does not keep a pointer to a block already handed back.
        cue->SpecialCueData = nullptr;
    }
    return 4;
}

short EditCommandFromCommandList(THE_SEQ_CUE* cue, void* rect, short applyToSelection, short flags) {
    // Zero flags mean 12 (command and Data1) for finding the current item, but are passed on as 0,
    // which ApplyCommandMenuChoice turns into 28.
    const short match = flags != 0 ? flags : 12;
    const COMMAND_MENU menu = BuildCommandMenu(cue, match);
    const short chosen = DeviceMenus().CommandPopUp(menu.items, menu.current, rect);
    if (chosen <= 0) return 0;
    return ApplyCommandMenuChoice(cue, menu, chosen, applyToSelection != 0, flags);
}

}  // namespace orv
