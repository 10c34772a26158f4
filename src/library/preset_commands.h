// The preset command menu (run, edit, snapshot, clear), preset renaming and the preset list that
// the library window shows: 800 rows with a drag handle, the number (which opens the command
// menu), the name (which edits it) and one box per layer in use that tells whether that layer's
// block holds data (which opens the cue editor on it).
//
// The pop-up menu and the name editor are the toolkit's; the actions here take the choice the
// user made as their argument, so every window (library window, HUD, tests) drives the same code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct THE_SEQ_CUE;

// Menu contexts: the cue editor (every row), a layer button (rows for layers), a mix button.
enum : int16_t { kPresetMenuCueEditor = 0, kPresetMenuLayers = 1, kPresetMenuMixes = 2 };

// One menu item: its text and reference (command in the high 16 bits, layer or mix in the low
// 16), or a disabled separator line.
struct PRESET_MENU_ITEM {
    std::string text;
    int32_t reference = 0;
    bool separator = false;
};
// The key a preset is run with (control + this character): presets 0-39; 0 for the others.
char GetPresetKeyCharacter(int16_t preset);
// The command menu for `preset` in `context`: each table row's items followed by a separator.
std::vector<PRESET_MENU_ITEM> BuildPresetCommandMenu(int16_t context, int16_t preset);
// Performs the item the user chose (its reference; 0: the menu was closed without a choice).
// The cue editor's context goes to the editor; the others run the command at once on this
// thread. The preset's has-data marks are brought up to date either way. True when chosen.
bool DoPresetCommandFromMenu(int16_t context, int16_t preset, int32_t chosenReference);
// The cue editor's share of the menu: commands applied to the copy being edited.
void RunOrvanePresetCommandFromCueEidt(int16_t command, int16_t preset, int16_t index, long);
// The name editor's result for presets 0-799: the new name (null: cancelled). An empty name
// shows as "no name".
bool EditPresetNameFromGLGui(int16_t preset, const char* newName);

// ---- the preset list ----
constexpr int32_t kPresetListRows = 800;
struct PRESET_LIST_ELEMENT {
    uint16_t flags = 0;  // bit 0: selected
    uint16_t zero = 0;
    int16_t preset = 0;
};
// Empties and refills the list with presets 0-799, reads the preset file (once).
void AddPresetFXToPresetFXList();
int32_t CountPresetFXList();
PRESET_LIST_ELEMENT* FindPresetFXFromIndex(int16_t preset);
int32_t Compare_PresetFXInList(const PRESET_LIST_ELEMENT* a, const PRESET_LIST_ELEMENT* b);

// One row as it is drawn (ARGB colours).
struct PRESET_LIST_ROW {
    uint32_t background = 0;
    std::string number;      // "%3d", preset + 1
    uint32_t numberColour = 0;
    std::string name;        // or "no name"
    struct LayerBox {
        std::string text;    // "%3d", layer + 1
        uint32_t colour = 0;
    };
    std::vector<LayerBox> layers;  // one per layer in use, 40 points each from 5 points in
};
// `row` is the position in the list (odd and even rows alternate colours).
PRESET_LIST_ROW PresetFXList_Row(const PRESET_LIST_ELEMENT& element, int32_t row);
// The grid asks for the cue to drag out of a row (message 15): a preset cue that runs it.
bool PresetFXList_DragCue(const PRESET_LIST_ELEMENT& element, THE_SEQ_CUE* cue);

// Column 1 click at `x` points into the cell: the drag handle (below 23) fills `dragCue`; the
// number (23-67) performs `menuChoice` from the layer-context menu; the name (68 and on)
// applies `newName` (null: cancelled). Answers 4 (the grid's handled-click code).
int16_t EditPresetInfo(PRESET_LIST_ELEMENT* element, int32_t x, int32_t menuChoice, const char* newName,
                       THE_SEQ_CUE* dragCue);
// Column 2 click at `x` points into the cell: layer (x - 5) / 40 opens the cue editor. Answers 4.
int16_t EditPresetLayer(PRESET_LIST_ELEMENT* element, int32_t x);

}  // namespace orv
