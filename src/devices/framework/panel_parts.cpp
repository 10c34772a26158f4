/*
 * Fills in the window definition of a device panel, then opens, redraws, refreshes and resets that
 * window and draws its text boxes and lights. BuildPanel stores raw pointers to the ground, the
 * buttons and the pane list of the same PanelParts, so the buttons have to be complete before it
 * runs and the parts must stay where they are while the definition is in use. Redraw and refresh
 * return early for a closed window.
 */
#include "devices/framework/panel_parts.h"

#include <algorithm>

#include "platform/toolbox/toolbox.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

constexpr uint32_t kGround = kPanelGround;
constexpr uint32_t kPanelFlags = kWDPaneWindow | kWDFromTemplate | kWDNoWindowMenu | kWDNeverReshow | kWDVisibleByDefault;
constexpr uint32_t kLedOn = 0xFF4CFF4C;
constexpr uint32_t kLedOff = 0xFF1E3A1E;

}  // namespace

void BuildPanel(PanelParts& p, short dialogID, short windowID, short groundItem, short width, short height,
                WDCurrentInstanceProc instance, WDUpdateProc update) {
    p.ground = USERPICT_DEF{};
    p.ground.picture = p.ground.selectedPicture = dialogID;
    p.ground.code = groundItem;
    p.panes.clear();
    p.panes.push_back({groundItem, 8, 0, &p.ground, 0, 0, static_cast<float>(width), static_cast<float>(height)});
    // Taken by reference because the pane keeps the button's address; a copy would leave it
    // pointing at a dead loop variable.
    for (BUTTON_DEF& b : p.buttons) p.panes.push_back({b.code, 1, 0, &b, 0, 0, 0, 0});
    p.def = WINDOWDEF{};
    p.def.dialogID = dialogID;
    p.def.flags = kPanelFlags;
    p.def.paneCount = static_cast<short>(p.panes.size());
    // Read only after the last push_back, since growth can move the items.
    p.def.panes = p.panes.data();
    p.def.windowID = windowID;
    p.def.menuGroup = 3;
    p.def.currentInstance = instance;
    p.def.updateCallback = update;
}

void RedrawPanel(WINDOWDEF* wd) {
    if (wd == nullptr || wd->dialog == nullptr || !platform::WindowAlive(wd->dialog)) return;
    platform::Port& port = wd->dialog->GetPort();
    port.EraseRect(port.Bounds());
    wd->dialog->Invalidate(port.Bounds());
}

short OpenPanelWindow(WINDOWDEF* wd) {
    if (wd == nullptr || !platform::ToolboxStarted() || platform::FindDialogTemplate(wd->dialogID) == nullptr) return 0;
    return WDOpenWindow(wd);
}

short PanelPictureHeight(short dialogID, short fallback) {
    const platform::PictureResource* picture = platform::FindPicture(dialogID);
    // A picture without a positive height counts as missing, so the caller gets its fallback
    // instead of an empty panel.
    if (picture != nullptr && picture->height > 0) return static_cast<short>(picture->height);
    return fallback;
}

void RefreshPanel(WINDOWDEF* wd, short instance) {
    if (wd == nullptr || wd->updateCallback == nullptr) return;
    DialogPtr d = wd->dialog;
    if (d == nullptr || !platform::WindowAlive(d) || !d->Visible()) return;
    // Declared before the port is switched, while the caller's port is still the current one.
    platform::PortSaver keep;
    platform::SetCurrentPort(&d->GetPort());
    wd->updateCallback(wd, nullptr, nullptr, instance, 5);
}

void ResetPanelWindow(WINDOWDEF* wd) {
    if (wd == nullptr) return;
    if (wd->dialog != nullptr) WDDisposeWindow(wd);
    // With the pointer cleared, a later redraw or refresh stops at its null test.
    wd->dialog = nullptr;
    wd->flags = kPanelFlags;
}

void PanelTextBox(Rect* r, const std::string& text, uint32_t fill, uint32_t colour, short font) {
    if (r == nullptr) return;
    EraseCRect(r, 0, kGround);
    DrawGenCGTextBox(0x1, text.c_str(), font, r, colour, fill, kPanelBoxFrame);
}

BUTTON_DEF Pane(short item, UBCallback callback, uint32_t extra) {
    BUTTON_DEF b;
    b.code = item;
    b.callback = callback;
    b.flags = kUBCustomDraw | kUBNoErase | extra;
    return b;
}

void Led(Rect* r, bool on) {
    if (r == nullptr) return;
    EraseCRect(r, 0, kGround);
    Rect dot = *r;
    // The light is a square two less than the shorter side: a pane 20 by 14 gives 12. The floor of
    // 2 keeps it visible in a tiny pane.
    const short side = static_cast<short>(std::max(2, std::min<int>(r->Width(), r->Height()) - 2));
    dot.right = static_cast<short>(dot.left + side);
    dot.bottom = static_cast<short>(dot.top + side);
    EraseCRect(&dot, 0, on ? kLedOn : kLedOff);
}

}  // namespace orv
