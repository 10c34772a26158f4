// The model editor's controls: the "Models" tab of the Libraries HUD window. Every click box
// carries value 1 = the configuration (the current edit model) and value 2 = the group position.
// The tab shows the current model's camera values with their controller sources, a scrolling list
// of the groups (display mode, texture mapping and the seven controller sources of each) and a
// live preview of the edited configuration.
//
// Clicks run on the main thread; the tab draws on the render task.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"
#include "hud/kit/multi_hud.h"
#include "models/exactmap/exactmap.h"

namespace orv {

constexpr int32_t kFirstModelEditorClick = 22272, kLastModelEditorClick = 22319;

uint32_t GetCurrentEditModel();
uint32_t SetCurrentEditModel(unsigned long n);
uint32_t CurrentModelEditingGroup(unsigned long op, unsigned long value);

const PREFS_ATTRIBUTE_KEY_VALUE* GetModelGroupSettingsKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetModelTextureMappingKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetModelCameraModeKeysAutoInit(unsigned long selector, unsigned long* count);
const PREFS_ATTRIBUTE_KEY_VALUE* GetCurrentModelGroupNameKeysAutoInit(unsigned long selector, unsigned long* count);

// The choices of the menus as the handler applies them (also what a test drives).
void ApplyModelGroupSetting(unsigned long config, int32_t choice);
void ApplyModelTextureMapping(unsigned long config, unsigned long group, int32_t choice);
// The drags' rows: step, minimum, maximum of ids 22277..22284; null for other ids.
const PARAM_LOOKUP* ModelEditorDragRow(unsigned long config, uint32_t id);
// The dragged value: its value at the click plus step × (vertical move, downwards positive),
// clamped when the row has a limit.
float ModelEditorDragValue(const PARAM_LOOKUP& row, float start, float pixelsDown);

void HUDClickModelEditor(MULTI_HUD_SCREENS* window, short output, EventRecord* event, long clickId, long value1,
                         long value2, CGRect* rect);

// The "Models" tab inside the Libraries window (W x H local units).
void DrawModelEditorPage(ONEGLOUTPUT* output, float W, float H);
// The first group row the tab shows (its scroll position), per output.
int32_t& ModelEditorPageFirstGroup(int16_t output);

void LoadModelEditorSettings();
void SaveModelEditorSettings();

// The editor globals back to their start (tests).
void ResetModelEditorControls();

}  // namespace orv
