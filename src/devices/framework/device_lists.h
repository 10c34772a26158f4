// The lists of registered device kinds (with the names of their commands) and of control-panel
// instances, the show file's first section that lists the instances, the command pop-up's
// model, and the control-panel rebuild.
//
// Both lists belong to the main thread. The port threads that offer input bytes to every
// instance read the published copy of the instance order (device_table.h), never these lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/lists.h"
#include "devices/framework/device_table.h"

namespace orv {

struct BRIX_DEVICE {
    uint16_t flags;        // bit 0: the row's selection mark (instance list)
    int16_t deviceIndex;   // slot 0..88
    char* name;            // owned: the device's DeviceString for unit 0
    int16_t unit;
    CONTROL_DEVICE* methods;  // the device's slot (main-thread table)
    LINKEDLIST commands;      // DEVICE_COMMAND elements (kind list only)
};

struct DEVICE_COMMAND {
    uint32_t word;  // 0
    char* name;     // owned
    int16_t deviceIndex;
    int16_t command;
    int16_t param1;
    int16_t param2;
};

// Flags of AddBrixDeviceControlPanel: 1 add an instance entry, 2 add a kind entry.
void AddBrixDeviceControlPanel(CONTROL_DEVICE* slot, short flags);
short AddBrixCommand(LINKEDLIST* commands, short device, short command, const char* name);
LINKEDLIST* GetpTheBrixControlPanelLinkedList();
LINKEDLIST* GetpTheBrixDeviceLinkedList();

int16_t CompareBrixDevice(const void* existing, const void* added);
void DeleteBrixDevice(void* element);
int16_t BrixDeviceLinkedListMessages(int16_t message, char* text, void* element);

// Start-up: the device table, the internal device, the show-file section, the devices window.
short MakeBrixCommandsWindow();
void SetDeviceControlWindowName(const char* title);
const char* GetDeviceControlWindowName();

// Rebuilds every device after the control-panels dialog answered 2 (apply). The dialog runs
// first; `dialogAnswer` lets a caller that already ran it pass its answer.
void ReinitialiseControlPanels();
void ReinitialiseControlPanelsWithAnswer(short dialogAnswer);

// Deletes every entry of both lists (the rebuild, and tests).
void DeleteAllBrixDeviceEntries();

// The command pop-up. Items are the kind's commands in list order; `current` is the 1-based
// item that matches the cue (0 when none).
struct COMMAND_MENU {
    std::vector<std::string> items;
    std::vector<const DEVICE_COMMAND*> commands;
    short current = 0;
};
COMMAND_MENU BuildCommandMenu(const THE_SEQ_CUE* cue, short matchFlags);
// Applies the chosen item (1-based) as the pop-up would; answers 4 or 1, 0 when nothing valid
// was chosen.
short ApplyCommandMenuChoice(THE_SEQ_CUE* cue, const COMMAND_MENU& menu, short item, bool applyToSelection,
                             short flags);
// The whole pop-up: builds the menu, asks the window toolkit to pop it up at the rect's
// top-right, and applies the choice.
short EditCommandFromCommandList(THE_SEQ_CUE* cue, void* rect, short applyToSelection, short flags);
// The pop-up and the control-panels dialog are the application's: DeviceMenus() (services.h).

}  // namespace orv
