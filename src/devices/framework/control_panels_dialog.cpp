#include "devices/framework/control_panels_dialog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/lists.h"
#include "devices/framework/control_panels.h"
#include "platform/toolbox/toolbox.h"
#include "shell/eventloop.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/GridList.h"
#include "shell/window/Menus.h"
#include "shell/window/PopupHelp.h"
#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {
namespace {

short gResult = 0;

short TestWindowViewSelectionFlags(short op, GRID_ITEM* item) {
    if (item == nullptr || item->element == nullptr) return 0;
    return ULMGeneralIsSelected(op, &static_cast<CONTROL_PANEL_NODE*>(item->element)->flags, item, 1);
}

short PreferencesViewMessages(short, const GRID_MESSAGE&) { return 0; }

// Draws a cell's text from `left` on the baseline, cut at the cell's right edge: a long name or
// help text stops at its column instead of running over the next column's text.
void Draw(short font, const std::string& text, const Rect& cell, short baseline, short left, uint32_t colour = 0) {
    if (text.empty()) return;
    platform::Port* port = platform::CurrentPort();
    const platform::Region saved = port->Clip();
    port->SetClipRect(platform::SectRects(saved.Bounds(), platform::MakeRect(cell.left, cell.top - 4, cell.right - 2, cell.bottom + 4)));
    SetDFont(font);
    Rect r = cell;
    r.left = left;
    r.top = baseline;
    DrawGenText(0, text.c_str(), &r, colour, 0, 0, 0);
    port->SetClip(saved);
}

// Draws one cell. In the dialog's list pane the draw request gives the cell and its line; in a
// data-browser list (the preferences dialog) the cell comes widened 10 px to the left and 12 px
// to the right, and the On/Off column says "On" or "Off" in words beside the icon.
const char* CommandViewText(GRID_ITEM* cell, short column, uint8_t*) {
    if (cell == nullptr || cell->element == nullptr) return "";
    const CONTROL_PANEL_NODE* node = static_cast<const CONTROL_PANEL_NODE*>(cell->element);
    DRAWGRIDITEM* d = GetCurrentDrawItem();
    const bool pane = d != nullptr && d->element == cell->element;
    Rect c = pane ? d->cell : cell->cellRect;
    if (!pane) {
        c.left = static_cast<short>(c.left + 10);
        c.right = static_cast<short>(c.right - 12);
    }
    const short line = pane && d->lineHeight > 0 ? d->lineHeight : static_cast<short>(c.bottom - c.top);
    const short baseline = static_cast<short>(c.top + (line > 0 ? line : 17) - (pane ? 4 : 2));
    // Both lists' rows are light grey: their texts are black (white texts could not be read).
    const uint32_t ink = 1;
    switch (column) {
    case 1: {
        const short size = static_cast<short>(std::min<int>(20, c.bottom - c.top));
        Rect icon{c.top, c.left, static_cast<short>(c.top + size), static_cast<short>(c.left + size)};
        DrawColourIcon(ControlPanelOnOffIcon(node), &icon, 0);
        std::string text = ControlPanelCellText(node, 1);
        if (!pane && text.empty()) text = node->count > 0 ? "On" : "Off";
        // The count starts clear of the check box.
        Draw(16, text, c, baseline, static_cast<short>(c.left + size + 4), ink);
        break;
    }
    case 3: Draw(32, ControlPanelCellText(node, 3), c, baseline, static_cast<short>(c.left + 4), ink); break;
    case 4:
    case 5: Draw(16, ControlPanelCellText(node, column), c, baseline, static_cast<short>(c.left + 4), ink); break;
    default: break;
    }
    return "";
}

// The help of a cell under the pointer: what the On/Off column does, else the kind's fifth
// description field (its help text when that field is blank).
short ColumnHelp(GRID_ITEM* item, Rect* cell) {
    if (item == nullptr || item->element == nullptr || item->column == nullptr || cell == nullptr) return 0;
    const auto* node = static_cast<const CONTROL_PANEL_NODE*>(item->element);
    const auto blank = [](const char* t) { return t == nullptr || std::string(t).find_first_not_of(" \t") == std::string::npos; };
    const char* text = item->column->id == 1 ? "Turns control panel on and off" : !blank(node->fifth) ? node->fifth : node->help;
    SetPopupWindowHelpMessage(cell, Point{static_cast<short>(cell->bottom + 4), static_cast<short>(cell->left - 4)}, text);
    return 0;
}

GRID_COLUMN Column(short id, short width, const char* title, bool click) {
    GRID_COLUMN c;
    c.id = id;
    c.width = width;
    c.title = title;
    c.flags = kColShown | kColWidthFromField | (click ? static_cast<uint32_t>(kColClick) : 0u);
    c.cell = CommandViewText;
    c.mouseMoved = ColumnHelp;
    if (click) c.click = EnableWindow;
    return c;
}

std::array<GRID_COLUMN, 4> gColumns = {Column(1, 5, "On/Off", true), Column(3, 7, "Name", false),
                                       Column(4, 8, "Type/Interface", false), Column(5, 12, "Use", false)};

GRID_VIEW MakeView() {
    GRID_VIEW v;
    v.flags = kGridFromList | kGridTitles | kGridVScroll | kGridFixedFont | 0x4000 | kGridNoFocusRing |
              kGridOldTitles | kGridMinLine17;
    v.topRow = 1;
    v.textSize = 16;
    v.fontFamily = 4;
    v.listId = 22;
    v.titleHeight = 24;
    v.columns = gColumns.data();
    v.columnCount = static_cast<short>(gColumns.size());
    v.rowState = TestWindowViewSelectionFlags;
    v.messages = PreferencesViewMessages;
    return v;
}
GRID_VIEW PreferencesView = MakeView();

USERSPLIT_DEF gBackground;
std::array<WDLISTITEM, 2> gPanes = {{
    {9, 11, 0, &gBackground, 0, 0, 0, 0},
    {4, 2, 0, &PreferencesView, 0, 0, 0, 0},
}};

WINDOWDEF MakeWindowDef() {
    WINDOWDEF wd;
    wd.dialogID = kShowDeviceSetupDialog;
    wd.flags = 0x3204;
    wd.title = "Show Device Setup";
    wd.paneCount = static_cast<short>(gPanes.size());
    wd.panes = gPanes.data();
    wd.windowID = kShowDeviceSetupDialog;
    return wd;
}
WINDOWDEF PreferencesWindowDef = MakeWindowDef();

}  // namespace

