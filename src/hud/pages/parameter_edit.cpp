/*
 * Edits one layer parameter between its controller limits, by pop-up fader or typed number, and
 * reports whether the value changed. A fader drag feeds a callback that sets the live parameter at
 * once, while the caller's value is written only after the editor ends.
 */
#include "hud/pages/parameter_edit.h"

#include <cmath>

#include "engine/controllers.h"
#include "engine/parameters.h"
#include "platform/toolbox/toolbox.h"
#include "shell/window/DialogItems.h"
#include "shell/window/Faders.h"

namespace orv {
namespace {

struct EDIT_TARGET {
    int32_t layer = 0, parameter = 0;
};

// The fader's settle message sets the live parameter, so the picture follows the drag.
intptr_t FollowFader(ONE_MOVINGFADER* fader, short message) {
    if (message == 1 && fader && fader->userData) {
        const auto* t = static_cast<const EDIT_TARGET*>(fader->userData);
        SetOrvIIIParamFromController(t->layer, t->parameter, fader->value);
    }
    return 0;
}

}  // namespace

bool EditLayerParameterFromHUD(int16_t mode, int32_t layer, int32_t parameter, int32_t* value, Rect* where) {
    if (!value || parameter < 0 || layer < 0 || layer >= 32) return false;
    int32_t minimum = -100, maximum = 100;
    GetOrvIIIParamControllerMinMax(0, static_cast<uint32_t>(parameter), &minimum, &maximum);
    // Limits such as 0 and 0 leave nothing to move through, so they give way to -100..100.
    if (minimum >= maximum) minimum = -100, maximum = 100;
    const int32_t before = *value;
    if (mode == kParamEditNumber) {
        if (!platform::ToolboxStarted() || !where) return false;
        float number = static_cast<float>(*value);
        if (!EditFloatWithLimits(0, &number, where, static_cast<float>(minimum), static_cast<float>(maximum)))
            return false;
        *value = static_cast<int32_t>(std::lround(number));
    } else {
        EDIT_TARGET target{layer, parameter};
        int v = *value;
        NewGLEditMovingFader(2, where, &v, minimum, maximum, &FollowFader, &target);
        *value = v;
    }
    // Whole units count: typing 12.4 over 12 rounds back to 12 and answers false.
    return *value != before;
}

}  // namespace orv
