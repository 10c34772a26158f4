// What the AV device panels share: their colours and boxes, lights, button panes and the making
// of a panel window from a dialog template and its ground picture. Internal to the AV devices.
//
// Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/framework/ports.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/WindowContents.h"

namespace orv::avpanel {

constexpr uint32_t kBackground = 0xFF262A30;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kDimText = 0xFF8A94A0;
constexpr uint32_t kBoxFill = 0xFF3A4048;
constexpr uint32_t kButtonFill = 0xFF34506A;
constexpr uint32_t kOnFill = 0xFF2E7D32;
constexpr uint32_t kAlertFill = 0xFF9A2A2A;
constexpr uint32_t kBoxFrame = 0xFF7A8490;
constexpr uint32_t kLedOn = 0xFF4CFF4C;
constexpr uint32_t kLedOff = 0xFF1E3A1E;
constexpr short kFont = 31;       // Geneva 9
constexpr short kTimeFont = 49;   // Monaco 20

inline void Box(Rect* r, const std::string& text, uint32_t fill = kBoxFill, uint32_t colour = kText, short font = kFont) {
    if (r == nullptr) return;
    EraseCRect(r, 0, kBackground);
    DrawGenCGTextBox(0x1, text.c_str(), font, r, colour, fill, kBoxFrame);
}

// A round-cornered square light at the pane's left, lit or dark.
inline void Led(Rect* r, bool on) {
    if (r == nullptr) return;
    EraseCRect(r, 0, kBackground);
    Rect dot = *r;
    const short side = static_cast<short>(std::max(2, std::min<int>(r->Width(), r->Height()) - 2));
    dot.right = static_cast<short>(dot.left + side);
    dot.bottom = static_cast<short>(dot.top + side);
    EraseCRect(&dot, 0, on ? kLedOn : kLedOff);
}

inline BUTTON_DEF Pane(short item, UBCallback callback, uint32_t extra = 0) {
    BUTTON_DEF b;
    b.code = item;
    b.callback = callback;
    b.flags = kUBCustomDraw | kUBNoErase | extra;
    return b;
}

// A panel window's parts: its buttons, panes, ground picture and definition. The vectors are
// filled once and never grow afterwards (the definition points into them).
struct PanelParts {
    std::vector<BUTTON_DEF> buttons;
    std::vector<WDLISTITEM> panes;
    USERPICT_DEF ground;
    WINDOWDEF def;
};

// The ground is the kind's picture of the same number as its dialog; it has no dialog item of its
// own (an item covering the panel would take every click).
inline void BuildPanel(PanelParts& p, short dialogID, short windowID, short groundItem, short width, short height,
                       WDCurrentInstanceProc instance, WDUpdateProc update) {
    p.ground = USERPICT_DEF{};
    p.ground.picture = p.ground.selectedPicture = dialogID;
    p.ground.code = groundItem;
    p.panes.clear();
    p.panes.push_back({groundItem, 8, 0, &p.ground, 0, 0, static_cast<float>(width), static_cast<float>(height)});
    for (BUTTON_DEF& b : p.buttons) p.panes.push_back({b.code, 1, 0, &b, 0, 0, 0, 0});
    p.def = WINDOWDEF{};
    p.def.dialogID = dialogID;
    p.def.flags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
    p.def.paneCount = static_cast<short>(p.panes.size());
    p.def.panes = p.panes.data();
    p.def.windowID = windowID;
    p.def.menuGroup = 3;
    p.def.currentInstance = instance;
    p.def.updateCallback = update;
}

// The whole panel window drawn again (the panels are not in the Window menu, which the toolkit's
// redraw of every window goes through).
inline void RedrawPanel(WINDOWDEF* wd) {
    if (wd == nullptr || wd->dialog == nullptr || !platform::WindowAlive(wd->dialog)) return;
    platform::Port& port = wd->dialog->GetPort();
    port.EraseRect(port.Bounds());
    wd->dialog->Invalidate(port.Bounds());
}

inline BUTTON_DEF* Button(PanelParts& p, short item) {
    for (BUTTON_DEF& b : p.buttons)
        if (b.code == item) return &b;
    return nullptr;
}

// The lit state of one light as last drawn, per unit.
struct ShownLight {
    std::vector<int8_t> shown = std::vector<int8_t>(20, -1);
    // True when the port's lit state differs from what was drawn for the unit (and records it).
    bool Changed(short unit, SERIALDEVICE* port) {
        if (unit < 0 || unit >= static_cast<short>(shown.size())) return false;
        if (port != nullptr) IspDeviceMonoChanged(port);
        const int8_t lit = port != nullptr && IspDeviceActive(port) != 0 ? 1 : 0;
        if (shown[static_cast<size_t>(unit)] == lit) return false;
        shown[static_cast<size_t>(unit)] = lit;
        return true;
    }
    void Reset() { std::fill(shown.begin(), shown.end(), -1); }
};

}  // namespace orv::avpanel
