// Scroll-bar panes (type 3): a scroll-bar control attached to a pane, moved and sized with it and
// tracked with the pane's scroll action; and the same services for scroll bars that grid lists,
// the timeline and the simple list own themselves.
#pragma once

#include <cstdint>

#include "shell/window/SmallPanes.h"
#include "shell/window/WindowContents.h"

namespace orv {

struct CONTROL_VIEW {
    short item = 0;
    ControlActionProc action = nullptr;               // null: the toolkit's default scroll action
    short (*callback)(short message, short item) = nullptr;
    DialogPtr dialog = nullptr;
    ControlHandle control = nullptr;                  // made at open; null when the item is a control
    ControlActionProc actionHandle = nullptr;
};

short UCInitMethods(MPANE_METHODS* m);
void UCOpen(WDLISTITEM* pane, DialogPtr dialog);
void UCSized(WDLISTITEM* pane, Rect* r);
short UCMouseClick(WDLISTITEM* pane, DialogPtr dialog, EventRecord* e);
void UCSetControllers(CONTROL_VIEW* view, short value, short minimum, short maximum);
ControlHandle ULMUCOpen(WindowPtr window, Rect* r);
void ULMUCSized(ControlHandle control, Rect* r);
void ULMUCSetControllers(ControlHandle control, long value, long minimum, long maximum, long viewSize);
void ULMUCSet32BitControllers(ControlHandle control, long value, long minimum, long maximum, long viewSize);
short ULMUCMouseClick(short kind, void* owner, ControlHandle control, DialogPtr dialog, EventRecord* e);
void UCPullDown(ControlHandle control, short part);

}  // namespace orv
