// The layer control panel's drawing-and-editing area: the table of its elements by page, which
// element a click reaches, and the pull-down lists with which it chooses a layer's library, file,
// play mode and sync ID (their item texts and what a chosen item stores).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct ORV_GUI_ROW {
    int16_t parameter;  // 0: shows but edits nothing
    int16_t page;       // 1 file and playback, 2 position, 4 colour, 8 FX
    int32_t kind;       // 0 parameter control, 1 position bar, 2 keystone box, 3 movie information strip
    const char* label;
    int16_t top, left, height, width;
};
inline constexpr int kOrvGuiRows = 38;
const std::array<ORV_GUI_ROW, kOrvGuiRows>& OrvGuiRows();

// The first row of the page that holds the point (panel coordinates) and has a parameter; -1
// for none. Rows without a parameter do not end the search.
int OrvGuiRowAt(int16_t page, int16_t h, int16_t v);

// A pull-down list of the panel: its item texts (index 0 first; "(-" a separator), the item to
// open at (1-based, 0 none) and the value a chosen item (1-based) stores, in controller scale.
struct LAYER_PANEL_LIST {
    std::vector<std::string> items;
    std::vector<int32_t> values;  // the value each item stores
    int16_t openAt = 0;
};
// Lists of parameters 28 (library), 29 (file), 16 (play mode) and 39 (sync ID) of a layer; an
// empty list for other parameters.
LAYER_PANEL_LIST LayerPanelList(int32_t layer, int32_t parameter);
// The list of the layers (the layer picker): "1" .. the layer count.
LAYER_PANEL_LIST WhichLayerList();

}  // namespace orv
