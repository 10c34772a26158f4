// The mix DMX personalities: nine layouts that drive one mix each (unit = mix number) from DMX
// input, turning received slots into layer selections for the mix and mix parameter values.
#pragma once

#include <cstdint>

#include "control/dmx_registry.h"

namespace orv {

// Registers the nine personalities for the media-server device (type 60), once per run.
void RegisterMixDMXInput();

uint8_t MixSelectDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t mix, int16_t firstSlot, const uint8_t* slots);
uint8_t MixShapeDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t mix, int16_t firstSlot, const uint8_t* slots);
uint8_t MixBlendDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t mix, int16_t firstSlot, const uint8_t* slots);

// A received value turned into the parameter's internal value and set (cancelling its fade);
// values that mean "no change" set nothing.
void SetMixParamFromDMXInput(const ONEDMXINPUT_CHANNEL_DEF* channel, uint32_t mix, uint32_t parameter, int32_t value);
// The layer select mode of a value: 1 hands the layer back to the user interface, 2 forces it off
// in the mix, 3 forces it on.
void SetMixFromChannelValue(int16_t mix, int16_t layer, uint16_t value);

// The personality of a key (102..109, 300); null for another.
const DMXINPUT_DEFS* GetMixPersonality(uint32_t key);

}  // namespace orv
