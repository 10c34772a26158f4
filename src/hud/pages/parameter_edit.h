// Editing a layer parameter from a HUD value box: the pop-up fader follows the pointer (and the
// arrow and digit keys) while the button is held and sets the parameter as it moves; with the
// control key the value is typed into a small number field instead. Main thread.
#pragma once

#include <cstdint>

#include "shell/window/WindowTypes.h"

namespace orv {

constexpr int16_t kParamEditFader = 3, kParamEditNumber = 4;

// `value` in controller units in and out; `where` a top-down rectangle in the output window's
// coordinates. True when the value changed (the parameter is then already set to it).
bool EditLayerParameterFromHUD(int16_t mode, int32_t layer, int32_t parameter, int32_t* value, Rect* where);

}  // namespace orv
