// The HUD dialog pages of the colour FX editors: the colour key editor (the first layer's picture
// before and after keying, with its three colour FX parameters) and the gamma curve editor (the
// four-point curves of a user preset and its shader type). The editors' logic lives with the
// colour FX; these pages draw it and pass the clicks on.
#pragma once

#include <cstdint>

#include "hud/kit/hud_tables.h"

namespace orv {

struct ONEGLOUTPUT;

// Render task, the window's projection set by the window loop.
void HUDEditColourKeyFX(ONEGLOUTPUT* output);
void HUDEditColourFXGammaCurve(ONEGLOUTPUT* output);
// Main thread.
void HUDClickEditColourKeyFX(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                             long value2, CGRect* box);
void HUDClickScreenGamma2(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickId, long value1,
                          long value2, CGRect* box);

// The two pages as HUD window kinds (kind 6, flags 0x8080, group 6).
void AddColourFXEditorPages();

}  // namespace orv
