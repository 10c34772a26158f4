// Turns a 3D model, as a model editor configuration shows it, into exact map 20: every triangle
// becomes a triangle element whose output corners are where the model's vertices appear on the
// output (mapped onto 1920 x 1080) and whose source corners are where the corners' texture
// coordinates fall in the source image (the group's "-t" rectangle, else the whole 1920 x 1080).
#pragma once

#include <cstdint>

#include "models/model_editor.h"

namespace orv {

constexpr int32_t kConvertedExactMap = 19;  // exact map 20

// Asks the render task to capture the configuration's matrices at its next draw of it and waits
// up to `waitMs` for that; false ("model not drawn", logged) when nothing drew it, and then exact
// map 20 is left as it was.
bool ConvertModelToExactMap(ONE_MODEL_EDITOR_CONFIG* config, int32_t waitMs = 2000);
// The conversion proper, from the matrices the last draw captured. Answers the elements made.
int32_t ConvertModelToExactMapFromCapture(ONE_MODEL_EDITOR_CONFIG* config);

}  // namespace orv
