/*
 * Gives each output its window and runs two pop-up menus, one for the output type and one for the
 * display's modes. The window definitions are built on the first request and then handed out by
 * pointer; a message is traced back to its output through the window ID. A single handler flags
 * the panels' show buttons for redrawing, closes a window on a modifier click and passes other
 * clicks and mouse moves to the HUD seam. Each menu is built by one function and tracked by
 * another. A picked type ends in SetStageOutputType, while a picked mode only brings up an alert.
 */
#include "outputs/output_window.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/logs.h"
#include "outputs/stages.h"
#include "platform/gl/gl.h"
#include "shell/window/Alerts.h"

namespace orv {
namespace {

OutputsHudSeam gHud;

// The toolbox draws an item's mark as one character: a plain one that every font has.
constexpr char kMenuCheckMark = '*';

// The output windows: one grow-box pane each; titles and definitions live as long as the process.
struct OutputWindow {
    // The definition points at the pane and title beside it, so an OutputWindow must not be copied
    // or moved once set up. The static array keeps each one in place.
    WINDOWDEF def;
    WDLISTITEM pane;
    char title[16] = {};
};
std::array<OutputWindow, kMaxOutputs> gOutputWindows;
bool gOutputWindowsMade = false;

void MakeOutputWindows() {
    if (gOutputWindowsMade) return;
    gOutputWindowsMade = true;
    for (int16_t n = 0; n < kMaxOutputs; ++n) {
        OutputWindow& w = gOutputWindows[static_cast<size_t>(n)];
        w.pane.item = 1;
        w.pane.type = 4;  // the grow box
        w.pane.flags = 3;
        // Titles count from 1 and IDs from 0: output 2 is titled "Output 3" and has window ID
        // kOutputHudWindowID + 2, which OutputOfWindow turns back into 2.
        std::snprintf(w.title, sizeof w.title, "Output %d", n + 1);
        w.def.dialogID = static_cast<short>(kOutputWindowResource + n);
        w.def.flags = 0x2405A8;
        w.def.paneCount = 1;
        w.def.panes = &w.pane;
        w.def.title = w.title;
        w.def.messages = OrvaneIIIPreviewWindowMessages;
        w.def.minSize[0] = w.def.minSize[1] = 300;
        w.def.maxSize[0] = w.def.maxSize[1] = 3000;
        w.def.windowID = static_cast<short>(kOutputHudWindowID + n);
        w.def.menuGroup = 2;
    }
}

// Answers -1 for a null definition or an ID outside the outputs' range, so callers test for a
// negative before using the result.
int16_t OutputOfWindow(const WINDOWDEF* wd) {
    if (!wd) return -1;
    const int output = wd->windowID - kOutputHudWindowID;
    return output >= 0 && output < kMaxOutputs ? static_cast<int16_t>(output) : -1;
}

// The pop-up point of a field: its top-right corner.
platform::TbPoint PopUpPoint(const Rect& rect) { return platform::TbPoint{rect.top, rect.right}; }

}  // namespace

OutputsHudSeam& OutputsHud() { return gHud; }

WINDOWDEF* GetOrvaneIIIOutputWindowDef(int16_t output) {
    if (output < 0 || output >= kMaxOutputs) return nullptr;
    MakeOutputWindows();
    return &gOutputWindows[static_cast<size_t>(output)].def;
}

short OrvaneIIIPreviewWindowMessages(short message, WINDOWDEF* wd, const WDMessageArg& arg) {
    switch (message) {
        case 1:
        case 6:
        case 7:
            // Opened, hidden or shown again: the output panels redraw their show buttons.
            for (int16_t o = 0; o < kMaxOutputs; ++o) GetOrvaneIIIStage(o)->showButtonDirty = 1;
            return 0;
        case 9: {
            // Tested before the HUD gets the click, so a click with command, option or control
            // held closes the window and never reaches the HUD.
            if (arg.event &&
                (arg.event->modifiers & (platform::kModCommand | platform::kModOption | platform::kModControl))) {
                if (wd) WDCloseWDWindow(wd);
                return 0;
            }
            const int16_t output = OutputOfWindow(wd);
            if (output < 0 || !arg.event) return 0;
            return gHud.HudGLWindowClick(output, arg.event);
        }
        case 12: {
            const int16_t output = OutputOfWindow(wd);
            if (output >= 0 && arg.event) gHud.MultHUDGLWindowMouseMoved(output, arg.event);
            return 0;
        }
        default:
            return 0;
    }
}

// Rows of other kinds become disabled separators instead of being dropped. Item n of the menu is
// therefore always row n - 1 of GetOutputMenu, which TakeOrvIIIStageOptionsChoice depends on.
platform::Menu BuildOrvIIIStageOptionsMenu(int16_t outputType) {
    platform::Menu menu;
    menu.id = kStageMenuID;
    for (const ORV_OUTPUT_MENU_ROW& row : GetOutputMenu()) {
        platform::MenuItemDef item;
        if (row.kind == 2) {
            item.text = row.label;
            if (row.value == outputType) item.mark = kMenuCheckMark;
        } else {
            item.text = "-";
            item.enabled = false;
        }
        menu.items.push_back(item);
    }
    return menu;
}

bool TakeOrvIIIStageOptionsChoice(long choice, int16_t* outputType) {
    // The high word is the menu's ID, 0 when nothing was picked, and the low word the item counted
    // from 1: a low word of 3 means rows[2]. On any false return outputType is left as it was.
    if ((choice >> 16) == 0) return false;
    const long item = choice & 0xFFFF;
    const auto& rows = GetOutputMenu();
    if (item < 1 || item > static_cast<long>(rows.size())) return false;
    const ORV_OUTPUT_MENU_ROW& row = rows[static_cast<size_t>(item - 1)];
    if (row.kind != 2) return false;
    if (outputType) *outputType = row.value;
    return true;
}

// outputType goes in as the type to mark and comes out as the choice. If no row carries the type,
// current stays 0.
bool ChooseOrvIIIStageOptionsMenu(int16_t* outputType, const Rect& rect) {
    if (!outputType || !platform::ToolboxStarted()) return false;
    const platform::Menu menu = BuildOrvIIIStageOptionsMenu(*outputType);
    short current = 0;
    for (size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].mark) current = static_cast<short>(i + 1);
    return TakeOrvIIIStageOptionsChoice(platform::TrackPopUpMenu(menu, PopUpPoint(rect), current), outputType);
}

