// The shapes the window toolkit and its callers share: rectangles, points, event records and
// dialog references of the toolbox, under the names the toolkit's functions use.
#pragma once

#include <cstdint>

#include "platform/toolbox/toolbox.h"

namespace orv {

using Rect = platform::TbRect;
using Point = platform::TbPoint;
using EventRecord = platform::TbEvent;
using DialogPtr = platform::Window*;
using WindowPtr = platform::Window*;
using ControlHandle = platform::Control*;

// Event kinds and modifier bits as the toolkit reads them.
enum : short {
    nullEvent = platform::kEvNull,
    mouseDown = platform::kEvMouseDown,
    mouseUp = platform::kEvMouseUp,
    keyDown = platform::kEvKeyDown,
    keyUp = platform::kEvKeyUp,
    autoKey = platform::kEvAutoKey,
    updateEvt = platform::kEvUpdate
};
constexpr uint16_t cmdKey = platform::kModCommand;

}  // namespace orv
