/*
 * Keeps at most one help window, painted once when it is created. SetPopupWindowHelpMessage
 * replaces it and records its text and the item's global rectangle; PopupHelpMouseMoved compares
 * the pointer with that rectangle, and HidePopupHelp disposes of the window and clears the record.
 * A null rectangle or blank text takes the same path as hiding.
 */
#include "shell/window/PopupHelp.h"

#include <algorithm>

#include "platform/toolbox/toolbox.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"

namespace orv {

namespace {

constexpr short kHelpFont = 16;
constexpr short kPadding = 4;
constexpr short kHeight = 18;

platform::Window* gHelp = nullptr;
Rect gItem;  // global
std::string gText;

bool Blank(const char* text) {
    if (text == nullptr) return true;
    for (const char* c = text; *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
    return true;
}

// The pointer alone isn't enough, as the window can be closed elsewhere while gHelp still holds
// its address.
bool Shown() { return gHelp != nullptr && platform::WindowAlive(gHelp); }

}  // namespace

const char* SetPopupWindowHelpMessage(Rect* rect, Point where, const char* text) {
    if (!platform::ToolboxStarted()) return text;
    if (rect == nullptr || Blank(text)) {
        HidePopupHelp();
        return text;
    }
    platform::Port* port = platform::CurrentPort();
    platform::Window* owner = port ? port->Owner() : nullptr;
    // Without an owning window the coordinates are taken as global already.
    const Point topLeft = owner ? owner->ToGlobal(Point{rect->top, rect->left}) : Point{rect->top, rect->left};
    const Rect item = platform::MakeRect(topLeft.h, topLeft.v, topLeft.h + rect->Width(), topLeft.v + rect->Height());
    // Repeated calls for the same text and item keep the window, even if `where` differs.
    if (Shown() && gText == text && item == gItem) return text;
    HidePopupHelp();
    const Point at = owner ? owner->ToGlobal(where) : where;
    short family = 0, size = 0, style = 0;
    GetFontDInfo(kHelpFont, &family, &size, &style);
    // A text 50 wide gives 58; one 5 wide gives 13, which is raised to 20 below.
    const int width = static_cast<int>(platform::MeasureText(family, size > 0 ? size : 11, style, text)) + 2 * kPadding;
    gHelp = platform::NewToolboxWindow(platform::MakeRect(at.h, at.v, at.h + std::max(width, 20), at.v + kHeight), "",
                                       platform::WindowStyle::kPlain, true);
    // The old help is gone and its record empty by now, so a failure leaves the help hidden.
    if (gHelp == nullptr) return text;
    gItem = item;
    gText = text;
    {
        platform::PortSaver keep;
        platform::Port& p = gHelp->GetPort();
        platform::SetCurrentPort(&p);
        const Rect all = gHelp->LocalBounds();
        p.FillRect(all, 0xFFFFE1);
        p.FrameRectColour(all, 0x808080);
        SetDFont(kHelpFont);
        Rect line{static_cast<short>(kHeight - 5), kPadding, kHeight, static_cast<short>(all.right - kPadding)};
        DrawGenText(0, text, &line, 0xFF000000, 0xFF000000, 0, 0);
    }
    gHelp->Show();
    gHelp->ValidateAll();
    gHelp->Present();
    return text;
}

void PopupHelpMouseMoved(Point global) {
    if (Shown() && !gItem.Contains(global)) HidePopupHelp();
}

void HidePopupHelp() {
    if (Shown()) platform::DisposeToolboxWindow(gHelp);
    gHelp = nullptr;
    gText.clear();
    gItem = Rect{};
}

std::string PopupHelpText(Rect* globalBounds) {
    if (!Shown()) return {};
    if (globalBounds) *globalBounds = gHelp->GlobalBounds();
    return gText;
}

}  // namespace orv
