// The preset command menu, renaming and the preset list.
#include "library/preset_commands.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "devices/framework/cue.h"
#include "engine/media_server_device.h"
#include "library/cue_editor.h"
#include "library/presets.h"

namespace orv {
namespace {

// Builds the preset command menu from a table, carries out the chosen command, and supplies the
// rows, colours and click handling of the preset list. A menu choice travels as one number,
// command in the high 16 bits and layer or mix index in the low 16, which DoPresetCommandFromMenu
// splits again. In the cue editor's context commands act on the preset being edited, otherwise on
// a stored preset by number. List rows hold little more than a preset number; names and layer
// states are looked up whenever a row is described, and the edit marks tell it which cell to
// highlight.
constexpr int16_t kPresetCueDevice = 68;
constexpr int32_t kMixes = 32;

// A text containing %d is used as a format, so such a row needs a case in BuildPresetCommandMenu
// that supplies the number; the default case adds the text unchanged.
struct PRESET_COMMAND_ROW {
    int16_t command;
    const char* text;  // null: a row that only separates
    const char* second;
    uint32_t contexts;  // 1 layers, 2 mixes
};

// The command menu table, in menu order.
constexpr std::array<PRESET_COMMAND_ROW, 21> thePresetCommandMenu = {{
    {kPresetCmdRun, "Load and Run Preset", "", 3},
    {0, nullptr, "", 0},
    {kPresetCmdEdit, "Edit Preset", "", 3},
    {0, nullptr, "", 0},
    {kPresetCmdSnapshotAll, "SnapShot All Layers", "", 1},
    {0, nullptr, "", 0},
    {kPresetCmdSnapshotLayer, "SnapShot Layer %d", "", 1},
    {0, nullptr, "", 0},
    {kPresetCmdRunLayer, "Run Layer %d", "", 1},
    {0, nullptr, "", 0},
    {kPresetCmdClearAll, "Clear All Layers", "", 1},
    {0, nullptr, "", 0},
    {kPresetCmdClearLayer, "Clear Layer %d", "", 1},
    {0, nullptr, "", 0},
    {kPresetCmdActiveSnapshotAll, "Active SnapShot All Layers", "", 1},
    {0, nullptr, "", 0},
    {kPresetCmdActiveSnapshotLayer, "Active SnapShot Layer %d", "", 1},
    {0, nullptr, "", 0},
    {kPresetCmdSnapshotAllMixes, "Snapshot All Mixes", "", 2},
    {0, nullptr, "", 0},
    {kPresetCmdSnapshotMix, "Snapshot Mix %d", "", 2},
}};

constexpr char presetKeyLookup[] = "1234567890QWERTYUIOPASDFGHJKL;ZXCVBNM,./";

// Clamped to 0 through kPresetBlocks, so loops over layers never pass the last block and a
// negative count gives no layers.
int32_t LayersInUse() {
    const int32_t n = GetNumOrv3Layers();
    return n < 0 ? 0 : (n > kPresetBlocks ? kPresetBlocks : n);
}

bool ValidPreset(int16_t preset) { return preset >= 0 && preset < GetNumPresets(); }

// The preset list, and the row whose cell is being edited (its click id: 1 number, 2 name,
// layer + 3 a layer box), main thread only.
std::mutex gListLock;
// Filled by AddPresetFXToPresetFXList. The lock covers filling, counting and searching, not later
// use of an element.
std::vector<PRESET_LIST_ELEMENT> PresetFXList_LinkedList;
// -1 matches no preset, as presets count from 0.
int16_t gEditRowPreset = -1;
int16_t gEditClickId = 0;

void ClearEditMarks() {
    gEditRowPreset = -1;
    gEditClickId = 0;
}

}  // namespace

// Four rows of ten keys: preset 0 gives '1', 9 gives '0', 10 gives 'Q' and 39 gives '/'. Beyond
// that the answer is 0, meaning no shortcut.
char GetPresetKeyCharacter(int16_t preset) {
    return preset >= 0 && preset < 40 ? presetKeyLookup[preset] : 0;
}

// The context is matched as a bit against each row's contexts, except that the cue editor gets
// every command row. Rows for one layer or mix expand into one item each.
std::vector<PRESET_MENU_ITEM> BuildPresetCommandMenu(int16_t context, int16_t preset) {
    std::vector<PRESET_MENU_ITEM> menu;
    const int32_t layers = LayersInUse();
    char text[128];
    for (const PRESET_COMMAND_ROW& row : thePresetCommandMenu) {
        // Separator rows are skipped because every command row adds its own separator below;
        // otherwise they would double up.
        if (row.text == nullptr) continue;
        if (context != kPresetMenuCueEditor && !(row.contexts & static_cast<uint32_t>(context))) continue;
        // The index is added in the low half: a command value of 3 for the second layer gives
        // 0x00030001.
        const int32_t high = static_cast<int32_t>(row.command) << 16;
        switch (row.command) {
            case kPresetCmdRun:
                if (const char key = GetPresetKeyCharacter(preset)) std::snprintf(text, sizeof text, "%s ctrl + %c", row.text, key);
                else std::snprintf(text, sizeof text, "%s", row.text);
                menu.push_back({text, high, false});
                break;
            case kPresetCmdSnapshotLayer:
            case kPresetCmdActiveSnapshotLayer:
            case kPresetCmdRunLayer:
            case kPresetCmdClearLayer:
                for (int32_t l = 0; l < layers; ++l) {
                    // The text counts from 1 but the reference keeps the index from 0, so "Layer
                    // 1" carries index 0.
                    std::snprintf(text, sizeof text, row.text, static_cast<int>(l + 1));
                    menu.push_back({text, high | l, false});
                }
                break;
            case kPresetCmdSnapshotMix:
                for (int32_t m = 0; m < kMixes; ++m) {
                    std::snprintf(text, sizeof text, row.text, static_cast<int>(m + 1));
                    menu.push_back({text, high | m, false});
                }
                break;
            default: menu.push_back({row.text, high, false}); break;
        }
        menu.push_back({"", 0, true});
    }
    return menu;
}

// A reference of 0 means nothing was chosen, so a command value of 0 could not be told apart from
// that at index 0.
bool DoPresetCommandFromMenu(int16_t context, int16_t preset, int32_t chosenReference) {
    const bool chosen = chosenReference != 0;
    if (chosen) {
        const int16_t command = static_cast<int16_t>(chosenReference >> 16);
        const int16_t index = static_cast<int16_t>(chosenReference & 0xFFFF);
        if (context == kPresetMenuCueEditor) RunOrvanePresetCommandFromCueEidt(command, preset, index, 0);
        else RunOrvanePresetCommand(command, preset, index, nullptr);
    }
    // Comes after the command, so it looks at the preset as the command left it, and runs even
    // when nothing was chosen.
    if (ValidPreset(preset)) hasThisPresetGotAnyData(preset);
    return chosen;
}

// Translates each supported command into its "Given" form, which receives the edit preset itself.
// The preset number is therefore ignored and 0 is passed in its place.
void RunOrvanePresetCommandFromCueEidt(int16_t command, int16_t, int16_t index, long) {
    ONEORVANE_PRESET* edit = GetEditPreset();
    switch (command) {
        case kPresetCmdRun:
        // Both run commands share one form; the index tells them apart only as far as the menu set
        // it, and it is 0 for the whole preset.
        case kPresetCmdRunLayer: RunOrvanePresetCommand(kPresetCmdRunGiven, 0, index, edit); break;
        case kPresetCmdSnapshotAll: RunOrvanePresetCommand(kPresetCmdSnapshotAllGiven, 0, index, edit); break;
        case kPresetCmdSnapshotLayer: RunOrvanePresetCommand(kPresetCmdSnapshotLayerGiven, 0, index, edit); break;
        case kPresetCmdActiveSnapshotAll: RunOrvanePresetCommand(kPresetCmdActiveSnapshotAllGiven, 0, index, edit); break;
        case kPresetCmdActiveSnapshotLayer:
            RunOrvanePresetCommand(kPresetCmdActiveSnapshotLayerGiven, 0, index, edit);
            break;
        case kPresetCmdClearAll: RunOrvanePresetCommand(kPresetCmdClearAllGiven, 0, index, edit); break;
        default: break;  // edit, mixes and the rest mean nothing inside the editor
    }
}

bool EditPresetNameFromGLGui(int16_t preset, const char* newName) {
    if (!ValidPreset(preset) || newName == nullptr) return false;
    // An empty name is passed on as null and still answers true, whereas a null newName is refused
    // above and changes nothing.
    SetOrvaneIIIPresetName(preset, newName[0] ? newName : nullptr);
    return true;
}

void AddPresetFXToPresetFXList() {
    {
        std::lock_guard<std::mutex> g(gListLock);
        PresetFXList_LinkedList.clear();
        PresetFXList_LinkedList.reserve(kPresetListRows);
        for (int16_t p = 0; p < kPresetListRows; ++p) PresetFXList_LinkedList.push_back({0, 0, p});
    }
    // Outside the braces on purpose: gListLock is released first, so loading does not hold it.
    LoadPresetsOnce();
}

int32_t CountPresetFXList() {
    std::lock_guard<std::mutex> g(gListLock);
    return static_cast<int32_t>(PresetFXList_LinkedList.size());
}

// The pointer leads into the vector and is valid only until the list is filled again. Answers null
// when no row has that preset.
PRESET_LIST_ELEMENT* FindPresetFXFromIndex(int16_t preset) {
    std::lock_guard<std::mutex> g(gListLock);
    for (PRESET_LIST_ELEMENT& e : PresetFXList_LinkedList)
        if (e.preset == preset) return &e;
    return nullptr;
}

// Negative, zero or positive for ascending preset order: 3 against 10 gives -7.
int32_t Compare_PresetFXInList(const PRESET_LIST_ELEMENT* a, const PRESET_LIST_ELEMENT* b) { return a->preset - b->preset; }

PRESET_LIST_ROW PresetFXList_Row(const PRESET_LIST_ELEMENT& element, int32_t row) {
    PRESET_LIST_ROW r;
    // Bit 0 of flags overrides the striping, which follows the row position and not the preset
    // number.
    r.background = (element.flags & 1) ? 0xffcdc8c3u : (row % 2 != 0 ? 0xffebe6e1u : 0xffe1e6ebu);
    char text[300];
    std::snprintf(text, sizeof text, "%3d", element.preset + 1);
    r.number = text;
    const bool editingThis = (element.flags & 1) && gEditRowPreset == element.preset;
    // The number is highlighted while any cell of a selected row is being edited, not just the
    // number cell.
    r.numberColour = editingThis && gEditClickId != 0 ? 0xff5a6ed2u : 0xff5a5a82u;
    char name[256] = {};
    // A failed lookup and an empty name both show as "no name".
    r.name = GetOrvaneIIIPresetName(element.preset, name) && name[0] ? name : "no name";
    const int32_t layers = LayersInUse();
    for (int32_t l = 0; l < layers; ++l) {
        std::snprintf(text, sizeof text, "%3d", static_cast<int>(l + 1));
        uint32_t colour = 0xffe6be78u;
        // The edited layer is tested first, so its highlight wins over the colour for layers with
        // data. Layer 0 has click id 3, after the number and name cells.
        if (gEditRowPreset == element.preset && gEditClickId == l + 3) colour = 0xffff9664u;
        else if (hasPresetLayerGotData(static_cast<unsigned long>(element.preset), static_cast<unsigned long>(l))) colour = 0xffe66464u;
        r.layers.push_back({text, colour});
    }
    return r;
}

// Overwrites the whole cue. Data1 gets the preset counted from 0, one less than the number in the
// list.
bool PresetFXList_DragCue(const PRESET_LIST_ELEMENT& element, THE_SEQ_CUE* cue) {
    if (cue == nullptr) return false;
    *cue = THE_SEQ_CUE{};
    cue->DeviceType = kPresetCueDevice;
    cue->DeviceID = 0;
    cue->Command = 1;
    cue->Data1 = element.preset;
    return true;
}

// The click position picks the action: below 23 drags a cue, 23 to 67 runs the menu choice, 68 to
// 999 renames. From 1000 on only the data check at the end runs.
int16_t EditPresetInfo(PRESET_LIST_ELEMENT* element, int32_t x, int32_t menuChoice, const char* newName,
                       THE_SEQ_CUE* dragCue) {
    if (element == nullptr) return 4;
    const int16_t preset = element->preset;
    if (x < 23) {
        PresetFXList_DragCue(*element, dragCue);
    } else if (x < 68) {
        // Marks are set before the work and cleared after it, so a row described in between shows
        // the cell as being edited.
        gEditRowPreset = preset;
        gEditClickId = 1;
        DoPresetCommandFromMenu(kPresetMenuLayers, preset, menuChoice);
    } else if (x < 1000) {
        gEditRowPreset = preset;
        gEditClickId = 2;
        EditPresetNameFromGLGui(preset, newName);
    }
    hasThisPresetGotAnyData(preset);
    ClearEditMarks();
    return 4;
}

int16_t EditPresetLayer(PRESET_LIST_ELEMENT* element, int32_t x) {
    if (element == nullptr || x <= 5) return 4;
    // Layer boxes are 40 wide from 5 on: x = 44 gives 39 / 40 = 0, x = 45 gives layer 1 and click
    // id 4.
    const int16_t layer = static_cast<int16_t>((x - 5) / 40);
    gEditRowPreset = element->preset;
    gEditClickId = static_cast<int16_t>(layer + 3);
    EditOrvanePreset(element->preset, layer, GetOrvanePreset(static_cast<unsigned long>(element->preset)));
    ClearEditMarks();
    hasThisPresetGotAnyData(element->preset);
    return 4;
}

}  // namespace orv
