// The exact-map editor: the click handler of ids 21760..21892 (configurations, their elements,
// every element's points, options, levels and bindings, with point drags that move joined points
// together) and the "Exact Map" tab of the Libraries HUD window that places those ids with value 1
// = the configuration (or the mix for 21760 and 21764) and value 2 = the element.
//
// Clicks and drags run on the main thread; the tab draws on the render task.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"
#include "hud/kit/multi_hud.h"

namespace orv {

constexpr int32_t kFirstExactMapClick = 21760, kLastExactMapClick = 21892;

const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapGlobalDisplayOptionsKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapGlobalOptionsKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapLocalOptionsKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetExactMapLocalCurrentMapOptionsKeysAutoInit(unsigned long selector,
                                                                              unsigned long* count);

// What the menus' choices do (the handler's, also what tests drive).
void ApplyExactMapLocalOption(int32_t config, int32_t choice);
void ApplyExactMapElementOption(int32_t config, int32_t element, int32_t choice);
void ApplyExactMapDisplayOption(int32_t choice);
// Steps the configuration's counter of an output (-1 or +1, held to 0..10).
void StepExactMapOutputCounter(int32_t config, int16_t output, int32_t step);
// A level drag: the level at the click minus step 0.01 per pixel moved down, held to 0..1.
float ExactMapLevelDragValue(float start, float pixelsDown);
// Sets the output position of point `point` of the element and moves every point with its join
// name there (the control-click numeric edit of 21782..21801).
void SetExactMapPointOutput(int32_t config, int32_t element, int32_t point, bool yCoordinate, float value);
// The configuration menu's item texts: "%d - %s" (number from 1, name or "no name").
std::string ExactMapConfigMenuText(int32_t config);

void HUDClickExactMap(MULTI_HUD_SCREENS* window, short output, EventRecord* event, long clickId, long value1,
                      long value2, CGRect* rect);
// The two rows of a mix options panel ("config", "show"); rect's height becomes what they used.
void DoMixExactMapSimpleOptionsGUI(ONEGLOUTPUT* output, int16_t mix, CGRect* rect, long, long);
// The "Exact Map" tab.
void DrawExactMapPage(ONEGLOUTPUT* output, float W, float H);
// The first element row the tab shows (its scroll position, counted in elements in use), per output.
int32_t& ExactMapPageFirstRow(int16_t output);

}  // namespace orv
