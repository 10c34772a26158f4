/*
 * Builds the grid in which control-panel kinds are listed and a single-instance kind is switched
 * on or off. One static view with four static columns is handed out by pointer. The grid is given
 * CellText for drawing cells and ToggleOnOff for clicks in the first column, and both reach the
 * kind's node through the row item's element pointer.
 */
#include "devices/framework/prefs_view.h"

#include <array>
#include <cstdio>

#include "devices/framework/control_panels.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"

namespace orv {
namespace {

const CONTROL_PANEL_NODE* NodeOf(const GRID_ITEM* item) {
    return item ? static_cast<const CONTROL_PANEL_NODE*>(item->element) : nullptr;
}

// The cell's text, drawn into the cell (the data browser does not draw returned texts).
const char* CellText(GRID_ITEM* item, short columnId, uint8_t* scratch) {
    const CONTROL_PANEL_NODE* n = NodeOf(item);
    if (!n) return nullptr;
    auto* text = reinterpret_cast<char*>(scratch);
    text[0] = 0;
    switch (columnId) {
        case 1:
            // With a maximum of 4 and a count of 3 the cell reads "3 Devices", or 3 and the kind's
            // own noun with an s. A count of 0, or a maximum of 1, falls to the plain On or Off.
            if (n->maximum >= 2 && n->count >= 1) {
                if (n->unitNoun && *n->unitNoun)
                    std::snprintf(text, 256, "%d %s%s", n->count, n->unitNoun, n->count == 1 ? "" : "s");
                else
                    std::snprintf(text, 256, "%d Device%s", n->count, n->count == 1 ? "" : "s");
            } else {
                std::snprintf(text, 256, "%s", n->count > 0 ? "On" : "Off");
            }
            break;
        case 3: std::snprintf(text, 256, "%s", n->title ? n->title : ""); break;
        case 4: std::snprintf(text, 256, "%s", n->interface ? n->interface : ""); break;
        case 5: std::snprintf(text, 256, "%s", n->help ? n->help : ""); break;
        default: break;
    }
    Rect r = item->cellRect;
    r.left = static_cast<short>(r.left + 12);  // the cell rect is widened 10 px to the left
    r.right = static_cast<short>(r.right - 12);
    SetDFont(columnId == 3 ? 32 : 16);
    DrawGenText(0, text, &r, 0, 0, 0, 0);
    return text;
}

// On/Off: a kind with one instance is toggled; larger counts are edited in the device setup.
short ToggleOnOff(GRID_ITEM* item, Rect*) {
    auto* n = static_cast<CONTROL_PANEL_NODE*>(item ? item->element : nullptr);
    if (!n || n->maximum != 1) return 0;
    n->count = n->count > 0 ? 0 : 1;
    // The node holds the number that CellText draws, so it changes first and the same number is
    // then passed on under the kind's code.
    SetNumberControlPanelDevices(n->code, n->count);
    return 0x800;
}

}  // namespace

GRID_VIEW* GetPreferencesView() {
    // Static because the view keeps a bare pointer to this array after the function returns.
    static std::array<GRID_COLUMN, 4> columns = [] {
        std::array<GRID_COLUMN, 4> c{};
        const short ids[4] = {1, 3, 4, 5}, widths[4] = {5, 7, 8, 12};
        const char* titles[4] = {"On/Off", "Name", "Type/Interface", "Use"};
        for (size_t i = 0; i < c.size(); ++i) {
            c[i].id = ids[i];
            c[i].width = widths[i];
            c[i].title = titles[i];
            c[i].cell = &CellText;
        }
        c[0].flags = 0x40;
        c[0].click = &ToggleOnOff;
        return c;
    }();
    static GRID_VIEW view;
    view.flags = kGridFromList | kGridTitles | kGridVScroll | kGridFixedFont | 0x4000 | kGridNoFocusRing |
                 kGridOldTitles | kGridMinLine17;
    view.textSize = 16;
    view.columns = columns.data();
    view.columnCount = static_cast<short>(columns.size());
    // Fetched again on every call, while the columns stay as first built.
    view.list = GetEditableControlPanelsList();
    return &view;
}

}  // namespace orv