void DoStageOptionsMenu(int16_t output, const Rect& rect) {
    ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (!stage) return;
    // Works on a copy, so the stage changes only through SetStageOutputType and only after a valid
    // pick.
    int16_t type = stage->outputType.load();
    if (!ChooseOrvIIIStageOptionsMenu(&type, rect)) return;
    SetStageOutputType(output, type);
}

platform::Menu BuildOrvIIIAvailableScreenModesMenu(int16_t output, short* selected) {
    platform::Menu menu;
    menu.id = kStageMenuID;
    // Set before the early return, so 0 reliably means that no row is marked, even for an output
    // without a display.
    if (selected) *selected = 0;
    ONEORV3STAGE* stage = GetOrvaneIIIStage(output);
    if (!stage || !stage->hasDisplay) return menu;
    // The display the output is bound to: the one whose bounds the binding recorded. Its modes
    // at 32 bits per pixel are listed, the output's own mode checked.
    for (const platform::GlDisplayInfo& d : platform::ListGlDisplays()) {
        // Displays are matched by their top-left corner alone, with the recorded bounds cut to
        // whole numbers.
        if (d.x != static_cast<int>(stage->displayBounds[0]) || d.y != static_cast<int>(stage->displayBounds[1])) continue;
        std::vector<platform::GlDisplayMode> modes = d.modes;
        // A display that lists no modes offers its present one. If that is not 32 bits deep the
        // filter below drops it too, and the menu stays empty.
        if (modes.empty()) modes.push_back({d.width, d.height, d.refreshHz, d.bitsPerPixel});
        for (const platform::GlDisplayMode& m : modes) {
            if (m.bitsPerPixel != 32) continue;
            char label[96];
            // The number is the output's, counted from 1, not the display's: output 1 gives
            // "Display 2 1920x1080 60Hz".
            std::snprintf(label, sizeof label, "Display %d %ldx%ld %ldHz\n", output + 1, static_cast<long>(m.width),
                          static_cast<long>(m.height), static_cast<long>(m.refreshHz));
            platform::MenuItemDef item;
            item.text = label;
            // The line end of the label is not part of the item's text on this toolbox.
            while (!item.text.empty() && (item.text.back() == '\n' || item.text.back() == '\r')) item.text.pop_back();
            const bool current = m.width == stage->modeWidth && m.height == stage->modeHeight &&
                                 m.refreshHz == stage->modeRefreshHz && m.bitsPerPixel == stage->modeBitsPerPixel;
            if (current) {
                item.mark = kMenuCheckMark;
                // The item is not yet added, so size() + 1 is the row it is about to take, counted
                // from 1.
                if (selected) *selected = static_cast<short>(menu.items.size() + 1);
            }
            menu.items.push_back(item);
        }
    }
    return menu;
}

bool ChooseOrvIIIAvailableScreenModes(int16_t output, short* selection, const Rect& rect) {
    if (!platform::ToolboxStarted()) return false;
    short current = 0;
    const platform::Menu menu = BuildOrvIIIAvailableScreenModesMenu(output, &current);
    if (menu.items.empty()) return false;
    // Receives the row of the current mode, not of the pick, and is written before the menu is
    // tracked.
    if (selection) *selection = current;
    const long choice = platform::TrackPopUpMenu(menu, PopUpPoint(rect), current);
    if ((choice >> 16) == 0) return false;
    // No mode is switched here: true means only that a row was picked and the alert was put up.
    NewVaStopAlert(0, "%s", "Quit  orvane\rChange screens using only using system prefs.\r\r");
    return true;
}

}  // namespace orv