GRID_VIEW* GetPreferencesView() {
    PreferencesView.list = GetEditableControlPanelsList();
    return &PreferencesView;
}

short EnableWindow(GRID_ITEM* cell, Rect* rect) {
    if (cell == nullptr || cell->element == nullptr) return 0;
    CONTROL_PANEL_NODE* node = static_cast<CONTROL_PANEL_NODE*>(cell->element);
    gResult = 1;
    if (node->maximum <= 1) {
        SetEditableControlPanelCount(node->code, 0);  // a one-unit kind toggles
        return 0x800;
    }
    platform::Menu menu;
    menu.id = kTemporaryPullDownMenuID;
    const std::vector<std::string> items = ControlPanelCountMenu(node);
    for (size_t i = 0; i < items.size(); ++i) {
        platform::MenuItemDef d;
        d.text = items[i];
        d.mark = static_cast<short>(i) == node->count ? platform::kCheckMark : 0;
        menu.items.push_back(d);
    }
    DialogPtr d = PreferencesWindowDef.dialog;
    if (d == nullptr || rect == nullptr || !platform::WindowAlive(d)) return 0x800;
    const long chosen = platform::TrackPopUpMenu(menu, d->ToGlobal(Point{rect->top, rect->left}),
                                                 static_cast<short>(node->count + 1));
    if ((chosen >> 16) == menu.id && (chosen & 0xFFFF) > 0)
        SetEditableControlPanelCount(node->code, static_cast<short>((chosen & 0xFFFF) - 1));
    return 0x800;
}

short ControlPanelsEnable() {
    if (!platform::ToolboxStarted() || platform::FindDialogTemplate(kShowDeviceSetupDialog) == nullptr) return 0;
    platform::PortSaver keep;
    PreferencesWindowDef = MakeWindowDef();
    GetPreferencesView();
    gResult = 0;
    if (WDOpenWindow(&PreferencesWindowDef) == 0 || PreferencesWindowDef.dialog == nullptr) return 0;
    DialogPtr d = PreferencesWindowDef.dialog;
    platform::SetCurrentPort(&d->GetPort());
    // Opened hidden: shown through the toolkit, which then draws its panes and items.
    WDOpenWindow(&PreferencesWindowDef);
    bool done = false;
    while (!done) {
        if (!platform::WindowAlive(d) || platform::QuitRequested()) break;
        EventRecord e;
        if (!platform::NextEvent(e, 1)) continue;
        short item = 0;
        if (e.what == keyDown || e.what == autoKey) {
            const char key = static_cast<char>(e.message & 0xFF);
            item = (key == 13 || key == 3) ? 1 : key == 27 ? 3 : 0;
        } else if (e.what == mouseDown) {
            platform::Window* w = nullptr;
            platform::WindowPartAt(e.where, &w);
            if (w != d) continue;  // the dialog is modal
            const short at = d->ItemAt(d->ToLocal(e.where));
            if (at == 1 || at == 3 || at == 8) {
                platform::HandleDialogEvent(d, e, &item);
            } else {
                WDMouseClick(d, &e);  // the list takes its clicks
                continue;
            }
        } else {
            DispatchApplicationEvent(&e);
            continue;
        }
        switch (item) {
        case 1: gResult = 1; done = true; break;
        case 3: done = true; break;  // the result so far
        case 8: gResult = 2; done = true; break;
        default: break;
        }
    }
    HidePopupHelp();
    // A plain dialog is closed (its place kept), not only forgotten: it leaves the screen.
    // The list lets go of its scroll bar first, for the dialog's next opening.
    WDShutDownWindow(&PreferencesWindowDef);
    WDCloseWDWindow(&PreferencesWindowDef);
    return gResult;
}

}  // namespace orv
