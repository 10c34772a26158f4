// Three small pieces of the DMX input chain:
// - The interface-box panel (device 80, panel kind 5141, one instance): installs the interface
//   box's USB driver even when no DMX input slot is enabled, and shows whether the box is open.
// - The ESP network DMX universes the HUD's DMX page asks for: there is no ESP receiver, so
//   there is never such a universe.
// - Timecode offsets from DMX: four DMX input personalities (keys 200, 204, 201, 205) through
//   which a desk sets the hour and frame offsets of the two SMPTE timecode readers.
#pragma once

#include <cstdint>

#include "core/attrkeys.h"
#include "devices/framework/cue.h"
#include "devices/framework/device_table.h"

namespace orv {

struct DMXINPUT_DEFS;
struct WINDOWDEF;

constexpr short kOIBOnlyPanelKind = 5141;
constexpr short kOIBOnlyDevice = 80;

short MakeOrvaneOIBOnlyControlWindow();
void InitOrvaneOIBOnlyDevice();
short GetNumOrvOIBOnly();
// The idle pass: the open window follows the box.
void OIBOnlyPanelIdle(short flags);
char* OrvaneOIBOnlyDeviceString(THE_SEQ_CUE* cue, char* buffer);
short OIBOnlyDeviceMessages(short message, const DEVICE_MESSAGE_ARGS* args);
void SetOIBError(int16_t error);
int16_t GetOIBOnlyLastError();
// The panel's idle update: true when the box's open state changed since the last update (the
// indicator and the status text are then redrawn).
bool UpdateOIBOnlyDisplayed();
// The status text and indicator state as last updated: "OIB OK" or "No OIB".
const char* OIBOnlyStatusText();
bool OIBOnlyIndicatorLit();
// The panel window (dialog 292): the status text over its picture and the indicator.
WINDOWDEF* GetOIBOnlyWindowDef();
void ResetOIBOnlyForTests();

// ESP universes: never any.
int16_t GetEntecUniverseInfo(int16_t universe, void* info, void* addresses, int32_t* count);
int16_t GetHaveEntecOutputUniverse(int16_t universe);
int16_t GetEntecUniverseInputData(int16_t universe, uint8_t** data);
bool GetHasEntecDMXChannelChanged(int16_t universe, int16_t channel);

// Timecode personalities: registered once by the SMPTE readers' start-up with their count.
void RegisterSMPTEDMXInput(const int16_t* readerCount);
// The DMX input device's start: registers them when the SMPTE reader panel is enabled (once).
void RegisterSMPTEDMXInputWhenReadersEnabled();
uint8_t SMPTEDMXInputCommand(const DMXINPUT_DEFS* defs, int16_t unit, int16_t offset, const uint8_t* data);
const PREFS_ATTRIBUTE_KEY_VALUE* GetSMPTEHourKeysAutoInit(unsigned long selector, unsigned long* count);

}  // namespace orv
