#include "devices/framework/control_panels_dialog.h"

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

void Draw(short font, const std::string& text, const Rect& cell, short baseline, short left) {
    if (text.empty()) return;
    SetDFont(font);
    Rect r = cell;
    r.left = left;
    r.top = baseline;
    DrawGenText(0, text.c_str(), &r, 0, 0, 0, 0);
}

const char* CommandViewText(GRID_ITEM* cell, short column, uint8_t*) {
    DRAWGRIDITEM* d = GetCurrentDrawItem();
    if (d == nullptr || cell == nullptr || cell->element == nullptr) return "";
    const CONTROL_PANEL_NODE* node = static_cast<const CONTROL_PANEL_NODE*>(cell->element);
    const Rect c = d->cell;
    const short baseline = static_cast<short>(c.top + (d->lineHeight > 0 ? d->lineHeight : 17) - 4);
    switch (column) {
    case 1: {
        Rect icon{c.top, c.left, c.bottom, static_cast<short>(c.left + 20)};
        DrawColourIcon(ControlPanelOnOffIcon(node), &icon, 0);
        Draw(16, ControlPanelCellText(node, 1), c, baseline, static_cast<short>(c.left + 22));
        break;
    }
    case 3: Draw(32, ControlPanelCellText(node, 3), c, baseline, static_cast<short>(c.left + 4)); break;
    case 4:
    case 5: Draw(16, ControlPanelCellText(node, column), c, baseline, static_cast<short>(c.left + 4)); break;
    default: break;
    }
    return "";
}

GRID_COLUMN Column(short id, short width, const char* title, bool click) {
    GRID_COLUMN c;
    c.id = id;
    c.width = width;
    c.title = title;
    c.flags = kColShown | kColWidthFromField | (click ? kColClick : 0);
    c.cell = CommandViewText;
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

GRID_VIEW* ShowDeviceSetupView() { return &PreferencesView; }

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
    PreferencesView.list = GetEditableControlPanelsList();
    gResult = 0;
    if (WDOpenWindow(&PreferencesWindowDef) == 0 || PreferencesWindowDef.dialog == nullptr) return 0;
    DialogPtr d = PreferencesWindowDef.dialog;
    platform::SetCurrentPort(&d->GetPort());
    d->Show();
    d->Select();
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
    WDDisposeWindow(&PreferencesWindowDef);
    return gResult;
}

}  // namespace orv
