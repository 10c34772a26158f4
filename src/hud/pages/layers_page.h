// The "Layers" HUD window (window 20): its frame with title, close box and four tabs, and the
// Layers tab: the layer buttons that choose which layers this output's HUD shows, the FX switch,
// and a panel per shown layer laid out in rows.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"
#include "hud/kit/hud_tables.h"
#include "hud/kit/scroll_views.h"

namespace orv {

struct ONEGLOUTPUT;

constexpr int32_t kLayersTabLayers = 0, kLayersTabPlaybacks = 1, kLayersTabTransport = 2, kLayersTabRemotes = 3;

void MultiHUDLocalOrvane(ONEGLOUTPUT* output);
void MultiHUDDrawLocalOrvane(ONEGLOUTPUT* output);
// Layers per row (a stored value other than 8 or 12 becomes 0: every shown layer in one row) and,
// for outputs not null, the size the Layers tab needs.
int32_t GetLayerHUDSize(int16_t output, int32_t* width, int32_t* height);
void HUDClickLayers(MULTI_HUD_SCREENS* window, int16_t output, EventRecord* event, long clickID, long a, long b,
                    CGRect* box);
// The window's size by its tab (the drawing loop's size rule for window 20).
void SizeLayersWindow(int16_t output, int16_t* width, int16_t* height);

bool GetShowFXInLayersPreview();
// What a choice of the remote menu does: 1000 stops mimicking and resets every layer's parameters,
// 1050 switches "Save Remote Settings", 2000 + slot mimics that remote slot.
void RemoteMenuChoice(long reference);

// The layers-per-row menu: "one row" (0), 8 and 12; the selector is not used.
const PREFS_ATTRIBUTE_KEY_VALUE* GetLayersHUDOptionsKeysAutoInit(unsigned long selector, unsigned long* count);
// The parameter of item `item` of a panel's extra-parameter list (35, 36, then 44 to 76); -1 past it.
int32_t GetScrollVisFXViewParameter(uint32_t item);
// Draws one item of the extra-parameter list (message 100 only) for the view's layer.
void defaultScrollViewParameterElement(ONEGLOUTPUT* output, GL_SCROLL_VIEW* view, int32_t message);

}  // namespace orv
