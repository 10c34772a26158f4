// The editing side of the programmable colour FX designer: what the designer page of the HUD
// (hud/pages) changes in a design when it is clicked, and the editor state it draws from. The
// page draws on the render task and calls these on the main thread; every change holds
// DesignLock(). Changes that alter the program text clear the design's five per-context
// `programBuilt` flags (the program is generated again on its next use); a map target, a colour
// or a slider value is read every frame and needs no new program.
//
// Bad input (a kind or a menu value no table has, a map id no row has, a controller value far out
// of range) is refused or clamped with one log line, and changes nothing else.
#pragma once

#include <cstdint>

#include "colourfx/designs.h"

namespace orv {

// ---- Editor state, one set for the whole program (not saved) ----
// The design edited (0..49; its colour FX id is this + 150); refused outside.
int32_t GetCurrentEditShaderFX();
void SetCurrentEditShaderFX(int32_t index);
// The layer shown in the previews (0 ..); negative values are refused.
int32_t GetCurrentEditSourceLayer();
void SetCurrentEditSourceLayer(int32_t index);
// "Mapping": every slider row shows its map target (all outputs).
bool GetDesignerMappingDisplayOn();
void ToggleDesignerMappingDisplay();
// The curve the tone-curve controller shows and edits: 0 master, 1 red, 2 green, 3 blue.
int16_t GetDesignerCurveEditType();
void SetDesignerCurveEditType(int16_t curve);
// Everything back to 0 (tests).
void ResetDesignerState();

// Click boxes carry a parameter as one number: a design-wide key as it is (5000..), a slot's key
// as slot x 100 + key.
int32_t DesignerParamRef(int slot, int32_t key);
bool DesignerParamFromRef(int32_t ref, int* slot, int32_t* key);
ONE_MAPPED_SHADER_PARAM* GetDesignerParam(int32_t design, int32_t ref);

// Clears the design's five program-built flags and marks repeated once-per-design slots.
void RebuildDesignProgram(int32_t design);

// The sub-shader kind of a slot (0: empty); refused, with a log line, for a kind the kinds
// table does not have. Rebuilds.
bool SetDesignSlotKind(int32_t design, int slot, uint32_t kind);
// The on/off flag of a parameter. Rebuilds.
bool ToggleDesignParameterSwitch(int32_t design, int32_t ref);
// A map id of the map-target table (0: no map); others refused with a log line. No rebuild.
bool SetDesignParameterMapTarget(int32_t design, int32_t ref, int32_t mapId);
// A menu or channel-swap value: refused, with a log line, when the parameter's menu has no such
// value. Rebuilds.
bool SetDesignParameterMenuValue(int32_t design, int32_t ref, int32_t value);
// A colour 0xRRGGBBAA (alpha forced to 0xFF). No rebuild.
bool SetDesignParameterColour(int32_t design, int32_t ref, uint32_t colour);
// The number box's drag editor: the controller value, clamped to -2500..2500 (one log line when
// it had to be). No rebuild.
constexpr int32_t kDesignerEditMin = -2500, kDesignerEditMax = 2500;
bool SetDesignParameterControllerValue(int32_t design, int32_t ref, double value);
// The design's name, at most 256 characters of `text` (null or empty: no name).
bool SetDesignName(int32_t design, const char* text);

// Tone curves. "Use Master" / "Use RGB": flips curveFlags bit 1 and rebuilds every design's
// curve textures.
bool ToggleDesignCurveMode(int32_t design);
// Limits a point: x stays one short of its neighbours (point 0 from 0, point 3 up to 255), both
// inside 0..255.
void LimitDesignCurvePoint(const PROGRAMMABLE_SHADER_INFO* design, int curve, int point, int* x, int* y);
// Stores the limited point into the curve; when it changed, rebuilds every design's curve
// textures. False when nothing changed (or the design, curve or point does not exist).
bool MoveDesignCurvePoint(int32_t design, int curve, int point, int x, int y);

}  // namespace orv
