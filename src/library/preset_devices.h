// Cue lists and DMX reach the presets through two small devices: the preset cue (device 68),
// a cue that runs a preset through the request queue, and the preset trigger, a DMX input
// personality whose one channel picks a preset to run (DMX 5 is preset 0, below 5 re-arms).
#pragma once

#include <cstdint>

#include "devices/framework/cue.h"

namespace orv {

constexpr short kPresetCueDeviceType = 68;

// Registers device type 68 with the device framework (output, command and device strings, edit;
// two command types; no panel window).
void RegisterOrvIIIPresetDevice();
// Command 1 queues preset data 1 with source 7 ("Cue List"). Returns 1.
short OrvaneIIIPresetControlOut(THE_SEQ_CUE* cue);
// " %d - %s" (preset + 1 and its name) into `text` (at least 300 bytes), which it returns.
char* OrvaneIIIPresetCommandString(THE_SEQ_CUE* cue, char* text);
// "Orvane Preset Local" or "Orvane Preset ID %d" into `text` (64 bytes), which it returns.
char* OrvIIIPresetDeviceString(THE_SEQ_CUE* cue, char* text);
// Kinds 1 and 7: the target pull-down on the unit; kinds 2 and 8: a click past 179 points into
// the cell ("EDIT", `cellX` the click's offset) opens the cue editor on the preset, elsewhere
// the preset pull-down on data 1. Answers 1 when a pull-down value was chosen.
short OrvaneIIIPresetEditType(short kind, THE_SEQ_CUE* cue, void* cell);
short OrvaneIIIPresetEditTypeAt(short kind, THE_SEQ_CUE* cue, void* cell, int32_t cellX);
// How far right of the cell's left edge (window-local `Rect`) the mouse is: where a cue-row
// click landed in a device's cell. 0 without a drawing port.
int32_t ClickIntoCell(const void* cell);
// The pull-downs, by operation: 0 the last item, 1 the text of `item` into `text` (300 bytes),
// 2 the current value + 1, 3 stores `item` - 1.
short whichOrvIIIPresetDevicePullDownMenu(short operation, THE_SEQ_CUE* cue, short item, char* text);
short whichOrvIIIPresetPullDownMenu(short operation, THE_SEQ_CUE* cue, short item, char* text);
// "Application/RemotePresetID": 1 answers the stored id, 2 stores 0-20, 5 answers 1 (supported).
long RemotePresetIDMode(long operation, unsigned long id);

// The preset trigger's channel value for `unit` (only units below the layers in use act).
// Answers true when it fired a preset.
bool OrvaneIIIPresetTriggerValue(int16_t unit, uint8_t value);
// The unit count the personality is registered with (1).
const int16_t* GetpNumPresetTriggers();
// Re-armed, as at start (tests).
void ResetPresetTrigger();

}  // namespace orv
