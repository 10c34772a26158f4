#include "devices/framework/popups.h"

#include "platform/toolbox/toolbox.h"
#include "shell/window/Menus.h"
#include "shell/window/WindowTypes.h"

namespace orv {
namespace {

// Where a pop-up opens: the cell's top-left corner in global coordinates, else the mouse.
platform::TbPoint PopUpPoint(void* rect) {
    platform::Port* port = platform::CurrentPort();
    if (rect && port && port->Owner()) {
        const Rect* r = static_cast<const Rect*>(rect);
        return port->Owner()->ToGlobal(platform::TbPoint{r->top, r->left});
    }
    return platform::MouseGlobal();
}

// Pops the menu up and disposes of it; the 1-based item chosen or 0.
short Run(platform::Menu* menu, short under, void* rect) {
    const platform::TbPoint at = PopUpPoint(rect);
    const long chosen = PopUpWithFont(menu, at.v, at.h, under, 0, 0);
    platform::DisposeMenu(menu);
    if ((chosen >> 16) != kTemporaryPullDownMenuID) return 0;
    return static_cast<short>(chosen & 0xFFFF);
}

}  // namespace

short PortMenuPopUp(const std::vector<PORT_MENU_ITEM>& items, short markedItem, void* rect) {
    if (items.empty() || !platform::ToolboxStarted()) return 0;
    platform::Menu* menu = platform::NewMenu(kTemporaryPullDownMenuID, "");
    if (!menu) return 0;
    for (const PORT_MENU_ITEM& i : items) {
        platform::MenuItemDef it;
        it.text = i.separator ? "-" : i.text;
        it.enabled = i.enabled && !i.separator;
        it.mark = i.marked ? platform::kCheckMark : 0;
        it.refCon = static_cast<int32_t>(i.reference);
        menu->items.push_back(it);
    }
    // The current item (the marked port, the port's channel) lies under the cell, check-marked.
    const bool valid = markedItem >= 1 && markedItem <= static_cast<short>(items.size());
    return Run(menu, valid ? markedItem : 0, rect);
}

short CommandMenuPopUp(const std::vector<std::string>& items, short checkedItem, void* rect) {
    if (items.empty() || !platform::ToolboxStarted()) return 0;
    platform::Menu* menu = platform::NewMenu(kTemporaryPullDownMenuID, "");
    if (!menu) return 0;
    for (size_t i = 0; i < items.size(); ++i) AppendCMenuWithRefCon(0, menu, items[i].c_str(), static_cast<long>(i + 1), 0);
    const bool valid = checkedItem >= 1 && checkedItem <= static_cast<short>(items.size());
    return Run(menu, valid ? checkedItem : 0, rect);
}

}  // namespace orv
