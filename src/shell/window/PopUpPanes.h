// Pop-up menu panes (type 10): a sunken field showing the current choice, an arrow box at its
// right and an optional label at its left. A click pops the pane's menu over the field and
// reports the choice to the pane's callback. Main thread only.
#pragma once

#include <cstdint>

#include "shell/window/Menus.h"
#include "shell/window/WindowContents.h"

namespace orv {

// Pop-up flags.
enum : uint16_t {
    kUPUShowLabel = 0x1,
    kUPUNoMark = 0x2,
    kUPUHangBelow = 0x4,
    kUPUAskCurrent = 0x8,
    kUPUBuildMenu = 0x10,
    kUPUPrepareMenu = 0x20,
    kUPUNoArrow = 0x40,
    kUPULabelLeft = 0x80,
    kUPUColour = 0x100,
    kUPUOwnColours = 0x200,
    kUPUAskText = 0x400,
    kUPUClickMessage = 0x800,
    kUPUNoField = 0x1000
};

// What a pop-up message carries: 1 result; 2 menuOut and menuID; 4 menu; 5 text (256 bytes);
// 6 rect (the field inset by 1). Every message carries the pane's code.
struct UPUMessage {
    long result = 0;
    short code = 0;
    MenuHandle* menuOut = nullptr;
    short menuID = 0;
    MenuHandle menu = nullptr;
    char* text = nullptr;
    Rect* rect = nullptr;
};
// 1 choice made, 2 build the menu (flag 0x10), 3 current item asked (flag 0x8; answer the item),
// 4 prepare the menu before it pops (flag 0x20; the answer becomes current), 5 the field's text
// (flag 0x400), 6 a click with flag 0x800.
using UPUCallback = short (*)(short message, const UPUMessage& m);

struct USERPOPUP_DEF {
    short code = 0;
    short menuID = 0;
    uint16_t flags = 0;
    short current = 0;   // item from 1; 0 none
    short menuFont = 0;  // font-table index of the popped menu; 0 the system family at size 9
    short font = 0;      // font-table index of the pane's texts
    const char* label = nullptr;
    UPUCallback callback = nullptr;
    int8_t textColour = 0;
    int8_t backgroundColour = 0;
    Rect rect;
    uint16_t labelWidth = 0;
    MenuHandle menu = nullptr;
};

short UPUInitMethods(MPANE_METHODS* m);
void UPUOpen(WDLISTITEM* pane, DialogPtr dialog);
void UPUDraw(WDLISTITEM* pane, DialogPtr dialog);
void UPUDrawPopup(USERPOPUP_DEF* def);
short UPUGetCurrentValue(USERPOPUP_DEF* def);
short UPUMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);

}  // namespace orv
