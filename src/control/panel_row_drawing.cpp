/*
 * Drawing helpers and small message handlers shared by rows of control panels. The pane handlers
 * take a toolkit message, act on a click through a callback, and paint the pane themselves:
 * background first, then text through Text or a framed lamp. The remaining functions fill in pane,
 * picture and window definitions, run a pop-up menu and keep a panel's current unit. State is held
 * by the callers and passed in, so nothing here remembers anything between calls.
 */
#include "control/panel_row_drawing.h"

#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/window/ButtonPanes.h"
#include "shell/window/TextPicturePanes.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/WindowContents.h"

namespace orv::panel_row {

namespace {
constexpr uint32_t kLampLit = 0xFF38DC50;
constexpr uint32_t kLampUnlit = 0xFF1E2A1E;
}  // namespace

void Text(short font, const std::string& text, const Rect& pane, short dh, uint32_t colour) {
    if (text.empty()) return;
    SetDFont(font);
    Rect at = pane;
    at.left = static_cast<short>(at.left + dh);
    at.top = static_cast<short>(pane.bottom - 2);  // the baseline
    DrawGenText(0, text.c_str(), &at, colour, colour, 0, 0);
}

// Anchors the menu at the pane's bottom left corner, converted from window to global coordinates,
// so a port without an owning window gives 0, as does an empty menu.
short PopUnder(platform::Menu& menu, const Rect& pane, short current) {
    platform::Port* port = platform::CurrentPort();
    platform::Window* w = port ? port->Owner() : nullptr;
    if (w == nullptr || menu.items.empty()) return 0;
    const long chosen = platform::TrackPopUpMenu(menu, w->ToGlobal(Point{pane.bottom, pane.left}), current);
    // The result packs the menu id in the high word and the item in the low word. With menu id
    // 200, a result of 200 * 65536 + 3 gives 3; a high word of another id gives 0.
    return static_cast<short>((chosen >> 16) == menu.id ? chosen & 0xFFFF : 0);
}

void DrawSwitchOrLamp(bool lamp, bool on, const Rect& pane) {
    Rect r = pane;
    if (lamp) {
        EraseCRect(&r, 0, on ? kLampLit : kLampUnlit);
        FrameColourRect(&r, 1, 0xFF000000);
    } else {
        EraseCRect(&r, 0, kPaneGround);
        Text(31, on ? "On" : "Off", pane, 3, kTextColour);
    }
}

short DrawValuePane(short message, const UBMessage& m, const std::string& text) {
    // Both messages erase here because Custom marks its panes kUBNoErase.
    if (m.rect == nullptr || (message != 3 && message != 4)) return 0;
    Rect r = *m.rect;
    EraseCRect(&r, 0, kPaneGround);
    if (message == 4) Text(68, text, *m.rect, 3, m.selected ? kSelectedTextColour : kTextColour);
    return 0;
}

BUTTON_DEF Custom(short code, UBCallback callback, uint32_t extra) {
    BUTTON_DEF b;
    b.code = code;
    b.callback = callback;
    b.flags = kUBCustomDraw | kUBNoErase | extra;
    return b;
}

USERPICT_DEF Picture(short id, short code) {
    USERPICT_DEF d;
    // The same picture serves both states, so selection does not change its look.
    d.picture = d.selectedPicture = id;
    d.code = code;
    return d;
}

short SwitchOrLampPane(short message, const UBMessage& m, bool lamp, bool on, void (*clicked)(short unit), short unit) {
    switch (message) {
    case 1:
        // A click on the lamp is ignored; the switch calls `clicked` without a null check, so its
        // rows must supply one.
        if (!lamp) clicked(unit);
        return 0;
    case 5: return on ? 1 : 0;
    case 4:
        if (m.rect != nullptr) DrawSwitchOrLamp(lamp, on, *m.rect);
        return 0;
    default: return 0;
    }
}

short ValuePane(short message, short code, const UBMessage& m, void (*clicked)(short code, const Rect& pane),
                std::string (*text)(short code)) {
    switch (message) {
    case 0:
        if (m.rect == nullptr) return 0;
        clicked(code, *m.rect);
        return 1;
    // `text` is not called for an erase, so it runs just when there is something to draw.
    case 3: return DrawValuePane(message, m, {});
    case 4: return DrawValuePane(message, m, text(code));
    default: return 0;
    }
}

void SetUpPanelWindowDef(WINDOWDEF* wd, short dialogID, WDLISTITEM* panes, short count) {
    wd->dialogID = dialogID;
    wd->flags = kWDPaneWindow | kWDFromTemplate | kWDVisibleByDefault | kWDHideOnClose;
    wd->paneCount = count;
    // The pointer is stored, not the panes, so the array must outlive the definition's use.
    wd->panes = panes;
    wd->windowID = dialogID;
    wd->menuGroup = 3;
}

short CurrentEditOperation(short op, short unit, short units, short* current) {
    switch (op) {
    case 1:
    case 4: return *current;
    case 2:
    case 3:
        // A unit outside 0 to units - 1 leaves the current one as it was, and the answer is 0
        // either way.
        if (unit >= 0 && unit < units) *current = unit;
        return 0;
    default: return 0;
    }
}

}  // namespace orv::panel_row
