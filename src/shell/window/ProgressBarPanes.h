// Progress bar panes (type 13): a framed meter filled from the bottom in up to three colour zones,
// with an optional peak-hold line and thumb marker. A clickable bar is dragged to set its first
// threshold or its thumb. Redraws paint only the difference to what is already on screen.
// Main thread only.
#pragma once

#include <cstdint>

#include "shell/window/WindowContents.h"

namespace orv {

// Bar flags.
enum : uint16_t {
    kUPBHorizontal = 0x1,  // the length runs across the inner width, left to right
    kUPBShowValue = 0x2,
    kUPBPeakHold = 0x4,
    kUPBClickable = 0x8,
    kUPBThumb = 0x10
};

// Messages to the bar's callback: 1 drag started, 2 new value while dragging, 3 released.
using UPBCallback = short (*)(short message, short code, short value);

struct USERPROGRESS_DEF {
    short code = 0;
    uint16_t flags = 0;
    short minimum = 0;
    short maximum = 100;
    short value = 0;
    short threshold1 = 0;
    short threshold2 = 0;
    uint16_t zoneColours[3] = {0, 0, 0};  // colour codes of zones 1 to 3
    short holdTime = 0;                   // ticks; peak hold only when above 0
    UPBCallback callback = nullptr;
    // What is on screen.
    Rect rect;
    Rect inner;
    short drawnLength = 0;
    short thumbValue = 0;
    short thumbPosition = 0;
    short peakLength = 0;
    short peakValue = 0;
    uint16_t colour = 0;  // 1 once the outline was drawn: colours are used and restored
    short threshold1Length = 0;
    short threshold2Length = 0;
    uint32_t peakTime = 0;
};

short UPBInitMethods(MPANE_METHODS* m);
void UPBDraw(WDLISTITEM* pane, DialogPtr dialog);
short UPBMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void UPBOpen(WDLISTITEM* pane, DialogPtr dialog);

void UPBXSetUpDraw(USERPROGRESS_DEF* def, Rect* r, DialogPtr dialog);
void UPBXDraw(USERPROGRESS_DEF* def, DialogPtr dialog);
void UPBXDrawOutline(USERPROGRESS_DEF* def, DialogPtr dialog);
// Both draw into the current port; a non-zero force repaints from empty.
void UPBXDrawBarValue(USERPROGRESS_DEF* def, short force);
void UPBXDrawThumbBarValue(USERPROGRESS_DEF* def, short force);
short UPBXMouseClick(USERPROGRESS_DEF* def, DialogPtr dialog, Point* where);

}  // namespace orv
