// The layer control panel's elements and lists.
#include "engine/layer_panel.h"

#include <cstdio>

#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/param_text.h"
#include "engine/parameters.h"
#include "engine/play_modes.h"

namespace orv {

namespace {

// The last four numbers are top, left, height and width, in that order. The first row covers v 28
// to 45 and h 104 to 237, and its neighbour starts at h 238. Order matters where rectangles
// overlap, since the hit test takes the first match. Rows missing from the table would be
// zero-filled without an error, so keep kOrvGuiRows in step.
constexpr std::array<ORV_GUI_ROW, kOrvGuiRows> kRows{{
    {28, 1, 0, nullptr, 28, 104, 18, 134},  {29, 1, 0, nullptr, 28, 238, 18, 143},
    {16, 1, 0, nullptr, 64, 104, 17, 69},   {1, 1, 0, nullptr, 83, 103, 16, 55},
    {40, 1, 0, "Vol", 83, 160, 16, 70},     {30, 1, 0, nullptr, 64, 175, 12, 34},
    {31, 1, 0, nullptr, 64, 347, 12, 34},   {37, 1, 0, nullptr, 64, 257, 12, 34},
    {0, 1, 1, nullptr, 77, 175, 5, 205},    {0, 1, 3, nullptr, 47, 104, 13, 278},
    {14, 2, 0, "x pos", 25, 100, 12, 210},  {15, 2, 0, "y pos", 37, 100, 12, 210},
    {5, 2, 0, "scale", 49, 100, 12, 210},   {2, 2, 0, "z rot", 61, 100, 12, 210},
    {3, 2, 0, "x rot", 73, 100, 12, 210},   {4, 2, 0, "y rot", 85, 100, 12, 210},
    {33, 2, 0, nullptr, 73, 340, 24, 40},   {11, 4, 0, nullptr, 30, 153, 16, 226},
    {8, 4, 0, nullptr, 50, 212, 12, 50},    {9, 4, 0, nullptr, 66, 212, 12, 50},
    {10, 4, 0, nullptr, 82, 212, 12, 50},   {7, 4, 0, nullptr, 29, 108, 69, 10},
    {38, 4, 0, nullptr, 66, 330, 12, 47},   {34, 4, 0, nullptr, 82, 330, 12, 47},
    {13, 8, 0, nullptr, 30, 108, 16, 164},  {32, 8, 0, nullptr, 55, 175, 12, 50},
    {35, 8, 0, nullptr, 70, 175, 12, 50},   {36, 8, 0, nullptr, 85, 175, 12, 50},
    {39, 1, 0, nullptr, 85, 325, 12, 55},   {0, 8, 2, nullptr, 30, 295, 64, 80},
    {19, 8, 0, nullptr, 30, 301, 6, 6},     {20, 8, 0, nullptr, 36, 295, 6, 6},
    {21, 8, 0, nullptr, 88, 301, 6, 6},     {22, 8, 0, nullptr, 82, 295, 6, 6},
    {23, 8, 0, nullptr, 88, 363, 6, 6},     {24, 8, 0, nullptr, 82, 369, 6, 6},
    {25, 8, 0, nullptr, 30, 363, 6, 6},     {26, 8, 0, nullptr, 36, 369, 6, 6},
}};

// Limits the wording, not the list: in library 255 items 0 to 19 are named as sources and the
// later ones show just their number.
constexpr int kMaxActiveVideoInputs = 20;

// Starts from 0, so that is the result if the getter writes nothing.
int32_t ControllerValue(int32_t layer, int32_t parameter) {
    int32_t value = 0;
    GetOrvIIIParamForController(layer, parameter, &value, nullptr);
    return value;
}

// Longer results are cut to 299 characters. The arguments go through C varargs, so a std::string
// has to be passed as c_str() and each type must match its format.
std::string Text(const char* format, auto... args) {
    char text[300];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

const std::array<ORV_GUI_ROW, kOrvGuiRows>& OrvGuiRows() { return kRows; }

int OrvGuiRowAt(int16_t page, int16_t h, int16_t v) {
    for (int i = 0; i < kOrvGuiRows; ++i) {
        const ORV_GUI_ROW& r = kRows[static_cast<size_t>(i)];
        // The page is compared for equality, not as a bit mask. Right and bottom edges lie
        // outside: on page 1, h 238 at v 30 misses row 0 and hits row 1.
        if (r.page != page || h < r.left || h >= r.left + r.width || v < r.top || v >= r.top + r.height) continue;
        // The keystone box on page 8 covers its corner handles, which are listed after it. A click
        // at h 303, v 32 falls in the box first, is passed over here, and reaches row 30, the
        // handle of parameter 19.
        if (r.parameter == 0) continue;
        return i;
    }
    return -1;
}

// Each branch adds to items and values together, so the 1-based item n stores values[n - 1]. An
// entry without its value would shift what later choices store.
LAYER_PANEL_LIST LayerPanelList(int32_t layer, int32_t parameter) {
    LAYER_PANEL_LIST list;
    EngineParamTextSeam& names = EngineParamText();
    switch (parameter) {
    case 28: {
        const int32_t current = ControllerValue(layer, 28);
        for (int32_t library = 0; library <= 255; ++library) {
            std::string name;
            names.orvaneIIIFolderGetLibraryName(&name, static_cast<int16_t>(library));
            // 254 and 255 are tested before the file count, so they are listed even when their
            // folders hold nothing.
            if (library == 254) list.items.push_back("254 Use Layer / Mix");
            else if (library == 255) list.items.push_back("255 Video Input");
            else if (const int32_t files = names.CountLibraryFilesInThisFolder(static_cast<int16_t>(library)); files > 0)
                list.items.push_back(Text(" %d %s -- %d items", library, name.c_str(), files));
            else if (library == current)
                list.items.push_back(Text(" %d %s", library, name.c_str()));
            else
                continue;  // a library without files is listed only while it is the current one
            list.values.push_back(library);
            // Skipped libraries make the position differ from the library number, so it is taken
            // from the list size just after the push. If 0, 3 and 7 have files and 7 is current,
            // openAt becomes 3.
            if (library == current) list.openAt = static_cast<int16_t>(list.items.size());
        }
        return list;
    }
    case 29: {
        const int32_t library = ControllerValue(layer, 28);
        for (int32_t item = 0; item <= 255; ++item) {
            if (library == 254) {
                // The stored numbers count from 0 and the texts from 1: item 0 reads Layer 1.
                // Items 60 to 91 are the 32 mixes, so 60 reads Mix 1 and 91 reads Mix 32. Numbers
                // in between are still listed, bare.
                if (item < GetNumOrv3Layers()) list.items.push_back(Text("%d - Use Layer %d", item, item + 1));
                else if (item >= 60 && item <= 91) list.items.push_back(Text("%d - Use Mix %d", item, item - 59));
                else list.items.push_back(Text("%d", item));
            } else if (library == 255) {
                if (item < kMaxActiveVideoInputs) list.items.push_back(Text("%d - Video Input Source %d", item, item + 1));
                else list.items.push_back(Text("%d - ", item));
            } else {
                std::string name;
                names.OrvIIIFindFileInOrvaneFolderIndexed(&name, static_cast<int16_t>(library), static_cast<int16_t>(item));
                list.items.push_back(Text(" %d %s", item, name.c_str()));
            }
            list.values.push_back(item);
        }
        // No item is skipped here, so the position is simply the value plus one: file 5 opens at
        // entry 6.
        list.openAt = static_cast<int16_t>(ControllerValue(layer, 29) + 1);
        return list;
    }
    case 16: {
        const int32_t rows = GetNumVideoPlayModes();
        for (int32_t row = 0; row < rows; ++row) {
            const char* name = GetPlayModeStringForIndex(row);
            // A row without a name becomes a separator but still gets a value, which keeps the two
            // vectors aligned.
            list.items.push_back(name ? Text("%d - %s", GetVideoPlayModeFromIndex(row), name) : std::string("(-"));
            list.values.push_back(GetVideoPlayModeFromIndex(row));
        }
        // The layer stores a mode number, not a row, so the row is looked up first and then made
        // 1-based.
        list.openAt = static_cast<int16_t>(FindCurrentVideoPlayModeIndex(ControllerValue(layer, 16)) + 1);
        return list;
    }
    case 39:
        for (int32_t id = 0; id <= 40; ++id) {
            list.items.push_back(id == 0 ? std::string("Sync Off") : Text("Sync ID%d", id));
            list.values.push_back(id);
        }
        list.openAt = static_cast<int16_t>(ControllerValue(layer, 39) + 1);
        return list;
    default: return list;
    }
}

// The text counts from 1 and the stored value from 0: choosing "3" stores 2. openAt stays 0
// because no current layer is passed in.
LAYER_PANEL_LIST WhichLayerList() {
    LAYER_PANEL_LIST list;
    for (int32_t layer = 0; layer < GetNumOrv3Layers(); ++layer) {
        list.items.push_back(Text("%d", layer + 1));
        list.values.push_back(layer);
    }
    return list;
}

}  // namespace orv
