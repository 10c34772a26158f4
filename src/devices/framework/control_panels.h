// The control-panel registry: every panel kind (one per device kind) declares itself at
// start-up with its title, texts, maximum instance count and init function; the enable table
// says how many units of each run; the init functions then start the devices.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/lists.h"

namespace orv {

using ControlPanelInitProc = void (*)();

struct CONTROLPANELENABLELOOKUP {
    int32_t panelCode;
    int32_t device;
    int32_t flags;      // bit 0: the count is edited and stored under the key; bit 1: fixed at the default
    const char* key;    // preference key in file 20, or null
    int32_t available;  // 0: never enabled
    int32_t defaultCount;
    int16_t maximum;    // set when the panel kind declares itself
    int16_t count;
};

constexpr int kControlPanelRows = 71;
extern std::array<CONTROLPANELENABLELOOKUP, kControlPanelRows> ControlPanelEnable;

// One declared panel kind (element of the two registry lists).
struct CONTROL_PANEL_NODE {
    uint16_t flags;  // bit 0: selected in the dialog
    int16_t code;
    int16_t count;
    int16_t maximum;
    char* title;
    char* maker;
    char* interface;
    char* help;
    char* fifth;
    char* unitNoun;
    ControlPanelInitProc init;
};

short RegisterControlPanel(short code, short maximum, const char* description, ControlPanelInitProc init);
void AddControlPanelAndWindow(short code, int32_t flags, int32_t available, short count, short maximum,
                              const char* description, ControlPanelInitProc init);
short GetNumberControlPanelDevices(short code);
// The enabled instance count of a kind, at most `maximum` (0 when the kind is off).
short ControlPanelInstanceCount(short code, short maximum);
short GetMaxControlPanelDevices(short code);
short SetNumberControlPanelDevices(short code, short count);
void LoadControlPanelEnablePrefs();
void SaveEditableControlPanelCounts();
void SaveControlPanelEnablePrefs();
void OpenControlPanelWindows();

LINKEDLIST* GetControlPanelsList();          // every declared kind that has a row, by title
LINKEDLIST* GetEditableControlPanelsList();  // the kinds the dialog shows

// The dialog's model: a click in the On/Off cell of one-instance kinds toggles 0 and 1;
// kinds with more units take the chosen count (0..maximum). Answers the new count.
short SetEditableControlPanelCount(short code, short count);

// The control-panels dialog's cells: column 1 the On/Off icon (151 on, 145 off) and, for kinds
// with more than one unit, the count text; column 3 the title, 4 the interface, 5 the help text.
short ControlPanelOnOffIcon(const CONTROL_PANEL_NODE* node);
std::string ControlPanelCellText(const CONTROL_PANEL_NODE* node, short columnId);
// The counts offered for a kind with more than one unit: "Off", then 1 .. maximum.
std::vector<std::string> ControlPanelCountMenu(const CONTROL_PANEL_NODE* node);

// The 'clst' 4999 record image of the whole table: 71 entries of 28 bytes, little-endian.
void PutControlPanelTableRecord(uint8_t* out);  // kControlPanelRows * 28 bytes

// Forgets every declaration and count (tests and the start of a fresh start-up).
void ResetControlPanelRegistry();

}  // namespace orv
