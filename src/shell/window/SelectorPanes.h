// Selector panes (type 16): a row of tabs of which one is selected. Pointing at a tab while the
// button is held selects it; a double click reports the selected tab. One callback supplies the
// count, labels and selection and hears of changes. Main thread only.
#pragma once

#include <cstdint>

#include "shell/window/WindowContents.h"

namespace orv {

// Selector flags.
enum : uint32_t { kUSelAskLabels = 0x4, kUSelAskCount = 0x8, kUSelAskSelected = 0x10 };

// The double-click interval of selectors, in ticks.
constexpr uint32_t kSelectorDoubleClickTicks = 30;

// What a selector message carries: 1 tab (the new selection); 2 tab and text (256 bytes); 3 tab
// (the selection) and rect; 6 tab, rect and selected (1 for the selected tab).
struct USelMessage {
    short tab = 0;
    char* text = nullptr;
    Rect* rect = nullptr;
    short selected = 0;
};
// 1 selection changed, 2 label asked (flag 0x4), 3 double click (non-zero: redraw), 4 count
// asked (flag 0x8), 5 selection asked (flag 0x10), 6 after each tab is drawn.
using USelCallback = short (*)(short message, const USelMessage& m);

struct USERSELECTOR_DEF {
    uint32_t flags = 0;
    short margin = 0;    // from the pane's left to the first tab
    short tabWidth = 0;  // label area; tabs follow every tabWidth + 18 pixels
    short unused = 0;
    short count = 0;
    USelCallback callback = nullptr;
    short first = 0;     // first tab drawn
    Rect rect;
    short selected = 0;
};

short USelInitMethods(MPANE_METHODS* m);
void USelOpen(WDLISTITEM* pane, DialogPtr dialog);
void USelDraw(WDLISTITEM* pane, DialogPtr dialog);
short USelMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
short USelMouseMoved(WDLISTITEM* pane, EventRecord* e);
short USelXSetSelectedItem(USERSELECTOR_DEF* def, short tab, short redraw);
short GetSelectorItemCount(USERSELECTOR_DEF* def);
short GetSelectorRect(USERSELECTOR_DEF* def, Point where);
void DrawAllSelectors(USERSELECTOR_DEF* def);
void DrawOneSelectorItem(USERSELECTOR_DEF* def, short tab);
short DummySelectorMessages(short message, const USelMessage& m);

}  // namespace orv
